/*
 * Tests BlobStore, which keeps payload bytes as files in a "blobs" folder under a data root and
 * names them by root-relative paths such as "blobs/<upper-case UUID>.blob". Each test gets a fresh
 * temporary folder whose "data" child is the root, which exists only once prepare or the test
 * creates it. The tests cover folder creation and permissions, whole-file writes and
 * stage-then-publish, read failures reported as StoreError, orphan removal that never follows
 * links, and which relative paths absolutePath accepts. modeOf, writeFile and blobFiles come from
 * the store test support header.
 */
#include "BrindloCore/StoreError.hpp"
#include "BrindloStore/BlobStore.hpp"
#include "BrindloStore/FileSystemError.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlo;
using namespace brindlo::storetest;

namespace {

class BlobStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Only the path is set: the data folder itself is not created, which several tests rely
        // on.
        root = folder.filePath("data");
    }

    QTemporaryDir folder;
    QString root;
};

} // namespace

// Missing folders, parents included, are created owner-only (0700), and existing ones with looser
// modes such as 0755 or 0777 are tightened to 0700.
TEST_F(BlobStoreTest, PrepareCreatesOrRestrictsBothFolders) {
    const QString deep = folder.filePath("a/b/data");
    BlobStore(deep).prepare();
    EXPECT_EQ(modeOf(deep), 0700);
    EXPECT_EQ(modeOf(deep + "/blobs"), 0700);
    EXPECT_EQ(modeOf(folder.filePath("a")), 0700); // missing parents are owner-only too

    ASSERT_TRUE(QDir().mkpath(root + "/blobs"));
    ::chmod(QFile::encodeName(root).constData(), 0755);
    ::chmod(QFile::encodeName(root + "/blobs").constData(), 0777);
    BlobStore(root).prepare();
    EXPECT_EQ(modeOf(root), 0700);
    EXPECT_EQ(modeOf(root + "/blobs"), 0700);
}

// The root is a plain file: prepare still sets its mode to 0700, then fails creating "blobs"
// inside it, naming the blob folder and the system's "Not a directory" text.
TEST_F(BlobStoreTest, PrepareOnAPlainFileFailsAtTheBlobFolder) {
    writeFile(root, "not a folder");
    ::chmod(QFile::encodeName(root).constData(), 0644);
    try {
        BlobStore(root).prepare();
        FAIL() << "a plain file cannot hold the blob folder";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.path(), root + "/blobs");
        EXPECT_TRUE(QString(error.what()).contains("Not a directory")) << error.what();
    }
    EXPECT_EQ(modeOf(root), 0700);
}

TEST_F(BlobStoreTest, WritesAtomicallyOwnerOnlyAndReadsBack) {
    const BlobStore blobs(root);
    blobs.prepare();
    const QUuid id = QUuid::createUuid();
    // The file name is the id's text without braces, upper-cased, with ".blob".
    const QString expectedPath = "blobs/" + id.toString(QUuid::WithoutBraces).toUpper() + ".blob";

    // Writing the same id twice returns the same path and replaces the bytes, leaving one
    // owner-only (0600) file.
    EXPECT_EQ(blobs.write("first", id), expectedPath);
    EXPECT_EQ(blobs.write("second", id), expectedPath);
    EXPECT_EQ(blobs.read(expectedPath), "second");
    EXPECT_EQ(blobFiles(root).size(), 1); // no temporary file left over
    EXPECT_EQ(modeOf(root + "/" + expectedPath), 0600);

    // Staged bytes leave the payload's file alone until they are published over it.
    const QString staged = blobs.stage("third", id);
    EXPECT_NE(staged, expectedPath);
    EXPECT_EQ(modeOf(root + "/" + staged), 0600);
    EXPECT_EQ(blobs.read(expectedPath), "second");
    EXPECT_EQ(blobs.publish(staged, id), expectedPath);
    EXPECT_EQ(blobs.read(expectedPath), "third");
    EXPECT_EQ(blobFiles(root).size(), 1);

    // An empty payload still gets its own 0600 file and reads back empty.
    const QString empty = blobs.write({}, QUuid::createUuid());
    EXPECT_EQ(modeOf(root + "/" + empty), 0600);
    EXPECT_EQ(blobs.read(empty), QByteArray());
}

