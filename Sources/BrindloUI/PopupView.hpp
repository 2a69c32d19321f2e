#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloUI/PopupEmptyState.hpp"
#include "BrindloUI/PopupResultModel.hpp"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QStackedWidget;

namespace brindlo {

class PopupCategoryTab;
class PopupKeyLegend;
class PopupRowDelegate;
class PopupSearchBar;
class PopupSearchField;

/// The popup's content: search field, category tabs, result list or empty state, status line
/// and key legend, all shown from the view model; user actions go back into the model or to the
/// five callbacks.
class PopupView final : public QWidget {
    Q_OBJECT
public:
    using ItemAction = std::function<void(const ClipItem&)>;
    using MoveAction = std::function<void(const ClipItem&, int)>;

    static constexpr int cornerRadius = 10;

    PopupView(PopupViewModel* model, PopupResultModel::ThumbnailProvider thumbnailProvider,
              ItemAction onActivate, std::function<void()> onDismiss, ItemAction onTogglePin,
              MoveAction onMovePin, ItemAction onDelete, QWidget* parent = nullptr);
    ~PopupView() override;

    /// Whether the background is drawn for a compositor (translucent) or opaque.
    void setTranslucent(bool translucent);

    // Parts, for tests and the panel.
    PopupSearchField* searchField() const { return field; }
    QListView* list() const { return listView; }
    PopupResultModel* resultModel() const { return rows; }
    QWidget* emptyState() const { return emptyPage; }
    QLabel* statusBar() const { return status; }
    QList<PopupCategoryTab*> tabs() const { return categoryTabs; }
    PopupKeyLegend* keyLegend() const { return legend; }
    /// The row's context menu, as shown on a right click.
    void showContextMenu(qsizetype row, const QPoint& globalPosition);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool handleSearchKey(QKeyEvent* event);
    void syncFocusFromModel();
    void updateSearchTrailing();
    void updateTabs();
    void updateResultArea();
    void updateStatus();
    void updateItemCount();
    void scrollToSelection();

    QPointer<PopupViewModel> model;
    ItemAction onActivate;
    std::function<void()> onDismiss;
    ItemAction onTogglePin;
    MoveAction onMovePin;
    ItemAction onDelete;
    bool translucent = false;

    PopupSearchBar* searchBar = nullptr;
    PopupSearchField* field = nullptr;
    QList<PopupCategoryTab*> categoryTabs;
    QStackedWidget* resultArea = nullptr;
    QListView* listView = nullptr;
    PopupResultModel* rows = nullptr;
    PopupRowDelegate* delegate = nullptr;
    PopupEmptyState* emptyPage = nullptr;
    QLabel* status = nullptr;
    PopupKeyLegend* legend = nullptr;
};

} // namespace brindlo
