#pragma once

#include "BrindloPlatform/MemoryPressureSource.hpp"
#include "BrindloUI/LruCache.hpp"

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QImageReader;
class QIODevice;

namespace brindlo {

/// Small images of copied pictures for the popup's rows, kept in memory by item and size.
/// Decodes straight at the asked size where the format allows it, turned upright; holds at most
/// 120 entries and 8 MiB, and lets go of everything on memory pressure. Main thread only.
class ThumbnailCache final {
public:
    static constexpr qsizetype countLimit = 120;
    static constexpr std::int64_t costLimit = 8 * 1024 * 1024;

    /// Without a pressure source: lets go only by its limits.
    ThumbnailCache();
    explicit ThumbnailCache(std::shared_ptr<MemoryPressureSource> pressureSource);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    /// The thumbnail of the picture in a local file, its longer side at most `maxPixelSize`;
    /// none when the file is unreadable or no picture.
    std::optional<QImage> thumbnail(const QUrl& contentsOf, const QUuid& itemID, int maxPixelSize);
    /// The same for a picture's bytes.
    std::optional<QImage> thumbnail(const QByteArray& bytes, const QUuid& itemID, int maxPixelSize);

    /// What an earlier call made for the item at that size, while the cache still holds it.
    std::optional<QImage> cachedThumbnail(const QUuid& itemID, int maxPixelSize);

    /// "UUID-size", the UUID in its 36 upper-case characters.
    static QString key(const QUuid& itemID, int maxPixelSize);
    qsizetype count() const { return cache.count(); }

private:
    /// A reader with the buffer it may read from; the buffer outlives the reader.
    struct ImageSource {
        std::unique_ptr<QIODevice> buffer;
        std::unique_ptr<QImageReader> reader;
    };
    using SourceMaker = std::function<std::optional<ImageSource>()>;
    std::optional<QImage> cached(const QUuid& itemID, int maxPixelSize,
                                 const SourceMaker& makeSource);
    void installMemoryPressureHandler();

    LruCache<QImage> cache{countLimit, costLimit};
    std::shared_ptr<MemoryPressureSource> pressureSource;
};

} // namespace brindlo
