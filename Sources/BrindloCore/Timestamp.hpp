#pragma once

#include <compare>

namespace brindlo {

/// An instant as seconds since 1970-01-01 00:00:00 UTC, with sub-millisecond precision.
struct Timestamp {
    double secondsSince1970 = 0;

    static Timestamp now();
    static constexpr Timestamp distantPast() { return {-62135769600.0}; }

    friend constexpr bool operator==(Timestamp, Timestamp) = default;
    friend constexpr auto operator<=>(Timestamp, Timestamp) = default;
};

} // namespace brindlo
