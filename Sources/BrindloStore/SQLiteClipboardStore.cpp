#include "BrindloStore/SQLiteClipboardStore.hpp"

#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/DatabaseSchema.hpp"
#include "BrindloStore/ItemRecord.hpp"
#include "BrindloStore/RecordQuery.hpp"
#include "BrindloStore/Sql.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

// GCC 12 destroys a capturing lambda written inside a co_await expression twice, so the
// coroutines below name each lambda before awaiting the work it is handed to.

namespace brindlo {

namespace {

// Failures are ignored: the store works on, and the folder around the files is owner-only.
void restrictToOwner(const QString& path) {
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

std::unique_ptr<DatabasePool> openPool(const BlobStore& blobs) {
    blobs.prepare();
    DatabasePool::Configuration configuration;
    configuration.prepareDatabase = [](SQLite::Database& database) {
        database.exec("PRAGMA synchronous = NORMAL");
    };
    const QString path = blobs.root() + '/' + DatabaseSchema::fileName;
    // A folder or other non-file there would get our file mode and then fail obscurely in SQLite.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        throw DatabaseError::opening(path, QStringLiteral("the path is not a file"),
                                     SQLITE_CANTOPEN);
    }
    // Our own files made read-only are made writable again before SQLite opens them (it would
    // fall back to reading them); a file we cannot change makes the opening fail.
    for (const QString& file : {path, path + "-wal", path + "-shm"}) {
        if (QFile::exists(file)) {
            restrictToOwner(file);
        }
    }
    return std::make_unique<DatabasePool>(path, std::move(configuration));
}

QStringList blobPaths(SQLite::Database& database, const std::string& sql,
                      const QList<SqlValue>& arguments = {}) {
    return Sql::fetchTexts(database, sql, arguments);
}

constexpr double unknownCreation = std::numeric_limits<double>::quiet_NaN();

// The last entry of the createdAt index that is a number; -infinity for none.
double newestCreation(SQLite::Database& database) {
    const std::string sql = "SELECT createdAt FROM item\n"
                            "WHERE typeof(createdAt) IN ('real', 'integer')\n"
                            "ORDER BY createdAt DESC LIMIT 1";
    return Sql::reportingErrors(sql, [&] {
        const StatementCache::Lease lease(database, sql);
        SQLite::Statement& statement = lease.statement();
        return statement.executeStep() ? statement.getColumn(0).getDouble()
                                       : -std::numeric_limits<double>::infinity();
    });
}

struct TrimmedRows {
    qsizetype count = 0;
    QStringList blobPaths;
};

// Deletes the unpinned items past the `limit` created last, never `kept` (the item the same write
// stored, which may be a duplicate created before the rest).
TrimmedRows trimRows(SQLite::Database& database, std::int64_t limit,
                     const std::optional<QString>& kept = std::nullopt) {
    // The oldest of the surplus, read along the createdAt index from its start (`+` keeps the
    // planner off the isPinned index, which would sort every unpinned row after each copy). The
    // unpinned rows are counted as all rows but the pinned few: SQLite counts a whole index by
    // its pages, where `isPinned = 0` steps through every entry. Every value of the column is
    // equal to, above or below 0 (text above any number), so the two counts agree.
    const QStringList ids = Sql::fetchTexts(
        database,
        "SELECT id FROM item\n"
        "WHERE +isPinned = 0 AND id IS NOT ?\n"
        "ORDER BY createdAt ASC\n"
        "LIMIT max((SELECT count(*) FROM item) -\n"
        "          (SELECT count(*) FROM item WHERE isPinned > 0 OR isPinned < 0) -\n"
        "          ?, 0)",
        {kept ? SqlValue(*kept) : SqlValue(nullptr), limit});
    if (ids.isEmpty()) {
        return {};
    }
    const std::string placeholders = Sql::placeholders(std::size_t(ids.size()));
    const QList<SqlValue> arguments(ids.cbegin(), ids.cend());
    QStringList paths = blobPaths(database,
                                  "SELECT blobPath FROM payload\nWHERE itemId IN (" + placeholders +
                                      ") AND blobPath IS NOT NULL",
                                  arguments);
    Sql::execute(database, "DELETE FROM item WHERE id IN (" + placeholders + ")", arguments);
    return {ids.size(), std::move(paths)};
}

// A file whose schema has migrations this version does not know was made by a newer Brindlo,
// whose rows this one might misread or break: it is left untouched.
void refuseNewerSchema(DatabasePool& pool) {
    const DatabaseMigrator migrator = DatabaseSchema::migrator();
    const QStringList known = migrator.identifiers();
    const QStringList unknown = pool.writeWithoutTransaction([&](SQLite::Database& database) {
        QStringList found;
        if (database.tableExists(DatabaseMigrator::tableName)) {
            for (const QString& identifier : DatabaseMigrator::appliedIdentifiers(database)) {
                if (!known.contains(identifier)) {
                    found.append(identifier);
                }
            }
        }
        return found;
    });
    if (!unknown.isEmpty()) {
        throw DatabaseError::opening(
            pool.path(),
            QStringLiteral("it was made by a newer version of Brindlo (schema %1), and this "
                           "version knows schema %2 only; use the newer version")
                .arg(unknown.join(QStringLiteral(", ")), known.join(QStringLiteral(", "))),
            SQLITE_CANTOPEN);
    }
}

} // namespace

