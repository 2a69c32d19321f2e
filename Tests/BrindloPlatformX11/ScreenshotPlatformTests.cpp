/*
 * Tests the Linux pieces that find and handle new screenshots: the file-name matcher, the
 * inotify-backed query over a real folder, the watcher that chooses which folder to follow, and
 * the file manager that reads with a size bound and moves files to the freedesktop trash. The byte
 * builders make complete PNG and JPEG files of an exact length, so a test can hand the query a
 * head cut short and append the tail later. Every wait runs the Qt event loop, because the query
 * reports only from there. Fixed waits of 500 to 700 ms outlast the settle time, so an unwanted
 * late report would have shown before the check. Fixtures make their folders under the home
 * folder.
 */
#include "BrindloClipboard/ScreenshotLocation.hpp"
#include "BrindloClipboard/ScreenshotWatcher.hpp"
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
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace brindlo;

namespace {

// Eight bytes taken as given by length. Every image() result starts with them, and the huge sparse
// file in the last test holds only them.
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
// Two names the matcher accepts, used throughout as files the query is expected to list.
const QString gnomeName = QStringLiteral("Screenshot from 2026-12-14 09-12-03.png");
const QString spectacleName = QStringLiteral("Screenshot_20261214_091203.png");

/// A whole PNG of the given size: its signature, one chunk of data and its end chunk.
QByteArray image(int size) {
    // Everything but the filler takes 32 bytes: signature 8, length 4, chunk type 4, checksum 4
    // and end chunk 12. So image(64) carries 32 filler bytes and image(32) carries none.
    const int data = size - 32;
    QByteArray bytes = pngSignature;
    // Writes the filler length as four bytes, most significant first; for 32 filler bytes that is
    // 0, 0, 0, 32.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(char((data >> shift) & 0xff));
    }
    // The checksum slot holds four fixed characters, not a computed value.
    bytes.append("IDAT").append(QByteArray(data, 'x')).append("CRC!");
    // The twelve-byte end chunk is what makes the file whole; its length is given because the
    // literal starts with zero bytes.
    return bytes.append(QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

/// A whole JPEG of about the given size: start, one segment, a scan, end.
QByteArray jpegImage(int size) {
    // The length is given because the literal holds zero bytes. With the 4-byte scan start, the
    // filler and the 2-byte end, the total is exactly size: jpegImage(200000) is 20 + 4 + 199974 +
    // 2 bytes.
    QByteArray bytes("\xff\xd8\xff\xe0\x00\x10JFIF\0\1\1\0\0\1\0\1\0\0", 20);
    bytes.append(QByteArray("\xff\xda\x00\x02", 4)).append(QByteArray(size - 26, 'x'));
    // A prefix such as the first 70000 bytes lacks these two closing bytes.
    return bytes.append(QByteArray("\xff\xd9", 2));
}

// With the default empty mode the file is truncated; with Append the bytes go at its end. A failed
// assertion here returns only from this helper, and the calling test goes on.
void write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | mode));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The paths go through the file system encoding; symlink returns zero on success.
void symlink(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);
}

class InotifyScreenshotQueryTest : public testing::Test {
protected:
    // Both folders sit side by side in the home folder, so moveIn's rename moves a file from one
    // to the other rather than copying it.
    QTemporaryDir folder{QDir::home().filePath("shots-XXXXXX")};
    QTemporaryDir elsewhere{QDir::home().filePath("tmp-XXXXXX")};
    // Each test starts the query itself; the callbacks set in SetUp do nothing but count.
    InotifyScreenshotQuery query;
    // gatherings counts ends of the initial scan of the folder; updates counts each report after
    // that.
    int gatherings = 0;
    int updates = 0;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        query.onGatheringFinished = [this] { ++gatherings; };
        query.onUpdate = [this] { ++updates; };
    }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Lists the results in the query's own order, with an empty string for a result that has no
    // path.
    QStringList paths() const {
        QStringList list;
        for (int i = 0; i < query.resultCount(); ++i) {
            list.append(query.result(i).path.value_or(QString()));
        }
        return list;
    }
    // Runs the event loop for up to 5 s until at least count updates have come; false on timeout.
    bool waitForUpdates(int count) {
        return QTest::qWaitFor([&] { return updates >= count; }, 5000);
    }
    /// Moves a file made elsewhere into the watched folder, as a tool saving through a rename.
    void moveIn(const QString& name, const QByteArray& bytes) {
        // Written whole outside first, so the watched folder only sees the file arrive under its
        // name.
        write(elsewhere.filePath(name), bytes);
        ASSERT_TRUE(QFile::rename(elsewhere.filePath(name), path(name)));
    }
};

} // namespace

