/*
 * Drives the clipboard popup. At construction it wires a view model, a thumbnail cache, a list
 * feed and an item-actions object together; prewarm builds the panel lazily, and show and hide run
 * around it. Key presses from the panel go through handle, which turns them into commands via
 * PopupKeyMap and applies them to the model or to item operations. Focus loss arrives through the
 * panel's resignedKey signal, gets one queued look per show, and hides the popup unless one of the
 * application's own windows took the keyboard late. Notices go to the status line, then to
 * onNotice.
 */
#include "BrindloUI/PopupController.hpp"

#include "BrindloCore/SearchIndex.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/PopupKeyMap.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "BrindloUI/PopupPlacement.hpp"
#include "BrindloUI/PopupView.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace brindlo {

// Members are built in declaration order: viewModel before feed and actions, which take its raw
// pointer, and store and preferences are copied into the helpers before clipStore and settings
// move them. Reordering the declarations would hand those helpers null or moved-from values.
PopupController::PopupController(std::shared_ptr<ClipboardStoring> store, Preferences preferences,
                                 Paster paster, std::shared_ptr<Pasteboard> pasteboard,
                                 std::shared_ptr<Workspace> workspace,
                                 std::shared_ptr<MemoryPressureSource> pressure, QObject* parent)
    : QObject(parent), viewModel(std::make_unique<PopupViewModel>()),
      thumbnails(std::make_shared<PopupThumbnails>(store, std::move(pressure),
                                                   preferences.imagePreviewHeight)),
      feed(std::make_unique<PopupListFeed>(store, viewModel.get())),
      actions(std::make_unique<PopupItemActions>(store, std::move(paster), std::move(pasteboard),
                                                 preferences.pasteBehavior, feed.get(),
                                                 viewModel.get())),
      settings(std::move(preferences)), clipStore(std::move(store)),
      workspace(std::move(workspace)) {
    // These handlers capture this; they live in members that the controller owns, so they cannot
    // outlive it.
    feed->onNotice = [this](const PopupNotice& notice) { tell(notice); };
    actions->onNotice = [this](const PopupNotice& notice) { tell(notice); };
    applyPreferencesToModel();
}

PopupController::~PopupController() {
    if (resignObserver) {
        disconnect(resignObserver);
    }
}

const Preferences& PopupController::preferences() const {
    return settings;
}

void PopupController::setPreferences(const Preferences& preferences) {
    settings = preferences;
    actions->setPasteBehavior(preferences.pasteBehavior);
    thumbnails->setImagePreviewHeight(preferences.imagePreviewHeight);
    applyPreferencesToModel();
}

void PopupController::applyPreferencesToModel() {
    const Preferences& p = settings;
    // The same search mode is set again on each show, so a mode changed while the popup was open
    // starts fresh next time.
    viewModel->setSearchMode(p.fuzzySearchEnabled ? SearchMode::fuzzy : SearchMode::substring);
    viewModel->setSortOrder(p.sortOrder);
    viewModel->setTitleDisplayLength(Preferences::usableTitleDisplayLength(p.titleDisplayLength));
    viewModel->setImagePreviewHeight(Preferences::usableImagePreviewHeight(p.imagePreviewHeight));
    // The move and paste hints always appear; paste shows whatever combo the settings bind to
    // pasteSelected.
    QList<PopupViewModel::ShortcutHint> hints{
        {QStringLiteral("move"),
         {QStringLiteral("\u2191"), QStringLiteral("\u2193")},
         QStringLiteral("Move"),
         false},
        {QStringLiteral("paste"),
         {KeyDisplay::text(p.combo(PopupAction::pasteSelected))},
         QStringLiteral("Paste"),
         false},
    };
    const std::pair<PopupAction, QString> singleKeys[] = {
        {PopupAction::togglePin, QStringLiteral("Pin")},
        {PopupAction::deleteItem, QStringLiteral("Delete")},
    };
    for (const auto& [action, label] : singleKeys) {
        QStringList keys;
        // Pin and Delete get a hint only when shortcutModeKeys lists keys for them; each key is
        // shown as a combo with no modifiers.
        for (const std::uint16_t key : PopupActions::shortcutModeKeys(action)) {
            keys.append(KeyDisplay::text(KeyCombo{key, {}}));
        }
        if (!keys.isEmpty()) {
            hints.append({rawValue(action), keys, label, true});
        }
    }
    viewModel->setShortcutHints(hints);
}

