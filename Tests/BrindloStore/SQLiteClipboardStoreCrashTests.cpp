#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "Support/Await.hpp"

#include <gtest/gtest.h>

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

// Runs the inserting child until it has reported `completed` insertions, then kills it.
QStringList insertUntilKilled(const QString& directory, int completed) {
    QProcess child;
    child.start(BRINDLO_STORE_CHILD, {"insert-loop", directory});
    EXPECT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    while (output.count("inserted ") < completed && child.state() == QProcess::Running) {
        child.waitForReadyRead(10000);
        output += child.readAllStandardOutput();
    }
    child.kill(); // SIGKILL
    child.waitForFinished(10000);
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

    // Killing at a random moment leaves an orphan most times; a few rounds make one near certain.
    for (int round = 0; round < 6 && !(sawOrphan && round >= 2); ++round) {
        const QStringList ids = insertUntilKilled(directory, 8 + 5 * round);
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
