#pragma once

#include "BrindloClipboard/CaptureService.hpp"
#include "BrindloClipboard/MonitorConfiguration.hpp"
#include "BrindloClipboard/PasteboardMonitor.hpp"
#include "BrindloClipboard/PasteboardReading.hpp"
#include "BrindloClipboard/PrivacyFilter.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloCore/Preferences.hpp"
#include "BrindloCore/Timestamp.hpp"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace brindlo {

/// The road of one copy: for every change the monitor sees, read a snapshot, report
/// rejections, and record accepted copies through the store (insert, then trim) in a task on
/// the main thread. One read at a time: a change seen while one goes on is read (the newest)
/// as soon as it ends. Main thread only.
class CaptureEngine final : public QObject {
public:
    class Event {
    public:
        struct Captured {
            ClipItem item; // the stored item, the new one
            friend bool operator==(const Captured&, const Captured&) = default;
        };
        struct Deduplicated {
            ClipItem item; // the stored item the copy was merged into
            friend bool operator==(const Deduplicated&, const Deduplicated&) = default;
        };
        struct Rejected {
            PrivacyFilter::Decision decision;
            friend bool operator==(const Rejected&, const Rejected&) = default;
        };
        struct Failed {
            QString message; // the store error's own text
            friend bool operator==(const Failed&, const Failed&) = default;
        };
        using Value = std::variant<Captured, Deduplicated, Rejected, Failed>;

        template <typename Case>
        requires std::is_constructible_v<Value, Case> Event(Case value) : value(std::move(value)) {}

        template <typename Case>
        const Case* as() const {
            return std::get_if<Case>(&value);
        }

        friend bool operator==(const Event&, const Event&) = default;

        Value value;
    };
    using EventHandler = std::function<void(const Event&)>;
    using Clock = std::function<Timestamp()>;

    /// Builds the monitor over the reader's counter; nothing is polled yet. Without a store,
    /// accepted copies wait for `setStore`.
    CaptureEngine(std::shared_ptr<PasteboardReading> reader,
                  std::shared_ptr<ClipboardStoring> store, Preferences preferences,
                  MonitorConfiguration configuration = MonitorConfiguration::defaultConfiguration(),
                  PrivacyFilter filter = PrivacyFilter(), CaptureService capture = CaptureService(),
                  Clock now = &Timestamp::now);
    ~CaptureEngine() override;

    /// Starts (or restarts) polling; with `capturingCurrentContents` what is on the pasteboard
    /// now is read (before this returns where the reader answers at once).
    void start(bool capturingCurrentContents);
    void stop();
    bool isRunning() const { return monitor.isRunning(); }
    /// Handles the current change once, outside the monitor's bookkeeping; settled while the
    /// read goes on elsewhere.
    PasteboardMonitor::PollOutcome pollNow();
    /// Whether a read is under way.
    bool isReading() const { return reading; }
    /// Reads no new change from now on and calls `done` once the read under way, if any, is over
    /// and every copy accepted so far is in the history (or failed to go there): at once when
    /// nothing is under way. A change the pasteboard holds that was not looked at yet is read
    /// first.
    void finish(std::function<void()> done);

    /// Calls `answer` once the change on the pasteboard now has been dealt with: true when it
    /// is recorded, false when it was refused, failed, or the engine does not run.
    void whenCurrentChangeSettles(std::function<void(bool recorded)> answer);
    /// Changes up to this count are this process's own offers: neither read nor recorded.
    void skipChangesThrough(std::int64_t changeCount);

    /// The history accepted copies go into. Copies accepted before it came are recorded now, in
    /// the order they were read.
    void setStore(std::shared_ptr<ClipboardStoring> store);

    /// Read at every change; a new value applies from the next change on.
    const Preferences& preferences() const { return currentPreferences; }
    void setPreferences(Preferences preferences);

