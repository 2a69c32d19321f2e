/*
 * Maps between clipboard type identifiers and X selection targets in both directions. Reading uses
 * identifiers() to list what an owner offers, then targetToRead() to pick the best offered target
 * for each identifier. Writing goes through targetsToWrite(), which may fan one identifier out to
 * several targets. The remaining functions convert between URL lists and the uri-list and
 * copied-files byte formats. Unknown targets and identifiers pass through unchanged, so types this
 * mapping does not know still round-trip by name.
 */
#include "BrindloPlatformX11/X11MimeMapping.hpp"

#include "BrindloCore/PrivacyMarkers.hpp"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace brindlo::X11MimeMapping {

namespace {

// The identifiers this mapping knows; the capture layer names the same strings.
const QString utf8PlainText = QStringLiteral("public.utf8-plain-text");
const QString plainText = QStringLiteral("public.plain-text");
const QString utf16PlainText = QStringLiteral("public.utf16-external-plain-text");
const QString html = QStringLiteral("public.html");
const QString rtf = QStringLiteral("public.rtf");
const QString png = QStringLiteral("public.png");
const QString tiff = QStringLiteral("public.tiff");
const QString jpeg = QStringLiteral("public.jpeg");
const QString fileURL = QStringLiteral("public.file-url");
const QString url = QStringLiteral("public.url");

const QString utf8Target = QStringLiteral("text/plain;charset=utf-8");
const QString plainTarget = QStringLiteral("text/plain");
const QString netscapeURLTarget = QStringLiteral("_NETSCAPE_URL");
const QString mozURLTarget = QStringLiteral("text/x-moz-url");

// Targets read for an identifier, best first. UTF8_STRING carries the text as the program holds
// it, where GTK 3 turns line ends into CRLF for the text/plain family. Qt renders STRING and TEXT
// (Latin-1) as UTF-8.
const std::array<QString, 5> textTargets{QStringLiteral("UTF8_STRING"), utf8Target, plainTarget,
                                         QStringLiteral("STRING"), QStringLiteral("TEXT")};
// A URI list of links is read as a URL only when no better target is there.
const std::array<QString, 3> urlTargets{netscapeURLTarget, mozURLTarget, uriListTarget};
// Files prefer the uri-list target over the copied-files target.
const std::array<QString, 2> fileTargets{uriListTarget, gnomeCopiedFilesTarget};

// Several targets share one identifier, so this table cannot simply be inverted for writing;
// targetsToWrite() keeps its own table.
const QHash<QString, QString>& identifiersByTarget() {
    static const QHash<QString, QString> table{
        {QStringLiteral("UTF8_STRING"), utf8PlainText},
        {plainTarget, utf8PlainText},
        {QStringLiteral("STRING"), utf8PlainText},
        {QStringLiteral("TEXT"), utf8PlainText},
        {QStringLiteral("text/html"), html},
        {QStringLiteral("text/rtf"), rtf},
        {QStringLiteral("application/rtf"), rtf},
        {QStringLiteral("text/richtext"), rtf},
        {QStringLiteral("image/png"), png},
        {QStringLiteral("image/tiff"), tiff},
        {QStringLiteral("image/jpeg"), jpeg},
        // Whether a URI list names files can only be told from its data, which must not be
        // asked for before the privacy check: files until the data says otherwise.
        {uriListTarget, fileURL},
        {gnomeCopiedFilesTarget, fileURL},
        {mozURLTarget, url},
        {netscapeURLTarget, url},
        {passwordManagerHintTarget, PrivacyMarkers::concealed},
    };
    return table;
}

// These selection protocol targets and Qt's image target are never turned into identifiers.
bool isProtocolTarget(const QString& target) {
    static const std::array<QString, 5> left{
        QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"), QStringLiteral("application/x-qt-image")};
    return std::find(left.cbegin(), left.cend(), target) != left.cend();
}

// Case-insensitive, so text/plain;charset=UTF-8 matches too. Other spellings, such as one with a
// space after the semicolon, do not.
bool isUTF8Target(const QString& target) {
    return target.compare(utf8Target, Qt::CaseInsensitive) == 0;
}

// Preference follows the candidate order, not the owner's order: offered [STRING, UTF8_STRING]
// gives UTF8_STRING. The result keeps the owner's own spelling.
template <std::size_t N>
std::optional<QString> firstOffered(const std::array<QString, N>& candidates,
                                    const QStringList& offered) {
    for (const QString& candidate : candidates) {
        for (const QString& target : offered) {
            if (target == candidate || (candidate == utf8Target && isUTF8Target(target))) {
                return target;
            }
        }
    }
    return std::nullopt;
}

// Plain text for the text/plain aliases, which X11 readers take as UTF-8.
QByteArray utf8Text(const QString& identifier, const QByteArray& data) {
    // With a byte-order mark, the decoder takes the byte order from it; without one, the bytes are
    // read as little-endian.
    if (identifier == utf16PlainText) {
        const bool hasBOM = data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff");
        QStringDecoder decoder(hasBOM ? QStringConverter::Utf16 : QStringConverter::Utf16LE);
        return QString(decoder.decode(data)).toUtf8();
    }
    if (identifier == plainText) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(data);
        // Valid UTF-8 passes through untouched. Any invalid sequence makes the whole input be read
        // as Latin-1, so a lone byte 0xE9 becomes the two bytes C3 A9.
        return decoder.hasError() ? QString::fromLatin1(data).toUtf8() : data;
    }
    return data;
}

// Skips blank lines and lines starting with #, and keeps only URLs that parse and have a scheme,
// so a bare path such as /tmp/a is dropped.
QList<QUrl> parseURLLines(const QList<QByteArray>& lines) {
    QList<QUrl> urls;
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#')) {
            continue;
        }
        const QUrl parsed = QUrl::fromEncoded(trimmed);
        if (parsed.isValid() && !parsed.isRelative()) {
            urls.append(parsed);
        }
    }
    return urls;
}

