#pragma once

#include "BrindloCore/KeyCombo.hpp"

#include <QString>

namespace brindlo {

/// How a key combination is shown wherever Brindlo names one, in its windows and its log: as the
/// desktop names it ("Ctrl+Alt+V", "Return", "Meta+V"), command shown as Ctrl, option as Alt,
/// control as Meta.
class KeyDisplay final {
public:
    KeyDisplay() = delete;

    /// The modifiers, then the key's name or "Key N" for a key code without one.
    static QString text(const KeyCombo& combo);
};

} // namespace brindlo
