#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace brindlo {

/// One value bound to a positional "?" argument: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, QString, QByteArray>;

/// NULL for an absent optional, else the value.
template <typename T>
SqlValue sqlValue(const std::optional<T>& value) {
    return value ? SqlValue(*value) : SqlValue(nullptr);
}

} // namespace brindlo
