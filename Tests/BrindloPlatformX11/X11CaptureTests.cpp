// The road of a copy on X11: real clipboard owners, the X11 pasteboard and workspace, the
// capture engine and the SQLite history.
#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloClipboard/ClipboardKeeper.hpp"
#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloPlatformX11/CaptureX11Support.hpp"
#include "BrindloPlatformX11/TypeIdentifiers.hpp"
#include "BrindloPlatformX11/X11ClipboardManager.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "Support/Await.hpp"
#include "Support/Patience.hpp"
#include "Support/ResidentMemory.hpp"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>

namespace brindlo {
namespace {

using test::residentMemoryTellsAnything;
using Event = CaptureEngine::Event;
using Kind = PrivacyFilter::Decision::Kind;
using test::Peer;
using test::pngBytes;
using test::waitUntil;
using test::xclipCopy;
using test::xclipPaste;

using namespace test::uti;

class X11CaptureTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        store = std::make_shared<SQLiteClipboardStore>(folder.path(), ClipPayload::inlineByteLimit);
        startCapture(std::chrono::seconds(5));
    }

    // The capture over a pasteboard that may wait `readBudget` on the owner of one change.
    void startCapture(std::chrono::milliseconds readBudget, Preferences preferences = {}) {
        if (engine) {
            engine->stop();
        }
        pasteboard = std::make_shared<X11Pasteboard>();
        // Copies are read on a thread of their own, as in the application, which learns the
        // application in front there.
        reader = std::make_shared<SystemPasteboardReader>(
            pasteboard, std::make_shared<X11Workspace>(),
            [readBudget] {
                return std::make_shared<X11Pasteboard>(readBudget, X11Pasteboard::Thread::reading);
            },
            [] { return std::make_shared<X11Workspace>(); });
        engine = std::make_unique<CaptureEngine>(reader, store, std::move(preferences));
        engine->setOnEvent([this](const Event& event) { events.push_back(event); });
        // What earlier tests left on the clipboard is not this test's business.
        engine->start(false);
    }

    void TearDown() override { engine->stop(); }

    bool
    waitForEvents(std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(test::patienceMs)) {
        return waitUntil([&] { return events.size() >= count; }, timeout);
    }

    // A selection peer started without running the event loop, as on a busy main thread.
    static std::unique_ptr<QProcess, void (*)(QProcess*)>
    startUnwatched(const QStringList& arguments) {
        std::unique_ptr<QProcess, void (*)(QProcess*)> peer(new QProcess, [](QProcess* process) {
            process->kill();
            process->waitForFinished();
            delete process;
        });
        peer->setStandardOutputFile(QProcess::nullDevice());
        peer->start(QStringLiteral(BRINDLO_SELECTION_PEER), arguments);
        return peer;
    }

    // The titles of the copies recorded so far, in order.
    QStringList recordedTitles() const {
        QStringList titles;
        for (const Event& event : events) {
            if (const auto* captured = event.as<Event::Captured>()) {
                titles.append(captured->item.title);
            }
        }
        return titles;
    }

    QList<ClipPayload> payloadsOf(const ClipItem& item) {
        return test::await(store->payloads(item.id));
    }

    QTemporaryDir folder;
    std::shared_ptr<SQLiteClipboardStore> store;
    std::shared_ptr<X11Pasteboard> pasteboard;
    std::shared_ptr<SystemPasteboardReader> reader;
    std::unique_ptr<CaptureEngine> engine;
    std::vector<Event> events;
};

TEST_F(X11CaptureTests, RecordsTextCopiedWithXclipAndMergesTheSameCopy) {
    xclipCopy("Hello from  xclip\n");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(events.at(0).as<Event::Captured>());
    const ClipItem first = events.at(0).as<Event::Captured>()->item;
    EXPECT_EQ(first.kind, ClipKind::text);
    EXPECT_EQ(first.title, QStringLiteral("Hello from xclip"));
    const QList<ClipPayload> payloads = payloadsOf(first);
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads.at(0).uti, utf8Text);
    EXPECT_EQ(test::await(store->data(payloads.at(0))), QByteArray("Hello from  xclip\n"));

    xclipCopy("Hello from  xclip\n");
    ASSERT_TRUE(waitForEvents(2));
    const auto* deduplicated = events.at(1).as<Event::Deduplicated>();
    ASSERT_TRUE(deduplicated);
    EXPECT_EQ(deduplicated->item.id, first.id);
    EXPECT_EQ(test::await(store->count()), 1);
}

TEST_F(X11CaptureTests, RejectsAConcealedCopyWithoutAskingItsOwnerForData) {
    const QString log = test::writeTemporaryFile(QStringLiteral("concealed.log"), {});
    const Peer peer(
        {QStringLiteral("own"), QStringLiteral("--log"), log, QStringLiteral("text/plain=hunter2"),
         QStringLiteral("text/html=<b>hunter2</b>"),
         QStringLiteral("x-kde-passwordManagerHint=secret"),
         QStringLiteral("image/png=@") +
             test::writeTemporaryFile(QStringLiteral("concealed.png"), pngBytes(2, 2))});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(waitForEvents(1));
    const auto* rejected = events.at(0).as<Event::Rejected>();
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->decision, PrivacyFilter::Decision::denyConcealedMarker(
                                      QStringLiteral("org.nspasteboard.ConcealedType")));

    waitUntil([] { return false; }, std::chrono::milliseconds(800)); // two more poll ticks
    EXPECT_EQ(events.size(), 1u);
    const QStringList requests = test::readLines(log);
    EXPECT_FALSE(requests.isEmpty()); // it was asked for its targets
    for (const QString& request : requests) {
        EXPECT_EQ(request, QStringLiteral("targets"));
    }
    EXPECT_EQ(test::await(store->count()), 0);
}

