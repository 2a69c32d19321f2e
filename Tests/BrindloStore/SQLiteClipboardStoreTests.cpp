/*
 * Exercises SQLiteClipboardStore against a real database in a temporary folder: each test gets a
 * fresh folder and a store opened on its "Brindlo" subfolder, and it can reopen that store with
 * another inline limit or to check what persists. The fixture's helpers block on each asynchronous
 * store call through test::await, so results, and thrown DatabaseError or StoreError, arrive
 * directly in the test body. The sql helper opens a second connection on the same folder to
 * inspect tables or add triggers behind the store's back. The tests cover where payload bytes
 * live, duplicates, failed writes, pin and last-use ordering, trimming, deletion, which blob paths
 * are refused, the orphan sweep, malformed rows, and created dates after the clock was set back.
 */
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QTemporaryDir>

#include "Support/Await.hpp"

#include <gtest/gtest.h>

using namespace brindlo;
using namespace brindlo::storetest;

namespace {

// The shared inline limit; the first test shows a payload of limit - 1 bytes staying in the
// database and one of exactly limit bytes moving to a blob file.
constexpr std::int64_t limit = ClipPayload::inlineByteLimit;

class StoreTest : public ::testing::Test {
protected:
    // The store folder is a subfolder of the temporary directory, so a test can place files beside
    // it, such as outside.txt, and check that the store never touches them.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        directory = folder.filePath("Brindlo");
        open(limit);
    }

    // The previous store is destroyed before the new one is constructed on the same directory, so
    // two store objects never hold it at the same time.
    void open(std::int64_t inlineByteLimit) {
        store.reset();
        store = std::make_unique<SQLiteClipboardStore>(directory, inlineByteLimit);
    }

    // Each helper waits for the store's asynchronous result, so an exception from the store is
    // thrown right here, which is what the EXPECT_THROW checks depend on.
    QList<ClipItem> items() { return test::await(store->items()); }
    ClipItem insert(const ClipItem& item, QList<ClipPayload> payloads = {}) {
        return test::await(store->insert(item, std::move(payloads)));
    }
    QList<ClipPayload> payloads(const QUuid& id) { return test::await(store->payloads(id)); }
    QByteArray data(const ClipPayload& payload) { return test::await(store->data(payload)); }
    std::int64_t count() { return test::await(store->count()); }
    void trim(std::int64_t to) { test::await(store->trim(to)); }

    // Runs on its own connection and collects column 0 of every row as text; a statement that
    // returns no rows, such as CREATE TRIGGER, yields an empty list.
    QStringList sql(const std::string& statement) {
        SQLite::Database db = openDatabase(directory);
        SQLite::Statement query(db, statement);
        QStringList rows;
        while (query.executeStep()) {
            rows.append(QString::fromStdString(query.getColumn(0).getString()));
        }
        return rows;
    }

    QTemporaryDir folder;
    QString directory;
    std::unique_ptr<SQLiteClipboardStore> store;
};

// hashedItem uses the given name as the content hash, so this list shows the listing order by
// name.
QStringList hashes(const QList<ClipItem>& items) {
    QStringList list;
    for (const ClipItem& item : items)
        list.append(item.contentHash);
    return list;
}

} // namespace

// Each case reopens the same folder with its own limit and stores one payload. The results put a
// payload in a file when its size is at least the limit: 0 bytes under a limit of 1 stays inline,
// while 0 bytes under a limit of 0 or -1 goes to a file.
TEST_F(StoreTest, InlineLimitDecidesWhereBytesLive) {
    struct Case {
        std::int64_t inlineByteLimit;
        qsizetype size;
        bool inFile;
    };
    const Case cases[] = {
        {limit, limit - 1, false},
        {limit, limit, true},
        {limit, 0, false},
        {1, 0, false},
        {0, 0, true},
        {-1, 0, true},
    };
    // Reopening keeps earlier cases' items, so every case needs a new hash; a repeated hash would
    // count as a duplicate and its payload would be dropped.
    int n = 0;
    for (const Case& c : cases) {
        open(c.inlineByteLimit);
        const ClipItem item = hashedItem(QString("case%1").arg(n++));
        const QByteArray bytes(c.size, 'x');
        insert(item, {inlinePayload(item, bytes)});
        const QList<ClipPayload> stored = payloads(item.id);
        ASSERT_EQ(stored.size(), 1);
        // A non-null filePath marks bytes stored in a blob file; either way data() must return the
        // same bytes.
        EXPECT_EQ(stored[0].storage.filePath() != nullptr, c.inFile)
            << c.inlineByteLimit << " " << c.size;
        EXPECT_EQ(data(stored[0]), bytes);
        const auto url = test::await(store->fileURL(stored[0]));
        EXPECT_EQ(url.has_value(), c.inFile);
        // Stored blobs are named after the payload's id in canonical text under blobs/, resolve to
        // a path inside the store folder, and are readable and writable by the owner alone (mode
        // 0600).
        if (c.inFile) {
            EXPECT_EQ(*stored[0].storage.filePath(),
                      "blobs/" + Uuid::canonicalText(stored[0].id) + ".blob");
            EXPECT_EQ(url->toLocalFile(), directory + "/" + *stored[0].storage.filePath());
            EXPECT_EQ(modeOf(url->toLocalFile()), 0600);
        }
    }
}