    const EventHandler& onEvent() const { return eventHandler; }
    void setOnEvent(EventHandler handler) { eventHandler = std::move(handler); }
    /// Called when the owner of the copy recorded last went away and nobody took its place,
    /// with the item recorded for it and the change of its going: the item can be offered again.
    void setOnOwnerVanished(std::function<void(const ClipItem&, std::int64_t)> handler) {
        ownerVanishedHandler = std::move(handler);
    }

private:
    PasteboardMonitor::PollOutcome handleChange();
    /// Settles a change that needs no read (an own offer, the owner going away).
    std::optional<PasteboardMonitor::PollOutcome> settleWithoutRead();
    void readCurrentChange();
    void startRead();
    void readDone(PasteboardReadOutcome outcome, std::int64_t changeCount);
    PasteboardMonitor::PollOutcome handleOutcome(const PasteboardReadOutcome& outcome,
                                                 std::int64_t changeCount);
    void report(const Event& event);
    void record(CaptureService::Capture capture, std::int64_t historyLimit);
    /// Records a copy the reader read ahead, before the change at hand.
    void recordEarlier(const PasteboardSnapshot& copy);
    void startRecording(CaptureService::Capture capture, std::int64_t historyLimit,
                        std::int64_t changeCount);
    void recorded(std::int64_t changeCount, const Event& event);
    /// The change at hand is dealt with: its read is over and its recording finished.
    void settled(std::int64_t changeCount);
    void answerWaiters();
    void reportOwnerVanished();
    /// Tells those waiting for `finish` once nothing is under way any more.
    void checkFinished();
    static QCoro::Task<> recordCapture(std::shared_ptr<ClipboardStoring> store,
                                       CaptureService::Capture capture, std::int64_t historyLimit,
                                       std::int64_t changeCount, QPointer<CaptureEngine> engine);

    std::shared_ptr<PasteboardReading> reader;
    PrivacyFilter filter;
    CaptureService capture;
    std::shared_ptr<ClipboardStoring> store;
    PasteboardMonitor monitor;
    Clock now;
    Preferences currentPreferences;
    EventHandler eventHandler;
    MonitorConfiguration monitorConfiguration;
    bool reading = false;
    /// A change was seen while a read went on.
    bool readAgain = false;
    /// Inside startRead: an outcome now is the answer of the monitor's call.
    bool starting = false;
    std::optional<PasteboardMonitor::PollOutcome> answeredAtOnce;
    /// Further tries of a change a read elsewhere found not ready, as the monitor's ticks would.
    int retriesLeft = 0;
    /// Moves with every stop: outcomes of reads started before are dropped.
    std::uint64_t generation = 0;
    /// Reads started so far: a retry is moot once another read started.
    std::uint64_t readsStarted = 0;
    std::function<void(const ClipItem&, std::int64_t)> ownerVanishedHandler;
    /// The item recorded for the last change with content, while no other content came.
    std::optional<ClipItem> kept;
    std::optional<std::int64_t> contentChange;
    /// What `kept` and `contentChange` were before the read under way began.
    std::optional<ClipItem> keptBefore;
    std::optional<std::int64_t> contentChangeBefore;
    /// A change whose recording now stands for a later one: the reader had handed the later
    /// change's copy over with the earlier read.
    struct Renamed {
        std::int64_t from;
        std::int64_t to;
    };
    std::optional<Renamed> renamed;
    std::optional<std::int64_t> recordingChange;
    std::optional<std::int64_t> settledChange;
    std::optional<std::int64_t> ownChangesThrough;
    /// The owner went away while the copy was still being recorded.
    bool vanishPending = false;
    /// The change of the owner's going.
    std::int64_t vanishChange = 0;
    std::vector<std::function<void(bool)>> waiters;
    /// Waiting for `finish`.
    std::vector<std::function<void()>> finishing;
    /// Copies handed to the store whose outcome has not come back.
    int recordingsUnderWay = 0;
    /// A retry of a change found not ready is due.
    bool retryDue = false;
    /// Accepted while there was no store yet.
    struct WaitingCopy {
        CaptureService::Capture capture;
        std::int64_t historyLimit;
        std::int64_t changeCount;
    };
    std::vector<WaitingCopy> waitingForStore;
};

} // namespace brindlo
