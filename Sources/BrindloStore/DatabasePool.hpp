#pragma once

#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/StatementCache.hpp"
#include "BrindloStore/WorkQueue.hpp"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace brindlo {

/// Connections on one SQLite file in write-ahead-log mode: one writer, whose writes run one at a
/// time, each in its own transaction, and up to `maximumReaderCount` read-only readers that read
/// concurrently with each other and with the writer, each read seeing one committed state.
class DatabasePool final {
public:
    struct Configuration {
        bool foreignKeysEnabled = true;
        int maximumReaderCount = 5;
        /// Runs once on every new connection, writer and readers, before its first use.
        std::function<void(SQLite::Database&)> prepareDatabase;
    };

    /// Opens (creating if needed) the file and its writer; throws DatabaseError naming the path,
    /// also when the file can only be read or fails SQLite's quick check.
    DatabasePool(const QString& path, Configuration configuration);
    ~DatabasePool(); // waits for queued reads and writes
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    const QString& path() const { return filePath; }

    /// Throws DatabaseError when the path no longer names the file the pool opened (its folder
    /// was deleted, or the file replaced), or its write-ahead log was deleted or replaced. Every
    /// write checks this first.
    void checkFileInPlace() const;

    /// Queues a passive checkpoint on the writer, after the writes queued already: the log's
    /// committed pages are copied into the main file as far as no reader needs them. A failure
    /// is left to the next checkpoint or the closing.
    QFuture<void> checkpoint();

    /// `work(database)` in one transaction on the writer: committed when it returns, rolled back
    /// when it throws (the exception then reaches the caller).
    template <typename Work>
    QCoro::Task<std::invoke_result_t<Work&, SQLite::Database&>> write(Work work) {
        return writerQueue.run([this, work = std::move(work)]() mutable {
            const std::lock_guard lock(writerMutex);
            checkFileInPlace();
            const StatementCache::Use statements(*writerStatements);
            return reportingErrors([&] { return inTransaction(*writer, "BEGIN IMMEDIATE", work); });
        });
    }

    /// `work(database)` in one read transaction on a reader.
    template <typename Work>
    QCoro::Task<std::invoke_result_t<Work&, SQLite::Database&>> read(Work work) {
        return readerQueue.run([this, work = std::move(work)]() mutable {
            return reportingErrors([&] {
                const ReaderLease lease(*this);
                const StatementCache::Use statements(lease.statements());
                return inTransaction(lease.database(), "BEGIN DEFERRED", work);
            });
        });
    }

    /// `work(database)` on the writer, on the calling thread and outside any transaction; for
    /// the migrator, which has to switch foreign-key enforcement between transactions.
    template <typename Work>
    std::invoke_result_t<Work&, SQLite::Database&> writeWithoutTransaction(Work work) {
        const std::lock_guard lock(writerMutex);
        return reportingErrors([&] { return work(*writer); });
    }

private:
    /// A read-only connection and the statements prepared on it, which go first.
    struct Reader {
        std::unique_ptr<SQLite::Database> database;
        std::unique_ptr<StatementCache> statements;
    };

    class ReaderLease final {
    public:
        explicit ReaderLease(DatabasePool& pool) : pool(pool), connection(pool.takeReader()) {}
        ~ReaderLease() { pool.returnReader(std::move(connection)); }
        ReaderLease(const ReaderLease&) = delete;
        ReaderLease& operator=(const ReaderLease&) = delete;
        SQLite::Database& database() const { return *connection.database; }
        StatementCache& statements() const { return *connection.statements; }

    private:
        DatabasePool& pool;
        Reader connection;
    };

    // A transaction as SQLite::Transaction runs one, with its three statements kept prepared on
    // the connection instead of parsed again for every store operation.
    class Transaction final {
    public:
        Transaction(SQLite::Database& database, const char* begin);
        ~Transaction(); // rolls back unless committed
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        SQLite::Database& database;
        bool committed = false;
    };

    template <typename Work>
    static auto inTransaction(SQLite::Database& database, const char* begin, Work& work) {
        Transaction transaction(database, begin);
        if constexpr (std::is_void_v<std::invoke_result_t<Work&, SQLite::Database&>>) {
            work(database);
            transaction.commit();
        } else {
            auto result = work(database);
            transaction.commit();
            return result;
        }
    }

    template <typename Work>
    static decltype(auto) reportingErrors(Work&& work) {
        try {
            return work();
        } catch (const SQLite::Exception& error) {
            throw DatabaseError::fromSQLite(error);
        }
    }

    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    static std::optional<FileIdentity> identityOf(const QByteArray& encodedPath);

    void configure(SQLite::Database& database) const;
    Reader takeReader();
    void returnReader(Reader reader);

    QString filePath;
    QByteArray encodedFilePath; // as the file system takes them, for the check before each write
    QByteArray encodedLogPath;
    std::optional<FileIdentity> fileIdentity; // of the file as opened
    std::optional<FileIdentity> logIdentity;  // of its write-ahead log as opened
    Configuration configuration;
    std::unique_ptr<SQLite::Database> writer;
    // Declared after the writer so they go before it.
    std::unique_ptr<StatementCache> writerStatements;
    std::mutex writerMutex;
    std::mutex readersMutex;
    std::vector<Reader> idleReaders;
    // Declared last so they are destroyed first: queued work still uses the connections.
    WorkQueue writerQueue;
    WorkQueue readerQueue;
};

} // namespace brindlo
