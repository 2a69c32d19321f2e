/*
 * Takes the CLIPBOARD_MANAGER selection on its own X connection when no other client holds it, so
 * programs can hand their clipboards over through SAVE_TARGETS before they exit. The constructor
 * connects, makes a hidden window, learns a server time through it, claims the selection with that
 * time and announces the claim on the root window. After that, a socket notifier runs drain(),
 * which passes each selection request to handleRequest(). A SAVE_TARGETS request goes on to
 * request() and is answered once through reply(), either by its callback or by a timer after
 * answerTime. giveUp() releases the selection at application quit or at destruction, whichever
 * comes first, because active guards it.
 */
#include "BrindloPlatformX11/X11ClipboardManager.hpp"

#include "BrindloPlatformX11/X11Display.hpp"
#include "BrindloPlatformX11/X11Log.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

#include <array>

namespace brindlo {

// self points back at this object for callbacks that may outlive it; the destructor nulls it so
// that a late answer does nothing.
X11ClipboardManager::X11ClipboardManager(std::chrono::milliseconds answerTime)
    : answerTime(answerTime), context(std::make_unique<QObject>()),
      self(std::make_shared<X11ClipboardManager*>(this)) {
    const xcb_screen_t* const screen = connectToDisplay(connection);
    if (!screen) {
        // Without a display nothing is claimed: active stays false and no notifier is made.
        return;
    }
    const xcb_window_t root = screen->root;
    window = xcb_generate_id(connection);
    // Property changes on it tell the server's time.
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // A 1x1 input-only window that is never mapped; it owns the selection and receives the
    // property notifications that serverTime() needs.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);
    // One round trip for all of them.
    const auto names = X11WindowProperty::atoms(connection, {"CLIPBOARD_MANAGER", "SAVE_TARGETS",
                                                             "TARGETS", "TIMESTAMP", "NULL",
                                                             "_BRINDLO_MANAGER_TIME", "MANAGER"});
    managerSelection = names[0];
    saveTargets = names[1];
    targets = names[2];
    timestamp = names[3];
    nullAtom = names[4];
    timeProperty = names[5];
    const xcb_atom_t managerMessage = names[6];

    // Another clipboard manager keeps its place.
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, managerSelection), nullptr));
    // A failed query, which gives a null reply, also leaves the selection alone.
    if (!owner || owner->owner != XCB_WINDOW_NONE) {
        qCInfo(x11Log,
               "Another program is the clipboard manager; copies end with the programs that made "
               "them unless it keeps them.");
        return;
    }
    // The selection is claimed with a real server timestamp, not CurrentTime; when none arrives
    // within serverTime()'s two seconds, nothing is claimed.
    acquired = serverTime();
    if (acquired == XCB_CURRENT_TIME) {
        return;
    }
    xcb_set_selection_owner(connection, window, managerSelection, acquired);
    const XcbReply<xcb_get_selection_owner_reply_t> taken(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, managerSelection), nullptr));
    // The server can ignore the claim, for example when another client took the selection in the
    // meantime; reading the owner back shows who holds it.
    if (!taken || taken->owner != window) {
        return;
    }
    // Those waiting for a manager learn of it from the root window.
    xcb_client_message_event_t announcement{};
    announcement.response_type = XCB_CLIENT_MESSAGE;
    announcement.format = 32;
    announcement.window = root;
    announcement.type = managerMessage;
    announcement.data.data32[0] = acquired;
    announcement.data.data32[1] = managerSelection;
    announcement.data.data32[2] = window;
    // Clients that select StructureNotify on the root window receive this; the data carries the
    // time, the selection and the owning window in the MANAGER message layout.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announcement));
    xcb_flush(connection);
    active = true;

    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                 QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, context.get(),
                     [this] { drain(); });
    // Qt hands this process's clipboard over once its event loop has ended, when this manager
    // can no longer answer: it is given up before.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QObject::connect(application, &QCoreApplication::aboutToQuit, context.get(),
                         [this] { giveUp(); });
    }
    // Events already read into xcb's queue, for instance while serverTime() polled, would not make
    // the socket readable again, so they are handled now.
    drain();
}

