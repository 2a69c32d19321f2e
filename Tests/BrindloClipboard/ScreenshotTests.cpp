/*
 * Checks the screenshot side of the clipboard: ScreenshotWatcher, ScreenshotRelay,
 * ScreenshotRelayQueue and ScreenshotLocation. The watcher starts a MemoryScreenshotQuery on the
 * current screenshot folder with a predicate of capture types. It treats what the query found when
 * gathering began as already known, and reports each later file once, by path or by file identity.
 * The relay reads a file through MemoryFileManager, checks its size and format, writes it to the
 * pasteboard, and moves it to the Trash only if the identity it read still holds. The queue relays
 * one file at a time and trashes each only after recorded() names its content hash.
 */
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/ScreenshotLocation.hpp"
#include "BrindloClipboard/ScreenshotRelay.hpp"
#include "BrindloClipboard/ScreenshotRelayQueue.hpp"
#include "BrindloClipboard/ScreenshotWatcher.hpp"
#include "BrindloCore/ContentHasher.hpp"
#include "BrindloPlatform/MemoryFileManager.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryScreenshotQuery.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// The raw values of the capture types, as the query sees them in its predicate.
const QString selection = QStringLiteral("selection");
const QString window = QStringLiteral("window");

// A watcher for region captures only, on a query the test drives by hand; reported keeps the URLs
// in order.
class ScreenshotWatcherTest : public testing::Test {
protected:
    std::shared_ptr<MemoryScreenshotQuery> query = std::make_shared<MemoryScreenshotQuery>();
    ScreenshotWatcher watcher{{ScreenCaptureType::selection}, query};
    QList<QUrl> reported;

    void SetUp() override {
        watcher.onScreenshot = [this](const QUrl& url) { reported.append(url); };
    }
    // Adds a result of the given kind that appears after gathering, with a creation time in
    // seconds and no identity.
    void capture(const QString& path, double created, const QString& type = selection) {
        query->addCapture({path, Timestamp{created}}, type);
    }
    void capture(const QString& path, double created, FileIdentity identity) {
        query->addCapture({path, Timestamp{created}, identity}, selection);
    }
    /// A capture the query found in the folder when it began to watch it.
    void found(const QString& path, double created,
               std::optional<FileIdentity> identity = std::nullopt) {
        query->addCapture({path, Timestamp{created}, identity, true}, selection);
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }
};

} // namespace

TEST(ScreenCaptureTypeTest, RawValuesAndNames) {
    EXPECT_EQ(rawValue(ScreenCaptureType::selection), "selection");
    EXPECT_EQ(fromRawValue<ScreenCaptureType>(u"display"), ScreenCaptureType::display);
    // Raw values are lower-case identifiers; "region" is only the display name of selection and
    // does not parse.
    EXPECT_EQ(fromRawValue<ScreenCaptureType>(u"region"), std::nullopt);
    EXPECT_EQ(ScreenCaptureTypeNames::displayName(ScreenCaptureType::selection), "Region");
    EXPECT_EQ(ScreenCaptureTypeNames::displayName(ScreenCaptureType::window), "Window");
    EXPECT_EQ(ScreenCaptureTypeNames::displayName(ScreenCaptureType::display), "Full screen");
}

TEST(ScreenshotWatcherPredicateTest, SortsKindsByRawValueAndMatchesNothingWhenEmpty) {
    // An empty set yields an empty list, which matches no capture.
    EXPECT_TRUE(ScreenshotWatcher::predicate({}).captureTypes.isEmpty());
    // The types come out sorted by raw value, whatever order they were given in.
    EXPECT_EQ(
        ScreenshotWatcher::predicate({ScreenCaptureType::window, ScreenCaptureType::selection})
            .captureTypes,
        QStringList({"selection", "window"}));
    EXPECT_EQ(ScreenshotWatcher::predicate({ScreenCaptureType::window, ScreenCaptureType::selection,
                                            ScreenCaptureType::display})
                  .captureTypes,
              QStringList({"display", "selection", "window"}));
}

