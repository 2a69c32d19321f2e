/*
 * Drives DatabasePool against a new SQLite file in a temporary folder, with each write and read
 * handed in as a callback and run to completion by test::await. Every fixture pool gets a
 * preparation hook that counts the connections it opens and sets synchronous mode, and SetUp
 * creates a two-column table before any test runs. The tests check commit and rollback, bound
 * parameters, the thread a task resumes on, connection settings, concurrent readers beside a
 * writer, page-cache trimming and statement reuse.
 */
#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/DatabasePool.hpp"
#include "BrindloStore/Sql.hpp"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QThread>
#include <sqlite3.h>

#include "Support/Await.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace brindlo;

namespace {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        DatabasePool::Configuration configuration;
        // The hook runs once for each connection the pool opens, so connectionsPrepared counts
        // connections: it is 2 after one read (the writer plus one reader).
        configuration.prepareDatabase = [this](SQLite::Database& db) {
            ++connectionsPrepared;
            db.exec("PRAGMA synchronous = NORMAL");
        };
        pool = std::make_unique<DatabasePool>(folder.filePath("test.sqlite"), configuration);
        // The table is created synchronously and outside any transaction, so it exists before a
        // test's first task starts.
        pool->writeWithoutTransaction([](SQLite::Database& db) {
            Sql::execute(db, "CREATE TABLE value (text TEXT, data BLOB)");
        });
    }

    // Runs the query on a reader connection and blocks until its rows come back as text, so a
    // check sees only what writes have already committed.
    QStringList texts(const std::string& sql) {
        return test::await(
            pool->read([sql](SQLite::Database& db) { return Sql::fetchTexts(db, sql); }));
    }

    QTemporaryDir folder;
    // Atomic because the hook may run on the pool's own threads while the test thread reads the
    // count.
    std::atomic<int> connectionsPrepared = 0;
    std::unique_ptr<DatabasePool> pool;
};

} // namespace

TEST_F(PoolTest, WriteCommitsOnReturnAndRollsBackOnThrow) {
    test::await(pool->write([](SQLite::Database& db) {
        Sql::execute(db, "INSERT INTO value (text) VALUES (?)", {QString("kept")});
    }));
    // The task is kept and awaited separately so the check can show that the work's own exception
    // type comes through unwrapped, and that its "dropped" row is undone.
    auto failing = pool->write([](SQLite::Database& db) -> int {
        Sql::execute(db, "INSERT INTO value (text) VALUES (?)", {QString("dropped")});
        throw std::out_of_range("work failed");
    });
    EXPECT_THROW(test::await(std::move(failing)), std::out_of_range); // the work's own exception
    // A failing statement raises DatabaseError and also undoes the earlier insert made in the same
    // work.
    EXPECT_THROW(test::await(pool->write([](SQLite::Database& db) {
                     Sql::execute(db, "INSERT INTO value (text) VALUES (?)", {QString("dropped")});
                     Sql::execute(db, "INSERT INTO nowhere VALUES (1)");
                 })),
                 DatabaseError);
    // Only the first write's row remains, so both failed writes were rolled back in full.
    EXPECT_EQ(texts("SELECT text FROM value"), QStringList{"kept"});
}

TEST_F(PoolTest, ValuesAreBoundNotSpliced) {
    const QString hostile = "'); DROP TABLE value; --";
    // The explicit length keeps all three bytes, including the leading NUL and the 0xff byte.
    const QByteArray bytes("\0\x01\xff", 3);
    test::await(pool->write([&](SQLite::Database& db) {
        Sql::execute(db, "INSERT INTO value (text, data) VALUES (?, ?)", {hostile, bytes});
    }));
    // The text comes back verbatim and the table still exists, so it was bound as a value and not
    // spliced into the SQL.
    EXPECT_EQ(texts("SELECT text FROM value"), QStringList{hostile});
    EXPECT_EQ(texts("SELECT hex(data) FROM value"), QStringList{"0001FF"});
}

