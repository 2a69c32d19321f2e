/*
 * Reads the system clock as fractional seconds since the epoch, the value Timestamp stores.
 */
#include "BrindloCore/Timestamp.hpp"

#include <chrono>

namespace brindlo {

Timestamp Timestamp::now() {
    using Seconds = std::chrono::duration<double>;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<Seconds>(sinceEpoch).count()};
}

} // namespace brindlo
