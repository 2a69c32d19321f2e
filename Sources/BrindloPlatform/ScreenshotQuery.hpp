#pragma once

#include "BrindloCore/Timestamp.hpp"
#include "BrindloPlatform/FileIdentity.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brindlo {

/// A live query for new screen captures in one folder. It announces the end of its first
/// gathering and every later change of its results; each result has a path and a creation date.
/// Main thread only.
class ScreenshotQuery {
public:
    /// The kinds of capture to list, as raw strings in ascending order. No kinds matches nothing.
    struct Predicate {
        QStringList captureTypes;
        friend bool operator==(const Predicate&, const Predicate&) = default;
    };

    struct Result {
        std::optional<QString> path;
        std::optional<Timestamp> creationDate;
        /// Which file the path named when it was listed; a path given to another file, or a
        /// file written again, is listed anew with its new identity.
        std::optional<FileIdentity> identity = std::nullopt;
        /// In the folder already when the query began to watch it, and not written since: made
        /// before, not a new capture.
        bool foundAtStart = false;
        friend bool operator==(const Result&, const Result&) = default;
    };

    ScreenshotQuery() = default;
    virtual ~ScreenshotQuery() = default;
    ScreenshotQuery(const ScreenshotQuery&) = delete;
    ScreenshotQuery& operator=(const ScreenshotQuery&) = delete;

    /// Starts listing the captures matching the predicate in the folder, also one that does not
    /// exist yet (from when it appears); false when it cannot. What a folder that appeared while
    /// watched holds is new, not found at the start.
    virtual bool start(const QString& folder, const Predicate& predicate) = 0;
    /// Stops and forgets the results; a stopped query announces nothing.
    virtual void stop() = 0;

    /// While disabled, the result list does not change and nothing is announced.
    virtual void disableUpdates() = 0;
    virtual void enableUpdates() = 0;

    virtual int resultCount() const = 0;
    virtual Result result(int index) const = 0;

    std::function<void()> onGatheringFinished;
    std::function<void()> onUpdate;
    /// The folders changed where screenshots may be saved: the watched folder appeared, went
    /// away, or a folder appeared inside it. The query keeps watching its own folder (waiting for
    /// it while it is missing); which folder to watch is the caller's to decide anew.
    std::function<void()> onFoldersChanged;
};

} // namespace brindlo
