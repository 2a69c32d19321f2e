/*
 * Tests how SystemPasteboardReader turns a pasteboard into either a snapshot or a privacy Decision
 * that rejects it, and which requests it makes along the way. The fixture wires a reader to a
 * shared MemoryPasteboard and MemoryWorkspace. Tests change the contents, the frontmost
 * application and the preferences, then read, and check the request counts the memory pasteboard
 * keeps. Three hand-written Pasteboard subclasses cover cases the memory one cannot: a fresh
 * buffer on every data request, a change count that lags until catchUp, and a data request that
 * blocks until interruptReads. The last two tests use readSnapshotLater, whose factory builds the
 * pasteboard a background read uses.
 */
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/PrivacyMarkers.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"

#include "Support/ResidentMemory.hpp"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace brindlo;
using Decision = PrivacyFilter::Decision;

namespace {

// The reader holds the same shared pasteboard and workspace the tests edit, so later changes to
// either are visible to the next read.
class SystemPasteboardReaderTest : public testing::Test {
protected:
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    SystemPasteboardReader reader{pasteboard, workspace};
    // Each read passes these preferences by value at call time, so edits made before a read take
    // effect on that read.
    Preferences preferences = Preferences::defaults();

    PasteboardReadOutcome read() { return reader.readSnapshot(PrivacyFilter(), preferences); }

    // On a rejection it records a failure and returns a default snapshot, so the test keeps
    // running and its later checks report their own mismatches.
    PasteboardSnapshot readSnapshot() {
        const PasteboardReadOutcome outcome = read();
        if (!outcome.snapshotValue()) {
            ADD_FAILURE() << "rejected, decision " << int(outcome.rejection()->kind());
            return {};
        }
        return *outcome.snapshotValue();
    }

    // Returns nullopt when the read produced a snapshot, which lets tests compare a rejection
    // directly against an expected Decision.
    std::optional<Decision> readRejection() {
        const PasteboardReadOutcome outcome = read();
        return outcome.rejection() ? std::optional(*outcome.rejection()) : std::nullopt;
    }
};

/// Hands out a new buffer for every request, as a real clipboard does with the owner's bytes.
class FreshBytesPasteboard final : public Pasteboard {
public:
    // Types reported by types(); every one of them answers data() with size bytes of 'x'.
    QStringList offered;
    qsizetype size = 0;
    // Mutable because data() is const; it records each requested type in order.
    mutable QStringList asked;

    std::int64_t changeCount() const override { return 1; }
    QStringList types() const override { return offered; }
    std::optional<QByteArray> data(const QString& type) const override {
        asked.append(type);
        // Every call builds a new buffer, so each answer the reader keeps adds another size bytes
        // to memory.
        return QByteArray(size, 'x');
    }
    QList<QUrl> fileURLs() const override { return {}; }
    void clearContents() override {}
    bool declareTypes(const QStringList&) override { return true; }
    bool setData(const QByteArray&, const QString&) override { return false; }
    bool writeURLs(const QList<QUrl>&) override { return false; }
};

/// The system's pasteboard as a reading thread sees it: the same copies, but news of a new one
/// reaches it only once it catches up, as it may on a connection of its own.
class LateNewsPasteboard final : public Pasteboard {
public:
    // heard starts at the system pasteboard's change count at construction.
    explicit LateNewsPasteboard(std::shared_ptr<MemoryPasteboard> system)
        : system(std::move(system)), heard(this->system->changeCount()) {}