void PopupController::prewarm() {
    if (popupPanel) {
        return;
    }
    // Every view callback and the key handler go through this guard, so once the controller is
    // destroyed they do nothing and the key handler returns false.
    QPointer<PopupController> self(this);
    auto view = new PopupView(
        viewModel.get(), PopupThumbnails::provider(thumbnails),
        [self](const ClipItem& item) {
            if (self)
                self->activate(item);
        },
        [self] {
            if (self)
                self->hide();
        },
        [self](const ClipItem& item) {
            if (self)
                self->togglePin(item);
        },
        [self](const ClipItem& item, int step) {
            if (self)
                self->movePin(item, step);
        },
        [self](const ClipItem& item) {
            if (self)
                self->deleteItem(item);
        });
    popupPanel = std::make_unique<PopupPanel>(view);
    popupPanel->onKeyDown = [self](const KeyPress& press) {
        return self ? self->handle(press) : false;
    };
    // Warm-up: the native window is made and everything is rendered once, off-screen, without
    // mapping the window, so nothing reaches a taskbar or takes the focus.
    popupPanel->move(-10000, -10000);
    // winId forces the native window to exist and grab renders the widget into a pixmap, both
    // while the panel sits at -10000, -10000 and is never shown.
    popupPanel->winId();
    popupPanel->grab();
}

void PopupController::show() {
    prewarm();
    if (!popupPanel) {
        return;
    }
    // The frontmost application is recorded before the panel appears and becomes the paste target
    // that activate hands on.
    target = workspace ? workspace->frontmostApplication() : nullptr;
    viewModel->setStatusMessage(std::nullopt);
    viewModel->setQuery(QString());
    viewModel->setSearchFocused(false);
    viewModel->setSearchMode(settings.fuzzySearchEnabled ? SearchMode::fuzzy
                                                         : SearchMode::substring);
    // Selection restarts at the first row, or none when there are no results.
    viewModel->setSelectedIndex(viewModel->results().isEmpty() ? std::nullopt
                                                               : std::optional<qsizetype>(0));
    popupPanel->setGeometry(targetFrame());
    // Bumping showCount makes any focus look queued during an earlier show see a stale number and
    // do nothing.
    ++showCount;
    shownAt.start();
    tookKeyboardBack = false;
    windowsShownBefore.clear();
    // Records which of our windows were already visible, so keyResigned can recognise one that the
    // window manager activates late.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window != popupPanel->windowHandle()) {
            windowsShownBefore.append(window);
        }
    }
    popupPanel->show();
    popupPanel->raise();
    popupPanel->activateWindow();
    // The dismiss observer is connected only after the panel is shown, and hide disconnects it
    // again, so a hidden panel's focus changes are ignored.
    installDismissObserver();
    ensureKeyboardFocus();
}

void PopupController::hide() {
    if (resignObserver) {
        disconnect(resignObserver);
    }
    resignObserver = {};
    if (popupPanel) {
        popupPanel->hide();
    }
}

void PopupController::toggle() {
    if (isVisible()) {
        hide();
    } else {
        show();
    }
}

bool PopupController::isVisible() const {
    return popupPanel && popupPanel->isVisible();
}

void PopupController::installDismissObserver() {
    if (resignObserver) {
        return;
    }
    // Connected at most once per visible period; the early return above keeps repeated shows from
    // stacking connections.
    resignObserver = connect(popupPanel.get(), &PopupPanel::resignedKey, this, [this] {
        // Queued: the window manager is still handing the focus over when the signal arrives.
        // One look per loss, however many ways Qt reports it.
        if (resignQueuedFor == showCount) {
            return;
        }
        resignQueuedFor = showCount;
        QMetaObject::invokeMethod(
            this,
            [this, shown = showCount] {
                if (shown == showCount) {
                    resignQueuedFor = 0;
                    keyResigned();
                }
            },
            Qt::QueuedConnection);
    });
}

void PopupController::keyResigned() {
    if (!isVisible()) {
        return;
    }
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused == popupPanel->windowHandle()) {
        return; // back already
    }
    // A window of ours that was showing when the summon came (the settings window just opened)
    // may be activated by the window manager only after the popup took the keyboard. Taking
    // it back once keeps the summon; any other application taking the keyboard hides the popup.
    if (focused && !tookKeyboardBack && shownAt.isValid() &&
        shownAt.elapsed() < lateActivationWindow.count() &&
        windowsShownBefore.contains(QPointer<QWindow>(focused))) {
        tookKeyboardBack = true;
        popupPanel->raise();
        popupPanel->activateWindow();
        return;
    }
    hide();
}

void PopupController::ensureKeyboardFocus() {
    QPointer<PopupController> self(this);
    // A zero timer runs after the event loop has processed the show, when the window manager has
    // had a turn at activation.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->popupPanel) {
            return;
        }
        PopupPanel* panel = self->popupPanel.get();
        if (!panel->isVisible() || panel->isActiveWindow()) {
            return;
        }
        // Shown again right after it was hidden, the window may still hold Qt's focus, which
        // then never reports a change; the widgets must learn that their window is active.
        if (QGuiApplication::focusWindow() == panel->windowHandle()) {
            QApplication::setActiveWindow(panel);
        } else {
            panel->raise();
            panel->activateWindow();
        }
    });
}

