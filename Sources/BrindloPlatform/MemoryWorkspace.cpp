/*
 * Owns shared pointers to its applications and gives each one a raw back-pointer, which activation
 * uses to bring it to the front. The destructor clears those pointers, so applications still held
 * elsewhere report inactive and refuse activation.
 */
#include "BrindloPlatform/MemoryWorkspace.hpp"

namespace brindlo {

MemoryWorkspace::~MemoryWorkspace() {
    // Applications handed out may outlive the workspace.
    for (const auto& application : std::as_const(applications)) {
        application->workspace = nullptr;
    }
}

std::shared_ptr<MemoryRunningApplication>
MemoryWorkspace::addApplication(std::optional<QString> bundleIdentifier,
                                std::optional<QString> localizedName) {
    auto application = std::make_shared<MemoryRunningApplication>(std::move(bundleIdentifier),
                                                                  std::move(localizedName));
    application->workspace = this;
    applications.append(application);
    return application;
}

void MemoryWorkspace::setFrontmost(const std::shared_ptr<MemoryRunningApplication>& application) {
    // Adopts an application that does not yet point here, so its activate() acts on this
    // workspace.
    if (application && application->workspace != this) {
        application->workspace = this;
        applications.append(application);
    }
    frontmost = application;
}

void MemoryWorkspace::bringToFront(const MemoryRunningApplication* application) {
    // Only applications in this list can come to the front; any other pointer is ignored.
    for (const auto& candidate : std::as_const(applications)) {
        if (candidate.get() == application) {
            frontmost = candidate;
            return;
        }
    }
}

} // namespace brindlo
