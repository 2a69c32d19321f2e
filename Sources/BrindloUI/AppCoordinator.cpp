/*
 * Wires the application together. It builds the capture engine, opens the history store and hands
 * the store to the engine, the clipboard keeper and the popup. It registers the summon hot key and
 * turns preference changes, screenshot outcomes and capture events into status texts and
 * notifications. start runs startCapture before finishStart; a failed store open leaves clipStore
 * null, so finishStart returns at once. Callbacks given to other objects hold a QPointer and do
 * nothing once the coordinator is gone. The trim and clear coroutines check that pointer again
 * after each await.
 */
#include "BrindloUI/AppCoordinator.hpp"

#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/UILog.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace brindlo {

namespace {

/// Runs `work` from the event loop, after the caller has returned.
template <typename Work>
void later(QObject* context, Work work) {
    // With a context object, the zero-delay single shot is dropped if that object is destroyed
    // before the event loop gets to it.
    QTimer::singleShot(0, context, std::move(work));
}

} // namespace

AppCoordinator::AppCoordinator(Services given, QObject* parent)
    : QObject(parent), services(std::move(given)),
      screenshots({ScreenCaptureType::selection}, services.screenshotQuery),
      screenshotRelay(ScreenshotRelay(PasteboardWriter(services.pasteboard), services.fileManager),
                      {services.screenshotRetryDelay, services.screenshotRecordTimeout}),
      hotKeys(services.hotKeySystem), settingsHolder(std::make_unique<PreferencesStore>(
                                          *services.defaults, PreferencesStore::defaultsKey)),
      firstRun(*services.defaults) {
    // Callbacks hold a QPointer rather than a raw this, so one that fires after the coordinator is
    // destroyed does nothing.
    const QPointer<AppCoordinator> self(this);
    settingsHolder->onChange = [self](const Preferences& preferences) {
        if (self) {
            self->apply(preferences);
        }
    };
    screenshotRelay.onOutcome = [self](const QUrl& fileURL,
                                       const ScreenshotRelay::Outcome& outcome) {
        // statusAfter needs no coordinator. Its nullopt leaves the status alone, an empty inner
        // value clears it, and a text replaces it.
        if (const auto status = statusAfter(fileURL, outcome); self && status) {
            self->setScreenshotStatus(*status);
        }
    };
}

// Callbacks are cleared first so none of these objects can call into a half-destroyed coordinator.
// The keeper, built on *engine, is released while the engine still exists.
AppCoordinator::~AppCoordinator() {
    settingsHolder->onChange = nullptr;
    screenshots.onScreenshot = nullptr;
    screenshotRelay.onOutcome = nullptr;
    keeper.reset();
    if (engine) {
        engine->setOnEvent(nullptr);
    }
}

// Order matters: finishStart needs clipStore, which startCapture sets only when the store opens.
void AppCoordinator::start() {
    startCapture();
    finishStart();
}

void AppCoordinator::startCapture() {
    // The read goes on on the reader's own thread while the history opens here.
    auto reader = std::make_shared<SystemPasteboardReader>(services.pasteboard, services.workspace,
                                                           services.makeReadingPasteboard,
                                                           services.makeReadingWorkspace);
    CaptureService service;
    service.titleCharacterLimit = titleCharacterLimit;
    service.searchTextCharacterLimit = searchTextCharacterLimit;
    // The engine is built with no store and starts reading at once; setStore hands it the store
    // after openStore succeeds.
    engine = std::make_unique<CaptureEngine>(std::move(reader), nullptr, preferences(),
                                             MonitorConfiguration::defaultConfiguration(),
                                             PrivacyFilter(), service, services.now);
    const QPointer<AppCoordinator> self(this);
    engine->setOnEvent([self](const CaptureEngine::Event& event) {
        if (self) {
            self->handleCaptureEvent(event);
        }
    });
    engine->start(true);

    OpenedStore opened;
    try {
        opened = services.openStore();
    } catch (const std::exception& error) {
        // Nothing could be recorded: no copy is read, and nothing else starts.
        engine.reset();
        // The text stays in failure for startupFailureChanged listeners. clipStore stays null, and
        // that null is what makes finishStart return early.
        failure = startupFailurePrefix + QString::fromUtf8(error.what());
        emit startupFailureChanged();
        return;
    }
    clipStore = opened.store;
    // Kept here so that finishStart can schedule the sweep once the rest is up.
    collectGarbage = std::move(opened.collectGarbage);
    // Remembered so that apply trims only when the usable limit actually changes.
    appliedHistoryLimit = Preferences::usableHistoryLimit(preferences().historyLimit);
    engine->setStore(clipStore);
    keeper = std::make_unique<ClipboardKeeper>(
        *engine, services.pasteboard, clipStore,
        services.makeClipboardHandover ? services.makeClipboardHandover() : nullptr);
}

