/*
 * Tests of CaptureEngine. The engine reads the pasteboard through a reader, applies the privacy
 * filter, then inserts each copy into a store and trims the store, reporting Captured,
 * Deduplicated, Rejected or Failed events. RecordingStore forwards to the in-memory store but
 * counts inserts, logs trim limits and can throw or delay on request. The fixture clock returns
 * 1000, 1001 and so on, one step per call, and events are appended in the order they are reported.
 * The slow configuration keeps the timer from firing, so reads happen only through start(),
 * pollNow() or a pasteboard report, while {0.01, 0.0} lets timer ticks drive them.
 */
#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/PrivacyMarkers.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "Support/ForwardingStore.hpp"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace brindlo;
using Event = CaptureEngine::Event;
using Decision = PrivacyFilter::Decision;
using PollOutcome = PasteboardMonitor::PollOutcome;

namespace {

/// The in-memory store, with a log of the calls capture makes and switches to make them fail.
class RecordingStore final : public test::ForwardingStore {
public:
    int inserts = 0;
    std::vector<std::int64_t> trims;
    bool failInsert = false;
    bool failTrim = false;
    std::chrono::milliseconds insertDelay{0}; // an insert that suspends, as the SQLite one does

    QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) override {
        // The count goes up before the failure check, so an insert that throws still counts.
        ++inserts;
        if (failInsert) {
            // insert has no co_await or co_return, so it is not a coroutine: this throw leaves the
            // call itself rather than being stored in a task.
            throw std::runtime_error("disk full");
        }
        if (insertDelay.count() > 0) {
            // delayedInsert is a coroutine, so its sleep suspends the insert. That gives the
            // engine a window to be released or to finish while the insert is pending.
            return delayedInsert(std::move(item), std::move(payloads));
        }
        return inner.insert(std::move(item), std::move(payloads));
    }
    QCoro::Task<ClipItem> delayedInsert(ClipItem item, QList<ClipPayload> payloads) {
        co_await QCoro::sleepFor(insertDelay);
        co_return co_await inner.insert(std::move(item), std::move(payloads));
    }
    QCoro::Task<void> trim(std::int64_t limit) override {
        // The limit is logged before the failure check, so a failing trim still appears in trims.
        // StoreErrorsBecomeFailedEvents relies on this when it expects one entry.
        trims.push_back(limit);
        if (failTrim) {
            throw std::runtime_error("database is locked");
        }
        return inner.trim(limit);
    }
};

// Ticks that never come during a test unless it asks for a fast timer.
constexpr MonitorConfiguration slow{3600, 0.1};

class CaptureEngineTest : public testing::Test {
protected:
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    std::vector<Event> events;
    int ticks = 0; // the clock moves one second per capture

    std::unique_ptr<CaptureEngine> makeEngine(MonitorConfiguration configuration = slow,
                                              Preferences preferences = Preferences::defaults()) {
        // The clock lambda advances ticks on every call, so the first item stamped gets 1000, the
        // next 1001, and so on.
        auto engine = std::make_unique<CaptureEngine>(
            std::make_shared<SystemPasteboardReader>(pasteboard, workspace), store,
            std::move(preferences), configuration, PrivacyFilter(), CaptureService{200, 10000},
            [this] { return Timestamp{1000.0 + ticks++}; });
        engine->setOnEvent([this](const Event& event) { events.push_back(event); });
        return engine;
    }

    void copyText(const QByteArray& text) {
        pasteboard->setContents({PasteboardUTI::utf8PlainText},
                                {{PasteboardUTI::utf8PlainText, text}});
    }

    bool waitForEvents(std::size_t count) {
        return QTest::qWaitFor([&] { return events.size() >= count; }, 5000);
    }

    // This blocks on the store's item list.
    int storedCount() { return int(QCoro::waitFor(store->items()).size()); }
};

} // namespace

TEST_F(CaptureEngineTest, StartReportsARejectionAtOnceAndACaptureLater) {
    // The concealed marker shows among the types alone, so start(true) rejects at once without
    // asking for any data.
    pasteboard->setContents({PasteboardUTI::utf8PlainText, PrivacyMarkers::concealed},
                            {{PasteboardUTI::utf8PlainText, "secret"}});
    auto engine = makeEngine();
    engine->start(true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              Event(Event::Rejected{Decision::denyConcealedMarker(PrivacyMarkers::concealed)}));
    EXPECT_EQ(pasteboard->dataRequestCount(), 0);
    EXPECT_EQ(store->inserts, 0);

    events.clear();
    copyText("hello");
    engine->start(true);
    // The rejection above was reported during start(), but a capture goes through a store task
    // that only runs from the event loop.
    EXPECT_TRUE(events.empty()); // the store task starts from the event loop
    ASSERT_TRUE(waitForEvents(1));
    const Event::Captured* captured = events[0].as<Event::Captured>();
    ASSERT_NE(captured, nullptr);
    EXPECT_EQ(captured->item.title, u"hello"_qs);
    // The rejection did not read the clock, so this capture gets the first reading, 1000.
    EXPECT_EQ(captured->item.createdAt, Timestamp{1000});
    EXPECT_EQ(store->trims, std::vector<std::int64_t>{200});
}