TEST_F(X11CaptureTests, IgnoredFormatsNamedAsMimeTypesRejectCopiesBeforeAnyDataIsRead) {
    Preferences preferences;
    preferences.ignoredPasteboardTypes = {QStringLiteral("text/html"), QStringLiteral("image/png")};
    engine->setPreferences(preferences);
    const QString log = test::writeTemporaryFile(QStringLiteral("ignored.log"), {});
    {
        const Peer peer({QStringLiteral("own"), QStringLiteral("--log"), log,
                         QStringLiteral("text/plain=page"),
                         QStringLiteral("text/html=<b>page</b>")});
        ASSERT_TRUE(peer.isReady());
        ASSERT_TRUE(waitForEvents(1));
    }
    test::xclipCopyFile(test::writeTemporaryFile(QStringLiteral("ignored.png"), pngBytes(2, 2)),
                        QStringLiteral("image/png"));
    ASSERT_TRUE(waitForEvents(2));
    xclipCopy("plain");
    ASSERT_TRUE(waitForEvents(3));

    const auto* html = events.at(0).as<Event::Rejected>();
    ASSERT_TRUE(html);
    EXPECT_EQ(html->decision, PrivacyFilter::Decision::denyIgnoredType("text/html"));
    for (const QString& request : test::readLines(log)) {
        EXPECT_EQ(request, QStringLiteral("targets"));
    }
    const auto* png = events.at(1).as<Event::Rejected>();
    ASSERT_TRUE(png);
    EXPECT_EQ(png->decision, PrivacyFilter::Decision::denyIgnoredType("image/png"));
    EXPECT_TRUE(events.at(2).as<Event::Captured>());
    EXPECT_EQ(test::await(store->count()), 1);
}

TEST_F(X11CaptureTests, RecordsAnImageWithItsPixelSize) {
    const QByteArray image = pngBytes(37, 21);
    xclipCopy(image, QStringLiteral("image/png"));
    ASSERT_TRUE(waitForEvents(1));
    const auto* captured = events.at(0).as<Event::Captured>();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->item.kind, ClipKind::image);
    EXPECT_EQ(captured->item.title, QString::fromUtf8("PNG image \u2014 37 \u00d7 21"));
    const QList<ClipPayload> payloads = payloadsOf(captured->item);
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads.at(0).uti, png);
    EXPECT_EQ(test::await(store->data(payloads.at(0))), image);
}

TEST_F(X11CaptureTests, RecordsCopiedFilesAsAFileList) {
    xclipCopy("file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n", QStringLiteral("text/uri-list"));
    ASSERT_TRUE(waitForEvents(1));
    const auto* captured = events.at(0).as<Event::Captured>();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->item.kind, ClipKind::fileURLs);
    EXPECT_EQ(captured->item.title, QStringLiteral("a b.txt + 1 more"));
    const QList<ClipPayload> payloads = payloadsOf(captured->item);
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads.at(0).uti, fileURL);
    EXPECT_EQ(test::await(store->data(payloads.at(0))),
              QByteArray("file:///tmp/a%20b.txt\nfile:///tmp/c.txt"));
}

TEST_F(X11CaptureTests, RejectsACopyAboveTheSizeLimit) {
    // Written in pieces, so that this process never holds the copy itself.
    const QString path = test::writeTemporaryFile(QStringLiteral("large.png"), {});
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray piece(1000 * 1000, 'x');
        for (int i = 0; i < 40; ++i) {
            file.write(piece);
        }
    }
    test::xclipCopyFile(path, QStringLiteral("image/png"));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    ASSERT_TRUE(waitForEvents(1));
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::cout << "40 MB copy: peak resident size grew by "
              << (after.ru_maxrss - before.ru_maxrss) / 1024
              << " MiB while it was read and refused\n";
    const auto* rejected = events.at(0).as<Event::Rejected>();
    ASSERT_TRUE(rejected);
    // Receiving stops once the limit is passed: the size is what was known then.
    EXPECT_EQ(rejected->decision.kind(), Kind::denyTooLarge);
    EXPECT_EQ(rejected->decision.limit(), 33554432);
    EXPECT_GT(rejected->decision.bytes(), 33554432);
    EXPECT_LE(rejected->decision.bytes(), 40 * 1000 * 1000);
}

// Every line logged while installed, as "category: message".
class LogRecorder final {
public:
    LogRecorder() {
        QLoggingCategory::setFilterRules(QStringLiteral("brindlo.*=true"));
        previous = qInstallMessageHandler(&LogRecorder::record);
    }
    ~LogRecorder() {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules({});
    }
    static QStringList lines() {
        const std::lock_guard guard(lock);
        return recorded;
    }

private:
    static void record(QtMsgType, const QMessageLogContext& context, const QString& message) {
        const std::lock_guard guard(lock);
        recorded.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
    }

    static inline std::mutex lock;
    static inline QStringList recorded;
    QtMessageHandler previous = nullptr;
};

TEST_F(X11CaptureTests, NoCopyReachesTheLogEvenWithEveryDebugLineOn) {
    const LogRecorder log;
    xclipCopy("Quokka 7731 recorded\n");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(events.at(0).as<Event::Captured>());
    const ClipItem item = events.at(0).as<Event::Captured>()->item;
    EXPECT_EQ(test::await(store->data(payloadsOf(item).at(0))), "Quokka 7731 recorded\n");
    const Peer peer({QStringLiteral("own"), QStringLiteral("text/plain=Quokka 7731 concealed"),
                     QStringLiteral("x-kde-passwordManagerHint=secret")});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_TRUE(events.at(1).as<Event::Rejected>());

    const QStringList lines = LogRecorder::lines();
    // The recording and the refusal were told, with the rule that refused it.
    EXPECT_EQ(lines.filter(QStringLiteral("brindlo.capture: recorded")).size(), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("brindlo.capture: refused")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("org.nspasteboard.ConcealedType")).size(), 1);
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("Quokka"), Qt::CaseInsensitive))
            << line.toStdString();
    }
}

