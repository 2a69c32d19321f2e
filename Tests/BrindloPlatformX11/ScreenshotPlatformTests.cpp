#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"
#include "BrindloPlatformX11/LocalFileManager.hpp"
#include "BrindloPlatformX11/ScreenshotFileName.hpp"

#include "Support/ResidentMemory.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace brindlo;

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QString gnomeName = QStringLiteral("Screenshot from 2026-12-14 09-12-03.png");
const QString spectacleName = QStringLiteral("Screenshot_20261214_091203.png");

QByteArray image(int size) {
    QByteArray bytes = pngSignature;
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

void write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | mode));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void symlink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);
}

class InotifyScreenshotQueryTest : public testing::Test {
protected:
    QTemporaryDir folder{QDir::home().filePath("shots-XXXXXX")};
    QTemporaryDir elsewhere{QDir::home().filePath("tmp-XXXXXX")};
    InotifyScreenshotQuery query;
    int gatherings = 0;
    int updates = 0;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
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
    /// Moves a file made elsewhere into the watched folder, as a tool saving through a rename.
    void moveIn(const QString& name, const QByteArray& bytes) {
        write(elsewhere.filePath(name), bytes);
        ASSERT_TRUE(QFile::rename(elsewhere.filePath(name), path(name)));
    }
};

} // namespace

TEST(ScreenshotFileNameTest, MatchesTheToolsNamesAndNothingElse) {
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"Screenshot from 2026-12-14 09-12-03.png", true},     // GNOME
        {"Screenshot from 2026-12-14 09-12-03.jpg", true},     // GNOME, as JPEG
        {"Screenshot from 2026-12-14 09-12-03 (2).png", true}, // a name already taken
        {"Screenshot from 2026-12-14 09.12.03@2x.png", true},  // dotted time, a scale
        {"Bildschirmfoto vom 2026-12-14 09-12-03.png", true},  // GNOME in German
        {"Capture d’écran du 2026-12-14 09-12-03.png", true},  // in French
        {"Captura de pantalla de 2026-12-14 09-12-03.png", true},
        {"Снимок экрана от 2026-12-14 09-12-03.png", true},
        {"スクリーンショット 2026-12-14 09-12-03.png", true},
        {"Screenshot_20261214_091203.png", true}, // Spectacle
        {"Screenshot_20261214_091203.JPEG", true},
        {"Screenshot_2026-12-14_09-12-03.png", true}, // Xfce
        {"2026-12-14_09-12.png", true},               // Flameshot
        {"2026-12-14_09-12-03_1.png", true},
        {"2026-12-14-091203_1920x1080_scrot.png", true}, // scrot
        {"2026-12-14-091203_1920x1080_scrot_000.png", true},
        {"holiday.jpg", false},
        {"IMG_20261214_091203.jpg", false},
        {"Screenshot.png", false},
        {"Screenshot from today.png", false},
        {"Screenshot from 2026-12-14 09-12-03.png.tmp", false}, // a tool's temporary file
        {"Screenshot from 2026-12-14 09-12-03.png~", false},
        {"Screenshot_20261214_091203.png.part", false},
        {".Screenshot from 2026-12-14 09-12-03.png", false}, // hidden
        {".goutputstream-XYZ123", false},
        {"Screenshot from 2026-12-14 09-12-03.gif", false},
        {"Screenshot from 2026-12-14 09-12-03.txt", false},
        {"Screencast from 2026-12-14 09-12-03.webm", false},
        {"Screenshot from 2026-12-14 09-12-03.png/x", false},
        {"x Screenshot_20261214_091203.png", false},
        {"Screenshot_٢٠٢٦١٢١٤_091203.png", false}, // digits must be ASCII
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenshotFileName::matches(QString::fromUtf8(c.name)), c.matches) << c.name;
    }
}

