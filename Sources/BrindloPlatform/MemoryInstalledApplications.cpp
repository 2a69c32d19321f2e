/*
 * Looks up added applications by id.
 */
#include "BrindloPlatform/MemoryInstalledApplications.hpp"

namespace brindlo {

MemoryInstalledApplications::~MemoryInstalledApplications() = default;

std::optional<InstalledApplications::Application>
MemoryInstalledApplications::application(const QString& id) const {
    // Searches in insertion order; with a duplicate id, the first one added wins.
    for (const Application& candidate : applications) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace brindlo
