#pragma once

#include "BrindloPlatform/HotKeySystem.hpp"

#include <QAbstractNativeEventFilter>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <map>
#include <mutex>
#include <vector>

namespace brindlo {

/// Global hot keys as passive key grabs on the root window of Qt's X connection, one per Caps Lock
/// and Num Lock state. Presses reach the handlers through a native event filter, so on the main
/// thread. Without an X11 session every registration reports `unavailableErr`. Build it after the
/// QGuiApplication; it may outlive it, and then holds nothing.
class X11HotKeySystem final : public HotKeySystem, private QAbstractNativeEventFilter {
public:
    X11HotKeySystem();
    /// Releases every grab still held.
    ~X11HotKeySystem() override;

    /// Refused with `hotKeyInvalidErr` when the key has no symbol or no key on the current map,
    /// with `hotKeyExistsErr` when another client (or this system) holds the combination.
    Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                HotKeyID hotKeyID) override;
    Status unregisterHotKey(HotKeyRef reference) override;
    Installation installEventHandler(EventHandler handler, void* userData) override;
    Status removeEventHandler(EventHandlerRef reference) override;

private:
    struct Grab {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> variants;
        HotKeyID hotKeyID;
    };
    struct Handler {
        EventHandler function = nullptr;
        void* userData = nullptr;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void ungrab(const Grab& grab);

    xcb_connection_t* connection = nullptr;
    QMetaObject::Connection applicationGone;
    xcb_window_t root = XCB_NONE;
    // Guards the maps: the hot-key registry may let go of its keys from another thread.
    std::mutex lock;
    std::map<HotKeyRef, Grab> grabs;
    std::map<EventHandlerRef, Handler> handlers;
    std::uint64_t nextReference = 1;
    // A key held down repeats as release and press with one timestamp; one press is one event.
    xcb_keycode_t lastReleasedKey = 0;
    xcb_timestamp_t lastReleaseTime = 0;
};

} // namespace brindlo
