// Keeping the clipboard past its owner: the recorded copy is offered again when its owner goes
// away, a copy kept out or a clipboard somebody took is left alone, and a handover is answered
// once the copy is dealt with.
#include "BrindloClipboard/ClipboardKeeper.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/PrivacyMarkers.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "Support/ForwardingStore.hpp"

#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace brindlo;
using Event = CaptureEngine::Event;

namespace {

// An insert that suspends for a while, as the SQLite one does.
class SlowStore final : public test::ForwardingStore {
public:
    // Both delays default to zero, which makes the store forward without suspending.
    std::chrono::milliseconds insertDelay{0};
    std::chrono::milliseconds readDelay{0};
    // Counts data() calls, which the tests use to tell whether an offer has begun reading a stored
    // item.
    int dataReads = 0;

    // Suspends before forwarding, so a capture can still be pending when the owner vanishes or a
    // handover is asked.
    QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) override {
        if (insertDelay.count() > 0) {
            co_await QCoro::sleepFor(insertDelay);
        }
        co_return co_await inner.insert(std::move(item), std::move(payloads));
    }
    // Delaying the payload read leaves a window where a test can take the clipboard before the
    // offer writes to it.
    QCoro::Task<QList<ClipPayload>> payloads(QUuid id) override {
        if (readDelay.count() > 0) {
            co_await QCoro::sleepFor(readDelay);
        }
        co_return co_await inner.payloads(id);
    }
    // Only counts and forwards: it returns the inner task directly instead of awaiting it.
    QCoro::Task<QByteArray> data(ClipPayload payload) override {
        ++dataReads;
        return inner.data(payload);
    }
};

class TestHandover final : public ClipboardHandover {
public:
    // Setting this to false makes the handover report inactive, which the keeper treats as another
    // manager keeping the clipboard.
    bool active = true;
    bool isActive() const override { return active; }
    std::vector<bool> answers;
    void ask() {
        // Each answer is appended, so a test can check both how many answers there were and what
        // each one was.
        request([this](bool kept) { answers.push_back(kept); });
    }
};

// Answers reads only when told to, as a read on a thread of its own does.
class HeldReader final : public PasteboardReading {
public:
    explicit HeldReader(std::shared_ptr<Pasteboard> board)
        : inner(std::move(board), std::make_shared<MemoryWorkspace>()) {}
    std::int64_t changeCount() const override { return inner.changeCount(); }
    bool ownerVanished() const override { return inner.ownerVanished(); }
    PasteboardReadOutcome readSnapshot(const PrivacyFilter& filter,
                                       const Preferences& preferences) override {
        return inner.readSnapshot(filter, preferences);
    }
    void readSnapshotLater(const PrivacyFilter& filter, const Preferences& preferences,
                           ReadDone done) override {
        // The snapshot is read right away, so it holds what the pasteboard showed when asked. Only
        // the reply is held back until release().
        held.push_back([outcome = inner.readSnapshot(filter, preferences),
                        done = std::move(done)]() mutable { done(std::move(outcome)); });
    }
    void release() {
        // Swapping the list out first means callbacks that queue new reads don't change the vector
        // being looped over. Those new reads wait for the next release().
        for (const auto& answer : std::exchange(held, {})) {
            answer();
        }
    }

private:
    SystemPasteboardReader inner;
    std::vector<std::function<void()>> held;
};

// Public: the cases of a table reach into it.
class ClipboardKeeperTest : public testing::Test {
public:
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<SlowStore> store = std::make_shared<SlowStore>();
    std::shared_ptr<TestHandover> handover = std::make_shared<TestHandover>();
    std::vector<Event> events;
    // Members are built in declaration order, so the pasteboard and store exist before the engine,
    // and the engine exists before the keeper that uses it.
    CaptureEngine engine{
        std::make_shared<SystemPasteboardReader>(pasteboard, std::make_shared<MemoryWorkspace>()),
        store, Preferences::defaults(), MonitorConfiguration{3600, 0.1}};
    ClipboardKeeper keeper{engine, pasteboard, store, handover};

    void SetUp() override {
        engine.setOnEvent([this](const Event& event) { events.push_back(event); });
        // Never ticks during a test: each test polls when it means to.
        engine.start(false);
    }

