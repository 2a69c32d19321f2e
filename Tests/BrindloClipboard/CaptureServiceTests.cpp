/*
 * Checks how CaptureService turns a PasteboardSnapshot into one ClipItem and its payloads, or into
 * nothing. The helpers build snapshots from raw bytes or file paths and run makeCapture at one
 * fixed time with a default service of {200, 10000}. In that pair, the first number caps the title
 * and the second caps the search text, as the length tests show. The tests cover which types are
 * kept and in what order, byte sizes and hashes, how the title is picked from text, files or image
 * headers, and how whitespace and length limits shape the title and search text.
 */
#include "BrindloClipboard/CaptureService.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/ContentHasher.hpp"
#include "BrindloCore/TextFolding.hpp"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// A fixed clock value, so createdAt and lastUsedAt can be compared exactly.
const Timestamp now{1'700'000'000.25};

PasteboardSnapshot snapshotOf(QMap<QString, QByteArray> representations, QStringList types = {}) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = 7;
    // With no explicit types, the types are the keys of the QMap, which come in sorted order.
    // Passing types lets a test declare a type whose bytes never arrived.
    snapshot.types = types.isEmpty() ? representations.keys() : types;
    snapshot.representations = std::move(representations);
    return snapshot;
}

PasteboardSnapshot filesOf(const QStringList& paths) {
    PasteboardSnapshot snapshot;
    // File copies carry their paths in fileURLs, not in representations, so the declared text type
    // has no bytes behind it.
    snapshot.types = {PasteboardUTI::fileURL, PasteboardUTI::utf8PlainText};
    for (const QString& path : paths) {
        snapshot.fileURLs.append(QUrl::fromLocalFile(path));
    }
    return snapshot;
}

// Encodes a real image of the given size, so the title code has a genuine header to read the pixel
// size from.
QByteArray encodedImage(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

CaptureService::Capture capture(const PasteboardSnapshot& snapshot,
                                CaptureService service = {200, 10000}) {
    // Records a failure and returns an empty Capture instead of stopping, so the calling test
    // still runs its remaining checks.
    std::optional<CaptureService::Capture> made = service.makeCapture(snapshot, now);
    if (!made) {
        ADD_FAILURE() << "no capture";
        return {};
    }
    return *made;
}

QString titleOf(const PasteboardSnapshot& snapshot) {
    return capture(snapshot).item.title;
}

} // namespace

TEST(CaptureService, MakesOneInlinePayloadPerStorableTypeInIdentifierOrder) {
    PasteboardSnapshot snapshot = snapshotOf({{PasteboardUTI::utf8PlainText, "Hello"},
                                              {PasteboardUTI::rtf, R"({\rtf1 Hello})"},
                                              {PasteboardUTI::html, "<b>Hello</b>"},
                                              {QStringLiteral("text/x-foreign"), "not stored"}});
    snapshot.sourceAppBundleID = QStringLiteral("org.example.Editor");
    snapshot.sourceAppName = QStringLiteral("Editor");
    const CaptureService::Capture made = capture(snapshot);

    QStringList utis;
    for (const ClipPayload& payload : made.payloads) {
        utis.append(payload.uti);
        EXPECT_EQ(payload.itemID, made.item.id);
        ASSERT_NE(payload.storage.inlineData(), nullptr);
        EXPECT_EQ(*payload.storage.inlineData(), snapshot.representations.value(payload.uti));
    }
    // The unknown type is dropped, and the rest come sorted by identifier, not in the snapshot's
    // order.
    EXPECT_EQ(utis, QStringList({"public.html", "public.rtf", "public.utf8-plain-text"}));

    const ClipItem& item = made.item;
    EXPECT_EQ(item.kind, ClipKind::richText);
    // "Hello" is 5 bytes, "{\rtf1 Hello}" is 13 and "<b>Hello</b>" is 12. The dropped foreign
    // bytes are not counted.
    EXPECT_EQ(item.byteSize, 5 + 13 + 12);
    EXPECT_EQ(item.createdAt, now);
    EXPECT_EQ(item.lastUsedAt, now);
    EXPECT_FALSE(item.isPinned);
    EXPECT_EQ(item.pinnedAt, std::nullopt);
    EXPECT_EQ(item.sourceAppBundleID, snapshot.sourceAppBundleID);
    EXPECT_EQ(item.sourceAppName, snapshot.sourceAppName);
    QMap<QString, QByteArray> stored = snapshot.representations;
    stored.remove(QStringLiteral("text/x-foreign"));
    // The hash covers only the stored representations, so bytes that are not stored cannot change
    // it.
    EXPECT_EQ(item.contentHash, ContentHasher::hash(stored));
}