// The main thread's stalls longer than `longerThanMs` while `during` runs, seen by a steady timer.
QList<qint64> stallsDuring(const std::function<void()>& during, qint64 longerThanMs = 100) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QList<qint64> stalls;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > longerThanMs) {
            stalls.append(now - last);
        }
        last = now;
    });
    heartbeat.start(20);
    during();
    return stalls;
}

TEST_F(X11CaptureTests, WhileAnOwnerNeverAnswersTheMainThreadGoesOnAndAWriteIsRead) {
    int beats = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(10);
    std::optional<Peer> silent;
    silent.emplace(QStringList{QStringLiteral("own"), QStringLiteral("--silent"),
                               QStringLiteral("text/plain=a"),
                               QStringLiteral("text/html=<b>a</b>")});
    ASSERT_TRUE(silent->isReady());
    ASSERT_TRUE(waitUntil([&] { return engine->isReading(); }));
    // The read waits for an owner that never answers; the event loop turns all the while.
    const int beatsBefore = beats;
    ASSERT_TRUE(waitUntil([&] { return beats >= beatsBefore + 5; }));
    EXPECT_TRUE(engine->isReading());

    // A paste writes meanwhile; once the stalled read has given up, the write is read.
    const PasteboardWriter writer(pasteboard);
    ASSERT_TRUE(writer.write({{utf8Text, QByteArray("written while stalled")}}, ClipKind::text));
    EXPECT_EQ(xclipPaste(QStringLiteral("UTF8_STRING")), QByteArray("written while stalled"));
    ASSERT_TRUE(waitForEvents(1, std::chrono::seconds(10)));
    const auto* captured = events.back().as<Event::Captured>();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->item.title, QStringLiteral("written while stalled"));
}

TEST_F(X11CaptureTests, ASilentOwnerCostsOneReadAndTheNextCopyIsRecorded) {
    {
        const Peer peer({QStringLiteral("own"), QStringLiteral("--silent"),
                         QStringLiteral("text/plain=a"), QStringLiteral("text/html=<b>a</b>"),
                         QStringLiteral("text/uri-list=file:///tmp/a")});
        ASSERT_TRUE(peer.isReady());
        ASSERT_TRUE(waitUntil([&] { return engine->isReading(); }));
        // The read gives up after its budget and asks nothing more of this change.
        ASSERT_TRUE(waitUntil([&] { return !engine->isReading(); }, std::chrono::seconds(10)));
        waitUntil([] { return false; }, std::chrono::milliseconds(1000)); // the retries
        EXPECT_FALSE(engine->isReading());
        // A change that never showed its types is dropped without a report.
        EXPECT_TRUE(events.empty());
    }
    xclipCopy("after the silent one");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_TRUE(events.back().as<Event::Captured>());
}

TEST_F(X11CaptureTests, WhatTheWriterWritesReadsBackInEveryClient) {
    engine->stop();
    const PasteboardWriter writer(pasteboard);
    const QByteArray image = pngBytes(5, 4);
    const std::int64_t before = pasteboard->changeCount();
    const std::optional<std::int64_t> after = writer.write(
        {{utf8Text, "Sch\xc3\xb6n"}, {html, "<i>Sch\xc3\xb6n</i>"}, {png, image}}, ClipKind::text);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, pasteboard->changeCount());
    EXPECT_EQ(xclipPaste(QStringLiteral("UTF8_STRING")), QByteArray("Sch\xc3\xb6n"));
    EXPECT_EQ(xclipPaste(QStringLiteral("text/plain")), QByteArray("Sch\xc3\xb6n"));
    EXPECT_EQ(xclipPaste(QStringLiteral("text/html")), QByteArray("<i>Sch\xc3\xb6n</i>"));
    EXPECT_EQ(xclipPaste(QStringLiteral("image/png")), image);

    writer.write({{fileURL, "file:///tmp/a%20b.txt\n\nfile:///tmp/c.txt"}}, ClipKind::fileURLs);
    EXPECT_EQ(xclipPaste(QStringLiteral("text/uri-list")),
              QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n"));
    EXPECT_EQ(xclipPaste(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt"));
}

TEST_F(X11CaptureTests, AWriteBackOfAStoredItemMergesIntoIt) {
    xclipCopy("round trip");
    ASSERT_TRUE(waitForEvents(1));
    ASSERT_TRUE(events.at(0).as<Event::Captured>());
    const ClipItem item = events.at(0).as<Event::Captured>()->item;
    QList<PasteboardWriter::Representation> representations;
    for (const ClipPayload& payload : payloadsOf(item)) {
        representations.append({payload.uti, test::await(store->data(payload))});
    }
    PasteboardWriter(pasteboard).write(representations, item.kind);
    ASSERT_TRUE(waitForEvents(2));
    const auto* merged = events.at(1).as<Event::Deduplicated>();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->item.id, item.id);
    EXPECT_EQ(test::await(store->count()), 1);
}

TEST_F(X11CaptureTests, RecordsCopiedLinksAndRemoteFilesFromTheirText) {
    const auto payloadOf = [this](const ClipItem& item, const QString& uti) {
        for (const ClipPayload& payload : payloadsOf(item)) {
            if (payload.uti == uti) {
                return std::optional<QByteArray>(test::await(store->data(payload)));
            }
        }
        return std::optional<QByteArray>();
    };
    {
        // As Qt and KDE applications publish a copied link.
        const Peer link({QStringLiteral("links"), QStringLiteral("Example page"),
                         QStringLiteral("https://example.org/page?q=1")});
        ASSERT_TRUE(link.isReady());
        ASSERT_TRUE(waitForEvents(1));
        const auto* captured = events.at(0).as<Event::Captured>();
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->item.kind, ClipKind::text);
        EXPECT_EQ(captured->item.title, QStringLiteral("Example page"));
        EXPECT_EQ(payloadOf(captured->item, utf8Text), QByteArray("Example page"));
        EXPECT_EQ(payloadOf(captured->item, url), QByteArray("https://example.org/page?q=1"));
        EXPECT_EQ(payloadOf(captured->item, fileURL), std::nullopt);
    }
    {
        // As a file manager copies files of a remote folder.
        const Peer remote(QStringLiteral(BRINDLO_SELECTION_PEER),
                          {QStringLiteral("x-special/gnome-copied-files=copy\nsftp://host/a.txt"),
                           QStringLiteral("UTF8_STRING=a.txt")});
        ASSERT_TRUE(remote.isReady());
        ASSERT_TRUE(waitForEvents(2));
        const auto* captured = events.at(1).as<Event::Captured>();
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->item.kind, ClipKind::text);
        EXPECT_EQ(payloadOf(captured->item, utf8Text), QByteArray("a.txt"));
        EXPECT_EQ(payloadOf(captured->item, fileURL), std::nullopt);
    }
}

