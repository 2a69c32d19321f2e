// The popup's speed budgets on a real X display (run under Tests/Support/x11-session): showing
// the prewarmed window, reloading from the SQLite history, and Return to the text arriving in
// another process's line edit.
#include "BrindloCore/BenchmarkTexts.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11PopupWindow.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/KeyPress.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

// Inserts each item with one inline UTF-8 plain-text payload holding its title and a fresh id,
// waiting on every insert so the store is full before timing begins.
template <typename Store>
void fill(Store& store, const QList<ClipItem>& items) {
    for (const ClipItem& item : items) {
        QCoro::waitFor(store.insert(
            item, {ClipPayload{QUuid::createUuid(), item.id, PasteboardUTI::utf8PlainText,
                               PayloadStorage::inlineBytes(item.title.toUtf8())}}));
    }
}

QList<ClipItem> hashedItems() {
    QList<ClipItem> items = bench::items(999, 80, 2048);
    // Gives each item a distinct hash and time: item 5 gets hash "5" and created and last-used
    // times of 1005.
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i].contentHash = QString::number(i);
        items[i].createdAt = items[i].lastUsedAt = Timestamp{1000.0 + double(i)};
    }
    return items;
}

// Only the store is the caller's; pasteboard, workspace, synthetic input and memory pressure are
// in-memory, so nothing outside the popup touches the display.
std::unique_ptr<PopupController> memoryController(std::shared_ptr<InMemoryClipboardStore> store) {
    return std::make_unique<PopupController>(
        store, Preferences::defaults(), Paster(std::make_shared<MemorySyntheticInput>()),
        std::make_shared<MemoryPasteboard>(), std::make_shared<MemoryWorkspace>(),
        std::make_shared<MemoryMemoryPressureSource>());
}

// Times from show() until the window is exposed, so the window manager's mapping is part of each
// measurement; loading and prewarming happen once, before the loop.
void BM_ShowPrewarmedPopup(benchmark::State& state) {
    auto store = std::make_shared<InMemoryClipboardStore>();
    fill(*store, hashedItems());
    auto controller = memoryController(store);
    QCoro::waitFor(controller->reload());
    controller->prewarm();
    QElapsedTimer clock;
    for (auto _ : state) {
        controller->show();
        clock.start();
        // Gives up after 3000 ms; such an iteration is not an error and simply records about 3 s.
        while (!controller->panel()->windowHandle()->isExposed() && clock.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        // Hiding and waiting for the window to go are left out of the time.
        state.PauseTiming();

        controller->hide();
        (void)QTest::qWaitFor([&] { return !controller->panel()->windowHandle()->isExposed(); });
        // A person summons the popup again no sooner than this.
        QTest::qWait(200);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowPrewarmedPopup)->Unit(benchmark::kMillisecond)->Iterations(20);

// Only the work of show() itself, without the window manager's part of mapping the window.
void BM_ShowCallOnly(benchmark::State& state) {
    auto store = std::make_shared<InMemoryClipboardStore>();
    fill(*store, hashedItems());
    auto controller = memoryController(store);
    QCoro::waitFor(controller->reload());
    controller->prewarm();
    // Only the show() call is timed; the wait for exposure, the hide and the pause are not.
    for (auto _ : state) {
        controller->show();
        state.PauseTiming();
        (void)QTest::qWaitFor([&] { return controller->panel()->windowHandle()->isExposed(); });
        controller->hide();
        QTest::qWait(200);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowCallOnly)->Unit(benchmark::kMillisecond)->Iterations(20);

// The store lives in a temporary folder removed when the function returns; each iteration reloads
// the controller from the same 999 rows.
void BM_ReloadFromSQLite(benchmark::State& state) {
    QTemporaryDir folder;
    auto store =
        std::make_shared<SQLiteClipboardStore>(folder.path(), ClipPayload::inlineByteLimit);
    fill(*store, hashedItems());
    auto controller = std::make_unique<PopupController>(
        store, Preferences::defaults(), Paster(std::make_shared<MemorySyntheticInput>()),
        std::make_shared<MemoryPasteboard>(), std::make_shared<MemoryWorkspace>(),
        std::make_shared<MemoryMemoryPressureSource>());
    for (auto _ : state) {
        QCoro::waitFor(controller->reload());
        // Keeps the result count so the reload's outcome is used.
        benchmark::DoNotOptimize(controller->model()->results().size());
    }
}
// Wall-clock time, since CPU time would leave out time spent waiting on the database.
BENCHMARK(BM_ReloadFromSQLite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The store's part of a reload alone, for comparison.
void BM_ItemsFromSQLite(benchmark::State& state) {
    QTemporaryDir folder;
    auto store =
        std::make_shared<SQLiteClipboardStore>(folder.path(), ClipPayload::inlineByteLimit);
    fill(*store, hashedItems());
    for (auto _ : state) {
        benchmark::DoNotOptimize(QCoro::waitFor(store->items()).size());
    }
}
BENCHMARK(BM_ItemsFromSQLite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Includes the paster's 60 ms wait for the target to come to the front.
void BM_ReturnToTextInPeer(benchmark::State& state) {
    auto store = std::make_shared<InMemoryClipboardStore>();
    ClipItem item;
    item.id = QUuid::createUuid();
    item.title = item.searchText = item.contentHash = QStringLiteral("x");
    fill(*store, {item});
    auto workspace = std::make_shared<X11Workspace>();
    PopupController controller(store, Preferences::defaults(),
                               Paster(std::make_shared<X11SyntheticInput>()),
                               std::make_shared<X11Pasteboard>(), workspace,
                               std::make_shared<MemoryMemoryPressureSource>());
    QCoro::waitFor(controller.reload());
    controller.prewarm();
    // Another process with a line edit; it reports "active" when ready, else the benchmark stops
    // with an error.
    HotKeyPastePeerProcess peer({"lineedit", "target"});
    if (!peer.waitForLine("active")) {
        state.SkipWithError("the peer did not start");
        return;
    }
    // Each Return adds one "x", so the peer's line after n pastes is "text:" and n x's; the third
    // iteration waits for "text:xxx".
    QString expected = QStringLiteral("text:");
    for (auto _ : state) {
        state.PauseTiming();
        controller.show();
        (void)QTest::qWaitFor([&] { return controller.panel()->isActiveWindow(); }, 5000);
        expected += QStringLiteral("x");
        state.ResumeTiming();
        // The timed span runs from this key press to the peer's report of the new text.
        controller.handle(KeyPress{VirtualKey::returnKey, 0, QStringLiteral("\r")});
        if (!peer.waitForLine(expected)) {
            state.SkipWithError("the text did not arrive");
            return;
        }
        state.PauseTiming();
        // A short untimed pause between pastes.
        QTest::qWait(50);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReturnToTextInPeer)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set after the application exists and before any benchmark builds a panel, so every popup
    // uses the X11 window.
    brindlo::PopupPanel::useWindowSystem(std::make_shared<brindlo::X11PopupWindow>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
