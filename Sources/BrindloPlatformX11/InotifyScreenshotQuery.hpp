#pragma once

#include "BrindloPlatform/ScreenshotQuery.hpp"

#include <QList>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace brindlo {

/// The screenshot query over Linux's inotify: lists the image files in one folder, and adds each
/// image file once it is completely written there (closed after writing, or moved in). Linux does
/// not record a capture's kind, so every image counts as a region capture ("selection").
class InotifyScreenshotQuery final : public ScreenshotQuery {
public:
    InotifyScreenshotQuery();
    ~InotifyScreenshotQuery() override;

    bool start(const QString& folder, const Predicate& predicate) override;
    void stop() override;
    void disableUpdates() override { ++disabled; }
    void enableUpdates() override;
    int resultCount() const override { return int(results.size()); }
    Result result(int index) const override { return results.at(index); }

    /// The creation time of a file: its birth time where the file system records it, else its
    /// modification time; nothing when the file cannot be examined.
    static std::optional<Timestamp> creationDate(const QString& path);

private:
    void readEvents();
    void add(const QString& path);
    void announce(const std::function<void()>& callback);

    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QString folder;
    bool matchesImages = false;
    int disabled = 0;
    bool updatePending = false;
    // Bumped on every start and stop, so a queued announcement of an earlier run is dropped.
    int generation = 0;
    QList<Result> results;
};

} // namespace brindlo
