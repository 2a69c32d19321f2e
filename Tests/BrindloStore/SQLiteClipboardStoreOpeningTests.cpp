/*
 * Opens SQLiteClipboardStore under failing conditions and checks both the error text the user
 * reads and what is left on disk. Each test gets the path of a Brindlo folder inside a new
 * temporary directory. openingError constructs a store and expects one exception type. Cases that
 * need another user or a mount of their own run BRINDLO_STORE_CHILD as a child process and read
 * its standard output; when the tests run as root, the child first drops to user and group 65534.
 * Other tests damage the database file, delete the folder or its log while the store is open, or
 * fill a small tmpfs.
 */
#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/FileSystemError.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "Support/Await.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace brindlo;
using namespace brindlo::storetest;

namespace {

class OpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Only the path is set here; tests that need the folder to exist create it themselves.
        directory = folder.filePath("Brindlo");
    }

    // The error text of opening the store, which the user gets to read.
    template <typename Error>
    QString openingError() {
        // If the constructor does not throw, the store is destroyed at the end of the try block,
        // the test is marked failed, and an empty string is returned.
        try {
            SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
        } catch (const Error& error) {
            return QString::fromUtf8(error.what());
        }
        ADD_FAILURE() << "opening should have failed";
        return {};
    }

    QTemporaryDir folder;
    QString directory;
};

// Root may write anywhere, so the child drops to "nobody" when the tests run as root.
QString runAsUnprivilegedUser(const QString& mode, const QString& directory) {
    QProcess child;
    if (::geteuid() == 0) {
        // The modifier runs in the child between fork and exec. The group is changed before the
        // user, because once the user is 65534 the process can no longer change its group.
        child.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(99);
            }
        });
    }
    child.start(BRINDLO_STORE_CHILD, {mode, directory});
    // Exit code 99 is the modifier's own signal that the user could not be dropped. It is reported
    // like a child that timed out after 30 seconds or never started.
    if (!child.waitForFinished(30000) || child.exitCode() == 99) {
        return "child did not run: " + child.errorString();
    }
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

QString openAsUnprivilegedUser(const QString& directory) {
    return runAsUnprivilegedUser("open", directory);
}

// Hands a path to the user the child runs as.
void giveToChild(const QString& path) {
    // Only root can change an owner. Otherwise the child runs as this same user, who already owns
    // the path.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
}

// A B-tree page the test tears up: the `item` table's root.
void damageItemTable(const QString& directory) {
    // Page numbers start at 1, so page n begins at (n - 1) * pageSize; for example, root page 2
    // with 4096-byte pages starts at offset 4096.
    qint64 offset = 0;
    {
        // The connection is closed at the end of this block, before the raw write, so no open
        // handle sees the change.
        SQLite::Database database = openDatabase(directory);
        const int pageSize = database.execAndGet("PRAGMA page_size").getInt();
        const int root =
            database.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'item'").getInt();
        offset = qint64(root - 1) * pageSize;
    }
    QFile file(directory + "/brindlo.sqlite");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    // Overwrites the first 64 bytes of that page with the byte 0x7f.
    ASSERT_EQ(file.write(QByteArray(64, char(0x7f))), 64);
}

template <typename T>
void expectDeletedFolderError(const char* name, QCoro::Task<T> write) {
    try {
        // The write must throw DatabaseError, and its text must mention that the folder was
        // deleted.
        test::await(std::move(write));
        ADD_FAILURE() << name << " went into the deleted folder";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(QString(error.what()).contains("deleted")) << name;
    }
}

} // namespace

TEST_F(OpeningTest, DataFolderThatIsAPlainFile) {
    // The data folder's path is taken by a plain file, so creating the blobs folder inside it
    // fails, and the error gives that path and the system's reason.
    writeFile(directory, "just a file");
    const QString text = openingError<FileSystemError>();
    EXPECT_TRUE(text.contains(directory + "/blobs")) << text.toStdString();
    EXPECT_TRUE(text.contains("Not a directory")) << text.toStdString();
}

TEST_F(OpeningTest, AFolderWhereTheDatabaseShouldBeIsNamedAndLeftAlone) {
    const QString path = directory + "/brindlo.sqlite";
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    const QString text = openingError<DatabaseError>();
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains("not a file")) << text.toStdString();
    // The mode is still 0755, so the store did not change permissions on something that is not its
    // file.
    EXPECT_EQ(modeOf(path), 0755);
}