    void copy(const QHash<QString, QByteArray>& data, QStringList extraTypes = {}) {
        // The extra types are declared without bytes, such as a privacy marker, and the engine is
        // polled at once so the copy is seen.
        pasteboard->setContents(QStringList(data.keyBegin(), data.keyEnd()) + extraTypes, data);
        engine.pollNow();
    }
    bool waitForEvents(std::size_t count) {
        // Runs the event loop until enough events arrive or 5 seconds pass. It returns false on
        // timeout, so the ASSERT fails.
        return QTest::qWaitFor([&] { return events.size() >= count; }, 5000);
    }
    // Blocks on the store's item list, which counts what was actually recorded.
    int storedCount() { return int(QCoro::waitFor(store->items()).size()); }
};

TEST_F(ClipboardKeeperTest, TheRecordedCopyIsOfferedAgainWhenItsOwnerGoesAway) {
    pasteboard->setSelectionText("mouse selection");
    copy({{PasteboardUTI::utf8PlainText, "kept"}, {PasteboardUTI::html, "<b>kept</b>"}});
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(events[0].as<Event::Captured>());

    // After the owner goes away, the poll lets the keeper see it, and waiting for a new owner
    // waits for the keeper's offer.
    pasteboard->simulateOwnerVanishing();
    engine.pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard->hasOwner(); }, 5000));
    EXPECT_EQ(pasteboard->data(PasteboardUTI::utf8PlainText), QByteArray("kept"));
    EXPECT_EQ(pasteboard->data(PasteboardUTI::html), QByteArray("<b>kept</b>"));
    // The offer puts back the mouse selection along with the copied types.
    EXPECT_EQ(pasteboard->selectionText(), QStringLiteral("mouse selection"));

    // The offer is not a copy: nothing is recorded of it; the next copy is.
    engine.pollNow();
    copy({{PasteboardUTI::utf8PlainText, "next"}});
    ASSERT_TRUE(waitForEvents(2));
    const auto* next = events[1].as<Event::Captured>();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->item.title, QStringLiteral("next"));
    // Two items, not three: the offer itself was never recorded.
    EXPECT_EQ(storedCount(), 2);
}

TEST_F(ClipboardKeeperTest, NothingIsOfferedForACopyNotRecordedOrAClipboardTakenMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(ClipboardKeeperTest&)> before;
        std::function<void(ClipboardKeeperTest&)> after;
    };
    const auto copyRecorded = [](ClipboardKeeperTest& test) {
        test.copy({{PasteboardUTI::utf8PlainText, "recorded"}});
        ASSERT_TRUE(test.waitForEvents(1));
    };
    const Case cases[] = {
        // The copy kept out was the clipboard's last: the one recorded before must not
        // come back in its place.
        {"concealed copy",
         [&](ClipboardKeeperTest& test) {
             copyRecorded(test);
             test.copy({{PasteboardUTI::utf8PlainText, "secret"}}, {PrivacyMarkers::concealed});
         },
         {}},
        {"copy never read",
         [&](ClipboardKeeperTest& test) {
             copyRecorded(test);
             // Set without polling, so the engine never reads "missed". The earlier recorded copy
             // must still not replace it.
             test.pasteboard->setContents({PasteboardUTI::utf8PlainText},
                                          {{PasteboardUTI::utf8PlainText, "missed"}});
         },
         {}},
        // Keeping copies is the other manager's work: two keepers leave the clipboard empty.
        {"another clipboard manager",
         [&](ClipboardKeeperTest& test) {
             copyRecorded(test);
             test.handover->active = false;
         },
         {}},
        {"clipboard taken before the offer",
         [&](ClipboardKeeperTest& test) {
             copyRecorded(test);
             // The slow payload read lets after() change the clipboard before the offer can write.
             test.store->readDelay = std::chrono::milliseconds(20);
         },
         [](ClipboardKeeperTest& test) {
             test.pasteboard->setContents({PasteboardUTI::html}, {{PasteboardUTI::html, "theirs"}});
         }},
    };
    // The cases share one fixture, so the store, events, delays, read count and handover are reset
    // before each one.
    for (const Case& scenario : cases) {
        SCOPED_TRACE(scenario.name);
        ClipboardKeeperTest& test = *this;
        QCoro::waitFor(store->clear(true));
        events.clear();
        store->readDelay = {};
        store->dataReads = 0;
        handover->active = true;
        scenario.before(test);
        pasteboard->simulateOwnerVanishing();
        engine.pollNow();
        if (scenario.after) {
            scenario.after(test);
            // The offer reads the item, then looks at the clipboard.
            ASSERT_TRUE(QTest::qWaitFor([&] { return store->dataReads > 0; }, 5000));
        }
        // No plain text means the recorded copy was not put back. In the taken case, only the
        // other party's HTML is there.
        EXPECT_FALSE(pasteboard->data(PasteboardUTI::utf8PlainText).has_value());
        EXPECT_EQ(storedCount(), 1);
    }
}

