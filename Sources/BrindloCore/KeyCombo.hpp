#pragma once

#include "BrindloCore/KeyModifiers.hpp"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace brindlo {

/// One key plus a set of modifier keys.
struct KeyCombo {
    std::uint16_t keyCode = 0;
    KeyModifiers modifiers;

    /// V with command and option (Ctrl+Alt+V): Ctrl+Shift+C is the terminals' Copy key.
    static KeyCombo defaultSummon();

    /// A combination without modifiers cannot be a global hot key.
    bool isValidGlobalShortcut() const { return modifiers.rawValue != 0; }
    /// {"keyCode":N,"modifiers":M}
    QJsonObject toJson() const;
    /// Both keys required with numbers in range; further keys are ignored.
    static std::optional<KeyCombo> fromJson(const QJsonValue& value);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

inline size_t qHash(const KeyCombo& combo, size_t seed = 0) {
    return qHashMulti(seed, combo.keyCode, combo.modifiers.rawValue);
}

} // namespace brindlo