// Inserted as text, html, file and read back as html, png, utf8 text, which is their order by type
// string.
TEST_F(StoreTest, PayloadsAreReadInTypeOrderWithTheirOwnItemID) {
    const ClipItem item = hashedItem("h");
    const ClipPayload html = inlinePayload(item, "<p>x</p>", "public.html");
    const ClipPayload text = inlinePayload(item, "x", "public.utf8-plain-text");
    // A payload that already names a path is stored with that path; the store writes no blob for
    // it, as the next check confirms.
    const ClipPayload file = filePayload(item, "blobs/elsewhere.blob", "public.png");
    insert(item, {text, html, file});
    EXPECT_EQ(payloads(item.id), (QList<ClipPayload>{html, file, text}));
    EXPECT_TRUE(blobFiles(directory).isEmpty()); // a file payload keeps its path; nothing written
    // An unknown item id yields an empty list rather than an error.
    EXPECT_EQ(payloads(QUuid::createUuid()), QList<ClipPayload>{});

    const ClipItem bare = hashedItem("bare");
    EXPECT_EQ(insert(bare), bare);
    EXPECT_EQ(payloads(bare.id), QList<ClipPayload>{});
    EXPECT_EQ(items().size(), 2);
}

// The second copy shares the hash "same" but has another id, dates and title; only lastUsedAt 9
// from it survives.
TEST_F(StoreTest, DuplicateOnlyMovesLastUseAndLeavesNoFiles) {
    ClipItem first = hashedItem("same", 1, 1);
    first.title = "First";
    insert(first, {inlinePayload(first, QByteArray(limit, 'a'))});
    test::await(store->setPinned(true, first.id));
    const ClipItem pinned = items().first();
    const QStringList filesBefore = blobFiles(directory);

    ClipItem again = hashedItem("same", 5, 9);
    again.title = "Second";
    // Names the first item's own blob file; if the duplicate's dropped payloads were removed by
    // path, this file would vanish, which the file list and data checks below would catch.
    const ClipPayload keptPath = filePayload(again, "blobs/" + filesBefore.first());
    const ClipItem stored = insert(again, {inlinePayload(again, QByteArray(limit, 'b')), keptPath});

    ClipItem expected = pinned;
    expected.lastUsedAt = Timestamp{9};
    EXPECT_EQ(stored, expected); // id, createdAt, title and pin state stay
    EXPECT_EQ(items(), QList<ClipItem>{expected});
    EXPECT_EQ(payloads(first.id).size(), 1);
    EXPECT_EQ(payloads(again.id), QList<ClipPayload>{});
    EXPECT_EQ(blobFiles(directory), filesBefore);
    EXPECT_EQ(data(payloads(first.id).first()), QByteArray(limit, 'a'));
}

TEST_F(StoreTest, ReinsertingTheSamePayloadsKeepsTheStoredFile) {
    // Deleting the duplicate's files by path would remove the stored payload's file too.
    const ClipItem item = hashedItem("h");
    // The second insert is a duplicate with the very same payload ids; the stored file stays
    // readable and the sweep finds no orphan, so that write left no extra file either.
    const QList<ClipPayload> sent{inlinePayload(item, QByteArray(limit, 'z'))};
    insert(item, sent);
    EXPECT_EQ(insert(item, sent).id, item.id);
    EXPECT_EQ(data(payloads(item.id).first()), QByteArray(limit, 'z'));
    EXPECT_EQ(test::await(store->collectGarbage()), 0);
}

