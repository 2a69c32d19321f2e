#include "BrindloPlatformX11/X11HotKeySystem.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include "BrindloPlatformX11/X11KeyMapping.hpp"
#include "BrindloPlatformX11/X11Keyboard.hpp"
#include "BrindloPlatformX11/X11Log.hpp"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace brindlo {

namespace {

constexpr std::uint8_t badAccess = 10;
// XKB event kinds that announce a new keyboard map (the extension's own numbering).
constexpr std::uint8_t xkbNewKeyboardNotify = 0;
constexpr std::uint8_t xkbMapNotify = 1;

// Why a key could not be grabbed, for the log.
const char* grabRefusal(HotKeySystem::Status status) {
    switch (status) {
    case HotKeySystem::hotKeyExistsErr:
        return "another client holds it";
    case HotKeySystem::hotKeyInvalidErr:
        return "no key of the keyboard types it";
    default:
        return "the X server refused it";
    }
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

} // namespace

/// What the system and its event filter share. The registry may let go of its keys from another
/// thread, so everything here is guarded by the lock.
struct X11HotKeySystem::State {
    struct Grab {
        std::uint16_t virtualKeyCode = 0;
        xcb_keysym_t symbol = 0;
        /// 0 while the current map has no key for the symbol, or another client holds it.
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> variants;
        HotKeyID hotKeyID;
    };
    struct Handler {
        EventHandler function = nullptr;
        void* userData = nullptr;
    };

    std::mutex lock;
    std::condition_variable idle;
    /// Handlers running now, on the main thread.
    int dispatching = 0;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::uint8_t xkbEventBase = 0;
    std::map<HotKeyRef, Grab> grabs;
    std::map<EventHandlerRef, Handler> handlers;
    std::uint64_t nextReference = 1;
    // A key held down repeats as release and press with one timestamp; one press is one event.
    xcb_keycode_t lastReleasedKey = 0;
    xcb_timestamp_t lastReleaseTime = 0;

    /// The key that types the grab's symbol in the current layout; where none does, the key the
    /// US layout has there, as desktop shortcut daemons do (a layout without Latin letters).
    static std::optional<xcb_keycode_t> keycode(const Grab& grab, const X11Keyboard& keyboard) {
        if (const auto typing = keyboard.keycode(grab.symbol)) {
            return typing;
        }
        return X11KeyMapping::keycodeAtPosition(grab.virtualKeyCode);
    }

    /// Takes every lock-key variant of the grab's key; on failure releases those taken.
    Status grab(Grab& grab, const X11Keyboard& keyboard) {
        const auto keycode = State::keycode(grab, keyboard);
        grab.keycode = 0;
        grab.variants.clear();
        if (!keycode) {
            return hotKeyInvalidErr;
        }
        // Caps Lock and Num Lock are part of the state: without these variants the key stops
        // firing once either is on.
        const std::uint16_t numLock = keyboard.numLockMask();
        std::vector<std::uint16_t> variants;
        for (const std::uint16_t extra : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK),
                                          numLock, std::uint16_t(XCB_MOD_MASK_LOCK | numLock)}) {
            if (std::find(variants.begin(), variants.end(), extra) == variants.end()) {
                variants.push_back(extra);
            }
        }
        // owner_events false: every press comes to the root, also while one of our windows has
        // focus.
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t extra : variants) {
            cookies.push_back(xcb_grab_key_checked(connection, 0, root, grab.modifiers | extra,
                                                   *keycode, XCB_GRAB_MODE_ASYNC,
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
            // A variant another client holds is not ours to release; the others are.
            for (const std::uint16_t extra : variants) {
                xcb_ungrab_key(connection, *keycode, root, grab.modifiers | extra);
            }
            xcb_flush(connection);
            return status;
        }
        grab.keycode = *keycode;
        grab.variants = std::move(variants);
        return noErr;
    }

    void ungrab(const Grab& grab) {
        for (const std::uint16_t extra : grab.variants) {
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | extra);
        }
    }

    /// The keyboard map changed: the symbols may sit on other keys now.
    void grabAgain() {
        for (auto& entry : grabs) {
            ungrab(entry.second);
        }
        const X11Keyboard keyboard(connection);
        for (auto& entry : grabs) {
            // A key that cannot be taken now stays registered and is tried at the next change.
            if (const Status status = grab(entry.second, keyboard); status != noErr) {
                qCWarning(x11Log,
                          "lost a global shortcut after a keyboard change (key %u, modifiers "
                          "0x%x): %s",
                          unsigned(entry.second.virtualKeyCode), unsigned(entry.second.modifiers),
                          grabRefusal(status));
            }
        }
        xcb_flush(connection);
    }

    bool isMapChange(const xcb_generic_event_t* event) const {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
            return mapping->request == XCB_MAPPING_KEYBOARD ||
                   mapping->request == XCB_MAPPING_MODIFIER;
        }
        if (xkbEventBase != 0 && type == xkbEventBase) {
            std::uint8_t kind = 0;
            std::memcpy(&kind, reinterpret_cast<const char*>(event) + 1, 1);
            return kind == xkbNewKeyboardNotify || kind == xkbMapNotify;
        }
        return false;
    }
};

