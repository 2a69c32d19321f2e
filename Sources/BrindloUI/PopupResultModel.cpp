#include "BrindloUI/PopupResultModel.hpp"

#include "BrindloUI/PopupRow.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QSet>

namespace brindlo {

PopupResultModel::PopupResultModel(PopupViewModel* model, ThumbnailProvider thumbnailProvider,
                                   QObject* parent)
    : QAbstractListModel(parent), model(model), thumbnailProvider(std::move(thumbnailProvider)) {
    connect(model, &PopupViewModel::resultsChanged, this, &PopupResultModel::resultsReplaced);
    const auto repaint = [this] {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    };
    connect(model, &PopupViewModel::selectedIndexChanged, this, repaint);
    connect(model, &PopupViewModel::titleDisplayLengthChanged, this, repaint);
    connect(model, &PopupViewModel::imagePreviewHeightChanged, this, [this] {
        // Rows change height; the thumbnails are asked for at the new size.
        beginResetModel();
        withoutThumbnail.clear();
        endResetModel();
    });
}

PopupResultModel::~PopupResultModel() = default;

int PopupResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !model ? 0 : int(model->results().size());
}

QVariant PopupResultModel::data(const QModelIndex& index, int role) const {
    if (!model || !index.isValid() || index.row() >= model->results().size()) {
        return {};
    }
    const ClipItem& item = model->results()[index.row()].item;
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case Qt::AccessibleTextRole:
        return PopupRow::accessibilityLabel(item);
    case itemIDRole:
        return item.id;
    default:
        return {};
    }
}

std::optional<QImage> PopupResultModel::thumbnail(const ClipItem& item) {
    if (item.kind != ClipKind::image) {
        return std::nullopt;
    }
    if (thumbnailProvider.cached) {
        if (std::optional<QImage> image = thumbnailProvider.cached(item)) {
            return image;
        }
    }
    // Also after the cache let go of it (its limits, memory pressure): made again when shown.
    if (thumbnailProvider.load && !loading.contains(item.id) &&
        !withoutThumbnail.contains(item.id)) {
        loading.insert(item.id);
        loadThumbnail(item);
    }
    return std::nullopt;
}

QCoro::Task<> PopupResultModel::loadThumbnail(ClipItem item) {
    QPointer<PopupResultModel> self(this);
    // Keep the provider alive across the suspension even if the model goes.
    const auto load = thumbnailProvider.load;
    const std::optional<QImage> image = co_await load(item);
    if (!self) {
        co_return;
    }
    self->loading.remove(item.id);
    // One the cache cannot keep counts as none, so painting does not ask for it again and again.
    if (!image || !self->thumbnailProvider.cached || !self->thumbnailProvider.cached(item)) {
        self->withoutThumbnail.insert(item.id);
    }
    if (!self->model) {
        co_return;
    }
    const auto& results = self->model->results();
    for (qsizetype row = 0; row < results.size(); ++row) {
        if (results[row].item.id == item.id) {
            emit self->dataChanged(self->index(int(row)), self->index(int(row)));
            break;
        }
    }
}

void PopupResultModel::resultsReplaced() {
    beginResetModel();
    // What is known of items no longer listed goes; the rest stays with its items.
    QSet<QUuid> listed;
    for (const SearchResult& result : model->results()) {
        listed.insert(result.item.id);
    }
    withoutThumbnail.intersect(listed);
    endResetModel();
}

} // namespace brindlo
