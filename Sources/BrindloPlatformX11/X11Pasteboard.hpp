#pragma once

#include "BrindloPlatform/Pasteboard.hpp"
#include "BrindloPlatformX11/X11SelectionOwner.hpp"

#include <xcb/xcb.h>

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class QMimeData;

namespace brindlo {

class X11ClipboardWatcher;
class X11MimeData;

/// The CLIPBOARD selection as a Pasteboard. The change count counts XFixes owner events on a
/// connection of its own, and another process's copy is read there too: its target list (mapped
/// to type identifiers) and its data. Reading one change may block for `readBudget` in all,
/// whatever its owner does; a change whose owner let a request go unanswered, or that used up the
/// budget, counts as unavailable for every further question. Writes are owned by an
/// X11SelectionOwner of its own; this process's own copy is read directly. Needs a
/// QGuiApplication; used on the thread that made it.
class X11Pasteboard final : public Pasteboard {
public:
    /// Whether the pasteboard is made for the main thread, or for reading on a thread of its
    /// own: there this process's own copy is read through the server like any other (the main
    /// thread answers), another process's copy is asked for its targets as soon as the news
    /// comes, and it writes nothing.
    enum class Thread { main, reading };

    /// `readBudget` bounds the time a read may wait on the owner of one change.
    explicit X11Pasteboard(std::chrono::milliseconds readBudget = std::chrono::seconds(5),
                           Thread thread = Thread::main);
    ~X11Pasteboard() override;

    void catchUp() const override;
    std::int64_t changeCount() const override;
    /// Answers are told apart by the order of events: one that came before the news of a newer
    /// owner belongs to the change it was asked of.
    bool readsBelongTo(std::int64_t changeCount) const override;
    /// Owner changes are reported as their XFixes events arrive; on the reading thread only
    /// new copies of other processes.
    bool reportsChanges() const override;
    bool isOtherProcessCopy(std::int64_t changeCount) const override;
    /// Answers what the old owner was asked before the server handed the clipboard on.
    void stayWith(std::optional<std::int64_t> changeCount) const override;
    QStringList types() const override;
    QStringList targets() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    LimitedData limitedData(const QString& type, std::int64_t maxBytes) const override;
    /// Asks another process's owner for every one of them in one go; each answer waits in a
    /// property of its own until it is read.
    void willRead(const QStringList& types) const override;
    QList<QUrl> fileURLs() const override;
    void interruptReads() override;
    /// The owner's window or connection closed, as when its program quit.
    bool ownerVanished() const override;
    bool hasOwner() const override;

    void clearContents() override;
    bool declareTypes(const QStringList& types) override;
    bool setData(const QByteArray& data, const QString& type) override;
    bool writeURLs(const QList<QUrl>& urls) override;
    bool setSelectionText(const QString& text) override;
    bool setSelectionWithoutText() override;
    /// Claims dated when the owner that went away took the clipboard: the server refuses them
    /// once anybody claimed after it went, whenever the news of that arrives here.
    void yieldToCopiesAfter(std::optional<std::int64_t> changeCount) override;

private:
    using Clock = std::chrono::steady_clock;

    /// What one change offers, learned once per change.
    struct Change {
        std::int64_t count = -1;
        xcb_window_t owner = XCB_WINDOW_NONE;
        /// The owner is this process on this thread: its data is read directly, never through the
        /// server (this thread would have to answer).
        enum class Local { no, qt, written } local = Local::no;
        /// Nothing more is asked of the owner: it let a request go unanswered, or the budget
        /// is spent.
        bool givenUp = false;
        /// A newer owner came before one of the answers: what was read of this change is not
        /// whole.
        bool superseded = false;
        bool targetsKnown = false;
        QStringList targets;
        /// Learned from the file-list data: whether it names local files only.
        std::optional<bool> namesLocalFiles;
        Clock::duration blocked{};
    };
    struct Read {
        std::optional<QByteArray> bytes;
        std::optional<std::int64_t> tooLargeSize;
    };

    /// Asks the current change's owner nothing more, and says so once.
    void giveUp(const char* reason) const;
    /// The change now, its targets asked for when not yet known.
    const Change& current() const;
    /// The bytes of one offered target, up to `maxBytes`; `asText` makes plain text UTF-8.
    Read read(const QString& target, bool asText, std::int64_t maxBytes) const;
    Clock::time_point deadline() const;
    void spent(Clock::time_point since) const;
    void readDone(std::int64_t bytes) const;
    bool ownedByThisProcess(xcb_window_t owner) const;
    bool isQtWindow(xcb_window_t window) const;
    /// The data of the current change when this thread owns it.
    const QMimeData* localData() const;
    X11MimeData* ownData() const;
    /// Offers `data` as the clipboard, claimed for this process's selection owner.
    bool publish(std::unique_ptr<X11MimeData> data);
    /// The time a claim is dated: the server's time now, or for a write that yields to newer
    /// copies the time the server's last change of owner had when the owner went away.
    std::optional<xcb_timestamp_t> claimTime();
    bool publishSelection(const X11SelectionOwner::Offer& offer);
    void offerWritten();

    std::unique_ptr<X11ClipboardWatcher> watcher;
    std::chrono::milliseconds readBudget;
    Thread thread;
    /// Windows of Qt's connection share these bits: a copy made in one of this process's own
    /// text fields is owned by one of them.
    std::uint32_t qtResourceBase = 0;
    std::uint32_t qtResourceMask = 0;
    mutable Change known;
    /// The change a read keeps to, when it keeps to one.
    mutable std::optional<std::int64_t> heldChange;
    /// Owns what this pasteboard writes; only on the main thread.
    std::unique_ptr<X11SelectionOwner> selectionOwner;
    /// What it wrote last, read from here while it owns the clipboard.
    std::unique_ptr<X11MimeData> published;
    std::optional<std::int64_t> yieldingAfter;
    /// After clearContents: the next declaration or file list starts new content.
    bool cleared = false;
    /// Timers of this pasteboard (an empty clear, giving memory back) die with it.
    std::unique_ptr<QObject> timers;
};

} // namespace brindlo
