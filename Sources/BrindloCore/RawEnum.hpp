/*
 * Maps enumerations numbered from zero to fixed Latin-1 raw strings and back, through a per-type
 * RawEnumNames specialisation whose names array is indexed by each case's value.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace brindlo {

/// Fixed raw strings of an enumeration whose cases are numbered 0, 1, 2, … in declaration order.
/// Specialise with `static constexpr std::array<std::string_view, N> names`.
template <typename E>
struct RawEnumNames;

template <typename E>
QString rawValue(E value) {
    const auto& names = RawEnumNames<E>::names;
    // A value outside the array, such as one cast from an unknown integer, gives an empty string
    // instead of reading past the names.
    const auto index = static_cast<std::size_t>(value);
    return index < names.size()
               ? QString::fromLatin1(names[index].data(), qsizetype(names[index].size()))
               : QString();
}

template <typename E>
std::optional<E> fromRawValue(QStringView raw) {
    const auto& names = RawEnumNames<E>::names;
    // Linear scan with exact, case-sensitive comparison; the first equal name wins, so a repeated
    // name would always read back as the lower case.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1StringView(names[i].data(), qsizetype(names[i].size()))) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

template <typename E>
constexpr auto allCases() {
    constexpr auto count = RawEnumNames<E>::names.size();
    // Usable at compile time; for SearchMode the result is {substring, fuzzy}.
    std::array<E, count> cases{};
    for (std::size_t i = 0; i < count; ++i) {
        cases[i] = static_cast<E>(i);
    }
    return cases;
}

} // namespace brindlo
