#pragma once

#include "BrindloPlatform/Workspace.hpp"
#include "BrindloPlatformX11/DesktopEntryIndex.hpp"

#include <xcb/xcb.h>

#include <optional>

namespace brindlo {

/// The frontmost application on an X11 desktop: the window _NET_ACTIVE_WINDOW names, known by
/// its desktop-file id (_GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE, else the desktop entry
/// whose StartupWMClass is its WM_CLASS, else the WM_CLASS class) and the entry's name.
/// Main thread only.
class X11Workspace final : public Workspace {
public:
    /// Over Qt's own X connection; without one (another platform plugin) nothing is frontmost.
    X11Workspace();
    /// Over a given connection, its first screen, with the desktop entries of these folders
    /// (read on first use).
    X11Workspace(xcb_connection_t* connection,
                 QStringList applicationFolders = DesktopEntryIndex::standardFolders());

    std::shared_ptr<RunningApplication> frontmostApplication() const override;

private:
    struct Identity {
        std::optional<QString> bundleIdentifier;
        std::optional<QString> name;
    };
    Identity identify(xcb_window_t window) const;
    const DesktopEntryIndex& entries() const;

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    QStringList folders;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationID = XCB_ATOM_NONE;
    xcb_atom_t kdeDesktopFile = XCB_ATOM_NONE;
    /// Built on first use: reading every installed entry costs milliseconds.
    mutable std::optional<DesktopEntryIndex> index;
};

} // namespace brindlo