TEST_F(InotifyScreenshotQueryTest, GathersTheScreenshotsAlreadyThereThenAnnounces) {
    write(path(gnomeName), image(64));
    write(path("holiday.jpg"), image(64));
    write(path("notes.txt"), "text");
    write(elsewhere.filePath("secret.png"), image(64));
    symlink(elsewhere.filePath("secret.png"), path(spectacleName));
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    EXPECT_EQ(gatherings, 0); // from the event loop, not from inside start
    ASSERT_TRUE(QTest::qWaitFor([&] { return gatherings == 1; }, 5000));
    EXPECT_EQ(paths(), QStringList{path(gnomeName)});
    const auto created = query.result(0).creationDate;
    ASSERT_TRUE(created);
    EXPECT_NEAR(created->secondsSince1970, Timestamp::now().secondsSince1970, 60);
}

TEST_F(InotifyScreenshotQueryTest, AFileWrittenSlowlyInPiecesIsListedOnceWhenClosed) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    QFile file(path(gnomeName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray bytes = image(300000);
    for (qsizetype offset = 0; offset < bytes.size(); offset += 50000) {
        ASSERT_GT(file.write(bytes.mid(offset, 50000)), 0);
        QTest::qWait(30);
        EXPECT_EQ(query.resultCount(), 0) << "listed while still being written";
    }
    file.close();
    ASSERT_TRUE(waitForUpdates(1));
    EXPECT_EQ(paths(), QStringList{path(gnomeName)});
    QFile written(paths().constFirst());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    QTest::qWait(100);
    EXPECT_EQ(updates, 1);
}

TEST_F(InotifyScreenshotQueryTest, AFileWrittenInTwoPassesIsListedOnlyOnceWhole) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    const QByteArray bytes = image(200000);
    // Closed after the first pass, as `head -c N > x; tail -c +N+1 >> x` does.
    write(path(spectacleName), bytes.left(70000));
    QTest::qWait(150);
    EXPECT_EQ(query.resultCount(), 0) << "listed before it settled";
    write(path(spectacleName), bytes.mid(70000), QIODevice::Append);
    ASSERT_TRUE(waitForUpdates(1));
    ASSERT_EQ(paths(), QStringList{path(spectacleName)});
    QFile written(path(spectacleName));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    QTest::qWait(500);
    EXPECT_EQ(updates, 1);
}

TEST_F(InotifyScreenshotQueryTest, ScreenshotsMovedInCountAndOtherFilesDoNot) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    moveIn(gnomeName, image(100));
    moveIn("holiday.jpg", image(100));
    write(path("readme.txt"), "not an image");
    ASSERT_TRUE(QDir(folder.path()).mkdir("Screenshot_20261214_000000.png"));
    // A link named like a screenshot, to a file outside the folder.
    write(elsewhere.filePath("secret.txt"), "secret");
    symlink(elsewhere.filePath("secret.txt"), elsewhere.filePath(spectacleName));
    ASSERT_TRUE(QFile::rename(elsewhere.filePath(spectacleName), path(spectacleName)));
    // A FIFO named like a screenshot is neither listed nor opened.
    const QString fifoName = QStringLiteral("Screenshot_2026-12-14_09-12-03.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(elsewhere.filePath(fifoName)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::rename(elsewhere.filePath(fifoName), path(fifoName)));
    ASSERT_TRUE(waitForUpdates(1));
    QTest::qWait(600);
    EXPECT_EQ(paths(), QStringList{path(gnomeName)});

    // Written a second time, it keeps its one entry.
    write(path(gnomeName), image(120));
    QTest::qWait(600);
    EXPECT_EQ(paths(), QStringList{path(gnomeName)});
}

TEST_F(InotifyScreenshotQueryTest, ATemporaryFileRenamedAtOnceIsNeverListed) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    QStringList expected;
    for (int run = 0; run < 20; ++run) {
        const QString name =
            QStringLiteral("Screenshot_20261214_0912%1.png").arg(run, 2, 10, QChar(u'0'));
        write(path(name + ".tmp"), image(2000));
        QTest::qWait(2);
        ASSERT_TRUE(QFile::rename(path(name + ".tmp"), path(name)));
        expected.append(path(name));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return query.resultCount() == 20; }, 5000));
    QStringList listed = paths();
    listed.sort();
    EXPECT_EQ(listed, expected);
}

