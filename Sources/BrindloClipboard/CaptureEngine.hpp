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

    /// Builds the monitor over the reader's counter; nothing is polled yet.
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

    /// Read at every change; a new value applies from the next change on.
    const Preferences& preferences() const { return currentPreferences; }
    void setPreferences(Preferences preferences) { currentPreferences = std::move(preferences); }

    const EventHandler& onEvent() const { return eventHandler; }
    void setOnEvent(EventHandler handler) { eventHandler = std::move(handler); }

private:
    PasteboardMonitor::PollOutcome handleChange();
    void startRead();
    void readDone(PasteboardReadOutcome outcome);
    PasteboardMonitor::PollOutcome handleOutcome(const PasteboardReadOutcome& outcome);
    void report(const Event& event);
    void record(CaptureService::Capture capture, std::int64_t historyLimit);
    static QCoro::Task<> recordCapture(std::shared_ptr<ClipboardStoring> store,
                                       CaptureService::Capture capture, std::int64_t historyLimit,
                                       QPointer<CaptureEngine> engine);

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
};

} // namespace brindlo
