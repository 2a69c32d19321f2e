/*
 * Default ClipboardStoring operations built on its pure ones, plus the creation-date rule that
 * stores apply to new items.
 */
#include "BrindloCore/ClipboardStoring.hpp"

namespace brindlo {

// Reads every item and filters the result, which keeps the order of items(). Each lookup scans
// ids, so the cost grows with both lists.
QCoro::Task<QList<ClipItem>> ClipboardStoring::itemsWithIDs(QList<QUuid> ids) {
    const QList<ClipItem> all = co_await items();
    QList<ClipItem> found;
    for (const ClipItem& item : all) {
        if (ids.contains(item.id)) {
            found.append(item);
        }
    }
    co_return found;
}

QCoro::Task<ClipItem> ClipboardStoring::insertAndTrim(ClipItem item, QList<ClipPayload> payloads,
                                                      std::int64_t limit) {
    const ClipItem stored = co_await insert(std::move(item), std::move(payloads));
    co_await trim(limit);
    co_return stored;
}

// Example: created 100 with newest stored 100.5 gives 100.501. An equal date is kept, because only
// a strictly earlier one is moved.
Timestamp ClipboardStoring::newItemCreation(Timestamp created,
                                            std::optional<Timestamp> newestStored) {
    if (newestStored && created < *newestStored) {
        return {newestStored->secondsSince1970 + creationStep};
    }
    return created;
}

} // namespace brindlo