TEST_F(StoreTest, AnInsertionThatDoesNotCommitNeverReplacesAStoredBlob) {
    const ClipItem stored = hashedItem("stored");
    insert(stored, {inlinePayload(stored, QByteArray(limit, 's'))});
    const ClipPayload payload = payloads(stored.id).first();

    // The same payload id with other bytes: once under a new item (the primary key refuses it),
    // once under a copy of the stored content (a duplicate, whose payloads are dropped).
    const ClipItem newItem = hashedItem("new");
    // Blob files are named by payload id, so both attempts below would write to the same path as
    // the stored blob.
    ClipPayload reused = inlinePayload(newItem, QByteArray(limit, 'n'));
    reused.id = payload.id;
    // The payload table refuses the repeated id, so the whole insertion throws.
    EXPECT_THROW(insert(newItem, {reused}), DatabaseError);
    const ClipItem copy = hashedItem("stored", 2, 2);
    reused.itemID = copy.id;
    EXPECT_EQ(insert(copy, {reused}).id, stored.id);

    // The original bytes and a single file named for the payload id remain, so neither attempt
    // replaced the stored blob.
    EXPECT_EQ(data(payload), QByteArray(limit, 's'));
    EXPECT_EQ(blobFiles(directory), QStringList{Uuid::canonicalText(payload.id) + ".blob"});
    EXPECT_EQ(test::await(store->collectGarbage()), 0);
}

// Two insertions that fail on database constraints must leave no rows and no blob files behind.
TEST_F(StoreTest, FailedInsertionLeavesDatabaseAndFolderAsTheyWere) {
    const ClipItem stored = hashedItem("one");
    insert(stored, {inlinePayload(stored, QByteArray(limit, 's'))});
    const QStringList files = blobFiles(directory);

    ClipItem sameID = hashedItem("two");
    sameID.id = stored.id; // primary key taken under another hash
    EXPECT_THROW(insert(sameID, {inlinePayload(sameID, QByteArray(limit, 'x'))}), DatabaseError);

    const ClipItem strayPayload = hashedItem("three");
    ClipPayload foreign = inlinePayload(strayPayload, QByteArray(limit, 'y'));
    foreign.itemID = QUuid::createUuid(); // names no item: foreign key
    EXPECT_THROW(insert(strayPayload, {foreign}), DatabaseError);

    EXPECT_EQ(blobFiles(directory), files);
    EXPECT_EQ(count(), 1);
    // Counted through a separate connection, so rows the store may have written and not rolled
    // back would show here.
    EXPECT_EQ(sql("SELECT count(*) FROM payload"), QStringList{"1"});
}

// Unpinned items sort by last use, newest first: a (3), c (2), b (1), while the p items, last used
// at 4 to 6, come before them.
TEST_F(StoreTest, ListsPinsFirstThenByLastUse) {
    insert(hashedItem("a", 1, 3));
    insert(hashedItem("b", 2, 1));
    insert(hashedItem("c", 3, 2));
    const ClipItem p1 = insert(hashedItem("p1", 4, 4));
    const ClipItem p2 = insert(hashedItem("p2", 5, 5));
    const ClipItem p3 = insert(hashedItem("p3", 6, 6));
    EXPECT_EQ(hashes(items()), (QStringList{"p3", "p2", "p1", "a", "c", "b"}));

    // Pinning stamps the clock, so p1's pinnedAt must be at least this time, far later than p2's
    // explicit 100; pinned items sort by pinnedAt, newest first, with p3's missing date last.
    const double before = Timestamp::now().secondsSince1970;
    test::await(store->setPinned(true, p1.id));
    test::await(store->setPinned(true, p2.id));
    test::await(store->setPinned(true, p3.id));
    test::await(store->setPinnedAt(Timestamp{100}, p2.id));
    test::await(store->setPinnedAt(std::nullopt, p3.id)); // stays pinned, after dated pins
    const QList<ClipItem> listed = items();
    EXPECT_EQ(hashes(listed), (QStringList{"p1", "p2", "p3", "a", "c", "b"}));
    EXPECT_GE(listed[0].pinnedAt->secondsSince1970, before);
    EXPECT_EQ(listed[1].pinnedAt, Timestamp{100});
    EXPECT_TRUE(listed[2].isPinned);
    EXPECT_EQ(listed[2].pinnedAt, std::nullopt);

    // Pinning again stamps a new time; unpinning clears it.
    test::await(store->setPinned(true, p2.id));
    EXPECT_GT(items()[0].pinnedAt->secondsSince1970, 100);
    EXPECT_EQ(items()[0].id, p2.id);
    test::await(store->setPinned(false, p2.id));
    // The concatenation shows pinnedAt as NULL and isPinned as 0, so unpinning clears both
    // columns.
    EXPECT_EQ(sql("SELECT ifnull(pinnedAt, 'NULL') || isPinned FROM item WHERE contentHash = 'p2'"),
              QStringList{"NULL0"});
}