void AppCoordinator::finishStart() {
    if (!clipStore) {
        return;
    }
    const Preferences current = preferences();
    // makeSyntheticInput is optional; without it the Paster gets nullptr.
    auto paster = std::make_shared<Paster>(
        services.makeSyntheticInput ? services.makeSyntheticInput() : nullptr);
    if (services.makePopup) {
        popupController = services.makePopup(clipStore, current, paster);
    }
    if (popupController) {
        const QPointer<AppCoordinator> self(this);
        popupController->setNoticeHandler([self](const PopupNotice& notice) {
            if (self) {
                self->handlePopupNotice(notice);
            }
        });
        popupController->prewarm();
    }
    registerHotKey();

    if (popupController) {
        // Deferred to the event loop, so the first reload runs after startup has returned.
        later(this, [popup = popupController] { reloadList(popup); });
    }
    if (collectGarbage) {
        // std::exchange empties collectGarbage, so the sweep is scheduled at most once.
        later(this, std::exchange(collectGarbage, {}));
    }

    updateScreenshotWatcher(current);
    UserDefaults& defaults = firstRun.defaults();
    // The flag is set before the welcome is presented, so it appears on at most one start.
    if (!defaults.boolean(FirstRunPresenter::flagKey)) {
        defaults.setBoolean(true, FirstRunPresenter::flagKey);
        firstRun.present(current.summonHotKey);
    }
}

void AppCoordinator::quit() {
    // exit(), not quit(): the popup declines to close, which would stop the quit while it shows.
    const auto exit = [] { QCoreApplication::exit(0); };
    // Without an engine (a failed startup) or on a second quit request, the app exits at once.
    if (!engine || quitting) {
        exit();
        return;
    }
    quitting = true;
    // An owner that never finishes its answer holds the quit up no longer than this.
    QTimer::singleShot(services.quitWait, this, [this, exit] {
        // A read still in progress at this point is lost; it is only logged.
        if (engine && engine->isReading()) {
            qCWarning(uiLog, "quit before the copy being read was in; its owner was too slow");
        }
        exit();
    });
    engine->finish(exit);
}

void AppCoordinator::handleCaptureEvent(const CaptureEngine::Event& event) {
    if (const auto* failed = event.as<CaptureEngine::Event::Failed>()) {
        // Copies are being lost (the history's files deleted, a full disk): said aloud once,
        // then kept in the menu while every copy fails the same way.
        const QString message = captureFailurePrefix + failed->message;
        if (historyMessage != message) {
            setHistoryStatus(message);
            emit userNotification(message);
        }
        return;
    }
    const auto* captured = event.as<CaptureEngine::Event::Captured>();
    const auto* deduplicated = event.as<CaptureEngine::Event::Deduplicated>();
    // Other event kinds change nothing here.
    if (!captured && !deduplicated) {
        return;
    }
    // Both kinds report the stored item to the screenshot relay and the popup, and they clear any
    // history error, since a copy got through.
    const ClipItem& stored = captured ? captured->item : deduplicated->item;
    screenshotRelay.recorded(stored);
    setHistoryStatus(std::nullopt);
    if (popupController) {
        popupController->itemStored(stored);
    }
}

