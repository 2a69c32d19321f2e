/*
 * Reads the current row of a statement by column name. Each name's index is cached, so reads on
 * later rows skip SQLite's name lookup. Every typed accessor goes through column(), which finds or
 * records the index and then converts with SQLiteCpp's Column getters. The optional variants check
 * for NULL first.
 */
#include "BrindloStore/SqlRow.hpp"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cstring>

namespace brindlo {

SqlRow::SqlRow(const SQLite::Statement& statement) : statement(statement) {}

SQLite::Column SqlRow::column(const char* name) const {
    for (const auto& [known, index] : indexes) {
        // First pass compares pointers: the same literal passed on every row matches without any
        // string comparison.
        if (known == name) {
            return statement.getColumn(index);
        }
    }
    for (const auto& [known, index] : indexes) {
        // Second pass compares contents, for an equal name that arrives through a different
        // pointer.
        if (std::strcmp(known, name) == 0) {
            return statement.getColumn(index);
        }
    }
    // getColumnIndex throws for a name the query does not select.
    const int index = statement.getColumnIndex(name);
    // The name pointer is stored, not copied, so it has to stay valid as long as this reader does;
    // later rows reuse the index.
    indexes.emplace_back(name, index);
    return statement.getColumn(index);
}

bool SqlRow::isNull(const char* name) const {
    return column(name).isNull();
}

QString SqlRow::text(const char* name) const {
    const SQLite::Column value = column(name);
    // The pointer comes first: asking for it may convert the value and change its byte count.
    const char* characters = value.getText();
    return QString::fromUtf8(characters, value.getBytes());
}

std::optional<QString> SqlRow::optionalText(const char* name) const {
    return isNull(name) ? std::nullopt : std::optional(text(name));
}

double SqlRow::real(const char* name) const {
    return column(name).getDouble();
}

std::optional<double> SqlRow::optionalReal(const char* name) const {
    const SQLite::Column value = column(name);
    return value.isNull() ? std::nullopt : std::optional(value.getDouble());
}

std::int64_t SqlRow::integer(const char* name) const {
    return column(name).getInt64();
}

std::optional<QByteArray> SqlRow::optionalBlob(const char* name) const {
    const SQLite::Column value = column(name);
    if (value.isNull()) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(value.getBlob());
    const int count = value.getBytes();
    // An empty blob gives an empty but non-null QByteArray instead of one built from a possibly
    // null pointer, so empty stays distinct from NULL.
    return count > 0 ? QByteArray(bytes, count) : QByteArray("");
}

} // namespace brindlo