// older gets a pin date of 100 without being pinned, and both stores must still list it after
// recent by last use, 3 after 5.
TEST_F(StoreTest, APinDateOnAnUnpinnedItemDoesNotMoveIt) {
    // The interface lists unpinned items by last use alone, as the in-memory store does.
    InMemoryClipboardStore memory;
    const ClipItem recent = hashedItem("recent", 1, 5);
    const ClipItem older = hashedItem("older", 2, 3);
    const ClipItem pinned = hashedItem("pinned", 3, 1);
    for (ClipboardStoring* each :
         {static_cast<ClipboardStoring*>(store.get()), static_cast<ClipboardStoring*>(&memory)}) {
        for (const ClipItem& item : {recent, older, pinned}) {
            test::await(each->insert(item, {}));
        }
        test::await(each->setPinned(true, pinned.id));
        test::await(each->setPinnedAt(Timestamp{100}, older.id));
    }
    EXPECT_EQ(hashes(test::await(memory.items())), (QStringList{"pinned", "recent", "older"}));
    EXPECT_EQ(hashes(items()), hashes(test::await(memory.items())));
}

// None of these calls throws for an unknown id, and the listing stays equal to the one taken
// before.
TEST_F(StoreTest, UnknownIDsChangeNothing) {
    const ClipItem item = hashedItem("h");
    insert(item, {inlinePayload(item, "x")});
    const QList<ClipItem> before = items();
    const QUuid unknown = QUuid::createUuid();
    test::await(store->setPinned(true, unknown));
    test::await(store->setPinnedAt(Timestamp{5}, unknown));
    test::await(store->deleteItem(unknown));
    EXPECT_EQ(items(), before);
}

// The repeated "1" keeps its createdAt of 1 and only moves its last use to 4, so trimming by
// creation date removes it first despite its recent use.
TEST_F(StoreTest, TrimKeepsTheNewestCreatedUnpinnedItems) {
    const ClipItem first = hashedItem("1", 1, 1);
    insert(first, {inlinePayload(first, QByteArray(limit, '1'))});
    insert(hashedItem("2", 2, 2));
    const ClipItem third = hashedItem("3", 3, 3);
    insert(third, {inlinePayload(third, QByteArray(limit, '3'))});
    insert(hashedItem("1", 9, 4)); // a later copy of the first moves only its last use
    const ClipItem pinned = insert(hashedItem("pin", 0, 0));
    test::await(store->setPinned(true, pinned.id));

    // Only unpinned items count toward the limit: with three unpinned and one pinned, trims to 3
    // and 4 remove nothing and count stays 4.
    trim(3);
    trim(4);
    EXPECT_EQ(count(), 4);
    // Removes "1", the oldest created, along with its blob; "3" keeps its file and the listing
    // shows pin, 3, 2.
    trim(2);
    EXPECT_EQ(hashes(items()), (QStringList{"pin", "3", "2"}));
    EXPECT_EQ(blobFiles(directory),
              QStringList{Uuid::canonicalText(payloads(third.id).first().id) + ".blob"});

    // A limit of 0 or below removes every unpinned item, including the one just added; the pinned
    // item always stays.
    for (const std::int64_t to : {std::int64_t(0), std::int64_t(-7)}) {
        insert(hashedItem(QString("again%1").arg(to)));
        trim(to);
        EXPECT_EQ(hashes(items()), QStringList{"pin"});
    }
    EXPECT_TRUE(blobFiles(directory).isEmpty());
}

