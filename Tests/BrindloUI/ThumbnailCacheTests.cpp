// Thumbnails: bounded size, upright orientation, nothing cached for failures, purge on pressure.
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloUI/ThumbnailCache.hpp"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

// Encodes the picture into memory in the named format, so tests can feed bytes to the cache
// without files.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return encoded(image, "JPEG");
}

// A JPEG whose EXIF orientation says: turn 90° clockwise to show it (orientation 6).
QByteArray rotatedJpeg() {
    // A 40x20 picture whose left 20 columns are red and whose right 20 columns are blue.
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            image.setPixelColor(x, y, Qt::red);
        }
    }
    QByteArray bytes = encoded(image, "JPEG");
    const QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +
                            QByteArray("\0\0\0\0", 4);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // Offset 2 lies just after the JPEG start-of-image marker, where an APP1 segment is read from;
    // its two length bytes count themselves plus the payload.
    bytes.insert(2, segment);
    return bytes;
}

struct Fixture {
    // The cache and the test share this source, so a test can signal pressure straight to the
    // cache.
    std::shared_ptr<MemoryMemoryPressureSource> pressure =
        std::make_shared<MemoryMemoryPressureSource>();
    ThumbnailCache cache{pressure};
    QUuid id = QUuid::createUuid();
};

// With pixel size 80, 4000x3000 becomes 80x60 and 3000x4000 becomes 60x80. The 30x20 PNG stays
// 30x20, because the cache never enlarges. Each request uses its own id, so none is answered from
// an earlier entry.
TEST(ThumbnailCacheTest, TheLongerSideIsBoundedByThePixelSize) {
    Fixture f;
    const auto wide = f.cache.thumbnail(jpeg(4000, 3000), f.id, 80);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), QSize(80, 60));
    const auto tall = f.cache.thumbnail(jpeg(3000, 4000), QUuid::createUuid(), 80);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), QSize(60, 80));
    QImage small(30, 20, QImage::Format_ARGB32);
    small.fill(Qt::red);
    EXPECT_EQ(f.cache.thumbnail(encoded(small, "PNG"), QUuid::createUuid(), 80)->size(),
              QSize(30, 20));
}

TEST(ThumbnailCacheTest, AnOrientationTagComesOutUpright) {
    Fixture f;
    const auto image = f.cache.thumbnail(rotatedJpeg(), f.id, 80);
    ASSERT_TRUE(image);
    // After the turn, the 40x20 source stands as 20x40.
    EXPECT_EQ(image->size(), QSize(20, 40));
    // The red left half ends up on top.
    EXPECT_GT(image->pixelColor(10, 5).red(), 200);
    EXPECT_GT(image->pixelColor(10, 35).blue(), 200);
}

// One colour on the left, another on the right, in the pixel format given; a 1-bit picture
// has a palette of exactly the two colours.
QImage halves(QSize size, QImage::Format format, QRgb left, QRgb right) {
    // A 1-bit picture is made directly with a two-entry colour table and set by index, 0 for the
    // left and 1 for the right. Every other format is drawn in RGB32 and converted at the end.
    // With width 1001, columns 0 to 499 are left and 500 to 1000 are right.
    QImage image(size, format == QImage::Format_Mono ? QImage::Format_Mono : QImage::Format_RGB32);
    if (format == QImage::Format_Mono) {
        image.setColorTable({left, right});
    }
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool onLeft = x < size.width() / 2;
            if (format == QImage::Format_Mono) {
                image.setPixel(x, y, onLeft ? 0 : 1);
            } else {
                image.setPixel(x, y, onLeft ? left : right);
            }
        }
    }
    return format == QImage::Format_Mono ? image : image.convertToFormat(format);
}