TEST_F(X11CaptureTests, ACopyReplacedWhileItAnswersIsRecordedWholeBeforeTheNewOne) {
    // The first owner hands the clipboard to xclip while it is asked for its HTML, and answers
    // what it was asked before all the same: both copies are kept, each with its own data alone.
    const Peer first(
        QStringLiteral(BRINDLO_SELECTION_PEER),
        {QStringLiteral("--on-data"), QStringLiteral("text/html"),
         QStringLiteral("printf 'second copy' | xclip -selection clipboard -i >/dev/null 2>&1"),
         QStringLiteral("text/html=<b>first copy</b>"), QStringLiteral("UTF8_STRING=first copy")});
    ASSERT_TRUE(first.isReady());
    ASSERT_TRUE(waitForEvents(2));
    // Time for a third record, if there were one.
    waitUntil([] { return false; }, std::chrono::milliseconds(1000));
    ASSERT_EQ(events.size(), 2u);
    const auto payloadsByType = [this](const ClipItem& item) {
        QMap<QString, QByteArray> found;
        for (const ClipPayload& payload : payloadsOf(item)) {
            found.insert(payload.uti, test::await(store->data(payload)));
        }
        return found;
    };
    const auto* older = events.at(0).as<Event::Captured>();
    const auto* newer = events.at(1).as<Event::Captured>();
    ASSERT_TRUE(older && newer);
    EXPECT_EQ(older->item.title, QStringLiteral("first copy"));
    EXPECT_EQ(payloadsByType(older->item),
              (QMap<QString, QByteArray>{{utf8Text, "first copy"}, {html, "<b>first copy</b>"}}));
    EXPECT_EQ(newer->item.title, QStringLiteral("second copy"));
    EXPECT_EQ(payloadsByType(newer->item), (QMap<QString, QByteArray>{{utf8Text, "second copy"}}));
    EXPECT_EQ(test::await(store->count()), 2);
}

TEST_F(X11CaptureTests, AnOversizedCopyIsNotReceivedPastTheLimit) {
    const std::int64_t limit = Preferences{}.maxItemBytes;
    // 300 MB in increments, announced with its size and, as the protocol allows, without.
    for (const QString& announce : {QStringLiteral("300000000"), QStringLiteral("0")}) {
        SCOPED_TRACE(announce.toStdString());
        events.clear();
        const std::int64_t residentBefore = test::residentBytes();
        ASSERT_TRUE(test::resetResidentPeak());
        std::optional<Peer> owner;
        const QList<qint64> stalls = stallsDuring([&] {
            owner.emplace(QStringLiteral(BRINDLO_SELECTION_PEER),
                          QStringList{QStringLiteral("--chunk"), QStringLiteral("262144"),
                                      QStringLiteral("--announce"), announce,
                                      QStringLiteral("image/png=#300000000")});
            ASSERT_TRUE(owner->isReady());
            ASSERT_TRUE(waitForEvents(1));
        });
        const std::int64_t peakGrowth = test::residentPeakBytes() - residentBefore;
        std::cout << "300 MB copy (announced " << announce.toStdString()
                  << "): peak resident memory +" << peakGrowth / 1024 / 1024
                  << " MiB, longest main-thread stall "
                  << (stalls.isEmpty() ? 0 : *std::max_element(stalls.begin(), stalls.end()))
                  << " ms\n";
        const auto* rejected = events.at(0).as<Event::Rejected>();
        ASSERT_TRUE(rejected);
        EXPECT_EQ(rejected->decision.kind(), Kind::denyTooLarge);
        EXPECT_GT(rejected->decision.bytes(), limit);
        if (residentMemoryTellsAnything) {
            EXPECT_LE(peakGrowth, limit + 8 * 1024 * 1024);
        }
    }
}

TEST_F(X11CaptureTests, ASlowOwnerIsGivenUpAfterItsBudgetWithoutHoldingTheMainThread) {
    // Pieces 1.5 s apart: the whole copy would take 30 s.
    int beats = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
    heartbeat.start(10);
    {
        const Peer slow(QStringLiteral(BRINDLO_SELECTION_PEER),
                        {QStringLiteral("--chunk"), QStringLiteral("1000"),
                         QStringLiteral("--piece-delay"), QStringLiteral("1500"),
                         QStringLiteral("UTF8_STRING=#20000")});
        ASSERT_TRUE(slow.isReady());
        ASSERT_TRUE(waitUntil([&] { return engine->isReading(); }));
        const int beatsBefore = beats;
        ASSERT_TRUE(waitUntil([&] { return beats >= beatsBefore + 5; }));
        EXPECT_TRUE(engine->isReading());
        ASSERT_TRUE(waitForEvents(1));
    }
    const auto* rejected = events.at(0).as<Event::Rejected>();
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->decision.kind(), Kind::denyNoUsableContent);

    xclipCopy("after the slow one");
    ASSERT_TRUE(waitForEvents(2));
    const auto* captured = events.back().as<Event::Captured>();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->item.title, QStringLiteral("after the slow one"));
}

