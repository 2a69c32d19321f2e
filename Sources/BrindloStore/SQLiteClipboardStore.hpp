#pragma once

#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloStore/BlobStore.hpp"
#include "BrindloStore/DatabasePool.hpp"
#include "BrindloStore/PayloadRecord.hpp"
#include "BrindloStore/WorkQueue.hpp"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace brindlo {

/// The persistent history: an SQLite database in the data folder, with payloads of
/// `inlineByteLimit` bytes or more in owner-only blob files beside it.
///
/// Behaves as an actor: its synchronous steps (blob writes, reads and deletions, the sweep) run
/// one at a time on its own executor thread; each operation awaits at most one read or one write
/// of the connection pool, and operations may interleave while they wait for it. Callers await
/// from a thread with a running event loop, resume there, and let every operation finish before
/// the store goes away.
class SQLiteClipboardStore final : public ClipboardStoring {
public:
    /// How long the history stays unchanged before its log is copied into the main file.
    static constexpr std::chrono::milliseconds quietBeforeCheckpoint{3000};

    /// Opens the history in `directory`, creating it if needed. Throws FileSystemError or
    /// DatabaseError, whose texts say what is wrong.
    SQLiteClipboardStore(const QString& directory, std::int64_t inlineByteLimit);
    ~SQLiteClipboardStore() override;

    QCoro::Task<QList<ClipItem>> items() override;
    QCoro::Task<QList<ClipItem>> itemsWithIDs(QList<QUuid> ids) override;
    /// A new item created before the newest stored one is stored as created just after it.
    QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) override;
    /// The trim runs in the insertion's write, in a savepoint of its own.
    QCoro::Task<ClipItem> insertAndTrim(ClipItem item, QList<ClipPayload> payloads,
                                        std::int64_t limit) override;
    QCoro::Task<QList<ClipPayload>> payloads(QUuid itemID) override;
    QCoro::Task<QByteArray> data(ClipPayload payload) override;
    QCoro::Task<std::optional<QUrl>> fileURL(ClipPayload payload) override;
    QCoro::Task<void> setPinned(bool pinned, QUuid itemID) override;
    QCoro::Task<void> setPinnedAt(std::optional<Timestamp> date, QUuid itemID) override;
    QCoro::Task<void> deleteItem(QUuid itemID) override;
    QCoro::Task<void> clear(bool includingPinned) override;
    QCoro::Task<void> trim(std::int64_t limit) override;

    /// Copies what the writes queued so far committed into the main database file, so that the
    /// file holds it without its log; blocks until done.
    void checkpoint();

    /// Item rows, also those that `items()` leaves out.
    QCoro::Task<std::int64_t> count();
    /// Removes every entry of the blob folder that no payload row references, except the files
    /// of insertions still in progress; returns how many it found, failed removals included.
    QCoro::Task<std::int64_t> collectGarbage();

private:
    // A payload's bytes written under a name of their own, moved to the payload's path only by
    // the transaction that stores its row, so a stored file is never replaced by an insertion
    // that does not commit.
    struct StagedBlob {
        QUuid payloadID;
        QString stagedPath;
        QString finalPath;
    };
    struct Materialized {
        QList<PayloadRecord> rows;
        QList<StagedBlob> staged;
        QStringList inFlight() const; // every path of the staged files, staged and final
    };

    QCoro::Task<ClipItem> store(ClipItem item, QList<ClipPayload> payloads,
                                std::optional<std::int64_t> trimLimit);
    bool stagesFiles(const QList<ClipPayload>& payloads) const;
    // Executor steps: the members below them are touched only there (`materialize` runs on the
    // caller for payloads that stage no file, when it touches none of them).
    Materialized materialize(const QList<ClipPayload>& payloads);
    void finishInsertion(const Materialized& materialized, bool published);
    void deleteFiles(const QStringList& relativePaths) const;
    QCoro::Task<void> deleteFilesOnExecutor(QStringList relativePaths);
    // Every write restarts the wait for a quiet history.
    void changing();

    std::int64_t inlineByteLimit;
    BlobStore blobs;
    std::unique_ptr<DatabasePool> pool;
    QTimer checkpointTimer;            // on the opening thread; goes before the pool
    QHash<QString, int> blobsInFlight; // written, rows not yet committed or given up
    int sweepsRunning = 0;
    QSet<QString> writtenDuringSweep;
    // The newest creation date stored, kept by the writes so that a copy costs no query for it;
    // NaN while unknown: at first, and after a write that may have removed that item or failed.
    std::atomic<double> newestCreated;
    WorkQueue executor; // last, so it finishes its queued steps before the rest goes
};

} // namespace brindlo
