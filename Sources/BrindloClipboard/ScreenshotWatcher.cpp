#include "BrindloClipboard/ScreenshotWatcher.hpp"

#include "BrindloClipboard/ScreenshotLocation.hpp"

#include <algorithm>

namespace brindlo {

namespace {

/// What tells one reported file from another: the file itself (its device, inode and
/// modification time) where the query knows it, so a name used again after the first file was
/// trashed is a new screenshot; else its path.
QString key(const ScreenshotQuery::Result& result) {
    if (result.identity) {
        return QStringLiteral("%1:%2:%3")
            .arg(result.identity->device)
            .arg(result.identity->inode)
            .arg(result.identity->modified);
    }
    return *result.path;
}

} // namespace

ScreenshotWatcher::ScreenshotWatcher(ScreenCaptureTypes types,
                                     std::shared_ptr<ScreenshotQuery> query)
    : query(std::move(query)), self(std::make_shared<ScreenshotWatcher*>(this)),
      watchedTypes(std::move(types)) {}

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

void ScreenshotWatcher::start() {
    stop();
    reported.clear();
    const std::weak_ptr<ScreenshotWatcher*> weak = self;
    const auto process = [weak] {
        if (const auto watcher = weak.lock(); watcher && *watcher) {
            (*watcher)->processResults();
        }
    };
    query->onGatheringFinished = process;
    query->onUpdate = process;
    query->onFoldersChanged = [weak] {
        if (const auto watcher = weak.lock(); watcher && *watcher) {
            (*watcher)->relocate();
        }
    };
    watchedFolder = ScreenshotLocation::current();
    running = query->start(watchedFolder, predicate(watchedTypes));
}

void ScreenshotWatcher::relocate() {
    const QString location = ScreenshotLocation::current();
    if (!running || location == watchedFolder) {
        return;
    }
    // What the folder holds already stays there: the Pictures folder that `Screenshots` went
    // from has older screenshots of its own. A `Screenshots` folder just made holds only new
    // ones, which the query tells, so a screenshot saved as the folder appeared is not lost.
    watchedFolder = location;
    running = query->start(watchedFolder, predicate(watchedTypes));
}

void ScreenshotWatcher::stop() {
    query->stop();
    query->onGatheringFinished = nullptr;
    query->onUpdate = nullptr;
    query->onFoldersChanged = nullptr;
    running = false;
}

void ScreenshotWatcher::processResults() {
    query->disableUpdates();
    QList<QUrl> found;
    const int count = query->resultCount();
    for (int index = 0; index < count; ++index) {
        const ScreenshotQuery::Result result = query->result(index);
        if (!result.path || reported.contains(key(result))) {
            continue;
        }
        reported.insert(key(result));
        // One found at the start is remembered as seen; one it cannot date is never reported.
        if (!result.foundAtStart && result.creationDate) {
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
