#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloStore/SqlRow.hpp"
#include "BrindloStore/SqlValue.hpp"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brindlo {

/// A row of table `item`; fields named and ordered as its columns.
struct ItemRecord {
    static constexpr std::string_view tableName = "item";
    static constexpr std::array<std::string_view, 12> columnNames{
        "id",       "contentHash", "kind",       "createdAt",         "lastUsedAt",    "isPinned",
        "pinnedAt", "title",       "searchText", "sourceAppBundleID", "sourceAppName", "byteSize"};

    QString id;
    QString contentHash;
    QString kind;
    double createdAt = 0;
    double lastUsedAt = 0;
    bool isPinned = false;
    std::optional<double> pinnedAt;
    QString title;
    QString searchText;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;
    std::int64_t byteSize = 0;

    ItemRecord() = default;
    explicit ItemRecord(const ClipItem& item);

    /// The item of this row; nothing when `id` is not a UUID or `kind` not a known raw string.
    std::optional<ClipItem> domainItem() const;

    QList<SqlValue> columnValues() const;
    static ItemRecord fromRow(const SqlRow& row);

    friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

} // namespace brindlo
