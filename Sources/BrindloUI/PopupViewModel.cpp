#include "BrindloUI/PopupViewModel.hpp"

#include <QSet>

#include <algorithm>
#include <vector>

namespace brindlo {

PopupViewModel::PopupViewModel(QObject* parent) : QObject(parent) {}

PopupViewModel::~PopupViewModel() = default;

qsizetype PopupViewModel::count(ClipCategory category) const {
    const auto it = counts_.find(category);
    return it == counts_.end() ? 0 : it->second;
}

void PopupViewModel::setItems(const QList<ClipItem>& items) {
    items_ = items;
    emit itemsChanged();
}

void PopupViewModel::setIndex(SearchIndex index) {
    index_ = std::move(index);
    emit indexChanged();
}

void PopupViewModel::setCategory(ClipCategory category) {
    if (category == category_) {
        return;
    }
    const ClipCategory old = category_;
    category_ = category;
    emit categoryChanged();
    rememberSelection(old);
    setSelectedIndex(std::nullopt);
    refilter();
}

void PopupViewModel::setSelectedIndex(std::optional<qsizetype> index) {
    if (index == selectedIndex_) {
        return;
    }
    selectedIndex_ = index;
    emit selectedIndexChanged();
}

void PopupViewModel::setStatusMessage(const std::optional<QString>& message) {
    if (message == statusMessage_) {
        return;
    }
    statusMessage_ = message;
    emit statusMessageChanged();
}

void PopupViewModel::setSearchMode(SearchMode mode) {
    if (mode == searchMode_) {
        return;
    }
    searchMode_ = mode;
    emit searchModeChanged();
    refilter();
}

void PopupViewModel::setSortOrder(HistorySortOrder order) {
    if (order == sortOrder_) {
        return;
    }
    sortOrder_ = order;
    emit sortOrderChanged();
    fill(QList<ClipItem>(items_));
}

void PopupViewModel::setTitleDisplayLength(std::int64_t length) {
    if (length == titleDisplayLength_) {
        return;
    }
    titleDisplayLength_ = length;
    emit titleDisplayLengthChanged();
}

void PopupViewModel::setImagePreviewHeight(double height) {
    if (height == imagePreviewHeight_) {
        return;
    }
    imagePreviewHeight_ = height;
    emit imagePreviewHeightChanged();
}

void PopupViewModel::setQuery(const QString& query) {
    if (query == query_) {
        return;
    }
    query_ = query;
    emit queryChanged();
    refilter();
}

void PopupViewModel::setSearchFocused(bool focused) {
    if (focused == isSearchFocused_) {
        return;
    }
    isSearchFocused_ = focused;
    emit isSearchFocusedChanged();
}

void PopupViewModel::setShortcutHints(const QList<ShortcutHint>& hints) {
    if (hints == shortcutHints_) {
        return;
    }
    shortcutHints_ = hints;
    emit shortcutHintsChanged();
}

void PopupViewModel::fill(const QList<ClipItem>& items) {
    setItems(items);
    setIndex(SearchIndex(applyingSortOrder(items_)));
    refilter();
}

void PopupViewModel::update(const QList<ClipItem>& changed, const QList<QUuid>& removed,
                            std::optional<std::int64_t> trimLimit) {
    QSet<QUuid> gone(removed.cbegin(), removed.cend());
    QSet<QUuid> changedIDs;
    for (const ClipItem& item : changed) {
        gone.insert(item.id);
        changedIDs.insert(item.id);
    }
    items_.removeIf([&](const ClipItem& item) { return gone.contains(item.id); });
    for (const ClipItem& item : changed) {
        if (std::any_of(items_.cbegin(), items_.cend(),
                        [&](const ClipItem& kept) { return kept.id == item.id; })) {
            continue; // named twice: the first value stands
        }
        items_.insert(std::upper_bound(items_.cbegin(), items_.cend(), item, listsBefore), item);
    }
    if (trimLimit) {
        std::vector<const ClipItem*> unpinned;
        for (const ClipItem& item : items_) {
            if (!item.isPinned) {
                unpinned.push_back(&item);
            }
        }
        const auto limit = std::size_t(std::max<std::int64_t>(0, *trimLimit));
        if (unpinned.size() > limit) {
            std::stable_sort(
                unpinned.begin(), unpinned.end(),
                [](const ClipItem* a, const ClipItem* b) { return b->createdAt < a->createdAt; });
            QSet<QUuid> trimmed;
            for (std::size_t i = limit; i < unpinned.size(); ++i) {
                trimmed.insert(unpinned[i]->id);
            }
            gone.unite(trimmed);
            items_.removeIf([&](const ClipItem& item) { return trimmed.contains(item.id); });
        }
    }
    emit itemsChanged();

    // The index keeps the titles it has folded: out with what went or changed, in with the
    // changed items at their places in the sort order.
    for (qsizetype i = index_.count() - 1; i >= 0; --i) {
        if (gone.contains(index_.item(i).id)) {
            index_.remove(i);
        }
    }
    const QList<ClipItem> ordered = applyingSortOrder(items_);
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (changedIDs.contains(ordered[i].id) && i <= index_.count()) {
            index_.insert(i, ordered[i]);
        }
    }
    // An index out of step with the items (it was not filled from them) is built again.
    bool inStep = index_.count() == ordered.size();
    for (qsizetype i = 0; inStep && i < ordered.size(); ++i) {
        inStep = index_.item(i).id == ordered[i].id;
    }
    if (inStep) {
        emit indexChanged();
    } else {
        setIndex(SearchIndex(ordered));
    }
    refilter();
}

