/*
 * Helpers that run SQL on one connection. bind turns each SqlValue into a positional argument
 * through a visitor. execute and fetchTexts lease a statement from the thread's StatementCache,
 * bind it, step it to the end and let reportingErrors turn SQLite failures into DatabaseError. The
 * lease resets a kept statement when the helper returns or throws, so all stepping has to finish
 * inside the lease's scope.
 */
#include "BrindloStore/Sql.hpp"

#include <sqlite3.h>

#include <limits>

namespace brindlo::Sql {

namespace {

// Visitor for one SqlValue: each alternative of the variant goes to the matching bind overload at
// the same index.
struct Binder {
    SQLite::Statement& statement;
    int index;

    void operator()(std::nullptr_t) const { statement.bind(index); }
    void operator()(std::int64_t value) const { statement.bind(index, value); }
    void operator()(double value) const { statement.bind(index, value); }
    void operator()(const QString& value) const { statement.bind(index, value.toStdString()); }
    void operator()(const QByteArray& value) const {
        if (value.size() > std::numeric_limits<int>::max()) {
            // SQLite takes a blob's length as an int, so a larger array is refused before binding,
            // with SQLite's own error code for oversize values.
            throw SQLite::Exception("string or blob too big", SQLITE_TOOBIG);
        }
        // A null pointer would bind NULL; empty bytes must stay a zero-length BLOB.
        static const char nothing = 0;
        statement.bind(index, value.isEmpty() ? &nothing : value.constData(), int(value.size()));
    }
};

} // namespace

void bind(SQLite::Statement& statement, const QList<SqlValue>& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // SQLite's parameter indexes start at 1, so the value at list position 0 binds to the
        // first "?".
        std::visit(Binder{statement, int(i + 1)}, arguments[i]);
    }
}

void execute(SQLite::Database& database, const std::string& sql, const QList<SqlValue>& arguments) {
    reportingErrors(sql, [&] {
        const StatementCache::Lease lease(database, sql);
        SQLite::Statement& statement = lease.statement();
        bind(statement, arguments);
        // Steps through every result row and drops it; only completion and errors matter here.
        while (statement.executeStep()) {
        }
    });
}

QStringList fetchTexts(SQLite::Database& database, const std::string& sql,
                       const QList<SqlValue>& arguments) {
    return reportingErrors(sql, [&] {
        const StatementCache::Lease lease(database, sql);
        SQLite::Statement& statement = lease.statement();
        bind(statement, arguments);
        QStringList texts;
        while (statement.executeStep()) {
            const SQLite::Column column = statement.getColumn(0);
            texts.append(QString::fromUtf8(column.getText(), column.getBytes()));
        }
        return texts;
    });
}

std::string placeholders(std::size_t count) {
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        // Example: count 3 gives "?, ?, ?", seven characters within the nine reserved; count 0
        // gives the empty string.
        text += i == 0 ? "?" : ", ?";
    }
    return text;
}

} // namespace brindlo::Sql
