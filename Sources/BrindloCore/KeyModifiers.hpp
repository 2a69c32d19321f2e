/*
 * Holds a set of modifier keys as bit flags in one 32-bit value, with four single-bit named
 * modifiers and set operations written as bitwise arithmetic. Every member is constexpr, so a
 * combination such as command() | option() (raw value 5) can be formed at compile time.
 */
#pragma once

#include <cstdint>

namespace brindlo {

/// A set of modifier keys as one 32-bit raw value; unnamed bits are kept and compared too.
struct KeyModifiers {
    std::uint32_t rawValue = 0;

    // Each named modifier is a distinct single bit, so any of them combine by OR without overlap.
    static constexpr std::uint32_t commandBit = 1;
    static constexpr std::uint32_t shiftBit = 2;
    static constexpr std::uint32_t optionBit = 4;
    static constexpr std::uint32_t controlBit = 8;

    static constexpr KeyModifiers command() { return {commandBit}; }
    static constexpr KeyModifiers shift() { return {shiftBit}; }
    static constexpr KeyModifiers option() { return {optionBit}; }
    static constexpr KeyModifiers control() { return {controlBit}; }

    constexpr bool isEmpty() const { return rawValue == 0; }
    // True when every bit of other is also set here; an empty other is contained in any set.
    constexpr bool contains(KeyModifiers other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr void insert(KeyModifiers other) { rawValue |= other.rawValue; }
    // Clears only other's bits; e.g. raw 13 with option (4) removed gives 9.
    constexpr void remove(KeyModifiers other) { rawValue &= ~other.rawValue; }

    friend constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
        return {a.rawValue | b.rawValue};
    }
    friend constexpr KeyModifiers operator&(KeyModifiers a, KeyModifiers b) {
        return {a.rawValue & b.rawValue};
    }
    // Symmetric difference: the bits set in exactly one of the two operands, e.g. 5 ^ 6 gives 3.
    friend constexpr KeyModifiers operator^(KeyModifiers a, KeyModifiers b) {
        return {a.rawValue ^ b.rawValue};
    }
    // Set difference, like remove but returning a new value: 15 - 5 gives 10.
    friend constexpr KeyModifiers operator-(KeyModifiers a, KeyModifiers b) {
        return {a.rawValue & ~b.rawValue};
    }
    friend constexpr bool operator==(KeyModifiers, KeyModifiers) = default;
};

} // namespace brindlo
