#pragma once

#include "BrindloCore/ClipPayload.hpp"
#include "BrindloStore/SqlRow.hpp"
#include "BrindloStore/SqlValue.hpp"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace brindlo {

/// A row of table `payload`: bytes inline or the relative path of a blob file, never both.
struct PayloadRecord {
    static constexpr std::string_view tableName = "payload";
    static constexpr std::array<std::string_view, 5> columnNames{"id", "itemId", "uti", "bytes",
                                                                 "blobPath"};

    QString id;
    QString itemId;
    QString uti;
    std::optional<QByteArray> bytes;
    std::optional<QString> blobPath;

    /// The payload of this row; nothing when an id is not a UUID or neither bytes nor a path is
    /// present. Present bytes win, also when empty.
    std::optional<ClipPayload> domainPayload() const;

    QList<SqlValue> columnValues() const;
    static PayloadRecord fromRow(const SqlRow& row);

    friend bool operator==(const PayloadRecord&, const PayloadRecord&) = default;
};

} // namespace brindlo
