#pragma once

namespace brindlo {

/// Period and tolerance of the pasteboard polling timer, in seconds.
struct MonitorConfiguration {
    double interval = 0.35;
    double tolerance = 0.1;

    /// 0.35 s with 0.1 s tolerance.
    static constexpr MonitorConfiguration defaultConfiguration() { return {0.35, 0.1}; }

    friend constexpr bool operator==(const MonitorConfiguration&,
                                     const MonitorConfiguration&) = default;
};

} // namespace brindlo
