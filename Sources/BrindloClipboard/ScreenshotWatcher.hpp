#pragma once

#include "BrindloClipboard/ScreenCaptureType.hpp"
#include "BrindloPlatform/ScreenshotQuery.hpp"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace brindlo {

/// Reports every screen capture of the watched kinds that appears in the screenshot folder after
/// the watcher took that folder over, once each (a file by its identity, so a name given to a new
/// file is reported again); what the folder held already is left alone. Follows the screenshot
/// folder as folders appear and go. No clock is read, so a clock set back hides nothing.
/// Main thread only.
class ScreenshotWatcher final {
public:
    ScreenshotWatcher(ScreenCaptureTypes types, std::shared_ptr<ScreenshotQuery> query);
    ~ScreenshotWatcher();
    ScreenshotWatcher(const ScreenshotWatcher&) = delete;
    ScreenshotWatcher& operator=(const ScreenshotWatcher&) = delete;

    static ScreenshotQuery::Predicate predicate(const ScreenCaptureTypes& types);

    /// (Re)starts watching; the captures in the folder already are never reported.
    void start();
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
    /// appears in the Pictures folder or goes from it; what was reported stays reported.
    void relocate();

    std::shared_ptr<ScreenshotQuery> query;
    // Lets the query's callbacks find out that the watcher is gone.
    std::shared_ptr<ScreenshotWatcher*> self;
    QSet<QString> reported;
    bool running = false;
    QString watchedFolder;
    ScreenCaptureTypes watchedTypes;
};

} // namespace brindlo