    // Until this runs, changeCount reports the older value, while types, data and fileURLs always
    // forward the system pasteboard's current contents.
    void catchUp() const override { heard = system->changeCount(); }
    std::int64_t changeCount() const override { return heard; }
    QStringList types() const override { return system->types(); }
    std::optional<QByteArray> data(const QString& type) const override {
        return system->data(type);
    }
    QList<QUrl> fileURLs() const override { return system->fileURLs(); }
    void clearContents() override {}
    bool declareTypes(const QStringList&) override { return false; }
    bool setData(const QByteArray&, const QString&) override { return false; }
    bool writeURLs(const QList<QUrl>&) override { return false; }

private:
    std::shared_ptr<MemoryPasteboard> system;
    mutable std::int64_t heard;
};

/// A copy whose owner does not hand its text over until the read is interrupted; notes the
/// threads it was made and destroyed on.
class StalledPasteboard final : public Pasteboard {
public:
    // Shared with the test so it can still inspect the threads after the pasteboard is gone.
    struct Threads {
        std::atomic<QThread*> made{nullptr};
        std::atomic<QThread*> destroyed{nullptr};
        std::atomic<bool> reading{false};
    };
    explicit StalledPasteboard(std::shared_ptr<Threads> threads) : threads(std::move(threads)) {
        this->threads->made = QThread::currentThread();
    }
    ~StalledPasteboard() override { threads->destroyed = QThread::currentThread(); }

    std::int64_t changeCount() const override { return 1; }
    QStringList types() const override { return {PasteboardUTI::utf8PlainText}; }
    // Sets reading before it blocks, so the test knows a read is in progress. It then waits up to
    // 10 seconds for interruptReads and yields no bytes either way.
    std::optional<QByteArray> data(const QString&) const override {
        threads->reading = true;
        std::unique_lock lock(guard);
        interrupted.wait_for(lock, std::chrono::seconds(10), [this] { return stop; });
        return std::nullopt;
    }
    // Setting stop under the same mutex the waiter holds means the notification cannot fall
    // between its check of stop and its wait.
    void interruptReads() override {
        const std::lock_guard lock(guard);
        stop = true;
        interrupted.notify_all();
    }
    QList<QUrl> fileURLs() const override { return {}; }
    void clearContents() override {}
    bool declareTypes(const QStringList&) override { return false; }
    bool setData(const QByteArray&, const QString&) override { return false; }
    bool writeURLs(const QList<QUrl>&) override { return false; }

private:
    std::shared_ptr<Threads> threads;
    mutable std::mutex guard;
    mutable std::condition_variable interrupted;
    bool stop = false;
};

} // namespace

// The frontmost application is on the ignored list, yet the expected decision is the
// empty-pasteboard one, and no data is requested.
TEST_F(SystemPasteboardReaderTest, EmptyPasteboardIsRejectedWithoutAskingForData) {
    workspace->setFrontmost(workspace->addApplication(u"org.example.Vault"_qs, u"Vault"_qs));
    preferences.ignoredAppBundleIDs = {u"org.example.Vault"_qs};
    EXPECT_EQ(readRejection(), Decision::denyEmptyPasteboard());
    EXPECT_EQ(pasteboard->dataRequestCount(), 0);
}

// Both copies are refused on their types alone, by a concealed marker and then by an ignored type.
// Each read asks for types once, making two in all, and asks for no data or URLs.
TEST_F(SystemPasteboardReaderTest, RejectedCopiesAreNeverAskedForData) {
    const QString text = PasteboardUTI::utf8PlainText;
    pasteboard->setContents({text, PrivacyMarkers::concealed}, {{text, "hunter2"}});
    EXPECT_EQ(readRejection(), Decision::denyConcealedMarker(PrivacyMarkers::concealed));

    // This copy also offers file URLs, but the ignored type refuses it before the URLs are
    // requested.
    pasteboard->setContents({PasteboardUTI::fileURL, text, u"com.example.secret"_qs}, {{text, "x"}},
                            {QUrl::fromLocalFile(u"/tmp/a"_qs)});
    preferences.ignoredPasteboardTypes = {u"com.example.secret"_qs};
    EXPECT_EQ(readRejection(), Decision::denyIgnoredType(u"com.example.secret"_qs));

    EXPECT_EQ(pasteboard->dataRequestCount(), 0);
    EXPECT_EQ(pasteboard->fileURLsRequestCount(), 0);
    EXPECT_EQ(pasteboard->typesRequestCount(), 2);
}

