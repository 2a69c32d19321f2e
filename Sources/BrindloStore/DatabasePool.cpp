#include "BrindloStore/DatabasePool.hpp"

#include <sqlite3.h>

#include <algorithm>

namespace brindlo {

namespace {

constexpr int busyTimeoutMilliseconds = 5000;
// A listing of a full history (999 items with long texts) sorts within this much memory instead
// of spilling to temporary files and reading the file twice.
constexpr const char* readerCacheSize = "PRAGMA cache_size = -8192";
// What an idle reader may keep cached: SQLite's own default cache size.
constexpr int idleReaderCacheBytes = 2 * 1024 * 1024;

} // namespace

DatabasePool::DatabasePool(const QString& path, Configuration configuration)
    : filePath(path), configuration(std::move(configuration)), writerQueue(1, "SQL writer"),
      readerQueue(std::max(1, this->configuration.maximumReaderCount), "SQL readers") {
    try {
        writer = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            busyTimeoutMilliseconds);
        // SQLite only reads the file here, so a file that is not a database fails at this point.
        const std::string mode = writer->execAndGet("PRAGMA journal_mode = WAL").getString();
        if (mode != "wal") {
            throw SQLite::Exception("the file cannot use a write-ahead log (journal mode " + mode +
                                    ")");
        }
        configure(*writer);
    } catch (const SQLite::Exception& error) {
        throw DatabaseError::opening(path, error);
    }
}

DatabasePool::~DatabasePool() = default;

void DatabasePool::configure(SQLite::Database& database) const {
    database.exec(configuration.foreignKeysEnabled ? "PRAGMA foreign_keys = ON"
                                                   : "PRAGMA foreign_keys = OFF");
    if (configuration.prepareDatabase) {
        configuration.prepareDatabase(database);
    }
}

std::unique_ptr<SQLite::Database> DatabasePool::takeReader() {
    {
        const std::lock_guard lock(readersMutex);
        if (!idleReaders.empty()) {
            auto reader = std::move(idleReaders.back());
            idleReaders.pop_back();
            return reader;
        }
    }
    // The reader queue has as many threads as readers are allowed, so no more get opened.
    auto reader = std::make_unique<SQLite::Database>(filePath.toStdString(),
                                                     SQLite::OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                                     busyTimeoutMilliseconds);
    configure(*reader);
    reader->exec(readerCacheSize);
    return reader;
}

void DatabasePool::returnReader(std::unique_ptr<SQLite::Database> reader) {
    // Memory at rest does not grow with the history: a large cache is given back.
    int cached = 0;
    int highWater = 0;
    sqlite3_db_status(reader->getHandle(), SQLITE_DBSTATUS_CACHE_USED, &cached, &highWater, 0);
    if (cached > idleReaderCacheBytes) {
        sqlite3_db_release_memory(reader->getHandle());
    }
    const std::lock_guard lock(readersMutex);
    idleReaders.push_back(std::move(reader));
}

} // namespace brindlo