TEST_F(OpeningTest, ADatabaseOfANewerVersionIsRefusedUntouched) {
    {
        SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
        test::await(store.insert(hashedItem("kept"), {}));
    }
    {
        SQLite::Database database = openDatabase(directory);
        // A recorded migration that this build does not know marks the file as coming from a newer
        // version.
        database.exec("INSERT INTO brindlo_migrations (identifier) VALUES ('v2')");
    }
    QFile file(directory + "/brindlo.sqlite");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const QString text = openingError<DatabaseError>();
    EXPECT_TRUE(text.contains(directory + "/brindlo.sqlite")) << text.toStdString();
    EXPECT_TRUE(text.contains("newer version of Brindlo (schema v2)")) << text.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The file's bytes are unchanged and no -wal file appears, so the refused database was not
    // written.
    EXPECT_FALSE(QFile::exists(directory + "/brindlo.sqlite-wal"));
}

TEST_F(OpeningTest, GarbageDatabaseFile) {
    ASSERT_TRUE(QDir().mkpath(directory));
    QByteArray garbage;
    // 8192 bytes of varied data, rather than one repeated byte, to serve as the unreadable file.
    for (int i = 0; i < 8192; ++i)
        garbage.append(char(i * 7919 % 251));
    writeFile(directory + "/brindlo.sqlite", garbage);
    const QString text = openingError<DatabaseError>();
    EXPECT_TRUE(text.contains(directory + "/brindlo.sqlite")) << text.toStdString();
    EXPECT_TRUE(text.contains("file is not a database")) << text.toStdString();
    // The refused file keeps its original size.
    EXPECT_EQ(QFile(directory + "/brindlo.sqlite").size(), garbage.size()); // left alone
}

TEST_F(OpeningTest, FolderWithoutWritePermission) {
    // The child (possibly "nobody") must reach the folders, but may not write in `parent`.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString parent = folder.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(parent));
    // 0555 lets the child list and enter parent, but not create Brindlo inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0555), 0);

    const QString missing = openAsUnprivilegedUser(parent + "/Brindlo");
    EXPECT_TRUE(missing.startsWith("error: ")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("Permission denied")) << missing.toStdString();
    EXPECT_TRUE(missing.contains(parent + "/Brindlo")) << missing.toStdString();

    // Only root can make a folder the child does not own, so this case runs only as root.
    if (::geteuid() == 0) {
        // A folder of another user cannot be made owner-only, let alone written.
        const QString foreign = folder.filePath("foreign");
        ASSERT_TRUE(QDir().mkpath(foreign));
        ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0755), 0);
        const QString text = openAsUnprivilegedUser(foreign);
        EXPECT_TRUE(text.startsWith("error: ")) << text.toStdString();
        EXPECT_TRUE(text.contains(foreign)) << text.toStdString();
    }
    ::chmod(QFile::encodeName(parent).constData(), 0755);
}

TEST_F(OpeningTest, OwnFolderWithoutWritePermissionIsRepaired) {
    ASSERT_TRUE(QDir().mkpath(directory));
    // The store owns this folder, so it can change the folder's mode; the check expects 0700
    // afterwards.
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0500), 0);
    SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
    EXPECT_EQ(modeOf(directory), 0700);
}