TEST_F(ScreenshotWatcherTest, ReportsOnlyCapturesThatAppearAfterTheStartOnce) {
    query->onGatheringFinished = nullptr;
    watcher.start();
    ASSERT_TRUE(watcher.isRunning());
    EXPECT_EQ(query->folder(), ScreenshotLocation::current());
    EXPECT_EQ(query->predicate().captureTypes, QStringList{selection});

    // Results found at the start are taken as already known, whatever their dates.
    found("/s/old.png", 99.5);
    found("/s/dated-ahead.png", 99999); // made while the clock ran ahead
    query->finishGathering();
    // Gathering finishes with nothing reported: only later results can be new.
    EXPECT_TRUE(reported.isEmpty());

    // Their dates tell nothing: made after a clock was set back, they are new all the same.
    capture("/s/later.png", 101);
    capture("/s/after-the-clock-went-back.png", 50);
    query->update();
    // Both are reported in the order listed, the one dated 50 too, because dates do not decide.
    EXPECT_EQ(reported,
              (QList<QUrl>{url("/s/later.png"), url("/s/after-the-clock-went-back.png")}));

    // The same paths listed again, the old one too, are not reported again.
    capture("/s/later.png", 101);
    capture("/s/old.png", 102);
    query->update();
    // Neither the repeated path nor old.png, known since gathering, is reported again.
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ScreenshotWatcherTest, IgnoresResultsWithoutPathOrDateAndOtherKinds) {
    watcher.start();
    // A result with no path or no date cannot be reported.
    query->addCapture({std::nullopt, Timestamp{20}}, selection);
    query->addCapture({QStringLiteral("/s/undated.png"), std::nullopt}, selection);
    // A window capture falls outside the selection-only predicate.
    capture("/s/window.png", 20, window);
    query->update();
    EXPECT_TRUE(reported.isEmpty());

    // An undated path is remembered: it is not reported when it later shows a date.
    query->stop();
    ASSERT_TRUE(query->start(ScreenshotLocation::current(), query->predicate()));
    capture("/s/undated.png", 30);
    query->update();
    // undated.png was remembered when it first came without a date, so its later dated listing is
    // not new.
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScreenshotWatcherTest, EmptyKindsReportNothing) {
    // Types set before start go into the predicate the query receives.
    watcher.setTypes({});
    watcher.start();
    EXPECT_TRUE(query->predicate().captureTypes.isEmpty());
    capture("/s/a.png", 5);
    query->update();
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScreenshotWatcherTest, RestartForgetsWhatWasReportedAndStopSilencesTheQuery) {
    watcher.start();
    capture("/s/a.png", 20);
    query->update();
    ASSERT_EQ(reported.size(), 1);

    // Stopping the watcher stops its query as well.
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_FALSE(query->isRunning());

    watcher.start();
    capture("/s/a.png", 20);
    query->update();
    // After a restart a.png counts as new again, because the memory of reported files was dropped.
    EXPECT_EQ(reported.size(), 2);

    // Found in the folder by a later start: left alone.
    watcher.start();
    found("/s/a.png", 20);
    query->finishGathering();
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ScreenshotWatcherTest, KnowsAFileByItsIdentitySoANameUsedAgainIsANewScreenshot) {
    watcher.start();
    const QString name = QStringLiteral("/s/2026-12-14_09-12.png"); // minutes only
    // The four numbers make up the file's identity; only whether two identities are equal matters
    // here.
    capture(name, 20, FileIdentity{1, 7, 100, 20});
    query->update();
    ASSERT_EQ(reported.size(), 1);
    // The first one trashed, the next shot of the same minute takes its name.
    capture(name, 21, FileIdentity{1, 8, 120, 21});
    query->update();
    // The same path with a new identity gives a second report for the same URL.
    EXPECT_EQ(reported, (QList<QUrl>{url(name), url(name)}));
    // The same file under another name, or listed again, is not new.
    capture("/s/renamed.png", 21, FileIdentity{1, 8, 120, 21});
    capture(name, 21, FileIdentity{1, 8, 120, 21});
    query->update();
    // The identity already reported makes both the renamed path and the repeated listing old.
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ScreenshotWatcherTest, FollowsTheScreenshotFolderAsItAppearsAndGoes) {
    // The tests run with a throwaway home.
    const QDir home = QDir::home();
    const QString pictures = home.filePath("Pictures");
    const QString screenshots = home.filePath("Pictures/Screenshots");
    watcher.start();
    // Pictures/Screenshots does not exist yet, so the query watches Pictures.
    EXPECT_EQ(query->folder(), pictures); // missing still: the query waits for it
    capture(pictures + "/a.png", 20, FileIdentity{1, 1, 10, 20});
    query->update();
    ASSERT_EQ(reported.size(), 1);

    query->foldersChanged(); // nothing moved
    // A change notice that leaves the location where it was does not restart the query.
    EXPECT_EQ(query->startCount(), 1);

    ASSERT_TRUE(home.mkpath("Pictures/Screenshots"));
    query->foldersChanged();
    EXPECT_EQ(query->folder(), screenshots);
    // The new folder restarts the query there.
    EXPECT_EQ(query->startCount(), 2);
    // Saved there as the folder appeared, before the query looked: new, as the query tells of
    // a folder it saw made. What was reported stays reported.
    capture(screenshots + "/b.png", 30, FileIdentity{1, 2, 10, 30});
    capture(screenshots + "/moved-in.png", 20, FileIdentity{1, 1, 10, 20});
    found(screenshots + "/older.png", 5, FileIdentity{1, 3, 10, 5});
    query->finishGathering();
    // moved-in.png carries the identity of a.png, which was already reported, and older.png was
    // found at the start, so only b.png is new.
    EXPECT_EQ(reported, (QList<QUrl>{url(pictures + "/a.png"), url(screenshots + "/b.png")}));

    // Gone: back to the Pictures folder, whose screenshots saved meanwhile are older ones.
    ASSERT_TRUE(QDir(screenshots).removeRecursively());
    query->foldersChanged();
    // With Pictures/Screenshots gone, the location falls back to Pictures and the query restarts
    // there.
    EXPECT_EQ(query->folder(), pictures);
    found(pictures + "/saved-meanwhile.png", 40, FileIdentity{1, 4, 10, 40});
    query->finishGathering();
    // What the restart found in Pictures is known, not new.
    EXPECT_EQ(reported.size(), 2);
    capture(pictures + "/c.png", 50, FileIdentity{1, 5, 10, 50});
    query->update();
    EXPECT_EQ(reported.size(), 3);
    EXPECT_EQ(reported.last(), url(pictures + "/c.png"));
    // Removes what the test made under the home.
    ASSERT_TRUE(QDir(pictures).removeRecursively());
}