// Copies two and three find the first one's content hash. They update that item instead of adding
// rows, and the third copy leaves the third clock reading.
TEST_F(CaptureEngineTest, TheSameTextAgainIsCapturedThenDeduplicated) {
    auto engine = makeEngine();
    engine->start(false);
    copyText("thrice");
    EXPECT_EQ(engine->pollNow(), PollOutcome::settled);
    ASSERT_TRUE(waitForEvents(1));
    for (std::size_t copies = 2; copies <= 3; ++copies) {
        copyText("thrice");
        engine->pollNow();
        ASSERT_TRUE(waitForEvents(copies));
    }

    const Event::Captured* first = events[0].as<Event::Captured>();
    ASSERT_TRUE(first);
    for (std::size_t n = 1; n <= 2; ++n) {
        const Event::Deduplicated* again = events[n].as<Event::Deduplicated>();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->item.id, first->item.id);
        EXPECT_EQ(again->item.contentHash, first->item.contentHash);
        EXPECT_EQ(again->item.title, u"thrice"_qs);
    }
    // The stored item keeps everything but its last use.
    ClipItem expected = first->item;
    // The clock gave 1000 at the first capture and 1001 and 1002 at the two repeats, so lastUsedAt
    // ends at 1002.
    expected.lastUsedAt = Timestamp{1002};
    EXPECT_EQ(QCoro::waitFor(store->items()), QList<ClipItem>{expected});
}

TEST_F(CaptureEngineTest, AnEmptyPasteboardIsNotReadyAndNeverReported) {
    auto engine = makeEngine();
    // The engine was never started, so isRunning() stays false even after this poll.
    EXPECT_EQ(engine->pollNow(), PollOutcome::notReady);
    QTest::qWait(20);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(CaptureEngineTest, FileTypeWithoutFileURLsIsNoUsableContent) {
    // A file-URL type with no URLs behind it makes the copy unusable, even though plain text is on
    // offer.
    pasteboard->setContents({PasteboardUTI::fileURL, PasteboardUTI::utf8PlainText},
                            {{PasteboardUTI::utf8PlainText, "not a file"}});
    auto engine = makeEngine();
    EXPECT_EQ(engine->pollNow(), PollOutcome::settled);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(Event::Rejected{Decision::denyNoUsableContent()}));
    EXPECT_EQ(store->inserts, 0);
}

TEST_F(CaptureEngineTest, CopiesAreStoredAndTrimmedWithoutAnEventHandler) {
    Preferences preferences = Preferences::defaults();
    preferences.historyLimit = 1;
    auto engine = makeEngine(slow, preferences);
    // A null handler is accepted, and storing and trimming still happen.
    engine->setOnEvent(nullptr);
    copyText("one");
    engine->pollNow();
    copyText("two");
    engine->pollNow();
    // With historyLimit 1, the second trim leaves only the newer item.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->trims.size() == 2; }, 5000));
    const QList<ClipItem> items = QCoro::waitFor(store->items());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, u"two"_qs);
}

TEST_F(CaptureEngineTest, StoreErrorsBecomeFailedEvents) {
    auto engine = makeEngine();
    // The insert succeeds and the trim throws, so the item stays stored even though the event
    // reports failure.
    store->failTrim = true;
    copyText("kept anyway");
    engine->pollNow();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0], Event(Event::Failed{u"database is locked"_qs}));
    EXPECT_EQ(storedCount(), 1);

    store->failTrim = false;
    store->failInsert = true;
    copyText("lost");
    engine->pollNow();
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events[1], Event(Event::Failed{u"disk full"_qs}));
    // The trim that failed earlier is the only one logged, so this assertion shows the failed
    // insert never reached a trim.
    EXPECT_EQ(store->trims.size(), 1u); // a failed insert skips the trim
}

