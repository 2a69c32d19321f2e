/*
 * Builds clip items and payloads for tests. makeItem fills a ClipItem from ItemFields with a fresh
 * random id, falling back to defaults for optional fields. hashedItem uses a content hash as
 * title, hash and lower-cased search text. The payload helpers attach a new payload, holding
 * either inline bytes or a relative file path, to an item's id.
 */
#include "Support/ClipItems.hpp"

#include <QUuid>

namespace brindlo::test {

ClipItem makeItem(const QString& title, const ItemFields& fields) {
    ClipItem item;
    item.id = QUuid::createUuid();
    item.contentHash = fields.contentHash;
    item.kind = fields.kind;
    item.createdAt = Timestamp{fields.created};
    // With no lastUsed given, the item counts as last used when it was created.
    item.lastUsedAt = Timestamp{fields.lastUsed.value_or(fields.created)};
    item.isPinned = fields.pinned;
    if (fields.pinned) {
        // pinnedAt is set, to the creation time, only for pinned items.
        item.pinnedAt = Timestamp{fields.created};
    }
    item.title = title;
    // Without its own search text, the item is searched by its title.
    item.searchText = fields.searchText.value_or(title);
    item.byteSize = fields.byteSize;
    return item;
}

// The byte size is fixed at 1.
ClipItem hashedItem(const QString& hash, double created, double lastUsed) {
    return makeItem(hash, {.created = created,
                           .lastUsed = lastUsed,
                           .searchText = hash.toLower(),
                           .contentHash = hash,
                           .byteSize = 1});
}

ClipPayload inlinePayload(const ClipItem& item, QByteArray bytes, const QString& uti) {
    return {QUuid::createUuid(), item.id, uti, PayloadStorage::inlineBytes(std::move(bytes))};
}

ClipPayload filePayload(const ClipItem& item, const QString& relativePath, const QString& uti) {
    return {QUuid::createUuid(), item.id, uti, PayloadStorage::file(relativePath)};
}

} // namespace brindlo::test