TEST_F(ScreenshotWatcherTest, AFailedStartLeavesItStopped) {
    query->setStartSucceeds(false);
    watcher.start();
    // A query that fails to start leaves the watcher stopped.
    EXPECT_FALSE(watcher.isRunning());
}

TEST_F(ScreenshotWatcherTest, ReleasedWatcherLeavesTheQuerysCallbacksHarmless) {
    auto other = std::make_unique<ScreenshotWatcher>(
        ScreenCaptureTypes{ScreenCaptureType::selection}, query);
    int calls = 0;
    other->onScreenshot = [&calls](const QUrl&) { ++calls; };
    other->start();
    // Keeps a copy of the update callback the watcher gave the query.
    const auto update = query->onUpdate;
    other.reset();
    capture("/s/a.png", 5);
    ASSERT_TRUE(update);
    // The copied callback outlives the watcher, and calling it must not reach the destroyed
    // watcher's handler.
    update();
    EXPECT_EQ(calls, 0);
}

namespace {

/// A small image as an encoder writes it.
QByteArray encoded(const char* format) {
    // A 5 by 3 image filled with one colour and saved by Qt gives real PNG or JPEG bytes for the
    // named format.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

/// A whole PNG told apart by the text it holds.
QByteArray png(const QByteArray& text) {
    // The eight-byte PNG signature.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // The chunk length goes out in four bytes, most significant first: the text "a" gives 00 00 00
    // 01.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(char((text.size() >> shift) & 0xff));
    }
    // A tEXt chunk holding the text, followed by four fixed bytes where the chunk's CRC goes.
    bytes.append("tEXt").append(text).append("CRC!");
    // The last 12 bytes are an empty IEND chunk: zero length, type and its CRC. So png({}) is 8 +
    // 4 + 4 + 4 + 12 = 32 bytes, and png(t) is 32 plus the size of t.
    return bytes.append(QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

// Encoded once and shared by the relay and queue tests.
const QByteArray pngBytes = encoded("PNG");
const QByteArray jpegBytes = encoded("JPEG");

class ScreenshotRelayTest : public testing::Test {
protected:
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryFileManager> files = std::make_shared<MemoryFileManager>();
    // The relay writes through a PasteboardWriter on the same pasteboard the checks read.
    ScreenshotRelay relay{PasteboardWriter(pasteboard), files};
    const QUrl shot = QUrl::fromLocalFile(QStringLiteral("/shots/Screenshot 1.png"));
    // The size limit in bytes passed to each copy.
    static constexpr std::int64_t limit = 1000;
};

} // namespace

TEST_F(ScreenshotRelayTest, OnlyAReadablePNGOrJPEGWithinTheLimitIsWritten) {
    struct Case {
        const char* name;
        std::optional<QByteArray> contents;
        ScreenshotRelay::Outcome outcome;
    };
    // The size check comes before the format check: 1001 bytes of x are TooLarge, not
    // NotAScreenshot. A signature one byte short of eight is not a PNG.
    const Case cases[] = {
        {"missing", std::nullopt, ScreenshotRelay::Unreadable{}},
        {"empty", QByteArray(), ScreenshotRelay::NotAScreenshot{}},
        {"text named like a screenshot", QByteArray("just some text"),
         ScreenshotRelay::NotAScreenshot{}},
        {"PNG signature cut short", pngBytes.left(7), ScreenshotRelay::NotAScreenshot{}},
        {"one byte over the limit", QByteArray(limit + 1, 'x'), ScreenshotRelay::TooLarge{}},
        // Caught while its writer is still at work: neither copied nor trashed.
        {"PNG without its end", pngBytes.chopped(12), ScreenshotRelay::Incomplete{}},
        {"PNG cut in its data", pngBytes.left(pngBytes.size() / 2), ScreenshotRelay::Incomplete{}},
        {"JPEG without its end", jpegBytes.chopped(2), ScreenshotRelay::Incomplete{}},
        {"JPEG cut in its data", jpegBytes.left(jpegBytes.size() / 2),
         ScreenshotRelay::Incomplete{}},
    };
    // No case may write, so the change count taken here must hold to the end.
    const std::int64_t before = pasteboard->changeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first means the missing case finds nothing left by the case before it.
        files->remove(shot.toLocalFile());
        if (c.contents) {
            files->setContents(shot.toLocalFile(), *c.contents);
        }
        EXPECT_EQ(relay.copy(shot, limit), c.outcome);
    }
    // Refusals never reach the pasteboard or the Trash.
    EXPECT_EQ(pasteboard->changeCount(), before);
    EXPECT_TRUE(files->trashed().isEmpty());
}

TEST_F(ScreenshotRelayTest, WritesPNGAndJPEGUnderTheirOwnTypesAndLeavesTheFile) {
    const struct {
        QByteArray bytes;
        QString type;
    } cases[] = {{pngBytes, PasteboardUTI::png},
                 {jpegBytes, PasteboardUTI::jpeg},
                 {png(QByteArray(limit - png({}).size(), 'x')), PasteboardUTI::png}};
    // The third case is a PNG with 968 filler bytes: 32 + 968 = 1000, exactly the limit, and it is
    // still written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        files->setContents(shot.toLocalFile(), c.bytes);
        // Written carries the hash of the single type with its bytes, and the identity of the file
        // as it was read.
        EXPECT_EQ(relay.copy(shot, limit),
                  ScreenshotRelay::Outcome(ScreenshotRelay::Written{
                      ContentHasher::hash(QMap<QString, QByteArray>{{c.type, c.bytes}}),
                      *files->identity(shot.toLocalFile())}));
        EXPECT_EQ(pasteboard->types(), QStringList{c.type});
        EXPECT_EQ(pasteboard->data(c.type), c.bytes);
        // Copying alone leaves the file where it was.
        EXPECT_TRUE(files->exists(shot.toLocalFile()));
    }
}

