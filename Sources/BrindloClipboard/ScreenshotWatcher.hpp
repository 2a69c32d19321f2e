#pragma once

#include "BrindloClipboard/ScreenCaptureType.hpp"
#include "BrindloCore/Timestamp.hpp"
#include "BrindloPlatform/ScreenshotQuery.hpp"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace brindlo {

/// Reports every screen capture of the watched kinds created in the screenshot folder after the
/// watcher started, once each (a file by its identity, so a name given to a new file is reported
/// again). Follows the screenshot folder as folders appear and go. Main thread only.
class ScreenshotWatcher final {
public:
    ScreenshotWatcher(ScreenCaptureTypes types, std::shared_ptr<ScreenshotQuery> query);
    ~ScreenshotWatcher();
    ScreenshotWatcher(const ScreenshotWatcher&) = delete;
    ScreenshotWatcher& operator=(const ScreenshotWatcher&) = delete;

    static ScreenshotQuery::Predicate predicate(const ScreenCaptureTypes& types);

    /// (Re)starts watching; captures created before `now` are never reported (but for one
    /// dated a file-clock tick before it, which may have been made just after).
    void start(Timestamp now);
    void stop();
    bool isRunning() const { return running; }

    const ScreenCaptureTypes& types() const { return watchedTypes; }
    /// Takes effect at the next start.
    void setTypes(ScreenCaptureTypes types) { watchedTypes = std::move(types); }

    std::function<void(const QUrl&)> onScreenshot;

    /// The folder being watched (perhaps still waiting to exist).
    const QString& folder() const { return watchedFolder; }

private:
    void processResults();
    /// Watches the screenshot folder anew when it is another one now, as when `Screenshots`
    /// appears in the Pictures folder; what was reported stays reported.
    void relocate();

    std::shared_ptr<ScreenshotQuery> query;
    // Lets the query's callbacks find out that the watcher is gone.
    std::shared_ptr<ScreenshotWatcher*> self;
    Timestamp startedAt;
    QSet<QString> reported;
    bool running = false;
    QString watchedFolder;
    ScreenCaptureTypes watchedTypes;
};

} // namespace brindlo
