/*
 * Keeps the clipboard history in memory, implementing ClipboardStoring. Items sit in a list in
 * insertion order, payloads are keyed by item id, and a content-hash index spots repeat copies.
 * newestCreated caches the newest creation date so that insert can date new items with
 * newItemCreation without a scan. Removing the newest item clears the cache, and the next insert
 * rescans. Blobs are never held, so data throws for file-backed payloads and fileURL is always
 * empty.
 */
#include "BrindloCore/InMemoryClipboardStore.hpp"

#include <QSet>

#include <algorithm>

namespace brindlo {

// Splits items by pin state and sorts each part stably. A missing pin date sorts as distantPast,
// so such pins come last, and ties keep storage order.
QCoro::Task<QList<ClipItem>> InMemoryClipboardStore::items() {
    QList<ClipItem> pinned, unpinned;
    for (const ClipItem& item : std::as_const(storage)) {
        (item.isPinned ? pinned : unpinned).append(item);
    }
    std::stable_sort(pinned.begin(), pinned.end(), [](const ClipItem& a, const ClipItem& b) {
        return a.pinnedAt.value_or(Timestamp::distantPast()) >
               b.pinnedAt.value_or(Timestamp::distantPast());
    });
    std::stable_sort(unpinned.begin(), unpinned.end(), [](const ClipItem& a, const ClipItem& b) {
        return a.lastUsedAt > b.lastUsedAt;
    });
    co_return pinned + unpinned;
}

// A hash match updates only lastUsedAt. The incoming payloads are dropped, and the stored item is
// returned with its own id.
QCoro::Task<ClipItem> InMemoryClipboardStore::insert(ClipItem item, QList<ClipPayload> payloads) {
    if (const auto existing = itemIDsByHash.constFind(item.contentHash);
        existing != itemIDsByHash.cend()) {
        // If the indexed id has no stored item, the item is stored as new.
        if (ClipItem* stored = find(*existing)) {
            stored->lastUsedAt = item.lastUsedAt;
            // A copy: QCoro moves from an lvalue handed to co_return, which would empty the
            // stored item.
            co_return ClipItem(*stored);
        }
    }
    // Rescans only when the cache is empty. With nothing stored, the cache stays empty and the
    // item keeps its own date.
    if (!newestCreated) {
        for (const ClipItem& stored : std::as_const(storage)) {
            newestCreated = std::max(newestCreated.value_or(stored.createdAt), stored.createdAt);
        }
    }
    // Example: with a stored newest of 50.0, a new item dated 40.0 becomes 50.001 and is then the
    // cached newest.
    item.createdAt = newItemCreation(item.createdAt, newestCreated);
    newestCreated = std::max(newestCreated.value_or(item.createdAt), item.createdAt);
    storage.append(item);
    payloadsByItem.insert(item.id, std::move(payloads));
    itemIDsByHash.insert(item.contentHash, item.id);
    co_return item;
}

QCoro::Task<QList<ClipPayload>> InMemoryClipboardStore::payloads(QUuid itemID) {
    co_return payloadsByItem.value(itemID);
}

QCoro::Task<QByteArray> InMemoryClipboardStore::data(ClipPayload payload) {
    // File-backed payloads cannot be read here. Inline bytes come from the payload itself, so the
    // store's state is not consulted.
    if (const QString* path = payload.storage.filePath()) {
        throw StoreError::blobUnavailable(*path);
    }
    co_return *payload.storage.inlineData();
}

QCoro::Task<std::optional<QUrl>> InMemoryClipboardStore::fileURL(ClipPayload) {
    co_return std::nullopt;
}

QCoro::Task<void> InMemoryClipboardStore::setPinned(bool pinned, QUuid itemID) {
    if (ClipItem* item = find(itemID)) {
        item->isPinned = pinned;
        // Pinning stamps the current time, so re-pinning moves an item to the top of the pinned
        // part. Unpinning clears the date.
        item->pinnedAt = pinned ? std::optional(Timestamp::now()) : std::nullopt;
    }
    co_return;
}

QCoro::Task<void> InMemoryClipboardStore::setPinnedAt(std::optional<Timestamp> date, QUuid itemID) {
    if (ClipItem* item = find(itemID)) {
        // Changes only the date, not isPinned. On an unpinned item the date does not affect the
        // order of items().
        item->pinnedAt = date;
    }
    co_return;
}

QCoro::Task<void> InMemoryClipboardStore::deleteItem(QUuid itemID) {
    // Only the first item with this id is removed.
    const auto it = std::find_if(storage.begin(), storage.end(),
                                 [&](const ClipItem& item) { return item.id == itemID; });
    if (it != storage.end()) {
        forget(*it);
        storage.erase(it);
    }
    co_return;
}

QCoro::Task<void> InMemoryClipboardStore::clear(bool includingPinned) {
    QList<ClipItem> kept;
    // Unpinned items are forgotten, and with includingPinned every item is. The kept items stay in
    // their order.
    for (const ClipItem& item : std::as_const(storage)) {
        if (!includingPinned && item.isPinned) {
            kept.append(item);
        } else {
            forget(item);
        }
    }
    storage = kept;
    co_return;
}

QCoro::Task<void> InMemoryClipboardStore::trim(std::int64_t limit) {
    // A plain trim protects no item.
    trimKeeping(limit, std::nullopt);
    co_return;
}

QCoro::Task<ClipItem> InMemoryClipboardStore::insertAndTrim(ClipItem item,
                                                            QList<ClipPayload> payloads,
                                                            std::int64_t limit) {
    ClipItem stored = co_await insert(std::move(item), std::move(payloads));
    // Passing the stored id keeps the item just inserted or refreshed, even when it is among the
    // oldest, such as a repeat copy with an old creation date.
    trimKeeping(limit, stored.id);
    co_return stored;
}

void InMemoryClipboardStore::trimKeeping(std::int64_t limit, const std::optional<QUuid>& keep) {
    // Positions in storage, not ids: an id may repeat, and a pinned twin must stay.
    QList<qsizetype> unpinned;
    for (qsizetype i = 0; i < storage.size(); ++i) {
        if (!storage[i].isPinned) {
            unpinned.append(i);
        }
    }
    // Nothing is cut when the unpinned count is within the limit. Limit 0 cuts every unpinned item
    // except the kept one.
    if (limit < 0 || limit >= unpinned.size()) {
        return; // a negative limit is outside the contract; keep everything
    }
    // The kept item goes first, so it counts within the limit and is never the one cut.
    std::stable_sort(unpinned.begin(), unpinned.end(), [&](qsizetype a, qsizetype b) {
        const ClipItem& first = std::as_const(storage)[a];
        const ClipItem& second = std::as_const(storage)[b];
        const bool firstKept = keep && first.id == *keep;
        const bool secondKept = keep && second.id == *keep;
        if (firstKept != secondKept) {
            return firstKept;
        }
        // Sorting newest creation first puts the oldest items at the positions from limit on.
        return first.createdAt > second.createdAt;
    });
    // Example: limit 2, unpinned items created 1, 2 and 3, and keep set to the one created 1. The
    // order is 1, 3, 2, so only the item created 2 goes.
    QList<bool> doomed(storage.size(), false);
    for (qsizetype i = limit; i < unpinned.size(); ++i) {
        // The id check also spares any twin of the kept item that sorted past the limit.
        doomed[unpinned[i]] = !keep || storage[unpinned[i]].id != *keep;
    }
    QList<ClipItem> kept;
    QSet<QUuid> keptIDs;
    // An item is moved out of storage only when it is kept. Doomed entries stay intact for the
    // cleanup loop below.
    for (qsizetype i = 0; i < storage.size(); ++i) {
        if (!doomed[i]) {
            keptIDs.insert(storage[i].id);
            kept.append(std::move(storage[i]));
        }
    }
    for (qsizetype i = 0; i < storage.size(); ++i) {
        if (doomed[i]) {
            removing(storage[i]);
            itemIDsByHash.remove(storage[i].contentHash);
            if (!keptIDs.contains(storage[i].id)) {
                payloadsByItem.remove(storage[i].id); // a kept twin's payloads stay
            }
        }
    }
    storage = std::move(kept);
}

// Clears the cache when the newest item may be leaving; the >= also catches an item tied with the
// newest.
void InMemoryClipboardStore::removing(const ClipItem& item) {
    if (newestCreated && item.createdAt >= *newestCreated) {
        newestCreated.reset(); // found again by the next insertion
    }
}

// Linear search that returns the first match. The pointer is valid only until storage is next
// modified.
ClipItem* InMemoryClipboardStore::find(const QUuid& itemID) {
    const auto it = std::find_if(storage.begin(), storage.end(),
                                 [&](const ClipItem& item) { return item.id == itemID; });
    return it != storage.end() ? &*it : nullptr;
}

// Drops the item's cache effect, payloads and hash entry; the caller removes it from storage.
void InMemoryClipboardStore::forget(const ClipItem& item) {
    removing(item);
    payloadsByItem.remove(item.id);
    itemIDsByHash.remove(item.contentHash);
}

} // namespace brindlo
