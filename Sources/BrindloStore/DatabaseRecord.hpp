#pragma once

#include "BrindloStore/SqlRow.hpp"
#include "BrindloStore/SqlValue.hpp"

#include <QList>

#include <concepts>
#include <string_view>

namespace brindlo {

/// A row type of one table: its name, its column names (the coding keys, primary key "id"
/// first), its values in that order, and how it is read back from a row by column name.
template <typename R>
concept DatabaseRecord = requires(const R& record, const SqlRow& row) {
    { R::tableName } -> std::convertible_to<std::string_view>;
    { R::columnNames.size() } -> std::convertible_to<std::size_t>;
    { record.columnValues() } -> std::same_as<QList<SqlValue>>;
    { R::fromRow(row) } -> std::same_as<R>;
};

} // namespace brindlo
