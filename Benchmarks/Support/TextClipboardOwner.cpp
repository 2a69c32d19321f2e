/*
 * Owns the X clipboard from a connection and a thread of its own, serving the four bytes "copy" as
 * UTF-8 text and noting when the newest copy is first asked for its data. The constructor
 * connects, interns the atoms and then starts the thread, whose run() loop passes each selection
 * request to answer(). copy() takes ownership from a fresh window while the thread may be
 * answering, so the window and both times sit behind the mutex. On a failed connection no thread
 * starts.
 */
#include "Support/TextClipboardOwner.hpp"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace brindlo::bench {

// Waits for the server's reply; an only-if-exists flag of 0 creates the atom when missing, and a
// null reply becomes XCB_ATOM_NONE, while std::free on null does nothing.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// On a connection error the constructor returns before the thread starts, so isConnected() is
// false and the atoms stay XCB_ATOM_NONE; the destructor still disconnects.
TextClipboardOwner::TextClipboardOwner() : connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection)) {
        return;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    clipboard = internAtom(connection, "CLIPBOARD");
    targets = internAtom(connection, "TARGETS");
    utf8 = internAtom(connection, "UTF8_STRING");
    // Started last, so run() and answer() see the atoms and root already set.
    thread = std::thread([this] { run(); });
}

TextClipboardOwner::~TextClipboardOwner() {
    // Polling wakes at least every 50 ms, so the join waits no longer than about that.
    stopping = true; // the thread looks at least every 50 ms
    if (thread.joinable()) {
        thread.join();
    }
    xcb_disconnect(connection);
}

void TextClipboardOwner::copy() {
    const std::lock_guard lock(guard);
    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Cleared under the lock, and answer() counts only requests to the newest window, so a late
    // request for an older copy never dates this one.
    requestedAt.reset();
    copiedAt = Clock::now();
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void TextClipboardOwner::forget() {
    const std::lock_guard lock(guard);
    requestedAt.reset();
}

std::optional<TextClipboardOwner::Clock::time_point> TextClipboardOwner::dataAsked() const {
    const std::lock_guard lock(guard);
    return requestedAt;
}

std::optional<TextClipboardOwner::Clock::duration> TextClipboardOwner::wait() const {
    const std::lock_guard lock(guard);
    if (!requestedAt) {
        return std::nullopt;
    }
    return *requestedAt - copiedAt;
}

void TextClipboardOwner::run() {
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!stopping && !xcb_connection_has_error(connection)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The mask drops the bit that marks events sent with SendEvent, so those are matched
            // too.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            }
            std::free(event);
        }
        ::poll(&descriptor, 1, 50);
    }
}

void TextClipboardOwner::answer(const xcb_selection_request_event_t& request) {
    const Clock::time_point now = Clock::now();
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = request.property;
    // A TARGETS request gets the two atoms as 32-bit items and sets no time, so only data requests
    // count as asked.
    if (request.target == targets) {
        const xcb_atom_t offered[] = {targets, utf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            XCB_ATOM_ATOM, 32, 2, offered);
    } else if (request.target == utf8) {
        {
            const std::lock_guard lock(guard);
            // Only the first data request for the current window sets the time.
            if (!requestedAt && request.owner == window) {
                requestedAt = now;
            }
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                            utf8, 8, 4, "copy");
    } else {
        // Any other target is refused by answering with no property.
        notify.property = XCB_ATOM_NONE;
    }
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

} // namespace brindlo::bench
