/*
 * Turns one pasteboard snapshot into a capture: a new item plus the payloads to store with it.
 * makeCapture picks a kind from the snapshot's types. For kinds other than file URLs, it keeps
 * each storable representation as one payload, hashes them and sums their sizes. For file URLs, it
 * stores a single newline-joined list. It then derives one plain-text projection, which feeds both
 * makeTitle and makeSearchText. The decoding helpers above never fail silently into replacement
 * characters: they either reject the bytes or fall back to Latin-1.
 */
#include "BrindloClipboard/CaptureService.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/RTFTextExtractor.hpp"
#include "BrindloClipboard/TextCharacters.hpp"
#include "BrindloCore/ContentHasher.hpp"
#include "BrindloCore/TextFolding.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

namespace brindlo {

namespace {

// A decoding error or an invalid UTF-16 result means no text at all, rather than text patched with
// replacement characters.
std::optional<QString> decodeStrictly(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || !text.isValidUtf16()) {
        return std::nullopt;
    }
    return text;
}

// Latin-1 maps every byte to a character, so this always yields text, even from bytes that are not
// valid UTF-8.
QString decodeUTF8OrLatin1(const QByteArray& bytes) {
    if (auto text = decodeStrictly(QStringConverter::Utf8, bytes)) {
        return *std::move(text);
    }
    return QString::fromLatin1(bytes);
}

// The little-endian attempt comes first, and the byte-order-mark path runs only when it fails.
std::optional<QString> decodeUTF16(const QByteArray& bytes) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt; // Qt would quietly replace the odd byte
    }
    if (auto text = decodeStrictly(QStringConverter::Utf16LE, bytes)) {
        return text;
    }
    // Plain UTF-16: the byte order mark decides, big-endian without one.
    QByteArrayView body(bytes);
    auto encoding = QStringConverter::Utf16BE;
    if (body.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        body = body.sliced(2);
    } else if (body.startsWith("\xFE\xFF")) {
        body = body.sliced(2);
    }
    return decodeStrictly(encoding, body);
}

// Local file URLs give their local path and others their decoded path. Trailing slashes are
// dropped but a lone slash is kept: "/tmp/a/" becomes "/tmp/a" and "///" becomes "/".
QString filePath(const QUrl& url) {
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    return path;
}

QString lastPathComponent(const QUrl& url) {
    const QString path = filePath(url);
    if (path == u"/") {
        return path;
    }
    // With no slash at all, lastIndexOf gives -1, so the whole path is returned. For "/tmp/a" the
    // result is "a".
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The URLs are joined by newlines with none at the end, and an empty list gives empty bytes.
QByteArray fileListPayload(const QList<QUrl>& urls) {
    QByteArray bytes;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (i > 0) {
            bytes.append('\n');
        }
        bytes.append(urls[i].toEncoded());
    }
    return bytes;
}

} // namespace

std::optional<CaptureService::Capture>
CaptureService::makeCapture(const PasteboardSnapshot& snapshot, Timestamp now) const {
    // With no kind, the result is no capture, which the engine reports as a copy with no usable
    // content.
    const std::optional<ClipKind> kind = PasteboardUTI::kind(snapshot.types);
    if (!kind) {
        return std::nullopt;
    }
    // Each payload gets its own id and carries this item id.
    const QUuid itemID = QUuid::createUuid();
    QList<ClipPayload> payloads;
    QString contentHash;
    std::int64_t byteSize = 0;

    if (*kind != ClipKind::fileURLs) {
        // The map sorts by identifier, so payload order and the hash input do not depend on the
        // order of the snapshot's representations.
        QMap<QString, QByteArray> kept; // ordered by identifier
        for (auto it = snapshot.representations.cbegin(); it != snapshot.representations.cend();
             ++it) {
            if (PasteboardUTI::isStorable(it.key())) {
                kept.insert(it.key(), it.value());
            }
        }
        if (kept.isEmpty()) {
            return std::nullopt;
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            payloads.append(
                {QUuid::createUuid(), itemID, it.key(), PayloadStorage::inlineBytes(it.value())});
            // The size is the sum of the kept bytes: representations of 10 and 30 bytes give 40.
            byteSize += it.value().size();
        }
        contentHash = ContentHasher::hash(kept);
    } else {
        if (snapshot.fileURLs.isEmpty()) {
            return std::nullopt;
        }
        const QByteArray list = fileListPayload(snapshot.fileURLs);
        payloads.append({QUuid::createUuid(), itemID, PasteboardUTI::fileURL,
                         PayloadStorage::inlineBytes(list)});
        // The hash is taken over the URL list itself, while the size is that of the joined
        // payload: encoded URLs of 20 and 25 bytes give 46 with the newline.
        contentHash = ContentHasher::hash(snapshot.fileURLs);
        byteSize = list.size();
    }

    // The text is worked out once and shared by both the title and the search text.
    const std::optional<QString> plain = plainTextProjection(snapshot, *kind);
    QString title = makeTitle(*kind, plain, snapshot);
    QString searchText = makeSearchText(plain, title);

    ClipItem item{
        .id = itemID,
        .contentHash = std::move(contentHash),
        .kind = *kind,
        .createdAt = now,
        .lastUsedAt = now,
        .isPinned = false,
        .pinnedAt = std::nullopt,
        .title = std::move(title),
        .searchText = std::move(searchText),
        .sourceAppBundleID = snapshot.sourceAppBundleID,
        .sourceAppName = snapshot.sourceAppName,
        .byteSize = byteSize,
    };
    return Capture{std::move(item), std::move(payloads)};
}

