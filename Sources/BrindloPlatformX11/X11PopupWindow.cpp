/*
 * Marks a popup window as skipped by taskbar and pager, and checks whether a compositing manager
 * is running, both through Qt's X connection. Without a connection, or when an atom cannot be had,
 * the first does nothing and the second answers false.
 */
#include "BrindloPlatformX11/X11PopupWindow.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <array>
#include <cstdlib>

namespace brindlo {

X11PopupWindow::~X11PopupWindow() = default;

void X11PopupWindow::setSkipTaskbarAndPager(WId window) {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection || window == 0) {
        return;
    }
    const xcb_atom_t state = X11WindowProperty::atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> values{
        X11WindowProperty::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        X11WindowProperty::atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // If any of the three atoms is missing, nothing is written.
    if (state == XCB_ATOM_NONE || values[0] == XCB_ATOM_NONE || values[1] == XCB_ATOM_NONE) {
        return;
    }
    // Replace mode makes the property hold exactly these two atoms, dropping any state it held
    // before.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window), state,
                        XCB_ATOM_ATOM, 32, std::uint32_t(values.size()), values.data());
    // Sends the request now rather than leaving it buffered until the connection is next flushed.
    xcb_flush(connection);
}

bool X11PopupWindow::isCompositorRunning() const {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) {
        return false;
    }
    // The screen number of the display name (":0.1" → 1), 0 when it names none.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    // Only a dot after the colon names a screen: for "host.example:0" the dot is at 4 and the
    // colon at 12, so screen stays 0.
    if (dot > display.lastIndexOf(':')) {
        screen = std::atoi(display.constData() + dot + 1);
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = X11WindowProperty::atom(connection, name.constData());
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    // A failed reply counts as no compositor.
    return reply && reply->owner != XCB_NONE;
}

} // namespace brindlo
