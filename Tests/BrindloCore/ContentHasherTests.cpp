/*
 * Checks ContentHasher::hash against a digest rebuilt here, byte for byte. Each pair is written as
 * an 8-byte little-endian length, then the identifier's UTF-8 bytes, then another 8-byte length,
 * then the data. Pairs follow each other in ascending identifier order, and the whole stream is
 * digested with SHA-256 and written as lowercase hex. The stream and referenceHash helpers build
 * that stream independently, so most tests compare the hasher with them instead of with fixed
 * digests. A file list is expected to hash exactly like a single "public.file-url" representation.
 */
#include "BrindloCore/ContentHasher.hpp"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace brindlo;

namespace {

using Pairs = std::vector<std::pair<QString, QByteArray>>;

// Writes the count least significant byte first into eight bytes. For example, 22 becomes 16 00 00
// 00 00 00 00 00, as the worked example below expects.
QByteArray lengthPrefix(qsizetype count) {
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i) {
        bytes[i] = char((quint64(count) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// The byte stream written out whole, for pairs already in the expected order.
QByteArray stream(const Pairs& pairs) {
    QByteArray bytes;
    for (const auto& [identifier, data] : pairs) {
        const QByteArray utf8 = identifier.toUtf8();
        // The first prefix counts UTF-8 bytes, not QChars. U+FFFD is one QChar but three bytes, so
        // its prefix is 3.
        bytes += lengthPrefix(utf8.size()) + utf8 + lengthPrefix(data.size()) + data;
    }
    return bytes;
}

// toHex yields lowercase digits, which is the form the hasher must return.
QString referenceHash(const Pairs& pairs) {
    return QString::fromLatin1(
        QCryptographicHash::hash(stream(pairs), QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(ContentHasherTests, WorkedExampleHolds) {
    const Pairs pairs{{"public.utf8-plain-text", "abc"}};
    // The leading 0x16 is 22, the identifier's byte length, and the 03 prefix stands before the
    // three data bytes.
    EXPECT_EQ(stream(pairs).toHex(), "16000000000000007075626c69632e757466382d706c61696e2d7465"
                                     "78740300000000000000616263");
    EXPECT_EQ(ContentHasher::hash(QMap<QString, QByteArray>{{"public.utf8-plain-text", "abc"}}),
              "91ad8a2499f5c3792912d25d60cca2dcc496f99c93def5a35f41827bb7461a3a");
}

TEST(ContentHasherTests, EmptyMapIsTheDigestOfNothing) {
    EXPECT_EQ(ContentHasher::hash(QMap<QString, QByteArray>{}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ContentHasherTests, PairsGoInAscendingOrderOfIdentifier) {
    // The map is written with the longer identifier first, but the reference puts "public.html"
    // first, as the order rule requires.
    const QMap<QString, QByteArray> map{{"public.utf8-plain-text", "hi"}, {"public.html", "<b>hi"}};
    EXPECT_EQ(ContentHasher::hash(map),
              referenceHash({{"public.html", "<b>hi"}, {"public.utf8-plain-text", "hi"}}));
}

TEST(ContentHasherTests, IdentifiersOrderByScalarValueNotByUtf16Unit) {
    // U+FFFD precedes U+1F600 as a scalar, though its UTF-16 unit sorts after the surrogates.
    const QString bmp = QString(QChar(0xFFFD));
    // QMap orders by UTF-16 units, so it iterates the surrogate pair of U+1F600 before U+FFFD. The
    // hasher must therefore re-sort rather than follow map order.
    const QString astral = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QMap<QString, QByteArray> map{{astral, "x"}, {bmp, "y"}};
    EXPECT_EQ(ContentHasher::hash(map), referenceHash({{bmp, "y"}, {astral, "x"}}));
}

TEST(ContentHasherTests, LengthPrefixesSeparateRepresentations) {
    const QString moved = ContentHasher::hash(QMap<QString, QByteArray>{{"a", "xy"}, {"b", "z"}});
    EXPECT_NE(moved, ContentHasher::hash(QMap<QString, QByteArray>{{"a", "x"}, {"b", "yz"}}));

    // A present but empty representation still adds its identifier and both prefixes, 8 + 1 + 8 =
    // 17 bytes. Its digest therefore differs from the empty map's.
    const QString emptyRepresentation = ContentHasher::hash(QMap<QString, QByteArray>{{"a", ""}});
    EXPECT_EQ(emptyRepresentation, referenceHash({{"a", ""}}));
    EXPECT_NE(emptyRepresentation, ContentHasher::hash(QMap<QString, QByteArray>{}));
}

TEST(ContentHasherTests, LargeRepresentationsHashInOnePass) {
    // 5 MiB plus 3 bytes of varying content, compared with the reference computed over the whole
    // stream at once.
    QByteArray big(5 * 1024 * 1024 + 3, '\0');
    for (qsizetype i = 0; i < big.size(); ++i) {
        big[i] = char(i * 7 + i / 255);
    }
    const QMap<QString, QByteArray> map{{"public.png", big}, {"public.tiff", "t"}};
    EXPECT_EQ(ContentHasher::hash(map), referenceHash({{"public.png", big}, {"public.tiff", "t"}}));
}

TEST(ContentHasherTests, FileListHashesAsItsFileUrlRepresentation) {
    const QUrl a = QUrl::fromLocalFile("/tmp/My File.txt");
    const QUrl b = QUrl::fromLocalFile(QString::fromUtf8("/home/u/caf\xC3\xA9"));
    const auto asRepresentation = [](const QByteArray& text) {
        return ContentHasher::hash(QMap<QString, QByteArray>{{"public.file-url", text}});
    };

    // Each URL is percent-encoded and the URLs are joined by a single newline in list order, with
    // no trailing newline. Reordering the list therefore changes the digest, and an empty list
    // hashes as an empty file-url representation, not as an empty map.
    EXPECT_EQ(ContentHasher::hash(QList<QUrl>{a, b}),
              asRepresentation("file:///tmp/My%20File.txt\nfile:///home/u/caf%C3%A9"));
    EXPECT_NE(ContentHasher::hash(QList<QUrl>{a, b}), ContentHasher::hash(QList<QUrl>{b, a}));
    EXPECT_EQ(ContentHasher::hash(QList<QUrl>{a}), asRepresentation("file:///tmp/My%20File.txt"));
    EXPECT_EQ(ContentHasher::hash(QList<QUrl>{}), asRepresentation(""));
}

TEST(ContentHasherTests, ResultIsSixtyFourLowercaseHexDigits) {
    // Anchored on both ends, so a longer result or uppercase hex fails.
    const QRegularExpression form("^[0-9a-f]{64}$");
    for (const QByteArray& data : {QByteArray(), QByteArray("\xFF\xFE"), QByteArray(1000, 'Z')}) {
        EXPECT_TRUE(
            form.match(ContentHasher::hash(QMap<QString, QByteArray>{{"T", data}})).hasMatch());
    }
}
