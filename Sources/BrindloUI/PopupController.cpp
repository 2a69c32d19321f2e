#include "BrindloUI/PopupController.hpp"

#include "BrindloCore/SearchIndex.hpp"
#include "BrindloUI/KeyDisplay.hpp"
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

namespace {

/// The text of the exception being handled, for the user: store errors carry no contents.
QString currentErrorText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

struct PopupController::Parts {
    std::shared_ptr<ClipboardStoring> store;
    Paster paster;
    PasteboardWriter writer;
    Preferences preferences;

    Parts(std::shared_ptr<ClipboardStoring> store, Paster paster,
          std::shared_ptr<Pasteboard> pasteboard, Preferences preferences)
        : store(std::move(store)), paster(std::move(paster)), writer(std::move(pasteboard)),
          preferences(std::move(preferences)) {}
};

PopupController::PopupController(std::shared_ptr<ClipboardStoring> store, Preferences preferences,
                                 Paster paster, std::shared_ptr<Pasteboard> pasteboard,
                                 std::shared_ptr<Workspace> workspace,
                                 std::shared_ptr<MemoryPressureSource> pressure, QObject* parent)
    : QObject(parent), viewModel(std::make_unique<PopupViewModel>()),
      thumbnails(std::make_shared<PopupThumbnails>(store, std::move(pressure),
                                                   preferences.imagePreviewHeight)),
      parts(std::make_shared<Parts>(store, std::move(paster), std::move(pasteboard),
                                    std::move(preferences))),
      clipStore(std::move(store)), workspace(std::move(workspace)) {
    applyPreferencesToModel();
}

PopupController::~PopupController() {
    if (resignObserver) {
        disconnect(resignObserver);
    }
}

const Preferences& PopupController::preferences() const {
    return parts->preferences;
}

void PopupController::setPreferences(const Preferences& preferences) {
    parts->preferences = preferences;
    thumbnails->setImagePreviewHeight(preferences.imagePreviewHeight);
    applyPreferencesToModel();
}

void PopupController::applyPreferencesToModel() {
    const Preferences& p = parts->preferences;
    viewModel->setSearchMode(p.fuzzySearchEnabled ? SearchMode::fuzzy : SearchMode::substring);
    viewModel->setSortOrder(p.sortOrder);
    viewModel->setTitleDisplayLength(p.titleDisplayLength);
    viewModel->setImagePreviewHeight(p.imagePreviewHeight);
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
        if (const auto key = PopupActions::shortcutModeKey(action)) {
            hints.append({rawValue(action), {KeyDisplay::text(KeyCombo{*key, {}})}, label, true});
        }
    }
    viewModel->setShortcutHints(hints);
}

void PopupController::prewarm() {
    if (popupPanel) {
        return;
    }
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
    popupPanel->winId();
    popupPanel->grab();
}

void PopupController::show() {
    prewarm();
    if (!popupPanel) {
        return;
    }
    target = workspace ? workspace->frontmostApplication() : nullptr;
    viewModel->setStatusMessage(std::nullopt);
    viewModel->setQuery(QString());
    viewModel->setSearchFocused(false);
    viewModel->setSearchMode(parts->preferences.fuzzySearchEnabled ? SearchMode::fuzzy
                                                                   : SearchMode::substring);
    viewModel->setSelectedIndex(viewModel->results().isEmpty() ? std::nullopt
                                                               : std::optional<qsizetype>(0));
    popupPanel->setGeometry(targetFrame());
    popupPanel->show();
    popupPanel->raise();
    popupPanel->activateWindow();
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
    // Queued: the window manager is still handing the focus over when the signal arrives.
    resignObserver = connect(popupPanel.get(), &PopupPanel::resignedKey, this,
                             &PopupController::hide, Qt::QueuedConnection);
}

void PopupController::ensureKeyboardFocus() {
    QPointer<PopupController> self(this);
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
    qsizetype main = 0;
    const auto screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        frames.append(screens[i]->geometry());
        visible.append(screens[i]->availableGeometry());
        if (screens[i] == QGuiApplication::primaryScreen()) {
            main = i;
        }
    }
    return PopupPlacement::targetFrame(popupPanel->size(), QCursor::pos(), frames, visible, main,
                                       parts->preferences.popupPosition, popupPanel->geometry(),
                                       trayIconGeometry ? trayIconGeometry() : QRect());
}

QCoro::Task<> PopupController::reload() {
    return reloadInto(clipStore, QPointer<PopupController>(this));
}

