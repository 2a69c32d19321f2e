// Start-up with a full history until the tray icon is docked and the popup is filled, and the
// summon shortcut until the popup is shown and has the keyboard focus.
#include "Brindlo/AppDelegate.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloCore/ClipPayload.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/PopupControllerSeat.hpp"
#include "BrindloUI/PopupPanel.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <chrono>

using namespace brindlo;
using Clock = std::chrono::steady_clock;

namespace {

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

QCoro::Task<void> fill(std::shared_ptr<SQLiteClipboardStore> store) {
    const QString textType = QStringLiteral("public.utf8-plain-text");
    const QString pngType = QStringLiteral("public.png");
    double time = 1.7e9;
    for (int n = 0; n < 999; ++n) {
        const QString title = QStringLiteral("Copied text number %1, long enough to look like a "
                                             "sentence someone copied")
                                  .arg(n);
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
}

PopupController* controllerOf(AppDelegate& delegate) {
    const auto* seat = dynamic_cast<PopupControllerSeat*>(delegate.coordinator().popup().get());
    return seat ? &seat->controller() : nullptr;
}

bool ready(AppDelegate& delegate) {
    PopupController* popup = controllerOf(delegate);
    return delegate.trayIcon().geometry().isValid() && popup &&
           popup->model()->items().size() == 1009;
}

void startUp(benchmark::State& state) {
    seedHistory();
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto delegate = std::make_unique<AppDelegate>();
        delegate->applicationDidFinishLaunching();
        if (!spinUntil([&] { return ready(*delegate); })) {
            state.SkipWithError("the tray icon did not dock or the popup did not fill");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(startUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void summon(benchmark::State& state) {
    seedHistory();
    AppDelegate delegate;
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
        spinUntil([&] { return !popup->isVisible(); });
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(summon)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tray.terminate();
    tray.waitForFinished(3000);
    return 0;
}
