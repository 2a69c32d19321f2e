/*
 * Converts between `ClipItem` and rows of table `item`. The constructor flattens an item into
 * column types, and `domainItem` turns a row back into an item. `columnValues` gives the values to
 * write, in `columnNames` order. `fromRow` reads a fetched row by column name.
 */
#include "BrindloStore/ItemRecord.hpp"

#include "BrindloCore/Uuid.hpp"

namespace brindlo {

// Timestamps become seconds since 1970, the id its canonical UUID text, and the kind its raw
// string.
ItemRecord::ItemRecord(const ClipItem& item)
    : id(Uuid::canonicalText(item.id)), contentHash(item.contentHash), kind(rawValue(item.kind)),
      createdAt(item.createdAt.secondsSince1970), lastUsedAt(item.lastUsedAt.secondsSince1970),
      isPinned(item.isPinned),
      pinnedAt(item.pinnedAt ? std::optional(item.pinnedAt->secondsSince1970) : std::nullopt),
      title(item.title), searchText(item.searchText), sourceAppBundleID(item.sourceAppBundleID),
      sourceAppName(item.sourceAppName), byteSize(item.byteSize) {}

// Returns nothing instead of throwing, so that a caller can skip a row it cannot read.
std::optional<ClipItem> ItemRecord::domainItem() const {
    const std::optional<QUuid> uuid = Uuid::parse(id);
    const std::optional<ClipKind> clipKind = fromRawValue<ClipKind>(kind);
    if (!uuid || !clipKind) {
        return std::nullopt;
    }
    return ClipItem{*uuid,
                    contentHash,
                    *clipKind,
                    Timestamp{createdAt},
                    Timestamp{lastUsedAt},
                    isPinned,
                    pinnedAt ? std::optional(Timestamp{*pinnedAt}) : std::nullopt,
                    title,
                    searchText,
                    sourceAppBundleID,
                    sourceAppName,
                    byteSize};
}

QList<SqlValue> ItemRecord::columnValues() const {
    // This order must match `columnNames` exactly, or each value lands in the wrong column.
    // isPinned is written as the integer 1 or 0, and the optional fields go through `sqlValue`.
    return {id,
            contentHash,
            kind,
            createdAt,
            lastUsedAt,
            std::int64_t(isPinned ? 1 : 0),
            sqlValue(pinnedAt),
            title,
            searchText,
            sqlValue(sourceAppBundleID),
            sqlValue(sourceAppName),
            byteSize};
}

// Each column is looked up by its name, so the order of columns in the row does not matter here.
ItemRecord ItemRecord::fromRow(const SqlRow& row) {
    ItemRecord record;
    record.id = row.text("id");
    record.contentHash = row.text("contentHash");
    record.kind = row.text("kind");
    record.createdAt = row.real("createdAt");
    record.lastUsedAt = row.real("lastUsedAt");
    record.isPinned = row.boolean("isPinned");
    record.pinnedAt = row.optionalReal("pinnedAt");
    record.title = row.text("title");
    record.searchText = row.text("searchText");
    record.sourceAppBundleID = row.optionalText("sourceAppBundleID");
    record.sourceAppName = row.optionalText("sourceAppName");
    record.byteSize = row.integer("byteSize");
    return record;
}

} // namespace brindlo