TEST_F(OpeningTest, EverythingIsOwnerOnlyAlsoAfterWidening) {
    const auto insertBlob = [](SQLiteClipboardStore& store) {
        const ClipItem item = hashedItem(QUuid::createUuid().toString());
        // A payload of exactly inlineByteLimit bytes goes to a blob file, as the count of two
        // files at the end relies on.
        return test::await(store.insert(
            item, {inlinePayload(item, QByteArray(ClipPayload::inlineByteLimit, 'x'))}));
    };
    {
        SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
        insertBlob(store);
        EXPECT_EQ(modeOf(directory), 0700);
        EXPECT_EQ(modeOf(directory + "/blobs"), 0700);
        EXPECT_EQ(modeOf(directory + "/brindlo.sqlite"), 0600);
        EXPECT_EQ(modeOf(directory + "/brindlo.sqlite-wal"), 0600);
        EXPECT_EQ(modeOf(directory + "/brindlo.sqlite-shm"), 0600);
    }
    ::chmod(QFile::encodeName(directory).constData(), 0755);
    ::chmod(QFile::encodeName(directory + "/blobs").constData(), 0777);
    ::chmod(QFile::encodeName(directory + "/brindlo.sqlite").constData(), 0644);
    SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
    insertBlob(store);
    EXPECT_EQ(modeOf(directory), 0700);
    EXPECT_EQ(modeOf(directory + "/blobs"), 0700);
    EXPECT_EQ(modeOf(directory + "/brindlo.sqlite"), 0600);
    for (const QString& file : blobFiles(directory)) {
        EXPECT_EQ(modeOf(directory + "/blobs/" + file), 0600) << file.toStdString();
    }
    // Two blob files, one from each insertBlob call.
    EXPECT_EQ(blobFiles(directory).size(), 2);
}

TEST_F(OpeningTest, ReadOnlyDatabaseFile) {
    // The child (possibly "nobody") owns the folder and the history made there.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    { SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit); }
    const QString database = directory + "/brindlo.sqlite";
    for (const QString& path : {directory, directory + "/blobs", database}) {
        giveToChild(path);
    }

    // Its own file made read-only is made writable again, and copies are kept.
    ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0400), 0);
    // The child owns the 0400 file, so it makes the file writable again and inserts one item.
    const QString own = runAsUnprivilegedUser("insert-one", directory);
    EXPECT_TRUE(own.startsWith("inserted ")) << own.toStdString();
    EXPECT_EQ(modeOf(database), 0600);

    if (::geteuid() == 0) {
        // A file it cannot change is not opened for reading only, with every copy lost after.
        ASSERT_EQ(::chown(QFile::encodeName(database).constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0644), 0);
        const QString foreign = runAsUnprivilegedUser("insert-one", directory);
        EXPECT_TRUE(foreign.startsWith("error: ")) << foreign.toStdString();
        EXPECT_TRUE(foreign.contains(database)) << foreign.toStdString();
        EXPECT_TRUE(foreign.contains("read-only")) << foreign.toStdString();
    }
    SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
    // Only the child's first insertion was stored, so this process sees exactly one item.
    EXPECT_EQ(test::await(store.count()), 1);
}

TEST_F(OpeningTest, DamagedTablePageIsReportedAndKept) {
    {
        SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
        // Three items with inline payloads give the item table rows to damage.
        for (int i = 0; i < 3; ++i) {
            const ClipItem item = hashedItem(QString("hash-%1").arg(i));
            test::await(store.insert(item, {inlinePayload(item, "text")}));
        }
    }
    damageItemTable(directory);
    QFile database(directory + "/brindlo.sqlite");
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    const QByteArray damaged = database.readAll();
    database.close();

    const QString text = openingError<DatabaseError>();
    EXPECT_TRUE(text.contains(directory + "/brindlo.sqlite")) << text.toStdString();
    EXPECT_TRUE(text.contains("damaged")) << text.toStdString();
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    // The failed opening leaves the damaged file byte for byte as it was.
    EXPECT_EQ(database.readAll(), damaged); // kept as it was, for the user to rescue
}

TEST_F(OpeningTest, DataFolderDeletedWhileOpenFailsEveryWrite) {
    SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
    const ClipItem kept = hashedItem("kept");
    test::await(store.insert(kept, {inlinePayload(kept, "text")}));
    // The folder is removed while the store still has it open.
    ASSERT_TRUE(QDir(directory).removeRecursively());

    const ClipItem text = hashedItem("text");
    const ClipItem image = hashedItem("image");
    // Both a small inline copy and one at the blob limit must fail. So must pinning, deleting and
    // clearing.
    expectDeletedFolderError("text copy", store.insert(text, {inlinePayload(text, "text")}));
    expectDeletedFolderError(
        "image copy",
        store.insert(image, {inlinePayload(image, QByteArray(ClipPayload::inlineByteLimit, 'x'),
                                           "public.png")}));
    expectDeletedFolderError("pin", store.setPinned(true, kept.id));
    expectDeletedFolderError("delete", store.deleteItem(kept.id));
    expectDeletedFolderError("clear", store.clear(false));
}

