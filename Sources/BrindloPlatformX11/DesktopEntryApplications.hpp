#pragma once

#include "BrindloPlatform/InstalledApplications.hpp"
#include "BrindloPlatformX11/DesktopEntryIndex.hpp"

#include <QStringList>

#include <memory>

namespace brindlo {

/// The installed applications as their desktop entries describe them, named for the system's
/// locale.
class DesktopEntryApplications final : public InstalledApplications {
public:
    explicit DesktopEntryApplications(DesktopEntryIndex index);
    ~DesktopEntryApplications() override;

    /// Reads the entries below these folders (by default those of XDG_DATA_HOME and
    /// XDG_DATA_DIRS).
    static std::unique_ptr<DesktopEntryApplications>
    read(const QStringList& applicationFolders = DesktopEntryIndex::standardFolders());

    std::optional<Application> application(const QString& id) const override;
    QList<Application> listed() const override;

private:
    DesktopEntryIndex index;
    QString locale;
};

} // namespace brindlo