TEST(CaptureService, EachCaptureHasNewIdsAndTheSameHash) {
    const PasteboardSnapshot snapshot = snapshotOf({{PasteboardUTI::utf8PlainText, "same"}});
    const CaptureService::Capture first = capture(snapshot);
    const CaptureService::Capture second = capture(snapshot);
    // Each capture gets fresh ids, while the hash depends only on the bytes.
    EXPECT_NE(first.item.id, second.item.id);
    EXPECT_NE(first.payloads.front().id, second.payloads.front().id);
    EXPECT_EQ(first.item.contentHash, second.item.contentHash);
}

TEST(CaptureService, RecordsNothingWithoutKindOrStorableBytes) {
    const CaptureService service{200, 10000};
    EXPECT_EQ(service.makeCapture(snapshotOf({{QStringLiteral("text/x-other"), "x"}}), now),
              std::nullopt);
    // A kind from the types, but none of the bytes is storable.
    EXPECT_EQ(service.makeCapture(snapshotOf({{QStringLiteral("text/x-other"), "x"}},
                                             {PasteboardUTI::utf8PlainText}),
                                  now),
              std::nullopt);
    // A file copy with no paths gives no capture, even though its types are set.
    EXPECT_EQ(service.makeCapture(filesOf({}), now), std::nullopt);
}

TEST(CaptureService, TitleCollapsesWhitespaceWhileSearchTextKeepsIt) {
    const QString text = u"  Hello \n\tworld  "_qs;
    const CaptureService::Capture made =
        capture(snapshotOf({{PasteboardUTI::utf8PlainText, text.toUtf8()}}));
    // The leading and trailing spaces are trimmed, and the run " \n\t" becomes one space.
    EXPECT_EQ(made.item.title, u"Hello world"_qs);
    // The search text is the folded original, whitespace intact.
    EXPECT_EQ(made.item.searchText, brindloFolded(text));

    const QString spaces = u"a\u00A0\u2003b\r\n\r\nc\u3000"_qs;
    // No-break, em and ideographic spaces and CRLF pairs all count as whitespace that collapses to
    // one space.
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::utf8PlainText, spaces.toUtf8()}})), u"a b c"_qs);
}

TEST(CaptureService, CutsTitleAndSearchTextByCharactersWithoutEllipsis) {
    const QString plain = QString(250, u'x');
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::utf8PlainText, plain.toUtf8()}})),
              QString(200, u'x'));

    QString flags;
    for (int i = 0; i < 250; ++i) {
        flags += u"🇩🇪"_qs;
    }
    const QString title = titleOf(snapshotOf({{PasteboardUTI::utf8PlainText, flags.toUtf8()}}));
    // Each flag counts as one character, so 200 of them are kept (800 code units), with no
    // ellipsis added.
    EXPECT_EQ(title, flags.left(200 * 4)); // one flag is four UTF-16 code units

    const CaptureService shortSearch{200, 5};
    const auto made =
        shortSearch.makeCapture(snapshotOf({{PasteboardUTI::utf8PlainText, "ABCDEFGH"}}), now);
    ASSERT_TRUE(made);
    // A search limit of 5 keeps "ABCDE" while the title, under its own limit of 200, keeps all 8
    // characters.
    EXPECT_EQ(made->item.searchText, brindloFolded(u"ABCDE"_qs));
    EXPECT_EQ(made->item.title, u"ABCDEFGH"_qs);

    // A title limit of zero gives an empty title even for plain text.
    const CaptureService noTitle{0, 10000};
    EXPECT_EQ(
        noTitle.makeCapture(snapshotOf({{PasteboardUTI::utf8PlainText, "abc"}}), now)->item.title,
        QString());
}