// Trimming to 2 after adding "new" (created 3) removes "old" (created 1) and its blob in the same
// call.
TEST_F(StoreTest, InsertAndTrimTrimsInOneWriteAndAFailedTrimKeepsTheItem) {
    const ClipItem old = hashedItem("old", 1, 1);
    insert(old, {inlinePayload(old, QByteArray(limit, 'o'))});
    insert(hashedItem("mid", 2, 2));

    const ClipItem fresh = hashedItem("new", 3, 3);
    EXPECT_EQ(test::await(store->insertAndTrim(fresh, {}, 2)).id, fresh.id);
    EXPECT_EQ(hashes(items()), (QStringList{"new", "mid"}));
    EXPECT_TRUE(blobFiles(directory).isEmpty());
    // A duplicate is trimmed after as well; what its write stored again stays, though created
    // before the rest.
    EXPECT_NE(test::await(store->insertAndTrim(hashedItem("mid", 4, 4), {}, 1)).id, fresh.id);
    EXPECT_EQ(hashes(items()), QStringList{"mid"});

    // The trigger aborts every deletion from item, so the trim part of the next call fails.
    sql("CREATE TRIGGER keepItems BEFORE DELETE ON item BEGIN SELECT RAISE(ABORT, 'kept'); END");
    const ClipItem last = hashedItem("last", 5, 5);
    // The call throws DatabaseError, yet the new item, its payload and its single blob file stay
    // stored.
    EXPECT_THROW(
        test::await(store->insertAndTrim(last, {inlinePayload(last, QByteArray(limit, 'l'))}, 0)),
        DatabaseError);
    EXPECT_EQ(hashes(items()), (QStringList{"last", "mid"}));
    EXPECT_EQ(data(payloads(last.id).first()), QByteArray(limit, 'l'));
    EXPECT_EQ(blobFiles(directory).size(), 1);
}

// "gone" has one payload at the limit and one small one, so only the first gets a file: three
// files in all.
TEST_F(StoreTest, DeleteAndClearTakeTheirBlobFiles) {
    const ClipItem kept = hashedItem("kept");
    insert(kept, {inlinePayload(kept, QByteArray(limit, 'k'))});
    test::await(store->setPinned(true, kept.id));
    const ClipItem loose = hashedItem("loose");
    insert(loose, {inlinePayload(loose, QByteArray(limit, 'l'))});
    const ClipItem gone = hashedItem("gone");
    insert(gone, {inlinePayload(gone, QByteArray(limit, 'g')), inlinePayload(gone, "small")});
    EXPECT_EQ(blobFiles(directory).size(), 3);

    // Deleting an item removes its blob file and both of its payload rows, leaving 2 rows.
    test::await(store->deleteItem(gone.id));
    EXPECT_EQ(blobFiles(directory).size(), 2);
    EXPECT_EQ(sql("SELECT count(*) FROM payload"), QStringList{"2"});

    // clear(false) removes unpinned items and their files; clear(true) also removes pinned ones.
    test::await(store->clear(false));
    EXPECT_EQ(hashes(items()), QStringList{"kept"});
    EXPECT_EQ(blobFiles(directory),
              QStringList{Uuid::canonicalText(payloads(kept.id).first().id) + ".blob"});
    test::await(store->clear(false)); // only pinned items: nothing changes
    EXPECT_EQ(count(), 1);

    test::await(store->clear(true));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(sql("SELECT count(*) FROM payload"), QStringList{"0"});
    EXPECT_TRUE(blobFiles(directory).isEmpty());
    // After clear(true) the same item is no longer a duplicate, so it is stored with its own id.
    EXPECT_EQ(insert(kept).id, kept.id); // stored again as new
}

// Removes the blob file behind the store's back.
TEST_F(StoreTest, MissingBlobIsUnavailableButKeepsItsLocation) {
    const ClipItem item = hashedItem("h");
    insert(item, {inlinePayload(item, QByteArray(limit, 'x'))});
    const ClipPayload payload = payloads(item.id).first();
    ASSERT_TRUE(QFile::remove(directory + "/" + *payload.storage.filePath()));
    try {
        data(payload);
        FAIL() << "a missing blob cannot be read";
    } catch (const StoreError& error) {
        // The error carries the relative path of the missing file.
        EXPECT_EQ(error.relativePath(), *payload.storage.filePath());
    }
    // fileURL still returns the location even though the file is gone.
    EXPECT_EQ(test::await(store->fileURL(payload))->toLocalFile(),
              directory + "/" + *payload.storage.filePath());
}

