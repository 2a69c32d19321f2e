#include "BrindloUI/ThumbnailCache.hpp"

#include "BrindloCore/Uuid.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"

#include <QBuffer>
#include <QImageReader>

namespace brindlo {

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
    // Bounded before decoding, so formats that can decode scaled (JPEG) never make the full
    // image. The orientation is applied after scaling; the longer side stays within bounds.
    if (size.width() > maxPixelSize || size.height() > maxPixelSize) {
        reader->setScaledSize(
            size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader->read();
    if (image.isNull()) {
        return std::nullopt;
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
