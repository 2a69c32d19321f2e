/*
 * Checks ImageCompleteness::isWhole, which accepts bytes only when they form a PNG or JPEG whose
 * structure ends exactly at the last byte. It also checks endsWhole, which decides from a file's
 * first and last bytes alone. The fixtures are built so that searching for an end marker would be
 * fooled. The PNG's IDAT data holds IEND's exact bytes, and the JPEG carries a thumbnail with its
 * own end marker, a stuffed 0xff, a restart marker and fill bytes before its real end.
 */
#include "BrindloCore/ImageCompleteness.hpp"

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// Writes the data length as four big-endian bytes, then the type, the data and four placeholder
// CRC bytes. A 13-byte IHDR, for example, gets the prefix 00 00 00 0d.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(char((data.size() >> shift) & 0xff));
    }
    return bytes + type + data + QByteArray(4, '\x5a'); // the CRC is not checked
}

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
// A zero length, the type and the CRC make 12 bytes, so chopped(12) removes exactly the end chunk.
const QByteArray iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
// IDAT carries IEND's 12 bytes as data. Chopping 16 bytes, IEND plus IDAT's CRC, leaves a file
// whose last bytes still look like an end chunk.
const QByteArray png = pngSignature + chunk("IHDR", QByteArray(13, '\1')) +
                       chunk("IDAT", QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12)) + iend;

// Start of image, an APP1 segment holding a whole thumbnail (its own end marker), a scan with
// a stuffed 0xff, a restart marker and fill bytes, a second scan, the end of image.
const QByteArray thumbnail("\xff\xd8\xff\xd9", 4);
// APP1's length 6 counts its own two length bytes plus the four thumbnail bytes. The first SOS
// length 4 covers two length bytes and two header bytes before the entropy data begins.
const QByteArray jpeg = QByteArray("\xff\xd8", 2) + QByteArray("\xff\xe1\x00\x06", 4) + thumbnail +
                        QByteArray("\xff\xda\x00\x04\x01\x02", 6) +
                        QByteArray("\x12\xff\x00\x34\xff\xd0\x56", 7) +
                        QByteArray("\xff\xff\xc4\x00\x03\x07", 6) +
                        QByteArray("\xff\xda\x00\x03\x01\x78", 6) + QByteArray("\xff\xd9", 2);

} // namespace

// jpeg.left(10) is 2 + 4 + 4 bytes and so ends on the thumbnail's end marker. jpeg.left(20) stops
// four bytes into the first scan. The two bad PNG lengths are 0x7fffffff and 0xfffffff0, and the
// bad JPEG segment claims 0x4000 bytes in an 8-byte file.
TEST(ImageCompletenessTest, OnlyAWholePNGOrJPEGEndingAtItsEndIsWhole) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"PNG", png, true},
        {"PNG without its IEND", png.chopped(12), false},
        {"PNG cut where its data holds IEND's bytes", png.chopped(16), false},
        {"PNG cut in its end chunk", png.chopped(1), false},
        {"PNG with bytes after its end", png + "x", false},
        {"PNG whose chunk claims more than there is",
         pngSignature + QByteArray("\x7f\xff\xff\xff", 4) + "IDAT" + iend, false},
        {"PNG whose chunk length overflows",
         pngSignature + QByteArray("\xff\xff\xff\xf0", 4) + iend, false},
        {"signature alone", pngSignature, false},
        {"JPEG", jpeg, true},
        {"JPEG cut after its thumbnail's end", jpeg.left(10), false},
        {"JPEG cut in a scan", jpeg.left(20), false},
        {"JPEG without its end marker", jpeg.chopped(2), false},
        {"JPEG with bytes after its end", jpeg + "x", false},
        {"JPEG segment longer than the file", QByteArray("\xff\xd8\xff\xe0\x40\x00\xff\xd9", 8),
         false},
        {"JPEG start alone", QByteArray("\xff\xd8", 2), false},
        {"neither", QByteArray("GIF89a") + iend, false},
        {"empty", QByteArray(), false},
    };
    for (const auto& c : cases) {
        // The case name is streamed into the failure message, so a failing case is identified by
        // name.
        EXPECT_EQ(ImageCompleteness::isWhole(c.bytes), c.whole) << c.name;
    }
}

TEST(ImageCompletenessTest, TheEndsOfAFileTellWhetherItsWriterIsDone) {
    // The last 12 PNG bytes are exactly the end chunk. Chopping one byte shifts that window so it
    // no longer is.
    EXPECT_TRUE(ImageCompleteness::endsWhole(png.left(8), png.right(12)));
    EXPECT_FALSE(ImageCompleteness::endsWhole(png.left(8), png.chopped(1).right(12)));
    EXPECT_TRUE(ImageCompleteness::endsWhole(jpeg.left(8), jpeg.right(12)));
    EXPECT_FALSE(ImageCompleteness::endsWhole(jpeg.left(8), jpeg.chopped(2).right(12)));
    // A valid PNG ending does not help when the leading bytes are no known signature.
    EXPECT_FALSE(ImageCompleteness::endsWhole("text", png.right(12)));
}
