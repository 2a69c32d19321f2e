/*
 * Assembles the popup, search bar, category tabs, result list or empty state, status line and key
 * legend, and keeps it in step with PopupViewModel. User input calls into the model, and the
 * model's change signals drive the widget updates, even for changes the view made itself. Keys
 * typed in the search field reach handleSearchKey before the field edits text. For lists above
 * searchAtOnceUpTo items the search is deferred: a low-priority event posted behind the repaint
 * runs completeRefilter once the new text is shown, and keys that act on the results complete it
 * first.
 */
#include "BrindloUI/PopupView.hpp"

#include "BrindloCore/VirtualKey.hpp"
#include "BrindloUI/HiddenFromAccessibility.hpp"
#include "BrindloUI/KeyPress.hpp"
#include "BrindloUI/PopupCategoryTab.hpp"
#include "BrindloUI/PopupKeyLegend.hpp"
#include "BrindloUI/PopupResultList.hpp"
#include "BrindloUI/PopupRowDelegate.hpp"
#include "BrindloUI/PopupSearchBar.hpp"
#include "BrindloUI/PopupSearchField.hpp"
#include "BrindloUI/PopupViewModel.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brindlo {

namespace {

// Up to this many items a key in the search field searches at once; with more, the field shows
// the key in the next frame and the search follows it.
constexpr qsizetype searchAtOnceUpTo = 48;

// Posted at low priority behind the frame's update request, so it runs once the frame is painted.
QEvent::Type completeSearchEvent() {
    // Registered once; the static keeps the same type for posting and for the check in event().
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QWidget* divider(QWidget* parent) {
    // A one-pixel line filled with the separator colour through its window palette.
    auto line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, UIStyle::separator(parent->palette()));
    line->setPalette(palette);
    return line;
}

} // namespace