TEST(ScreenshotFileNameTest, MatchesTheToolsNamesAndNothingElse) {
    // Names from several tools and languages must match. Temporary suffixes, hidden names, other
    // extensions, a name followed by a path part, a leading prefix, non-ASCII digits and the empty
    // name must not.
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
    // The name is streamed with the check, so a failure says which case it was.
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenshotFileName::matches(QString::fromUtf8(c.name)), c.matches) << c.name;
    }
}

TEST_F(InotifyScreenshotQueryTest, GathersTheScreenshotsAlreadyThereThenAnnounces) {
    write(path(gnomeName), image(64));
    write(path("holiday.jpg"), image(64));
    write(path("notes.txt"), "text");
    // A screenshot name that links to an image outside the folder must not be listed, though its
    // target is a valid PNG.
    write(elsewhere.filePath("secret.png"), image(64));
    symlink(elsewhere.filePath("secret.png"), path(spectacleName));
    // Started for region captures; with only other capture types nothing is listed (see the test
    // on stop below).
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    EXPECT_EQ(gatherings, 0); // from the event loop, not from inside start
    ASSERT_TRUE(QTest::qWaitFor([&] { return gatherings == 1; }, 5000));
    // Only the one real screenshot: holiday.jpg and notes.txt fail the name check, and the link is
    // skipped.
    EXPECT_EQ(paths(), QStringList{path(gnomeName)});
    // It was just written, so its creation date must lie within 60 seconds of now.
    const auto created = query.result(0).creationDate;
    ASSERT_TRUE(created);
    EXPECT_NEAR(created->secondsSince1970, Timestamp::now().secondsSince1970, 60);
    EXPECT_TRUE(query.result(0).foundAtStart);

    // Written again, it is new; so is one dated long before, as after a clock set back.
    write(path(gnomeName), image(80));
    const QString xfceName = QStringLiteral("Screenshot_2026-12-14_09-12-03.png");
    write(elsewhere.filePath(xfceName), image(64));
    const struct timeval longAgo[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    ASSERT_EQ(::utimes(QFile::encodeName(elsewhere.filePath(xfceName)).constData(), longAgo), 0);
    ASSERT_TRUE(QFile::rename(elsewhere.filePath(xfceName), path(xfceName)));
    // Two results: the rewritten file keeps its single entry and the moved-in one adds the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return query.resultCount() == 2; }, 5000));
    // Neither is marked as found at start; a rewrite after start makes its entry new again.
    for (int i = 0; i < query.resultCount(); ++i) {
        EXPECT_FALSE(query.result(i).foundAtStart) << paths()[i].toStdString();
    }
}

TEST_F(InotifyScreenshotQueryTest, AFileWrittenSlowlyInPiecesIsListedOnceWhenClosed) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    QFile file(path(gnomeName));
    // Unbuffered, so each piece reaches the file at once and the query sees the file partly
    // written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Six pieces of 50000 bytes with 30 ms between them, so the file grows while the query
    // watches.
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
    // The listed file holds every byte written, so it was taken only once whole.
    EXPECT_EQ(written.readAll(), bytes);
    // A further wait shows that no second update follows the close.
    QTest::qWait(100);
    EXPECT_EQ(updates, 1);
}

TEST_F(InotifyScreenshotQueryTest, AFileWrittenInTwoOpensIsListedOnlyOnceWhole) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    const struct {
        QString name;
        QByteArray bytes;
    } cases[] = {{spectacleName, image(200000)}, {gnomeName, jpegImage(200000)}};
    // The same steps for a PNG and then a JPEG, each cut after 70000 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // updates keeps counting across cases, so each case measures from its own start.
        const int before = updates;
        // Closed after the first pass, as `head -c N > x; sleep 0.6; tail -c +N+1 >> x` does:
        // the head holds still for longer than the settle time, but does not end its format.
        write(path(c.name), c.bytes.left(70000));
        QTest::qWait(600);
        EXPECT_EQ(updates, before) << "listed before it was whole";
        // Appending the rest completes the format, and only now may the file be listed.
        write(path(c.name), c.bytes.mid(70000), QIODevice::Append);
        ASSERT_TRUE(waitForUpdates(before + 1));
        ASSERT_TRUE(paths().contains(path(c.name)));
        QFile written(path(c.name));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), c.bytes);
        // No second update may follow the one for the completed file.
        QTest::qWait(500);
        EXPECT_EQ(updates, before + 1);
    }
}

