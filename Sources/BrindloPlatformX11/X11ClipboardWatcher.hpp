#pragma once

#include <xcb/xcb.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace brindlo {

/// The CLIPBOARD selection seen from an X connection of its own: counts every change of owner
/// that XFixes reports (a new owner, an owner claiming it again, an owner's window or client
/// going away) and converts the selection to a target (its list of targets, or data, large data
/// in increments) with a time limit for each answer. Qt's connection is left alone: Qt learns of
/// changes only when its event loop gets to them, misses some whose timestamp is not newer than
/// its own last write, and reads through a list of targets it keeps until then. Used on the
/// thread that made it; only `interrupt` may be called from another.
class X11ClipboardWatcher final {
public:
    using Clock = std::chrono::steady_clock;

    /// How a conversion ended.
    enum class Outcome {
        answered,   // the owner delivered (possibly nothing)
        refused,    // nobody owns the selection, the owner refused, or the data was unusable
        timedOut,   // the owner did not answer in time
        superseded, // the owner changed before it answered; the answer no longer matters
        tooLarge,   // the data is longer than the caller takes; receiving it stopped there
    };
    struct Targets {
        Outcome outcome;
        QStringList names;
    };
    struct Data {
        Outcome outcome;
        QByteArray bytes;
        /// The type the owner gave its answer (STRING, UTF8_STRING, ATOM, …).
        xcb_atom_t type = XCB_ATOM_NONE;
        /// For tooLarge: how long the data is known to be, at least.
        std::int64_t size = 0;
    };
    /// The change counted last and the owner it named, taken together.
    struct State {
        std::int64_t count = 0;
        xcb_window_t owner = XCB_WINDOW_NONE;
        /// The change was the owner's window or connection going away, not a new claim.
        bool ownerVanished = false;
        /// When the owner the change names took the selection; after a vanish, when the owner
        /// that went away took it (the server's last change of owner).
        xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    };

    /// Data larger than this is refused rather than held in memory.
    static constexpr qsizetype maxTransferBytes = 512 * 1024 * 1024;

    /// Connects to $DISPLAY; without a server the count stays 0 and nobody owns the selection.
    /// With `notifies`, events are handled as they arrive (on this thread's event loop) and
    /// changes reported; without, only when the watcher is asked something.
    explicit X11ClipboardWatcher(bool notifies = true);
    ~X11ClipboardWatcher();
    X11ClipboardWatcher(const X11ClipboardWatcher&) = delete;
    X11ClipboardWatcher& operator=(const X11ClipboardWatcher&) = delete;

    bool isConnected() const { return connected; }
    /// Called on the watcher's thread once the events at hand are counted, when the count
    /// moved.
    void setOnChange(std::function<void()> handler) { onChange = std::move(handler); }
    /// Owner changes counted so far, including events that have arrived but were not handled.
    std::int64_t changeCount();
    /// The owner the last change named; XCB_WINDOW_NONE when the selection has none.
    xcb_window_t owner();
    State state();
    /// Returns once every owner change the server made before this call has been counted.
    void sync();
    /// The owner the server names now, asked with a round trip.
    xcb_window_t ownerNow();
    /// The server's time now; XCB_CURRENT_TIME when it cannot be learned.
    xcb_timestamp_t serverTime();