QCoro::Task<> PopupController::reloadInto(std::shared_ptr<ClipboardStoring> store,
                                          QPointer<PopupController> self) {
    const std::uint64_t ticket = self ? ++self->issuedTickets : 0;
    QList<ClipItem> items;
    try {
        items = co_await store->items();
    } catch (...) {
        items.clear();
        tell(self, PopupNotice::Kind::readFailed,
             QStringLiteral("Brindlo couldn't read its history: ") + currentErrorText());
    }
    if (!self || ticket < self->filledTicket) {
        co_return; // a reload that started later has filled the model already
    }
    self->viewModel->fill(items);
    self->filledTicket = ticket;
    if (self->updatedTicket > ticket) {
        // A change was put in while this read ran, and the read may predate it.
        co_await reloadInto(std::move(store), self);
    }
}

void PopupController::itemStored(const ClipItem& item) {
    applyUpdate(++issuedTickets, {item}, {}, parts->preferences.historyLimit);
}

void PopupController::applyUpdate(std::uint64_t ticket, const QList<ClipItem>& changed,
                                  const QList<QUuid>& removed,
                                  std::optional<std::int64_t> trimLimit) {
    if (ticket < filledTicket) {
        return;
    }
    viewModel->update(changed, removed, trimLimit);
    updatedTicket = std::max(updatedTicket, ticket);
}

QCoro::Task<> PopupController::refreshInto(std::shared_ptr<ClipboardStoring> store,
                                           QPointer<PopupController> self, QList<QUuid> ids) {
    const std::uint64_t ticket = self ? ++self->issuedTickets : 0;
    QList<ClipItem> found;
    bool read = true;
    try {
        found = co_await store->itemsWithIDs(ids);
    } catch (...) {
        read = false;
    }
    if (!read) {
        co_await reloadInto(std::move(store), self);
        co_return;
    }
    if (!self) {
        co_return;
    }
    QList<QUuid> removed;
    for (const QUuid& id : ids) {
        if (std::none_of(found.cbegin(), found.cend(),
                         [&](const ClipItem& item) { return item.id == id; })) {
            removed.append(id);
        }
    }
    self->applyUpdate(ticket, found, removed);
}

// Keyboard handling.

bool PopupController::handle(const KeyPress& event) {
    const QList<PopupKeyCommand> commands =
        PopupKeyMap::commands(event, parts->preferences, viewModel->isSearchFocused());
    return std::any_of(commands.cbegin(), commands.cend(),
                       [this](const PopupKeyCommand& command) { return apply(command); });
}