PopupView::PopupView(PopupViewModel* model, PopupResultModel::ThumbnailProvider thumbnailProvider,
                     ItemAction onActivate, std::function<void()> onDismiss, ItemAction onTogglePin,
                     MoveAction onMovePin, ItemAction onDelete, QWidget* parent)
    : QWidget(parent), model(model), onActivate(std::move(onActivate)),
      onDismiss(std::move(onDismiss)), onTogglePin(std::move(onTogglePin)),
      onMovePin(std::move(onMovePin)), onDelete(std::move(onDelete)) {
    // The view itself holds the keyboard while the search field does not, so unhandled keys
    // travel on to the window.
    setFocusPolicy(Qt::StrongFocus);
    const QPalette& colors = palette();
    auto root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    searchBar = new PopupSearchBar(this);
    field = searchBar->field();
    // Set before textChanged is connected below, so the starting query is not taken again.
    field->setText(model->query());
    root->addWidget(searchBar);
    root->addWidget(divider(this));

    // The category tabs.
    auto header = new QHBoxLayout;
    header->setContentsMargins(8, 4, 8, 4);
    header->setSpacing(6);
    for (const ClipCategory category : allCases<ClipCategory>()) {
        auto tab = new PopupCategoryTab(category, this);
        // A click sets the model's category; each callback here checks the model before use.
        connect(tab, &QAbstractButton::clicked, this, [this, category] {
            if (this->model) {
                this->model->setCategory(category);
                updateTabs();
            }
        });
        categoryTabs.append(tab);
        header->addWidget(tab);
    }
    header->addStretch(1);
    // These arrows only hint at the arrow keys, which handleSearchKey turns into category changes.
    auto arrows = UIStyle::label(QStringLiteral("\u2190 \u2192"), UIStyle::monospacedFont(10),
                                 UIStyle::tertiary(colors), this);
    HiddenFromAccessibility::hide(arrows);
    header->addWidget(arrows);
    root->addLayout(header);
    root->addWidget(divider(this));

    // The result list, or the empty state in its place.
    resultArea = new QStackedWidget(this);
    listView = new QListView(resultArea);
    rows = new PopupResultModel(model, std::move(thumbnailProvider), this);
    delegate = new PopupRowDelegate(rows, this);
    listView->setModel(rows);
    // The rows' model holds the selection, so it follows its item through inserted and removed
    // rows.
    QItemSelectionModel* ownSelection = listView->selectionModel();
    // setSelectionModel does not delete the view's old selection model, so it is deleted here.
    listView->setSelectionModel(rows->selectionModel());
    delete ownSelection;
    listView->setItemDelegate(delegate);
    // The list never takes the keyboard; keys reach the search field or the view.
    listView->setFocusPolicy(Qt::NoFocus);
    listView->setFrameShape(QFrame::NoFrame);
    // The view selects nothing itself; the clicked handler below sets the model's selected index
    // instead.
    listView->setSelectionMode(QAbstractItemView::NoSelection);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listView->setMouseTracking(false);
    // A slim bar without arrows, in the palette's text colour.
    listView->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    listView->viewport()->setAutoFillBackground(false);
    listView->setAutoFillBackground(false);
    QPalette listPalette = listView->palette();
    // A transparent list and viewport let the view's rounded material show behind the rows.
    listPalette.setColor(QPalette::Base, Qt::transparent);
    listView->setPalette(listPalette);
    connect(listView, &QListView::clicked, this, [this](const QModelIndex& index) {
        // An index past the current results is ignored.
        if (!this->model || index.row() >= this->model->results().size()) {
            return;
        }
        const ClipItem item = this->model->results()[index.row()].item;
        // A click selects the row and activates its item at once; the item is copied first.
        this->model->setSelectedIndex(index.row());
        if (this->onActivate) {
            this->onActivate(item);
        }
    });
    connect(listView, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = listView->indexAt(point);
        // Right-clicking below the last row finds no index and opens no menu.
        if (index.isValid()) {
            showContextMenu(index.row(), listView->viewport()->mapToGlobal(point));
        }
    });
    resultArea->addWidget(listView);

    emptyPage = new PopupEmptyState(resultArea);
    resultArea->addWidget(emptyPage);
    // Stretch 1 gives the result area all the height the other parts leave.
    root->addWidget(resultArea, 1);

    // The status line.
    status = UIStyle::label({}, UIStyle::footnote(), UIStyle::secondary(colors), this);
    status->setContentsMargins(12, 8, 12, 8);
    status->setWordWrap(true);
    status->setAutoFillBackground(true);
    QPalette statusPalette = status->palette();
    statusPalette.setColor(QPalette::Window, UIStyle::quaternary(colors));
    status->setPalette(statusPalette);
    root->addWidget(status);
    root->addWidget(divider(this));

    legend = new PopupKeyLegend(this);
    root->addWidget(legend);

    // The field's keys, its focus and its text.
    field->onKey = [this](QKeyEvent* event) { return handleSearchKey(event); };
    field->onFocusChange = [this](bool focused) {
        if (this->model) {
            this->model->setSearchFocused(focused);
        }
    };
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // takeQuery answers true when it left the search for later; the posted event completes it
        // once the field's new text is painted.
        if (this->model && this->model->takeQuery(text, searchAtOnceUpTo)) {
            QCoreApplication::postEvent(this, new QEvent(completeSearchEvent()),
                                        Qt::LowEventPriority);
        }
    });
    connect(searchBar, &PopupSearchBar::clearClicked, this, [this] {
        if (this->model) {
            // Clearing goes through the model; queryChanged then empties the field.
            this->model->setQuery(QString());
        }
    });

    connect(model, &PopupViewModel::queryChanged, this, [this] {
        // Only a query changed elsewhere, such as by the clear button, is written back, so text
        // typed in the field is not set again on top of itself.
        if (field->text() != this->model->query()) {
            field->setText(this->model->query());
        }
        updateSearchTrailing();
    });
    connect(model, &PopupViewModel::isSearchFocusedChanged, this, [this] {
        // Moves the keyboard where the model now says, then refreshes the trailing widget and the
        // legend.
        syncFocusFromModel();
        updateSearchTrailing();
        legend->setSearchFocused(this->model->isSearchFocused(), true);
    });
    connect(model, &PopupViewModel::categoryChanged, this, [this] {
        updateTabs();
        updateResultArea();
        updateItemCount();
    });
    connect(model, &PopupViewModel::countsChanged, this, [this] {
        updateTabs();
        updateItemCount();
    });
    // resultsChanged only chooses between the list and the empty state here.
    connect(model, &PopupViewModel::resultsChanged, this, &PopupView::updateResultArea);
    connect(model, &PopupViewModel::selectedIndexChanged, this, &PopupView::scrollToSelection);
    connect(model, &PopupViewModel::statusMessageChanged, this, &PopupView::updateStatus);
    connect(model, &PopupViewModel::shortcutHintsChanged, this, [this] {
        legend->setHints(this->model->shortcutHints(), this->model->isSearchFocused());
    });
    connect(model, &PopupViewModel::imagePreviewHeightChanged, this,
            [this] { listView->doItemsLayout(); });

    updateSearchTrailing();
    updateTabs();
    updateResultArea();
    updateStatus();
    legend->setHints(model->shortcutHints(), model->isSearchFocused());
    updateItemCount();
}

