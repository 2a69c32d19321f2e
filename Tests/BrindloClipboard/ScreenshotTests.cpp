#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/ScreenshotLocation.hpp"
#include "BrindloClipboard/ScreenshotRelay.hpp"
#include "BrindloClipboard/ScreenshotWatcher.hpp"
#include "BrindloPlatform/MemoryFileManager.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryScreenshotQuery.hpp"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

const QString selection = QStringLiteral("selection");
const QString window = QStringLiteral("window");

class ScreenshotWatcherTest : public testing::Test {
protected:
    std::shared_ptr<MemoryScreenshotQuery> query = std::make_shared<MemoryScreenshotQuery>();
    ScreenshotWatcher watcher{{ScreenCaptureType::selection}, query};
    QList<QUrl> reported;

    void SetUp() override {
        watcher.onScreenshot = [this](const QUrl& url) { reported.append(url); };
    }
    void capture(const QString& path, double created, const QString& type = selection) {
        query->addCapture({path, Timestamp{created}}, type);
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }
};

} // namespace

TEST(ScreenCaptureTypeTest, RawValuesAndNames) {
    EXPECT_EQ(rawValue(ScreenCaptureType::selection), "selection");
    EXPECT_EQ(fromRawValue<ScreenCaptureType>(u"display"), ScreenCaptureType::display);
    EXPECT_EQ(fromRawValue<ScreenCaptureType>(u"region"), std::nullopt);
    EXPECT_EQ(ScreenCaptureTypeNames::displayName(ScreenCaptureType::window),
              QStringLiteral("Window (⌘⇧4 then Space)"));
}

TEST(ScreenshotWatcherPredicateTest, SortsKindsByRawValueAndMatchesNothingWhenEmpty) {
    EXPECT_TRUE(ScreenshotWatcher::predicate({}).captureTypes.isEmpty());
    EXPECT_EQ(
        ScreenshotWatcher::predicate({ScreenCaptureType::window, ScreenCaptureType::selection})
            .captureTypes,
        QStringList({"selection", "window"}));
    EXPECT_EQ(ScreenshotWatcher::predicate({ScreenCaptureType::window, ScreenCaptureType::selection,
                                            ScreenCaptureType::display})
                  .captureTypes,
              QStringList({"display", "selection", "window"}));
}

TEST_F(ScreenshotWatcherTest, ReportsOnlyCapturesCreatedFromTheStartOnwardOnce) {
    query->onGatheringFinished = nullptr;
    watcher.start(Timestamp{100});
    ASSERT_TRUE(watcher.isRunning());
    EXPECT_EQ(query->folder(), ScreenshotLocation::current());
    EXPECT_EQ(query->predicate().captureTypes, QStringList{selection});

    capture("/s/old.png", 99.5);
    query->finishGathering();
    EXPECT_TRUE(reported.isEmpty());

    capture("/s/at-start.png", 100);
    capture("/s/later.png", 101);
    query->update();
    EXPECT_EQ(reported, (QList<QUrl>{url("/s/at-start.png"), url("/s/later.png")}));

    // The same paths listed again, the old one too, are not reported again.
    capture("/s/later.png", 101);
    capture("/s/old.png", 102);
    query->update();
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ScreenshotWatcherTest, IgnoresResultsWithoutPathOrDateAndOtherKinds) {
    watcher.start(Timestamp{10});
    query->addCapture({std::nullopt, Timestamp{20}}, selection);
    query->addCapture({QStringLiteral("/s/undated.png"), std::nullopt}, selection);
    capture("/s/window.png", 20, window);
    query->update();
    EXPECT_TRUE(reported.isEmpty());

    // An undated path is remembered: it is not reported when it later shows a date.
    query->stop();
    ASSERT_TRUE(query->start(ScreenshotLocation::current(), query->predicate()));
    capture("/s/undated.png", 30);
    query->update();
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScreenshotWatcherTest, EmptyKindsReportNothing) {
    watcher.setTypes({});
    watcher.start(Timestamp{0});
    EXPECT_TRUE(query->predicate().captureTypes.isEmpty());
    capture("/s/a.png", 5);
    query->update();
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ScreenshotWatcherTest, RestartForgetsWhatWasReportedAndStopSilencesTheQuery) {
    watcher.start(Timestamp{10});
    capture("/s/a.png", 20);
    query->update();
    ASSERT_EQ(reported.size(), 1);

    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_FALSE(query->isRunning());

    watcher.start(Timestamp{15});
    capture("/s/a.png", 20);
    query->update();
    EXPECT_EQ(reported.size(), 2);

    // A later start time hides what came before it.
    watcher.start(Timestamp{25});
    capture("/s/a.png", 20);
    query->update();
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ScreenshotWatcherTest, AFailedStartLeavesItStopped) {
    query->setStartSucceeds(false);
    watcher.start(Timestamp{0});
    EXPECT_FALSE(watcher.isRunning());
}