TEST_F(CaptureEngineTest, NewPreferencesApplyFromTheNextChange) {
    auto engine = makeEngine();
    workspace->setFrontmost(workspace->addApplication(u"org.example.Vault"_qs, u"Vault"_qs));
    copyText("first");
    engine->pollNow();
    // The task of the first change was started with the limit of its change.
    Preferences changed = engine->preferences();
    changed.historyLimit = 7;
    changed.ignoredAppBundleIDs = {u"org.example.Vault"_qs};
    engine->setPreferences(changed);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(store->trims, std::vector<std::int64_t>{200});

    copyText("second");
    engine->pollNow();
    // An ignored frontmost app is rejected during pollNow itself, without waiting for the event
    // loop.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], Event(Event::Rejected{Decision::denyIgnoredApp(u"org.example.Vault"_qs)}));
}

TEST_F(CaptureEngineTest, CopiesReadBeforeTheStoreCameAreRecordedOnceItDoesInOrder) {
    // No store yet: the history is still opening.
    auto waiting = std::make_unique<CaptureEngine>(
        std::make_shared<SystemPasteboardReader>(pasteboard, workspace), nullptr,
        Preferences::defaults(), slow);
    waiting->setOnEvent([this](const Event& event) { events.push_back(event); });
    copyText("at start");
    waiting->start(true);
    copyText("next");
    waiting->pollNow();
    std::optional<bool> settled;
    waiting->whenCurrentChangeSettles([&](bool recorded) { settled = recorded; });
    QTest::qWait(50);
    EXPECT_TRUE(events.empty());
    // Both copies were read while there was no store, so nothing is recorded or settled until
    // setStore gives one.
    EXPECT_FALSE(settled); // a handover waits for the copy to be kept

    waiting->setStore(store);
    // Once the store arrives, the pending copies are recorded in the order they were read.
    ASSERT_TRUE(waitForEvents(2));
    const QList<ClipItem> items = QCoro::waitFor(store->items());
    ASSERT_EQ(items.size(), 2);
    ASSERT_NE(events[0].as<Event::Captured>(), nullptr);
    EXPECT_EQ(events[0].as<Event::Captured>()->item.title, u"at start"_qs);
    ASSERT_NE(events[1].as<Event::Captured>(), nullptr);
    EXPECT_EQ(events[1].as<Event::Captured>()->item.title, u"next"_qs);
    EXPECT_EQ(settled, true);
}

TEST_F(CaptureEngineTest, AReleasedEngineStillStoresButReportsNothing) {
    auto engine = makeEngine();
    copyText("orphan");
    engine->pollNow();
    // Releasing the engine right after the poll leaves the store task to complete on its own, and
    // no event reaches the test's handler.
    engine.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->trims.size() == 1; }, 5000));
    EXPECT_EQ(storedCount(), 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(CaptureEngineTest, AnEngineReleasedWhileItsInsertIsPendingReportsNothing) {
    store->insertDelay = std::chrono::milliseconds(20);
    auto engine = makeEngine();
    copyText("in flight");
    engine->pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->inserts == 1; }, 5000));
    // Here the release falls inside the 20 ms suspended insert, after the insert has been called.
    engine.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->trims.size() == 1; }, 5000));
    EXPECT_EQ(storedCount(), 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(CaptureEngineTest, TheTimerCapturesNewCopies) {
    auto engine = makeEngine({0.01, 0.0});
    copyText("before start");
    // start(false) does not record what the pasteboard already holds, so the first capture is the
    // copy made after start.
    engine->start(false);
    copyText("after start");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_NE(events[0].as<Event::Captured>(), nullptr);
    EXPECT_EQ(events[0].as<Event::Captured>()->item.title, u"after start"_qs);
    engine->stop();
    EXPECT_FALSE(engine->isRunning());
}

// An owner that never answers costs Qt one time-out per request. The engine must not multiply
// requests: one types request per tick of the retry path and never data for an empty list, and
// one data request per offered type for a change, however many ticks follow.
TEST_F(CaptureEngineTest, ASilentOwnerIsAskedOncePerTypeAndChange) {
    auto engine = makeEngine({0.01, 0.0});
    // An empty type list: the monitor asks for types three times and then stops, and never asks
    // for data.
    pasteboard->setContents({}); // the owner gave no type list
    pasteboard->resetRequestCounts();
    engine->start(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard->typesRequestCount() == 3; }, 5000));
    QTest::qWait(100); // about ten more ticks
    EXPECT_EQ(pasteboard->typesRequestCount(), 3);
    EXPECT_EQ(pasteboard->dataRequestCount(), 0);
    EXPECT_EQ(pasteboard->fileURLsRequestCount(), 0);

    const QStringList types{PasteboardUTI::html, PasteboardUTI::utf8PlainText, PasteboardUTI::png};
    pasteboard->setContents(types);
    for (const QString& type : types) {
        // Every type is offered but none can be delivered, so the change ends as one rejection
        // after one request per type.
        pasteboard->setUndeliverable(type);
    }
    pasteboard->resetRequestCounts();
    ASSERT_TRUE(waitForEvents(1));
    QTest::qWait(100);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Event(Event::Rejected{Decision::denyNoUsableContent()}));
    EXPECT_EQ(pasteboard->typesRequestCount(), 1);
    for (const QString& type : types) {
        EXPECT_EQ(pasteboard->dataRequestCount(type), 1) << type.toStdString();
    }
}