PopupView::~PopupView() = default;

void PopupView::setTranslucent(bool value) {
    translucent = value;
    update();
}

bool PopupView::event(QEvent* event) {
    if (event->type() == completeSearchEvent()) {
        if (model) {
            // Runs the search deferred by takeQuery; the event is consumed since its type is the
            // view's own.
            model->completeRefilter();
        }
        return true;
    }
    return QWidget::event(event);
}

void PopupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Paints the popup as a rounded shape in the material colour; translucent chooses its variant.
    painter.fillPath(shape, UIStyle::material(palette(), translucent));
}

bool PopupView::handleSearchKey(QKeyEvent* event) {
    if (!model) {
        return false;
    }
    const auto press = KeyPress::from(*event);
    // Events KeyPress::from cannot read are left to the field.
    if (!press) {
        return false;
    }
    // Option with Up or Down moves a pinned item instead of the selection.
    const bool option = (press->modifierFlags & KeyPress::optionFlag) != 0;
    switch (press->keyCode) {
    case VirtualKey::leftArrow:
        model->setCategory(ClipCategories::adjacent(model->category(), -1));
        return true;
    case VirtualKey::rightArrow:
        model->setCategory(ClipCategories::adjacent(model->category(), 1));
        return true;
    case VirtualKey::upArrow:
    case VirtualKey::downArrow: {
        // Finishes any deferred search first, so the step acts on the results for the text the
        // field shows.
        model->completeRefilter();
        const int step = press->keyCode == VirtualKey::upArrow ? -1 : 1;
        if (option) {
            const auto item = model->selectedItem();
            // Only a selected pinned item moves; otherwise the key is still consumed.
            if (item && item->isPinned && onMovePin) {
                onMovePin(*item, step);
            }
        } else {
            model->moveSelection(step);
        }
        return true;
    }
    case VirtualKey::returnKey:
        // Activates the selection of the finished search, not of the results before the last key.
        model->completeRefilter();
        if (const auto item = model->selectedItem(); item && onActivate) {
            onActivate(*item);
        }
        return true;
    case VirtualKey::escape:
        // The first Escape gives up the search field's focus; the next one dismisses the popup.
        if (model->isSearchFocused()) {
            model->setSearchFocused(false);
        } else if (onDismiss) {
            onDismiss();
        }
        return true;
    case VirtualKey::home:
        model->completeRefilter();
        // Home selects the first result, or nothing when there are none.
        model->setSelectedIndex(model->results().isEmpty() ? std::nullopt
                                                           : std::optional<qsizetype>(0));
        return true;
    case VirtualKey::end:
        model->selectLast();
        return true;
    case VirtualKey::pageUp:
        // Page Up and Page Down move ten rows at a time.
        model->moveSelection(-10);
        return true;
    case VirtualKey::pageDown:
        model->moveSelection(10);
        return true;
    default:
        // Any other key, including typed text, goes on to the line edit.
        return false;
    }
}