TEST_F(InotifyScreenshotQueryTest, ANewFileTakingAListedNameIsListedWithItsOwnIdentity) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    const QString flameshot = QStringLiteral("2026-12-14_09-12.png");
    write(path(flameshot), image(100));
    ASSERT_TRUE(waitForUpdates(1));
    // The identity of the first file under this name, to compare with its successor's.
    const std::optional<FileIdentity> first = query.result(0).identity;
    ASSERT_TRUE(first);
    // Trashed, then the next shot of the same minute.
    ASSERT_TRUE(QFile::rename(path(flameshot), elsewhere.filePath(flameshot)));
    // A new file under the same name, the same size and content, but a new inode.
    write(path(flameshot), image(100));
    ASSERT_TRUE(waitForUpdates(2));
    EXPECT_EQ(paths(), QStringList{path(flameshot)});
    const std::optional<FileIdentity> second = query.result(0).identity;
    ASSERT_TRUE(second);
    // The identity differs even though name, size and bytes are the same.
    EXPECT_NE(second, first);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path(flameshot)).constData(), &info), 0);
    // The identity's inode is that of the file now at the name, not of the one moved away.
    EXPECT_EQ(second->inode, info.st_ino);
}

TEST_F(InotifyScreenshotQueryTest, ScreenshotsMovedInCountAndOtherFilesDoNot) {
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    moveIn(gnomeName, image(100));
    // Moved in like the screenshot, but its name does not match.
    moveIn("holiday.jpg", image(100));
    write(path("readme.txt"), "not an image");
    // A folder with a screenshot's name.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Screenshot_20261214_000000.png"));
    // A link named like a screenshot, to a file outside the folder.
    write(elsewhere.filePath("secret.txt"), "secret");
    symlink(elsewhere.filePath("secret.txt"), elsewhere.filePath(spectacleName));
    // The link is moved in whole, so it arrives already pointing outside.
    ASSERT_TRUE(QFile::rename(elsewhere.filePath(spectacleName), path(spectacleName)));
    // A FIFO named like a screenshot is neither listed nor opened.
    const QString fifoName = QStringLiteral("Screenshot_2026-12-14_09-12-03.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(elsewhere.filePath(fifoName)).constData(), 0600), 0);
    ASSERT_TRUE(QFile::rename(elsewhere.filePath(fifoName), path(fifoName)));
    // After the first update, 600 more ms let any of the other entries show up before the list is
    // checked.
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
        // Zero-padded two-digit runs, from Screenshot_20261214_091200.png to
        // Screenshot_20261214_091219.png.
        const QString name =
            QStringLiteral("Screenshot_20261214_0912%1.png").arg(run, 2, 10, QChar(u'0'));
        // The .tmp name fails the matcher, so only the rename should produce an entry.
        write(path(name + ".tmp"), image(2000));
        // Only 2 ms between write and rename, so the rename comes while the query may still be
        // settling the file.
        QTest::qWait(2);
        ASSERT_TRUE(QFile::rename(path(name + ".tmp"), path(name)));
        expected.append(path(name));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return query.resultCount() == 20; }, 5000));
    QStringList listed = paths();
    // Sorted because the query's order is not checked; expected is already in ascending order.
    // Equality also shows that no .tmp path was ever listed.
    listed.sort();
    EXPECT_EQ(listed, expected);
}