void AppCoordinator::apply(const Preferences& changed) {
    if (engine) {
        engine->setPreferences(changed);
    }
    if (popupController) {
        popupController->setPreferences(changed);
    }
    registerHotKey();
    updateScreenshotWatcher(changed);
    // The popup applies the other fields to the list it holds; only a new limit changes the
    // history itself.
    const std::int64_t limit = Preferences::usableHistoryLimit(changed.historyLimit);
    // Example: changing another field with the limit staying 500 does nothing; going from 500 to
    // 200 trims, then reloads. The new limit is recorded before the trim starts.
    if (clipStore && limit != appliedHistoryLimit) {
        appliedHistoryLimit = limit;
        trimThenReload(clipStore, limit, QPointer<AppCoordinator>(this));
    }
}

void AppCoordinator::registerHotKey() {
    // The old registration goes first, so a combo change never leaves two summon keys; after a
    // failed registration there is none, and the status says so.
    if (summonToken) {
        hotKeys.unregister(*summonToken);
        summonToken.reset();
    }
    const KeyCombo combo = preferences().summonHotKey;
    const QPointer<AppCoordinator> self(this);
    try {
        summonToken = hotKeys.registerHotKey(combo, [self] {
            if (self) {
                self->summon();
            }
        });
        setHotKeyStatus(HotKeyStatus::registered(KeyDisplay::text(combo)));
    } catch (const HotKeyRegistry::RegistrationError&) {
        setHotKeyStatus(HotKeyStatus::failed(KeyDisplay::text(combo)));
    }
}

void AppCoordinator::summon() {
    if (!popupController) {
        return;
    }
    // A modal window (the Clear Everything alert, a file dialog) keeps the keyboard from every
    // other window: the popup could neither take it nor notice losing it. The summon waits until
    // the window is gone, which is brought to the front meanwhile.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        // The filter is installed once per blocking window; repeated summons only raise that
        // window again.
        if (!blockingModal) {
            blockingModal = modal;
            modal->installEventFilter(this);
        }
        return;
    }
    // Each summon toggles the popup.
    if (popupController->isPanelVisible()) {
        popupController->hide();
    } else {
        popupController->show();
    }
}

bool AppCoordinator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == blockingModal && event->type() == QEvent::Hide) {
        blockingModal->removeEventFilter(this);
        blockingModal = nullptr;
        // From the event loop, once the window is no longer the modal one.
        later(this, [this] { summon(); });
    }
    return QObject::eventFilter(watched, event);
}

void AppCoordinator::showPopup() {
    if (popupController) {
        popupController->show();
    }
}

void AppCoordinator::clearHistory() {
    if (clipStore) {
        clearThenReload(clipStore, false, QPointer<AppCoordinator>(this));
    }
}

void AppCoordinator::clearEverything() {
    if (!clipStore) {
        return;
    }
    // Clearing pinned items needs a confirmation callback that answers true; with no callback
    // nothing is cleared.
    if (!services.confirmClearEverything || !services.confirmClearEverything()) {
        return;
    }
    clearThenReload(clipStore, true, QPointer<AppCoordinator>(this));
}

void AppCoordinator::openSettings() {
    // The settings window is built on first open and reused afterwards.
    if (!settings && services.makeSettings) {
        settings = services.makeSettings(*settingsHolder);
    }
    if (settings) {
        settings->show();
    }
}

void AppCoordinator::showWelcome() {
    firstRun.present(preferences().summonHotKey);
}

void AppCoordinator::updateScreenshotWatcher(const Preferences& current) {
    // The callback is set only when the watcher starts; a running watcher keeps the one it has.
    if (current.copyScreenshotsToClipboard) {
        if (!screenshots.isRunning()) {
            const QPointer<AppCoordinator> self(this);
            screenshots.onScreenshot = [self](const QUrl& fileURL) {
                if (self) {
                    self->handleScreenshot(fileURL);
                }
            };
            screenshots.start();
        }
        return;
    }
    // Turning the option off also drops screenshots waiting in the relay and clears their status.
    screenshots.stop();
    screenshotRelay.clearWaiting();
    setScreenshotStatus(std::nullopt);
}

