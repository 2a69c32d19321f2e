#pragma once

#include "BrindloClipboard/PasteboardReading.hpp"
#include "BrindloPlatform/Pasteboard.hpp"
#include "BrindloPlatform/Workspace.hpp"

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace brindlo {

/// Reads a platform pasteboard: types and the frontmost application first, then, once the
/// privacy filter allows it, the file URLs or the bytes of each storable type.
///
/// An owner that never answers costs at most one wait per change: one read asks for the type
/// list once, for file URLs only when they are offered, for each storable type at most once and
/// for nothing after the total has passed the size limit; the platform pasteboard answers at
/// once, with nothing, every later question about a change whose owner let one go unanswered.
/// A change superseded by another copy while it is read is not ready: nothing of it is kept.
///
/// Given a way to make a pasteboard for reading, `readSnapshotLater` reads there, on a thread
/// of the reader's own, so that a slow owner holds no other work up. The application in front
/// is learned there too when the reader can make a workspace for that thread; otherwise the
/// main thread asks its own. There, while it may, the reader also reads each new copy of another
/// process as soon as that pasteboard reports it, so that copies replaced within moments are
/// read all the same.
class SystemPasteboardReader final : public PasteboardReading {
public:
    /// Makes the pasteboard the reading thread reads through; called on that thread.
    using ReadingPasteboard = std::function<std::shared_ptr<Pasteboard>()>;
    /// Makes the workspace the reading thread learns the application in front from; called on
    /// that thread.
    using ReadingWorkspace = std::function<std::shared_ptr<Workspace>()>;

    SystemPasteboardReader(std::shared_ptr<Pasteboard> pasteboard,
                           std::shared_ptr<Workspace> workspace,
                           ReadingPasteboard readingPasteboard = {},
                           ReadingWorkspace readingWorkspace = {});
    /// Ends a read under way at once and waits for the reading thread to go.
    ~SystemPasteboardReader() override;

    std::int64_t changeCount() const override;
    bool reportsChanges() const override { return board->reportsChanges(); }
    void setOnChange(std::function<void()> handler) override {
        board->setOnChange(std::move(handler));
    }
    bool ownerVanished() const override { return board->ownerVanished(); }
    PasteboardReadOutcome readSnapshot(const PrivacyFilter& filter,
                                       const Preferences& preferences) override;
    void readSnapshotLater(const PrivacyFilter& filter, const Preferences& preferences,
                           ReadDone done) override;
    /// Where the rules ignore applications, reads ahead only with a workspace of the reading
    /// thread: the one in front must be known before anything but the formats is asked.
    void readAhead(std::optional<Rules> rules) override;

    const std::shared_ptr<Pasteboard>& pasteboard() const { return board; }

private:
    /// The application in front when a read starts.
    struct Source {
        std::optional<QString> bundleID;
        std::optional<QString> name;
    };
    /// Asked of `workspace`, on the main thread.
    Source source() const;
    static Source sourceIn(const Workspace* workspace);
    /// On the reading thread: asked of its own workspace, made on first use.
    Source readingSource();
    static PasteboardReadOutcome read(Pasteboard& from, Source source, const PrivacyFilter& filter,
                                      const Preferences& preferences);
    /// On the reading thread: reads change `changeCount`, the application in front asked of its
    /// own workspace.
    PasteboardReadOutcome readLearningSource(Pasteboard& from, std::int64_t changeCount,
                                             const PrivacyFilter& filter,
                                             const Preferences& preferences);
    /// Reads change `changeCount`, which must be the current one when this is called.
    static PasteboardReadOutcome read(Pasteboard& from, std::int64_t changeCount, Source source,
                                      const PrivacyFilter& filter, const Preferences& preferences);
    void startThread();
    /// What lives on the reading thread: made there on first use and deleted there as the
    /// thread finishes, after its last read.
    class Residents;
    /// On the reading thread: its residents, made on first use.
    Residents& residents();
    /// On the reading thread: the pasteboard there, made on first use.
    std::shared_ptr<Pasteboard> readingPasteboard();
    /// On the reading thread: reads the current copy when it is another process's and new.
    void readAheadNow();
    /// Asked only of a change that offers file URLs: on X11 the question costs a request.
    static QList<QUrl> readFileURLs(Pasteboard& from);

    std::shared_ptr<Pasteboard> board;
    std::shared_ptr<Workspace> workspace;
    ReadingPasteboard makeReadingBoard;
    ReadingWorkspace makeReadingWorkspace;
    /// The reading thread and what lives there; made on the first read.
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QObject> threadContext;
    /// Outcomes reach the main thread only while it lives: none for a gone reader.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    /// The reading thread's pasteboard, set there; guarded for `interruptReads`.
    std::mutex readingBoardGuard;
    std::weak_ptr<Pasteboard> readingBoard;
    /// Set on the main thread, used on the reading thread.
    std::mutex rulesGuard;
    std::optional<Rules> aheadRules;

    // The reading thread's own.
    struct ReadAhead {
        std::int64_t changeCount;
        PasteboardReadOutcome outcome;
    };
    Residents* threadResidents = nullptr;
    /// Read ahead and not handed over yet, oldest first.
    std::deque<ReadAhead> readAheads;
    /// The reading pasteboard's change read last, either way.
    std::optional<std::int64_t> lastRead;
    /// The change whose outcome was handed over last, when that outcome was final.
    std::optional<std::int64_t> handedOver;
    bool readAheadDue = false;
};

} // namespace brindlo