// The owner may drop the engine from its event handler, on a change read inside start() or on
// a tick of the monitor's timer; the poll that reported it must not touch the freed engine.
TEST_F(CaptureEngineTest, AnEngineReleasedFromItsOwnEventHandlerIsLeftAlone) {
    pasteboard->setContents({PasteboardUTI::utf8PlainText, PrivacyMarkers::concealed},
                            {{PasteboardUTI::utf8PlainText, "secret"}});
    std::unique_ptr<CaptureEngine> engine = makeEngine();
    engine->setOnEvent([&](const Event& event) {
        events.push_back(event);
        // Resetting the engine inside the handler destroys it while start() or a timer tick is
        // still on the stack.
        engine.reset();
    });
    engine->start(true);
    EXPECT_EQ(engine, nullptr);
    ASSERT_EQ(events.size(), 1u);

    engine = makeEngine({0.01, 0.0});
    engine->setOnEvent([&](const Event& event) {
        events.push_back(event);
        engine.reset();
    });
    engine->start(false);
    // The transient marker goes up only after start(false), so it is a timer tick, not start(),
    // that reports it.
    pasteboard->setContents({PasteboardUTI::utf8PlainText, PrivacyMarkers::transient},
                            {{PasteboardUTI::utf8PlainText, "secret"}});
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(engine, nullptr);
    QTest::qWait(50); // no tick of the freed monitor's timer follows
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CaptureEngineTest, AReportingPasteboardIsReadOnItsReportsThroughTheSameFilter) {
    pasteboard->setReportingChanges();
    // With the slow configuration only a report can lead to a read.
    auto engine = makeEngine();
    engine->start(false);
    copyText("reported");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_NE(events[0].as<Event::Captured>(), nullptr);
    EXPECT_EQ(events[0].as<Event::Captured>()->item.title, u"reported"_qs);

    pasteboard->resetRequestCounts();
    pasteboard->setContents({PasteboardUTI::utf8PlainText, PrivacyMarkers::concealed},
                            {{PasteboardUTI::utf8PlainText, "secret"}});
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_NE(events[1].as<Event::Rejected>(), nullptr);
    EXPECT_EQ(pasteboard->dataRequestCount(), 0);
    // The rejected copy asked for no data and added no insert, so the count stays at the first
    // capture's one.
    EXPECT_EQ(store->inserts, 1);
}

namespace {

// A reader that answers with the outcomes a test gives it, in turn; while `holding`, an answer
// waits for `release`.
class ScriptedReader final : public PasteboardReading {
public:
    std::int64_t count = 0;
    bool vanished = false;
    bool holding = false;
    std::vector<PasteboardReadOutcome> script;

    std::int64_t changeCount() const override { return count; }
    bool ownerVanished() const override { return vanished; }
    // Each call takes the next scripted outcome in turn; the filter and preferences are ignored.
    PasteboardReadOutcome readSnapshot(const PrivacyFilter&, const Preferences&) override {
        PasteboardReadOutcome next = script.front();
        script.erase(script.begin());
        return next;
    }
    // While holding, the callback is kept for release() and nothing is answered yet.
    void readSnapshotLater(const PrivacyFilter& filter, const Preferences& preferences,
                           ReadDone done) override {
        if (holding) {
            held = std::move(done);
        } else {
            done(readSnapshot(filter, preferences));
        }
    }
    // std::exchange empties held before the callback runs, and the callback is answered with the
    // next scripted outcome.
    void release() { std::exchange(held, nullptr)(readSnapshot({}, {})); }

private:
    ReadDone held;
};

PasteboardSnapshot textSnapshot(const QByteArray& text) {
    PasteboardSnapshot snapshot;
    snapshot.types = {PasteboardUTI::utf8PlainText};
    snapshot.representations = {{PasteboardUTI::utf8PlainText, text}};
    return snapshot;
}

} // namespace