// The log holds every commit until a checkpoint: deleted, it takes the history with it unless
// the main file caught up, and writes into it would be lost at the next start.
TEST_F(OpeningTest, TheLogIsCopiedToTheMainFileWhenQuietAndItsDeletionFailsWrites) {
    SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
    for (const char* hash : {"one", "two", "three"}) {
        test::await(store.insert(hashedItem(hash), {}));
    }
    // The main file alone, copied away from its log, holds them once the history was quiet.
    const QString alone = folder.filePath("alone");
    // Copies only the main database file to a separate folder and counts its items, so commits
    // still sitting only in the log are not seen. It returns -1 if the copy cannot be read.
    const auto itemsInMainFile = [&] {
        QDir(alone).removeRecursively();
        QDir().mkpath(alone);
        QFile::copy(directory + "/brindlo.sqlite", alone + "/brindlo.sqlite");
        try {
            return openDatabase(alone).execAndGet("SELECT count(*) FROM item").getInt();
        } catch (const SQLite::Exception&) {
            return -1;
        }
    };
    // The deadline is the store's quiet interval plus 30 seconds. Between checks, an event loop
    // runs for 100 ms so the store's timer on this thread can fire.
    QDeadlineTimer deadline(SQLiteClipboardStore::quietBeforeCheckpoint.count() + 30000);
    int found = itemsInMainFile();
    while (found != 3 && !deadline.hasExpired()) {
        QEventLoop poll; // the store's timer runs on this thread's events
        QTimer::singleShot(100, &poll, &QEventLoop::quit);
        poll.exec();
        found = itemsInMainFile();
    }
    EXPECT_EQ(found, 3);

    // Once the log is deleted, the next insert must fail and name the write-ahead log.
    ASSERT_TRUE(QFile::remove(directory + "/brindlo.sqlite-wal"));
    const ClipItem text = hashedItem("text");
    try {
        test::await(store.insert(text, {}));
        ADD_FAILURE() << "a copy went into the deleted log";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(QString(error.what()).contains("write-ahead log")) << error.what();
    }
}

// A real full file system: a small tmpfs, mounted in a user and mount namespace of the child's
// own where the system allows one.
TEST_F(OpeningTest, AFullDiskFailsWritesAloudAndKeepsTheHistory) {
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) {
        GTEST_SKIP() << "unshare is not installed";
    }
    const QString mountPoint = folder.filePath("small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    QProcess child;
    // In its own user and mount namespaces, the shell mounts a 256 KiB tmpfs at mountPoint,
    // exiting 77 if the mount fails. It then replaces itself with the child in fill mode on a
    // Brindlo folder there.
    child.start(unshare, {"--user", "--map-root-user", "--mount", "sh", "-c",
                          "mount -t tmpfs -o size=256k tmpfs \"$1\" || exit 77; "
                          "exec \"$2\" fill \"$1/Brindlo\"",
                          "sh", mountPoint, BRINDLO_STORE_CHILD});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // A normal exit with a nonzero code and no output means the child never ran, so the test is
    // skipped rather than failed.
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() != 0 && output.isEmpty()) {
        GTEST_SKIP() << "no tmpfs of our own: " << child.readAllStandardError().toStdString();
    }
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
    // The expected lines are: the failure that filled the disk, two later writes, and the final
    // count of kept items.
    ASSERT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();

    // The failed copy says why.
    const QRegularExpression full("^full after (\\d+): (.+)$");
    const QRegularExpressionMatch filled = full.match(lines[0]);
    ASSERT_TRUE(filled.hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(filled.captured(2).contains("full") || filled.captured(2).contains("No space"))
        << lines[0].toStdString();
    // Each later write either failed aloud or happened: what was said is what was kept.
    int expected = filled.captured(1).toInt();
    ASSERT_GT(expected, 0);
    for (const QString& line : lines.mid(1, 2)) {
        const bool done = line.endsWith(" ok");
        EXPECT_TRUE(done || line.contains(" error: ")) << line.toStdString();
        if (done) {
            expected = line.startsWith("delete") ? expected - 1 : 0;
        }
    }
    EXPECT_EQ(lines[3], QString("kept %1").arg(expected));
}
