#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QImage>
#include <QItemSelectionModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace brindlo {

/// The popup's result rows as a Qt list model over the view model's results. A change to a few
/// items comes in as row insertions, removals and moves, so the list keeps its layout work and
/// the selection stays on its item; replaced results reset the model. The selection model
/// follows the view model's selected row. Thumbnails are kept by the provider's bounded cache,
/// by item id (a thumbnail follows its item, not a position); the model only remembers which are
/// loading and which items have none.
class PopupResultModel final : public QAbstractListModel {
    Q_OBJECT
public:
    struct ThumbnailProvider {
        /// The thumbnail already made for the item at the current size, without waiting.
        std::function<std::optional<QImage>(const ClipItem&)> cached;
        /// Makes it (and keeps it where `cached` finds it while the cache holds it).
        std::function<QCoro::Task<std::optional<QImage>>(ClipItem)> load;
    };
    enum Role { itemIDRole = Qt::UserRole + 1 };

    PopupResultModel(PopupViewModel* model, ThumbnailProvider thumbnailProvider,
                     QObject* parent = nullptr);
    ~PopupResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    PopupViewModel* viewModel() const { return model; }
    /// Holds the selected row; a list view showing these rows takes it as its own.
    QItemSelectionModel* selectionModel() { return &selection; }
    /// The loaded thumbnail of an image item; starts loading it when the cache has none.
    std::optional<QImage> thumbnail(const ClipItem& item);

private:
    QCoro::Task<> loadThumbnail(ClipItem item);
    void resultsReplaced();
    /// Turns the shown rows into the view model's results by a few row operations; false, with
    /// the rows partly changed, when that would take too many.
    bool followEdit(const QList<QUuid>& edited);
    void selectFromModel();

    /// The result of a row as the attached views know it; none for a row on its way out.
    const SearchResult* resultAt(int row) const;

    QPointer<PopupViewModel> model;
    ThumbnailProvider thumbnailProvider;

    // The rows' items as the attached views know them: they change one operation at a time while
    // the view model's results already hold the outcome.
    QList<QUuid> shown;
    qsizetype shownPinned = 0;
    QItemSelectionModel selection{this};
    QSet<QUuid> loading;
    QSet<QUuid> withoutThumbnail; // answered none: not asked again until the size changes
};

} // namespace brindlo