TEST_F(CaptureEngineTest, CopiesReadAheadAreRecordedFirstAndAChangeHandedOverBeforeIsTheirs) {
    // The next change is the newer copy, handed over already: its recording stands for it,
    // whether it ends before or after the answer for that change comes.
    for (const bool answerComesLate : {false, true}) {
        SCOPED_TRACE(answerComesLate);
        events.clear();
        const auto reader = std::make_shared<ScriptedReader>();
        CaptureEngine engine(reader, store, Preferences::defaults(), slow);
        engine.setOnEvent([this](const Event& event) { events.push_back(event); });
        std::optional<ClipItem> offeredAgain;
        engine.setOnOwnerVanished([&](const ClipItem& item, std::int64_t) { offeredAgain = item; });
        engine.start(false);

        // One read brings two copies: the one read ahead first.
        PasteboardReadOutcome both = PasteboardReadOutcome::snapshot(
            textSnapshot("newer " + QByteArray::number(answerComesLate)));
        both.setEarlierCopies({textSnapshot("older " + QByteArray::number(answerComesLate))});
        // The read for change 1 brings the older copy as an earlier copy plus the newer one. The
        // read for change 2 answers that the copy was handed over before, so it counts as the
        // newer copy already being recorded.
        reader->script = {both, PasteboardReadOutcome::handedOverBefore()};
        reader->count = 1;
        engine.pollNow();
        reader->count = 2;
        reader->holding = answerComesLate;
        engine.pollNow();
        std::optional<bool> settled;
        engine.whenCurrentChangeSettles([&](bool recorded) { settled = recorded; });
        EXPECT_FALSE(settled); // a handover waits for the recording
        ASSERT_TRUE(waitForEvents(2));
        if (answerComesLate) {
            EXPECT_FALSE(settled);
            // In the late case, the answer for change 2 is given only after both copies have been
            // captured, and settlement still waits for it.
            reader->release();
        }
        QTest::qWait(50);
        ASSERT_EQ(events.size(), 2u);
        ASSERT_TRUE(events[0].as<Event::Captured>() && events[1].as<Event::Captured>());
        EXPECT_TRUE(events[0].as<Event::Captured>()->item.title.startsWith(u"older"_qs));
        EXPECT_TRUE(events[1].as<Event::Captured>()->item.title.startsWith(u"newer"_qs));
        EXPECT_EQ(settled, true);

        // Its owner quits: the newer copy is the one offered again.
        reader->count = 3;
        reader->vanished = true;
        // Change 3 with the owner gone offers the most recently recorded item again, which is the
        // newer copy.
        engine.pollNow();
        ASSERT_TRUE(offeredAgain);
        EXPECT_TRUE(offeredAgain->title.startsWith(u"newer"_qs));
    }
}

TEST_F(CaptureEngineTest, FinishingWaitsForTheCopyBeingReadAndItsRecordingOnly) {
    store->insertDelay = std::chrono::milliseconds(20);
    const auto reader = std::make_shared<ScriptedReader>();
    CaptureEngine engine(reader, store, Preferences::defaults(), slow);
    engine.setOnEvent([this](const Event& event) { events.push_back(event); });
    engine.start(false);

    // A copy the engine has not looked at yet, read while the quit waits, with one the reader
    // had read ahead.
    PasteboardReadOutcome both = PasteboardReadOutcome::snapshot(textSnapshot("being read"));
    both.setEarlierCopies({textSnapshot("read ahead")});
    reader->script = {both};
    reader->holding = true;
    reader->count = 1;
    std::optional<std::size_t> storedWhenFinished;
    // finish() has to wait for the held read of change 1 and for recording both copies it brings.
    // The callback saves how many trims had been logged at that moment.
    engine.finish([&] { storedWhenFinished = store->trims.size(); });
    EXPECT_TRUE(engine.isReading());
    EXPECT_FALSE(storedWhenFinished);
    // A copy made now is not read.
    reader->count = 2;
    reader->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedWhenFinished.has_value(); }, 5000));
    // Two trims mean both copies had been stored when the finish callback ran.
    EXPECT_EQ(*storedWhenFinished, 2u);
    EXPECT_EQ(storedCount(), 2);
    QTest::qWait(50);
    EXPECT_FALSE(engine.isReading());
    EXPECT_EQ(events.size(), 2u);

    // Nothing under way: at once.
    bool finishedAgain = false;
    // With no read or recording under way, finish() calls back before it returns.
    engine.finish([&] { finishedAgain = true; });
    EXPECT_TRUE(finishedAgain);
}
