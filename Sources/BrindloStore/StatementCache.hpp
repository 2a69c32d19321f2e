#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace brindlo {

/// The prepared statements of one connection, kept for reuse: preparing costs more than running
/// the small statements of a copy. Used by one thread at a time, as its connection is; a `Use`
/// makes it the calling thread's cache while work runs on its connection. Must go before the
/// connection does.
class StatementCache final {
    struct Entry {
        std::unique_ptr<SQLite::Statement> statement;
        bool inUse = false;
    };

public:
    /// Statements kept at most; statements with other texts beyond them are prepared each time.
    static constexpr std::size_t capacity = 64;

    explicit StatementCache(SQLite::Database& database) : database(database) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    /// Makes `cache` the current thread's cache while it lives.
    class Use final {
    public:
        explicit Use(StatementCache& cache);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        StatementCache* previous;
    };

    /// A statement for `sql` on `database`, ready to bind: a kept one when the current thread's
    /// cache belongs to that connection and the statement is not in use, else a fresh one. A kept
    /// statement is reset and its bindings cleared when the lease ends.
    class Lease final {
    public:
        Lease(SQLite::Database& database, const std::string& sql);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        SQLite::Statement& statement() const { return *used; }

    private:
        Entry* kept = nullptr;
        std::unique_ptr<SQLite::Statement> own;
        SQLite::Statement* used = nullptr;
    };

private:
    SQLite::Database& database;
    std::unordered_map<std::string, Entry> entries;
};

} // namespace brindlo