X11ClipboardManager::~X11ClipboardManager() {
    *self = nullptr;
    notifier.reset();
    giveUp();
    xcb_disconnect(connection);
}

void X11ClipboardManager::giveUp() {
    if (!active) {
        return;
    }
    active = false;
    // Given up before this returns: this process's own clipboard, handed over as Qt quits, must
    // not go to a manager that no longer answers (Qt would wait for it).
    xcb_set_selection_owner(connection, XCB_WINDOW_NONE, managerSelection, acquired);
    // The get-input-focus round trip returns only after the server has handled the release sent
    // before it, so the release is complete when giveUp() returns.
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_timestamp_t X11ClipboardManager::serverTime() {
    // Appending nothing to a property still changes it, and the notification carries the time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, timeProperty, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection);
    // Waits up to two seconds, polling the socket in steps of 100 ms between passes over the
    // queued events.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            // The top bit of response_type marks events sent by other clients; masking it off
            // matches those as well.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify =
                    reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                if (notify->window == window && notify->atom == timeProperty) {
                    return notify->time;
                }
            }
        }
        if (xcb_connection_has_error(connection)) {
            break;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, 100);
    }
    return XCB_CURRENT_TIME;
}

void X11ClipboardManager::drain() {
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const auto* selectionRequest =
                reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
            handleRequest({selectionRequest->requestor, selectionRequest->selection,
                           selectionRequest->target,
                           // Clients older than ICCCM 2 name no property: the target stands in.
                           selectionRequest->property == XCB_ATOM_NONE ? selectionRequest->target
                                                                       : selectionRequest->property,
                           selectionRequest->time});
        } else if (type == XCB_SELECTION_CLEAR) {
            const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event.get());
            if (clear->selection == managerSelection) {
                // Another manager took over: it is left to do the work.
                active = false;
            }
        }
    }
    if (xcb_connection_has_error(connection)) {
        active = false;
        // A broken connection leaves its socket readable, so the notifier is dropped to stop
        // drain() being called again and again.
        notifier.reset();
    }
}

void X11ClipboardManager::handleRequest(const Request& asked) {
    // Requests for any other selection, or any request after giving up, are refused with property
    // None.
    if (asked.selection != managerSelection || !active) {
        reply(asked, false);
        return;
    }
    if (asked.target == targets) {
        // TARGETS lists the three targets answered here, as a 32-bit ATOM array written to the
        // requestor's property.
        const std::array<xcb_atom_t, 3> offered{targets, saveTargets, timestamp};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, asked.requestor, asked.property,
                            XCB_ATOM_ATOM, 32, std::uint32_t(offered.size()), offered.data());
        reply(asked, true);
        return;
    }
    if (asked.target == timestamp) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, asked.requestor, asked.property,
                            XCB_ATOM_INTEGER, 32, 1, &acquired);
        reply(asked, true);
        return;
    }
    if (asked.target != saveTargets) {
        reply(asked, false);
        return;
    }
    // The program waits, still answering for its clipboard, until it hears back: once the copy
    // is dealt with, or after `answerTime` at the latest.
    auto answered = std::make_shared<bool>(false);
    const std::weak_ptr<X11ClipboardManager*> manager = self;
    const auto answer = [manager, asked, answered](bool kept) {
        const std::shared_ptr<X11ClipboardManager*> alive = manager.lock();
        if (*answered || !alive || *alive == nullptr) {
            return;
        }
        *answered = true;
        (*alive)->reply(asked, kept);
    };
    // The timer belongs to context, so it goes away together with the manager.
    QTimer::singleShot(answerTime, context.get(), [answer] { answer(false); });
    this->request(answer);
}

void X11ClipboardManager::reply(const Request& asked, bool success) {
    if (success && asked.target == saveTargets) {
        // A conversion done for its side effect answers with empty data of type NULL.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, asked.requestor, asked.property,
                            nullAtom, 32, 0, nullptr);
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = asked.time;
    notify.requestor = asked.requestor;
    notify.selection = asked.selection;
    notify.target = asked.target;
    // A refusal reports property None, the selection protocol's sign that the conversion failed.
    notify.property = success ? asked.property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(connection, 0, asked.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

} // namespace brindlo
