#pragma once

#include "BrindloCore/ClipboardStoring.hpp"

#include <QHash>

namespace brindlo {

/// A complete store that keeps everything in memory; no operation suspends.
class InMemoryClipboardStore final : public ClipboardStoring {
public:
    InMemoryClipboardStore() = default;

    QCoro::Task<QList<ClipItem>> items() override;
    /// A new item created before the newest stored one is stored as created just after it.
    QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) override;
    QCoro::Task<QList<ClipPayload>> payloads(QUuid itemID) override;
    QCoro::Task<QByteArray> data(ClipPayload payload) override;
    QCoro::Task<std::optional<QUrl>> fileURL(ClipPayload payload) override;
    QCoro::Task<void> setPinned(bool pinned, QUuid itemID) override;
    QCoro::Task<void> setPinnedAt(std::optional<Timestamp> date, QUuid itemID) override;
    QCoro::Task<void> deleteItem(QUuid itemID) override;
    QCoro::Task<void> clear(bool includingPinned) override;
    QCoro::Task<void> trim(std::int64_t limit) override;
    /// Never trims the item the insertion stored, whatever its creation date.
    QCoro::Task<ClipItem> insertAndTrim(ClipItem item, QList<ClipPayload> payloads,
                                        std::int64_t limit) override;

    /// Stored items, pinned ones included.
    qsizetype count() const { return storage.size(); }

private:
    void trimKeeping(std::int64_t limit, const std::optional<QUuid>& keep);
    ClipItem* find(const QUuid& itemID);
    void forget(const ClipItem& item);
    void removing(const ClipItem& item);

    QList<ClipItem> storage; // in order of insertion
    QHash<QUuid, QList<ClipPayload>> payloadsByItem;
    QHash<QString, QUuid> itemIDsByHash;
    std::optional<Timestamp> newestCreated; // of the stored items; unknown after a removal
};

} // namespace brindlo
