/*
 * Calls the stored handler once per signal, or does nothing while none is set.
 */
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"

namespace brindlo {

MemoryMemoryPressureSource::~MemoryMemoryPressureSource() = default;

void MemoryMemoryPressureSource::signalPressure() const {
    if (handler) {
        handler();
    }
}

} // namespace brindlo