// The limit of 10 bytes is far below the 1000-byte TIFF. Because a file URL type is offered, the
// snapshot holds only the URLs, no representation bytes are requested, and the read is not
// refused.
TEST_F(SystemPasteboardReaderTest, FilesAreReadAsURLsAloneWhateverTheirSize) {
    preferences.maxItemBytes = 10;
    const QList<QUrl> urls{QUrl::fromLocalFile(u"/tmp/a.txt"_qs),
                           QUrl::fromLocalFile(u"/tmp/b c"_qs)};
    pasteboard->setContents(
        {PasteboardUTI::fileURL, PasteboardUTI::utf8PlainText, PasteboardUTI::tiff},
        {{PasteboardUTI::utf8PlainText, "a.txt\nb c"},
         {PasteboardUTI::tiff, QByteArray(1000, 'i')}},
        urls);
    const PasteboardSnapshot snapshot = readSnapshot();
    EXPECT_EQ(snapshot.fileURLs, urls);
    EXPECT_TRUE(snapshot.representations.isEmpty());
    EXPECT_EQ(snapshot.changeCount, pasteboard->changeCount());
    EXPECT_EQ(pasteboard->dataRequestCount(), 0);
}

// Every offered type stays in snapshot.types, including those dropped from representations.
// text/x-foreign is never requested, RTF yields empty bytes and plain text yields none. The file
// URL type has no URLs behind it, so its bytes are requested and it too yields none. Only HTML is
// kept.
TEST_F(SystemPasteboardReaderTest, KeepsOnlyStorableTypesThatDeliverBytes) {
    const QStringList types{u"text/x-foreign"_qs, PasteboardUTI::html, PasteboardUTI::rtf,
                            PasteboardUTI::utf8PlainText, PasteboardUTI::fileURL};
    pasteboard->setContents(types, {{u"text/x-foreign"_qs, "never asked"},
                                    {PasteboardUTI::html, "<b>x</b>"},
                                    {PasteboardUTI::rtf, ""}});
    pasteboard->setUndeliverable(PasteboardUTI::utf8PlainText);
    workspace->setFrontmost(workspace->addApplication(u"org.example.Editor"_qs, u"Editor"_qs));

    const PasteboardSnapshot snapshot = readSnapshot();
    EXPECT_EQ(snapshot.types, types);
    EXPECT_EQ(snapshot.representations,
              (QMap<QString, QByteArray>{{PasteboardUTI::html, "<b>x</b>"}}));
    EXPECT_TRUE(snapshot.fileURLs.isEmpty());
    EXPECT_EQ(snapshot.sourceAppBundleID, u"org.example.Editor"_qs);
    EXPECT_EQ(snapshot.sourceAppName, u"Editor"_qs);
    EXPECT_EQ(pasteboard->dataRequestCount(u"text/x-foreign"_qs), 0);
    // Each storable type asked once; the file-URL type offered no URLs, so its bytes were asked.
    for (const QString& type : types.mid(1)) {
        EXPECT_EQ(pasteboard->dataRequestCount(type), 1) << type.toStdString();
    }
}

// Both types yield empty bytes, so nothing is kept and the copy is refused as having no usable
// content. The second check compares only the kind, on a fresh read.
TEST_F(SystemPasteboardReaderTest, NothingDeliveredIsNoUsableContent) {
    pasteboard->setContents({PasteboardUTI::html, PasteboardUTI::png},
                            {{PasteboardUTI::html, ""}, {PasteboardUTI::png, ""}});
    EXPECT_EQ(readRejection(), Decision::denyNoUsableContent());
    EXPECT_EQ(read().rejection()->kind(), Decision::Kind::denyNoUsableContent);
}

