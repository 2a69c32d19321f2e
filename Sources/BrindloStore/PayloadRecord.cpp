/*
 * Converts rows of table `payload` to `ClipPayload` and back. `columnValues` follows the
 * `columnNames` order, and `fromRow` reads the columns by name.
 */
#include "BrindloStore/PayloadRecord.hpp"

#include "BrindloCore/Uuid.hpp"

namespace brindlo {

// Both ids must parse as UUIDs. Inline bytes are tested before the path, so a row holding both
// gives inline storage.
std::optional<ClipPayload> PayloadRecord::domainPayload() const {
    const std::optional<QUuid> payloadID = Uuid::parse(id);
    if (!payloadID) {
        return std::nullopt;
    }
    const std::optional<QUuid> itemID = Uuid::parse(itemId);
    if (!itemID) {
        return std::nullopt;
    }
    if (bytes) {
        return ClipPayload{*payloadID, *itemID, uti, PayloadStorage::inlineBytes(*bytes)};
    }
    if (blobPath) {
        return ClipPayload{*payloadID, *itemID, uti, PayloadStorage::file(*blobPath)};
    }
    return std::nullopt;
}

QList<SqlValue> PayloadRecord::columnValues() const {
    return {id, itemId, uti, sqlValue(bytes), sqlValue(blobPath)};
}

PayloadRecord PayloadRecord::fromRow(const SqlRow& row) {
    // Brace initialisation follows the field order: id, itemId, uti, bytes, blobPath.
    return {row.text("id"), row.text("itemId"), row.text("uti"), row.optionalBlob("bytes"),
            row.optionalText("blobPath")};
}

} // namespace brindlo