// outside.txt lies in the parent of the store folder, so "../outside.txt" points at it from the
// store folder.
TEST_F(StoreTest, BlobPathsThatLeaveTheDataFolderAreNeverFollowed) {
    QFile outside(folder.filePath("outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep me");
    outside.close();
    // A relative path that climbs out, one that climbs out through blobs/, an absolute path and an
    // empty path: each is stored, refused for reading and for a URL, and left alone on deletion.
    for (const QString& path : {QString("../outside.txt"), QString("blobs/../../outside.txt"),
                                outside.fileName(), QString()}) {
        const ClipItem item = hashedItem("escape" + path);
        const ClipPayload payload = filePayload(item, path);
        insert(item, {payload});
        EXPECT_THROW(data(payload), StoreError) << path.toStdString();
        EXPECT_EQ(test::await(store->fileURL(payload)), std::nullopt);
        test::await(store->deleteItem(item.id));
        EXPECT_TRUE(outside.exists()) << path.toStdString();
    }
}

TEST_F(StoreTest, OnlyPathsTheStoreWritesAreReadHandedOutOrDeleted) {
    // Real files are placed where several refused paths point, so a refusal is tested against an
    // existing file and not a missing one.
    writeFile(directory + "/blobs/kept.blob", "kept");
    ASSERT_TRUE(QDir().mkpath(directory + "/blobs/sub"));
    writeFile(directory + "/blobs/sub/nested.blob", "nested");
    writeFile(directory + "/elsewhere.blob", "elsewhere");
    // Each spelling is refused, including three non-canonical ones that would reach the existing
    // blobs/kept.blob, the database file and its WAL file, and a nested blob.
    const QStringList refused{"brindlo.sqlite",
                              "brindlo.sqlite-wal",
                              "blobs",
                              "blobs/",
                              "blobs/.",
                              "blobs/..",
                              "./blobs/kept.blob",
                              "blobs//kept.blob",
                              "blobs/./kept.blob",
                              "blobs/sub/nested.blob",
                              "elsewhere.blob"};
    for (const QString& path : refused) {
        const ClipItem item = hashedItem("path " + path);
        const ClipPayload payload = filePayload(item, path);
        insert(item, {payload});
        EXPECT_THROW(data(payload), StoreError) << path.toStdString();
        EXPECT_EQ(test::await(store->fileURL(payload)), std::nullopt) << path.toStdString();
        test::await(store->deleteItem(item.id));
    }
    // Deleting the items above removed none of these files.
    EXPECT_TRUE(QFile::exists(directory + "/brindlo.sqlite"));
    EXPECT_TRUE(QFile::exists(directory + "/blobs/kept.blob"));
    EXPECT_TRUE(QFile::exists(directory + "/blobs/sub/nested.blob"));
    EXPECT_TRUE(QFile::exists(directory + "/elsewhere.blob"));

    // The history is still there after the next start.
    const ClipItem later = hashedItem("later");
    insert(later);
    open(limit);
    EXPECT_EQ(items(), QList<ClipItem>{later});
}

// An empty store sweeps nothing; two stray files in blobs/, one without the .blob suffix, are both
// counted and removed while the referenced blob stays readable.
TEST_F(StoreTest, SweepCountsOrphansAndSparesReferencedFiles) {
    EXPECT_EQ(test::await(store->collectGarbage()), 0);
    const ClipItem item = hashedItem("h");
    insert(item, {inlinePayload(item, QByteArray(limit, 'x'))});
    writeFile(directory + "/blobs/left-by-a-failed-deletion.blob", "o");
    writeFile(directory + "/blobs/.hidden", "o");
    EXPECT_EQ(test::await(store->collectGarbage()), 2);
    EXPECT_EQ(blobFiles(directory).size(), 1);
    // A second sweep finds nothing, so the first removed every orphan it counted.
    EXPECT_EQ(test::await(store->collectGarbage()), 0);
    EXPECT_EQ(data(payloads(item.id).first()), QByteArray(limit, 'x'));
}

TEST_F(StoreTest, SweepSparesTheFilesOfAnInsertionInProgress) {
    // Another connection holds the write lock, so the insertion waits with its file written.
    SQLite::Database blocker = openDatabase(directory);
    // Holds the write lock on a separate connection, so the store's insertion cannot commit yet.
    blocker.exec("BEGIN IMMEDIATE");
    const ClipItem item = hashedItem("h");
    // The insertion is started and not awaited; its blob file is already on disk while it waits
    // for the lock.
    auto insertion = store->insert(item, {inlinePayload(item, QByteArray(limit, 'x'))});

    // The sweep runs while the row is not yet committed, and still returns 0 and leaves the file.
    EXPECT_EQ(test::await(store->collectGarbage()), 0);
    EXPECT_EQ(blobFiles(directory).size(), 1);

    // Releasing the lock lets the pending insertion finish with its blob intact.
    blocker.exec("ROLLBACK");
    EXPECT_EQ(test::await(std::move(insertion)).id, item.id);
    EXPECT_EQ(data(payloads(item.id).first()), QByteArray(limit, 'x'));
    EXPECT_EQ(test::await(store->collectGarbage()), 0);
}

// Rows are written directly with SQL: an upper-case id of kind "video", a text id that is no UUID,
// and a pinned lower-case UUID.
TEST_F(StoreTest, RowsTheModelCannotHoldAreCountedButNotListed) {
    insert(hashedItem("ok"));
    const QString lowerID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    {
        SQLite::Database db = openDatabase(directory);
        SQLite::Statement add(
            db, "INSERT INTO item (id, contentHash, kind, createdAt, lastUsedAt, isPinned, "
                "title, searchText, byteSize) VALUES (?, ?, ?, 1, 1, ?, 't', 's', 1)");
        const std::pair<QString, QString> rows[] = {
            {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), "video"},
            {"not-a-uuid", "text"},
            {lowerID, "text"},
        };
        int n = 0;
        for (const auto& [id, kind] : rows) {
            add.bind(1, id.toStdString());
            add.bind(2, "odd" + std::to_string(n++));
            add.bind(3, kind.toStdString());
            // Only the lower-case row is pinned, and pinnedAt stays NULL for it.
            add.bind(4, id == lowerID ? 1 : 0);
            add.exec();
            add.reset();
        }
    }
    // count covers every row in the table, while items returns only "ok" and the lower-case row,
    // first because it is pinned.
    EXPECT_EQ(count(), 4);
    const QList<ClipItem> listed = items();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, *Uuid::parse(lowerID)); // pinned, and listed despite the lower case
    EXPECT_EQ(listed[0].pinnedAt, std::nullopt);

    // Lookups bind the upper-case text and miss the row.
    test::await(store->deleteItem(listed[0].id));
    test::await(store->setPinned(false, listed[0].id));
    EXPECT_EQ(count(), 4);
    EXPECT_TRUE(items()[0].isPinned);
}

