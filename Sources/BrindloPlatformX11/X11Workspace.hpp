#pragma once

#include "BrindloPlatform/Workspace.hpp"
#include "BrindloPlatformX11/DesktopEntryIndex.hpp"

#include <xcb/xcb.h>

#include <optional>

namespace brindlo {

/// The frontmost application on an X11 desktop: the window _NET_ACTIVE_WINDOW names, known by
/// its desktop-file id (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, else the desktop entry
/// whose StartupWMClass is its WM_CLASS, else the WM_CLASS class) and the entry's name.
/// Used on one thread: the one that asks it.
class X11Workspace final : public Workspace {
public:
    /// Over an X connection of its own to Qt's display, made at the first question: a question
    /// on Qt's connection wakes Qt's event thread too. Without Qt's connection (another platform
    /// plugin) nothing is frontmost.
    X11Workspace();
    /// Over a given connection, its first screen, with the desktop entries of these folders;
    /// both are first asked at the first question.
    X11Workspace(xcb_connection_t* connection,
                 QStringList applicationFolders = DesktopEntryIndex::standardFolders());
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    std::shared_ptr<RunningApplication> frontmostApplication() const override;

private:
    /// A connection and what the questions need of it.
    struct Display {
        xcb_connection_t* connection = nullptr;
        xcb_window_t root = XCB_WINDOW_NONE;
        xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
        xcb_atom_t gtkApplicationID = XCB_ATOM_NONE;
        xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
    };
    static Display displayOver(xcb_connection_t* connection);
    /// The display, connected now if it is this workspace's own; null without one.
    const Display* display() const;
    struct Identity {
        std::optional<QString> bundleIdentifier;
        std::optional<QString> name;
    };
    Identity identify(const Display& display, xcb_window_t window) const;
    const DesktopEntryIndex& entries() const;

    xcb_connection_t* given = nullptr;
    /// Without a given connection: one of its own is made at the first question.
    bool connectsItself = false;
    mutable std::optional<Display> connected;
    QStringList folders;
    /// Built on first use: reading every installed entry costs milliseconds.
    mutable std::optional<DesktopEntryIndex> index;
};

} // namespace brindlo
