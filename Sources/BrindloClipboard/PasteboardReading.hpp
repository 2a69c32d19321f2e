#pragma once

#include "BrindloClipboard/PasteboardReadOutcome.hpp"
#include "BrindloClipboard/PrivacyFilter.hpp"
#include "BrindloCore/Preferences.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace brindlo {

/// Where the capture engine gets its snapshots. Main thread only.
class PasteboardReading {
public:
    PasteboardReading() = default;
    virtual ~PasteboardReading() = default;
    PasteboardReading(const PasteboardReading&) = delete;
    PasteboardReading& operator=(const PasteboardReading&) = delete;

    /// The pasteboard's change counter; cheap, asks no owner for anything.
    virtual std::int64_t changeCount() const = 0;
    /// Whether moves of the counter reach the handler of `setOnChange`; otherwise it is polled.
    virtual bool reportsChanges() const { return false; }
    /// Called on the main thread soon after the counter moved; the handler must not read from
    /// inside the call. Replaces the previous one; an empty handler stops the reports.
    virtual void setOnChange(std::function<void()> handler) { (void)handler; }
    /// Whether the current change is the owner going away with nobody taking its place.
    virtual bool ownerVanished() const { return false; }
    /// Reads the current change, letting the filter rule before any data is requested.
    virtual PasteboardReadOutcome readSnapshot(const PrivacyFilter& filter,
                                               const Preferences& preferences) = 0;
    using ReadDone = std::function<void(PasteboardReadOutcome)>;
    /// Reads like `readSnapshot`, without holding the main thread where the reader can: `done`
    /// gets the outcome on the main thread, later or before this returns (here: always before).
    /// Reads are handled in the order they were asked for; none is answered after the reader
    /// is gone.
    virtual void readSnapshotLater(const PrivacyFilter& filter, const Preferences& preferences,
                                   ReadDone done) {
        done(readSnapshot(filter, preferences));
    }
    /// What reads ahead are decided by.
    struct Rules {
        PrivacyFilter filter;
        Preferences preferences;
    };
    /// Lets the reader read each new copy of another process as soon as it comes, before it is
    /// asked, under these rules, where they do not depend on the application in front; such
    /// copies come with the next outcome of `readSnapshotLater`, as its earlier copies. Nothing
    /// stops it. Here: never read ahead.
    virtual void readAhead(std::optional<Rules> rules) { (void)rules; }
};

} // namespace brindlo
