#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace brindlo {

/// What Brindlo needs of one desktop entry file (the [Desktop Entry] group): its names and the
/// window class it starts.
struct DesktopEntry {
    QString name;
    /// Name[locale] values by locale ("de", "pt_BR", "sr@latin").
    QHash<QString, QString> localizedNames;
    std::optional<QString> startupWMClass;
    /// An icon name of the icon theme, or an absolute file path; empty when none.
    QString icon;
    /// NoDisplay=true: installed, but not listed among the applications.
    bool noDisplay = false;
    /// Hidden=true: the entry counts as deleted.
    bool hidden = false;
    /// X-GNOME-Autostart-enabled: false when the desktop's settings switched an autostart entry
    /// off.
    bool autostartEnabled = true;

    /// The entry in a file's bytes; nothing when there is no [Desktop Entry] group with a Name.
    static std::optional<DesktopEntry> parse(const QByteArray& contents);

    /// The name for a locale such as "de_DE" or "sr_RS@latin", by the desktop-entry fallback
    /// order (lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang), else Name.
    QString localizedName(const QString& locale) const;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

} // namespace brindlo