TEST_F(PoolTest, ResumesOnTheCallersThread) {
    QThread* const caller = QThread::currentThread();
    QThread* worker = nullptr;
    QThread* resumed = nullptr;
    // The lambda coroutine is called at once and its task awaited: worker records the thread that
    // ran the work, and resumed records the thread that continued after co_await.
    test::await([&]() -> QCoro::Task<void> {
        auto noteThread = [&](SQLite::Database&) { worker = QThread::currentThread(); };
        co_await pool->write(std::move(noteThread));
        resumed = QThread::currentThread();
    }());
    EXPECT_NE(worker, caller);
    EXPECT_EQ(resumed, caller);
}

TEST_F(PoolTest, ConnectionsAreConfiguredAndReadersCannotWrite) {
    EXPECT_EQ(texts("PRAGMA journal_mode"), QStringList{"wal"});
    EXPECT_EQ(texts("PRAGMA foreign_keys"), QStringList{"1"});
    EXPECT_EQ(texts("PRAGMA synchronous"), QStringList{"1"}); // NORMAL, through the hook
    EXPECT_EQ(connectionsPrepared, 2);                        // the writer and one reader
    // A reader connection refuses an INSERT, and the refusal comes out as DatabaseError.
    EXPECT_THROW(test::await(pool->read([](SQLite::Database& db) {
                     Sql::execute(db, "INSERT INTO value (text) VALUES ('x')");
                 })),
                 DatabaseError);
}

TEST_F(PoolTest, FiveReadersRunAtOnceBesideTheWriter) {
    // Each read waits until all five are inside at the same moment; fewer readers would time out.
    std::latch allInside(5);
    std::atomic<int> met = 0;
    std::vector<QCoro::Task<int>> reads;
    for (int i = 0; i < 5; ++i) {
        // Each read counts down, then polls for up to 10 seconds until the latch opens. met counts
        // only reads that saw all five inside, so a pool that ran reads one at a time would leave
        // met below 5.
        reads.push_back(pool->read([&](SQLite::Database& db) {
            allInside.count_down();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!allInside.try_wait() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            met += allInside.try_wait() ? 1 : 0;
            return Sql::fetchTexts(db, "SELECT count(*) FROM value").first().toInt();
        }));
    }
    // A write commits while the readers hold their snapshots.
    test::await(pool->write(
        [](SQLite::Database& db) { Sql::execute(db, "INSERT INTO value VALUES ('w', NULL)"); }));
    // The readers are awaited only after the write, so the write committed while all five were
    // still open.
    for (auto& read : reads) {
        test::await(std::move(read));
    }
    EXPECT_EQ(met, 5);
    // Six connections: the writer from SetUp plus one reader for each of the five concurrent
    // reads.
    EXPECT_EQ(connectionsPrepared, 6);
}

// Opening 4096 bytes of 'x' must throw from the constructor, with both the path and SQLite's
// reason in the message.
TEST(DatabasePoolOpeningTest, GarbageFileFailsWithPathAndReason) {
    QTemporaryDir folder;
    const QString path = folder.filePath("garbage.sqlite");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        // The empty braces give a default Configuration, which has no preparation hook.
        DatabasePool pool(path, {});
        FAIL() << "opening garbage must fail";
    } catch (const DatabaseError& error) {
        const QString text = error.what();
        EXPECT_TRUE(text.contains(path)) << error.what();
        EXPECT_TRUE(text.contains("not a database")) << error.what();
    }
}

