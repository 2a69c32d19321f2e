/*
 * Builds the desktop-file index by walking each applications folder recursively, computing each
 * file's id and parsing the first readable file found for that id. add then records lower-case
 * lookups from window class and from id to the id. Lookups return nothing for a missing entry and
 * never return a hidden one.
 */
#include "BrindloPlatformX11/DesktopEntryIndex.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace brindlo {

namespace {

const QString suffix = QStringLiteral(".desktop");
// Real entries are a few kilobytes; anything far larger is not read.
constexpr qint64 maxEntryBytes = 1024 * 1024;

} // namespace

DesktopEntryIndex DesktopEntryIndex::build(const QStringList& applicationFolders) {
    DesktopEntryIndex index;
    for (const QString& folder : applicationFolders) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            files.append(it.next());
        }
        // Directory order is arbitrary; sorting makes the first StartupWMClass match stable.
        std::sort(files.begin(), files.end());
        for (const QString& path : std::as_const(files)) {
            const std::optional<QString> id = desktopFileID(folder, path);
            // An id that is already present, hidden entries included, is skipped. This is how an
            // earlier folder's entry, even a Hidden=true one, hides the same id in later folders.
            if (!id || index.entries.contains(*id)) {
                continue;
            }
            // A link may lead to a FIFO, whose opening waits for a writer, or to an endless
            // device: only regular files are read.
            if (!QFileInfo(path).isFile()) {
                continue;
            }
            QFile file(path);
            // Files larger than 1 MiB, and files that fail to open, are skipped without claiming
            // their id.
            if (file.size() > maxEntryBytes || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            // A file that does not parse leaves its id unclaimed, so a later file with the same id
            // can still supply the entry.
            if (const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.readAll())) {
                index.add(*id, *entry);
            }
        }
    }
    return index;
}

QStringList DesktopEntryIndex::standardFolders() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<QString> DesktopEntryIndex::desktopFileID(const QString& applicationFolder,
                                                        const QString& filePath) {
    // For example, folder "/usr/share/applications" and file ".../kde/org.kde.foo.desktop" give
    // "kde/org.kde.foo.desktop", which becomes the id "kde-org.kde.foo". Paths outside the folder,
    // a bare ".desktop" name, and other suffixes are rejected.
    const QString relative = QDir(applicationFolder).relativeFilePath(filePath);
    if (relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative) ||
        !relative.endsWith(suffix) || relative.size() == suffix.size()) {
        return std::nullopt;
    }
    QString id = relative.left(relative.size() - suffix.size());
    id.replace(u'/', u'-');
    return id;
}

const DesktopEntry* DesktopEntryIndex::entry(const QString& id) const {
    const auto it = entries.constFind(id);
    return it == entries.cend() || it->hidden ? nullptr : &*it;
}

QStringList DesktopEntryIndex::listedIDs() const {
    QStringList ids;
    // QHash iteration order is arbitrary, so the ids come back in no particular order.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it->hidden && !it->noDisplay) {
            ids.append(it.key());
        }
    }
    return ids;
}

std::optional<QString> DesktopEntryIndex::idForWindowClass(const QString& windowClass) const {
    // The lookup key is lowered to match the lower-case keys that add stores.
    const auto it = idsByWindowClass.constFind(windowClass.toLower());
    if (it == idsByWindowClass.cend()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<QString> DesktopEntryIndex::idMatching(const QString& name) const {
    const auto it = idsByLowerCaseID.constFind(name.toLower());
    if (it == idsByLowerCaseID.cend()) {
        return std::nullopt;
    }
    return *it;
}

void DesktopEntryIndex::add(const QString& id, const DesktopEntry& entry) {
    entries.insert(id, entry);
    if (entry.hidden) {
        return;
    }
    // Window classes and the names windows announce differ from ids in case ("Xfce4-terminal").
    idsByLowerCaseID.insert(id.toLower(), idsByLowerCaseID.value(id.toLower(), id));
    if (entry.startupWMClass && !entry.startupWMClass->isEmpty()) {
        const QString windowClass = entry.startupWMClass->toLower();
        idsByWindowClass.insert(windowClass, idsByWindowClass.value(windowClass, id));
    }
}

} // namespace brindlo