TEST_F(InotifyScreenshotQueryTest, WithoutRegionCapturesOrAfterStopNothingIsListed) {
    // Only display and window captures, none of a region.
    ASSERT_TRUE(query.start(folder.path(), {{"display", "window"}}));
    write(path(gnomeName), image(64));
    QTest::qWait(500);
    EXPECT_EQ(query.resultCount(), 0);

    // Started again on the same query, now for region captures.
    ASSERT_TRUE(query.start(folder.path(), {{"selection"}}));
    write(path(spectacleName), image(64));
    query.stop(); // while it settles
    // Counted after stop, so any later gathering would show.
    const int gatheringsBefore = gatherings;
    // Written after stop; it must not be listed either.
    write(path("Screenshot_20261214_091204.png"), image(64));
    QTest::qWait(500);
    EXPECT_EQ(query.resultCount(), 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(gatherings, gatheringsBefore);
}

TEST_F(InotifyScreenshotQueryTest, AFolderMadeLaterOrMadeAgainIsWatchedWhenItIsThere) {
    int folderChanges = 0;
    // Counts each time the query reports a change in the folders it watches.
    query.onFoldersChanged = [&] { ++folderChanges; };
    const QString pictures = path("Pictures");
    const QString shots = path("Pictures/Shots"); // two levels missing
    // Starting on a missing folder still succeeds.
    ASSERT_TRUE(query.start(shots, {{"selection"}}));
    // The initial scan still ends, with nothing found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gatherings == 1; }, 5000));
    EXPECT_EQ(query.resultCount(), 0);

    // Makes both missing levels at once.
    ASSERT_TRUE(QDir().mkpath(shots));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderChanges >= 1; }, 5000));
    write(shots + "/" + gnomeName, image(100));
    ASSERT_TRUE(waitForUpdates(1));
    EXPECT_EQ(paths(), QStringList{shots + "/" + gnomeName});

    // A folder appearing inside the watched one is told.
    const int before = folderChanges;
    ASSERT_TRUE(QDir(shots).mkdir("Screenshots"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return folderChanges > before; }, 5000));

    // Deleted and made again, with a screenshot saved as it appeared.
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    // Made again, with a screenshot saved right away, before the query has caught up with the new
    // folder.
    ASSERT_TRUE(QDir().mkpath(shots));
    write(shots + "/" + spectacleName, image(100));
    ASSERT_TRUE(waitForUpdates(2));
    EXPECT_TRUE(paths().contains(shots + "/" + spectacleName));
    // A later screenshot shows the watch on the new folder goes on working.
    write(shots + "/Screenshot_20261214_091204.png", image(100));
    ASSERT_TRUE(waitForUpdates(3));
    EXPECT_TRUE(paths().contains(shots + "/Screenshot_20261214_091204.png"));

    // A file where the folder should be: waited for until it is a folder.
    write(path("x"), "file, not a folder");
    // start still returns true, and the query waits for a folder to appear there.
    EXPECT_TRUE(query.start(path("x"), {{"selection"}}));
}

namespace {

/// The watcher over the real query in the throwaway home's Pictures folder.
class ScreenshotFolderTest : public testing::Test {
protected:
    QDir home = QDir::home();
    QString pictures = home.filePath("Pictures");
    QString screenshots = home.filePath("Pictures/Screenshots");
    // Shared with the watcher, which drives it; the tests only look at the watcher.
    std::shared_ptr<InotifyScreenshotQuery> query = std::make_shared<InotifyScreenshotQuery>();
    // Only region captures, so the query lists screenshots.
    ScreenshotWatcher watcher{{ScreenCaptureType::selection}, query};
    // Local paths of reported screenshots, in the order they were reported.
    QStringList reported;

    void SetUp() override {
        ASSERT_TRUE(home.mkpath(screenshots));
        watcher.onScreenshot = [this](const QUrl& url) { reported.append(url.toLocalFile()); };
    }
    // Removes Pictures with everything in it; SetUp of the next test makes it again.
    void TearDown() override { QDir(pictures).removeRecursively(); }
    bool waitForFolder(const QString& expected) {
        // Runs the event loop for up to 5 s until the watcher follows expected.
        return QTest::qWaitFor([&] { return watcher.folder() == expected; }, 5000);
    }
    bool waitForReports(int count) {
        return QTest::qWaitFor([&] { return reported.size() >= count; }, 5000);
    }
};

} // namespace