std::optional<std::optional<QString>>
AppCoordinator::statusAfter(const QUrl& fileURL, const ScreenshotRelay::Outcome& outcome) {
    if (std::holds_alternative<ScreenshotRelay::Copied>(outcome)) {
        return std::optional<QString>();
    }
    if (const auto* notTrashed = std::get_if<ScreenshotRelay::CopiedButNotTrashed>(&outcome)) {
        return std::optional<QString>(notTrashedPrefix + notTrashed->reason);
    }
    if (std::holds_alternative<ScreenshotRelay::NotRecorded>(outcome)) {
        return std::optional<QString>(notTrashedPrefix + notRecordedReason);
    }
    if (std::holds_alternative<ScreenshotRelay::Unreadable>(outcome)) {
        return std::optional<QString>(unreadableScreenshot);
    }
    if (std::holds_alternative<ScreenshotRelay::WriteRefused>(outcome)) {
        return std::optional<QString>(clipboardRefusedScreenshot);
    }
    if (std::holds_alternative<ScreenshotRelay::TooLarge>(outcome)) {
        // Only the file's name goes into the message, not its whole path.
        return std::optional<QString>(tooLargeScreenshot.arg(fileURL.fileName()));
    }
    // Not a screenshot after all, or one still being written or replaced: it is reported again
    // once it changes, so nothing to tell.
    return std::nullopt;
}

void AppCoordinator::handleScreenshot(const QUrl& fileURL) {
    const Preferences& current = preferences();
    screenshotRelay.add(fileURL, current.moveCopiedScreenshotsToTrash, current.maxItemBytes);
}

void AppCoordinator::setHotKeyStatus(HotKeyStatus status) {
    summonStatus = std::move(status);
    emit hotKeyStatusChanged();
}

void AppCoordinator::setHistoryStatus(std::optional<QString> status) {
    // Equal texts emit nothing, so listeners see only real changes.
    if (historyMessage == status) {
        return;
    }
    historyMessage = std::move(status);
    emit historyStatusChanged();
}

void AppCoordinator::reportFailedAction(const QString& message) {
    setHistoryStatus(message);
    emit userNotification(message);
}

void AppCoordinator::handlePopupNotice(const PopupNotice& notice) {
    // A failed action goes to the menu status and a notification; a failed read only updates the
    // menu status.
    switch (notice.kind) {
    case PopupNotice::Kind::actionFailed:
        reportFailedAction(notice.message);
        break;
    case PopupNotice::Kind::readFailed:
        setHistoryStatus(notice.message);
        break;
    case PopupNotice::Kind::pasteRefused:
        // Said while the popup is hidden: its own status line is cleared by the next show.
        emit userNotification(notice.message);
        break;
    }
}

void AppCoordinator::setScreenshotStatus(std::optional<QString> status) {
    if (screenshotMessage == status) {
        return;
    }
    screenshotMessage = std::move(status);
    emit screenshotStatusChanged();
}

// Takes the popup by shared_ptr, so it stays alive across the await even if the coordinator lets
// go of it.
QCoro::Task<void> AppCoordinator::reloadList(std::shared_ptr<CoordinatedPopup> popup) {
    co_await popup->reload();
}

// The store and self live in the coroutine frame: the store stays alive for the trim, and self is
// checked afterwards because the coordinator may be gone by then.
QCoro::Task<void> AppCoordinator::trimThenReload(std::shared_ptr<ClipboardStoring> store,
                                                 std::int64_t limit,
                                                 QPointer<AppCoordinator> self) {
    try {
        co_await store->trim(limit);
    } catch (const std::exception& error) {
        if (self) {
            self->reportFailedAction(QStringLiteral("Brindlo couldn't trim the history: ") +
                                     QString::fromUtf8(error.what()));
        }
    }
    // Reloads even after a failed trim, so the list shows what the history now holds.
    if (self && self->popupController) {
        co_await reloadList(self->popupController);
    }
}

// Same shape as trimThenReload. clearHistory passes false, and clearEverything passes true only
// after its confirmation.
QCoro::Task<void> AppCoordinator::clearThenReload(std::shared_ptr<ClipboardStoring> store,
                                                  bool includingPinned,
                                                  QPointer<AppCoordinator> self) {
    try {
        co_await store->clear(includingPinned);
    } catch (const std::exception& error) {
        if (self) {
            self->reportFailedAction(QStringLiteral("Brindlo couldn't clear the history: ") +
                                     QString::fromUtf8(error.what()));
        }
    }
    if (self && self->popupController) {
        co_await reloadList(self->popupController);
    }
}

} // namespace brindlo
