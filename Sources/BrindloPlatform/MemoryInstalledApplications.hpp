/*
 * Holds the added applications in one list that lookup and listing both read; nothing removes
 * entries.
 */
#pragma once

#include "BrindloPlatform/InstalledApplications.hpp"

namespace brindlo {

/// Installed applications in memory: the ones added, all listed.
class MemoryInstalledApplications final : public InstalledApplications {
public:
    MemoryInstalledApplications() = default;
    ~MemoryInstalledApplications() override;

    // The id is not checked, so duplicates are kept and listed.
    void add(Application application) { applications.append(std::move(application)); }
    std::optional<Application> application(const QString& id) const override;
    QList<Application> listed() const override { return applications; }

private:
    QList<Application> applications;
};

} // namespace brindlo
