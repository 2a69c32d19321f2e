/*
 * Converts key combinations to and from a JSON object of two whole numbers, and gives the default
 * summon combination. fromJson reads both fields through wholeNumber, which rejects non-numbers,
 * negatives, fractions and values past the target width, so the narrowing casts that follow cannot
 * truncate. toJson writes the modifiers as a double so that every 32-bit value stays exact as a
 * JSON number.
 */
#include "BrindloCore/KeyCombo.hpp"

#include "BrindloCore/VirtualKey.hpp"

#include <cmath>

namespace brindlo {

namespace {

// A JSON number that is a whole number within [0, max]; JSON numbers arrive as doubles.
std::optional<std::uint64_t> wholeNumber(const QJsonValue& value, double max) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The negated range test also rejects NaN, since every comparison with NaN is false; e.g. 3.5
    // fails the trunc check and 70000 fails a key-code bound.
    if (!(number >= 0 && number <= max) || std::trunc(number) != number) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(number);
}

} // namespace

KeyCombo KeyCombo::defaultSummon() {
    return {VirtualKey::v, KeyModifiers::command() | KeyModifiers::option()};
}

QJsonObject KeyCombo::toJson() const {
    return QJsonObject{{QStringLiteral("keyCode"), int(keyCode)},
                       {QStringLiteral("modifiers"), double(modifiers.rawValue)}};
}

std::optional<KeyCombo> KeyCombo::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    // 65535 and 4294967295 are the largest uint16 and uint32 values, matching the casts below.
    const auto keyCode = wholeNumber(object.value(QLatin1StringView("keyCode")), 65535);
    const auto modifiers = wholeNumber(object.value(QLatin1StringView("modifiers")), 4294967295.0);
    // A missing or out-of-range value in either field rejects the whole combination.
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return KeyCombo{static_cast<std::uint16_t>(*keyCode),
                    KeyModifiers{static_cast<std::uint32_t>(*modifiers)}};
}

} // namespace brindlo
