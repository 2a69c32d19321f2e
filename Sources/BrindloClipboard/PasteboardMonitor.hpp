#pragma once

#include "BrindloClipboard/MonitorConfiguration.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace brindlo {

class PasteboardReading;

/// Watches a change counter and calls its handler once for every new value, and again on the
/// next ticks (three calls at most) while the handler answers that the change is not ready.
/// A counter that cannot report its moves is polled on a main-thread timer; one that reports
/// them is checked on the event loop's next turn after a report (reports that come together
/// are checked once), and no timer runs while nothing happens. Knows nothing of pasteboard
/// contents. Main thread only.
class PasteboardMonitor final {
public:
    enum class PollOutcome {
        settled,  // dealt with, or needs nothing more
        notReady, // ask again on a later tick
    };
    using ChangeCountProvider = std::function<std::int64_t()>;
    using ChangeHandler = std::function<PollOutcome(std::int64_t changeCount)>;
    /// How the counter reports its moves: whether it does, and setting (an empty function:
    /// clearing) the one callback it reports to. Without them the counter is polled.
    struct ChangeReports {
        std::function<bool()> available;
        std::function<void(std::function<void()>)> subscribe;
    };

    PasteboardMonitor(MonitorConfiguration configuration, ChangeCountProvider changeCountProvider,
                      ChangeReports reports = {});
    /// Watches the reader's counter, holding the reader weakly; 0 once it is gone.
    PasteboardMonitor(MonitorConfiguration configuration, std::weak_ptr<PasteboardReading> reader);
    ~PasteboardMonitor();
    PasteboardMonitor(const PasteboardMonitor&) = delete;
    PasteboardMonitor& operator=(const PasteboardMonitor&) = delete;

    /// Restarts polling from scratch and polls once before returning. With
    /// `capturingCurrentContents` what is on the pasteboard now counts as a new change;
    /// otherwise it is ignored.
    void start(bool capturingCurrentContents, ChangeHandler onChange);
    void stop();
    /// One polling step; the timer calls it.
    void poll();

    bool isRunning() const { return running; }
    /// Whether the counter is checked on its reports rather than on a periodic timer.
    bool isReportDriven() const { return reportDriven; }
    /// Whether a check is due: a periodic tick, or after a report or for a retry.
    bool isTimerActive() const;
    const MonitorConfiguration& configuration() const { return config; }

private:
    static constexpr int callsPerChange = 3;

    void changeReported();
    /// The timer's step: a poll, then a retry later while the change is not ready.
    void tick();

    MonitorConfiguration config;
    ChangeCountProvider changeCountProvider;
    ChangeReports reports;
    bool reportDriven = false;
    /// Whether the timer waits for a report's check (rather than a retry).
    bool checkDue = false;
    std::unique_ptr<QTimer> timer;
    ChangeHandler handler;
    std::optional<std::int64_t> lastSeenChangeCount;
    int retriesRemaining = 0;
    bool running = false;
    bool firing = false; // inside the timer's own tick
    // Expires with the monitor, so a poll can tell that its handler released it.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};

} // namespace brindlo
