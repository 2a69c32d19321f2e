// From a copy to the first data request its owner gets: Brindlo's capture (monitor, reader on its
// own thread, X11 pasteboards) against a real owner on a connection and thread of its own, beside
// a bare xcb client that asks for the targets and then the text as soon as it hears of the copy
// (the floor). Every wait has a deadline: a copy nobody reads ends the benchmark with an error.
#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "Support/TextClipboardOwner.hpp"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(10);

// The next event of `connection` that `wanted` accepts, waiting until `deadline` at most.
bool waitForEvent(xcb_connection_t* connection, Clock::time_point deadline,
                  const std::function<bool(const xcb_generic_event_t&)>& wanted) {
    while (true) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool match = wanted(*event);
            std::free(event);
            if (match) {
                return true;
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection)) {
            return false;
        }
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(std::min<long long>(left.count(), 50)));
    }
}

using Owner = brindlo::bench::TextClipboardOwner;
using brindlo::bench::internAtom;

bool hasDisplay(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display");
        return false;
    }
    return true;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::size_t(fraction * double(values.size() - 1) + 0.5)];
}

// As in the application: the main pasteboard counts changes, a reading one reads on its own
// thread and learns the application in front there; the history is in memory.
std::unique_ptr<brindlo::CaptureEngine> wiredAsTheApplication() {
    auto reader = std::make_shared<brindlo::SystemPasteboardReader>(
        std::make_shared<brindlo::X11Pasteboard>(), nullptr,
        [] {
            return std::make_shared<brindlo::X11Pasteboard>(
                std::chrono::seconds(5), brindlo::X11Pasteboard::Thread::reading);
        },
        [] { return std::make_shared<brindlo::X11Workspace>(); });
    return std::make_unique<brindlo::CaptureEngine>(
        reader, std::make_shared<brindlo::InMemoryClipboardStore>(), brindlo::Preferences{});
}

// Copies, runs `turn` until the owner was asked for data, and takes that wait as the iteration's
// time; `settle` lets the reader finish before the next copy.
void measureCopies(benchmark::State& state, Owner& owner, const std::function<void()>& turn,
                   const std::function<void()>& settle) {
    std::vector<double> waits;
    for (auto _ : state) {
        owner.copy();
        const Clock::time_point deadline = Clock::now() + patience;
        while (!owner.wait() && Clock::now() < deadline) {
            turn();
        }
        const std::optional<Clock::duration> wait = owner.wait();
        if (!wait) {
            state.SkipWithError("the owner was never asked for data");
            return;
        }
        const double seconds = std::chrono::duration<double>(*wait).count();
        state.SetIterationTime(seconds);
        waits.push_back(seconds * 1000);
        settle();
    }
    state.counters["median_ms"] = percentile(waits, 0.5);
    state.counters["p95_ms"] = percentile(waits, 0.95);
}

