#include "BrindloClipboard/CaptureEngine.hpp"

#include "BrindloClipboard/CaptureLog.hpp"
#include "BrindloCore/RawEnum.hpp"
#include "BrindloCore/Uuid.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

#include <exception>
#include <utility>

namespace brindlo {

namespace {

using Kind = PrivacyFilter::Decision::Kind;

// Why a copy was kept out, by rule: the matched marker, application id or format, or the sizes;
// never anything the copy holds.
void logRefusal(const PrivacyFilter::Decision& decision) {
    switch (decision.kind()) {
    case Kind::denyConcealedMarker:
        qCInfo(captureLog).noquote() << "refused a copy: it is marked" << decision.identifier();
        break;
    case Kind::denyIgnoredApp:
        qCInfo(captureLog).noquote()
            << "refused a copy: it comes from the ignored application" << decision.identifier();
        break;
    case Kind::denyIgnoredType:
        qCInfo(captureLog).noquote()
            << "refused a copy: it holds the ignored format" << decision.identifier();
        break;
    case Kind::denyTooLarge:
        qCInfo(captureLog, "refused a copy: %lld bytes, above the limit of %lld",
               static_cast<long long>(decision.bytes()), static_cast<long long>(decision.limit()));
        break;
    case Kind::denyNoUsableContent:
        qCInfo(captureLog, "refused a copy: none of its formats can be recorded");
        break;
    case Kind::denyEmptyPasteboard:
    case Kind::allow:
        break;
    }
}

} // namespace

CaptureEngine::CaptureEngine(std::shared_ptr<PasteboardReading> reader,
                             std::shared_ptr<ClipboardStoring> store, Preferences preferences,
                             MonitorConfiguration configuration, PrivacyFilter filter,
                             CaptureService capture, Clock now)
    : reader(std::move(reader)), filter(filter), capture(capture), store(std::move(store)),
      monitor(configuration, std::weak_ptr<PasteboardReading>(this->reader)), now(std::move(now)),
      currentPreferences(std::move(preferences)), monitorConfiguration(configuration) {}

CaptureEngine::~CaptureEngine() = default;

void CaptureEngine::start(bool capturingCurrentContents) {
    reader->readAhead(PasteboardReading::Rules{filter, currentPreferences});
    monitor.start(capturingCurrentContents, [engine = QPointer<CaptureEngine>(this)](std::int64_t) {
        return engine ? engine->handleChange() : PasteboardMonitor::PollOutcome::settled;
    });
}

void CaptureEngine::stop() {
    reader->readAhead(std::nullopt);
    monitor.stop();
    ++generation;
    reading = false;
    readAgain = false;
    retryDue = false;
    checkFinished();
}

void CaptureEngine::finish(std::function<void()> done) {
    finishing.push_back(std::move(done));
    if (monitor.isRunning()) {
        // A copy made just before may not have been looked at yet. The reader reads on ahead,
        // and what it read so far comes with the read under way.
        const QPointer<CaptureEngine> self(this);
        monitor.poll();
        if (!self) {
            return;
        }
        monitor.stop();
    }
    checkFinished();
}

void CaptureEngine::checkFinished() {
    if (finishing.empty() || reading || retryDue || recordingsUnderWay > 0 ||
        !waitingForStore.empty()) {
        return;
    }
    for (const auto& done : std::exchange(finishing, {})) {
        done();
    }
}

void CaptureEngine::setPreferences(Preferences preferences) {
    currentPreferences = std::move(preferences);
    if (monitor.isRunning()) {
        reader->readAhead(PasteboardReading::Rules{filter, currentPreferences});
    }
}

PasteboardMonitor::PollOutcome CaptureEngine::pollNow() {
    return handleChange();
}

PasteboardMonitor::PollOutcome CaptureEngine::handleChange() {
    if (const auto skipped = settleWithoutRead()) {
        return *skipped;
    }
    if (reading) {
        readAgain = true;
        return PasteboardMonitor::PollOutcome::settled;
    }
    retriesLeft = 2;
    answeredAtOnce.reset();
    const QPointer<CaptureEngine> self(this);
    startRead();
    if (!self) {
        return PasteboardMonitor::PollOutcome::settled; // a handler released the engine
    }
    return answeredAtOnce.value_or(PasteboardMonitor::PollOutcome::settled);
}

std::optional<PasteboardMonitor::PollOutcome> CaptureEngine::settleWithoutRead() {
    const std::int64_t count = reader->changeCount();
    if (ownChangesThrough && count <= *ownChangesThrough) {
        settled(count);
        return PasteboardMonitor::PollOutcome::settled;
    }
    if (reader->ownerVanished()) {
        // Not a copy. Only the copy of the owner that went away is offered again: a change
        // missed in between may have held something never read, or kept out.
        const bool lastReadVanished = contentChange == count - 1;
        vanishChange = count;
        if (reading || recordingChange) {
            vanishPending = lastReadVanished;
        } else if (lastReadVanished) {
            reportOwnerVanished();
        }
        settled(count);
        return PasteboardMonitor::PollOutcome::settled;
    }
    return std::nullopt;
}

void CaptureEngine::readCurrentChange() {
    if (!settleWithoutRead()) {
        startRead();
    }
}

void CaptureEngine::startRead() {
    reading = true;
    readAgain = false;
    starting = true;
    ++readsStarted;
    // The main pasteboard's count, where own offers and the owner's going are seen.
    const std::int64_t count = reader->changeCount();
    keptBefore = std::exchange(kept, std::nullopt);
    contentChangeBefore = std::exchange(contentChange, count);
    vanishPending = false;
    const QPointer<CaptureEngine> self(this);
    reader->readSnapshotLater(filter, currentPreferences,
                              [engine = QPointer<CaptureEngine>(this), started = generation,
                               count](PasteboardReadOutcome outcome) {
                                  if (engine && engine->generation == started) {
                                      engine->readDone(std::move(outcome), count);
                                  }
                              });
    if (self) {
        starting = false;
    }
}

void CaptureEngine::readDone(PasteboardReadOutcome outcome, std::int64_t count) {
    reading = false;
    const bool atOnce = starting;
    const std::uint64_t current = generation;
    const QPointer<CaptureEngine> self(this);
    for (const PasteboardSnapshot& copy : outcome.earlierCopies()) {
        recordEarlier(copy);
    }
    const PasteboardMonitor::PollOutcome answer = handleOutcome(outcome, count);
    if (!self || generation != current) {
        return; // a handler stopped or released the engine
    }
    if (vanishPending && !recordingChange && answer == PasteboardMonitor::PollOutcome::settled) {
        vanishPending = false; // nothing was recorded: nothing to offer again
    }
    if (atOnce) {
        answeredAtOnce = answer; // the monitor retries, on its ticks
        return;
    }
    if (readAgain) {
        readCurrentChange();
    } else if (answer == PasteboardMonitor::PollOutcome::notReady && retriesLeft > 0) {
        --retriesLeft;
        retryDue = true;
        const auto interval =
            std::chrono::milliseconds(std::llround(monitorConfiguration.interval * 1000));
        QTimer::singleShot(interval, this, [this, current, read = readsStarted] {
            retryDue = false;
            const QPointer<CaptureEngine> self(this);
            if (generation == current && readsStarted == read && !reading) {
                readCurrentChange();
            }
            if (self) {
                checkFinished();
            }
        });
    }
    if (self) {
        checkFinished();
    }
}

PasteboardMonitor::PollOutcome CaptureEngine::handleOutcome(const PasteboardReadOutcome& outcome,
                                                            std::int64_t count) {
    if (outcome.wasHandedOverBefore()) {
        // The copy of the read before is this change's: what it recorded, or is recording,
        // counts for this one.
        kept = keptBefore;
        if (contentChangeBefore) {
            const std::int64_t origin = renamed && renamed->to == *contentChangeBefore
                                            ? renamed->from
                                            : *contentChangeBefore;
            renamed = Renamed{origin, count};
            if (recordingChange == contentChangeBefore) {
                recordingChange = count;
            }
        }
        settled(count);
        return PasteboardMonitor::PollOutcome::settled;
    }
    if (const PrivacyFilter::Decision* decision = outcome.rejection()) {
        if (decision->kind() == PrivacyFilter::Decision::Kind::denyEmptyPasteboard) {
            return PasteboardMonitor::PollOutcome::notReady; // the monitor asks again, silently
        }
        logRefusal(*decision);
        // Settled before the report: its handler may release the engine.
        settled(count);
        report(Event::Rejected{*decision});
        return PasteboardMonitor::PollOutcome::settled;
    }
    std::optional<CaptureService::Capture> made =
        capture.makeCapture(*outcome.snapshotValue(), now());
    if (!made) {
        logRefusal(PrivacyFilter::Decision::denyNoUsableContent());
        settled(count);
        report(Event::Rejected{PrivacyFilter::Decision::denyNoUsableContent()});
        return PasteboardMonitor::PollOutcome::settled;
    }
    // The limit of this change, even if the settings change while the task waits.
    recordingChange = count;
    record(*std::move(made), Preferences::usableHistoryLimit(currentPreferences.historyLimit));
    settled(count);
    return PasteboardMonitor::PollOutcome::settled;
}

void CaptureEngine::whenCurrentChangeSettles(std::function<void(bool recorded)> answer) {
    if (!monitor.isRunning()) {
        answer(false);
        return;
    }
    waiters.push_back(std::move(answer));
    answerWaiters();
}

void CaptureEngine::skipChangesThrough(std::int64_t changeCount) {
    ownChangesThrough = changeCount;
}

void CaptureEngine::settled(std::int64_t changeCount) {
    settledChange = changeCount;
    answerWaiters();
}

void CaptureEngine::answerWaiters() {
    if (waiters.empty() || recordingChange || settledChange != reader->changeCount()) {
        return;
    }
    const bool recorded = kept.has_value();
    for (const auto& answer : std::exchange(waiters, {})) {
        answer(recorded);
    }
}

void CaptureEngine::recorded(std::int64_t changeCount, const Event& event) {
    --recordingsUnderWay;
    if (renamed && renamed->from == changeCount) {
        changeCount = renamed->to;
    }
    if (recordingChange == changeCount) {
        recordingChange.reset();
    }
    // Recorded while the next read goes on, the copy may yet turn out to be that change's too.
    std::optional<ClipItem>* slot = contentChange == changeCount                    ? &kept
                                    : reading && contentChangeBefore == changeCount ? &keptBefore
                                                                                    : nullptr;
    if (slot) {
        if (const auto* captured = event.as<Event::Captured>()) {
            *slot = captured->item;
        } else if (const auto* deduplicated = event.as<Event::Deduplicated>()) {
            *slot = deduplicated->item;
        }
    }
    const QPointer<CaptureEngine> self(this);
    report(event);
    if (!self) {
        return; // the handler released the engine
    }
    // Answered before an offer moves the change count on.
    answerWaiters();
    if (vanishPending && !recordingChange) {
        vanishPending = false;
        reportOwnerVanished();
        if (!self) {
            return;
        }
    }
    checkFinished();
}

void CaptureEngine::reportOwnerVanished() {
    if (kept && ownerVanishedHandler) {
        const auto handler = ownerVanishedHandler; // may replace itself
        handler(*kept, vanishChange);
    }
}

QCoro::Task<> CaptureEngine::recordCapture(std::shared_ptr<ClipboardStoring> store,
                                           CaptureService::Capture capture,
                                           std::int64_t historyLimit, std::int64_t changeCount,
                                           QPointer<CaptureEngine> engine) {
    std::optional<Event> event;
    try {
        const ClipItem stored =
            co_await store->insertAndTrim(capture.item, capture.payloads, historyLimit);
        if (stored.id == capture.item.id) {
            qCDebug(captureLog).noquote()
                << "recorded a copy as" << rawValue(stored.kind) << "item"
                << Uuid::canonicalText(stored.id) << "with" << capture.payloads.size() << "formats";
            event = Event::Captured{stored};
        } else {
            qCDebug(captureLog).noquote()
                << "a copy is the same as item" << Uuid::canonicalText(stored.id);
            event = Event::Deduplicated{stored};
        }
    } catch (const std::exception& error) {
        qCWarning(captureLog) << "a copy could not be stored:" << error.what();
        event = Event::Failed{QString::fromUtf8(error.what())};
    } catch (...) {
        qCWarning(captureLog) << "a copy could not be stored";
        event = Event::Failed{QStringLiteral("unknown error")};
    }
    // A released engine reports nothing; the store work above is done all the same.
    if (engine) {
        engine->recorded(changeCount, *event);
    }
}

void CaptureEngine::setStore(std::shared_ptr<ClipboardStoring> given) {
    store = std::move(given);
    for (WaitingCopy& waiting : std::exchange(waitingForStore, {})) {
        startRecording(std::move(waiting.capture), waiting.historyLimit, waiting.changeCount);
    }
}

void CaptureEngine::record(CaptureService::Capture made, std::int64_t historyLimit) {
    if (!store) {
        // Read while the history was still opening: it is recorded once the history is there,
        // and the change counts as settled only then.
        waitingForStore.push_back({std::move(made), historyLimit, *recordingChange});
        return;
    }
    startRecording(std::move(made), historyLimit, *recordingChange);
}

void CaptureEngine::recordEarlier(const PasteboardSnapshot& copy) {
    std::optional<CaptureService::Capture> made = capture.makeCapture(copy, now());
    if (!made) {
        return; // nothing of it can be kept, as when a newer copy had come before it was read
    }
    // Not the change at hand: no count, so it answers no waiter.
    constexpr std::int64_t noChange = -1;
    const std::int64_t limit = Preferences::usableHistoryLimit(currentPreferences.historyLimit);
    if (!store) {
        waitingForStore.push_back({*std::move(made), limit, noChange});
        return;
    }
    startRecording(*std::move(made), limit, noChange);
}

void CaptureEngine::startRecording(CaptureService::Capture made, std::int64_t historyLimit,
                                   std::int64_t changeCount) {
    ++recordingsUnderWay;
    auto run = [store = store, made = std::move(made), historyLimit, count = changeCount,
                engine = QPointer<CaptureEngine>(this)]() mutable {
        // The task owns what it needs; it outlives neither its store nor its arguments.
        recordCapture(store, std::move(made), historyLimit, count, engine);
    };
    // Started from the event loop, never inside the read that found the change.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(run), Qt::QueuedConnection);
    } else {
        run();
    }
}

void CaptureEngine::report(const Event& event) {
    if (eventHandler) {
        // A copy, so a handler that replaces itself does not pull the rug from under the call.
        const EventHandler handler = eventHandler;
        handler(event);
    }
}

} // namespace brindlo
