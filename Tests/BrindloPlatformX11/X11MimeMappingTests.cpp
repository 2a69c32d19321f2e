// The MIME ↔ identifier mapping and the data Brindlo publishes, without a display.
#include "BrindloPlatformX11/TypeIdentifiers.hpp"
#include "BrindloPlatformX11/X11MimeData.hpp"
#include "BrindloPlatformX11/X11MimeMapping.hpp"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

using namespace X11MimeMapping;

using namespace test::uti;

// Charset names are matched in any case. The legacy text atoms fold into utf8Text. An unknown
// name, such as image/bmp or a pasteboard marker, stays as it is. Protocol atoms, Qt's internal
// image target and the empty string map to nothing.
TEST(X11MimeMappingTests, MapsTargetsToIdentifiers) {
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("text/plain;charset=utf-8"), utf8Text},
        {QStringLiteral("text/plain;charset=UTF-8"), utf8Text},
        {QStringLiteral("text/plain"), utf8Text},
        {QStringLiteral("UTF8_STRING"), utf8Text},
        {QStringLiteral("STRING"), utf8Text},
        {QStringLiteral("TEXT"), utf8Text},
        {QStringLiteral("text/html"), html},
        {QStringLiteral("text/rtf"), QStringLiteral("public.rtf")},
        {QStringLiteral("application/rtf"), QStringLiteral("public.rtf")},
        {QStringLiteral("text/richtext"), QStringLiteral("public.rtf")},
        {QStringLiteral("image/png"), png},
        {QStringLiteral("image/tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("image/jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("text/uri-list"), fileURL},
        {QStringLiteral("x-special/gnome-copied-files"), fileURL},
        {QStringLiteral("text/x-moz-url"), url},
        {QStringLiteral("_NETSCAPE_URL"), url},
        {QStringLiteral("x-kde-passwordManagerHint"),
         QStringLiteral("org.nspasteboard.ConcealedType")},
        // Markers offered under their own names stay what they are.
        {QStringLiteral("org.nspasteboard.TransientType"),
         QStringLiteral("org.nspasteboard.TransientType")},
        {QStringLiteral("image/bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("TARGETS"), std::nullopt},
        {QStringLiteral("MULTIPLE"), std::nullopt},
        {QStringLiteral("TIMESTAMP"), std::nullopt},
        {QStringLiteral("SAVE_TARGETS"), std::nullopt},
        {QStringLiteral("application/x-qt-image"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [target, expected] : cases) {
        EXPECT_EQ(identifier(target), expected) << target.toStdString();
    }
}

TEST(X11MimeMappingTests, ListsEachIdentifierOnceInTargetOrder) {
    const QStringList targets{QStringLiteral("TIMESTAMP"),    QStringLiteral("TARGETS"),
                              QStringLiteral("text/html"),    QStringLiteral("UTF8_STRING"),
                              QStringLiteral("STRING"),       QStringLiteral("text/plain"),
                              QStringLiteral("image/png"),    QStringLiteral("text/html"),
                              QStringLiteral("COMPOUND_TEXT")};
    // TIMESTAMP and TARGETS are dropped. UTF8_STRING, STRING and text/plain collapse into one
    // utf8Text at the place where UTF8_STRING first appears. The repeated text/html is dropped,
    // and the unknown COMPOUND_TEXT passes through unchanged.
    EXPECT_EQ(identifiers(targets),
              (QStringList{html, utf8Text, png, QStringLiteral("COMPOUND_TEXT")}));
}

TEST(X11MimeMappingTests, ReadsTheBestOfferedTarget) {
    const QStringList gtkText{QStringLiteral("TEXT"), QStringLiteral("STRING"),
                              QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
                              QStringLiteral("text/plain;charset=utf-8")};
    // GTK's text/plain family has CRLF line ends; UTF8_STRING holds the program's own text.
    EXPECT_EQ(targetToRead(utf8Text, gtkText), QStringLiteral("UTF8_STRING"));
    // UTF8_STRING wins over STRING even when it is offered later.
    EXPECT_EQ(targetToRead(utf8Text, {QStringLiteral("STRING"), QStringLiteral("UTF8_STRING")}),
              QStringLiteral("UTF8_STRING"));
    // Without UTF8_STRING, the charset form beats bare text/plain, and it is returned with the
    // case the owner offered it in.
    EXPECT_EQ(targetToRead(utf8Text, {QStringLiteral("STRING"), QStringLiteral("text/plain"),
                                      QStringLiteral("text/plain;charset=UTF-8")}),
              QStringLiteral("text/plain;charset=UTF-8"));
    // Next in preference comes bare text/plain, then STRING, and TEXT is never chosen while STRING
    // is offered.
    EXPECT_EQ(targetToRead(utf8Text, {QStringLiteral("TEXT"), QStringLiteral("STRING"),
                                      QStringLiteral("text/plain")}),
              QStringLiteral("text/plain"));
    EXPECT_EQ(targetToRead(utf8Text, {QStringLiteral("TEXT"), QStringLiteral("STRING")}),
              QStringLiteral("STRING"));
    // If no text target is offered at all, nothing is read.
    EXPECT_EQ(targetToRead(utf8Text, {QStringLiteral("text/html")}), std::nullopt);
    // For links, _NETSCAPE_URL is preferred, and for file lists, text/uri-list is preferred,
    // whatever order the owner lists them in.
    EXPECT_EQ(
        targetToRead(url, {QStringLiteral("text/x-moz-url"), QStringLiteral("_NETSCAPE_URL")}),
        QStringLiteral("_NETSCAPE_URL"));
    EXPECT_EQ(targetToRead(fileURL, {QStringLiteral("x-special/gnome-copied-files"),
                                     QStringLiteral("text/uri-list")}),
              QStringLiteral("text/uri-list"));
    // For RTF, text/richtext is chosen over text/rtf.
    EXPECT_EQ(targetToRead(QStringLiteral("public.rtf"),
                           {QStringLiteral("text/richtext"), QStringLiteral("text/rtf")}),
              QStringLiteral("text/richtext"));
    // A pass-through identifier is read under its own name.
    EXPECT_EQ(targetToRead(QStringLiteral("image/bmp"), {QStringLiteral("image/bmp")}),
              QStringLiteral("image/bmp"));
}

TEST(X11MimeMappingTests, WritesTextUnderTheAliasesEveryReaderKnows) {
    using Targets = QList<std::pair<QString, QByteArray>>;
    // UTF-8 text goes out under both text/plain names with its bytes untouched.
    EXPECT_EQ(targetsToWrite(utf8Text, "tea"),
              (Targets{{QStringLiteral("text/plain"), "tea"},
                       {QStringLiteral("text/plain;charset=utf-8"), "tea"}}));

    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // é is U+00E9, which is the two bytes E9 00 in UTF-16LE and C3 A9 in UTF-8.
    const QByteArray wide = utf16(QStringLiteral("t\u00e9"));
    const Targets fromUTF16 =
        targetsToWrite(QStringLiteral("public.utf16-external-plain-text"), wide);
    // UTF-16 text yields three targets: the first carries the original bytes, and the second is
    // text/plain re-encoded to UTF-8.
    ASSERT_EQ(fromUTF16.size(), 3);
    EXPECT_EQ(fromUTF16.at(0).second, wide);
    EXPECT_EQ(fromUTF16.at(1), (std::pair{QStringLiteral("text/plain"), QByteArray("t\xc3\xa9")}));

    // Plain text that is not UTF-8 is Latin-1.
    EXPECT_EQ(targetsToWrite(QStringLiteral("public.plain-text"), "t\xe9").at(1).second,
              QByteArray("t\xc3\xa9"));

    // HTML needs only the single text/html target.
    EXPECT_EQ(targetsToWrite(html, "<b>"), (Targets{{QStringLiteral("text/html"), "<b>"}}));
    EXPECT_EQ(targetsToWrite(QStringLiteral("public.rtf"), "{").constFirst().first,
              QStringLiteral("text/rtf"));
    EXPECT_EQ(targetsToWrite(fileURL, "x").constFirst().first, QStringLiteral("text/uri-list"));
    EXPECT_EQ(targetsToWrite(url, "x").constFirst().first, QStringLiteral("_NETSCAPE_URL"));
    // An identifier with no MIME mapping is written under its own name.
    EXPECT_EQ(targetsToWrite(QStringLiteral("com.apple.flat-rtfd"), "x").constFirst().first,
              QStringLiteral("com.apple.flat-rtfd"));
    // Every written target reads back as the identifier it was written for.
    for (const QString& id : {utf8Text, html, png, fileURL, url, QStringLiteral("public.rtf"),
                              QStringLiteral("public.tiff"), QStringLiteral("public.jpeg"),
                              QStringLiteral("org.nspasteboard.ConcealedType")}) {
        // Reading the first written target back through identifier must give the identifier it was
        // written for, so that reading and writing agree.
        EXPECT_EQ(identifier(targetsToWrite(id, "x").constFirst().first), id) << id.toStdString();
    }
}

TEST(X11MimeMappingTests, ParsesFileLists) {
    const QList<QUrl> files{QUrl(QStringLiteral("file:///tmp/a%20b.txt")),
                            QUrl(QStringLiteral("file:///tmp/c.txt"))};
    // Both CRLF and LF line ends are accepted, and comment lines starting with '#' and blank lines
    // are skipped.
    EXPECT_EQ(parseURIList("file:///tmp/a%20b.txt\r\n# comment\r\n\r\nfile:///tmp/c.txt"), files);
    EXPECT_EQ(parseURIList("file:///tmp/a%20b.txt\nfile:///tmp/c.txt\n"), files);
    // The 40 bytes are 21 + 1 + 17 + 1: both lines and the NUL, but not "junk". So a trailing NUL
    // must not end up as part of the last URL.
    EXPECT_EQ(parseURIList(QByteArray("file:///tmp/a%20b.txt\nfile:///tmp/c.txt\0junk", 40)),
              files);
    // A relative path and "::" are not absolute URLs, so they are dropped, which leaves an empty
    // list.
    EXPECT_EQ(parseURIList("relative/path\n::\n"), QList<QUrl>{});
    // A leading "copy" or "cut" line is dropped. Without such a line, every line is read as a URL.
    EXPECT_EQ(parseGnomeCopiedFiles("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt"), files);
    EXPECT_EQ(parseGnomeCopiedFiles("cut\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt\n"), files);
    EXPECT_EQ(parseGnomeCopiedFiles("file:///tmp/a%20b.txt\nfile:///tmp/c.txt"), files);
    EXPECT_EQ(parseURIList(uriList(files)), files);
    EXPECT_EQ(parseGnomeCopiedFiles(gnomeCopiedFiles(files)), files);
    // firstURL skips comments and blank lines and returns only the first URL's bytes. Input made
    // only of blank lines gives nothing.
    EXPECT_EQ(firstURL("# c\r\n\r\nhttp://example.org/a\r\nhttp://example.org/b"),
              QByteArray("http://example.org/a"));
    EXPECT_EQ(firstURL("\n\n"), std::nullopt);
}

TEST(X11MimeMappingTests, PublishesDeclaredTypesInOrderWithTheirBytes) {
    X11MimeData data;
    data.declareTypes({html, utf8Text, png, QStringLiteral("public.rtf")});
    // Data is accepted only for declared types, so public.tiff, which was never declared, is
    // refused.
    EXPECT_TRUE(data.setRepresentation(png, "PNG"));
    EXPECT_TRUE(data.setRepresentation(utf8Text, "text"));
    EXPECT_TRUE(data.setRepresentation(html, "<p>"));
    EXPECT_FALSE(data.setRepresentation(QStringLiteral("public.tiff"), "TIFF"));
    // Declared but never given data: not offered.
    EXPECT_EQ(
        data.formats(),
        (QStringList{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                     QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("image/png")}));
    // Formats follow the order of declaration, not the order of setRepresentation, and rtf is left
    // out because it never got data. Either text/plain name returns the text's bytes.
    EXPECT_EQ(data.data(QStringLiteral("image/png")), QByteArray("PNG"));
    EXPECT_EQ(data.data(QStringLiteral("text/plain;charset=utf-8")), QByteArray("text"));
    EXPECT_FALSE(data.hasFormat(QStringLiteral("text/rtf")));

    // A raw file list keeps its bytes; QMimeData's own text/uri-list would be rewritten.
    const QByteArray raw = "file:///a\nnot a url \xff";
    // Declaring again replaces the whole earlier set, so only the file list is left.
    data.declareTypes({fileURL});
    EXPECT_TRUE(data.setRepresentation(fileURL, raw));
    EXPECT_EQ(data.formats(), QStringList{QStringLiteral("text/uri-list")});
    EXPECT_EQ(data.data(QStringLiteral("text/uri-list")), raw);

    // addFileURLs declares fileURL itself, and an empty list is refused.
    data.declareTypes({});
    EXPECT_TRUE(data.addFileURLs({QUrl(QStringLiteral("file:///tmp/x y"))}));
    EXPECT_FALSE(data.addFileURLs({}));
    EXPECT_EQ(data.declaredTypes(), QStringList{fileURL});
    // The space is percent-encoded. The URI list ends each line with CRLF, while the GNOME form
    // starts with "copy" and has no trailing newline.
    EXPECT_EQ(data.data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/x%20y\r\n"));
    EXPECT_EQ(data.data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/x%20y"));
}

} // namespace
} // namespace brindlo