bool PopupController::apply(const PopupKeyCommand& command) {
    using Kind = PopupKeyCommand::Kind;
    switch (command.kind) {
    case Kind::selectNumber:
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
    if (action == PopupAction::close) {
        if (viewModel->isSearchFocused()) {
            viewModel->setSearchFocused(false);
        } else {
            hide();
        }
        return true;
    }
    const auto item = viewModel->selectedItem();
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
    const std::shared_ptr<RunningApplication> remembered = target;
    hide();
    runActivation(parts, QPointer<PopupController>(this), item, remembered);
}

QCoro::Task<> PopupController::runActivation(std::shared_ptr<Parts> parts,
                                             QPointer<PopupController> self, ClipItem item,
                                             std::shared_ptr<RunningApplication> target) {
    QList<ClipPayload> payloads;
    std::optional<QList<PasteboardWriter::Representation>> written;
    try {
        payloads = co_await parts->store->payloads(item.id);
        written = co_await representations(parts, payloads);
    } catch (...) {
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't read the item: ") + currentErrorText());
        co_return;
    }
    if (!written) {
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't read the item."));
        co_return;
    }
    if (!parts->writer.write(*written, item.kind)) {
        // Another client kept the clipboard: pasting now would paste its contents, not the item.
        tell(self, PopupNotice::Kind::pasteRefused,
             QStringLiteral("Brindlo couldn't put the item on the clipboard."));
        co_return;
    }
    const bool pastes = parts->preferences.pasteBehavior == PasteBehavior::pasteDirectly;
    // The keystroke goes first: recording the use can wait, the user is waiting for the paste.
    if (pastes) {
        const PasteAvailability result = co_await parts->paster.paste(target);
        if (result != PasteAvailability::ready) {
            if (const std::optional<QString> reason = userFacingReason(result)) {
                tell(self, PopupNotice::Kind::pasteRefused, *reason);
            }
            if (result == PasteAvailability::accessibilityNotGranted) {
                parts->paster.requestAccessibilityPermission();
            }
        }
    }
    try {
        ClipItem used = item;
        used.lastUsedAt = Timestamp::now();
        const ClipItem stored = co_await parts->store->insert(used, payloads);
        // Capture sees the clipboard write as a duplicate and updates the list as well; moving
        // the item here spares the popup a moment of showing the old order.
        if (pastes && self) {
            self->applyUpdate(++self->issuedTickets, {stored}, {});
        }
    } catch (...) {
        // The item is on the clipboard either way.
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't record the item's use: ") + currentErrorText());
    }
}

void PopupController::tell(PopupNotice notice) {
    viewModel->setStatusMessage(notice.message);
    if (onNotice) {
        const PopupNotice::Handler handler = onNotice; // may replace itself
        handler(notice);
    }
}

void PopupController::tell(const QPointer<PopupController>& self, PopupNotice::Kind kind,
                           const QString& message) {
    if (self) {
        self->tell({kind, message});
    }
}

QCoro::Task<std::optional<QList<PasteboardWriter::Representation>>>
PopupController::representations(std::shared_ptr<Parts> parts, QList<ClipPayload> payloads) {
    QList<PasteboardWriter::Representation> list;
    for (const ClipPayload& payload : payloads) {
        try {
            QByteArray bytes = co_await parts->store->data(payload);
            list.append({payload.uti, std::move(bytes)});
        } catch (...) {
            // An unreadable representation is left out.
        }
    }
    if (list.isEmpty()) {
        co_return std::nullopt;
    }
    co_return list;
}

void PopupController::togglePin(const ClipItem& item) {
    runTogglePin(parts, QPointer<PopupController>(this), item);
}

QCoro::Task<> PopupController::runTogglePin(std::shared_ptr<Parts> parts,
                                            QPointer<PopupController> self, ClipItem item) {
    try {
        co_await parts->store->setPinned(!item.isPinned, item.id);
    } catch (...) {
        tell(self, PopupNotice::Kind::actionFailed,
             (item.isPinned ? QStringLiteral("Brindlo couldn't unpin the item: ")
                            : QStringLiteral("Brindlo couldn't pin the item: ")) +
                 currentErrorText());
        co_return;
    }
    QList<QUuid> changed;
    changed.append(item.id);
    co_await refreshInto(parts->store, self, std::move(changed));
}

void PopupController::deleteItem(const ClipItem& item) {
    runDelete(parts, QPointer<PopupController>(this), item, viewModel->selectedIndex());
}

QCoro::Task<> PopupController::runDelete(std::shared_ptr<Parts> parts,
                                         QPointer<PopupController> self, ClipItem item,
                                         std::optional<qsizetype> selection) {
    try {
        co_await parts->store->deleteItem(item.id);
    } catch (...) {
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't delete the item: ") + currentErrorText());
        co_return;
    }
    if (!self) {
        co_return;
    }
    self->applyUpdate(++self->issuedTickets, {}, {item.id});
    if (selection) {
        self->viewModel->selectAfterRemoval(*selection);
    }
}

void PopupController::movePin(const ClipItem& item, int step) {
    if (!item.isPinned) {
        return;
    }
    QList<ClipItem> run;
    for (const SearchResult& result : viewModel->results()) {
        if (!result.item.isPinned) {
            break;
        }
        run.append(result.item);
    }
    const auto position = std::find_if(run.cbegin(), run.cend(),
                                       [&](const ClipItem& pin) { return pin.id == item.id; });
    if (position == run.cend()) {
        return;
    }
    const qsizetype targetPosition = (position - run.cbegin()) + step;
    if (targetPosition < 0 || targetPosition >= run.size()) {
        return;
    }
    const ClipItem neighbour = run[targetPosition];
    if (!item.pinnedAt || !neighbour.pinnedAt) {
        return;
    }
    runMovePin(parts, QPointer<PopupController>(this), item, neighbour);
}

QCoro::Task<> PopupController::runMovePin(std::shared_ptr<Parts> parts,
                                          QPointer<PopupController> self, ClipItem item,
                                          ClipItem neighbour) {
    bool swapped = true;
    try {
        co_await parts->store->setPinnedAt(neighbour.pinnedAt, item.id);
        co_await parts->store->setPinnedAt(item.pinnedAt, neighbour.id);
    } catch (...) {
        swapped = false;
        tell(self, PopupNotice::Kind::actionFailed,
             QStringLiteral("Brindlo couldn't move the pin: ") + currentErrorText());
    }
    if (swapped) {
        QList<QUuid> changed;
        changed.append(item.id);
        changed.append(neighbour.id);
        co_await refreshInto(parts->store, self, std::move(changed));
    } else {
        // Half a swap may have been stored.
        co_await reloadInto(parts->store, self);
    }
}

QCoro::Task<std::optional<QImage>> PopupController::thumbnail(ClipItem item) {
    return PopupThumbnails::load(thumbnails, std::move(item));
}

} // namespace brindlo
