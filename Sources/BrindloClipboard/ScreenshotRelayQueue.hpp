#pragma once

#include "BrindloClipboard/ScreenshotRelay.hpp"
#include "BrindloCore/ClipItem.hpp"

#include <QList>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace brindlo {

/// Relays reported screenshots one at a time: a file goes on the pasteboard only once the
/// history holds the one before it (or the wait for it ran out), so a burst loses none, and a
/// file goes to the Trash only once the history holds its own item. Main thread only.
class ScreenshotRelayQueue final {
public:
    struct Timing {
        /// The pause before an unreadable file is tried the second and last time.
        std::chrono::milliseconds retryDelay{400};
        /// How long the history may take to show a copied file before the next one goes.
        std::chrono::milliseconds recordTimeout{5000};
    };
    /// The last outcome of one file; never `Written`.
    using OutcomeHandler = std::function<void(const QUrl&, const ScreenshotRelay::Outcome&)>;

    ScreenshotRelayQueue(ScreenshotRelay relay, Timing timing);
    ~ScreenshotRelayQueue();
    ScreenshotRelayQueue(const ScreenshotRelayQueue&) = delete;
    ScreenshotRelayQueue& operator=(const ScreenshotRelayQueue&) = delete;

    /// Queues a file; it is copied at once when nothing else is under way.
    void add(const QUrl& fileURL, bool moveToTrash, std::int64_t maxBytes);
    /// Drops the files still waiting; the one under way finishes.
    void clearWaiting() { waiting.clear(); }
    /// Tells that the history now holds this item, new or merged with an earlier one.
    void recorded(const ClipItem& item);
    bool isIdle() const { return !current && waiting.isEmpty(); }

    OutcomeHandler onOutcome;

private:
    struct Entry {
        QUrl fileURL;
        bool moveToTrash = false;
        std::int64_t maxBytes = 0;
        bool retried = false;
        QString awaitedHash;   // set once written, while the history is awaited
        FileIdentity identity; // the file as it was written
    };

    void next();
    void attempt();
    void timedOut();
    void finish(const ScreenshotRelay::Outcome& outcome);

    ScreenshotRelay relay;
    Timing timing;
    QList<Entry> waiting;
    std::optional<Entry> current;
    std::unique_ptr<QTimer> timer; // the pause before the retry, or the wait for the history
};

} // namespace brindlo