SQLiteClipboardStore::SQLiteClipboardStore(const QString& directory, std::int64_t inlineByteLimit)
    : inlineByteLimit(inlineByteLimit), blobs(QDir::cleanPath(directory)), pool(openPool(blobs)),
      newestCreated(unknownCreation), executor(1, "Clipboard store") {
    refuseNewerSchema(*pool);
    DatabaseSchema::migrator().migrate(*pool);
    // A log the main file lags far behind is lost whole when the log goes (deleted, or the
    // session killed before the next closing): a quiet moment copies it over.
    checkpointTimer.setSingleShot(true);
    checkpointTimer.setInterval(quietBeforeCheckpoint);
    QObject::connect(&checkpointTimer, &QTimer::timeout,
                     [pool = pool.get()] { pool->checkpoint(); });
    restrictToOwner(pool->path());
    // The log files get the database file's mode when SQLite creates them; tighten them too.
    restrictToOwner(pool->path() + "-wal");
    restrictToOwner(pool->path() + "-shm");
}

SQLiteClipboardStore::~SQLiteClipboardStore() = default;

namespace {

// A pin date counts only on pinned rows: setPinnedAt may leave one on an unpinned row, which must
// still be listed by its last use like every other unpinned item.
constexpr const char* listOrder = "ORDER BY isPinned DESC,\n"
                                  "CASE WHEN isPinned = 0 THEN NULL ELSE pinnedAt END DESC,\n"
                                  "lastUsedAt DESC";

// Ids asked for at once, well below SQLite's limit on arguments.
constexpr qsizetype idsPerQuery = 500;

QList<ClipItem> domainItems(const QList<ItemRecord>& records) {
    QList<ClipItem> items;
    items.reserve(records.size());
    for (const ItemRecord& record : records) {
        if (std::optional<ClipItem> item = record.domainItem()) {
            items.append(std::move(*item));
        }
    }
    return items;
}

} // namespace

QCoro::Task<QList<ClipItem>> SQLiteClipboardStore::itemsWithIDs(QList<QUuid> ids) {
    if (ids.size() > idsPerQuery) {
        return ClipboardStoring::itemsWithIDs(std::move(ids));
    }
    return pool->read([ids = std::move(ids)](SQLite::Database& database) {
        QList<SqlValue> arguments;
        for (const QUuid& id : ids) {
            arguments.append(Uuid::canonicalText(id));
        }
        return domainItems(Sql::fetchAll<ItemRecord>(
            database,
            "SELECT * FROM item WHERE id IN (" + Sql::placeholders(std::size_t(ids.size())) +
                ")\n" + listOrder,
            arguments));
    });
}

QCoro::Task<QList<ClipItem>> SQLiteClipboardStore::items() {
    return pool->read([](SQLite::Database& database) {
        return domainItems(
            Sql::fetchAll<ItemRecord>(database, std::string("SELECT * FROM item\n") + listOrder));
    });
}

QCoro::Task<QList<ClipPayload>> SQLiteClipboardStore::payloads(QUuid itemID) {
    return pool->read([itemID](SQLite::Database& database) {
        QList<ClipPayload> payloads;
        const QList<PayloadRecord> records = Sql::fetchAll<PayloadRecord>(
            database, "SELECT * FROM payload WHERE itemId = ? ORDER BY uti",
            {Uuid::canonicalText(itemID)});
        for (const PayloadRecord& record : records) {
            if (std::optional<ClipPayload> payload = record.domainPayload()) {
                payloads.append(std::move(*payload));
            }
        }
        return payloads;
    });
}

