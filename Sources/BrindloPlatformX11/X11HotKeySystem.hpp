#pragma once

#include "BrindloPlatform/HotKeySystem.hpp"

#include <QMetaObject>

#include <xcb/xcb.h>

#include <memory>

namespace brindlo {

/// Global hot keys as passive key grabs on the root window of Qt's X connection, one per Caps Lock
/// and Num Lock state. Presses reach the handlers through a native event filter, so on the main
/// thread. When the keyboard map changes (a layout switch, xmodmap) every combination is grabbed
/// again by its key symbol. Without an X11 session every registration reports `unavailableErr`.
/// Build it after the QGuiApplication; it may outlive it, and then holds nothing. It may end on
/// any thread: a handler running on the main thread then finishes first.
class X11HotKeySystem final : public HotKeySystem {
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
    /// Once it returns, the handler is not running and will not run again; called on another
    /// thread than the main one, it waits for a handler running there.
    Status removeEventHandler(EventHandlerRef reference) override;

private:
    struct State;
    class Filter;

    std::shared_ptr<State> state;
    /// Lives on the main thread, and is deleted there.
    Filter* filter = nullptr;
    QMetaObject::Connection applicationGone;
};

} // namespace brindlo
