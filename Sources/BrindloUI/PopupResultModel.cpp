#include "BrindloUI/PopupResultModel.hpp"

#include "BrindloUI/PopupRow.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QSet>

#include <algorithm>
#include <vector>

namespace brindlo {

namespace {

// More row operations than this for one change, and a reset costs the list less.
constexpr int operationLimit = 32;
// Up to this many edited ids are looked up by a scan, not a hash.
constexpr qsizetype shortEditList = 16;

QList<QUuid> idsOf(const QList<SearchResult>& results) {
    QList<QUuid> ids;
    ids.reserve(results.size());
    for (const SearchResult& result : results) {
        ids.append(result.item.id);
    }
    return ids;
}

} // namespace

PopupResultModel::PopupResultModel(PopupViewModel* model, ThumbnailProvider thumbnailProvider,
                                   QObject* parent)
    : QAbstractListModel(parent), model(model), thumbnailProvider(std::move(thumbnailProvider)),
      shown(idsOf(model->results())), shownPinned(model->pinnedCount()) {
    connect(model, &PopupViewModel::resultsChanged, this, &PopupResultModel::resultsReplaced);
    connect(model, &PopupViewModel::selectedIndexChanged, this, &PopupResultModel::selectFromModel);
    connect(model, &PopupViewModel::titleDisplayLengthChanged, this, [this] {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    });
    connect(model, &PopupViewModel::imagePreviewHeightChanged, this, [this] {
        // Rows change height; the thumbnails are asked for at the new size.
        beginResetModel();
        withoutThumbnail.clear();
        endResetModel();
    });
}

PopupResultModel::~PopupResultModel() = default;

int PopupResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown.size());
}

const SearchResult* PopupResultModel::resultAt(int row) const {
    if (!model || row < 0 || row >= shown.size()) {
        return nullptr;
    }
    const QList<SearchResult>& results = model->results();
    if (row < results.size() && results[row].item.id == shown[row]) {
        return &results[row];
    }
    // Only while rows change, one operation at a time.
    const auto found = std::find_if(results.cbegin(), results.cend(),
                                    [&](const SearchResult& r) { return r.item.id == shown[row]; });
    return found == results.cend() ? nullptr : &*found;
}

QVariant PopupResultModel::data(const QModelIndex& index, int role) const {
    const SearchResult* result = index.isValid() ? resultAt(index.row()) : nullptr;
    if (!result) {
        return {};
    }
    const ClipItem& item = result->item;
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
    for (qsizetype row = 0; row < self->shown.size(); ++row) {
        if (self->shown[row] == item.id) {
            emit self->dataChanged(self->index(int(row)), self->index(int(row)));
            break;
        }
    }
}

void PopupResultModel::resultsReplaced() {
    if (const auto& edited = model->resultsEdit(); edited && followEdit(*edited)) {
        return;
    }
    beginResetModel();
    shown = idsOf(model->results());
    // What is known of items no longer listed goes; the rest stays with its items.
    if (!withoutThumbnail.isEmpty()) {
        withoutThumbnail.intersect(QSet<QUuid>(shown.cbegin(), shown.cend()));
    }
    shownPinned = model->pinnedCount();
    endResetModel();
    selectFromModel();
}