// Nothing after the first NUL is read. Lines keep any CR, which callers remove by trimming.
QList<QByteArray> lines(QByteArray data) {
    // Some owners end their data with a NUL.
    if (const qsizetype end = data.indexOf('\0'); end >= 0) {
        data.truncate(end);
    }
    return data.split('\n');
}

} // namespace

// Empty and protocol targets give none. Unknown targets come back as themselves, so
// application/x-foo becomes the identifier application/x-foo.
std::optional<QString> identifier(const QString& target) {
    if (target.isEmpty() || isProtocolTarget(target)) {
        return std::nullopt;
    }
    if (isUTF8Target(target)) {
        return utf8PlainText;
    }
    return identifiersByTarget().value(target, target);
}

// With namesLinks set, the uri-list target becomes public.url, and the copied-files target stays
// under its own name instead of public.file-url. Each identifier appears once, at the position of
// the first target that produced it.
QStringList identifiers(const QStringList& targets, bool namesLinks) {
    QStringList result;
    for (const QString& target : targets) {
        std::optional<QString> id = identifier(target);
        if (namesLinks && target == uriListTarget) {
            id = url;
        } else if (namesLinks && target == gnomeCopiedFilesTarget) {
            id = target;
        }
        if (id && !result.contains(*id)) {
            result.append(*std::move(id));
        }
    }
    return result;
}

// The text, URL and file identifiers use fixed preference lists. Any other identifier takes the
// first offered target, in the owner's order, that maps to it.
std::optional<QString> targetToRead(const QString& identifier, const QStringList& offered) {
    if (identifier == utf8PlainText) {
        return firstOffered(textTargets, offered);
    }
    if (identifier == url) {
        return firstOffered(urlTargets, offered);
    }
    if (identifier == fileURL) {
        return firstOffered(fileTargets, offered);
    }
    for (const QString& target : offered) {
        if (X11MimeMapping::identifier(target) == identifier) {
            return target;
        }
    }
    return std::nullopt;
}

QList<std::pair<QString, QByteArray>> targetsToWrite(const QString& identifier,
                                                     const QByteArray& data) {
    if (identifier.isEmpty()) {
        return {};
    }
    // UTF-8 text is offered under both text/plain names with the same bytes.
    if (identifier == utf8PlainText) {
        return {{plainTarget, data}, {utf8Target, data}};
    }
    // Other plain-text encodings keep their original bytes under their own identifier and add
    // UTF-8 copies under the text/plain names.
    if (identifier == plainText || identifier == utf16PlainText) {
        const QByteArray text = utf8Text(identifier, data);
        return {{identifier, data}, {plainTarget, text}, {utf8Target, text}};
    }
    static const QHash<QString, QString> targets{
        {html, QStringLiteral("text/html")},
        {rtf, QStringLiteral("text/rtf")},
        {png, QStringLiteral("image/png")},
        {tiff, QStringLiteral("image/tiff")},
        {jpeg, QStringLiteral("image/jpeg")},
        {fileURL, uriListTarget},
        {url, netscapeURLTarget},
        {PrivacyMarkers::concealed, passwordManagerHintTarget},
    };
    // Identifiers with no entry are written under their own name.
    return {{targets.value(identifier, identifier), data}};
}

QList<QUrl> parseURIList(const QByteArray& data) {
    return parseURLLines(lines(data));
}

// A first line of copy or cut is the action and is dropped; any other first line is parsed as a
// URL line.
QList<QUrl> parseGnomeCopiedFiles(const QByteArray& data) {
    QList<QByteArray> all = lines(data);
    if (!all.isEmpty()) {
        const QByteArray action = all.constFirst().trimmed();
        if (action == "copy" || action == "cut") {
            all.removeFirst();
        }
    }
    return parseURLLines(all);
}

// Every URL, the last one included, ends with CRLF; an empty list gives empty bytes.
QByteArray uriList(const QList<QUrl>& urls) {
    QByteArray result;
    for (const QUrl& each : urls) {
        result += each.toEncoded() + "\r\n";
    }
    return result;
}

// The action is always copy. URLs follow on their own lines, with no trailing newline.
QByteArray gnomeCopiedFiles(const QList<QUrl>& urls) {
    QByteArray result("copy");
    for (const QUrl& each : urls) {
        result += '\n' + each.toEncoded();
    }
    return result;
}

// Returns the raw bytes of the first non-blank, non-comment line without parsing or checking them
// as a URL.
std::optional<QByteArray> firstURL(const QByteArray& data) {
    for (const QByteArray& line : lines(data)) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#')) {
            return trimmed;
        }
    }
    return std::nullopt;
}

} // namespace brindlo::X11MimeMapping