bool PopupViewModel::listsBefore(const ClipItem& a, const ClipItem& b) {
    if (a.isPinned != b.isPinned) {
        return a.isPinned;
    }
    if (a.isPinned && a.pinnedAt != b.pinnedAt) {
        return a.pinnedAt && (!b.pinnedAt || *b.pinnedAt < *a.pinnedAt);
    }
    return b.lastUsedAt < a.lastUsedAt;
}

void PopupViewModel::refilter() {
    const QList<SearchResult> all = index_.search(query_, searchMode_);

    Counts counts;
    for (const ClipCategory category : allCases<ClipCategory>()) {
        counts[category] = 0;
    }
    for (const SearchResult& result : all) {
        for (const ClipCategory category : allCases<ClipCategory>()) {
            if (ClipCategories::contains(category, result.item.kind)) {
                ++counts[category];
            }
        }
    }

    std::optional<QUuid> anchor;
    if (const auto selected = selectedItem()) {
        anchor = selected->id;
    } else if (const auto it = selectionByCategory_.find(category_);
               it != selectionByCategory_.end()) {
        anchor = it->second;
    }

    QList<SearchResult> results;
    results.reserve(all.size());
    for (const SearchResult& result : all) {
        if (ClipCategories::contains(category_, result.item.kind)) {
            results.append(result);
        }
    }

    counts_ = std::move(counts);
    emit countsChanged();
    results_ = std::move(results);
    emit resultsChanged();

    std::optional<qsizetype> selection;
    if (anchor) {
        const auto row = std::find_if(results_.cbegin(), results_.cend(),
                                      [&](const SearchResult& r) { return r.item.id == *anchor; });
        if (row != results_.cend()) {
            selection = row - results_.cbegin();
        }
    }
    if (!selection && !results_.isEmpty()) {
        selection = 0;
    }
    setSelectedIndex(selection);
}

QList<ClipItem> PopupViewModel::applyingSortOrder(const QList<ClipItem>& items) const {
    if (sortOrder_ == HistorySortOrder::lastUsed) {
        return items;
    }
    QList<ClipItem> ordered;
    ordered.reserve(items.size());
    QList<ClipItem> unpinned;
    for (const ClipItem& item : items) {
        (item.isPinned ? ordered : unpinned).append(item);
    }
    std::stable_sort(unpinned.begin(), unpinned.end(), [](const ClipItem& a, const ClipItem& b) {
        return b.createdAt < a.createdAt;
    });
    ordered.append(unpinned);
    return ordered;
}

std::optional<ClipItem> PopupViewModel::selectedItem() const {
    if (!selectedIndex_ || *selectedIndex_ < 0 || *selectedIndex_ >= results_.size()) {
        return std::nullopt;
    }
    return results_[*selectedIndex_].item;
}

bool PopupViewModel::selectItem(qsizetype number) {
    if (number < 1 || number > results_.size()) {
        return false;
    }
    setSelectedIndex(number - 1);
    return true;
}

void PopupViewModel::moveSelection(qsizetype delta) {
    if (results_.isEmpty()) {
        return;
    }
    setSearchFocused(false);
    const qsizetype current = selectedIndex_.value_or(0);
    setSelectedIndex(std::clamp<qsizetype>(current + delta, 0, results_.size() - 1));
}

void PopupViewModel::selectLast() {
    setSelectedIndex(results_.isEmpty() ? std::nullopt
                                        : std::optional<qsizetype>(results_.size() - 1));
}

void PopupViewModel::selectAfterRemoval(qsizetype index) {
    setSelectedIndex(results_.isEmpty()
                         ? std::nullopt
                         : std::optional<qsizetype>(std::min(results_.size() - 1, index)));
}

bool PopupViewModel::isSearching() const {
    return !SearchIndex::isBlankQuery(query_);
}

qsizetype PopupViewModel::pinnedCount() const {
    qsizetype count = 0;
    while (count < results_.size() && results_[count].item.isPinned) {
        ++count;
    }
    return count;
}

void PopupViewModel::rememberSelection(ClipCategory category) {
    if (const auto item = selectedItem()) {
        selectionByCategory_[category] = item->id;
        emit selectionByCategoryChanged();
    }
}

} // namespace brindlo
