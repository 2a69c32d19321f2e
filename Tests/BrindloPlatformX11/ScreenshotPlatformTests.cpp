#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"
#include "BrindloPlatformX11/LocalFileManager.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brindlo;

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

QByteArray image(int size) {
    QByteArray bytes = pngSignature;
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class InotifyScreenshotQueryTest : public testing::Test {
protected:
    QTemporaryDir folder{QDir::home().filePath("shots-XXXXXX")};
    InotifyScreenshotQuery query;
    int gatherings = 0;
    int updates = 0;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        query.onGatheringFinished = [this] { ++gatherings; };
        query.onUpdate = [this] { ++updates; };
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    QStringList paths() const {
        QStringList list;
        for (int i = 0; i < query.resultCount(); ++i) {
            list.append(query.result(i).path.value_or(QString()));
        }
        return list;
    }
    bool waitForUpdates(int count) {
        return QTest::qWaitFor([&] { return updates >= count; }, 5000);
    }
};

} // namespace

TEST_F(InotifyScreenshotQueryTest, GathersTheImagesAlreadyThereThenAnnounces) {
    write(path("old.png"), image(64));
    write(path("notes.txt"), "text");
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    EXPECT_EQ(gatherings, 0); // from the event loop, not from inside start
    ASSERT_TRUE(QTest::qWaitFor([&] { return gatherings == 1; }, 5000));
    EXPECT_EQ(paths(), QStringList{path("old.png")});
    const auto created = query.result(0).creationDate;
    ASSERT_TRUE(created);
    EXPECT_NEAR(created->secondsSince1970, Timestamp::now().secondsSince1970, 60);
}

TEST_F(InotifyScreenshotQueryTest, AFileWrittenSlowlyInPiecesIsListedOnceWhenClosed) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    QFile file(path("slow.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray bytes = image(300000);
    for (qsizetype offset = 0; offset < bytes.size(); offset += 50000) {
        ASSERT_GT(file.write(bytes.mid(offset, 50000)), 0);
        QTest::qWait(30);
        EXPECT_EQ(query.resultCount(), 0) << "listed while still being written";
    }
    file.close();
    ASSERT_TRUE(waitForUpdates(1));
    EXPECT_EQ(paths(), QStringList{path("slow.png")});
    QFile written(paths().constFirst());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    QTest::qWait(100);
    EXPECT_EQ(updates, 1);
}

TEST_F(InotifyScreenshotQueryTest, FilesMovedInCountAndOtherFilesDoNot) {
    QTemporaryDir elsewhere{QDir::home().filePath("tmp-XXXXXX")};
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    write(elsewhere.filePath("moved.png"), image(100));
    ASSERT_TRUE(QFile::rename(elsewhere.filePath("moved.png"), path("moved.png")));
    write(path("readme.txt"), "not an image");
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    ASSERT_TRUE(waitForUpdates(1));
    QTest::qWait(100);
    EXPECT_EQ(paths(), QStringList{path("moved.png")});

    // A FIFO named like an image is neither listed nor opened.
    const QByteArray fifo = QFile::encodeName(elsewhere.filePath("pipe.png"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_TRUE(QFile::rename(elsewhere.filePath("pipe.png"), path("pipe.png")));
    QTest::qWait(100);
    EXPECT_EQ(paths(), QStringList{path("moved.png")});
    EXPECT_EQ(LocalFileManager().contents(path("pipe.png")), std::nullopt);

    // Written a second time, it keeps its one entry.
    write(path("moved.png"), image(120));
    QTest::qWait(100);
    EXPECT_EQ(paths(), QStringList{path("moved.png")});
}

TEST_F(InotifyScreenshotQueryTest, WithoutRegionCapturesOrAfterStopNothingIsListed) {
    ASSERT_TRUE(query.start(folder.path(), {{"display", "window"}}));
    write(path("a.png"), image(64));
    QTest::qWait(100);
    EXPECT_EQ(query.resultCount(), 0);

    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    query.stop();
    const int gatheringsBefore = gatherings;
    write(path("b.png"), image(64));
    QTest::qWait(100);
    EXPECT_EQ(query.resultCount(), 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(gatherings, gatheringsBefore);
}

TEST_F(InotifyScreenshotQueryTest, AMissingFolderCannotBeWatched) {
    EXPECT_FALSE(query.start(path("missing"), {{"selection"}}));
    write(path("x"), "file, not a folder");
    EXPECT_FALSE(query.start(path("x"), {{"selection"}}));
}

TEST(LocalFileManagerTest, ReadsAndMovesToTheFreedesktopTrash) {
    LocalFileManager files;
    const QString file = QDir::home().filePath("shot.png");
    write(file, image(32));
    EXPECT_EQ(files.contents(file), image(32));
    EXPECT_EQ(files.contents(QDir::home().filePath("missing.png")), std::nullopt);

    EXPECT_EQ(files.moveToTrash(file), std::nullopt);
    EXPECT_FALSE(QFile::exists(file));
    const QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
    EXPECT_TRUE(QFile::exists(trash + "/shot.png"));

    const std::optional<QString> error = files.moveToTrash(QDir::home().filePath("missing.png"));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
}