TEST_F(ClipboardKeeperTest, AnOwnerGoneWhileItsCopyIsRecordedIsOfferedOnceItIs) {
    // Keeps the insert suspended for 100 ms, so the owner vanishes and the handover is asked while
    // the copy is still unrecorded.
    store->insertDelay = std::chrono::milliseconds(100);
    copy({{PasteboardUTI::utf8PlainText, "slow"}});
    // Asked before the copy is recorded: answered once it is.
    handover->ask();
    EXPECT_TRUE(handover->answers.empty());
    pasteboard->simulateOwnerVanishing();
    engine.pollNow();
    // No offer yet: it waits for the insert to finish.
    EXPECT_FALSE(pasteboard->hasOwner());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard->hasOwner(); }, 5000));
    EXPECT_EQ(pasteboard->data(PasteboardUTI::utf8PlainText), QByteArray("slow"));
    // Exactly one answer, and it is positive, given once the copy was stored and offered.
    EXPECT_EQ(handover->answers, std::vector<bool>{true});
}

TEST_F(ClipboardKeeperTest, AHandoverIsRefusedForACopyKeptOut) {
    copy({{PasteboardUTI::utf8PlainText, "secret"}}, {PrivacyMarkers::concealed});
    handover->ask();
    // A concealed copy is answered at once with a refusal.
    EXPECT_EQ(handover->answers, std::vector<bool>{false});
    // A stopped capture keeps nothing.
    engine.stop();
    handover->ask();
    EXPECT_EQ(handover->answers, (std::vector<bool>{false, false}));
}

// Uses its own setup because the engine needs a HeldReader, so each read can be held open while
// the owner vanishes.
TEST(ClipboardKeeperReadElsewhereTest, AnOwnerGoneWhileItsCopyIsReadIsOfferedOnlyIfRecorded) {
    struct Case {
        const char* name;
        QStringList extraTypes;
        bool offered;
    };
    const Case cases[] = {
        {"recorded copy", {}, true},
        // The copy recorded before must not come back in place of one kept out.
        {"concealed copy", {PrivacyMarkers::concealed}, false},
    };
    for (const Case& scenario : cases) {
        SCOPED_TRACE(scenario.name);
        const auto pasteboard = std::make_shared<MemoryPasteboard>();
        const auto store = std::make_shared<SlowStore>();
        const auto reader = std::make_shared<HeldReader>(pasteboard);
        CaptureEngine engine(reader, store, Preferences::defaults(),
                             MonitorConfiguration{3600, 0.1});
        ClipboardKeeper keeper(engine, pasteboard, store, std::make_shared<TestHandover>());
        std::vector<Event> events;
        engine.setOnEvent([&](const Event& event) { events.push_back(event); });
        engine.start(false);
        const auto copy = [&](const QByteArray& text, const QStringList& extraTypes) {
            pasteboard->setContents(QStringList{PasteboardUTI::utf8PlainText} + extraTypes,
                                    {{PasteboardUTI::utf8PlainText, text}});
            engine.pollNow();
        };
        copy("earlier", {});
        // The first copy is released and recorded, so there is an earlier item that could wrongly
        // come back.
        reader->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));

        copy("read", scenario.extraTypes);
        pasteboard->simulateOwnerVanishing();
        engine.pollNow();
        // While the read is still held, nothing can be offered.
        EXPECT_FALSE(pasteboard->hasOwner());
        reader->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
        if (scenario.offered) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard->hasOwner(); }, 5000));
            EXPECT_EQ(pasteboard->data(PasteboardUTI::utf8PlainText), QByteArray("read"));
        } else {
            // For the concealed copy, no stored item is even read, and the clipboard keeps no
            // owner.
            EXPECT_EQ(store->dataReads, 0);
            EXPECT_FALSE(pasteboard->hasOwner());
        }
        engine.stop();
    }
}

} // namespace
