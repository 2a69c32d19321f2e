#include "BrindloPlatformX11/X11HotKeySystem.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include "BrindloPlatformX11/X11KeyMapping.hpp"
#include "BrindloPlatformX11/X11Keyboard.hpp"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace brindlo {

namespace {

constexpr std::uint8_t badAccess = 10;

} // namespace

X11HotKeySystem::X11HotKeySystem() {
    connection = qtX11Connection();
    if (connection == nullptr) {
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem == 0) {
        connection = nullptr;
        return;
    }
    root = screens.data->root;
    application->installNativeEventFilter(this);
    // Qt closes its connection with the application; the grabs go with it.
    applicationGone = QObject::connect(application, &QObject::destroyed, [this] {
        const std::lock_guard guard(lock);
        connection = nullptr;
    });
}

X11HotKeySystem::~X11HotKeySystem() {
    QObject::disconnect(applicationGone);
    if (connection == nullptr) {
        return;
    }
    // The filter sits with the main thread's dispatcher; QCoreApplication's remove would look in
    // this thread's, and the registry may end on any thread.
    if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher()) {
        dispatcher->removeNativeEventFilter(this);
    }
    const std::lock_guard guard(lock);
    for (const auto& entry : grabs) {
        ungrab(entry.second);
    }
    xcb_flush(connection);
}

HotKeySystem::Registration
X11HotKeySystem::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID hotKeyID) {
    if (connection == nullptr) {
        return {unavailableErr, std::nullopt};
    }
    const auto symbol = X11KeyMapping::keySym(static_cast<std::uint16_t>(keyCode));
    if (keyCode > 0xFFFF || !symbol) {
        return {hotKeyInvalidErr, std::nullopt};
    }
    const X11Keyboard keyboard(connection);
    const auto keycode = keyboard.keycode(*symbol);
    if (!keycode) {
        return {hotKeyInvalidErr, std::nullopt};
    }

    Grab grab{*keycode, X11KeyMapping::modifiers(modifiers), {}, hotKeyID};
    {
        const std::lock_guard guard(lock);
        if (std::any_of(grabs.begin(), grabs.end(), [&](const auto& entry) {
                return entry.second.keycode == grab.keycode &&
                       entry.second.modifiers == grab.modifiers;
            })) {
            return {hotKeyExistsErr, std::nullopt};
        }
    }
    // Caps Lock and Num Lock are part of the state: without these variants the key stops firing
    // once either is on.
    const std::uint16_t numLock = keyboard.numLockMask();
    for (const std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), numLock,
                                      std::uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
        if (std::find(grab.variants.begin(), grab.variants.end(), extra) == grab.variants.end()) {
            grab.variants.push_back(extra);
        }
    }
    // owner_events false: every press comes to the root, also while one of our windows has focus.
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t extra : grab.variants) {
        cookies.push_back(xcb_grab_key_checked(connection, 0, root, grab.modifiers | extra,
                                               grab.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    Status status = noErr;
    for (const xcb_void_cookie_t cookie : cookies) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        if (error && status == noErr) {
            status = error->error_code == badAccess ? hotKeyExistsErr : error->error_code;
        }
    }
    if (status != noErr) {
        // Releases the variants taken; a variant another client holds is not ours to release.
        ungrab(grab);
        xcb_flush(connection);
        return {status, std::nullopt};
    }

    const std::lock_guard guard(lock);
    const HotKeyRef reference = nextReference++;
    grabs.emplace(reference, std::move(grab));
    return {noErr, reference};
}

HotKeySystem::Status X11HotKeySystem::unregisterHotKey(HotKeyRef reference) {
    const std::lock_guard guard(lock);
    const auto it = grabs.find(reference);
    if (it == grabs.end()) {
        return paramErr;
    }
    if (connection != nullptr) {
        ungrab(it->second);
        xcb_flush(connection);
    }
    grabs.erase(it);
    return noErr;
}

HotKeySystem::Installation X11HotKeySystem::installEventHandler(EventHandler handler,
                                                                void* userData) {
    if (connection == nullptr) {
        return {unavailableErr, std::nullopt};
    }
    if (handler == nullptr) {
        return {paramErr, std::nullopt};
    }
    const std::lock_guard guard(lock);
    const EventHandlerRef reference = nextReference++;
    handlers.emplace(reference, Handler{handler, userData});
    return {noErr, reference};
}

HotKeySystem::Status X11HotKeySystem::removeEventHandler(EventHandlerRef reference) {
    const std::lock_guard guard(lock);
    return handlers.erase(reference) == 1 ? noErr : paramErr;
}

void X11HotKeySystem::ungrab(const Grab& grab) {
    for (const std::uint16_t extra : grab.variants) {
        xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | extra);
    }
}

bool X11HotKeySystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != root) {
        return false;
    }

    std::vector<Handler> receivers;
    HotKeyEvent hotKeyEvent;
    {
        const std::lock_guard guard(lock);
        const auto it = std::find_if(grabs.begin(), grabs.end(), [&](const auto& entry) {
            return entry.second.keycode == key->detail &&
                   (key->state & X11KeyMapping::relevantModifiers) == entry.second.modifiers;
        });
        if (it == grabs.end()) {
            return false;
        }
        if (type == XCB_KEY_RELEASE) {
            lastReleasedKey = key->detail;
            lastReleaseTime = key->time;
            return true;
        }
        if (lastReleasedKey == key->detail && lastReleaseTime == key->time) {
            return true;
        }
        hotKeyEvent.hotKeyID = it->second.hotKeyID;
        for (const auto& entry : handlers) {
            receivers.push_back(entry.second);
        }
    }
    // Outside the lock: an action may unregister hot keys.
    for (const Handler& handler : receivers) {
        if (handler.function(&hotKeyEvent, handler.userData) != eventNotHandledErr) {
            break;
        }
    }
    return true;
}

} // namespace brindlo