TEST_F(StoreTest, HistorySurvivesReopening) {
    // Fractional dates 1.25 and 2.5 must come back exactly after a reopen.
    const ClipItem item = hashedItem("h", 1.25, 2.5);
    insert(item, {inlinePayload(item, QByteArray(limit, 'x')), inlinePayload(item, "small")});
    const QList<ClipPayload> stored = payloads(item.id);
    open(limit);
    EXPECT_EQ(items(), QList<ClipItem>{item});
    EXPECT_EQ(payloads(item.id), stored);
    // The migrations table holds the single identifier v1, so reopening did not record the
    // migration again.
    EXPECT_EQ(sql("SELECT identifier FROM brindlo_migrations"), QStringList{"v1"});
}

// The same operations through a ClipboardStoring reference; trim(0) removes the only, unpinned,
// item.
TEST_F(StoreTest, WorksThroughTheInterface) {
    ClipboardStoring& interface = *store;
    const ClipItem item = hashedItem("h");
    EXPECT_EQ(test::await(interface.insert(item, {inlinePayload(item, "x")})), item);
    EXPECT_EQ(test::await(interface.items()), QList<ClipItem>{item});
    test::await(interface.trim(0));
    EXPECT_EQ(test::await(interface.items()), QList<ClipItem>{});
}

// Creation dates in listing order, for the clock test's check that creation dates fall in the same
// order as the listing.
QList<double> createdTimes(const QList<ClipItem>& items) {
    QList<double> times;
    for (const ClipItem& item : items)
        times.append(item.createdAt.secondsSince1970);
    return times;
}