// Text sources are tried in a fixed order: UTF-8, then plain text, UTF-16, RTF or flat RTFD, and
// then URL. A source that is empty or fails to decode passes on to the next one.
TEST(CaptureService, PlainTextComesFromTheFirstTypeThatDecodes) {
    const struct {
        const char* name;
        QMap<QString, QByteArray> representations;
        QString title;
    } cases[] = {
        {"invalid UTF-8 reads as Latin-1",
         {{PasteboardUTI::utf8PlainText, "caf\xE9 \xFF"}},
         u"café ÿ"_qs},
        {"overlong UTF-8 reads as Latin-1", {{PasteboardUTI::utf8PlainText, "\xC0\xAF"}}, u"À¯"_qs},
        {"UTF-8 preferred over the other plain types",
         {{PasteboardUTI::utf8PlainText, "one"}, {PasteboardUTI::plainText, "two"}},
         u"one"_qs},
        {"empty UTF-8 passes on",
         {{PasteboardUTI::utf8PlainText, ""}, {PasteboardUTI::plainText, "two"}},
         u"two"_qs},
        {"UTF-16 little-endian",
         {{PasteboardUTI::utf16PlainText, QByteArray("h\0i\0", 4)}},
         u"hi"_qs},
        {"lone surrogate falls back to plain big-endian UTF-16",
         {{PasteboardUTI::utf16PlainText, QByteArray("\x00\xD8", 2)}},
         u"Ø"_qs},
        {"odd-length UTF-16 passes on to rich text",
         {{PasteboardUTI::utf16PlainText, QByteArray("h\0i", 3)},
          {PasteboardUTI::rtf, R"({\rtf1 from rtf})"}},
         u"from rtf"_qs},
        {"undecodable UTF-16 and RTF give no text",
         {{PasteboardUTI::utf16PlainText, QByteArray("\x00\xDC\x00", 3)},
          {PasteboardUTI::rtf, "not rtf"}},
         QString()},
        {"flat RTFD goes through the RTF reader",
         {{PasteboardUTI::flatRTFD, R"({\rtf1 flat})"}},
         u"flat"_qs},
        {"RTF without text passes on to the URL",
         {{PasteboardUTI::rtf, R"({\rtf1{\fonttbl x}})"}, {PasteboardUTI::url, "http://a"}},
         u"http://a"_qs},
        {"URL text, whitespace collapsed",
         {{PasteboardUTI::url, "https://e.com/a  b"}},
         u"https://e.com/a b"_qs},
        {"URL bytes not UTF-8 read as Latin-1",
         {{PasteboardUTI::url, "http://caf\xE9"}},
         u"http://café"_qs},
        {"HTML never gives text", {{PasteboardUTI::html, "<p>hello</p>"}}, QString()},
    };
    // Each case runs through the default {200, 10000} service, so titles stay well under the cut.
    for (const auto& c : cases) {
        const CaptureService::Capture made = capture(snapshotOf(c.representations));
        EXPECT_EQ(made.item.title, c.title) << c.name;
    }
}

TEST(CaptureService, WithoutPlainTextTheSearchTextIsTheTitle) {
    const CaptureService::Capture html = capture(snapshotOf({{PasteboardUTI::html, "<p>x</p>"}}));
    // HTML gives no text, so both the title and the search text stay empty.
    EXPECT_EQ(html.item.title, QString());
    EXPECT_EQ(html.item.searchText, QString());

    const CaptureService::Capture image =
        capture(snapshotOf({{PasteboardUTI::png, "not an image"}}));
    // An image whose bytes do not decode still gets the generic type title, and the search text is
    // that title folded.
    EXPECT_EQ(image.item.searchText, brindloFolded(u"PNG image"_qs));
}

