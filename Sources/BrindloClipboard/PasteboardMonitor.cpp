#include "BrindloClipboard/PasteboardMonitor.hpp"

#include "BrindloClipboard/PasteboardReading.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace brindlo {

PasteboardMonitor::PasteboardMonitor(MonitorConfiguration configuration,
                                     ChangeCountProvider changeCountProvider, ChangeReports reports)
    : config(configuration), changeCountProvider(std::move(changeCountProvider)),
      reports(std::move(reports)) {}

PasteboardMonitor::PasteboardMonitor(MonitorConfiguration configuration,
                                     std::weak_ptr<PasteboardReading> reader)
    : PasteboardMonitor(
          configuration,
          [reader]() -> std::int64_t {
              const auto strong = reader.lock();
              return strong ? strong->changeCount() : 0;
          },
          ChangeReports{[reader] {
                            const auto strong = reader.lock();
                            return strong && strong->reportsChanges();
                        },
                        [reader](std::function<void()> onReport) {
                            if (const auto strong = reader.lock()) {
                                strong->setOnChange(std::move(onReport));
                            }
                        }}) {}

PasteboardMonitor::~PasteboardMonitor() {
    stop(); // a handler may release the monitor from inside the timer's own tick
}

void PasteboardMonitor::start(bool capturingCurrentContents, ChangeHandler onChange) {
    stop();
    handler = std::move(onChange);
    running = true;
    lastSeenChangeCount =
        capturingCurrentContents ? std::nullopt : std::optional(changeCountProvider());
    // What is there now is ignored, also when an earlier run left retries for the same value.
    retriesRemaining = 0;

    reportDriven = reports.available && reports.subscribe && reports.available();

    // Qt offers no free tolerance: a coarse timer may fire up to 5 % of the interval early or
    // late, which lets the system batch wake-ups with other timers.
    timer = std::make_unique<QTimer>();
    timer->setTimerType(config.tolerance > 0 && !reportDriven ? Qt::CoarseTimer : Qt::PreciseTimer);
    timer->setInterval(std::chrono::milliseconds(std::llround(config.interval * 1000)));
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this] {
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        const std::weak_ptr<const bool> monitorAlive = alive;
        firing = true;
        tick();
        if (!monitorAlive.expired()) {
            firing = false;
        }
    });
    if (reportDriven) {
        // Nothing runs until the counter reports a move, or a change asks to be tried again.
        timer->setSingleShot(true);
        reports.subscribe([this, monitorAlive = std::weak_ptr<const bool>(alive)] {
            if (!monitorAlive.expired()) {
                changeReported();
            }
        });
    } else {
        timer->start();
    }

    tick();
}

void PasteboardMonitor::stop() {
    if (timer && firing) {
        // Stopped from its own tick: the timer is still emitting and goes once that is over.
        timer->stop();
        timer.release()->deleteLater();
    }
    timer.reset();
    if (reportDriven) {
        reports.subscribe(nullptr);
    }
    reportDriven = false;
    checkDue = false;
    handler = nullptr;
    running = false;
}

bool PasteboardMonitor::isTimerActive() const {
    return timer && timer->isActive();
}

void PasteboardMonitor::changeReported() {
    if (!timer || !reportDriven || checkDue) {
        return; // the check already due reads the newest change
    }
    // Checked from the event loop, never inside the report, and without a pause: a copy that
    // another one replaces within a few milliseconds is still there to be read. The engine reads
    // one change at a time, so what comes during a read is read once, at its newest, after it.
    checkDue = true;
    timer->start(0);
}

void PasteboardMonitor::tick() {
    checkDue = false;
    const std::weak_ptr<const bool> monitorAlive = alive;
    poll();
    if (monitorAlive.expired()) {
        return;
    }
    // A change that is not ready yet is tried again a tick later, as the periodic timer would.
    if (reportDriven && timer && retriesRemaining > 0 && !timer->isActive()) {
        timer->start(std::chrono::milliseconds(std::llround(config.interval * 1000)));
    }
}

void PasteboardMonitor::poll() {
    const std::int64_t current = changeCountProvider();
    if (!lastSeenChangeCount || *lastSeenChangeCount != current) {
        lastSeenChangeCount = current;
        retriesRemaining = callsPerChange;
    } else if (retriesRemaining < 1) {
        return;
    }
    if (!handler) {
        return;
    }
    // Keep the handler alive even if it stops or restarts this monitor.
    const ChangeHandler call = handler;
    const std::weak_ptr<const bool> monitorAlive = alive;
    const PollOutcome outcome = call(current);
    if (monitorAlive.expired()) {
        return; // the handler released the monitor's owner, and the monitor with it
    }
    retriesRemaining = outcome == PollOutcome::notReady ? retriesRemaining - 1 : 0;
}

} // namespace brindlo
