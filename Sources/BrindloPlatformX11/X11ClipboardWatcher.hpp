#pragma once

#include <xcb/xcb.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace brindlo {

/// The CLIPBOARD selection seen from an X connection of its own: counts every change of owner
/// that XFixes reports (a new owner, an owner claiming it again, an owner's window or client
/// going away) and asks the owner for its list of targets with a time limit. Qt's connection is
/// left alone: Qt reacts to XFixes events there and misses changes whose timestamp is not newer
/// than its own last write. Main thread only.
class X11ClipboardWatcher final {
public:
    /// How a request for the owner's targets ended.
    enum class Outcome {
        targets,    // the owner answered (possibly with no targets)
        noOwner,    // nobody owns the selection, or the owner refused
        timedOut,   // the owner did not answer in time
        superseded, // the owner changed while waiting; the answer no longer matters
    };
    struct Targets {
        Outcome outcome;
        QStringList names;
    };

    /// Connects to $DISPLAY; without a server the count stays 0 and nobody owns the selection.
    X11ClipboardWatcher();
    ~X11ClipboardWatcher();
    X11ClipboardWatcher(const X11ClipboardWatcher&) = delete;
    X11ClipboardWatcher& operator=(const X11ClipboardWatcher&) = delete;

    bool isConnected() const { return connected; }
    /// Owner changes counted so far, including events that have arrived but were not handled.
    std::int64_t changeCount();
    /// The owner the last change named; XCB_WINDOW_NONE when the selection has none.
    xcb_window_t owner();
    /// Returns once every owner change the server made before this call has been counted.
    void sync();
    /// Asks the current owner for TARGETS and waits at most `timeout` for the answer. Only for
    /// owners of other processes: an owner on this thread cannot answer while it waits.
    Targets fetchTargets(std::chrono::milliseconds timeout);

private:
    void drain();
    void handle(const xcb_generic_event_t* event);
    QStringList readTargets(xcb_atom_t property);
    QStringList atomNames(const std::vector<xcb_atom_t>& atoms);

    xcb_connection_t* connection = nullptr;
    bool connected = false;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    std::uint8_t selectionNotifyEvent = 0;
    std::int64_t count = 0;
    xcb_window_t currentOwner = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier;

    /// Each request writes to the next of these properties, so a late answer to an abandoned
    /// request is never taken for the answer to the current one.
    std::array<xcb_atom_t, 4> properties{};
    std::size_t nextProperty = 0;
    /// The property of the request being waited for, and whether (and where) it was answered.
    xcb_atom_t awaitedProperty = XCB_ATOM_NONE;
    bool answered = false;
    xcb_atom_t answerProperty = XCB_ATOM_NONE;

    QHash<xcb_atom_t, QString> names;
};

} // namespace brindlo
