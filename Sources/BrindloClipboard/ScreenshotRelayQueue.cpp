#include "BrindloClipboard/ScreenshotRelayQueue.hpp"

#include "BrindloClipboard/ScreenshotLog.hpp"

#include <QTimer>

namespace brindlo {

ScreenshotRelayQueue::ScreenshotRelayQueue(ScreenshotRelay relay, Timing timing)
    : relay(std::move(relay)), timing(timing), timer(std::make_unique<QTimer>()) {
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] { timedOut(); });
}

ScreenshotRelayQueue::~ScreenshotRelayQueue() = default;

void ScreenshotRelayQueue::add(const QUrl& fileURL, bool moveToTrash, std::int64_t maxBytes) {
    // A file reported again while it waits is relayed once, as it is when its turn comes.
    for (const Entry& entry : std::as_const(waiting)) {
        if (entry.fileURL == fileURL) {
            return;
        }
    }
    waiting.append({fileURL, moveToTrash, maxBytes, false, {}, {}});
    next();
}

void ScreenshotRelayQueue::next() {
    if (current || waiting.isEmpty()) {
        return;
    }
    current = waiting.takeFirst();
    attempt();
}

void ScreenshotRelayQueue::attempt() {
    const ScreenshotRelay::Outcome outcome = relay.copy(current->fileURL, current->maxBytes);
    if (const auto* written = std::get_if<ScreenshotRelay::Written>(&outcome)) {
        current->awaitedHash = written->contentHash;
        current->identity = written->identity;
        timer->start(timing.recordTimeout);
        return;
    }
    // A file may be unreadable for a moment (its permissions not yet set): one more try.
    if (std::holds_alternative<ScreenshotRelay::Unreadable>(outcome) && !current->retried) {
        current->retried = true;
        timer->start(timing.retryDelay);
        return;
    }
    finish(outcome);
}

void ScreenshotRelayQueue::recorded(const ClipItem& item) {
    if (!current || current->awaitedHash.isEmpty() || item.contentHash != current->awaitedHash) {
        return;
    }
    timer->stop();
    finish(current->moveToTrash ? relay.moveToTrash(current->fileURL, current->identity)
                                : ScreenshotRelay::Outcome(ScreenshotRelay::Copied{false}));
}

void ScreenshotRelayQueue::timedOut() {
    if (!current) {
        return;
    }
    if (current->awaitedHash.isEmpty()) {
        attempt(); // the retry
        return;
    }
    // Without its item in the history the file is not trashed.
    if (current->moveToTrash) {
        qCWarning(screenshotLog) << "a copied screenshot did not reach the history in time; "
                                    "its file is not moved to the Trash";
    }
    finish(current->moveToTrash ? ScreenshotRelay::Outcome(ScreenshotRelay::NotRecorded{})
                                : ScreenshotRelay::Outcome(ScreenshotRelay::Copied{false}));
}

void ScreenshotRelayQueue::finish(const ScreenshotRelay::Outcome& outcome) {
    const QUrl fileURL = current->fileURL;
    current.reset();
    if (onOutcome) {
        const OutcomeHandler handler = onOutcome;
        handler(fileURL, outcome);
    }
    // From the event loop, so a long queue of refused files does not deepen the stack.
    QTimer::singleShot(0, timer.get(), [this] { next(); });
}

} // namespace brindlo
