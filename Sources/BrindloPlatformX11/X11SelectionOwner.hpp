#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMimeData>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace brindlo {

/// Owns the selections this process writes (CLIPBOARD, PRIMARY) with a window on an X connection
/// of its own, and answers other clients from a thread of its own: this process's Qt widgets
/// read the clipboard through the server on the main thread, so the answer cannot come from
/// there. Answers TARGETS, TIMESTAMP, MULTIPLE and every target of the offer (plain text also as
/// UTF8_STRING, STRING and TEXT), large data in increments (ICCCM INCR); refuses requests dated
/// before the owner before took the selection, and drops an offer once another client takes the
/// selection. Made, used and deleted on one thread; `ownsWindow` may be asked from any.
class X11SelectionOwner final {
public:
    enum class Selection { clipboard, primary };
    /// X11 targets and their bytes, in the order they are offered.
    using Offer = QList<std::pair<QString, QByteArray>>;

    /// Connects to $DISPLAY; without a server every claim fails.
    X11SelectionOwner();
    ~X11SelectionOwner();
    X11SelectionOwner(const X11SelectionOwner&) = delete;
    X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

    bool isConnected() const { return connected; }
    xcb_window_t ownerWindow() const { return window; }
    /// Whether `window` is the owner window of one of this process's selection owners.
    static bool ownsWindow(xcb_window_t window);

    /// The targets and bytes `data` offers, plain text also under its X11 names.
    static Offer offerOf(const QMimeData& data);

    /// Claims `selection` dated `time` (never "CurrentTime": an owner needs its time) and offers
    /// `offer` there; false when the server kept the selection with another owner, as it does
    /// for a claim dated before the last change of owner. Requests dated before `answersFrom`
    /// are refused ("CurrentTime": none): input that asks for the new offer may carry a time
    /// a little before the claim's, as xterm's Shift+Insert does, but not one before the
    /// owner before took the selection.
    bool claim(Selection selection, const Offer& offer, xcb_timestamp_t time,
               xcb_timestamp_t answersFrom);
    /// Replaces the offer of a selection still owned, with no new claim.
    void update(Selection selection, const Offer& offer);
    /// Whether the selection is still this owner's: no other client took it since the claim.
    bool owns(Selection selection) const;

private:
    struct Entry {
        xcb_atom_t target = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray bytes;
    };
    struct Held {
        bool owned = false;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        xcb_timestamp_t answersFrom = XCB_CURRENT_TIME;
        /// The claim's request: a SelectionClear the server sent before it belongs to an older
        /// claim.
        std::uint32_t claimSequence = 0;
        std::vector<Entry> entries;
    };
    /// A large answer sent in pieces, each once the requestor deleted the one before.
    struct Transfer {
        xcb_window_t requestor = XCB_WINDOW_NONE;
        xcb_atom_t property = XCB_ATOM_NONE;
        xcb_atom_t type = XCB_ATOM_NONE;
        QByteArray bytes;
        qsizetype sent = 0;
        std::chrono::steady_clock::time_point deadline;
    };

    xcb_atom_t atomOf(Selection selection) const;
    std::vector<Entry> entriesOf(const Offer& offer);
    void run();
    void wake();
    void handle(const xcb_generic_event_t* event);
    void answer(const xcb_selection_request_event_t& request);
    /// Writes the answer to one target; false when the target is not offered.
    bool convert(const Held& held, xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                 bool incrementsAllowed);
    /// Answers the pairs of a MULTIPLE request; false when they cannot be read.
    bool convertEach(const Held& held, xcb_window_t requestor, xcb_atom_t property);
    void continueTransfer(xcb_window_t window, xcb_atom_t property);
    void dropExpiredTransfers();
    void watchRequestor(xcb_window_t window, bool watching);

    xcb_connection_t* connection = nullptr;
    bool connected = false;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t clipboardAtom = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    xcb_atom_t timestampAtom = XCB_ATOM_NONE;
    xcb_atom_t multipleAtom = XCB_ATOM_NONE;
    xcb_atom_t incrAtom = XCB_ATOM_NONE;
    xcb_atom_t atomPairAtom = XCB_ATOM_NONE;
    xcb_atom_t utf8StringAtom = XCB_ATOM_NONE;
    xcb_atom_t textAtom = XCB_ATOM_NONE;
    qsizetype incrementBytes = 0;
    /// Atoms of target names, known on the owning thread.
    QHash<QString, xcb_atom_t> atoms;

    /// What the answering thread and the owning thread share.
    mutable std::mutex mutex;
    std::map<xcb_atom_t, Held> held;
    std::vector<Transfer> transfers;

    int wakeDescriptor = -1;
    std::atomic<bool> stopping{false};
    std::thread answering;
};

} // namespace brindlo
