#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/FileSystemError.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QProcess>
#include <QTemporaryDir>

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
        directory = folder.filePath("Brindlo");
    }

    // The error text of opening the store, which the user gets to read.
    template <typename Error>
    QString openingError() {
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
QString openAsUnprivilegedUser(const QString& directory) {
    QProcess child;
    if (::geteuid() == 0) {
        child.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(99);
            }
        });
    }
    child.start(BRINDLO_STORE_CHILD, {"open", directory});
    if (!child.waitForFinished(30000) || child.exitCode() == 99) {
        return "child did not run: " + child.errorString();
    }
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(OpeningTest, DataFolderThatIsAPlainFile) {
    writeFile(directory, "just a file");
    const QString text = openingError<FileSystemError>();
    EXPECT_TRUE(text.contains(directory + "/blobs")) << text.toStdString();
    EXPECT_TRUE(text.contains("Not a directory")) << text.toStdString();
}

TEST_F(OpeningTest, GarbageDatabaseFile) {
    ASSERT_TRUE(QDir().mkpath(directory));
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage.append(char(i * 7919 % 251));
    writeFile(directory + "/brindlo.sqlite", garbage);
    const QString text = openingError<DatabaseError>();
    EXPECT_TRUE(text.contains(directory + "/brindlo.sqlite")) << text.toStdString();
    EXPECT_TRUE(text.contains("file is not a database")) << text.toStdString();
    EXPECT_EQ(QFile(directory + "/brindlo.sqlite").size(), garbage.size()); // left alone
}

TEST_F(OpeningTest, FolderWithoutWritePermission) {
    // The child (possibly "nobody") must reach the folders, but may not write in `parent`.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString parent = folder.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(parent));
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0555), 0);

    const QString missing = openAsUnprivilegedUser(parent + "/Brindlo");
    EXPECT_TRUE(missing.startsWith("error: ")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("Permission denied")) << missing.toStdString();
    EXPECT_TRUE(missing.contains(parent + "/Brindlo")) << missing.toStdString();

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
    ASSERT_EQ(::chmod(QFile::encodeName(directory).constData(), 0500), 0);
    SQLiteClipboardStore store(directory, ClipPayload::inlineByteLimit);
    EXPECT_EQ(modeOf(directory), 0700);
}

TEST_F(OpeningTest, EverythingIsOwnerOnlyAlsoAfterWidening) {
    const auto insertBlob = [](SQLiteClipboardStore& store) {
        const ClipItem item = makeItem(QUuid::createUuid().toString());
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
    EXPECT_EQ(blobFiles(directory).size(), 2);
}
