// Start-up with a full history until the tray icon is docked and the popup is filled, and until
// the copy on the clipboard is first asked for its data; the summon shortcut until the popup is
// shown and has the keyboard focus, and a copy made by another X client until it is recorded and
// listed in the popup, with the CPU it costs.
#include "Brindlo/AppDelegate.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloCore/ClipPayload.hpp"
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "Support/TextClipboardOwner.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace brindlo;
using Clock = std::chrono::steady_clock;

namespace {

// Checks `condition`, and between checks lets Qt handle pending events for up to 5 ms so timers,
// posted calls and X events keep moving. processEvents does not block when nothing is pending, so
// this spins. Returns false once `timeoutMs` passes without the condition holding.
template <typename Condition>
bool spinUntil(Condition condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Inserts 999 text items and then 10 PNG images, 1009 in all, awaiting each insert before the
// next. Timestamps start at 1.7e9 and grow by one per item, so the images carry the ten largest.
QCoro::Task<void> fill(std::shared_ptr<SQLiteClipboardStore> store) {
    const QString textType = QStringLiteral("public.utf8-plain-text");
    const QString pngType = QStringLiteral("public.png");
    double time = 1.7e9;
    for (int n = 0; n < 999; ++n) {
        const QString title = QStringLiteral("Copied text number %1, long enough to look like a "
                                             "sentence someone copied")
                                  .arg(n);
        // The content hash is the hex SHA-256 of the UTF-8 title, and every title holds its own
        // number, so no two text items share a hash.
        ClipItem item{
            QUuid::createUuid(),
            QString::fromLatin1(
                QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256).toHex()),
            ClipKind::text,
            {time},
            {time},
            false,
            std::nullopt,
            title,
            title.toLower(),
            std::nullopt,
            std::nullopt,
            title.size()};
        time += 1;
        const QList<ClipPayload> payloads{
            {QUuid::createUuid(), item.id, textType, PayloadStorage::inlineBytes(title.toUtf8())}};
        co_await store->insert(item, payloads);
    }
    for (int n = 0; n < 10; ++n) {
        QImage image(800, 500, QImage::Format_RGB32);
        // Hues step by 30 for n = 0..9, from 0 to 270, so each image's PNG bytes and hash differ.
        image.fill(QColor::fromHsv(n * 30, 160, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ClipItem item{
            QUuid::createUuid(),
            QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()),
            ClipKind::image,
            {time},
            {time},
            false,
            std::nullopt,
            QStringLiteral("Image"),
            QString(),
            std::nullopt,
            std::nullopt,
            png.size()};
        time += 1;
        const QList<ClipPayload> payloads{
            {QUuid::createUuid(), item.id, pngType, PayloadStorage::inlineBytes(png)}};
        co_await store->insert(item, payloads);
    }
}

void seedHistory() {
    // Every benchmark calls this, and the static flag keeps the store from being filled more than
    // once per process.
    static bool seeded = false;
    if (seeded) {
        return;
    }
    seeded = true;
    {
        auto store = std::make_shared<SQLiteClipboardStore>(Brindlo::supportDirectory(),
                                                            ClipPayload::inlineByteLimit);
        QCoro::waitFor(fill(store));
    }
    SettingsUserDefaults defaults;
    defaults.setBoolean(true, QStringLiteral("dev.brindlo.hasCompletedFirstRun"));
    // A full history stays full: every copy trims the oldest item away.
    PreferencesStore stored(defaults, PreferencesStore::defaultsKey);
    Preferences preferences = stored.preferences();
    // The limit is below the 1009 seeded items: ready() expects the untrimmed 1009, while
    // copyToListed waits only for 999.
    preferences.historyLimit = 999;
    stored.setPreferences(preferences);
}

PopupController* controllerOf(AppDelegate& delegate) {
    // Returns null when the coordinator's popup is empty or is not a PopupController, so callers
    // use the result only after checking it.
    return dynamic_cast<PopupController*>(delegate.coordinator().popup().get());
}

bool ready(AppDelegate& delegate) {
    PopupController* popup = controllerOf(delegate);
    // The tray icon counts as docked once its geometry is valid. The popup must list exactly 1009
    // items, the 999 texts and 10 images from fill, so a trimmed history is never ready.
    return delegate.trayIcon() && delegate.trayIcon()->geometry().isValid() && popup &&
           popup->model()->items().size() == 1009;
}

void startUp(benchmark::State& state) {
    seedHistory();
    for (auto _ : state) {
        const auto begin = Clock::now();
        // A fresh delegate per iteration is timed from its construction until ready, and manual
        // time keeps the teardown below out of the figure.
        auto delegate = std::make_unique<AppDelegate>();
        delegate->startCapture();
        delegate->applicationDidFinishLaunching();
        if (!spinUntil([&] { return ready(*delegate); })) {
            state.SkipWithError("the tray icon did not dock or the popup did not fill");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        delegate.reset();
        // Objects released with deleteLater are destroyed here, before the next iteration's clock
        // starts, so their teardown is not charged to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(startUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// From building the application's services, as main does once the instance check passed, until
// the copy already on the clipboard is asked for its data; the tray icon and the popup may come
// after. In-process: the executable's loading and the Qt application object are not counted.
void startUpToFirstRead(benchmark::State& state) {
    seedHistory();
    bench::TextClipboardOwner owner;
    if (!owner.isConnected()) {
        state.SkipWithError("the clipboard could not be owned");
        return;
    }
    owner.copy();
    for (auto _ : state) {
        // The wait below takes any recorded request as this iteration's, so the record must be
        // empty before the clock starts.
        owner.forget();
        const auto begin = Clock::now();
        auto delegate = std::make_unique<AppDelegate>();
        delegate->startCapture();
        // The launch is deferred to the event loop that spinUntil runs, so a read started by
        // startCapture alone is not held back by it. With the delegate as context, the call is
        // dropped if the delegate goes first.
        QTimer::singleShot(0, delegate.get(),
                           [&delegate] { delegate->applicationDidFinishLaunching(); });
        if (!spinUntil([&] { return owner.dataAsked().has_value(); })) {
            state.SkipWithError("the copy on the clipboard was not read");
            return;
        }
        // Timed to the moment the owner noted the request, not when spinUntil saw it, so the
        // polling step adds nothing.
        state.SetIterationTime(std::chrono::duration<double>(*owner.dataAsked() - begin).count());
        // Started in full before it goes, as a real start would be.
        spinUntil([&] { return ready(*delegate); });
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(startUpToFirstRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void summon(benchmark::State& state) {
    seedHistory();
    AppDelegate delegate;
    delegate.startCapture();
    delegate.applicationDidFinishLaunching();
    if (!spinUntil([&] { return ready(delegate); })) {
        state.SkipWithError("the application did not start");
        return;
    }
    PopupController* popup = controllerOf(delegate);
    // The summon shortcut pressed on the X server, as a user would: the window manager hands the
    // focus over only for a fresh user action.
    X11SyntheticInput keyboard;
    const KeyCombo summonKey = delegate.coordinator().preferences().summonHotKey;
    for (auto _ : state) {
        const auto begin = Clock::now();
        keyboard.postKeystroke(summonKey.keyCode, summonKey.modifiers);
        if (!spinUntil([&] {
                return popup->panel() &&
                       QGuiApplication::focusWindow() == popup->panel()->windowHandle();
            })) {
            // On failure, logs visibility, activity (-1 without a panel) and the focus window's
            // name and title.
            qWarning("iteration %d visible %d active %d focus %s", int(state.iterations()),
                     popup->isVisible(), popup->panel() ? popup->panel()->isActiveWindow() : -1,
                     QGuiApplication::focusWindow()
                         ? qPrintable(QGuiApplication::focusWindow()->objectName() + "/" +
                                      QGuiApplication::focusWindow()->title())
                         : "none");
            state.SkipWithError("the popup did not take the focus");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        popup->hide();
        // The next keystroke is posted only after the popup is hidden, a further 20 ms have passed
        // and the event loop has run once.
        spinUntil([&] { return !popup->isVisible(); });
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(summon)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Notes the moment the X server reports each new CLIPBOARD owner, on a connection and a thread
// of its own, so the main thread's own delays count in what is measured.
class OwnerChangeClock {
public:
    OwnerChangeClock() : connection(xcb_connect(nullptr, nullptr)) {
        // On any failure the constructor returns without starting the watcher, which isWatching
        // reports; the destructor still disconnects.
        if (xcb_connection_has_error(connection)) {
            return;
        }
        // XFixes needs the version query before its other requests; the reply itself is not used.
        xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, 5, 0), nullptr);
        free(version);
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection, &xcb_xfixes_id);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
        if (!extension || !extension->present || !atom) {
            free(atom);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The server then sends a notification each time the CLIPBOARD selection gets a new owner.
        xcb_xfixes_select_selection_input(connection, root, atom->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        free(atom);
        xcb_flush(connection);
        // The extension's events are numbered from its first event code. The mask 0x7f below
        // clears the bit set on events sent with SendEvent.
        const std::uint8_t notify = extension->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        watcher = std::thread([this, notify] {
            pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
            // poll waits at most 100 ms, so a set `stopping` is seen within about that long. Every
            // queued event is drained on each wake.
            while (!stopping) {
                ::poll(&descriptor, 1, 100);
                while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                    if ((event->response_type & 0x7f) == notify) {
                        // `last` is stored before `changes` is raised, and both are sequentially
                        // consistent. A reader that sees the new count therefore sees a `last` at
                        // least that recent.
                        last = Clock::now().time_since_epoch().count();
                        ++changes;
                    }
                    free(event);
                }
            }
        });
    }
    ~OwnerChangeClock() {
        // The thread must be joined before the connection it reads is closed.
        stopping = true;
        if (watcher.joinable()) {
            watcher.join();
        }
        xcb_disconnect(connection);
    }
    OwnerChangeClock(const OwnerChangeClock&) = delete;
    OwnerChangeClock& operator=(const OwnerChangeClock&) = delete;

    bool isWatching() const { return watcher.joinable(); }
    int changeCount() const { return changes; }
    Clock::time_point lastChange() const { return Clock::time_point(Clock::duration(last)); }

private:
    xcb_connection_t* connection;
    std::thread watcher;
    std::atomic<bool> stopping = false;
    std::atomic<Clock::rep> last = 0;
    std::atomic<int> changes = 0;
};

// RUSAGE_SELF sums over all threads of this process, the clock's watcher included. For example, 1
// s 600000 µs of user time plus 500000 µs of system time gives 2.1 s.
double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits on the event loop, without spinning, until the popup's list changes to satisfy
// `condition`.
template <typename Condition>
bool waitForList(PopupViewModel* model, Condition condition, int timeoutMs = 5000) {
    // Checked first, since the list may already be in the wanted state and no further itemsChanged
    // would come.
    if (condition()) {
        return true;
    }
    QEventLoop loop;
    const QMetaObject::Connection changed =
        QObject::connect(model, &PopupViewModel::itemsChanged, &loop, [&] {
            if (condition()) {
                loop.quit();
            }
        });
    // The timeout's quit is tied to the loop's lifetime, and the final check tells success from
    // timeout.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(changed);
    return condition();
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    // Rounds share × (n − 1) to an index: with 40 values, 0.95 picks index 37 and 0.5 picks 20. An
    // empty list gives 0, and the copy leaves the caller's order alone.
    return values.empty() ? 0 : values[std::size_t(share * double(values.size() - 1) + 0.5)];
}

// Text copies made by another X client, one every 100 ms, each timed from the owner change
// the X server reports to the moment the popup lists it as the newest item; the process's CPU
// (all threads) is counted over the whole run, idle pauses included.
void copyToListed(benchmark::State& state, bool qtOwner) {
    seedHistory();
    AppDelegate delegate;
    delegate.startCapture();
    delegate.applicationDidFinishLaunching();
    // Earlier copies trimmed the history to its limit.
    if (!spinUntil([&] {
            return controllerOf(delegate) && controllerOf(delegate)->model()->items().size() >= 999;
        })) {
        state.SkipWithError("the application did not start");
        return;
    }
    PopupViewModel* model = controllerOf(delegate)->model();
    const OwnerChangeClock ownerChanges;
    if (!ownerChanges.isWatching()) {
        state.SkipWithError("no XFixes on this display");
        return;
    }
    // The owner is a separate process that makes one copy per line on its standard input, either
    // the Qt peer or a shell loop handing each line to xclip. Its CPU is outside the count below.
    QProcess owner;
    owner.setStandardOutputFile(QProcess::nullDevice());
    owner.setStandardErrorFile(QProcess::nullDevice());
    if (qtOwner) {
        owner.start(QStringLiteral(BRINDLO_CLIPBOARD_OWNER_PEER), {});
    } else {
        owner.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("while read -r line; do printf %s \"$line\" | "
                                                  "xclip -selection clipboard -i; done")});
    }
    if (!owner.waitForStarted(5000)) {
        state.SkipWithError("the clipboard owner did not start");
        return;
    }
    const auto pause = [] {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    };
    pause();
    std::vector<double> latencies;
    int copies = 0;
    // Taken after start-up and the first pause, so only the copy loop is charged, its pauses and 1
    // ms waits included.
    const double cpuBefore = processCPUSeconds();
    for (auto _ : state) {
        // Numbering makes each text unique, so the newest item's title identifies this copy;
        // `copies` also counts a copy that then failed.
        const QString text = QStringLiteral("Copied by the benchmark, number %1").arg(++copies);
        const int changesBefore = ownerChanges.changeCount();
        owner.write(text.toUtf8() + '\n');
        if (!waitForList(model, [&] {
                return !model->items().isEmpty() && model->items().front().title == text;
            })) {
            state.SkipWithError("the copy was not listed");
            break;
        }
        const auto listed = Clock::now();
        // Both connections hear of the change at once; give the clock's thread its turn.
        for (int wait = 0; wait < 1000 && ownerChanges.changeCount() == changesBefore; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ownerChanges.changeCount() == changesBefore) {
            state.SkipWithError("the owner change was not seen");
            break;
        }
        // Measured from the server's owner change to the listing. Milliseconds go to the
        // percentiles and seconds to the benchmark's own time.
        const double latency =
            std::chrono::duration<double>(listed - ownerChanges.lastChange()).count();
        latencies.push_back(latency * 1000);
        state.SetIterationTime(latency);
        pause();
    }
    const double cpu = processCPUSeconds() - cpuBefore;
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    // For example, 0.8 s of CPU over 40 copies gives 20 ms per copy; with no copy the counter is
    // 0.
    state.counters["cpu_ms_per_copy"] = copies > 0 ? cpu * 1000 / copies : 0;
    state.counters["listed"] = double(model->items().size());
    // Closing standard input ends both owners: the peer quits when read reports end of input, and
    // the shell loop ends when read fails.
    owner.closeWriteChannel();
    owner.waitForFinished(3000);
}
BENCHMARK_CAPTURE(copyToListed, xclip, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(copyToListed, qtOwner, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Without this, Qt quits once its last visible window closes, as when the popup hides.
    QApplication::setQuitOnLastWindowClosed(false);
    // The idle-memory script measures the real executable over the same history.
    if (argc > 1 && qstrcmp(argv[1], "--seed-only") == 0) {
        seedHistory();
        return 0;
    }
    QProcess tray;
    tray.start(QStringLiteral("trayer"),
               {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    tray.waitForStarted(3000);
    spinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000);
    // QApplication has already removed the arguments Qt recognizes from argc and argv, so the
    // benchmark library sees only the rest.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tray.terminate();
    tray.waitForFinished(3000);
    return 0;
}
