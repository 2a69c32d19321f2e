/*
 * Counts each call, then either throws the planted failure or moves the reported status.
 */
#include "BrindloPlatform/MemoryLoginItemService.hpp"

namespace brindlo {

void MemoryLoginItemService::registerApplication() {
    ++registers;
    // The call is counted before the throw.
    if (failure) {
        throw Error(*failure);
    }
    current = Status::enabled;
}

void MemoryLoginItemService::unregisterApplication() {
    ++unregisters;
    if (failure) {
        throw Error(*failure);
    }
    current = Status::notRegistered;
}

} // namespace brindlo
