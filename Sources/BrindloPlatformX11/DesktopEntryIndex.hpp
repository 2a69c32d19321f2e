#pragma once

#include "BrindloPlatformX11/DesktopEntry.hpp"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindlo {

/// The installed applications' desktop entries by desktop-file id ("org.gnome.Nautilus": the
/// path below an applications folder, '/' replaced by '-', without ".desktop"), and by the
/// window class each starts. An id found in an earlier folder hides the same id further on.
class DesktopEntryIndex final {
public:
    DesktopEntryIndex() = default;

    /// Reads every "*.desktop" below the folders, earlier folders first.
    static DesktopEntryIndex build(const QStringList& applicationFolders);
    /// The applications folders of XDG_DATA_HOME and XDG_DATA_DIRS, in that order.
    static QStringList standardFolders();
    /// The desktop-file id of a file below an applications folder; nothing for another file.
    static std::optional<QString> desktopFileID(const QString& applicationFolder,
                                                const QString& filePath);

    /// The entry with this id; null when there is none or it is hidden.
    const DesktopEntry* entry(const QString& id) const;
    /// The id of the first entry whose StartupWMClass is `windowClass`, in any case.
    std::optional<QString> idForWindowClass(const QString& windowClass) const;
    /// The id of the shown entry whose id is `name` in any case ("Xfce4-terminal" finds
    /// "xfce4-terminal").
    std::optional<QString> idMatching(const QString& name) const;

    qsizetype size() const { return entries.size(); }
    /// The ids of the entries an application menu lists: neither hidden nor NoDisplay.
    QStringList listedIDs() const;

private:
    void add(const QString& id, const DesktopEntry& entry);

    QHash<QString, DesktopEntry> entries;
    /// Keys in lower case.
    QHash<QString, QString> idsByWindowClass;
    QHash<QString, QString> idsByLowerCaseID;
};

} // namespace brindlo