// After the clock was set back, a new copy would be dated before every stored item, and the next
// copy's trim would take it. Dated just after the newest instead, every copy is kept and the
// items dated ahead go first; the stores find that newest again after it is removed or reopened.
TEST(StoreClockSetBack, NewCopiesAreKeptAndTheItemsDatedAheadTrimmedFirst) {
    // Runs the same script against the in-memory store and the SQLite store; only the SQLite one
    // is reopened midway.
    for (const bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "SQLite" : "in memory");
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        std::unique_ptr<ClipboardStoring> store;
        const auto open = [&] {
            store.reset();
            if (persistent) {
                store = std::make_unique<SQLiteClipboardStore>(folder.path(), limit);
            } else {
                store = std::make_unique<InMemoryClipboardStore>();
            }
        };
        open();
        const auto listed = [&] { return hashes(test::await(store->items())); };
        const auto copy = [&](const QString& hash, double now) {
            const ClipItem item = hashedItem(hash, now, now);
            // Every copy is inserted with a trim to 5 unpinned items, and each must be stored
            // under its own id.
            const ClipItem stored = test::await(store->insertAndTrim(item, {}, 5));
            EXPECT_EQ(stored.id, item.id);
            return stored;
        };

        const ClipItem pinned = test::await(store->insert(hashedItem("pinned", 1, 1), {}));
        test::await(store->setPinned(true, pinned.id));
        // ahead is 7300, two hours past the clock's 100; the five copies dated 7300 to 7304 fill
        // the limit.
        constexpr double now = 100, ahead = now + 2 * 3600;
        for (int n = 0; n < 5; ++n) {
            copy(QString("ahead%1").arg(n), ahead + n);
        }

        // Dated 100 to 102, the copies get 7304.001, 7304.002 and 7304.003, 0.001 after the newest
        // each time, and each trim removes the oldest created: ahead0, ahead1, ahead2.
        for (int n = 0; n < 3; ++n) {
            const ClipItem stored = copy(QString("now%1").arg(n), now + n);
            EXPECT_NEAR(stored.createdAt.secondsSince1970, ahead + 4 + 0.001 * (n + 1), 1e-6);
        }
        // Listed by last use, which stays as the clock gave it.
        EXPECT_EQ(listed(), (QStringList{"pinned", "ahead4", "ahead3", "now2", "now1", "now0"}));

        // A duplicate moves only its last use; the next new copy still follows the newest.
        EXPECT_EQ(test::await(store->insertAndTrim(hashedItem("ahead4", now + 3, now + 3), {}, 5))
                      .createdAt,
                  Timestamp{ahead + 4});
        // now3 is created at 7304.004, after the newest, and its trim removes ahead3 (7303).
        copy("now3", now + 4);
        EXPECT_EQ(listed(), (QStringList{"pinned", "now3", "ahead4", "now2", "now1", "now0"}));

        if (persistent) {
            open(); // the newest is read from the file again
        }
        // After the reopen, now4 is created at 7304.005 and removes ahead4 (7304); now5 is created
        // at 7304.006 and removes now0 (7304.001).
        copy("now4", now + 5);
        copy("now5", now + 6);
        EXPECT_EQ(listed(), (QStringList{"pinned", "now5", "now4", "now3", "now2", "now1"}));
        const QList<double> created = createdTimes(test::await(store->items()));
        // The pinned item, first in the list, is skipped; the remaining creation dates fall in
        // listing order.
        EXPECT_TRUE(std::is_sorted(created.cbegin() + 1, created.cend(), std::greater<>()));

        // A duplicate whose trim takes every other unpinned item, the newest too: the next copy
        // is dated after what is left, not after what was removed.
        test::await(store->insertAndTrim(hashedItem("now1", now + 7, now + 7), {}, 1));
        // Only now1, created at 7304.002, is left unpinned, so now6 gets 7304.003 and not
        // 7304.007, which would follow the removed now5.
        EXPECT_EQ(listed(), (QStringList{"pinned", "now1"}));
        EXPECT_NEAR(copy("now6", now + 8).createdAt.secondsSince1970, ahead + 4.003, 1e-6);

        // Once the clock is past every stored item again, copies keep the clock's dates.
        EXPECT_EQ(copy("later", ahead + 60).createdAt, Timestamp{ahead + 60});
        // After "latest" (7370) is deleted the newest is 7360 again, so 7365 is kept rather than
        // becoming 7370.001.
        test::await(store->deleteItem(copy("latest", ahead + 70).id));
        EXPECT_EQ(copy("after deletion", ahead + 65).createdAt, Timestamp{ahead + 65});
    }
}
