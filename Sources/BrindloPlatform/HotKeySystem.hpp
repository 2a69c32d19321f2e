#pragma once

#include <cstdint>
#include <optional>

namespace brindlo {

/// The system's global hot keys: key codes with a modifier mask registered under a (signature, id)
/// pair, and one handler that receives every hot-key-pressed event on the main thread. Key codes
/// are the product's virtual key codes; masks use the values below, whatever the window system.
class HotKeySystem {
public:
    using Status = std::int32_t;

    static constexpr Status noErr = 0;
    /// No window system session to register with.
    static constexpr Status unavailableErr = -1;
    /// An argument the system cannot use (a missing handler function).
    static constexpr Status paramErr = -50;
    /// What a handler returns for an event it did not handle.
    static constexpr Status eventNotHandledErr = -9874;
    /// The combination is taken: another client holds it, or it is registered here already.
    static constexpr Status hotKeyExistsErr = -9878;
    /// The key cannot be typed: no key symbol for the code, or none on the current keyboard map.
    static constexpr Status hotKeyInvalidErr = -9879;

    // Modifier masks of a registration.
    static constexpr std::uint32_t commandKeyMask = 0x100;
    static constexpr std::uint32_t shiftKeyMask = 0x200;
    static constexpr std::uint32_t optionKeyMask = 0x800;
    static constexpr std::uint32_t controlKeyMask = 0x1000;

    struct HotKeyID {
        std::uint32_t signature = 0;
        std::uint32_t id = 0;
        friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
    };

    /// Opaque references handed out by the system; never 0.
    using HotKeyRef = std::uint64_t;
    using EventHandlerRef = std::uint64_t;

    /// One hot-key-pressed event as the handler receives it.
    struct HotKeyEvent {
        /// The pressed hot key; absent when the system could not read it from the event.
        std::optional<HotKeyID> hotKeyID;
        /// Why the id could not be read, when it could not.
        Status readStatus = noErr;
    };

    /// Called on the main thread for each event; `event` and `userData` may be null.
    using EventHandler = Status (*)(const HotKeyEvent* event, void* userData);

    struct Registration {
        Status status = noErr;
        std::optional<HotKeyRef> reference;
    };

    struct Installation {
        Status status = noErr;
        std::optional<EventHandlerRef> reference;
    };

    HotKeySystem() = default;
    virtual ~HotKeySystem() = default;
    HotKeySystem(const HotKeySystem&) = delete;
    HotKeySystem& operator=(const HotKeySystem&) = delete;

    virtual Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                        HotKeyID hotKeyID) = 0;
    virtual Status unregisterHotKey(HotKeyRef reference) = 0;
    /// The system keeps `userData` as a plain pointer; it does not own it.
    virtual Installation installEventHandler(EventHandler handler, void* userData) = 0;
    virtual Status removeEventHandler(EventHandlerRef reference) = 0;
};

} // namespace brindlo
