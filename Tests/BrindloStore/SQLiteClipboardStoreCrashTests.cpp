#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "Support/Await.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace brindlo;
using namespace brindlo::storetest;

namespace {

QStringList column(SQLite::Database& db, const char* sql) {
    SQLite::Statement query(db, sql);
    QStringList values;
    while (query.executeStep()) {
        values.append(QString::fromStdString(query.getColumn(0).getString()));
    }
    return values;
}

// Blob files that no payload row references.
QSet<QString> unreferencedFiles(SQLite::Database& db, const QString& directory) {
    const QStringList files = blobFiles(directory);
    QSet<QString> unreferenced(files.cbegin(), files.cend());
    for (const QString& path :
         column(db, "SELECT blobPath FROM payload WHERE blobPath IS NOT NULL")) {
        unreferenced.remove(path.mid(6));
    }
    return unreferenced;
}

// Runs the inserting child until it has reported `completed` insertions, then kills it. With
// `insideAnInsertion`, the kill waits until the child has written a blob file whose rows it has
// not committed: this process holds the write lock meanwhile, so the child's writer waits.
QStringList insertUntilKilled(const QString& directory, int completed, bool insideAnInsertion) {
    QProcess child;
    child.start(BRINDLO_STORE_CHILD, {"insert-loop", directory});
    EXPECT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    while (output.count("inserted ") < completed && child.state() == QProcess::Running) {
        child.waitForReadyRead(10000);
        output += child.readAllStandardOutput();
    }
    std::optional<SQLite::Database> blocker;
    if (insideAnInsertion) {
        blocker.emplace(openDatabase(directory));
        blocker->exec("BEGIN IMMEDIATE");
        // Well within the child's busy timeout, after which its insertions would give up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (unreferencedFiles(*blocker, directory).isEmpty() &&
               std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(1);
        }
        EXPECT_FALSE(unreferencedFiles(*blocker, directory).isEmpty());
    }
    child.kill(); // SIGKILL
    child.waitForFinished(10000);
    if (blocker) {
        blocker->exec("ROLLBACK");
    }
    output += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
        << child.readAllStandardError().toStdString();

    QStringList ids;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("inserted ")) {
            ids.append(QString::fromUtf8(line.mid(9)));
        }
    }
    return ids;
}

} // namespace

TEST(StoreCrashTest, KilledWriterLosesNoCompletedInsertAndLeavesOnlySweepableFiles) {
    QTemporaryDir folder;
    const QString directory = folder.filePath("Brindlo");
    bool sawOrphan = false;
    QSet<QString> reported;

    // Killing at a random moment leaves an orphan only sometimes, so every other round waits for
    // one; the rounds between kill wherever the child happens to be.
    for (int round = 0; round < 4; ++round) {
        const QStringList ids = insertUntilKilled(directory, 8 + 5 * round, round % 2 == 1);
        ASSERT_FALSE(ids.isEmpty());
        reported += QSet<QString>(ids.cbegin(), ids.cend());

        {
            SQLite::Database db = openDatabase(directory);
            EXPECT_EQ(column(db, "PRAGMA integrity_check"), QStringList{"ok"});
            EXPECT_EQ(column(db, "PRAGMA foreign_key_check"), QStringList{});
            const QStringList stored = column(db, "SELECT id FROM item");
            for (const QString& id : std::as_const(reported)) {
                EXPECT_TRUE(stored.contains(id)) << "lost completed insert " << id.toStdString();
            }
        }

        SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
        QSet<QString> referenced;
        {
            SQLite::Database db = openDatabase(directory);
            for (const QString& path :
                 column(db, "SELECT blobPath FROM payload WHERE blobPath IS NOT NULL")) {
                referenced.insert(path.mid(6));
            }
        }
        const QStringList before = blobFiles(directory);
        const qsizetype orphans =
            before.size() - (QSet<QString>(before.cbegin(), before.cend()) & referenced).size();
        sawOrphan = sawOrphan || orphans > 0;

        EXPECT_EQ(test::await(store.collectGarbage()), orphans);
        const QStringList after = blobFiles(directory);
        EXPECT_EQ(QSet<QString>(after.cbegin(), after.cend()), referenced);
        for (const ClipItem& item : test::await(store.items())) {
            for (const ClipPayload& payload : test::await(store.payloads(item.id))) {
                EXPECT_NO_THROW(test::await(store.data(payload)));
            }
        }
    }
    EXPECT_TRUE(sawOrphan) << "no kill landed inside an insertion";
}
