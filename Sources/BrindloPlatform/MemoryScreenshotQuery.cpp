/*
 * Keeps a result list fed by hand that is live only between a successful start and stop.
 * disableUpdates nests as a counter; while it is above zero, no capture is added and no callback
 * is announced. Announcements run synchronously.
 */
#include "BrindloPlatform/MemoryScreenshotQuery.hpp"

namespace brindlo {

bool MemoryScreenshotQuery::start(const QString& folder, const Predicate& predicate) {
    ++starts;
    results.clear();
    scope = folder;
    current = predicate;
    // A failed start still clears the results and stores the folder and predicate.
    running = startSucceeds;
    return running;
}

void MemoryScreenshotQuery::stop() {
    running = false;
    results.clear();
}

void MemoryScreenshotQuery::enableUpdates() {
    // Extra enables are ignored, so the counter never goes below zero.
    if (disabled > 0) {
        --disabled;
    }
}

void MemoryScreenshotQuery::addCapture(const Result& capture, const QString& captureType) {
    if (!running || disabled > 0 || !current.captureTypes.contains(captureType)) {
        return;
    }
    results.append(capture);
}

void MemoryScreenshotQuery::finishGathering() {
    announce(onGatheringFinished);
}

void MemoryScreenshotQuery::update() {
    announce(onUpdate);
}

void MemoryScreenshotQuery::foldersChanged() {
    announce(onFoldersChanged);
}

void MemoryScreenshotQuery::announce(const std::function<void()>& callback) {
    if (running && disabled == 0 && callback) {
        // A copy: the callback may replace itself.
        const auto call = callback;
        call();
    }
}

} // namespace brindlo
