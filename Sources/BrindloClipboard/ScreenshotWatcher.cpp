#include "BrindloClipboard/ScreenshotWatcher.hpp"

#include "BrindloClipboard/ScreenshotLocation.hpp"

#include <algorithm>

namespace brindlo {

ScreenshotWatcher::ScreenshotWatcher(ScreenCaptureTypes types,
                                     std::shared_ptr<ScreenshotQuery> query)
    : query(std::move(query)), self(std::make_shared<ScreenshotWatcher*>(this)),
      startedAt(Timestamp::now()), watchedTypes(std::move(types)) {}

ScreenshotWatcher::~ScreenshotWatcher() {
    // The query may outlive the watcher; its callbacks then find nothing to call.
    *self = nullptr;
}

ScreenshotQuery::Predicate ScreenshotWatcher::predicate(const ScreenCaptureTypes& types) {
    QStringList raw;
    for (ScreenCaptureType type : types) {
        raw.append(rawValue(type));
    }
    std::sort(raw.begin(), raw.end());
    return {raw};
}

void ScreenshotWatcher::start(Timestamp now) {
    stop();
    startedAt = now;
    reported.clear();
    const std::weak_ptr<ScreenshotWatcher*> weak = self;
    const auto process = [weak] {
        if (const auto watcher = weak.lock(); watcher && *watcher) {
            (*watcher)->processResults();
        }
    };
    query->onGatheringFinished = process;
    query->onUpdate = process;
    running = query->start(ScreenshotLocation::current(), predicate(watchedTypes));
}

void ScreenshotWatcher::stop() {
    query->stop();
    query->onGatheringFinished = nullptr;
    query->onUpdate = nullptr;
    running = false;
}

void ScreenshotWatcher::processResults() {
    query->disableUpdates();
    QList<QUrl> found;
    const int count = query->resultCount();
    for (int index = 0; index < count; ++index) {
        const ScreenshotQuery::Result result = query->result(index);
        if (!result.path || reported.contains(*result.path)) {
            continue;
        }
        reported.insert(*result.path);
        if (result.creationDate && *result.creationDate >= startedAt) {
            found.append(QUrl::fromLocalFile(*result.path));
        }
    }
    query->enableUpdates();
    // Reported after the walk, so a callback that restarts or stops the watcher cannot change
    // the result list underneath it.
    const std::weak_ptr<ScreenshotWatcher*> weak = self;
    for (const QUrl& url : found) {
        const auto watcher = weak.lock();
        if (!watcher || !*watcher || !onScreenshot) {
            return;
        }
        const auto callback = onScreenshot;
        callback(url);
    }
}

} // namespace brindlo
