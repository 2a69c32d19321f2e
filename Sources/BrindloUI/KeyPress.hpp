#pragma once

#include "BrindloCore/KeyModifiers.hpp"
#include "BrindloPlatform/KeyboardMapping.hpp"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QKeyEvent;

namespace brindlo {

/// One key press as the popup's keyboard handling and the shortcut recorder read it: the virtual
/// key code, the modifier flags and the characters the key types without modifiers.
struct KeyPress {
    // Modifier flags; the bits above 0xFFFF are the device-independent ones.
    static constexpr std::uint32_t capsLockFlag = 0x10000;
    static constexpr std::uint32_t shiftFlag = 0x20000;
    static constexpr std::uint32_t controlFlag = 0x40000;
    static constexpr std::uint32_t optionFlag = 0x80000;
    static constexpr std::uint32_t commandFlag = 0x100000;
    static constexpr std::uint32_t numericPadFlag = 0x200000;
    static constexpr std::uint32_t deviceIndependentMask = 0xFFFF0000;

    std::uint16_t keyCode = 0;
    std::uint32_t modifierFlags = 0;
    /// What the key types with Shift and Caps Lock applied but no other modifier.
    QString charactersIgnoringModifiers;

    /// The command, shift, option and control members of the flags; Caps Lock and the others
    /// have no member.
    KeyModifiers modifiers() const;

    /// The one conversion from Qt's key events, through the installed keyboard mapping: Ctrl is
    /// command, Meta (Super) control, Alt option. None for keys without a virtual key code (lone
    /// modifier keys, unknown keys), and for every key before a mapping is installed.
    static std::optional<KeyPress> from(const QKeyEvent& event);
    /// The desktop's keyboard, set once at start (main thread).
    static void useKeyboardMapping(std::shared_ptr<const KeyboardMapping> keyboard);

    friend bool operator==(const KeyPress&, const KeyPress&) = default;

private:
    static std::shared_ptr<const KeyboardMapping>& mapping();
};

} // namespace brindlo
