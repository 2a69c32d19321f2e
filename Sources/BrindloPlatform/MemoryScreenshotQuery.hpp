#pragma once

#include "BrindloPlatform/ScreenshotQuery.hpp"

#include <QList>

namespace brindlo {

/// A screenshot query whose captures a test adds by hand; it announces synchronously.
class MemoryScreenshotQuery final : public ScreenshotQuery {
public:
    bool start(const QString& folder, const Predicate& predicate) override;
    void stop() override;
    void disableUpdates() override { ++disabled; }
    void enableUpdates() override;
    int resultCount() const override { return int(results.size()); }
    Result result(int index) const override { return results.at(index); }

    /// Whether the next start succeeds.
    void setStartSucceeds(bool succeeds) { startSucceeds = succeeds; }
    /// Adds a capture of the given kind; it is listed when running and the predicate matches.
    /// Announces nothing by itself.
    void addCapture(const Result& capture, const QString& captureType);
    void finishGathering();
    void update();
    void foldersChanged();

    bool isRunning() const { return running; }
    const QString& folder() const { return scope; }
    const Predicate& predicate() const { return current; }
    int startCount() const { return starts; }

private:
    void announce(const std::function<void()>& callback);

    bool startSucceeds = true;
    bool running = false;
    int disabled = 0;
    int starts = 0;
    QString scope;
    Predicate current;
    QList<Result> results;
};

} // namespace brindlo