TEST_F(PoolTest, AReaderKeepsASmallCacheAndGivesALargeOneBack) {
    // 6 MiB of rows: more than an idle reader may keep, less than one read may use.
    test::await(pool->write([](SQLite::Database& db) {
        // 1500 rows of 4000 characters each come to 6,000,000 characters of text, cycling through
        // the letters a to z.
        for (int i = 0; i < 1500; ++i) {
            Sql::execute(db, "INSERT INTO value (text) VALUES (?)",
                         {SqlValue(QString(4000, QChar(u'a' + i % 26)))});
        }
    }));
    const auto cacheUsed = [](SQLite::Database& db) {
        int used = 0;
        int highWater = 0;
        // Reports the bytes of page cache this connection currently uses. The final 0 leaves the
        // high-water mark unreset.
        sqlite3_db_status(db.getHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highWater, 0);
        return used;
    };
    const auto readAllThenMeasure = [&](SQLite::Database& db) {
        Sql::fetchTexts(db, "SELECT text FROM value ORDER BY text");
        return cacheUsed(db);
    };
    // A full sorted scan pushes the reader's cache above 4 MiB. The next read, which measures
    // before touching any table, must find at most 2 MiB left.
    EXPECT_GT(test::await(pool->read(readAllThenMeasure)), 4 * 1024 * 1024);
    EXPECT_LE(test::await(pool->read(cacheUsed)), 2 * 1024 * 1024);

    // A small read leaves its pages cached for the next one.
    test::await(pool->write([](SQLite::Database& db) { Sql::execute(db, "DELETE FROM value"); }));
    test::await(
        pool->read([](SQLite::Database& db) { Sql::fetchTexts(db, "SELECT * FROM value"); }));
    // After the table is emptied, a small read's pages stay cached, so the next read finds a
    // nonzero cache.
    EXPECT_GT(test::await(pool->read(cacheUsed)), 0);
}

TEST_F(PoolTest, StatementsArePreparedOncePerConnectionAndStartCleanEachTime) {
    const std::string insert = "INSERT INTO value (text, data) VALUES (?, ?)";
    // Walks every statement currently prepared on the connection with sqlite3_next_stmt and counts
    // them.
    const auto statementsOn = [](SQLite::Database& db) {
        int count = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db.getHandle(), nullptr); s;
             s = sqlite3_next_stmt(db.getHandle(), s)) {
            ++count;
        }
        return count;
    };
    int kept = 0;
    for (int n = 0; n < 3; ++n) {
        // Three writes on the writer connection. Only the last count is kept, and it stays 3 only
        // if the statements are reused instead of piling up.
        kept = test::await(pool->write([&](SQLite::Database& db) {
            // The second value is bound only the first time: a kept statement must not keep it.
            Sql::execute(db, insert,
                         n == 0 ? QList<SqlValue>{QString("first"), QByteArray("bytes")}
                                : QList<SqlValue>{QString::number(n)});
            return statementsOn(db);
        }));
    }
    EXPECT_EQ(kept, 3); // the insert, and the transaction's BEGIN and COMMIT, once each
    // Rows 1 and 2 have NULL data, so the reused insert did not keep the blob bound on its first
    // run.
    EXPECT_EQ(texts("SELECT text FROM value WHERE data IS NULL"), (QStringList{"1", "2"}));
    // Readers see each commit: a kept read statement does not hold on to an old snapshot.
    for (int n = 0; n < 3; ++n) {
        // The count starts at 3 (the three inserts above) and rises by one after each write.
        EXPECT_EQ(texts("SELECT COUNT(*) FROM value"), QStringList{QString::number(3 + n)});
        test::await(pool->write(
            [&](SQLite::Database& db) { Sql::execute(db, insert, {QString("more")}); }));
    }
    // Outside a pool's work, a statement is prepared for the one call and goes with it.
    pool->writeWithoutTransaction([&](SQLite::Database& db) {
        // Counts before and after a call made outside the pool's transactional work, so any
        // statement that call prepares must be gone when it returns.
        const int before = statementsOn(db);
        Sql::execute(db, "DELETE FROM value WHERE text = ?", {QString("more")});
        EXPECT_EQ(statementsOn(db), before);
    });
}