TEST_F(ScreenshotRelayTest, ARefusedWriteIsItsOwnOutcomeAndKeepsTheFile) {
    files->setContents(shot.toLocalFile(), pngBytes);
    pasteboard->setRefusingWrites();
    // A refused write is its own outcome, distinct from an unreadable or incomplete file.
    EXPECT_EQ(relay.copy(shot, limit), ScreenshotRelay::Outcome(ScreenshotRelay::WriteRefused{}));
    EXPECT_TRUE(files->trashed().isEmpty());
    EXPECT_TRUE(files->exists(shot.toLocalFile()));
}

TEST_F(ScreenshotRelayTest, TrashesOnlyTheFileItReadAndCarriesTheReasonOfAFailure) {
    const QString path = shot.toLocalFile();
    files->setContents(path, pngBytes);
    const FileIdentity read = *files->identity(path);
    // The identity from the read matches the file still there, so the file goes to the Trash and
    // Copied carries true.
    EXPECT_EQ(relay.moveToTrash(shot, read),
              ScreenshotRelay::Outcome(ScreenshotRelay::Copied{true}));
    EXPECT_EQ(files->trashed(), QStringList{path});

    // Another file took the name between the read and the move: it stays.
    files->setContents(path, pngBytes);
    // The identity no longer matches, so the file is left in place and the outcome is Replaced.
    EXPECT_EQ(relay.moveToTrash(shot, read), ScreenshotRelay::Outcome(ScreenshotRelay::Replaced{}));
    EXPECT_TRUE(files->exists(path));

    files->setTrashError(QStringLiteral("Permission denied"));
    // A Trash error after a copy keeps its message in the outcome.
    EXPECT_EQ(relay.moveToTrash(shot, *files->identity(path)),
              ScreenshotRelay::Outcome(ScreenshotRelay::CopiedButNotTrashed{"Permission denied"}));
}

