/*
 * Checks how PasteboardMonitor turns a change counter into handler calls. The counter source can
 * be a plain function, a weakly held reader, or a counter that reports its own moves, and it is
 * read on each tick. Any value different from the last one seen is passed to the ChangeHandler,
 * which answers settled or notReady. A notReady answer buys at most two more calls for the same
 * value, and a new value starts a fresh budget. Most tests drive ticks with poll(); the timed ones
 * let the Qt event loop drive them.
 */
#include "BrindloClipboard/PasteboardMonitor.hpp"
#include "BrindloClipboard/PasteboardReading.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace brindlo;
using PollOutcome = PasteboardMonitor::PollOutcome;

namespace {

// A monitor whose timer never fires during a test: ticks are played with poll().
constexpr MonitorConfiguration slow{3600, 0.1};

// Records each count the monitor hands over and answers from a script.
struct Recorder {
    std::vector<std::int64_t> calls;
    std::vector<PollOutcome> answers; // answered in turn; settled once they run out

    PasteboardMonitor::ChangeHandler handler() {
        return [this](std::int64_t count) {
            // The index is taken before the push so that the nth call gets answers[n].
            const std::size_t index = calls.size();
            calls.push_back(count);
            return index < answers.size() ? answers[index] : PollOutcome::settled;
        };
    }
};

class CounterReader final : public PasteboardReading {
public:
    std::int64_t count = 0;
    std::int64_t changeCount() const override { return count; }
    PasteboardReadOutcome readSnapshot(const PrivacyFilter&, const Preferences&) override {
        return PasteboardReadOutcome::rejected(PrivacyFilter::Decision::denyEmptyPasteboard());
    }
};

} // namespace

TEST(PasteboardMonitor, DefaultConfigurationPollsEvery350ms) {
    EXPECT_EQ(MonitorConfiguration::defaultConfiguration(), (MonitorConfiguration{0.35, 0.1}));
}

TEST(PasteboardMonitor, CapturingCurrentContentsHandlesTheCounterBeforeStartReturns) {
    std::int64_t counter = 41;
    // Starting with capture on hands over the current value 41 at once, without waiting for a
    // tick.
    PasteboardMonitor monitor(slow, [&] { return counter; });
    Recorder recorder;
    monitor.start(true, recorder.handler());
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_EQ(recorder.calls, std::vector<std::int64_t>{41});
}

TEST(PasteboardMonitor, WithoutCapturingOnlyTheNextChangeIsHandled) {
    std::int64_t counter = 41;
    PasteboardMonitor monitor(slow, [&] { return counter; });
    Recorder recorder;
    monitor.start(false, recorder.handler());
    // start(false) takes 41 as already seen, so this tick finds no change.
    monitor.poll();
    EXPECT_TRUE(recorder.calls.empty());
    counter = 3; // any difference is a change, downwards too
    monitor.poll();
    monitor.poll();
    EXPECT_EQ(recorder.calls, std::vector<std::int64_t>{3});
}

TEST(PasteboardMonitor, RetriesANotReadyChangeOnTwoMoreTicksAtMost) {
    std::int64_t counter = 1;
    PasteboardMonitor monitor(slow, [&] { return counter; });
    Recorder always;
    // Every call answers notReady, so only the budget ends the calls: the call at start plus two
    // retried ticks make 3, and the last two of the five ticks call nothing.
    always.answers.assign(10, PollOutcome::notReady);
    monitor.start(true, always.handler());
    for (int tick = 0; tick < 5; ++tick) {
        monitor.poll();
    }
    EXPECT_EQ(always.calls.size(), 3u);

    Recorder once;
    once.answers = {PollOutcome::notReady, PollOutcome::settled};
    // Restarting a running monitor installs the new handler. The counter is still 1, so nothing is
    // handled until it moves to 2, and the settled answer on the second call ends the retries.
    monitor.start(false, once.handler());
    counter = 2;
    for (int tick = 0; tick < 5; ++tick) {
        monitor.poll();
    }
    EXPECT_EQ(once.calls.size(), 2u);
}

TEST(PasteboardMonitor, ANewCounterValueGetsAFreshBudget) {
    std::int64_t counter = 1;
    PasteboardMonitor monitor(slow, [&] { return counter; });
    Recorder recorder;
    recorder.answers.assign(10, PollOutcome::notReady);
    monitor.start(true, recorder.handler()); // 1: first call
    monitor.poll();                          // 1: second call
    counter = 2;
    monitor.poll(); // 2: new budget
    monitor.poll();
    monitor.poll();
    monitor.poll(); // budget of 2 spent
    // Value 1 had used two of its three calls when the counter moved; value 2 gets all three, and
    // the fourth poll calls nothing.
    EXPECT_EQ(recorder.calls, (std::vector<std::int64_t>{1, 1, 2, 2, 2}));
}

TEST(PasteboardMonitor, RestartWithCapturingHandlesTheSameValueAgain) {
    std::int64_t counter = 9;
    PasteboardMonitor monitor(slow, [&] { return counter; });
    Recorder recorder;
    monitor.start(true, recorder.handler());
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    // Capturing again after a stop hands over 9 again, even though it was already handled.
    monitor.start(true, recorder.handler());
    EXPECT_EQ(recorder.calls, (std::vector<std::int64_t>{9, 9}));
}

