#include "BrindloStore/DatabasePool.hpp"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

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
        // SQLite falls back to reading when the file refuses writes; every write would fail.
        if (sqlite3_db_readonly(writer->getHandle(), "main") == 1) {
            throw SQLite::Exception("the file is read-only");
        }
        // A damaged table lists as empty and refuses every write: say so now, keep the file.
        const std::string check = writer->execAndGet("PRAGMA quick_check(1)").getString();
        if (check != "ok") {
            throw SQLite::Exception("the file is damaged (" + check + ")");
        }
        configure(*writer);
        writerStatements = std::make_unique<StatementCache>(*writer);
    } catch (const SQLite::Exception& error) {
        throw DatabaseError::opening(path, error);
    }
    encodedFilePath = QFile::encodeName(path);
    encodedLogPath = QFile::encodeName(path + "-wal");
    fileIdentity = identityOf(encodedFilePath);
    // The writer keeps the log open from here to its closing, so the log stays the same file.
    logIdentity = identityOf(encodedLogPath);
}

DatabasePool::~DatabasePool() = default;

std::optional<DatabasePool::FileIdentity> DatabasePool::identityOf(const QByteArray& encodedPath) {
    struct stat status {};
    if (::stat(encodedPath.constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

void DatabasePool::checkFileInPlace() const {
    if (fileIdentity && identityOf(encodedFilePath) != fileIdentity) {
        // Writes would go on into an unlinked file and vanish at the next start.
        throw DatabaseError(QStringLiteral("The history database “%1” was deleted or replaced "
                                           "while Brindlo was running; quit Brindlo and start it "
                                           "again to keep new copies")
                                .arg(filePath),
                            SQLITE_NOTFOUND, SQLITE_NOTFOUND);
    }
    if (logIdentity && identityOf(encodedLogPath) != logIdentity) {
        // Commits would go into an unlinked log; the next start would find only what was
        // checkpointed into the main file.
        throw DatabaseError(
            QStringLiteral("The write-ahead log “%1-wal” of the history database was deleted or "
                           "replaced while Brindlo was running; quit Brindlo and start it again "
                           "to keep new copies")
                .arg(filePath),
            SQLITE_NOTFOUND, SQLITE_NOTFOUND);
    }
}

namespace {

void runKept(SQLite::Database& database, const std::string& sql) {
    const StatementCache::Lease lease(database, sql);
    lease.statement().exec();
}

} // namespace

DatabasePool::Transaction::Transaction(SQLite::Database& database, const char* begin)
    : database(database) {
    runKept(database, begin);
}

DatabasePool::Transaction::~Transaction() {
    if (committed) {
        return;
    }
    try {
        runKept(database, "ROLLBACK");
    } catch (const SQLite::Exception&) {
        // As SQLite::Transaction: the connection ends the transaction itself when it cannot.
    }
}

void DatabasePool::Transaction::commit() {
    runKept(database, "COMMIT");
    committed = true;
}

QFuture<void> DatabasePool::checkpoint() {
    return writerQueue.submit([this] {
        const std::lock_guard lock(writerMutex);
        // Busy readers or a failure leave the rest for the next checkpoint or the closing.
        sqlite3_wal_checkpoint_v2(writer->getHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    });
}

void DatabasePool::configure(SQLite::Database& database) const {
    database.exec(configuration.foreignKeysEnabled ? "PRAGMA foreign_keys = ON"
                                                   : "PRAGMA foreign_keys = OFF");
    if (configuration.prepareDatabase) {
        configuration.prepareDatabase(database);
    }
}

DatabasePool::Reader DatabasePool::takeReader() {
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
    auto statements = std::make_unique<StatementCache>(*reader);
    return {std::move(reader), std::move(statements)};
}

void DatabasePool::returnReader(Reader reader) {
    // Memory at rest does not grow with the history: a large cache is given back.
    int cached = 0;
    int highWater = 0;
    sqlite3_db_status(reader.database->getHandle(), SQLITE_DBSTATUS_CACHE_USED, &cached, &highWater,
                      0);
    if (cached > idleReaderCacheBytes) {
        sqlite3_db_release_memory(reader.database->getHandle());
    }
    const std::lock_guard lock(readersMutex);
    idleReaders.push_back(std::move(reader));
}

} // namespace brindlo