/// The native event filter. The dispatcher may still call it after the system ended on another
/// thread, so it holds the shared state, not the system, and goes on the main thread.
class X11HotKeySystem::Filter final : public QAbstractNativeEventFilter {
public:
    explicit Filter(std::shared_ptr<State> state) : state(std::move(state)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        std::unique_lock guard(state->lock);
        if (state->connection == nullptr) {
            return false;
        }
        if (state->isMapChange(event)) {
            state->grabAgain();
            // Qt updates its own map from the same event.
            return false;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
            return false;
        }
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (key->event != state->root) {
            return false;
        }
        const auto it =
            std::find_if(state->grabs.begin(), state->grabs.end(), [&](const auto& entry) {
                return entry.second.keycode != 0 && entry.second.keycode == key->detail &&
                       (key->state & X11KeyMapping::relevantModifiers) == entry.second.modifiers;
            });
        if (it == state->grabs.end()) {
            return false;
        }
        if (type == XCB_KEY_RELEASE) {
            state->lastReleasedKey = key->detail;
            state->lastReleaseTime = key->time;
            return true;
        }
        if (state->lastReleasedKey == key->detail && state->lastReleaseTime == key->time) {
            return true;
        }
        HotKeyEvent hotKeyEvent;
        hotKeyEvent.hotKeyID = it->second.hotKeyID;
        std::vector<State::Handler> receivers;
        for (const auto& entry : state->handlers) {
            receivers.push_back(entry.second);
        }
        // Outside the lock: an action may unregister hot keys. A teardown on another thread
        // waits until the handlers are done.
        ++state->dispatching;
        guard.unlock();
        struct Done {
            State& state;
            ~Done() {
                const std::lock_guard lock(state.lock);
                if (--state.dispatching == 0) {
                    state.idle.notify_all();
                }
            }
        } done{*state};
        for (const State::Handler& handler : receivers) {
            if (handler.function(&hotKeyEvent, handler.userData) != eventNotHandledErr) {
                break;
            }
        }
        return true;
    }

private:
    std::shared_ptr<State> state;
};

X11HotKeySystem::X11HotKeySystem() : state(std::make_shared<State>()) {
    xcb_connection_t* connection = qtX11Connection();
    if (connection == nullptr) {
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem == 0) {
        return;
    }
    state->connection = connection;
    state->root = screens.data->root;
    // Qt follows the keyboard through XKB, whose events then stand for the core ones.
    const char xkbName[] = "XKEYBOARD";
    const XcbReply<xcb_query_extension_reply_t> xkb(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, sizeof xkbName - 1, xkbName), nullptr));
    if (xkb && xkb->present) {
        state->xkbEventBase = xkb->first_event;
    }
    filter = new Filter(state);
    application->installNativeEventFilter(filter);
    // Qt closes its connection with the application; the grabs go with it.
    applicationGone = QObject::connect(application, &QObject::destroyed, [state = state] {
        const std::lock_guard guard(state->lock);
        state->connection = nullptr;
    });
}

