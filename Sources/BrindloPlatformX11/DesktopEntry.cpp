/*
 * Turns the bytes of one desktop entry file into a DesktopEntry and picks its name for a locale.
 * parse reads only the [Desktop Entry] group, line by line, and runs every value through unescaped
 * before storing it. localizedName splits a locale string into language, country and modifier,
 * then tries the Name[...] keys from most to least specific.
 */
#include "BrindloPlatformX11/DesktopEntry.hpp"

#include <QList>

namespace brindlo {

namespace {

// Undoes the escapes of the desktop-entry string types.
QString unescaped(QStringView value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash as the last character has nothing to escape, so it is kept as it stands.
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        // The index moves past the escaped character here. For example "a\sb" gives "a b", while
        // an unknown escape such as "\x" keeps both the backslash and the x.
        switch (value[++i].unicode()) {
        case u's':
            result.append(u' ');
            break;
        case u'n':
            result.append(u'\n');
            break;
        case u't':
            result.append(u'\t');
            break;
        case u'r':
            result.append(u'\r');
            break;
        case u'\\':
            result.append(u'\\');
            break;
        default:
            result.append(u'\\');
            result.append(value[i]);
        }
    }
    return result;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& contents) {
    const QString text = QString::fromUtf8(contents);
    DesktopEntry entry;
    bool inMainGroup = false;
    bool hasName = false;
    // Trimming removes the carriage return of CRLF line endings along with the other surrounding
    // whitespace.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            // Any other group header, such as a [Desktop Action ...] group, stops reading until
            // [Desktop Entry] appears again.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // An index of -1 means the line has no '='. An index of 0 means the key is empty. Both
        // lines are skipped.
        if (equals <= 0) {
            continue;
        }
        const QStringView key = line.left(equals).trimmed();
        const QString value = unescaped(line.mid(equals + 1).trimmed());
        // When a key appears more than once, the later value overwrites the earlier one.
        if (key == u"Name") {
            entry.name = value;
            hasName = true;
        } else if (key.startsWith(u"Name[") && key.endsWith(u']') && key.size() > 6) {
            entry.localizedNames.insert(key.mid(5, key.size() - 6).toString(), value);
        } else if (key == u"StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == u"Icon") {
            entry.icon = value;
        } else if (key == u"NoDisplay") {
            // Only the exact word "true" sets these flags, and only the exact word "false" turns
            // autostart off.
            entry.noDisplay = value == u"true";
        } else if (key == u"Hidden") {
            entry.hidden = value == u"true";
        } else if (key == u"X-GNOME-Autostart-enabled") {
            entry.autostartEnabled = value != u"false";
        }
    }
    // A hidden entry needs no name: it only hides the same id in later folders.
    if (!hasName && !entry.hidden) {
        return std::nullopt;
    }
    return entry;
}

QString DesktopEntry::localizedName(const QString& locale) const {
    // With no translations or no locale there is nothing to match, so Name is returned directly.
    if (localizedNames.isEmpty() || locale.isEmpty()) {
        return name;
    }
    // lang_COUNTRY.ENCODING@MODIFIER; the encoding never takes part in the match.
    QStringView rest(locale);
    QStringView modifier;
    // Tracing "sr_RS.UTF-8@latin": the modifier becomes "latin", the rest becomes "sr_RS.UTF-8",
    // then "sr_RS", which splits into language "sr" and country "RS". The candidates are then
    // "sr_RS@latin", "sr_RS", "sr@latin" and "sr".
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest = rest.left(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0) {
        rest = rest.left(dot);
    }
    QStringView language = rest;
    QStringView country;
    if (const qsizetype underscore = rest.indexOf(u'_'); underscore >= 0) {
        language = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }

    QList<QString> candidates;
    if (!country.isEmpty() && !modifier.isEmpty()) {
        candidates.append(QStringLiteral("%1_%2@%3").arg(language, country, modifier));
    }
    if (!country.isEmpty()) {
        candidates.append(QStringLiteral("%1_%2").arg(language, country));
    }
    if (!modifier.isEmpty()) {
        candidates.append(QStringLiteral("%1@%2").arg(language, modifier));
    }
    candidates.append(language.toString());
    for (const QString& candidate : std::as_const(candidates)) {
        if (const auto it = localizedNames.constFind(candidate); it != localizedNames.cend()) {
            return *it;
        }
    }
    return name;
}

} // namespace brindlo
