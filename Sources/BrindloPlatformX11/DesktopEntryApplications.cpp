/*
 * Presents the entries of a DesktopEntryIndex as installed applications. The locale, for example
 * "de_DE", is read once at construction, and every name is chosen for it.
 */
#include "BrindloPlatformX11/DesktopEntryApplications.hpp"

#include <QLocale>

namespace brindlo {

DesktopEntryApplications::DesktopEntryApplications(DesktopEntryIndex index)
    : index(std::move(index)), locale(QLocale::system().name()) {}

DesktopEntryApplications::~DesktopEntryApplications() = default;

std::unique_ptr<DesktopEntryApplications>
DesktopEntryApplications::read(const QStringList& applicationFolders) {
    return std::make_unique<DesktopEntryApplications>(DesktopEntryIndex::build(applicationFolders));
}

std::optional<InstalledApplications::Application>
DesktopEntryApplications::application(const QString& id) const {
    const DesktopEntry* entry = index.entry(id);
    if (!entry) {
        return std::nullopt;
    }
    return Application{id, entry->localizedName(locale), entry->icon};
}

QList<InstalledApplications::Application> DesktopEntryApplications::listed() const {
    QList<Application> result;
    for (const QString& id : index.listedIDs()) {
        // The dereference cannot fail: listedIDs returns only entries that are not hidden, and
        // entry returns non-null for exactly those.
        result.append(*application(id));
    }
    return result;
}

} // namespace brindlo
