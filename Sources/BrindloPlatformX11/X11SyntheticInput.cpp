#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include "BrindloPlatformX11/X11KeyMapping.hpp"
#include "BrindloPlatformX11/X11Keyboard.hpp"

#include <QGuiApplication>

#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace brindlo {

X11SyntheticInput::X11SyntheticInput(const QByteArray& displayName) {
    connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        return;
    }
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem > 0) {
        root = screens.data->root;
    }
}

X11SyntheticInput::~X11SyntheticInput() {
    // xcb_connect never returns null; a failed connection is freed the same way.
    xcb_disconnect(connection);
}

bool X11SyntheticInput::isUsable() const {
    return xcb_connection_has_error(connection) == 0 && root != XCB_NONE;
}

void X11SyntheticInput::drainEvents() {
    // Nothing is selected here, but errors of unchecked requests and keys typed during a probe
    // would pile up.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        std::free(event);
    }
}

bool X11SyntheticInput::isProcessTrusted() {
    // Qt on Wayland with XWayland around would reach only X clients.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
        QGuiApplication::platformName() != QLatin1StringView("xcb")) {
        return false;
    }
    if (!isUsable()) {
        return false;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    return xtest != nullptr && xtest->present != 0;
}

bool X11SyntheticInput::isProcessTrustedWithPrompt() {
    return isProcessTrusted();
}

bool X11SyntheticInput::isSecureInputActive() {
    if (!isUsable()) {
        return false;
    }
    const XcbReply<xcb_grab_keyboard_reply_t> reply(
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    if (!reply) {
        return false;
    }
    if (reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    drainEvents();
    return reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
           reply->status == XCB_GRAB_STATUS_FROZEN;
}

void X11SyntheticInput::postKeystroke(std::uint16_t keyCode, KeyModifiers modifiers) {
    if (!isProcessTrusted()) {
        return;
    }
    const X11Keyboard keyboard(connection);
    const auto symbol = X11KeyMapping::keySym(keyCode);
    const auto key = symbol ? keyboard.keycode(*symbol) : std::nullopt;
    if (!key) {
        return;
    }
    const struct {
        KeyModifiers member;
        X11Keyboard::Modifier row;
    } modifierKeys[] = {
        {KeyModifiers::command(), X11Keyboard::control},
        {KeyModifiers::shift(), X11Keyboard::shift},
        {KeyModifiers::option(), X11Keyboard::mod1},
        {KeyModifiers::control(), X11Keyboard::mod4},
    };
    std::vector<xcb_keycode_t> pressed;
    for (const auto& modifier : modifierKeys) {
        if (!modifiers.contains(modifier.member)) {
            continue;
        }
        const auto modifierKey = keyboard.modifierKey(modifier.row);
        if (!modifierKey) {
            return;
        }
        pressed.push_back(*modifierKey);
    }
    // Keys the user still holds would combine with ours (Shift turns Ctrl+V into Ctrl+Shift+V).
    const std::vector<xcb_keycode_t> held = keyboard.heldModifierKeys();

    const auto fake = [this](std::uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (const xcb_keycode_t code : held) {
        fake(XCB_KEY_RELEASE, code);
    }
    for (const xcb_keycode_t code : pressed) {
        fake(XCB_KEY_PRESS, code);
    }
    fake(XCB_KEY_PRESS, *key);
    fake(XCB_KEY_RELEASE, *key);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
        fake(XCB_KEY_RELEASE, *it);
    }
    for (const xcb_keycode_t code : held) {
        fake(XCB_KEY_PRESS, code);
    }
    // A round trip, so the server has taken every key before this returns.
    const XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    drainEvents();
}

} // namespace brindlo
