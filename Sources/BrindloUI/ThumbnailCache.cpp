#include "BrindloUI/ThumbnailCache.hpp"

#include "BrindloCore/Uuid.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"

#include <QBuffer>
#include <QImageReader>

namespace brindlo {

namespace {

// Qt's smooth scaling gives a 1-bit picture back at one bit without its palette: it is thinned
// to a few times the asked size keeping its bits, then scaled smoothly at 32 bits, so only a small
// picture is ever made at 32 bits.
QImage scaledDown(const QImage& image, int maxPixelSize) {
    const auto within = [&image](int side) {
        return image.size().scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
    const int roomy = maxPixelSize * 4;
    QImage source = image;
    if (source.width() > roomy || source.height() > roomy) {
        source = source.scaled(within(roomy), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    return source.scaled(within(maxPixelSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ThumbnailCache::ThumbnailCache() : ThumbnailCache(std::make_shared<MemoryMemoryPressureSource>()) {}

ThumbnailCache::ThumbnailCache(std::shared_ptr<MemoryPressureSource> pressureSource)
    : pressureSource(std::move(pressureSource)) {
    installMemoryPressureHandler();
}

ThumbnailCache::~ThumbnailCache() {
    if (pressureSource) {
        pressureSource->setHandler({});
    }
}

QString ThumbnailCache::key(const QUuid& itemID, int maxPixelSize) {
    return Uuid::canonicalText(itemID) + QLatin1Char('-') + QString::number(maxPixelSize);
}

std::optional<QImage> ThumbnailCache::thumbnail(const QUrl& contentsOf, const QUuid& itemID,
                                                int maxPixelSize) {
    return cached(itemID, maxPixelSize, [&]() -> std::optional<ImageSource> {
        if (!contentsOf.isLocalFile()) {
            return std::nullopt;
        }
        ImageSource source;
        source.reader = std::make_unique<QImageReader>(contentsOf.toLocalFile());
        source.reader->setDecideFormatFromContent(true);
        return source;
    });
}

std::optional<QImage> ThumbnailCache::thumbnail(const QByteArray& bytes, const QUuid& itemID,
                                                int maxPixelSize) {
    return cached(itemID, maxPixelSize, [&]() -> std::optional<ImageSource> {
        if (bytes.isEmpty()) {
            return std::nullopt;
        }
        ImageSource source;
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        source.reader = std::make_unique<QImageReader>(buffer.get());
        source.buffer = std::move(buffer);
        return source;
    });
}

std::optional<QImage> ThumbnailCache::cachedThumbnail(const QUuid& itemID, int maxPixelSize) {
    return cache.object(key(itemID, maxPixelSize));
}

std::optional<QImage> ThumbnailCache::cached(const QUuid& itemID, int maxPixelSize,
                                             const SourceMaker& makeSource) {
    const QString cacheKey = key(itemID, maxPixelSize);
    if (auto hit = cache.object(cacheKey)) {
        return hit;
    }
    if (maxPixelSize <= 0) {
        return std::nullopt;
    }
    const std::optional<ImageSource> source = makeSource();
    if (!source || !source->reader) {
        return std::nullopt;
    }
    QImageReader* reader = source->reader.get();
    reader->setAutoTransform(true);
    const QSize size = reader->size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    const bool larger = size.width() > maxPixelSize || size.height() > maxPixelSize;
    const QSize bounded =
        size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Qt's readers scale a 1-bit picture without its palette: read whole (at one bit a pixel) and
    // scaled here.
    const QImage::Format format = reader->imageFormat();
    const bool oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    // Bounded before decoding, so formats that can decode scaled (JPEG) never make the full
    // image. The orientation is applied after scaling; the longer side stays within bounds.
    if (larger && !oneBit) {
        reader->setScaledSize(bounded);
    }
    QImage image = reader->read();
    if (image.isNull()) {
        return std::nullopt;
    }
    if (larger && oneBit) {
        image = scaledDown(image, maxPixelSize);
    }
    cache.insert(cacheKey, image, std::int64_t(image.bytesPerLine()) * image.height());
    return image;
}

void ThumbnailCache::installMemoryPressureHandler() {
    if (!pressureSource) {
        return;
    }
    // The cache owns its handler's registration and removes it when it goes.
    pressureSource->setHandler([this] { cache.clear(); });
}

} // namespace brindlo
