#pragma once

#include "BrindloPlatform/RunningApplication.hpp"

#include <xcb/xcb.h>

namespace brindlo {

/// An application as one of its top-level windows: the window the window manager named active
/// when it was found. Made by X11Workspace.
class X11RunningApplication final : public RunningApplication {
public:
    /// `netActiveWindow` is the _NET_ACTIVE_WINDOW atom of `connection`.
    X11RunningApplication(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                          xcb_atom_t netActiveWindow, std::optional<QString> bundleIdentifier,
                          std::optional<QString> localizedName);

    std::optional<QString> bundleIdentifier() const override { return identifier; }
    std::optional<QString> localizedName() const override { return name; }
    /// Whether _NET_ACTIVE_WINDOW names this window now.
    bool isActive() const override;
    /// Sends the EWMH activation request (source: a pager or task list, so the window manager
    /// obeys it); true when the request reached the server.
    bool activate() override;

    xcb_window_t window() const { return client; }

private:
    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_window_t client;
    xcb_atom_t netActiveWindow;
    std::optional<QString> identifier;
    std::optional<QString> name;
};

} // namespace brindlo
