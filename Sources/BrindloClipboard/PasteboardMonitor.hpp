#pragma once

#include "BrindloClipboard/MonitorConfiguration.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace brindlo {

class PasteboardReading;

/// Polls a change counter on a main-thread timer and calls its handler once for every new
/// value, and again on the next ticks (three calls at most) while the handler answers that the
/// change is not ready. Knows nothing of pasteboard contents. Main thread only.
class PasteboardMonitor final {
public:
    enum class PollOutcome {
        settled,  // dealt with, or needs nothing more
        notReady, // ask again on a later tick
    };
    using ChangeCountProvider = std::function<std::int64_t()>;
    using ChangeHandler = std::function<PollOutcome(std::int64_t changeCount)>;

    PasteboardMonitor(MonitorConfiguration configuration, ChangeCountProvider changeCountProvider);
    /// Polls the reader's counter, holding the reader weakly; 0 once it is gone.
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
    const MonitorConfiguration& configuration() const { return config; }

private:
    static constexpr int callsPerChange = 3;

    MonitorConfiguration config;
    ChangeCountProvider changeCountProvider;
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
