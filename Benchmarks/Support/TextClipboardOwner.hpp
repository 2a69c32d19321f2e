#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace brindlo::bench {

/// The atom of `name` on `connection`, created when missing; XCB_ATOM_NONE on failure.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

/// A clipboard owner offering one text, on an X connection and a thread of its own: it answers
/// TARGETS and UTF8_STRING and notes when the data (not the list of formats) of its newest copy
/// is first asked for. Every wait has a deadline, so a benchmark never hangs on it.
class TextClipboardOwner {
public:
    using Clock = std::chrono::steady_clock;

    TextClipboardOwner();
    ~TextClipboardOwner();
    TextClipboardOwner(const TextClipboardOwner&) = delete;
    TextClipboardOwner& operator=(const TextClipboardOwner&) = delete;

    bool isConnected() const { return thread.joinable(); }
    /// Takes the clipboard from a new window: a new copy, whose times count from here.
    void copy();
    /// Forgets that the current copy was asked for its data.
    void forget();
    /// When the current copy was first asked for its data; nothing yet otherwise.
    std::optional<Clock::time_point> dataAsked() const;
    /// From the current copy to its first data request; nothing yet otherwise.
    std::optional<Clock::duration> wait() const;

private:
    void run();
    void answer(const xcb_selection_request_event_t& request);

    xcb_connection_t* connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    std::thread thread;
    std::atomic<bool> stopping{false};
    mutable std::mutex guard;
    xcb_window_t window = XCB_WINDOW_NONE;
    Clock::time_point copiedAt;
    std::optional<Clock::time_point> requestedAt;
};

} // namespace brindlo::bench