// The Screenshots folder removed, the watch moves to the Pictures folder: the screenshots saved
// there before stay where they are, unreported, and only those saved after the move are new.
TEST_F(ScreenshotFolderTest, MovingToAnExistingFolderLeavesItsScreenshotsAlone) {
    watcher.start();
    ASSERT_TRUE(watcher.isRunning());
    EXPECT_EQ(watcher.folder(), screenshots);
    // Saved in Pictures while the watch is still on Screenshots.
    const QString older[] = {QDir(pictures).filePath(spectacleName),
                             QDir(pictures).filePath(gnomeName)};
    for (const QString& file : older) {
        write(file, image(100));
    }
    // Removing the watched folder makes the watcher fall back to its parent.
    ASSERT_TRUE(QDir(screenshots).removeRecursively());
    ASSERT_TRUE(waitForFolder(pictures));
    QTest::qWait(700); // past the settle time, were they taken for new ones
    EXPECT_TRUE(reported.isEmpty());
    // The watcher neither moves nor deletes the older files.
    for (const QString& file : older) {
        EXPECT_TRUE(QFileInfo::exists(file));
    }

    const QString fresh = QDir(pictures).filePath("Screenshot_20261214_091204.png");
    write(fresh, image(100));
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reported, QStringList{fresh});

    // Made again with a screenshot saved into it at once: a folder just made holds only new ones.
    ASSERT_TRUE(home.mkpath(screenshots));
    const QString first = QDir(screenshots).filePath(gnomeName);
    write(first, image(100));
    ASSERT_TRUE(waitForFolder(screenshots));
    ASSERT_TRUE(waitForReports(2));
    // Reports keep their order: the one in Pictures first, then the one in the new folder.
    EXPECT_EQ(reported, (QStringList{fresh, first}));

    // A folder of older screenshots moved in under the name: they are older, and stay.
    ASSERT_TRUE(QDir(screenshots).removeRecursively());
    ASSERT_TRUE(waitForFolder(pictures));
    // Made first elsewhere in the home folder, then renamed into place whole.
    ASSERT_TRUE(home.mkpath("kept-shots"));
    write(home.filePath("kept-shots/") + gnomeName, image(100));
    ASSERT_TRUE(QDir(home).rename("kept-shots", screenshots));
    ASSERT_TRUE(waitForFolder(screenshots));
    QTest::qWait(700);
    // Still two reports after the settle time: the moved-in file is not new.
    EXPECT_EQ(reported.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(QDir(screenshots).filePath(gnomeName)));
    const QString next = QDir(screenshots).filePath(spectacleName);
    write(next, image(100));
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reported.last(), next);
}

// No Pictures folder yet: made with its Screenshots folder and a screenshot at once (as a tool
// saving the first one does), all of it is new.
TEST_F(ScreenshotFolderTest, AFolderMadeWithItsParentHoldsNewScreenshots) {
    // Neither Pictures nor Screenshots exists when the watcher starts, yet it names Pictures as
    // its folder.
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    watcher.start();
    ASSERT_TRUE(watcher.isRunning());
    EXPECT_EQ(watcher.folder(), pictures);
    // Both levels appear at once, followed at once by a screenshot.
    ASSERT_TRUE(home.mkpath(screenshots));
    const QString first = QDir(screenshots).filePath(gnomeName);
    write(first, image(100));
    ASSERT_TRUE(waitForFolder(screenshots));
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reported, QStringList{first});
}

namespace {

class LocalFileManagerTest : public testing::Test {
protected:
    LocalFileManager files;
    QTemporaryDir folder{QDir::home().filePath("shots-XXXXXX")};
    // The user's trash under the generic data location; its info folder sits beside files.
    QString trash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";