TEST_F(X11CaptureTests, LargeCopiesLeaveNoMemoryBehind) {
    // Memory is this test's business, not time: a loaded machine may take longer than the usual
    // budget to hand over 20 MiB.
    startCapture(std::chrono::milliseconds(test::patienceMs));
    // One copy under the limit, recorded, and one above it, refused.
    for (const int mebibytes : {20, 40}) {
        SCOPED_TRACE(mebibytes);
        const QString path = test::writeTemporaryFile(QStringLiteral("large.txt"), {});
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QByteArray piece(1024 * 1024, 'x');
            for (int i = 0; i < mebibytes; ++i) {
                piece[0] = char('a' + i % 26 + mebibytes);
                file.write(piece);
            }
        }
        // A clean start: what earlier steps left in the C library's heap goes back first.
        waitUntil([] { return false; }, std::chrono::seconds(1));
        malloc_trim(0);
        const std::int64_t before = test::residentBytes();
        events.clear();
        test::xclipCopyFile(path, QStringLiteral("UTF8_STRING"));
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_TRUE(mebibytes < 32 ? bool(events.at(0).as<Event::Captured>())
                                   : bool(events.at(0).as<Event::Rejected>()));
        if (!residentMemoryTellsAnything) {
            continue;
        }
        std::int64_t after = 0;
        const bool small = waitUntil(
            [&] {
                after = test::residentBytes();
                return after - before < 8 * 1024 * 1024;
            },
            std::chrono::milliseconds(test::patienceMs));
        std::cout << mebibytes << " MiB copy: resident memory " << before / 1024 / 1024
                  << " MiB before, " << after / 1024 / 1024 << " MiB after\n";
        EXPECT_TRUE(small);
    }
}

TEST_F(X11CaptureTests, ABurstOfCopiesRecordsTheLastAndNeverMixesTwo) {
    // Twenty copies 50 ms apart; a record mixing two would hold one copy's title and another's
    // text.
    QProcess burst;
    burst.setStandardOutputFile(QProcess::nullDevice());
    burst.setStandardErrorFile(QProcess::nullDevice());
    burst.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("for n in $(seq 1 20); do printf 'copy %s' $n | xclip -selection "
                                "clipboard -i >/dev/null 2>&1; sleep 0.05; done")});
    ASSERT_TRUE(waitUntil([&] { return burst.state() == QProcess::NotRunning; },
                          std::chrono::milliseconds(4 * test::patienceMs)));
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(events.cbegin(), events.cend(), [](const Event& event) {
                const auto* captured = event.as<Event::Captured>();
                return captured && captured->item.title == QStringLiteral("copy 20");
            });
        },
        std::chrono::milliseconds(test::patienceMs)));
    for (const ClipItem& item : test::await(store->items())) {
        const QList<ClipPayload> payloads = payloadsOf(item);
        ASSERT_EQ(payloads.size(), 1);
        EXPECT_EQ(test::await(store->data(payloads.at(0))), item.title.toUtf8());
        EXPECT_TRUE(item.title.startsWith(QStringLiteral("copy ")));
    }
}

TEST_F(X11CaptureTests, EveryCopyOfABurstWhoseTextWasReadIsKeptInOrder) {
    // Each copy is replaced the moment its owner has handed its text over, so the news of the
    // next one comes right behind the answer: the answer is still the earlier copy's own.
    const QString log = test::writeTemporaryFile(QStringLiteral("burst.log"), {});
    const Peer burst(QStringLiteral(BRINDLO_SELECTION_PEER),
                     {QStringLiteral("--log"), log, QStringLiteral("--burst"), QStringLiteral("20"),
                      QStringLiteral("UTF8_STRING=copy")});
    ASSERT_TRUE(burst.isReady());
    ASSERT_TRUE(waitUntil([&] { return recordedTitles().contains(QStringLiteral("copy 20")); },
                          std::chrono::milliseconds(4 * test::patienceMs)))
        << recordedTitles().join(u',').toStdString();
    QStringList expected;
    for (int copy = 1; copy <= 20; ++copy) {
        expected.append(QStringLiteral("copy %1").arg(copy));
    }
    EXPECT_EQ(recordedTitles().join(u',').toStdString(), expected.join(u',').toStdString());
    EXPECT_EQ(test::await(store->count()), 20);
    // One text request per copy: none was read twice, and nothing but text was asked for.
    EXPECT_EQ(test::readLines(log).count(QStringLiteral("data UTF8_STRING")), 20);
}

TEST_F(X11CaptureTests, EveryRequestIsDatedWhenItsCopyTookTheClipboard) {
    // An owner that took the clipboard since refuses what was meant for the copy before it, as
    // ICCCM asks, instead of answering with its own copy, which may be a concealed one. Each
    // copy of the burst is replaced the moment it answered, and every one is still kept: a
    // refusal of a request meant for the copy before is never taken for the new copy's answer.
    const QString log = test::writeTemporaryFile(QStringLiteral("dated.log"), {});
    const Peer burst(QStringLiteral(BRINDLO_SELECTION_PEER),
                     {QStringLiteral("--log"), log, QStringLiteral("--ownership-times"),
                      QStringLiteral("--burst"), QStringLiteral("20"),
                      QStringLiteral("UTF8_STRING=copy")});
    ASSERT_TRUE(burst.isReady());
    QStringList expected;
    for (int copy = 1; copy <= 20; ++copy) {
        expected.append(QStringLiteral("copy %1").arg(copy));
    }
    ASSERT_TRUE(waitUntil([&] { return recordedTitles().contains(QStringLiteral("copy 20")); },
                          std::chrono::milliseconds(4 * test::patienceMs)))
        << recordedTitles().join(u',').toStdString();
    EXPECT_EQ(recordedTitles().join(u',').toStdString(), expected.join(u',').toStdString());
    const QStringList requests = test::readLines(log);
    EXPECT_EQ(requests.count(QStringLiteral("data UTF8_STRING")), 20);
    for (const QString& request : requests) {
        EXPECT_FALSE(request.endsWith(QStringLiteral(" at any time"))) << request.toStdString();
    }
}