std::optional<QString> CaptureService::plainTextProjection(const PasteboardSnapshot& snapshot,
                                                           ClipKind kind) {
    if (kind == ClipKind::fileURLs) {
        QStringList paths;
        paths.reserve(snapshot.fileURLs.size());
        for (const QUrl& url : snapshot.fileURLs) {
            paths.append(filePath(url));
        }
        return paths.join(u'\n');
    }
    const auto& representations = snapshot.representations;
    // Plain-text types are tried in the list's order, and the first non-empty decode wins. A
    // UTF-16 payload that fails strict decoding falls through to the next type.
    for (const QString& type : PasteboardUTI::plainTextTypes) {
        const auto it = representations.constFind(type);
        if (it == representations.cend()) {
            continue;
        }
        std::optional<QString> text = type == PasteboardUTI::utf16PlainText
                                          ? decodeUTF16(*it)
                                          : std::optional(decodeUTF8OrLatin1(*it));
        if (text && !text->isEmpty()) {
            return text;
        }
    }
    for (const QString& type : PasteboardUTI::richTextTypes) {
        const auto it = representations.constFind(type);
        if (it == representations.cend()) {
            continue;
        }
        std::optional<QString> text = RTFTextExtractor::plainText(*it);
        if (text && !text->isEmpty()) {
            return text;
        }
    }
    // A URL representation is returned even when it decodes to an empty string.
    if (const auto it = representations.constFind(PasteboardUTI::url);
        it != representations.cend()) {
        return decodeUTF8OrLatin1(*it);
    }
    return std::nullopt; // HTML never stands for the text
}

QString CaptureService::makeTitle(ClipKind kind, const std::optional<QString>& plainText,
                                  const PasteboardSnapshot& snapshot) const {
    switch (kind) {
    case ClipKind::image:
        return imageTitle(snapshot);
    case ClipKind::fileURLs: {
        const QList<QUrl>& urls = snapshot.fileURLs;
        if (urls.isEmpty()) {
            return QStringLiteral("Files");
        }
        // Three files whose first is "/tmp/a.txt" give "a.txt + 2 more", cut to the title limit.
        QString title = lastPathComponent(urls.front());
        if (urls.size() > 1) {
            title += QStringLiteral(" + %1 more").arg(urls.size() - 1);
        }
        return TextCharacters::prefix(title, titleCharacterLimit);
    }
    case ClipKind::text:
    case ClipKind::richText:
        break;
    }
    // Absent text yields an empty view, so text kinds without a projection get an empty title.
    return TextCharacters::collapseWhitespace(plainText ? QStringView(*plainText) : QStringView(),
                                              titleCharacterLimit);
}

QString CaptureService::imageTitle(const PasteboardSnapshot& snapshot) {
    // The labels are checked in this order, and the first format present decides the title, even
    // if its header cannot be read.
    static const std::array<std::pair<QString, QString>, 3> labels{{
        {PasteboardUTI::png, QStringLiteral("PNG image")},
        {PasteboardUTI::tiff, QStringLiteral("TIFF image")},
        {PasteboardUTI::jpeg, QStringLiteral("JPEG image")},
    }};
    for (const auto& [type, label] : labels) {
        const auto it = snapshot.representations.constFind(type);
        if (it == snapshot.representations.cend()) {
            continue;
        }
        // The header alone gives the size; no pixel is decoded.
        QByteArray bytes = *it;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            return label;
        }
        // A 640 by 480 PNG reads "PNG image — 640 × 480".
        return QStringLiteral("%1 \u2014 %2 \u00D7 %3")
            .arg(label)
            .arg(size.width())
            .arg(size.height());
    }
    return QStringLiteral("Image");
}

QString CaptureService::makeSearchText(const std::optional<QString>& plainText,
                                       const QString& fallback) const {
    // Empty or absent text falls back to the title, which is then cut to the search limit and
    // folded.
    const QString& source = plainText && !plainText->isEmpty() ? *plainText : fallback;
    return brindloFolded(TextCharacters::prefix(source, searchTextCharacterLimit));
}

} // namespace brindlo
