#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloPlatform/MemoryPressureSource.hpp"
#include "BrindloUI/PopupResultModel.hpp"
#include "BrindloUI/ThumbnailCache.hpp"

#include <QCoroTask>
#include <QImage>

#include <memory>
#include <optional>

namespace brindlo {

/// The popup rows' thumbnails of image items, read from the store and kept in a cache that
/// empties itself under memory pressure. Main thread only.
class PopupThumbnails final {
public:
    /// `pressure` lets the cache empty itself (none when null).
    PopupThumbnails(std::shared_ptr<ClipboardStoring> store,
                    std::shared_ptr<MemoryPressureSource> pressure, double imagePreviewHeight);

    void setImagePreviewHeight(double height) { previewHeight = height; }

    /// The thumbnail already made for the item at the current size, without waiting.
    std::optional<QImage> cached(const ClipItem& item);
    /// Makes the item's thumbnail; none for items that are no image or cannot be read. The
    /// task keeps `thumbnails` alive until it ends.
    static QCoro::Task<std::optional<QImage>> load(std::shared_ptr<PopupThumbnails> thumbnails,
                                                   ClipItem item);
    /// What the rows ask for; nothing once the thumbnails are gone.
    static PopupResultModel::ThumbnailProvider provider(std::weak_ptr<PopupThumbnails> thumbnails);

    /// The longer side of a thumbnail for a preview height: twice it, truncated.
    static int pixelSize(double imagePreviewHeight);

private:
    std::shared_ptr<ClipboardStoring> store;
    ThumbnailCache cache;
    double previewHeight;
};

} // namespace brindlo