namespace {

// A queue on its own relay over the same pasteboard and files, with two timing values; outcomes
// keeps each file name with its outcome, in report order.
class ScreenshotRelayQueueTest : public ScreenshotRelayTest {
protected:
    ScreenshotRelayQueue queue{ScreenshotRelay(PasteboardWriter(pasteboard), files),
                               {std::chrono::milliseconds(20), std::chrono::milliseconds(200)}};
    QList<std::pair<QString, ScreenshotRelay::Outcome>> outcomes;

    void SetUp() override {
        queue.onOutcome = [this](const QUrl& url, const ScreenshotRelay::Outcome& outcome) {
            outcomes.append({QFileInfo(url.toLocalFile()).fileName(), outcome});
        };
    }
    // Puts the bytes at /shots/name and queues the file with the fixture's limit; passing false
    // for moveToTrash asks for a copy only.
    QUrl add(const QString& name, const QByteArray& bytes, bool moveToTrash = true) {
        const QString path = "/shots/" + name;
        files->setContents(path, bytes);
        queue.add(QUrl::fromLocalFile(path), moveToTrash, limit);
        return QUrl::fromLocalFile(path);
    }
    // A history item carrying the hash the relay gives a PNG, which recorded() compares with the
    // file the queue awaits.
    static ClipItem item(const QByteArray& bytes) {
        ClipItem made;
        made.contentHash =
            ContentHasher::hash(QMap<QString, QByteArray>{{PasteboardUTI::png, bytes}});
        return made;
    }
};

} // namespace

TEST_F(ScreenshotRelayQueueTest, OneFileAtATimeEachTrashedOnlyOnceItsOwnItemIsRecorded) {
    add("a.png", png("a"));
    add("b.png", png("b"));
    // The first file is copied during add itself.
    EXPECT_EQ(pasteboard->data(PasteboardUTI::png), png("a"));
    QTest::qWait(50);
    // Fifty milliseconds later b still waits, because a has not been recorded.
    EXPECT_EQ(pasteboard->data(PasteboardUTI::png), png("a")) << "b went before a was recorded";

    queue.recorded(item(png("b"))); // not the one awaited
    queue.recorded(item("something else"));
    // Items that do not carry a's hash neither trash a nor free the queue.
    EXPECT_TRUE(files->trashed().isEmpty());
    queue.recorded(item(png("a")));
    // a's own item trashes it at once and lets b go.
    EXPECT_EQ(files->trashed(), QStringList{"/shots/a.png"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pasteboard->data(PasteboardUTI::png) == png("b"); }, 2000));
    queue.recorded(item(png("b")));
    EXPECT_EQ(files->trashed(), (QStringList{"/shots/a.png", "/shots/b.png"}));
    EXPECT_TRUE(queue.isIdle());
    using Outcome = ScreenshotRelay::Outcome;
    EXPECT_EQ(outcomes,
              (QList<std::pair<QString, Outcome>>{{"a.png", ScreenshotRelay::Copied{true}},
                                                  {"b.png", ScreenshotRelay::Copied{true}}}));
}

