/*
 * Assembles SELECT statements for one record type as text. `filter` appends "column = ?"
 * conditions and queues their values in the same order. `order` appends sort terms, and the fetch
 * methods join these pieces. Every column name is checked against `R::columnNames` before it
 * enters the SQL, and an unknown name throws `std::invalid_argument`. Calls can be chained, and
 * `fetchCount` leaves the ordering out.
 */
#pragma once

#include "BrindloStore/DatabaseRecord.hpp"
#include "BrindloStore/Sql.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindlo {

/// A small query builder over one record type: equality filters joined by AND, then an order.
/// Column names must be the record's own; values are always bound.
template <DatabaseRecord R>
class RecordQuery final {
public:
    enum class Direction { ascending, descending };

    RecordQuery& filter(std::string_view column, SqlValue value) {
        // For example, filter("kind", a).filter("title", b) gives " WHERE kind = ? AND title = ?"
        // with arguments [a, b].
        conditions += (conditions.empty() ? " WHERE " : " AND ") + checked(column) + " = ?";
        arguments.append(std::move(value));
        return *this;
    }

    RecordQuery& order(std::string_view column, Direction direction = Direction::ascending) {
        // For example, order("createdAt", descending).order("id") gives " ORDER BY createdAt DESC,
        // id ASC".
        ordering += (ordering.empty() ? " ORDER BY " : ", ") + checked(column) +
                    (direction == Direction::descending ? " DESC" : " ASC");
        return *this;
    }

    QList<R> fetchAll(SQLite::Database& database) const {
        return Sql::fetchAll<R>(database, select("*") + ordering, arguments);
    }

    // LIMIT 1 comes after the ordering, so the first row by that order is returned, or nothing
    // when no row matches.
    std::optional<R> fetchOne(SQLite::Database& database) const {
        QList<R> records =
            Sql::fetchAll<R>(database, select("*") + ordering + " LIMIT 1", arguments);
        return records.isEmpty() ? std::nullopt : std::optional<R>(std::move(records.first()));
    }

    std::int64_t fetchCount(SQLite::Database& database) const {
        // The count is read as text and parsed. No result gives 0.
        const QStringList counts = Sql::fetchTexts(database, select("COUNT(*)"), arguments);
        return counts.isEmpty() ? 0 : counts.first().toLongLong();
    }

private:
    // Column names cannot be bound as arguments, so only names listed in `columnNames` reach the
    // SQL text.
    static std::string checked(std::string_view column) {
        if (std::find(R::columnNames.begin(), R::columnNames.end(), column) ==
            R::columnNames.end()) {
            throw std::invalid_argument("not a column of " + std::string(R::tableName) + ": " +
                                        std::string(column));
        }
        return std::string(column);
    }

    std::string select(std::string_view selection) const {
        return "SELECT " + std::string(selection) + " FROM " + std::string(R::tableName) +
               conditions;
    }

    // Empty until the first filter is added; after that it begins with " WHERE ".
    std::string conditions;
    std::string ordering;
    QList<SqlValue> arguments;
};

} // namespace brindlo