QCoro::Task<QByteArray> SQLiteClipboardStore::data(ClipPayload payload) {
    if (const QByteArray* bytes = payload.storage.inlineData()) {
        co_return *bytes;
    }
    auto read = [this, relativePath = *payload.storage.filePath()] {
        return blobs.read(relativePath);
    };
    co_return co_await executor.run(std::move(read));
}

QCoro::Task<std::optional<QUrl>> SQLiteClipboardStore::fileURL(ClipPayload payload) {
    const QString* relativePath = payload.storage.filePath();
    const auto path = relativePath ? blobs.absolutePath(*relativePath) : std::nullopt;
    co_return path ? std::optional(QUrl::fromLocalFile(*path)) : std::nullopt;
}

QCoro::Task<std::int64_t> SQLiteClipboardStore::count() {
    return pool->read(
        [](SQLite::Database& database) { return RecordQuery<ItemRecord>().fetchCount(database); });
}

QStringList SQLiteClipboardStore::Materialized::inFlight() const {
    QStringList paths;
    for (const StagedBlob& blob : staged) {
        paths << blob.stagedPath << blob.finalPath;
    }
    return paths;
}

bool SQLiteClipboardStore::stagesFiles(const QList<ClipPayload>& payloads) const {
    return std::ranges::any_of(payloads, [this](const ClipPayload& payload) {
        const QByteArray* bytes = payload.storage.inlineData();
        return bytes && std::int64_t(bytes->size()) >= inlineByteLimit;
    });
}

SQLiteClipboardStore::Materialized
SQLiteClipboardStore::materialize(const QList<ClipPayload>& payloads) {
    Materialized materialized;
    try {
        for (const ClipPayload& payload : payloads) {
            PayloadRecord row{Uuid::canonicalText(payload.id), Uuid::canonicalText(payload.itemID),
                              payload.uti, std::nullopt, std::nullopt};
            if (const QString* relativePath = payload.storage.filePath()) {
                row.blobPath = *relativePath;
            } else if (const QByteArray* bytes = payload.storage.inlineData();
                       std::int64_t(bytes->size()) < inlineByteLimit) {
                row.bytes = *bytes;
            } else {
                // Before any file is written: a deleted data folder is reported as such, not as a
                // blob error. Rows alone wait for the same check before the write.
                if (materialized.staged.isEmpty()) {
                    pool->checkFileInPlace();
                }
                const QString staged = blobs.stage(*bytes, payload.id);
                materialized.staged.append(
                    {payload.id, staged, BlobStore::relativePath(payload.id)});
                row.blobPath = materialized.staged.last().finalPath;
            }
            materialized.rows.append(std::move(row));
        }
    } catch (...) {
        QStringList written;
        for (const StagedBlob& blob : std::as_const(materialized.staged)) {
            written.append(blob.stagedPath);
        }
        deleteFiles(written);
        throw;
    }
    for (const QString& path : materialized.inFlight()) {
        ++blobsInFlight[path];
        if (sweepsRunning > 0) {
            writtenDuringSweep.insert(path);
        }
    }
    return materialized;
}

void SQLiteClipboardStore::finishInsertion(const Materialized& materialized, bool published) {
    for (const QString& path : materialized.inFlight()) {
        if (--blobsInFlight[path] <= 0) {
            blobsInFlight.remove(path);
        }
    }
    if (!published) {
        QStringList staged;
        for (const StagedBlob& blob : materialized.staged) {
            staged.append(blob.stagedPath);
        }
        deleteFiles(staged);
    }
}

QCoro::Task<ClipItem> SQLiteClipboardStore::insert(ClipItem item, QList<ClipPayload> payloads) {
    return store(std::move(item), std::move(payloads), std::nullopt);
}

QCoro::Task<ClipItem> SQLiteClipboardStore::insertAndTrim(ClipItem item,
                                                          QList<ClipPayload> payloads,
                                                          std::int64_t limit) {
    return store(std::move(item), std::move(payloads), limit);
}