    /// The targets of the owner of change `change`, waiting for its answer until `deadline`. Only
    /// for owners of other processes: an owner on this thread cannot answer while it waits. Once
    /// a newer owner came, only an answer to a request the server handed the old owner before
    /// counts (superseded otherwise); it is waited for a short while at most. An answer that
    /// comes after the news that its owner's window claimed the selection again is superseded
    /// too: it may be the newer copy's.
    Targets fetchTargets(std::int64_t change, Clock::time_point deadline);
    /// The data of change `change` for one target, as `fetchTargets`, waiting until `deadline`
    /// in all (large data comes in increments). Data longer than `maxBytes` is not received
    /// further: tooLarge.
    Data fetchData(std::int64_t change, const QString& target, Clock::time_point deadline,
                   qsizetype maxBytes = maxTransferBytes);
    /// Requests of this change are kept when newer owners come, while it is read; none: only
    /// those of the current change.
    void keepRequestsOf(std::optional<std::int64_t> change) { keptChange = change; }
    /// Asks the current owner for these targets at once, each into a property of its own, so
    /// that `fetchData` of each finds its answer on the way; asks nothing more than that would.
    /// Does nothing while a conversion is awaited, unless its change's requests are kept.
    void prefetch(const QStringList& targets);
    /// Asks the current owner for its targets ahead, for `fetchTargets` to find the answer on
    /// the way; as `prefetch`.
    void prefetchTargets();
    /// Ends the wait under way and every later one at once (refused). Any thread.
    void interrupt();

private:
    Targets targetsOf(const Data& answer);
    Data convert(std::int64_t change, xcb_atom_t target, Clock::time_point deadline,
                 qsizetype maxBytes);
    /// Waits for an event that `done` accepts (checked first), for the deadline, or until the time
    /// `mootAt` names (none: never) after which the answer no longer matters.
    Outcome waitFor(Clock::time_point deadline, const std::function<bool()>& done,
                    const std::function<std::optional<Clock::time_point>()>& mootAt);
    void wait(Clock::time_point deadline);
    xcb_atom_t takeProperty();
    /// Asks the current owner to convert to `target`; null when no property is free.
    struct Request;
    Request* send(xcb_atom_t target);
    Request* request(xcb_atom_t property);
    /// Drops a request; one not `complete` leaves its property out of turn for a while.
    void forget(xcb_atom_t property, bool complete);
    /// Keeps a property out of turn while its owner may still write to it.
    void abandon(xcb_atom_t property);
    void forgetEarlierChanges();
    void drain();
    void handle(const xcb_generic_event_t* event);
    QStringList atomNames(const std::vector<xcb_atom_t>& atoms);
    xcb_atom_t internedAtom(const QString& name);

    xcb_connection_t* connection = nullptr;
    bool connected = false;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    xcb_atom_t incrAtom = XCB_ATOM_NONE;
    xcb_atom_t timeAtom = XCB_ATOM_NONE;
    std::uint8_t selectionNotifyEvent = 0;
    std::int64_t count = 0;
    xcb_window_t currentOwner = XCB_WINDOW_NONE;
    /// When the current owner took the selection, as XFixes reported it; "CurrentTime" for the
    /// owner found at connecting.
    xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    bool vanished = false;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> onChange;
    bool changeToReport = false;
    /// Written to by `interrupt`, so that a wait for the owner wakes up.
    int wakeDescriptor = -1;
    std::atomic<bool> interrupted{false};

    /// Requests write to properties taken in turn. One whose request was abandoned stays out of
    /// turn for a while: its owner may still write to it.
    struct Slot {
        xcb_atom_t property = XCB_ATOM_NONE;
        std::uint64_t lastUse = 0;
        bool abandoned = false;
    };
    std::array<Slot, 8> replySlots{};
    std::uint64_t uses = 0;
    /// A conversion asked for and not yet taken (ICCCM matches answers on target and
    /// property): the change whose owner the server handed it to, and whether and where the
    /// owner answered.
    struct Request {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        /// The count when it was sent, moved on by each news of a new owner that the server sent
        /// before it handled the request: an event carries the number of the last one handled.
        std::int64_t change = 0;
        /// The owner of that change.
        xcb_window_t owner = XCB_WINDOW_NONE;
        std::uint32_t sequence = 0;
        /// The owner claimed the selection again before it answered: the answer may hold the
        /// newer copy (GTK 3 answers a request for its previous copy with its current one).
        bool ownerClaimedAgain = false;
        bool answered = false;
        xcb_atom_t answerProperty = XCB_ATOM_NONE;
    };
    std::vector<Request> requests;
    /// The property of the answer being received, and whether a new increment of a large
    /// answer is there.
    xcb_atom_t awaitedProperty = XCB_ATOM_NONE;
    bool incrementArrived = false;
    /// The change converted now, inside a conversion: events handled meanwhile must not start new
    /// requests, unless they leave that change's requests alone.
    std::optional<std::int64_t> converting;
    std::optional<xcb_timestamp_t> propertyTime;
    std::optional<std::int64_t> keptChange;

    QHash<xcb_atom_t, QString> names;
    QHash<QString, xcb_atom_t> atoms;
};

} // namespace brindlo