TEST_F(BlobStoreTest, UnreadableBlobFailsWithThePathAsPassed) {
    const BlobStore blobs(root);
    blobs.prepare();
    ASSERT_TRUE(QDir().mkpath(root + "/blobs/folder.blob"));
    // A missing file, a folder named like a blob and a path outside the blob folder each throw
    // blobUnavailable with the path exactly as passed.
    for (const QString& path :
         {QString("blobs/missing.blob"), QString("blobs/folder.blob"), QString("nowhere/../x")}) {
        try {
            blobs.read(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const StoreError& error) {
            EXPECT_EQ(error, StoreError::blobUnavailable(path));
        }
    }
}

TEST_F(BlobStoreTest, WriteIntoAMissingFolderFails) {
    // Without prepare, write throws FileSystemError instead of creating the folders.
    EXPECT_THROW(BlobStore(root).write("bytes", QUuid::createUuid()), FileSystemError);
}

TEST_F(BlobStoreTest, RemoveOrphansRemovesEveryUnreferencedEntry) {
    const BlobStore blobs(root);
    // Before prepare there is nothing to remove, and nothing is created: modeOf reports -1 for a
    // missing path.
    EXPECT_EQ(blobs.removeOrphans({}), 0);
    EXPECT_EQ(modeOf(root), -1); // created nothing

    blobs.prepare();
    EXPECT_EQ(blobs.removeOrphans({}), 0);
    const QString kept = blobs.write("a", QUuid::createUuid());
    const QString orphan = blobs.write("b", QUuid::createUuid());
    const QString caseTwin = blobs.write("c", QUuid::createUuid());
    writeFile(root + "/blobs/.hidden", "h");
    writeFile(root + "/blobs/stray.txt", "s");
    ASSERT_TRUE(QDir().mkpath(root + "/blobs/sub/deeper"));
    writeFile(root + "/blobs/sub/deeper/file", "f");

    // Matching is case-sensitive, so the lower-cased reference does not keep caseTwin. Five
    // entries go: orphan, caseTwin, .hidden, stray.txt and the "sub" tree counted once; the
    // reference to a file that does not exist removes nothing. mid(6) drops "blobs/".
    EXPECT_EQ(blobs.removeOrphans({kept, caseTwin.toLower(), "blobs/elsewhere.blob"}), 5);
    EXPECT_EQ(blobFiles(root), QStringList{kept.mid(6)});
    Q_UNUSED(orphan);
}

TEST_F(BlobStoreTest, RemoveOrphansNeverFollowsALink) {
    const QString outside = folder.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside + "/folder"));
    writeFile(outside + "/file", "keep");
    writeFile(outside + "/folder/file", "keep");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::link(outside, root + "/blobs"));
    const BlobStore blobs(root);
    // A blob folder that is itself a link is refused with FileSystemError, and what it points to
    // is left intact.
    EXPECT_THROW(blobs.removeOrphans({}), FileSystemError); // a linked folder is not listed
    EXPECT_TRUE(QFile::exists(outside + "/file"));

    ASSERT_TRUE(QFile::remove(root + "/blobs"));
    blobs.prepare();
    ASSERT_TRUE(QFile::link(outside + "/file", root + "/blobs/to-file"));
    ASSERT_TRUE(QFile::link(outside + "/folder", root + "/blobs/to-folder"));
    EXPECT_EQ(blobs.removeOrphans({}), 2); // the links go, not what they point at
    EXPECT_TRUE(blobFiles(root).isEmpty());
    EXPECT_TRUE(QFile::exists(outside + "/file"));
    EXPECT_TRUE(QFile::exists(outside + "/folder/file"));
}

TEST_F(BlobStoreTest, OnlyBlobFolderFilesHaveAPath) {
    const BlobStore blobs(root);
    // Only "blobs/" followed by one plain name is accepted, hidden names included, and the folder
    // need not exist; the list below rejects empty, other files, absolute paths, the bare folder,
    // dot entries, nested and doubled slashes, a leading "./", wrong case and an embedded NUL.
    EXPECT_EQ(blobs.absolutePath("blobs/ABC.blob"), root + "/blobs/ABC.blob");
    EXPECT_EQ(blobs.absolutePath("blobs/.hidden"), root + "/blobs/.hidden");
    for (const QString& path :
         {QString(), QString("brindlo.sqlite"), QString("/etc/passwd"), QString("blobs"),
          QString("blobs/"), QString("blobs/."), QString("blobs/.."), QString("blobs/a/b"),
          QString("blobs//a"), QString("./blobs/a"), QString("Blobs/a"),
          QString("blobs/a") + QChar(0) + "b"}) {
        EXPECT_EQ(blobs.absolutePath(path), std::nullopt) << path.toStdString();
    }
}

TEST_F(BlobStoreTest, RemoveOrphansFailsWhenTheFolderCannotBeListed) {
    ASSERT_TRUE(QDir().mkpath(root));
    // A plain file named "blobs" cannot be listed, so removeOrphans throws FileSystemError.
    writeFile(root + "/blobs", "a file where the folder belongs");
    EXPECT_THROW(BlobStore(root).removeOrphans({}), FileSystemError);
}
