/*
 * Stands for one client window of a running application. It tells whether that window is active by
 * reading _NET_ACTIVE_WINDOW on the root window, and asks the window manager to activate it with a
 * client message sent to the root. The constructor only stores its arguments and sends no request.
 */
#include "BrindloPlatformX11/X11RunningApplication.hpp"

#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

namespace brindlo {

namespace {

// _NET_ACTIVE_WINDOW source indication: 2 is a pager or task list, which window managers obey
// without their focus-stealing prevention.
constexpr std::uint32_t sourcePager = 2;

} // namespace

X11RunningApplication::X11RunningApplication(xcb_connection_t* connection, xcb_window_t root,
                                             xcb_window_t window, xcb_atom_t netActiveWindow,
                                             std::optional<QString> bundleIdentifier,
                                             std::optional<QString> localizedName)
    : connection(connection), root(root), client(window), netActiveWindow(netActiveWindow),
      identifier(std::move(bundleIdentifier)), name(std::move(localizedName)) {}

bool X11RunningApplication::isActive() const {
    // When the property cannot be read, the empty result never equals the client, so the window
    // counts as inactive.
    return X11WindowProperty::window(connection, root, netActiveWindow) == client;
}

bool X11RunningApplication::activate() {
    // Without the atom no activation message can be named.
    if (netActiveWindow == XCB_ATOM_NONE) {
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = client;
    event.type = netActiveWindow;
    event.data.data32[0] = sourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The window active now goes along as the requestor's current window; XCB_WINDOW_NONE when it
    // cannot be read.
    event.data.data32[2] =
        X11WindowProperty::window(connection, root, netActiveWindow).value_or(XCB_WINDOW_NONE);
    // The masks let the window manager, which listens on the root, receive the message. The
    // checked request waits for its error, if any.
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, root,
                                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                           reinterpret_cast<const char*>(&event))));
    // A lost connection reports no error for the request it could not send.
    return !error && !xcb_connection_has_error(connection);
}

} // namespace brindlo
