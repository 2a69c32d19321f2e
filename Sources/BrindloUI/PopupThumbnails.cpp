/*
 * Makes popup thumbnails of image items from the store and keeps them in a ThumbnailCache keyed by
 * item id and pixel size. provider holds only a weak pointer, while load keeps a strong one for as
 * long as its coroutine runs. load walks the item's payloads, skips those not of an image type,
 * and for each tries the payload's file first and its bytes second, returning the first thumbnail
 * the cache makes.
 */
#include "BrindloUI/PopupThumbnails.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/Preferences.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brindlo {

PopupThumbnails::PopupThumbnails(std::shared_ptr<ClipboardStoring> store,
                                 std::shared_ptr<MemoryPressureSource> pressure,
                                 double imagePreviewHeight)
    : store(std::move(store)),
      cache(pressure ? ThumbnailCache(std::move(pressure)) : ThumbnailCache()),
      previewHeight(imagePreviewHeight) {}

std::optional<QImage> PopupThumbnails::cached(const ClipItem& item) {
    return cache.cachedThumbnail(item.id, pixelSize(previewHeight));
}

PopupResultModel::ThumbnailProvider
PopupThumbnails::provider(std::weak_ptr<PopupThumbnails> thumbnails) {
    return {[thumbnails](const ClipItem& item) -> std::optional<QImage> {
                const std::shared_ptr<PopupThumbnails> live = thumbnails.lock();
                return live ? live->cached(item) : std::nullopt;
            },
            [thumbnails](ClipItem item) -> QCoro::Task<std::optional<QImage>> {
                return load(thumbnails.lock(), std::move(item));
            }};
}

int PopupThumbnails::pixelSize(double imagePreviewHeight) {
    // A usable height of 40 gives 80; 40.7 gives 81.4, truncated to 81.
    return int(Preferences::usableImagePreviewHeight(imagePreviewHeight) * 2);
}

QCoro::Task<std::optional<QImage>> PopupThumbnails::load(std::shared_ptr<PopupThumbnails> self,
                                                         ClipItem item) {
    // A gone owner or a non-image item returns at once, before the store is asked.
    if (!self || item.kind != ClipKind::image) {
        co_return std::nullopt;
    }
    QList<ClipPayload> payloads;
    try {
        payloads = co_await self->store->payloads(item.id);
    } catch (...) {
        co_return std::nullopt; // the row keeps its placeholder; the list itself was readable
    }
    const int size = pixelSize(self->previewHeight);
    for (const ClipPayload& payload : payloads) {
        if (std::find(PasteboardUTI::imageTypes.cbegin(), PasteboardUTI::imageTypes.cend(),
                      payload.uti) == PasteboardUTI::imageTypes.cend()) {
            continue;
        }
        std::optional<QUrl> file;
        try {
            file = co_await self->store->fileURL(payload);
        } catch (...) {
            file.reset(); // the bytes below are tried instead
        }
        if (file) {
            // When the file gives no image, the bytes are read and tried next.
            if (auto image = self->cache.thumbnail(*file, item.id, size)) {
                co_return image;
            }
        }
        QByteArray bytes;
        try {
            bytes = co_await self->store->data(payload);
        } catch (...) {
            continue; // the row keeps its placeholder
        }
        if (auto image = self->cache.thumbnail(bytes, item.id, size)) {
            co_return image;
        }
    }
    co_return std::nullopt;
}

} // namespace brindlo