TEST_F(X11CaptureTests, AnAnswerMadeAfterItsOwnerClaimedAgainIsNeverTakenForTheCopyBefore) {
    // The owner takes the clipboard again from the same window with a concealed copy while its
    // plain one is read, and answers what was asked of the plain one from the concealed one, as
    // GTK 3 does: nothing of the concealed copy is kept. The raw owner claims again when the
    // text is asked for; the GTK program a few milliseconds after its first copy.
    struct Owner {
        const char* name;
        std::function<std::unique_ptr<Peer>(int round, const QString& log)> copy;
        bool logs = false;
    };
    const Owner owners[] = {
        {"raw owner",
         [](int round, const QString& log) {
             return std::make_unique<Peer>(
                 QStringLiteral(BRINDLO_SELECTION_PEER),
                 QStringList{QStringLiteral("--log"), log, QStringLiteral("--reclaim-on-data"),
                             QStringLiteral("SECRET raw %1").arg(round),
                             QStringLiteral("UTF8_STRING=plain raw %1").arg(round),
                             QStringLiteral("text/plain;charset=utf-8=plain raw %1").arg(round)});
         },
         true},
        {"GTK",
         [](int round, const QString&) {
             return std::make_unique<Peer>(QStringLiteral("/usr/bin/python3"),
                                           QStringList{QStringLiteral(BRINDLO_GTK_RECLAIM_PEER),
                                                       QStringLiteral("plain gtk %1").arg(round),
                                                       QStringLiteral("SECRET gtk %1").arg(round),
                                                       QString::number(round % 5)});
         }},
    };
    const auto concealed = PrivacyFilter::Decision::denyConcealedMarker(
        QStringLiteral("org.nspasteboard.ConcealedType"));
    for (const Owner& owner : owners) {
        for (int round = 1; round <= 10; ++round) {
            SCOPED_TRACE(testing::Message() << owner.name << ", round " << round);
            events.clear();
            const QString log = test::writeTemporaryFile(QStringLiteral("reclaim.log"), {});
            const std::unique_ptr<Peer> peer = owner.copy(round, log);
            ASSERT_TRUE(peer->isReady());
            ASSERT_TRUE(waitUntil([&] {
                return std::any_of(events.cbegin(), events.cend(), [&](const Event& event) {
                    const auto* rejected = event.as<Event::Rejected>();
                    return rejected && rejected->decision == concealed;
                });
            }));
            if (owner.logs) {
                EXPECT_TRUE(test::readLines(log).contains(QStringLiteral("claimed again")));
            }
        }
    }
    for (const ClipItem& item : test::await(store->items())) {
        EXPECT_FALSE(item.title.contains(QStringLiteral("SECRET"))) << item.title.toStdString();
        for (const ClipPayload& payload : payloadsOf(item)) {
            EXPECT_FALSE(test::await(store->data(payload)).contains("SECRET"));
        }
    }
}

TEST_F(X11CaptureTests, MultiLineTextOfAGtkProgramIsKeptWithItsOwnLineEnds) {
    // GTK hands out its text/plain targets with CRLF line ends, UTF8_STRING as it holds the text.
    const QString text = QStringLiteral("first line\nsecond line\n");
    const Peer peer(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(BRINDLO_GTK_COPY_PEER), text, QStringLiteral("--stay")});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(waitForEvents(1));
    const auto* captured = events.at(0).as<Event::Captured>();
    ASSERT_TRUE(captured);
    const QList<ClipPayload> payloads = payloadsOf(captured->item);
    ASSERT_EQ(payloads.size(), 1);
    EXPECT_EQ(payloads.at(0).uti, utf8Text);
    EXPECT_EQ(test::await(store->data(payloads.at(0))), text.toUtf8());
}

TEST_F(X11CaptureTests, CopiesMadeWhileTheMainThreadIsBusyAreReadAndKeptInOrder) {
    // The main thread handles no event while five copies come and go, each replaced the moment
    // it answered: the reader reads them on its own, and they are recorded in order once the
    // main thread is back.
    const QString log = test::writeTemporaryFile(QStringLiteral("busy.log"), {});
    const auto burst = startUnwatched({QStringLiteral("--log"), log, QStringLiteral("--burst"),
                                       QStringLiteral("5"), QStringLiteral("UTF8_STRING=copy")});
    const auto answered = [&] {
        return test::readLines(log).count(QStringLiteral("data UTF8_STRING"));
    };
    QElapsedTimer busy;
    busy.start();
    while (answered() < 5 && busy.elapsed() < 4 * test::patienceMs) {
        QThread::msleep(5);
    }
    ASSERT_EQ(answered(), 5);
    ASSERT_TRUE(waitForEvents(5));
    QStringList titles;
    for (const Event& event : events) {
        const auto* captured = event.as<Event::Captured>();
        ASSERT_TRUE(captured);
        titles.append(captured->item.title);
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("copy 1"), QStringLiteral("copy 2"),
                                   QStringLiteral("copy 3"), QStringLiteral("copy 4"),
                                   QStringLiteral("copy 5")}));
    EXPECT_EQ(test::await(store->count()), 5);
}

TEST_F(X11CaptureTests, CopiesReadAheadAreKeptUnderTheLargestSizeLimit) {
    // Twice the limit bounds what waits to be handed over: with a limit near the top of the
    // integers, copies read ahead are still kept, none dropped for the sum.
    Preferences preferences;
    preferences.maxItemBytes = std::int64_t(1) << 62;
    startCapture(std::chrono::seconds(5), preferences);
    const QString log = test::writeTemporaryFile(QStringLiteral("largest.log"), {});
    const auto burst = startUnwatched({QStringLiteral("--log"), log, QStringLiteral("--burst"),
                                       QStringLiteral("3"), QStringLiteral("UTF8_STRING=copy")});
    QElapsedTimer busy;
    busy.start();
    while (test::readLines(log).count(QStringLiteral("data UTF8_STRING")) < 3 &&
           busy.elapsed() < 4 * test::patienceMs) {
        QThread::msleep(5);
    }
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(recordedTitles(), (QStringList{QStringLiteral("copy 1"), QStringLiteral("copy 2"),
                                             QStringLiteral("copy 3")}));
}