TEST_F(ScreenshotWatcherTest, ReleasedWatcherLeavesTheQuerysCallbacksHarmless) {
    auto other = std::make_unique<ScreenshotWatcher>(
        ScreenCaptureTypes{ScreenCaptureType::selection}, query);
    int calls = 0;
    other->onScreenshot = [&calls](const QUrl&) { ++calls; };
    other->start(Timestamp{0});
    const auto update = query->onUpdate;
    other.reset();
    capture("/s/a.png", 5);
    ASSERT_TRUE(update);
    update();
    EXPECT_EQ(calls, 0);
}

namespace {

class ScreenshotRelayTest : public testing::Test {
protected:
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryFileManager> files = std::make_shared<MemoryFileManager>();
    ScreenshotRelay relay{PasteboardWriter(pasteboard), files};
    const QUrl shot = QUrl::fromLocalFile(QStringLiteral("/shots/Screenshot 1.jpg"));
};

} // namespace

TEST_F(ScreenshotRelayTest, UnreadableOrEmptyFilesLeaveThePasteboardAlone) {
    const std::int64_t before = pasteboard->changeCount();
    EXPECT_EQ(relay.relay(shot, true), ScreenshotRelay::Outcome(ScreenshotRelay::Unreadable{}));
    files->setContents(shot.toLocalFile(), {});
    EXPECT_EQ(relay.relay(shot, true), ScreenshotRelay::Outcome(ScreenshotRelay::Unreadable{}));
    EXPECT_EQ(pasteboard->changeCount(), before);
    EXPECT_TRUE(files->trashed().isEmpty());
}

TEST_F(ScreenshotRelayTest, CopiesTheBytesAsPNGAndTrashesOnRequest) {
    const QByteArray jpeg("\xff\xd8\xff\xe0 jpeg bytes", 16);
    files->setContents(shot.toLocalFile(), jpeg);

    EXPECT_EQ(relay.relay(shot, false), ScreenshotRelay::Outcome(ScreenshotRelay::Copied{false}));
    EXPECT_EQ(pasteboard->types(), QStringList{PasteboardUTI::png});
    EXPECT_EQ(pasteboard->data(PasteboardUTI::png), jpeg);
    EXPECT_TRUE(files->exists(shot.toLocalFile()));

    EXPECT_EQ(relay.relay(shot, true), ScreenshotRelay::Outcome(ScreenshotRelay::Copied{true}));
    EXPECT_EQ(files->trashed(), QStringList{shot.toLocalFile()});
}

TEST_F(ScreenshotRelayTest, AFailedMoveStillCopiesAndCarriesTheReason) {
    files->setContents(shot.toLocalFile(), "png");
    files->setTrashError(QStringLiteral("Permission denied"));
    EXPECT_EQ(relay.relay(shot, true),
              ScreenshotRelay::Outcome(ScreenshotRelay::CopiedButNotTrashed{"Permission denied"}));
    EXPECT_EQ(pasteboard->data(PasteboardUTI::png), QByteArray("png"));
}

TEST_F(ScreenshotRelayTest, ARefusedWriteKeepsTheFileForAnotherTry) {
    files->setContents(shot.toLocalFile(), "png");
    pasteboard->setRefusingWrites();
    EXPECT_EQ(relay.relay(shot, true), ScreenshotRelay::Outcome(ScreenshotRelay::Unreadable{}));
    EXPECT_TRUE(files->trashed().isEmpty());
    EXPECT_TRUE(files->exists(shot.toLocalFile()));
}

TEST(ScreenshotLocationTest, PicturesScreenshotsWhenItExistsElseTheDesktop) {
    // The tests run with a throwaway home.
    const QDir home = QDir::home();
    EXPECT_EQ(ScreenshotLocation::current(), home.filePath("Desktop"));
    ASSERT_TRUE(home.mkpath("Pictures/Screenshots"));
    EXPECT_EQ(ScreenshotLocation::current(), home.filePath("Pictures/Screenshots"));
    ASSERT_TRUE(QDir(home.filePath("Pictures/Screenshots")).removeRecursively());
}