    QString path(const QString& name) const { return folder.filePath(name); }
    // Uses lstat, so for a link this describes the link itself. The last field is the mtime in
    // nanoseconds: 5 s and 250 ns give 5000000250.
    FileIdentity identity(const QString& file) const {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(file).constData(), &info), 0);
        return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
    // Empty when the file cannot be opened, so a missing file compares unequal to any written
    // content.
    static QByteArray contentsOf(const QString& file) {
        QFile opened(file);
        return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(LocalFileManagerTest, ReadsRegularFilesUpToTheLimitAndNothingElse) {
    using Refusal = FileManager::ReadRefusal;
    // Exactly 32 bytes, so the limit is checked at its edge.
    write(path("shot.png"), image(32));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.png"));
    symlink(path("shot.png"), path("link.png"));
    // A limit equal to the size is read and one byte less is refused, so the limit is inclusive. A
    // missing file, a FIFO, a folder and a link are each refused with their own reason.
    const struct {
        const char* name;
        std::int64_t limit;
        FileManager::ReadResult result;
    } cases[] = {
        {"shot.png", 32, FileManager::Contents{image(32), identity(path("shot.png"))}},
        {"shot.png", 31, Refusal::tooLarge},
        {"missing.png", 32, Refusal::unreadable},
        {"pipe.png", 32, Refusal::notARegularFile}, // and the open does not wait for a writer
        {"folder.png", 32, Refusal::notARegularFile},
        {"link.png", 32, Refusal::notARegularFile},
    };
    for (const auto& c : cases) {
        // The name and limit are streamed with each failure.
        EXPECT_EQ(files.read(path(c.name), c.limit), c.result) << c.name << " " << c.limit;
    }
}

TEST_F(LocalFileManagerTest, MovesRegularFilesToTheFreedesktopTrashWithTheirRecord) {
    // Spaces and a percent sign force percent-encoding of the path in the trash record.
    const QString name = QStringLiteral("shot 1 100%.png");
    const QString info = QFileInfo(trash).path() + "/info/";
    QList<QByteArray> contents;
    // Two rounds with the same name; the second must not overwrite the first in the trash.
    for (int round = 0; round < 2; ++round) { // the second one of the same name
        // 40 and 41 bytes, so the two trashed files differ.
        contents.append(image(40 + round));
        write(path(name), contents.last());
        EXPECT_EQ(files.moveToTrash(path(name), identity(path(name))),
                  FileManager::TrashResult(FileManager::Trashed{}));
        EXPECT_FALSE(QFile::exists(path(name)));
    }
    // The second gets " 2" before its extension.
    const QString second = QStringLiteral("shot 1 100% 2.png");
    EXPECT_EQ(contentsOf(trash + "/" + name), contents[0]);
    EXPECT_EQ(contentsOf(trash + "/" + second), contents[1]);
    for (const QString& trashed : {name, second}) {
        // Each record is named after the trashed file, with .trashinfo added.
        const QByteArray record = contentsOf(info + trashed + ".trashinfo");
        // Path is percent-encoded with slashes kept, and both records point at the same original
        // path; the deletion date follows.
        EXPECT_TRUE(record.startsWith(
            "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path(name), "/") + "\nDeletionDate=20"))
            << record.constData();
    }
    // A missing file with an empty identity fails, and the failure carries a reason.
    const FileManager::TrashResult missing = files.moveToTrash(path("missing.png"), {});
    ASSERT_TRUE(std::holds_alternative<FileManager::TrashFailed>(missing));
    EXPECT_FALSE(std::get<FileManager::TrashFailed>(missing).reason.isEmpty());
}

TEST_F(LocalFileManagerTest, AFileThatTookTheNameSinceTheReadStaysWhereItIs) {
    const QString name = QStringLiteral("Screenshot_20261214_091203.png");
    write(path(name), image(64));
    // A limit of 1048576 bytes, well above the 64-byte file.
    const FileManager::ReadResult read = files.read(path(name), 1 << 20);
    ASSERT_TRUE(std::holds_alternative<FileManager::Contents>(read));
    const FileIdentity readIdentity = std::get<FileManager::Contents>(read).identity;
    EXPECT_EQ(readIdentity, identity(path(name)));

    // The cases run in turn on the same name, each replacing what the case before left;
    // readIdentity stays that of the file first read.
    const struct {
        const char* how;
        std::function<void()> replace;
    } cases[] = {
        {"renamed over it",
         [&] {
             write(path("other.png"), image(64));
             ASSERT_EQ(::rename(QFile::encodeName(path("other.png")).constData(),
                                QFile::encodeName(path(name)).constData()),
                       0);
         }},
        {"written again in place", [&] { write(path(name), image(80), QIODevice::Append); }},
        {"a link in its place",
         [&] {
             ASSERT_TRUE(QFile::remove(path(name)));
             symlink(path("elsewhere.png"), path(name));
         }},
    };
    // Each replacement must be seen as a different file, so moveToTrash answers Replaced and moves
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.replace();
        EXPECT_EQ(files.moveToTrash(path(name), readIdentity),
                  FileManager::TrashResult(FileManager::Replaced{}));
        // exists is false for a link whose target is missing, hence isSymLink as well.
        EXPECT_TRUE(QFileInfo(path(name)).exists() || QFileInfo(path(name)).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(trash + "/" + name));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(trash).path() + "/info/" + name + ".trashinfo"));
    }
}

TEST_F(LocalFileManagerTest, WhenItsRecordCannotBeWrittenTheFileIsNotMoved) {
    const QString name = QStringLiteral("Screenshot_20261214_091203.png");
    const QString info = QFileInfo(trash).path() + "/info";
    // Removes the whole trash, then leaves an empty info folder, so any leftover record would
    // show.
    ASSERT_TRUE(QDir(QFileInfo(trash).path()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(info));
    write(path(name), image(64));
    const struct {
        const char* how;
        std::function<void()> before;
        std::function<void()> after;
    } cases[] = {
        // Its file made, its text refused, as on a full disk.
        {"no room for the record",
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             // A soft file-size limit of zero makes writes that would grow a file fail. With
             // SIGXFSZ ignored the process gets an error instead of being ended.
             const struct rlimit none { 0, RLIM_INFINITY };
             ::setrlimit(RLIMIT_FSIZE, &none);
         },
         [] {
             // Restores the limit so later writes, in this test and others, succeed.
             const struct rlimit unlimited { RLIM_INFINITY, RLIM_INFINITY };
             ::setrlimit(RLIMIT_FSIZE, &unlimited);
         }},
        {"no folder for the record",
         [&] {
             // A plain file where the info folder should be, so no record can be made in it.
             ASSERT_TRUE(QDir(info).removeRecursively());
             write(info, "a file where the folder should be");
         },
         [&] { ASSERT_TRUE(QFile::remove(info)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // after runs before any assertion, so a fatal failure cannot leave the limit or the stray
        // file in place.
        c.before();
        const FileManager::TrashResult result = files.moveToTrash(path(name), identity(path(name)));
        c.after();
        ASSERT_TRUE(std::holds_alternative<FileManager::TrashFailed>(result));
        EXPECT_FALSE(std::get<FileManager::TrashFailed>(result).reason.isEmpty());
        // The file keeps its place and its bytes.
        EXPECT_EQ(contentsOf(path(name)), image(64));
        EXPECT_FALSE(QFileInfo::exists(trash + "/" + name));
        // No partial record may remain. In the second case info is gone, so the list is empty too.
        EXPECT_TRUE(
            QDir(info).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "a record left behind";
    }
}

TEST_F(LocalFileManagerTest, ALinkIsNeitherReadNorTrashedAndNothingIsMadeWhereItPoints) {
    // The target sits in the system's temporary folder, most often on another file system.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString secret = outside.filePath("secret.txt");
    write(secret, "secret");
    const QString link = path(spectacleName);
    symlink(secret, link);
    // The per-user trash at the top of the mount that holds the outside folder.
    const QString mountTrash = QDir(QStorageInfo(outside.path()).rootPath())
                                   .filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    // Recorded before, since that trash may exist already.
    const bool mountTrashBefore = QFileInfo::exists(mountTrash);

    EXPECT_EQ(files.read(link, 1 << 20),
              FileManager::ReadResult(FileManager::ReadRefusal::notARegularFile));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &info), 0);
    // The identity of the link itself, as a listing of the folder would give it.
    const FileIdentity asListed{
        std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
        std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    // Any answer but Trashed will do; the checks below show what was left untouched.
    EXPECT_FALSE(std::holds_alternative<FileManager::Trashed>(files.moveToTrash(link, asListed)));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Nothing was made beside the target: the outside folder still holds only the secret.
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
        // Only the signature is real; the rest of the file is a hole.
        ASSERT_TRUE(huge.write(pngSignature));
        // 2147483648 bytes in all.
        ASSERT_TRUE(huge.resize(std::int64_t(2) << 30)); // 2 GiB, sparse
    }
    ASSERT_TRUE(test::resetResidentPeak());
    const std::int64_t before = test::residentBytes();
    // A limit of 33554432 bytes, 32 MiB, far below the file's size.
    EXPECT_EQ(files.read(path(gnomeName), 33554432),
              FileManager::ReadResult(FileManager::ReadRefusal::tooLarge));
    // Checked only where resident memory can be measured at all.
    if (test::residentMemoryTellsAnything) {
        // A peak growth of at most 8388608 bytes, 8 MiB, shows the file was refused before it was
        // read into memory.
        EXPECT_LE(test::residentPeakBytes() - before, std::int64_t(8) << 20);
    }
}
