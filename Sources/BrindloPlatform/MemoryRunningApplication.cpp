/*
 * Answers activity and activation through the workspace pointer that MemoryWorkspace sets and
 * clears.
 */
#include "BrindloPlatform/MemoryRunningApplication.hpp"

#include "BrindloPlatform/MemoryWorkspace.hpp"

namespace brindlo {

bool MemoryRunningApplication::isActive() const {
    return workspace && workspace->frontmostApplication().get() == this;
}

bool MemoryRunningApplication::activate() {
    // Detached applications fail without being counted.
    if (!workspace) {
        return false;
    }
    ++activations;
    workspace->bringToFront(this);
    return true;
}

} // namespace brindlo