TEST_F(InotifyScreenshotQueryTest, WithoutRegionCapturesOrAfterStopNothingIsListed) {
    ASSERT_TRUE(query.start(folder.path(), {{"display", "window"}}));
    write(path(gnomeName), image(64));
    QTest::qWait(500);
    EXPECT_EQ(query.resultCount(), 0);

    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    write(path(spectacleName), image(64));
    query.stop(); // while it settles
    const int gatheringsBefore = gatherings;
    write(path("Screenshot_20261214_091204.png"), image(64));
    QTest::qWait(500);
    EXPECT_EQ(query.resultCount(), 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(gatherings, gatheringsBefore);
}

TEST_F(InotifyScreenshotQueryTest, AMissingFolderCannotBeWatched) {
    EXPECT_FALSE(query.start(path("missing"), {{"selection"}}));
    write(path("x"), "file, not a folder");
    EXPECT_FALSE(query.start(path("x"), {{"selection"}}));
}

namespace {

class LocalFileManagerTest : public testing::Test {
protected:
    LocalFileManager files;
    QTemporaryDir folder{QDir::home().filePath("shots-XXXXXX")};
    QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";

    QString path(const QString& name) const { return folder.filePath(name); }
};

} // namespace

TEST_F(LocalFileManagerTest, ReadsRegularFilesUpToTheLimitAndNothingElse) {
    using Refusal = FileManager::ReadRefusal;
    write(path("shot.png"), image(32));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.png"));
    symlink(path("shot.png"), path("link.png"));
    const struct {
        const char* name;
        std::int64_t limit;
        FileManager::ReadResult result;
    } cases[] = {
        {"shot.png", 32, image(32)},
        {"shot.png", 31, Refusal::tooLarge},
        {"missing.png", 32, Refusal::unreadable},
        {"pipe.png", 32, Refusal::notARegularFile}, // and the open does not wait for a writer
        {"folder.png", 32, Refusal::notARegularFile},
        {"link.png", 32, Refusal::notARegularFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.read(path(c.name), c.limit), c.result) << c.name << " " << c.limit;
    }
}

TEST_F(LocalFileManagerTest, MovesRegularFilesToTheFreedesktopTrash) {
    write(path("shot.png"), image(32));
    EXPECT_EQ(files.moveToTrash(path("shot.png")), std::nullopt);
    EXPECT_FALSE(QFile::exists(path("shot.png")));
    EXPECT_TRUE(QFile::exists(trash + "/shot.png"));

    const std::optional<QString> error = files.moveToTrash(path("missing.png"));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
}

TEST_F(LocalFileManagerTest, ALinkIsNeitherReadNorTrashedAndNothingIsMadeWhereItPoints) {
    // The target sits in the system's temporary folder, most often on another file system.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString secret = outside.filePath("secret.txt");
    write(secret, "secret");
    const QString link = path(spectacleName);
    symlink(secret, link);
    const QString mountTrash = QDir(QStorageInfo(outside.path()).rootPath())
                                   .filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    const bool mountTrashBefore = QFileInfo::exists(mountTrash);

    EXPECT_EQ(files.read(link, 1 << 20),
              FileManager::ReadResult(FileManager::ReadRefusal::notARegularFile));
    EXPECT_TRUE(files.moveToTrash(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(
        QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"secret.txt"});
    EXPECT_EQ(QFileInfo::exists(mountTrash), mountTrashBefore);
    EXPECT_FALSE(QFileInfo::exists(trash + "/" + spectacleName));
}

TEST_F(LocalFileManagerTest, AHugeSparseFileIsRefusedWithoutBeingRead) {
    {
        QFile huge(path(gnomeName));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.write(pngSignature));
        ASSERT_TRUE(huge.resize(std::int64_t(2) << 30)); // 2 GiB, sparse
    }
    ASSERT_TRUE(test::resetResidentPeak());
    const std::int64_t before = test::residentBytes();
    EXPECT_EQ(files.read(path(gnomeName), 33554432),
              FileManager::ReadResult(FileManager::ReadRefusal::tooLarge));
    if (test::residentMemoryTellsAnything) {
        EXPECT_LE(test::residentPeakBytes() - before, std::int64_t(8) << 20);
    }
}
