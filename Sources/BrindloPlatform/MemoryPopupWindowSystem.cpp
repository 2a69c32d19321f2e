/*
 * Defines only the defaulted destructor out of line.
 */
#include "BrindloPlatform/MemoryPopupWindowSystem.hpp"

namespace brindlo {

MemoryPopupWindowSystem::~MemoryPopupWindowSystem() = default;

} // namespace brindlo