QRect PopupController::targetFrame() const {
    QList<QRect> frames;
    QList<QRect> visible;
    // Stays 0 when no screen matches the primary screen.
    qsizetype main = 0;
    const auto screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        frames.append(screens[i]->geometry());
        visible.append(screens[i]->availableGeometry());
        if (screens[i] == QGuiApplication::primaryScreen()) {
            main = i;
        }
    }
    // An empty rect stands in for the tray icon when no geometry callback is set.
    return PopupPlacement::targetFrame(popupPanel->size(), QCursor::pos(), frames, visible, main,
                                       settings.popupPosition, popupPanel->geometry(),
                                       trayIconGeometry ? trayIconGeometry() : QRect());
}

QCoro::Task<> PopupController::reload() {
    return feed->reload();
}

void PopupController::itemStored(const ClipItem& item) {
    // The limit goes through usableHistoryLimit before it reaches the feed.
    feed->put({item}, {}, Preferences::usableHistoryLimit(settings.historyLimit));
}

// Keyboard handling.

bool PopupController::handle(const KeyPress& event) {
    // The same key can yield different commands depending on whether the search field has focus.
    const QList<PopupKeyCommand> commands =
        PopupKeyMap::commands(event, settings, viewModel->isSearchFocused());
    if (!commands.isEmpty()) {
        viewModel->completeRefilter(); // a command acts on the rows of the query typed
    }
    // Commands are tried in order and any_of stops at the first that returns true; for example, if
    // a perform command finds no selected item and returns false, the next command still gets its
    // turn.
    return std::any_of(commands.cbegin(), commands.cend(),
                       [this](const PopupKeyCommand& command) { return apply(command); });
}

bool PopupController::apply(const PopupKeyCommand& command) {
    using Kind = PopupKeyCommand::Kind;
    switch (command.kind) {
    case Kind::selectNumber:
        // Returns true even when the number selects nothing, so that key is consumed anyway.
        if (viewModel->selectItem(command.amount)) {
            if (const auto item = viewModel->selectedItem()) {
                activate(*item);
            }
        }
        return true;
    case Kind::perform:
        return perform(command.action);
    case Kind::toggleSearch:
        viewModel->setSearchFocused(!viewModel->isSearchFocused());
        return true;
    case Kind::selectFirst:
        viewModel->setSelectedIndex(viewModel->results().isEmpty() ? std::nullopt
                                                                   : std::optional<qsizetype>(0));
        return true;
    case Kind::selectLast:
        viewModel->selectLast();
        return true;
    case Kind::moveSelection:
        viewModel->moveSelection(command.amount);
        return true;
    case Kind::moveCategory:
        // The amount is the step to the neighbouring category.
        viewModel->setCategory(ClipCategories::adjacent(viewModel->category(), command.amount));
        return true;
    case Kind::commit:
        if (const auto item = viewModel->selectedItem()) {
            activate(*item);
        }
        return true;
    }
    return false;
}

bool PopupController::perform(PopupAction action) {
    // Close leaves the search field first; only a second close, with the field unfocused, hides
    // the popup.
    if (action == PopupAction::close) {
        if (viewModel->isSearchFocused()) {
            viewModel->setSearchFocused(false);
        } else {
            hide();
        }
        return true;
    }
    const auto item = viewModel->selectedItem();
    // With nothing selected the key is not consumed, and it goes to the next command or back to
    // the caller.
    return item ? perform(action, *item) : false;
}

bool PopupController::perform(PopupAction action, const ClipItem& item) {
    switch (action) {
    case PopupAction::pasteSelected:
        activate(item);
        return true;
    case PopupAction::togglePin:
        togglePin(item);
        return true;
    case PopupAction::deleteItem:
        deleteItem(item);
        return true;
    case PopupAction::movePinUp:
    case PopupAction::movePinDown:
        // Moving an unpinned item is refused with false, so the key is not consumed.
        if (!item.isPinned) {
            return false;
        }
        movePin(item, action == PopupAction::movePinUp ? -1 : 1);
        return true;
    case PopupAction::close:
        return false;
    }
    return false;
}

// Item operations.

void PopupController::activate(const ClipItem& item) {
    // The popup hides before the item goes to the actions, which receive the application recorded
    // at show time.
    const std::shared_ptr<RunningApplication> remembered = target;
    hide();
    actions->activate(item, remembered);
}

void PopupController::togglePin(const ClipItem& item) {
    actions->togglePin(item);
}

void PopupController::deleteItem(const ClipItem& item) {
    actions->deleteItem(item);
}

void PopupController::movePin(const ClipItem& item, int step) {
    actions->movePin(item, step);
}

void PopupController::tell(const PopupNotice& notice) {
    viewModel->setStatusMessage(notice.message);
    if (onNotice) {
        // Calling a copy keeps the function alive even if the handler assigns a new onNotice while
        // it runs.
        const PopupNotice::Handler handler = onNotice; // may replace itself
        handler(notice);
    }
}

QCoro::Task<std::optional<QImage>> PopupController::thumbnail(ClipItem item) {
    // The shared cache pointer is passed, not the raw object.
    return PopupThumbnails::load(thumbnails, std::move(item));
}

} // namespace brindlo