X11HotKeySystem::~X11HotKeySystem() {
    QObject::disconnect(applicationGone);
    {
        std::unique_lock guard(state->lock);
        state->handlers.clear();
        if (state->connection != nullptr) {
            for (const auto& entry : state->grabs) {
                state->ungrab(entry.second);
            }
            xcb_flush(state->connection);
        }
        state->grabs.clear();
        if (!onMainThread()) {
            state->idle.wait(guard, [this] { return state->dispatching == 0; });
        }
    }
    if (filter == nullptr) {
        return;
    }
    // The filter sits with the main thread's dispatcher, which may be calling it right now:
    // take it out and delete it there.
    Filter* ending = filter;
    const auto removeFilter = [ending] {
        if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher()) {
            dispatcher->removeNativeEventFilter(ending);
        }
        delete ending;
    };
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || onMainThread()) {
        removeFilter();
    } else {
        QMetaObject::invokeMethod(application, removeFilter, Qt::QueuedConnection);
    }
}

HotKeySystem::Registration
X11HotKeySystem::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID hotKeyID) {
    const std::lock_guard guard(state->lock);
    if (state->connection == nullptr) {
        return {unavailableErr, std::nullopt};
    }
    const auto symbol = X11KeyMapping::keySym(static_cast<std::uint16_t>(keyCode));
    if (keyCode > 0xFFFF || !symbol) {
        return {hotKeyInvalidErr, std::nullopt};
    }
    const X11Keyboard keyboard(state->connection);
    State::Grab grab{static_cast<std::uint16_t>(keyCode), *symbol, 0,
                     X11KeyMapping::modifiers(modifiers), {},      hotKeyID};
    const auto keycode = State::keycode(grab, keyboard);
    if (keycode && std::any_of(state->grabs.begin(), state->grabs.end(), [&](const auto& entry) {
            return entry.second.keycode == *keycode && entry.second.modifiers == grab.modifiers;
        })) {
        return {hotKeyExistsErr, std::nullopt};
    }
    if (const Status status = state->grab(grab, keyboard); status != noErr) {
        qCDebug(x11Log, "could not grab key %u with modifiers 0x%x: %s", unsigned(keyCode),
                unsigned(grab.modifiers), grabRefusal(status));
        return {status, std::nullopt};
    }
    const HotKeyRef reference = state->nextReference++;
    state->grabs.emplace(reference, std::move(grab));
    return {noErr, reference};
}

HotKeySystem::Status X11HotKeySystem::unregisterHotKey(HotKeyRef reference) {
    const std::lock_guard guard(state->lock);
    const auto it = state->grabs.find(reference);
    if (it == state->grabs.end()) {
        return paramErr;
    }
    if (state->connection != nullptr) {
        state->ungrab(it->second);
        xcb_flush(state->connection);
    }
    state->grabs.erase(it);
    return noErr;
}

HotKeySystem::Installation X11HotKeySystem::installEventHandler(EventHandler handler,
                                                                void* userData) {
    const std::lock_guard guard(state->lock);
    if (state->connection == nullptr) {
        return {unavailableErr, std::nullopt};
    }
    if (handler == nullptr) {
        return {paramErr, std::nullopt};
    }
    const EventHandlerRef reference = state->nextReference++;
    state->handlers.emplace(reference, State::Handler{handler, userData});
    return {noErr, reference};
}

HotKeySystem::Status X11HotKeySystem::removeEventHandler(EventHandlerRef reference) {
    std::unique_lock guard(state->lock);
    if (state->handlers.erase(reference) != 1) {
        return paramErr;
    }
    // The owner of the handler's data may end once this returns: a handler running on the main
    // thread must be done first. On the main thread itself it is the caller's own call.
    if (!onMainThread()) {
        state->idle.wait(guard, [this] { return state->dispatching == 0; });
    }
    return noErr;
}

} // namespace brindlo
