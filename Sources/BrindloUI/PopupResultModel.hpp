#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace brindlo {

/// The popup's result rows as a Qt list model over the view model's results, with each image
/// item's thumbnail kept by item id (a thumbnail follows its item, not a position).
class PopupResultModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using ThumbnailProvider = std::function<QCoro::Task<std::optional<QImage>>(ClipItem)>;
    enum Role { itemIDRole = Qt::UserRole + 1 };

    PopupResultModel(PopupViewModel* model, ThumbnailProvider thumbnailProvider,
                     QObject* parent = nullptr);
    ~PopupResultModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    PopupViewModel* viewModel() const { return model; }
    /// The loaded thumbnail of an image item; starts loading it on the first ask.
    std::optional<QImage> thumbnail(const ClipItem& item);

private:
    QCoro::Task<> loadThumbnail(ClipItem item);
    void resultsReplaced();

    QPointer<PopupViewModel> model;
    ThumbnailProvider thumbnailProvider;
    // Per item id: present once asked; the answer once it arrived (none when there is no image).
    QHash<QUuid, std::optional<QImage>> thumbnails;
    QHash<QUuid, bool> loading;
};

} // namespace brindlo