bool PopupResultModel::followEdit(const QList<QUuid>& edited) {
    const QList<SearchResult>& target = model->results();
    const auto sameRow = [&](qsizetype row, qsizetype targetRow) {
        return shown[row] == target[targetRow].item.id;
    };
    // Only the rows between the unchanged start and the unchanged end take part.
    qsizetype start = 0;
    while (start < shown.size() && start < target.size() && sameRow(start, start)) {
        ++start;
    }
    qsizetype end = 0; // unchanged rows at the end
    while (end < shown.size() - start && end < target.size() - start &&
           sameRow(shown.size() - 1 - end, target.size() - 1 - end)) {
        ++end;
    }
    const qsizetype targetEnd = target.size() - end;
    const qsizetype shownEnd = shown.size() - end;
    // Which shown rows stay. Rows that were not edited keep their order, so one pass over both
    // ranges pairs them; only the edited ids, a handful, are looked up (a set when there are
    // many). A row paired wrongly comes out as removed and inserted again, which ends in the same
    // rows; the check at the end catches anything else.
    const QSet<QUuid> manyEdited =
        edited.size() > shortEditList ? QSet<QUuid>(edited.cbegin(), edited.cend()) : QSet<QUuid>();
    const auto isEdited = [&](const QUuid& id) {
        return edited.size() > shortEditList ? manyEdited.contains(id) : edited.contains(id);
    };
    QSet<QUuid> editedStaying;
    for (qsizetype row = start; row < targetEnd; ++row) {
        if (isEdited(target[row].item.id)) {
            editedStaying.insert(target[row].item.id);
        }
    }
    std::vector<bool> stays(std::size_t(std::max<qsizetype>(0, shownEnd - start)), false);
    for (qsizetype row = start, next = start; row < shownEnd; ++row) {
        const QUuid& id = shown[row];
        if (isEdited(id)) {
            stays[std::size_t(row - start)] = editedStaying.contains(id);
            continue;
        }
        while (next < targetEnd && isEdited(target[next].item.id)) {
            ++next;
        }
        if (next < targetEnd && target[next].item.id == id) {
            stays[std::size_t(row - start)] = true;
            ++next;
        }
    }
    const auto staying = [&](qsizetype row) { return bool(stays[std::size_t(row - start)]); };

    int operations = 0;
    bool structural = false;
    // Out with the rows that went, a run of neighbours at a time, last first.
    for (qsizetype row = shownEnd - 1; row >= start;) {
        if (staying(row)) {
            --row;
            continue;
        }
        qsizetype first = row;
        while (first - 1 >= start && !staying(first - 1)) {
            --first;
        }
        if (++operations > operationLimit) {
            return false;
        }
        beginRemoveRows({}, int(first), int(row));
        shown.remove(first, row - first + 1);
        endRemoveRows();
        structural = true;
        row = first - 1;
    }
    // Then each row of the outcome in turn: kept, moved up from further down, or new.
    for (qsizetype row = start; row < targetEnd; ++row) {
        const QUuid& id = target[row].item.id;
        if (row < shown.size() && shown[row] == id) {
            continue;
        }
        if (++operations > operationLimit) {
            return false;
        }
        structural = true;
        qsizetype from = row + 1;
        while (from < shown.size() - end && shown[from] != id) {
            ++from;
        }
        if (from < shown.size() - end) {
            beginMoveRows({}, int(from), int(from), {}, int(row));
            shown.move(from, row);
            endMoveRows();
        } else {
            beginInsertRows({}, int(row), int(row));
            shown.insert(row, id);
            endInsertRows();
        }
    }
    if (shown.size() != target.size() ||
        !std::equal(shown.cbegin(), shown.cend(), target.cbegin(),
                    [](const QUuid& id, const SearchResult& r) { return id == r.item.id; })) {
        return false; // not the outcome (an id listed twice): a reset puts it right
    }
    for (const QUuid& id : edited) {
        for (qsizetype row = 0; row < shown.size(); ++row) {
            if (shown[row] == id) {
                emit dataChanged(index(int(row)), index(int(row)));
                break;
            }
        }
    }
    // A pin changed in place moves the section headers, and so the rows' heights.
    if (!structural && model->pinnedCount() != shownPinned) {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    shownPinned = model->pinnedCount();
    return true;
}

void PopupResultModel::selectFromModel() {
    const auto row = model ? model->selectedIndex() : std::nullopt;
    if (!row || *row < 0 || *row >= shown.size()) {
        selection.clear();
        return;
    }
    const QModelIndex selected = index(int(*row));
    if (!selection.isSelected(selected) || selection.selectedIndexes().size() != 1) {
        selection.select(selected, QItemSelectionModel::ClearAndSelect);
    }
}

} // namespace brindlo
