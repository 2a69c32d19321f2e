#pragma once

#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/DatabaseRecord.hpp"
#include "BrindloStore/SqlValue.hpp"
#include "BrindloStore/StatementCache.hpp"

#include <QList>
#include <QStringList>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlo::Sql {

/// Binds the values to the statement's positional "?" arguments, in order. Values are never
/// spliced into SQL text.
void bind(SQLite::Statement& statement, const QList<SqlValue>& arguments);

/// Runs one statement to completion.
void execute(SQLite::Database& database, const std::string& sql,
             const QList<SqlValue>& arguments = {});

/// The text values of the one result column of every row.
QStringList fetchTexts(SQLite::Database& database, const std::string& sql,
                       const QList<SqlValue>& arguments = {});

/// "?, ?, ?" with `count` placeholders.
std::string placeholders(std::size_t count);

/// Runs `work`, turning SQLite's errors into DatabaseError with the statement's text.
template <typename Work>
decltype(auto) reportingErrors(const std::string& sql, Work&& work) {
    try {
        return work();
    } catch (const SQLite::Exception& error) {
        throw DatabaseError::fromSQLite(error, QString::fromStdString(sql));
    }
}

template <DatabaseRecord R>
QList<R> fetchAll(SQLite::Database& database, const std::string& sql,
                  const QList<SqlValue>& arguments = {}) {
    return reportingErrors(sql, [&] {
        const StatementCache::Lease lease(database, sql);
        SQLite::Statement& statement = lease.statement();
        bind(statement, arguments);
        QList<R> records;
        const SqlRow row(statement);
        while (statement.executeStep()) {
            records.append(R::fromRow(row));
        }
        return records;
    });
}

template <DatabaseRecord R>
const std::string& insertStatement() {
    static const std::string sql = [] {
        std::string columns;
        for (std::string_view name : R::columnNames) {
            columns += (columns.empty() ? "" : ", ") + std::string(name);
        }
        return "INSERT INTO " + std::string(R::tableName) + " (" + columns + ") VALUES (" +
               placeholders(R::columnNames.size()) + ")";
    }();
    return sql;
}

template <DatabaseRecord R>
const std::string& updateStatement() {
    static const std::string sql = [] {
        std::string assignments;
        for (std::size_t i = 1; i < R::columnNames.size(); ++i) {
            assignments += (i > 1 ? ", " : "") + std::string(R::columnNames[i]) + " = ?";
        }
        return "UPDATE " + std::string(R::tableName) + " SET " + assignments + " WHERE " +
               std::string(R::columnNames[0]) + " = ?";
    }();
    return sql;
}

/// Inserts the record, every column written (absent optionals as NULL).
template <DatabaseRecord R>
void insert(SQLite::Database& database, const R& record) {
    execute(database, insertStatement<R>(), record.columnValues());
}

/// Updates the row with the record's primary key, every other column written.
template <DatabaseRecord R>
void update(SQLite::Database& database, const R& record) {
    QList<SqlValue> values = record.columnValues();
    values.append(values.takeFirst()); // the key goes last, after the assignments
    execute(database, updateStatement<R>(), values);
}

} // namespace brindlo::Sql
