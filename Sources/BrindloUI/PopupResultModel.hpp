#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

namespace brindlo {

/// The popup's result rows as a Qt list model over the view model's results. Thumbnails are
/// kept by the provider's bounded cache, by item id (a thumbnail follows its item, not a
/// position); the model only remembers which are loading and which items have none.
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
    /// The loaded thumbnail of an image item; starts loading it when the cache has none.
    std::optional<QImage> thumbnail(const ClipItem& item);

private:
    QCoro::Task<> loadThumbnail(ClipItem item);
    void resultsReplaced();

    QPointer<PopupViewModel> model;
    ThumbnailProvider thumbnailProvider;
    QSet<QUuid> loading;
    QSet<QUuid> withoutThumbnail; // answered none: not asked again until the size changes
};

} // namespace brindlo
