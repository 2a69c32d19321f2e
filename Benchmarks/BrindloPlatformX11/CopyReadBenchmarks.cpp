// From a copy to the first data request its owner gets, with a real owner on a connection of
// its own: Brindlo's capture (monitor, reader, X11 pasteboard) reading on its own thread and,
// for comparison in the same run, on the main thread; a bare xcb client that asks for the
// targets and then the text, as soon as it hears of the change, is the floor.
#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

/// Takes the clipboard on request and answers TARGETS and UTF8_STRING; notes when the first
/// request for data after a copy comes.
class Owner {
public:
    Owner() {
        connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard = atom(connection, "CLIPBOARD");
        targets = atom(connection, "TARGETS");
        utf8 = atom(connection, "UTF8_STRING");
        xcb_flush(connection);
        thread = std::thread([this] { run(); });
    }
    ~Owner() {
        stopping = true;
        xcb_destroy_window(connection, window); // wakes the thread with an event or an error
        xcb_flush(connection);
        thread.join();
        xcb_disconnect(connection);
    }
    /// Takes the clipboard with the time of a property change (a real timestamp).
    void copy() {
        requested = false;
        copiedAt = Clock::now();
        xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    bool dataRequested() const { return requested; }
    Clock::duration wait() const { return requestedAt - copiedAt; }

private:
    void run() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                answer(reinterpret_cast<xcb_selection_request_event_t*>(event));
            }
            std::free(event);
            if (stopping) {
                break;
            }
        }
    }
    void answer(const xcb_selection_request_event_t* request) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = request->property;
        if (request->target == targets) {
            const xcb_atom_t offered[] = {targets, utf8};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                request->property, XCB_ATOM_ATOM, 32, 2, offered);
        } else if (request->target == utf8) {
            if (!requested) {
                requestedAt = Clock::now();
                requested = true;
            }
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                request->property, utf8, 8, 4, "copy");
        } else {
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection);
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t clipboard = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t utf8 = XCB_ATOM_NONE;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> requested{false};
    Clock::time_point copiedAt;
    Clock::time_point requestedAt;
};

bool hasDisplay(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display");
        return false;
    }
    return true;
}

// Runs the event loop until the owner was asked for data; the wait is the manual time.
template <typename Turn, typename Settle>
void measureCopies(benchmark::State& state, Owner& owner, Turn turn, Settle settle) {
    for (auto _ : state) {
        owner.copy();
        QElapsedTimer limit;
        limit.start();
        while (!owner.dataRequested() && limit.elapsed() < 5000) {
            turn();
        }
        if (!owner.dataRequested()) {
            state.SkipWithError("the owner was never asked for data");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(owner.wait()).count());
        settle();
    }
}

void copyToFirstDataRequest(benchmark::State& state) {
    if (!hasDisplay(state)) {
        return;
    }
    const bool ownThread = state.range(0) != 0;
    Owner owner;
    auto pasteboard = std::make_shared<brindlo::X11Pasteboard>();
    brindlo::SystemPasteboardReader::ReadingPasteboard reading;
    if (ownThread) {
        reading = [] {
            return std::make_shared<brindlo::X11Pasteboard>(
                std::chrono::seconds(5), brindlo::X11Pasteboard::Thread::reading);
        };
    }
    auto reader =
        std::make_shared<brindlo::SystemPasteboardReader>(pasteboard, nullptr, std::move(reading));
    brindlo::CaptureEngine engine(reader, std::make_shared<brindlo::InMemoryClipboardStore>(),
                                  brindlo::Preferences{});
    engine.start(false);
    const auto turn = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5); };
    // Lets the copy's record and the reader settle before the next one.
    measureCopies(state, owner, turn, [&] {
        QElapsedTimer pause;
        pause.start();
        while (engine.isReading() || pause.elapsed() < 30) {
            turn();
        }
    });
    engine.stop();
}
BENCHMARK(copyToFirstDataRequest)
    ->ArgName("ownThread")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

/// The least any reader can take: hears of the change, asks for the targets, then the text.
void bareClientFloor(benchmark::State& state) {
    if (!hasDisplay(state)) {
        return;
    }
    Owner owner;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t property = atom(connection, "_FLOOR");
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0),
                                             nullptr));
    xcb_xfixes_select_selection_input(connection, window, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(connection);
    const auto waitFor = [&](std::uint8_t type) {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
            const bool match = (event->response_type & 0x7f) == type;
            std::free(event);
            if (match) {
                return;
            }
        }
    };
    measureCopies(
        state, owner,
        [&] {
            waitFor(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
            xcb_convert_selection(connection, window, clipboard, targets, property,
                                  XCB_CURRENT_TIME);
            xcb_flush(connection);
            waitFor(XCB_SELECTION_NOTIFY);
            xcb_convert_selection(connection, window, clipboard, utf8, property, XCB_CURRENT_TIME);
            xcb_flush(connection);
            waitFor(XCB_SELECTION_NOTIFY);
        },
        [] {});
    xcb_disconnect(connection);
}
BENCHMARK(bareClientFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    // Without a display Qt's X11 plugin would end the program; the benchmark then says why.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