// With no frontmost application both source fields are nullopt. An application with no bundle ID
// still supplies its name.
TEST_F(SystemPasteboardReaderTest, NoFrontmostApplicationLeavesTheSourceEmpty) {
    pasteboard->setContents({PasteboardUTI::utf8PlainText}, {{PasteboardUTI::utf8PlainText, "x"}});
    const PasteboardSnapshot snapshot = readSnapshot();
    EXPECT_EQ(snapshot.sourceAppBundleID, std::nullopt);
    EXPECT_EQ(snapshot.sourceAppName, std::nullopt);
    workspace->setFrontmost(workspace->addApplication(std::nullopt, u"Nameless"_qs));
    EXPECT_EQ(readSnapshot().sourceAppName, u"Nameless"_qs);
}

// The limit is inclusive and sums every type: 60 + 40 = 100 passes, while 60 + 41 = 101 is refused
// as denyTooLarge(101, 100).
TEST_F(SystemPasteboardReaderTest, SizeLimitCountsEveryTypeAndLetsTheLimitPass) {
    preferences.maxItemBytes = 100;
    const QString html = PasteboardUTI::html;
    const QString text = PasteboardUTI::utf8PlainText;

    pasteboard->setContents({html, text},
                            {{html, QByteArray(60, 'h')}, {text, QByteArray(40, 't')}});
    EXPECT_EQ(readSnapshot().byteSize(), 100);

    pasteboard->setContents({html, text},
                            {{html, QByteArray(60, 'h')}, {text, QByteArray(41, 't')}});
    EXPECT_EQ(readRejection(), Decision::denyTooLarge(101, 100));

    // Once past the limit nothing more is asked for.
    pasteboard->setContents({text, html, PasteboardUTI::rtf},
                            {{text, QByteArray(101, 't')}, {html, "h"}, {PasteboardUTI::rtf, "r"}});
    // Clears earlier counts so the next assertion counts only this read. Plain text comes first
    // with 101 bytes, so one data request is enough to refuse it.
    pasteboard->resetRequestCounts();
    EXPECT_EQ(readRejection(), Decision::denyTooLarge(101, 100));
    EXPECT_EQ(pasteboard->dataRequestCount(), 1);
}

