#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace brindlo {

/// Reads Qt's key events the way the desktop's keyboard means them: which named key was pressed
/// and what it types without modifiers.
class KeyboardMapping {
public:
    struct Key {
        std::uint16_t virtualKeyCode = 0;
        /// What the key types with Shift and Caps Lock applied but no other modifier.
        QString characters;
        bool capsLockOn = false;

        friend bool operator==(const Key&, const Key&) = default;
    };

    KeyboardMapping() = default;
    virtual ~KeyboardMapping() = default;
    KeyboardMapping(const KeyboardMapping&) = delete;
    KeyboardMapping& operator=(const KeyboardMapping&) = delete;

    /// The key an event stands for as a command key; none for keys without a virtual key code
    /// (lone modifier keys, unknown keys).
    virtual std::optional<Key> commandKey(const QKeyEvent& event) const = 0;
};

} // namespace brindlo
