#pragma once

#include "BrindloPlatform/ScreenshotQuery.hpp"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace brindlo {

/// The screenshot query over Linux's inotify: lists the screenshots in one folder, and adds each
/// new one once it is completely written there (closed after writing, or moved in), has kept its
/// size and modification time for the settle time, and ends as a whole PNG or JPEG does (one
/// that does not is looked at again when it changes, and once after a pause). Linux does not
/// record a capture's kind: a regular file (not a link) with a screenshot tool's name counts as
/// a region capture ("selection").
///
/// A folder that does not exist yet, or is deleted or moved away, is waited for from its nearest
/// existing parent and watched again once it is there; the folders changing are announced.
///
/// The files in a folder when the watch of it begins are listed as found at the start, until
/// they are written again; a folder seen made while watched (in the watched folder, or on the
/// way to it) holds only new files, one moved in only old ones. No clock is compared, so a
/// clock set back or forward tells no file wrongly.
class InotifyScreenshotQuery final : public ScreenshotQuery {
public:
    explicit InotifyScreenshotQuery(
        std::chrono::milliseconds settleTime = std::chrono::milliseconds(300),
        std::chrono::milliseconds incompleteRecheck = std::chrono::milliseconds(2000));
    ~InotifyScreenshotQuery() override;

    bool start(const QString& folder, const Predicate& predicate) override;
    void stop() override;
    void disableUpdates() override { ++disabled; }
    void enableUpdates() override;
    int resultCount() const override { return int(results.size()); }
    Result result(int index) const override { return results.at(index); }

    /// The creation time of a file: its birth time where the file system records it, else its
    /// modification time; nothing when the file cannot be examined. A link is not followed.
    static std::optional<Timestamp> creationDate(const QString& path);

private:
    /// A file seen written, waiting for its size and modification time to hold still and for its
    /// end to be written.
    struct Settling {
        std::int64_t size = -1;
        std::int64_t modified = -1; // nanoseconds
        QDeadlineTimer due;
        bool lookedAgain = false;  // found incomplete after its pause: now waits for a change
        bool foundAtStart = false; // there when the watch began, and not written since
    };

    /// Watches the folder, or its nearest existing parent until the folder is there.
    void arm();
    /// Lists the screenshots in the folder: new ones of a folder that `appeared`, else those
    /// found at the start.
    void gather(bool appeared);
    void readEvents();
    void noteWritten(const QString& name);
    void noteModified(const QString& name);
    void settle();
    void add(const QString& path, bool foundAtStart);
    void announceChange();
    void announce(const std::function<void()>& callback);

    std::chrono::milliseconds settleTime;
    std::chrono::milliseconds incompleteRecheck;
    int descriptor = -1;
    int folderWatch = -1;
    int parentWatch = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> settleTimer;
    QString folder;
    bool matchesImages = false;
    int disabled = 0;
    bool updatePending = false;
    // Bumped on every start and stop, so a queued announcement of an earlier run is dropped.
    int generation = 0;
    // Among the events read, a folder was moved in on the way to the folder: what the folder
    // holds when found by them was made before.
    bool folderMovedIn = false;
    // Folders seen made in the watched folder, by path: a start there takes their files as new.
    // Kept across the restarts that follow the folder's announcement, forgotten by stop().
    QSet<QString> madeFolders;
    QHash<QString, Settling> settling; // by file name
    QList<Result> results;
};

} // namespace brindlo