void PopupView::syncFocusFromModel() {
    // Moves the keyboard to match the model: the field when the model has search focus, otherwise
    // the view itself.
    if (model->isSearchFocused()) {
        if (!field->hasFocus()) {
            field->setFocus(Qt::OtherFocusReason);
        }
    } else if (field->hasFocus() || window()->focusWidget() == field) {
        setFocus(Qt::OtherFocusReason);
    }
}

void PopupView::updateSearchTrailing() {
    searchBar->showTrailing(model->isSearching(), model->isSearchFocused());
}

void PopupView::updateTabs() {
    for (PopupCategoryTab* tab : std::as_const(categoryTabs)) {
        // Each tab shows whether it is the current category, and its item count.
        tab->setState(tab->category() == model->category(), model->count(tab->category()));
    }
}

void PopupView::updateResultArea() {
    if (model->results().isEmpty()) {
        // The empty page is given the result area's width before it is shown.
        emptyPage->setState(PopupResultList::emptyState(*model), resultArea->width());
        resultArea->setCurrentWidget(emptyPage);
    } else {
        resultArea->setCurrentWidget(listView);
    }
}

void PopupView::updateStatus() {
    const auto& message = model->statusMessage();
    // The status line takes room only while there is a message.
    status->setVisible(message.has_value());
    status->setText(message.value_or(QString()));
}

void PopupView::updateItemCount() {
    // The legend shows the item count of the current category.
    legend->setItemCount(model->count(model->category()));
}

void PopupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list may have been scrolled by hand, or refilled while hidden, with the selection
    // unchanged: an opening popup shows its selection, the first row whole.
    listView->doItemsLayout();
    scrollToSelection();
    // Activated while hidden, the window gives the keyboard to the next widget after this view,
    // the search field, without the model hearing of it: the keyboard goes where the model says.
    syncFocusFromModel();
}

void PopupView::scrollToSelection() {
    // Hidden, the scroll would lay out the whole list after every copy for nothing: opening lays
    // it out and scrolls to the selection.
    if (!isVisible()) {
        return;
    }
    const auto selected = model->selectedIndex();
    // No selection, or one past the rows, leaves the scroll as it is.
    if (!selected || *selected < 0 || *selected >= rows->rowCount()) {
        return;
    }
    if (*selected == 0) {
        listView->scrollToTop(); // with the section header above the first row
        return;
    }
    listView->scrollTo(rows->index(int(*selected)), QAbstractItemView::PositionAtCenter);
}

void PopupView::showContextMenu(qsizetype row, const QPoint& globalPosition) {
    // A row outside the current results opens nothing.
    if (!model || row < 0 || row >= model->results().size()) {
        return;
    }
    // Copied, so the actions keep the item even if the results change while the menu is open.
    const ClipItem item = model->results()[row].item;
    QMenu menu(this);
    using Action = PopupResultList::MenuEntry::Action;
    for (const auto& entry : PopupResultList::contextMenu(item)) {
        // Separator entries become menu separators and get no action.
        if (entry.action == Action::separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.title);
        if (entry.isDestructive) {
            // Qt has no destructive role; the entry is drawn like the others.
            action->setProperty("destructive", true);
        }
        // Each action captures the item and its own kind and calls the matching callback, when
        // set.
        connect(action, &QAction::triggered, this, [this, item, kind = entry.action] {
            switch (kind) {
            case Action::togglePin:
                if (onTogglePin)
                    onTogglePin(item);
                break;
            case Action::moveUp:
                if (onMovePin)
                    onMovePin(item, -1);
                break;
            case Action::moveDown:
                if (onMovePin)
                    onMovePin(item, 1);
                break;
            case Action::paste:
                if (onActivate)
                    onActivate(item);
                break;
            case Action::remove:
                if (onDelete)
                    onDelete(item);
                break;
            case Action::separator:
                break;
            }
        });
    }
    // exec blocks until the menu closes; a chosen action's callback runs before it returns.
    menu.exec(globalPosition);
}

} // namespace brindlo