TEST_F(ScreenshotRelayQueueTest, AFileTheHistoryNeverShowsStaysAndTheNextOneGoes) {
    add("kept.png", png("kept"));
    add("untrashed.png", png("untrashed"), false);
    add("refused.png", "not an image");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 1; }, 2000));
    // kept.png is never recorded, so after a wait its outcome is NotRecorded and the file stays.
    EXPECT_EQ(outcomes[0].second, ScreenshotRelay::Outcome(ScreenshotRelay::NotRecorded{}));
    EXPECT_TRUE(files->exists("/shots/kept.png"));
    // Without moving to the Trash, a copy the history missed is just a copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 3; }, 2000));
    // The copy-only file reports Copied with false.
    EXPECT_EQ(outcomes[1].second, ScreenshotRelay::Outcome(ScreenshotRelay::Copied{false}));
    // A file that is not an image reports NotAScreenshot and is never written.
    EXPECT_EQ(outcomes[2].second, ScreenshotRelay::Outcome(ScreenshotRelay::NotAScreenshot{}));
    EXPECT_TRUE(files->trashed().isEmpty());
}

TEST_F(ScreenshotRelayQueueTest, AnUnreadableFileIsTriedOnceMoreAndClearingDropsTheWaiting) {
    // late.png does not exist yet when it is queued.
    queue.add(QUrl::fromLocalFile("/shots/late.png"), true, limit);
    add("waiting.png", png("waiting"));
    // Drops waiting.png before it is relayed; late.png, already taken, stays.
    queue.clearWaiting();
    files->setContents("/shots/late.png", png("late"));
    // The file appears in time for the second try, which copies it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pasteboard->data(PasteboardUTI::png) == png("late"); }, 2000));
    queue.recorded(item(png("late")));
    EXPECT_EQ(files->trashed(), QStringList{"/shots/late.png"});

    queue.add(QUrl::fromLocalFile("/shots/never.png"), true, limit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 2000));
    // A file still missing on its second try ends Unreadable.
    EXPECT_EQ(outcomes[1].second, ScreenshotRelay::Outcome(ScreenshotRelay::Unreadable{}));
    QTest::qWait(50);
    EXPECT_TRUE(queue.isIdle());
    EXPECT_EQ(outcomes.size(), 2); // the waiting file was dropped, not relayed
}

TEST_F(ScreenshotRelayQueueTest, AFileReplacedBeforeItsMoveStaysAndIsReportedOnce) {
    const QUrl first = add("shot.png", png("first"));
    add("next.png", png("next"));
    // Reported again while it waits: relayed once.
    queue.add(QUrl::fromLocalFile("/shots/next.png"), true, limit);
    files->setContents(first.toLocalFile(), png("second")); // renamed over it after the read
    queue.recorded(item(png("first")));
    // shot.png's item is recorded, but the file under that name is no longer the one read, so
    // nothing is trashed.
    EXPECT_TRUE(files->trashed().isEmpty());
    // The file keeps the replacement's bytes and identity.
    EXPECT_EQ(files->read(first.toLocalFile(), limit),
              FileManager::ReadResult(
                  FileManager::Contents{png("second"), *files->identity(first.toLocalFile())}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pasteboard->data(PasteboardUTI::png) == png("next"); }, 2000));
    queue.recorded(item(png("next")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queue.isIdle(); }, 2000));
    // The extra wait shows that the repeated next.png brings no late second outcome.
    QTest::qWait(50);
    using Outcome = ScreenshotRelay::Outcome;
    EXPECT_EQ(outcomes,
              (QList<std::pair<QString, Outcome>>{{"shot.png", ScreenshotRelay::Replaced{}},
                                                  {"next.png", ScreenshotRelay::Copied{true}}}));
}

TEST(ScreenshotLocationTest, PicturesScreenshotsWhenItExistsElsePicturesNeverTheDesktop) {
    // The tests run with a throwaway home.
    const QDir home = QDir::home();
    ASSERT_TRUE(home.mkpath("Desktop"));
    // The Desktop folder is not chosen; with no Pictures/Screenshots the location is Pictures.
    EXPECT_EQ(ScreenshotLocation::current(), home.filePath("Pictures"));
    ASSERT_TRUE(home.mkpath("Pictures/Screenshots"));
    // Once Pictures/Screenshots exists, it is chosen.
    EXPECT_EQ(ScreenshotLocation::current(), home.filePath("Pictures/Screenshots"));
    ASSERT_TRUE(QDir(home.filePath("Pictures")).removeRecursively());
    // Removes what the test made under the home.
    ASSERT_TRUE(QDir(home.filePath("Desktop")).removeRecursively());
}
