#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipPayload.hpp"
#include "BrindloCore/StoreError.hpp"

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <optional>

namespace brindlo {

/// The one interface to the clipboard history. Operations run one at a time on the store's own
/// executor; every one may throw. Operations on ids that are not stored do nothing.
class ClipboardStoring {
public:
    virtual ~ClipboardStoring() = default;
    ClipboardStoring() = default;
    ClipboardStoring(const ClipboardStoring&) = delete;
    ClipboardStoring& operator=(const ClipboardStoring&) = delete;

    /// Pinned items first (newest pin first, no pin date last), then the rest by last use, newest
    /// first.
    virtual QCoro::Task<QList<ClipItem>> items() = 0;
    /// The stored items among these ids, in the order of `items()`; ids that are not stored are
    /// left out. Lets a list follow a change to a few items without reading all of them.
    virtual QCoro::Task<QList<ClipItem>> itemsWithIDs(QList<QUuid> ids);
    /// Stores the item, or for an equal content hash only moves the stored item's last use.
    /// Returns the stored item. A new item is stored with `newItemCreation`'s creation date.
    virtual QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) = 0;
    /// `insert`, then `trim(limit)`; returns the stored item. A failed trim throws, and the
    /// item stays stored. A store may do both in one write.
    virtual QCoro::Task<ClipItem> insertAndTrim(ClipItem item, QList<ClipPayload> payloads,
                                                std::int64_t limit);
    virtual QCoro::Task<QList<ClipPayload>> payloads(QUuid itemID) = 0;
    /// Throws StoreError::blobUnavailable for a blob that cannot be read.
    virtual QCoro::Task<QByteArray> data(ClipPayload payload) = 0;
    /// A file holding exactly the payload's bytes, when the store keeps them in one.
    virtual QCoro::Task<std::optional<QUrl>> fileURL(ClipPayload payload) = 0;
    virtual QCoro::Task<void> setPinned(bool pinned, QUuid itemID) = 0;
    virtual QCoro::Task<void> setPinnedAt(std::optional<Timestamp> date, QUuid itemID) = 0;
    virtual QCoro::Task<void> deleteItem(QUuid itemID) = 0;
    virtual QCoro::Task<void> clear(bool includingPinned) = 0;
    /// Keeps the `limit` unpinned items created last; pinned items never go.
    virtual QCoro::Task<void> trim(std::int64_t limit) = 0;

    /// The creation date a new item is stored with: its own, or just after the newest stored one
    /// when it would fall behind that (a clock set back), so that trimming by creation date still
    /// takes the copies made before it first.
    static Timestamp newItemCreation(Timestamp created, std::optional<Timestamp> newestStored);
    /// How far after the newest stored item such an item is dated.
    static constexpr double creationStep = 0.001;
};

} // namespace brindlo