QCoro::Task<ClipItem> SQLiteClipboardStore::store(ClipItem item, QList<ClipPayload> payloads,
                                                  std::optional<std::int64_t> trimLimit) {
    changing();
    Materialized materialized;
    if (stagesFiles(payloads)) {
        auto materializing = [this, payloads] { return materialize(payloads); };
        materialized = co_await executor.run(std::move(materializing));
    } else {
        // Nothing to write to a file and no in-flight bookkeeping to touch: the hop to the
        // executor would cost more than the work.
        materialized = materialize(payloads);
    }

    struct Outcome {
        ClipItem item;
        bool wasDuplicate = false;
        QStringList trimmed;
        std::exception_ptr trimFailure;
    };
    // One write for both saves a commit per copy; the savepoint keeps the stored item when the
    // trim fails, as two writes would.
    auto trimming = [this, trimLimit](SQLite::Database& database, Outcome outcome) {
        if (!trimLimit) {
            return outcome;
        }
        Sql::execute(database, "SAVEPOINT trimming");
        try {
            TrimmedRows trimmed =
                trimRows(database, *trimLimit, Uuid::canonicalText(outcome.item.id));
            outcome.trimmed = std::move(trimmed.blobPaths);
            // A new item is the newest and stays; beside a duplicate the newest may have gone.
            if (outcome.wasDuplicate && trimmed.count > 0) {
                newestCreated = unknownCreation;
            }
        } catch (const SQLite::Exception& error) {
            outcome.trimFailure = std::make_exception_ptr(DatabaseError::fromSQLite(error));
        } catch (...) {
            outcome.trimFailure = std::current_exception();
        }
        if (outcome.trimFailure) {
            Sql::execute(database, "ROLLBACK TO trimming");
        }
        Sql::execute(database, "RELEASE trimming");
        return outcome;
    };
    auto storing = [this, item, materialized, blobs = blobs,
                    trimming](SQLite::Database& database) mutable {
        const std::optional<ItemRecord> stored =
            RecordQuery<ItemRecord>().filter("contentHash", item.contentHash).fetchOne(database);
        if (stored) {
            ItemRecord updated = *stored;
            updated.lastUsedAt = item.lastUsedAt.secondsSince1970;
            Sql::update(database, updated);
            return trimming(database, Outcome{updated.domainItem().value_or(item), true, {}, {}});
        }
        // The writes run one at a time, so none changes the newest between this and the insert.
        double newest = newestCreated;
        if (std::isnan(newest)) {
            newest = newestCreation(database);
        }
        item.createdAt = newItemCreation(item.createdAt, Timestamp{newest});
        Sql::insert(database, ItemRecord(item));
        for (const PayloadRecord& row : materialized.rows) {
            Sql::insert(database, row);
        }
        // Last, once the rows are in: a payload id that is stored already has failed on the
        // primary key by now, so no stored file gets replaced. The write lock is held, so no other
        // insertion moves a file there meanwhile.
        QStringList published;
        try {
            for (const StagedBlob& blob : materialized.staged) {
                blobs.publish(blob.stagedPath, blob.payloadID);
                published.append(blob.finalPath);
            }
        } catch (...) {
            for (const QString& path : std::as_const(published)) {
                QFile::remove(*blobs.absolutePath(path));
            }
            throw;
        }
        // Before the commit: a failed one is followed by `unknownCreation` below.
        newestCreated = std::max(newest, item.createdAt.secondsSince1970);
        return trimming(database, Outcome{item, false, {}, {}});
    };
    std::optional<Outcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await pool->write(std::move(storing));
    } catch (...) {
        failure = std::current_exception();
        newestCreated = unknownCreation;
    }

    if (!materialized.staged.isEmpty()) {
        // After a failed commit the moved files stay, referenced by no row, for the sweep.
        const bool published = outcome && !outcome->wasDuplicate;
        auto finishing = [this, materialized, published] {
            finishInsertion(materialized, published);
        };
        co_await executor.run(std::move(finishing));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_await deleteFilesOnExecutor(outcome->trimmed);
    if (outcome->trimFailure) {
        std::rethrow_exception(outcome->trimFailure);
    }
    co_return outcome->item;
}

QCoro::Task<void> SQLiteClipboardStore::setPinned(bool pinned, QUuid itemID) {
    const SqlValue pinnedAt =
        pinned ? SqlValue(Timestamp::now().secondsSince1970) : SqlValue(nullptr);
    changing();
    return pool->write([pinned, pinnedAt, itemID](SQLite::Database& database) {
        Sql::execute(database, "UPDATE item SET isPinned = ?, pinnedAt = ? WHERE id = ?",
                     {std::int64_t(pinned ? 1 : 0), pinnedAt, Uuid::canonicalText(itemID)});
    });
}

QCoro::Task<void> SQLiteClipboardStore::setPinnedAt(std::optional<Timestamp> date, QUuid itemID) {
    const SqlValue pinnedAt = date ? SqlValue(date->secondsSince1970) : SqlValue(nullptr);
    changing();
    return pool->write([pinnedAt, itemID](SQLite::Database& database) {
        Sql::execute(database, "UPDATE item SET pinnedAt = ? WHERE id = ?",
                     {pinnedAt, Uuid::canonicalText(itemID)});
    });
}