TEST_F(X11CaptureTests, ACopyIsNamedAfterTheApplicationInFront) {
    const Peer window({QStringLiteral("window"), QStringLiteral("Source window")});
    ASSERT_TRUE(window.isReady());
    const X11Workspace workspace;
    ASSERT_TRUE(waitUntil([&] {
        const std::shared_ptr<RunningApplication> application = workspace.frontmostApplication();
        return application && application->bundleIdentifier() == QStringLiteral("CapturePeer");
    }));
    xclipCopy("named");
    ASSERT_TRUE(waitForEvents(1));
    const auto* captured = events.at(0).as<Event::Captured>();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->item.sourceAppBundleID, QStringLiteral("CapturePeer"));
    EXPECT_EQ(captured->item.sourceAppName, QStringLiteral("CapturePeer"));
}

TEST_F(X11CaptureTests, WithIgnoredApplicationsACopyIsReadAheadOnlyWhenNoneOfThemIsInFront) {
    // The reader learns the application in front on its own thread. While the main thread
    // handles no event, a copy made in an ignored application is asked its formats alone, and
    // another is read whole and labelled with what was in front.
    Preferences preferences;
    preferences.ignoredAppBundleIDs = {QStringLiteral("CapturePeer")};
    engine->setPreferences(preferences);
    const X11Workspace workspace;
    const auto inFront = [&] {
        const std::shared_ptr<RunningApplication> application = workspace.frontmostApplication();
        return application ? application->bundleIdentifier() : std::nullopt;
    };
    // Busy until the owner was asked `awaited`, then long enough for a read ahead to ask more.
    const auto copyWhileBusy = [](const QString& log, const QString& text, const QString& awaited) {
        auto owner =
            startUnwatched({QStringLiteral("--log"), log, QStringLiteral("UTF8_STRING=") + text});
        QElapsedTimer busy;
        busy.start();
        while (!test::readLines(log).contains(awaited) && busy.elapsed() < 4 * test::patienceMs) {
            QThread::msleep(5);
        }
        QThread::msleep(300);
        return owner;
    };

    std::optional<QString> other;
    {
        const Peer window({QStringLiteral("window"), QStringLiteral("Vault window")});
        ASSERT_TRUE(window.isReady());
        ASSERT_TRUE(waitUntil([&] { return inFront() == QStringLiteral("CapturePeer"); }));
        const QString log = test::writeTemporaryFile(QStringLiteral("ignored.log"), {});
        const auto owner =
            copyWhileBusy(log, QStringLiteral("kept secret"), QStringLiteral("targets"));
        EXPECT_EQ(test::readLines(log), QStringList{QStringLiteral("targets")});
        ASSERT_TRUE(waitForEvents(1));
        const auto* rejected = events.at(0).as<Event::Rejected>();
        ASSERT_TRUE(rejected);
        EXPECT_EQ(rejected->decision,
                  PrivacyFilter::Decision::denyIgnoredApp(QStringLiteral("CapturePeer")));
    }
    ASSERT_TRUE(waitUntil([&] { return inFront() != QStringLiteral("CapturePeer"); }));
    other = inFront();

    const QString log = test::writeTemporaryFile(QStringLiteral("other.log"), {});
    const auto owner =
        copyWhileBusy(log, QStringLiteral("read ahead"), QStringLiteral("data UTF8_STRING"));
    EXPECT_TRUE(test::readLines(log).contains(QStringLiteral("data UTF8_STRING")));
    ASSERT_TRUE(waitForEvents(2));
    const auto* captured = events.at(1).as<Event::Captured>();
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->item.title, QStringLiteral("read ahead"));
    EXPECT_EQ(captured->item.sourceAppBundleID, other);
}

TEST_F(X11CaptureTests, TheFormatsOfACopyAreAskedForTogetherOnceItsTargetsAllowIt) {
    // The owner takes its time with the text: the request for the HTML is there already.
    const QString log = test::writeTemporaryFile(QStringLiteral("formats.log"), {});
    const Peer peer(QStringLiteral(BRINDLO_SELECTION_PEER),
                    {QStringLiteral("--log"), log, QStringLiteral("--note-queued"),
                     QStringLiteral("--answer-delay"), QStringLiteral("200"),
                     QStringLiteral("UTF8_STRING=both"), QStringLiteral("text/html=<b>both</b>")});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(waitForEvents(1));
    const auto* captured = events.at(0).as<Event::Captured>();
    ASSERT_TRUE(captured);
    QStringList stored;
    for (const ClipPayload& payload : payloadsOf(captured->item)) {
        stored.append(payload.uti);
    }
    stored.sort();
    EXPECT_EQ(stored, (QStringList{html, utf8Text}));
    EXPECT_EQ(test::readLines(log).join(u',').toStdString(),
              "targets,data UTF8_STRING,queued text/html,data text/html");
}

// Brindlo as the desktop's clipboard manager: copies outlive the programs that made them.
class X11ClipboardKeeperTests : public X11CaptureTests {
public:
    void SetUp() override {
        X11CaptureTests::SetUp();
        ASSERT_TRUE(manager()->isActive());
        keeper = std::make_unique<ClipboardKeeper>(*engine, pasteboard, store, manager());
    }
    void TearDown() override {
        keeper.reset();
        X11CaptureTests::TearDown();
    }
    // One for every test: a manager gone is not at once gone for the server.
    static std::shared_ptr<X11ClipboardManager> manager() {
        static const auto shared = std::make_shared<X11ClipboardManager>();
        return shared;
    }
    // xclip in the foreground, so that this test can end it.
    static std::unique_ptr<QProcess> xclipOwner(const QByteArray& text) {
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i"});
        process->waitForStarted();
        process->write(text);
        process->closeWriteChannel();
        return process;
    }
    bool recorded(const QString& title) {
        return waitUntil([&] {
            return std::any_of(events.cbegin(), events.cend(), [&](const Event& event) {
                const auto* captured = event.as<Event::Captured>();
                return captured && captured->item.title == title;
            });
        });
    }

