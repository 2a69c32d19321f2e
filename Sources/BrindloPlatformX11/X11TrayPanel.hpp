#pragma once

#include <xcb/xcb.h>

#include <QColor>
#include <QRect>

#include <optional>

namespace brindlo {

/// What the X11 system tray lets an icon know of the panel it sits on.
class X11TrayPanel final {
public:
    X11TrayPanel() = delete;

    /// The selection the tray of the screen Qt opened owns (`_NET_SYSTEM_TRAY_S<screen>`).
    static xcb_atom_t selection(xcb_connection_t* connection);

    /// The normal foreground colour the tray asks its icons to draw in (`_NET_SYSTEM_TRAY_COLORS`
    /// on the tray manager's window); nothing when no tray runs or it does not say.
    static std::optional<QColor> foreground();

    /// The colour most of the pixels on the edge of `area` (screen coordinates, in
    /// device-independent pixels) show: the panel around an icon placed there. Nothing when the
    /// screen cannot be read there.
    static std::optional<QColor> background(const QRect& area);
};

} // namespace brindlo