QCoro::Task<void> SQLiteClipboardStore::deleteItem(QUuid itemID) {
    changing();
    auto deleting = [this, itemID](SQLite::Database& database) {
        newestCreated = unknownCreation;
        const QList<SqlValue> arguments{Uuid::canonicalText(itemID)};
        QStringList paths = blobPaths(
            database, "SELECT blobPath FROM payload WHERE itemId = ? AND blobPath IS NOT NULL",
            arguments);
        Sql::execute(database, "DELETE FROM item WHERE id = ?", arguments);
        return paths;
    };
    QStringList doomed = co_await pool->write(std::move(deleting));
    co_await deleteFilesOnExecutor(std::move(doomed));
}

QCoro::Task<void> SQLiteClipboardStore::clear(bool includingPinned) {
    changing();
    auto clearing = [this, includingPinned](SQLite::Database& database) {
        newestCreated = unknownCreation;
        if (includingPinned) {
            QStringList paths =
                blobPaths(database, "SELECT blobPath FROM payload WHERE blobPath IS NOT NULL");
            Sql::execute(database, "DELETE FROM item");
            return paths;
        }
        QStringList paths =
            blobPaths(database, "SELECT payload.blobPath FROM payload\n"
                                "JOIN item ON item.id = payload.itemId\n"
                                "WHERE item.isPinned = 0 AND payload.blobPath IS NOT NULL");
        Sql::execute(database, "DELETE FROM item WHERE isPinned = 0");
        return paths;
    };
    QStringList doomed = co_await pool->write(std::move(clearing));
    co_await deleteFilesOnExecutor(std::move(doomed));
}

QCoro::Task<void> SQLiteClipboardStore::trim(std::int64_t limit) {
    changing();
    auto trimming = [this, limit](SQLite::Database& database) {
        newestCreated = unknownCreation;
        return trimRows(database, limit).blobPaths;
    };
    QStringList doomed = co_await pool->write(std::move(trimming));
    co_await deleteFilesOnExecutor(std::move(doomed));
}

QCoro::Task<std::int64_t> SQLiteClipboardStore::collectGarbage() {
    // Files of insertions in flight when the read begins, or written while it runs, have rows the
    // read may not see; they are spared.
    auto starting = [this] {
        ++sweepsRunning;
        return QSet<QString>(blobsInFlight.keyBegin(), blobsInFlight.keyEnd());
    };
    const QSet<QString> inFlightAtStart = co_await executor.run(std::move(starting));
    auto reading = [](SQLite::Database& database) {
        return blobPaths(database, "SELECT blobPath FROM payload WHERE blobPath IS NOT NULL");
    };
    QStringList referenced;
    std::exception_ptr failure;
    try {
        referenced = co_await pool->read(std::move(reading));
    } catch (...) {
        failure = std::current_exception();
    }
    auto sweeping = [this, inFlightAtStart, referenced, failure] {
        QSet<QString> kept(referenced.cbegin(), referenced.cend());
        kept += inFlightAtStart;
        kept += writtenDuringSweep;
        for (auto it = blobsInFlight.keyBegin(); it != blobsInFlight.keyEnd(); ++it) {
            kept.insert(*it);
        }
        if (--sweepsRunning == 0) {
            writtenDuringSweep.clear();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return blobs.removeOrphans(kept);
    };
    co_return co_await executor.run(std::move(sweeping));
}

void SQLiteClipboardStore::checkpoint() {
    pool->checkpoint().waitForFinished();
}

void SQLiteClipboardStore::changing() {
    // From a thread without the timer (no event loop of the opening's), the closing checkpoints.
    if (checkpointTimer.thread() == QThread::currentThread()) {
        checkpointTimer.start();
    }
}

void SQLiteClipboardStore::deleteFiles(const QStringList& relativePaths) const {
    for (const QString& path : relativePaths) {
        if (const auto file = blobs.absolutePath(path)) {
            QFile::remove(*file); // a failure leaves an orphan for the sweep
        }
    }
}

QCoro::Task<void> SQLiteClipboardStore::deleteFilesOnExecutor(QStringList relativePaths) {
    if (!relativePaths.isEmpty()) {
        auto deleting = [this, relativePaths] { deleteFiles(relativePaths); };
        co_await executor.run(std::move(deleting));
    }
}

} // namespace brindlo