void copyToFirstDataRequest(benchmark::State& state) {
    if (!hasDisplay(state)) {
        return;
    }
    Owner owner;
    if (!owner.isConnected()) {
        state.SkipWithError("the owner has no X connection");
        return;
    }
    const std::unique_ptr<brindlo::CaptureEngine> capture = wiredAsTheApplication();
    brindlo::CaptureEngine& engine = *capture;
    engine.start(false);
    // The event loop sleeps until something happens, as in the application; the heartbeat
    // bounds each sleep.
    QTimer heartbeat;
    heartbeat.start(50);
    const auto turn = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };
    measureCopies(state, owner, turn, [&] {
        const Clock::time_point deadline = Clock::now() + patience;
        while (engine.isReading() && Clock::now() < deadline) {
            turn();
        }
        // The record of the copy, queued on the event loop.
        QCoreApplication::processEvents();
    });
    engine.stop();
}
BENCHMARK(copyToFirstDataRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// Twenty copies `state.range(0)` ms apart, each from a window of its own whose owner answers
// at once, also after it was replaced: how many the capture records (the time is from the first
// copy to the last record). With `state.range(1)` the main thread is busy with other work for the
// whole burst, and only then gets to its events.
void burstOfCopies(benchmark::State& state) {
    if (!hasDisplay(state)) {
        return;
    }
    Owner owner;
    if (!owner.isConnected()) {
        state.SkipWithError("the owner has no X connection");
        return;
    }
    const std::unique_ptr<brindlo::CaptureEngine> capture = wiredAsTheApplication();
    brindlo::CaptureEngine& engine = *capture;
    int recorded = 0;
    Clock::time_point lastRecord;
    engine.setOnEvent([&](const brindlo::CaptureEngine::Event& event) {
        using Event = brindlo::CaptureEngine::Event;
        if (event.as<Event::Captured>() || event.as<Event::Deduplicated>()) {
            ++recorded;
            lastRecord = Clock::now();
        }
    });
    engine.start(false);
    // Runs the event loop until `until`, sleeping while nothing happens.
    const auto runUntil = [](Clock::time_point until) {
        while (Clock::now() < until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            QTimer::singleShot(std::max<std::chrono::milliseconds>(left, {}), Qt::PreciseTimer,
                               [] {});
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    constexpr int copies = 20;
    const auto spacing = std::chrono::milliseconds(state.range(0));
    const bool busy = state.range(1) != 0;
    std::vector<double> kept;
    for (auto _ : state) {
        recorded = 0;
        const Clock::time_point start = Clock::now();
        for (int copy = 1; copy <= copies; ++copy) {
            owner.copy();
            if (busy) {
                std::this_thread::sleep_until(start + copy * spacing);
            } else {
                runUntil(start + copy * spacing);
            }
        }
        // Settled once nothing more was recorded for a while.
        const Clock::time_point deadline = Clock::now() + patience;
        int seen = -1;
        while (seen != recorded && Clock::now() < deadline) {
            seen = recorded;
            runUntil(Clock::now() + std::chrono::milliseconds(300));
        }
        state.SetIterationTime(std::chrono::duration<double>(lastRecord - start).count());
        kept.push_back(recorded);
    }
    state.counters["kept_of_20"] = percentile(kept, 0.5);
    state.counters["fewest_kept"] = percentile(kept, 0.0);
    engine.stop();
}
BENCHMARK(burstOfCopies)
    ->ArgNames({"ms_apart", "main_busy"})
    ->Args({10, 0})
    ->Args({2, 0})
    ->Args({1, 0})
    ->Args({10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// The least any reader can take: hears of the copy, asks for the targets, then for the text.
void bareClientFloor(benchmark::State& state) {
    if (!hasDisplay(state)) {
        return;
    }
    Owner owner;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!owner.isConnected() || xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        state.SkipWithError("no X connection");
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = internAtom(connection, "CLIPBOARD");
    const xcb_atom_t targets = internAtom(connection, "TARGETS");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    const xcb_atom_t property = internAtom(connection, "_BRINDLO_FLOOR");
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0),
                                             nullptr));
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    xcb_xfixes_select_selection_input(connection, window, clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(connection);
    // News of a copy is counted also while an answer is awaited, so that none is missed.
    const std::uint8_t news =
        xfixes ? std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) : 0;
    int heard = 0;
    const auto until = [&](std::uint8_t type) {
        return waitForEvent(connection, Clock::now() + patience,
                            [&](const xcb_generic_event_t& event) {
                                const std::uint8_t kind = event.response_type & 0x7f;
                                heard += kind == news ? 1 : 0;
                                return kind == type;
                            });
    };
    const auto ask = [&](xcb_atom_t target) {
        xcb_convert_selection(connection, window, clipboard, target, property, XCB_CURRENT_TIME);
        xcb_flush(connection);
        return until(XCB_SELECTION_NOTIFY);
    };
    if (!xfixes || !xfixes->present) {
        state.SkipWithError("no XFixes");
    } else {
        // Each turn reads the newest copy whole; a step past its deadline leaves the owner
        // unasked.
        measureCopies(
            state, owner,
            [&] {
                if ((heard > 0 || until(news)) && (heard = 0, ask(targets))) {
                    ask(utf8);
                }
            },
            [] {});
    }
    xcb_disconnect(connection);
}
BENCHMARK(bareClientFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