    std::unique_ptr<ClipboardKeeper> keeper;
};

TEST_F(X11ClipboardKeeperTests, ACopyOutlivesTheProgramThatMadeIt) {
    struct Owner {
        const char* name;
        // Copies the text and quits, or is made to quit.
        std::function<void(X11ClipboardKeeperTests&, const QString&)> copyAndQuit;
    };
    const Owner owners[] = {
        {"xclip, ended",
         [](X11ClipboardKeeperTests& test, const QString& text) {
             const auto owner = xclipOwner(text.toUtf8());
             ASSERT_TRUE(test.recorded(text));
             owner->kill();
             ASSERT_TRUE(owner->waitForFinished());
         }},
        // Qt and GTK quit at once: the copy is kept only if they hand it over.
        {"Qt",
         [](X11ClipboardKeeperTests&, const QString& text) {
             const Peer peer({"own", "--quit", "UTF8_STRING=" + text, "text/plain=" + text});
             ASSERT_TRUE(peer.isReady());
             ASSERT_TRUE(waitUntil([&] { return !peer.isRunning(); }));
         }},
        {"GTK",
         [](X11ClipboardKeeperTests&, const QString& text) {
             const Peer peer(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(BRINDLO_GTK_COPY_PEER), text});
             ASSERT_TRUE(peer.isReady());
             ASSERT_TRUE(waitUntil([&] { return !peer.isRunning(); }));
         }},
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.name);
        const QString text = QStringLiteral("kept from ") + QString::fromLatin1(owner.name);
        events.clear();
        owner.copyAndQuit(*this, text);
        EXPECT_TRUE(waitUntil([&] { return xclipPaste("UTF8_STRING") == text.toUtf8(); }))
            << xclipPaste("UTF8_STRING").constData();
        // Offered again, not copied again.
        EXPECT_TRUE(recorded(text));
        EXPECT_TRUE(std::none_of(events.cbegin(), events.cend(), [](const Event& event) {
            return event.as<Event::Deduplicated>() != nullptr;
        }));
        const QList<ClipItem> items = test::await(store->items());
        EXPECT_EQ(std::count_if(items.cbegin(), items.cend(),
                                [&](const ClipItem& item) { return item.title == text; }),
                  1);
    }
}

TEST_F(X11ClipboardKeeperTests, ACopyMadeRightAfterTheOwnerQuitKeepsTheClipboard) {
    // A program that copies 1 to 3.5 ms after the owner quit races the keeper's offer: its
    // copy is recorded, and it keeps the clipboard whichever claim reaches the server first.
    QTemporaryDir logs;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QString older = QStringLiteral("older ") + QString::number(round);
        const QString newer = QStringLiteral("newer ") + QString::number(round);
        const QString log = logs.filePath(QString::number(round));
        const auto owner = xclipOwner(older.toUtf8());
        ASSERT_TRUE(recorded(older));
        const Peer next(QStringLiteral(BRINDLO_SELECTION_PEER),
                        {QStringLiteral("--after-vanish"), QString::number(1000 + round % 6 * 500),
                         QStringLiteral("--log"), log, "UTF8_STRING=" + newer});
        ASSERT_TRUE(next.isReady());
        owner->kill();
        ASSERT_TRUE(owner->waitForFinished());
        EXPECT_TRUE(recorded(newer));
        // An offer refused by the server leaves no trace: the owner still answers at the end.
        EXPECT_EQ(xclipPaste("UTF8_STRING"), newer.toUtf8());
        QFile lost(log);
        EXPECT_FALSE(lost.open(QIODevice::ReadOnly) && lost.readAll().contains("lost"));
    }
}

TEST_F(X11ClipboardKeeperTests, BesideAnotherClipboardManagerNothingIsOfferedAgain) {
    // The manager of this fixture came first: a second one takes the role from nobody.
    const auto second = std::make_shared<X11ClipboardManager>();
    ASSERT_FALSE(second->isActive());
    keeper.reset();
    keeper = std::make_unique<ClipboardKeeper>(*engine, pasteboard, store, second);
    const auto owner = xclipOwner("left to the other manager");
    ASSERT_TRUE(recorded(QStringLiteral("left to the other manager")));
    const std::int64_t before = pasteboard->changeCount();
    owner->kill();
    ASSERT_TRUE(owner->waitForFinished());
    ASSERT_TRUE(waitUntil([&] { return pasteboard->changeCount() > before; }));
    EXPECT_FALSE(waitUntil([&] { return pasteboard->hasOwner(); }, std::chrono::seconds(1)));
}

TEST_F(X11ClipboardKeeperTests, ACopyKeptOutIsGoneWithItsOwnerAndNothingOlderReplacesIt) {
    const auto earlier = xclipOwner("recorded earlier");
    ASSERT_TRUE(recorded(QStringLiteral("recorded earlier")));
    const std::int64_t before = pasteboard->changeCount();
    {
        const Peer peer({"own", "--quit", "x-kde-passwordManagerHint=secret", "UTF8_STRING=pw"});
        ASSERT_TRUE(peer.isReady());
        ASSERT_TRUE(waitUntil([&] { return !peer.isRunning(); }));
    }
    ASSERT_TRUE(waitUntil(
        [&] { return pasteboard->changeCount() > before + 1 && pasteboard->ownerVanished(); }));
    EXPECT_TRUE(std::any_of(events.cbegin(), events.cend(), [](const Event& event) {
        return event.as<Event::Rejected>() != nullptr;
    }));
    EXPECT_FALSE(waitUntil([&] { return pasteboard->hasOwner(); }, std::chrono::seconds(1)));
}

} // namespace
} // namespace brindlo