// Each run takes the encoded defaults, replaces the stored maxItemBytes with zero, a negative
// number or a very large one, and decodes the result. A 9-byte text plus a 200,000-byte PNG,
// 200,009 bytes in all, must still be read.
TEST_F(SystemPasteboardReaderTest, AnyStoredSizeLimitStillLetsAnOrdinaryCopyThrough) {
    const QByteArray storedDefaults = *Preferences::defaults().encode();
    for (const QByteArray& stored :
         {QByteArray("0"), QByteArray("-1"), QByteArray("4611686018427387904")}) {
        SCOPED_TRACE(stored.constData());
        QByteArray text = storedDefaults;
        text.replace("\"maxItemBytes\":33554432", "\"maxItemBytes\":" + stored);
        // Fails early if the encoded defaults do not contain the exact text being replaced, since
        // the substitution would otherwise do nothing.
        ASSERT_NE(text, storedDefaults);
        const std::optional<Preferences> decoded = Preferences::decode(text);
        ASSERT_TRUE(decoded);
        preferences = *decoded;
        pasteboard->setContents({PasteboardUTI::utf8PlainText, PasteboardUTI::png},
                                {{PasteboardUTI::utf8PlainText, "a picture"},
                                 {PasteboardUTI::png, QByteArray(200'000, 'p')}});
        EXPECT_EQ(readSnapshot().byteSize(), 200'009);
    }
}

// Three types of 40,000,000 bytes each exceed the default limit of 33,554,432 bytes. The first
// request is already too large, so exactly one type is asked for. The reader has no workspace
// here.
TEST(SystemPasteboardReader, FortyMegabytesAboveA32MiBLimitAreRejectedHoldingOneCopy) {
    auto pasteboard = std::make_shared<FreshBytesPasteboard>();
    pasteboard->offered = {PasteboardUTI::utf8PlainText, PasteboardUTI::plainText,
                           PasteboardUTI::html};
    pasteboard->size = 40'000'000;
    SystemPasteboardReader reader(pasteboard, nullptr);
    Preferences preferences = Preferences::defaults();
    ASSERT_EQ(preferences.maxItemBytes, 32 * 1024 * 1024);

    // The memory report below is printed only when measurement was available; it is never
    // asserted.
    const bool measured = test::resetResidentPeak();
    const std::int64_t before = test::residentBytes();
    const PasteboardReadOutcome outcome = reader.readSnapshot(PrivacyFilter(), preferences);
    const std::int64_t peak = test::residentPeakBytes();

    ASSERT_NE(outcome.rejection(), nullptr);
    EXPECT_EQ(*outcome.rejection(), Decision::denyTooLarge(40'000'000, 32 * 1024 * 1024));
    EXPECT_EQ(pasteboard->asked, QStringList{PasteboardUTI::utf8PlainText});
    if (measured && before > 0 && peak > 0) {
        const double megabytes = double(peak - before) / 1e6;
        RecordProperty("readPeakMegabytes", QByteArray::number(megabytes, 'f', 1).toStdString());
        std::printf(
            "[ memory   ] reading the refused 40 MB copy raised the resident peak by %.1f MB\n",
            megabytes);
    }
}

// The factory wraps the shared memory pasteboard in a LateNewsPasteboard, whose change count lags
// until catchUp. Each background read is expected to return the text set just before it.
TEST_F(SystemPasteboardReaderTest, AReadOnItsOwnThreadIsOfTheChangeTheMainThreadHeardOf) {
    SystemPasteboardReader later(
        pasteboard, workspace, [this] { return std::make_shared<LateNewsPasteboard>(pasteboard); });
    const auto readLater = [&] {
        std::optional<PasteboardReadOutcome> outcome;
        later.readSnapshotLater(PrivacyFilter(), preferences,
                                [&](PasteboardReadOutcome done) { outcome = std::move(done); });
        // Waits up to 5000 ms for the completion callback to fill outcome; on a timeout the lambda
        // returns empty bytes.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
        const PasteboardSnapshot* copy = outcome ? outcome->snapshotValue() : nullptr;
        return copy ? copy->representations.value(PasteboardUTI::utf8PlainText) : QByteArray();
    };
    for (const QByteArray& text : {QByteArray("first"), QByteArray("second")}) {
        pasteboard->setContents({PasteboardUTI::utf8PlainText},
                                {{PasteboardUTI::utf8PlainText, text}});
        EXPECT_EQ(readLater(), text);
    }
}

// The reader is destroyed while its background read is blocked in StalledPasteboard::data. The
// callback must never run. The pasteboard must have been made off the test's thread and destroyed
// on that same thread by the time the reader's scope has ended.
TEST_F(SystemPasteboardReaderTest,
       TheReadingPasteboardEndsOnTheReadingThreadWhenTheReaderGoesMidRead) {
    const auto threads = std::make_shared<StalledPasteboard::Threads>();
    {
        SystemPasteboardReader reading(pasteboard, workspace, [threads] {
            return std::make_shared<StalledPasteboard>(threads);
        });
        reading.readSnapshotLater(PrivacyFilter(), preferences, [](PasteboardReadOutcome) {
            ADD_FAILURE() << "a gone reader tells no outcome";
        });
        // Waits until data() is blocking, so that the reader's destruction happens mid-read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return threads->reading.load(); }, 5000));
    }
    ASSERT_NE(threads->made.load(), nullptr);
    EXPECT_NE(threads->made.load(), QThread::currentThread());
    EXPECT_EQ(threads->destroyed.load(), threads->made.load());
}