TEST(CaptureService, FileListsBecomeOnePayloadOfURLLines) {
    const PasteboardSnapshot snapshot = filesOf({u"/tmp/a b.txt"_qs, u"/tmp/c.txt"_qs});
    const CaptureService::Capture made = capture(snapshot);
    ASSERT_EQ(made.payloads.size(), 1);
    EXPECT_EQ(made.payloads[0].uti, PasteboardUTI::fileURL);
    // The URLs are joined by "\n" with no trailing newline, and the space in the path is
    // percent-encoded.
    const QByteArray list = "file:///tmp/a%20b.txt\nfile:///tmp/c.txt";
    EXPECT_EQ(*made.payloads[0].storage.inlineData(), list);
    EXPECT_EQ(made.item.kind, ClipKind::fileURLs);
    EXPECT_EQ(made.item.byteSize, list.size());
    // The search text uses the local paths, with the space kept as is.
    EXPECT_EQ(made.item.searchText, brindloFolded(u"/tmp/a b.txt\n/tmp/c.txt"_qs));
    // Hashing the URL list and hashing the single-payload map give the same value, so both checks
    // must hold together.
    EXPECT_EQ(made.item.contentHash, ContentHasher::hash(snapshot.fileURLs));
    EXPECT_EQ(made.item.contentHash,
              ContentHasher::hash(QMap<QString, QByteArray>{{PasteboardUTI::fileURL, list}}));

    // The title is the first file's name plus a count of the others: 2 files give "+ 1 more" and 3
    // give "+ 2 more".
    EXPECT_EQ(made.item.title, u"a b.txt + 1 more"_qs);
    EXPECT_EQ(titleOf(filesOf({"/x/a.txt", "/x/b.txt", "/x/c.txt"})), u"a.txt + 2 more"_qs);
    EXPECT_EQ(titleOf(filesOf({"/x/only one.txt"})), u"only one.txt"_qs);
    // A trailing slash is ignored, so the folder's own name becomes the title.
    EXPECT_EQ(titleOf(filesOf({"/x/folder/"})), u"folder"_qs);
}

TEST(CaptureService, ImageTitleReadsThePixelSizeFromTheHeader) {
    const QByteArray png = encodedImage(3, 2, "PNG");
    const QByteArray jpeg = encodedImage(5, 4, "JPEG");
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::png, png}})), u"PNG image — 3 × 2"_qs);
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::jpeg, jpeg}})), u"JPEG image — 5 × 4"_qs);
    // With both PNG and JPEG present, the PNG size is used.
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::png, png}, {PasteboardUTI::jpeg, jpeg}})),
              u"PNG image — 3 × 2"_qs);
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::png, "\x89PNG\r\n\x1a\n broken"}})),
              u"PNG image"_qs);
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::png, ""}})), u"PNG image"_qs);
    // Broken, empty or truncated image bytes fall back to the generic title with no size.
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::png, png.left(20)}})), u"PNG image"_qs);
    // An image copy whose image bytes did not come: the generic title, text ignored.
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::utf8PlainText, "caption"}},
                                 {PasteboardUTI::tiff, PasteboardUTI::utf8PlainText})),
              u"Image"_qs);

    // TIFF encoding needs an optional Qt plugin, so the last check is skipped where it is missing.
    if (!QImageReader::supportedImageFormats().contains("tiff")) {
        GTEST_SKIP() << "no TIFF image plugin (qt6-image-formats-plugins)";
    }
    EXPECT_EQ(titleOf(snapshotOf({{PasteboardUTI::tiff, encodedImage(7, 9, "TIFF")}})),
              u"TIFF image — 7 × 9"_qs);
}