TEST(PasteboardMonitor, PollAfterStopKeepsBookkeepingButCallsNothing) {
    std::int64_t counter = 1;
    PasteboardMonitor monitor(slow, [&] { return counter; });
    Recorder recorder;
    monitor.start(false, recorder.handler());
    monitor.stop();
    counter = 2;
    monitor.poll(); // sees 2, no handler
    // Restarting without capture takes the current 2 as seen, so the poll that follows finds
    // nothing to hand over.
    monitor.start(false, recorder.handler());
    counter = 2;
    monitor.poll();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(PasteboardMonitor, AReaderThatIsGoneReadsAsZero) {
    auto reader = std::make_shared<CounterReader>();
    reader->count = 5;
    // The monitor holds the reader only weakly.
    PasteboardMonitor monitor(slow, std::weak_ptr<PasteboardReading>(reader));
    Recorder recorder;
    monitor.start(true, recorder.handler());
    reader.reset();
    monitor.poll();
    // Once the reader is destroyed its counter reads as 0. Since 0 differs from 5, it is handed
    // over like any other change.
    EXPECT_EQ(recorder.calls, (std::vector<std::int64_t>{5, 0}));
}

TEST(PasteboardMonitor, TheTimerPollsOnTheEventLoop) {
    std::int64_t counter = 1;
    // A 10 ms interval lets qWaitFor, which runs the event loop, see ticks well within its
    // timeout.
    PasteboardMonitor monitor({0.01, 0.0}, [&] { return counter; });
    Recorder recorder;
    monitor.start(false, recorder.handler());
    counter = 2;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.calls.empty(); }, 5000));
    counter = 3;
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.calls.size() == 2; }, 5000));

    // Stopping from inside its own tick is safe, and nothing fires afterwards.
    monitor.start(false, [&](std::int64_t) {
        monitor.stop();
        return PollOutcome::settled;
    });
    counter = 4;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor.isRunning(); }, 5000));
    counter = 5;
    QTest::qWait(50);
    // The restart swapped the recorder's handler out, so its two calls stay two, and moving the
    // counter to 5 after the stop wakes nothing.
    EXPECT_EQ(recorder.calls.size(), 2u);
}

namespace {

// A counter that reports its moves, as the X11 clipboard does.
struct ReportingCounter {
    std::int64_t count = 1;
    std::function<void()> onReport;
    int subscriptions = 0;

    // Gives the monitor a probe that says reports are available, plus a subscribe function; an
    // empty handler unsubscribes, which is why stop leaves onReport empty.
    PasteboardMonitor::ChangeReports reports() {
        return {[] { return true; },
                [this](std::function<void()> handler) {
                    // Only non-empty handlers count as subscriptions.
                    subscriptions += handler ? 1 : 0;
                    onReport = std::move(handler);
                }};
    }
    void move() {
        ++count;
        if (onReport) {
            onReport();
        }
    }
};

} // namespace

TEST(PasteboardMonitor, AReportingCounterIsCheckedOnceAfterABurstAndNoTimerRunsWhileIdle) {
    ReportingCounter counter;
    PasteboardMonitor monitor(
        MonitorConfiguration::defaultConfiguration(), [&] { return counter.count; },
        counter.reports());
    Recorder recorder;
    monitor.start(false, recorder.handler());
    EXPECT_TRUE(monitor.isReportDriven());
    // With reports available, no timer runs until the counter moves.
    EXPECT_FALSE(monitor.isTimerActive());

    // A client that sets the clipboard three times in a row is read once, at its last value.
    counter.move();
    counter.move();
    counter.move();
    // The first report starts the timer; the next two find it already running.
    EXPECT_TRUE(monitor.isTimerActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.calls.empty(); }, 1000));
    QTest::qWait(30);
    // The three moves took the count from 1 to 4, and the single read happens after the burst, at
    // 4.
    EXPECT_EQ(recorder.calls, std::vector<std::int64_t>{4});
    // A settled change leaves the monitor idle again with its timer stopped.
    EXPECT_FALSE(monitor.isTimerActive());

    // A report whose counter did not move calls nothing.
    counter.onReport();
    QTest::qWait(30);
    EXPECT_EQ(recorder.calls.size(), 1u);

    monitor.stop();
    EXPECT_FALSE(counter.onReport);
    counter.move();
    // After stop the counter has no subscriber, so a move starts nothing.
    EXPECT_FALSE(monitor.isTimerActive());
}

TEST(PasteboardMonitor, ANotReadyReportedChangeIsRetriedTwiceThenTheTimerStops) {
    ReportingCounter counter;
    PasteboardMonitor monitor(
        {0.02, 0.0}, [&] { return counter.count; }, counter.reports());
    Recorder recorder;
    recorder.answers = {PollOutcome::notReady, PollOutcome::notReady, PollOutcome::notReady};
    monitor.start(false, recorder.handler());
    counter.move();
    // The 20 ms timer keeps retrying while the handler answers notReady, up to three calls for the
    // value 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.calls.size() == 3; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(recorder.calls, (std::vector<std::int64_t>{2, 2, 2}));
    // With the budget spent the timer stops, although the change never settled.
    EXPECT_FALSE(monitor.isTimerActive());
}

TEST(PasteboardMonitor, ACounterThatCannotReportIsPolledAsBefore) {
    std::int64_t counter = 1;
    PasteboardMonitor monitor(
        MonitorConfiguration::defaultConfiguration(), [&] { return counter; },
        {[] { return false; }, [](std::function<void()>) { FAIL() << "nothing to subscribe"; }});
    Recorder recorder;
    monitor.start(false, recorder.handler());
    EXPECT_FALSE(monitor.isReportDriven());
    EXPECT_TRUE(monitor.isTimerActive());
}