TEST(ThumbnailCacheTest, EveryStoredFormatShowsThePicture) {
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const struct {
        const char* name;
        QSize size;
        QImage::Format format;
        const char* encoding;
        QRgb left, right;
    } cases[] = {
        {"1-bit palette PNG", {640, 480}, QImage::Format_Mono, "PNG", red, blue},
        {"1-bit palette PNG, odd width", {1001, 750}, QImage::Format_Mono, "PNG", red, blue},
        {"1-bit palette PNG, small", {30, 20}, QImage::Format_Mono, "PNG", red, blue},
        {"1-bit black and white PNG",
         {640, 480},
         QImage::Format_Mono,
         "PNG",
         qRgb(0, 0, 0),
         qRgb(255, 255, 255)},
        {"palette PNG", {640, 480}, QImage::Format_Indexed8, "PNG", red, blue},
        {"RGBA PNG", {640, 480}, QImage::Format_ARGB32, "PNG", red, blue},
        {"16-bit PNG", {640, 480}, QImage::Format_RGBA64, "PNG", red, blue},
        // Qt writes a 1-bit TIFF in black and white only.
        {"1-bit TIFF", {640, 480}, QImage::Format_Mono, "TIFF", qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {"RGB TIFF", {640, 480}, QImage::Format_RGB32, "TIFF", red, blue},
        {"JPEG", {640, 480}, QImage::Format_RGB32, "JPEG", red, blue},
    };
    const auto near = [](const QColor& seen, QRgb wanted) {
        return std::abs(seen.red() - qRed(wanted)) < 50 &&
               std::abs(seen.green() - qGreen(wanted)) < 50 &&
               std::abs(seen.blue() - qBlue(wanted)) < 50;
    };
    for (const auto& c : cases) {
        Fixture f;
        const QByteArray bytes = encoded(halves(c.size, c.format, c.left, c.right), c.encoding);
        if (c.format == QImage::Format_Mono && QByteArray(c.encoding) == "PNG") {
            // The header's bit depth and colour type: 1 bit, palette.
            ASSERT_GT(bytes.size(), 26);
            // Index 24 is the IHDR bit depth and index 25 the colour type: 8 signature bytes plus
            // 4 length, 4 type, 4 width and 4 height bytes. The size check guards index 25.
            EXPECT_EQ(int(bytes[24]), 1) << c.name;
            EXPECT_EQ(int(bytes[25]), 3) << c.name;
        }
        const auto thumbnail = f.cache.thumbnail(bytes, f.id, 80);
        ASSERT_TRUE(thumbnail) << c.name;
        // The expected size keeps the aspect ratio within 80 and is capped at the source size. For
        // example, 1001x750 gives 80x59 and 30x20 stays 30x20.
        EXPECT_EQ(thumbnail->size(), c.size.scaled(80, 80, Qt::KeepAspectRatio).boundedTo(c.size))
            << c.name;
        const int middle = thumbnail->height() / 2;
        // Samples sit one pixel in from each side, well clear of the colour boundary in the
        // middle. near() allows 50 per channel for JPEG and scaling blur.
        const QColor left = thumbnail->pixelColor(1, middle);
        const QColor right = thumbnail->pixelColor(thumbnail->width() - 2, middle);
        EXPECT_TRUE(near(left, c.left)) << c.name << ": " << left.name().toStdString();
        EXPECT_TRUE(near(right, c.right)) << c.name << ": " << right.name().toStdString();
    }
}

TEST(ThumbnailCacheTest, HitsNeedNoSourceAndEachSizeIsItsOwnEntry) {
    Fixture f;
    QTemporaryDir folder;
    const QString path = folder.filePath("picture.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg(400, 300));
    file.close();
    // The first request reads the file. After the file is removed, the same id and size are
    // answered from the cache with the very same image (equal cacheKey).
    const auto first = f.cache.thumbnail(QUrl::fromLocalFile(path), f.id, 80);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QFile::remove(path));
    const auto second = f.cache.thumbnail(QUrl::fromLocalFile(path), f.id, 80);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
    // Size 160 is a separate entry that needs its source, so with the file gone it fails. Given
    // bytes, it succeeds and adds a second entry.
    EXPECT_EQ(f.cache.thumbnail(QUrl::fromLocalFile(path), f.id, 160), std::nullopt);
    EXPECT_TRUE(f.cache.thumbnail(jpeg(400, 300), f.id, 160));
    EXPECT_EQ(f.cache.count(), 2);
    // The key is the id in upper case without braces, then a hyphen and the pixel size.
    EXPECT_EQ(ThumbnailCache::key(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"), 80),
              "0F8FAD5B-D9CB-469F-A165-70867728950E-80");
}

TEST(ThumbnailCacheTest, FailuresGiveNoneAndCacheNothing) {
    Fixture f;
    // Empty bytes, bytes that are no image, and a missing file each give nullopt and leave the
    // count at 0. The last request for the same key decodes fine, so no failure was remembered.
    EXPECT_EQ(f.cache.thumbnail(QByteArray(), f.id, 80), std::nullopt);
    EXPECT_EQ(f.cache.thumbnail(QByteArray("just some text\n"), f.id, 80), std::nullopt);
    EXPECT_EQ(f.cache.thumbnail(QUrl::fromLocalFile("/nonexistent/x.png"), f.id, 80), std::nullopt);
    EXPECT_EQ(f.cache.count(), 0);
    EXPECT_TRUE(f.cache.thumbnail(jpeg(100, 100), f.id, 80));
}

TEST(ThumbnailCacheTest, PressureEmptiesTheCacheSoTheNextRequestDecodesAgain) {
    Fixture f;
    const auto first = f.cache.thumbnail(jpeg(400, 300), f.id, 80);
    ASSERT_TRUE(first);
    f.pressure->signalPressure();
    EXPECT_EQ(f.cache.count(), 0);
    // Empty bytes fail for the key that was just cached, which shows the entry is gone; a hit
    // would not need a source.
    EXPECT_EQ(f.cache.thumbnail(QByteArray(), f.id, 80), std::nullopt);
    const auto again = f.cache.thumbnail(jpeg(400, 300), f.id, 80);
    ASSERT_TRUE(again);
    EXPECT_NE(again->cacheKey(), first->cacheKey());
}

TEST(ThumbnailCacheTest, CountAndCostLimitsHold) {
    Fixture f;
    const QByteArray bytes = jpeg(100, 100);
    // Every request has a new id, so each is a new entry; 10 past the limit, the count stays at
    // countLimit.
    for (int i = 0; i < ThumbnailCache::countLimit + 10; ++i) {
        ASSERT_TRUE(f.cache.thumbnail(bytes, QUuid::createUuid(), 16));
    }
    EXPECT_EQ(f.cache.count(), ThumbnailCache::countLimit);
    // Pressure empties the cache, so the cost check starts from zero entries.
    f.pressure->signalPressure();
    // 400 x 400 x 4 bytes = 640 KiB each: at most 13 fit in 8 MiB.
    const QByteArray large = jpeg(1600, 1600);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.cache.thumbnail(large, QUuid::createUuid(), 400));
    }
    EXPECT_LE(f.cache.count(), 13);
    EXPECT_GE(f.cache.count(), 12);
}

} // namespace
} // namespace brindlo
