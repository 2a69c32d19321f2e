/*
 * Holds the popup's state and derives its rows, per-tab counts and selection from the items, the
 * sort order, the query, the search mode and the current tab. fill() rebuilds everything: it sets
 * the items, builds the search index in the sort order, then calls refilter(). update() patches
 * items_, the index, the counts and the rows for a few changed or removed ids without searching
 * the whole history. takeQuery() can defer the search, so every reader of the rows calls
 * completeRefilter() first. The selection is carried across each change by item id through
 * selectionAnchor() and restoreSelection().
 */
#include "BrindloUI/PopupViewModel.hpp"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

namespace brindlo {

namespace {

// The ids of one change: a handful, so a scan beats hashing every id of the list against them;
// a long list (a large trim) is hashed. Each change asks it once per item of a full history, so
// the scan stays inline.
static_assert(sizeof(QUuid) == 16); // four fields, no padding: bytes equal when the ids are

// Keeps ids in a list up to shortList. The insert that brings the list to 16 builds the set from
// the whole list, and each later insert also goes into the set. From 16 ids on, contains() hashes;
// below that it compares bytes by a linear scan.
class IDSet {
public:
    void insert(const QUuid& id) {
        list.append(id);
        if (list.size() > shortList) {
            set.insert(id);
        } else if (list.size() == shortList) {
            set = QSet<QUuid>(list.cbegin(), list.cend());
        }
    }
    bool contains(const QUuid& id) const {
        if (list.size() >= shortList) {
            return set.contains(id);
        }
        return std::any_of(list.cbegin(), list.cend(), [&](const QUuid& each) {
            return std::memcmp(&each, &id, sizeof(QUuid)) == 0;
        });
    }

private:
    static constexpr qsizetype shortList = 16;
    QList<QUuid> list;
    QSet<QUuid> set;
};

} // namespace

PopupViewModel::PopupViewModel(QObject* parent) : QObject(parent) {}

PopupViewModel::~PopupViewModel() = default;

qsizetype PopupViewModel::count(ClipCategory category) const {
    // counts_ is empty until the first refilter() fills a zero for every category, so a missing
    // key reads as 0.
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
    completeRefilter(); // a search still waiting leaves the selection to remember
    const ClipCategory old = category_;
    category_ = category;
    emit categoryChanged();
    // The old tab's selected id is stored before the selection is cleared. With no selection,
    // refilter()'s anchor then falls back to the id remembered for the new tab.
    rememberSelection(old);
    setSelectedIndex(std::nullopt);
    refilter();
}

void PopupViewModel::setSelectedIndex(std::optional<qsizetype> index) {
    // Comparing optionals makes nullopt equal to nullopt, so clearing an empty selection emits
    // nothing.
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
    // Only the order changes: the index is rebuilt in the new sort order and the rows are searched
    // again.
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
        // The same text still completes a deferred search, so a query taken by takeQuery() gets
        // its rows.
        completeRefilter();
        return;
    }
    query_ = query;
    emit queryChanged();
    refilter();
}

bool PopupViewModel::takeQuery(const QString& query, qsizetype searchAtOnceUpTo) {
    // The search still waiting first: the next one starts from the selection it leaves.
    completeRefilter();
    if (query == query_) {
        return false;
    }
    // Small histories are searched at once: with searchAtOnceUpTo 500 and 300 indexed items,
    // setQuery() runs and false is returned.
    if (index_.count() <= searchAtOnceUpTo) {
        setQuery(query);
        return false;
    }
    // Captured while the rows still match the old query. The outer optional marks a search as
    // waiting, and the inner one may be empty when nothing was selected.
    pendingAnchor_ = selectionAnchor();
    query_ = query;
    emit queryChanged();
    return true;
}

void PopupViewModel::completeRefilter() {
    if (pendingAnchor_) {
        refilter();
    }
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
    // The change is followed from the rows of the query's own search.
    completeRefilter();
    // Changed ids also count as gone: each one is cut and then inserted once at the place
    // listsBefore gives, and its old entry leaves the index and the rows.
    IDSet gone;
    for (const QUuid& id : removed) {
        gone.insert(id);
    }
    IDSet changedIDs;
    QList<QUuid> changedIDList;
    for (const ClipItem& item : changed) {
        gone.insert(item.id);
        changedIDs.insert(item.id);
        changedIDList.append(item.id);
    }
    // items_ stays in listsBefore order, which the upper_bound below needs to find each place.
    items_.removeIf([&](const ClipItem& item) { return gone.contains(item.id); });
    for (qsizetype i = 0; i < changed.size(); ++i) {
        const ClipItem& item = changed[i];
        // A later duplicate is skipped: only the first value of an id is inserted.
        if (std::any_of(changed.cbegin(), changed.cbegin() + i,
                        [&](const ClipItem& earlier) { return earlier.id == item.id; })) {
            continue; // named twice: the first value stands
        }
        items_.insert(std::upper_bound(items_.cbegin(), items_.cend(), item, listsBefore), item);
    }
    if (trimLimit) {
        // As the store's trim: the items just stored count first and are never cut, whatever
        // their creation date says after a clock was set back. Of the others the oldest go, and
        // of equally old ones the one listed last.
        struct Candidate {
            const ClipItem* item;
            qsizetype position;
        };
        // Unpinned items not just stored, each with its position in items_ for the tie-break in
        // cutFirst.
        std::vector<Candidate> others;
        others.reserve(std::size_t(items_.size()));
        qsizetype storedUnpinned = 0;
        for (qsizetype i = 0; i < items_.size(); ++i) {
            const ClipItem& item = items_[i];
            if (item.isPinned) {
                continue;
            }
            if (changedIDs.contains(item.id)) {
                ++storedUnpinned;
            } else {
                others.push_back({&item, i});
            }
        }
        // Example: trimLimit 100 with 3 stored unpinned gives room 97; 99 others give cut 2. A
        // negative limit counts as 0, and more stored items than the limit leave room 0, so every
        // other is cut.
        const auto limit = std::max<std::int64_t>(0, *trimLimit);
        const auto room = std::size_t(std::max<std::int64_t>(0, limit - storedUnpinned));
        if (others.size() > room) {
            const auto cut = std::ptrdiff_t(others.size() - room);
            const auto cutFirst = [](const Candidate& a, const Candidate& b) {
                if (a.item->createdAt != b.item->createdAt) {
                    return a.item->createdAt < b.item->createdAt;
                }
                return a.position > b.position;
            };
            // nth_element moves the cut candidates that go first into the first cut slots. When
            // cut equals the size every candidate goes, so no partition is needed.
            if (cut < std::ptrdiff_t(others.size())) {
                std::nth_element(others.begin(), others.begin() + cut - 1, others.end(), cutFirst);
            }
            IDSet trimmed;
            for (auto it = others.cbegin(); it != others.cbegin() + cut; ++it) {
                trimmed.insert(it->item->id);
                // Trimmed ids join gone, so the index and the rows drop them too.
                gone.insert(it->item->id);
            }
            items_.removeIf([&](const ClipItem& item) { return trimmed.contains(item.id); });
        }
    }
    emit itemsChanged();

    // The index keeps the titles it has folded: out with what went or changed, in with the
    // changed items at their places in the sort order.
    QList<ClipItem> departed;
    // Walking backwards keeps the positions still to visit valid after each remove().
    for (qsizetype i = index_.count() - 1; i >= 0; --i) {
        if (gone.contains(index_.item(i).id)) {
            departed.append(index_.item(i));
            index_.remove(i);
        }
    }
    // Ascending insertion leaves every earlier position final. Example: the index holds A and C,
    // and ordered is A, B, C with B changed, so B goes in at 1.
    const QList<ClipItem> ordered = applyingSortOrder(items_);
    QList<qsizetype> arrived; // positions in the index order, ascending
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (changedIDs.contains(ordered[i].id) && i <= index_.count()) {
            index_.insert(i, ordered[i]);
            arrived.append(i);
        }
    }
    // An index out of step with the items (it was not filled from them) is built again.
    if (index_.count() != ordered.size()) {
        setIndex(SearchIndex(ordered));
        refilter();
        return;
    }
    emit indexChanged();

    // The results follow the same way: only the items that went or came are matched against
    // the query. Rows are ordered as a search orders them: pinned first, then by score, then in
    // index order.
    const std::optional<QUuid> anchor = selectionAnchor();
    const auto match = [&](const ClipItem& item) {
        // A one-item index is searched with the current query and mode, so a single item is scored
        // as a full search would score it.
        const QList<SearchResult> found = SearchIndex({item}).search(query_, searchMode_);
        return found.isEmpty() ? std::nullopt : std::optional<SearchResult>(found.front());
    };
    // Adjusts every category whose kinds include the item's kind, as refilter() counts them.
    const auto count = [&](ClipKind kind, qsizetype step) {
        for (const ClipCategory category : allCases<ClipCategory>()) {
            if (ClipCategories::contains(category, kind)) {
                counts_[category] += step;
            }
        }
    };
    // Without a query the rows are the tab's items in index order; with one, rows are placed
    // by their index positions.
    const bool everything = SearchIndex::listsEverything(query_);
    // Index positions are needed only to order query rows, and only when something arrived.
    QHash<QUuid, qsizetype> positions;
    if (!everything && !arrived.isEmpty()) {
        positions.reserve(ordered.size());
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            positions.insert(ordered[i].id, i);
        }
    }
    const auto before = [&](const SearchResult& a, const SearchResult& b) {
        if (a.item.isPinned != b.item.isPinned) {
            return a.item.isPinned;
        }
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return positions.value(a.item.id) < positions.value(b.item.id);
    };
    // Only departed items matching the current query were counted, so only those are subtracted; a
    // changed item's old value is among them.
    for (const ClipItem& item : departed) {
        if (match(item)) {
            count(item.kind, -1);
        }
    }
    results_.removeIf([&](const SearchResult& result) { return gone.contains(result.item.id); });
    for (const qsizetype position : arrived) {
        const ClipItem& item = ordered[position];
        std::optional<SearchResult> result = match(item);
        if (!result) {
            continue;
        }
        count(item.kind, 1);
        if (!ClipCategories::contains(category_, item.kind)) {
            continue;
        }
        if (everything) {
            // Row equals the earlier items in ordered that belong to the tab. Example: with
            // ordered text, image, text, new text and the text tab, the new row is 2.
            const auto row = std::count_if(
                ordered.cbegin(), ordered.cbegin() + position, [&](const ClipItem& earlier) {
                    return ClipCategories::contains(category_, earlier.kind);
                });
            results_.insert(row, std::move(*result));
        } else {
            // upper_bound places the row after equal rows, by pin, then score, then index
            // position.
            results_.insert(std::upper_bound(results_.cbegin(), results_.cend(), *result, before),
                            std::move(*result));
        }
    }
    emit countsChanged();
    // Passes the changed ids, so listeners treat the other rows as unchanged.
    resultsReplaced(changedIDList);
    restoreSelection(anchor);
}

bool PopupViewModel::listsBefore(const ClipItem& a, const ClipItem& b) {
    if (a.isPinned != b.isPinned) {
        return a.isPinned;
    }
    if (a.isPinned && a.pinnedAt != b.pinnedAt) {
        // Both items are pinned with different dates: a goes first when it has a date and b has
        // none or an older one. Equal pin dates fall through to last use.
        return a.pinnedAt && (!b.pinnedAt || *b.pinnedAt < *a.pinnedAt);
    }
    return b.lastUsedAt < a.lastUsedAt;
}

void PopupViewModel::refilter() {
    QList<SearchResult> all = index_.search(query_, searchMode_);

    // Every category starts at zero, so the map holds all keys even when no result falls in one.
    Counts counts;
    for (const ClipCategory category : allCases<ClipCategory>()) {
        counts[category] = 0;
    }
    // Counts come from all matches across tabs, while only the current tab's matches become rows.
    for (const SearchResult& result : all) {
        for (const ClipCategory category : allCases<ClipCategory>()) {
            if (ClipCategories::contains(category, result.item.kind)) {
                ++counts[category];
            }
        }
    }

    // A waiting anchor wins. It is read before results_ is replaced, because selectionAnchor()
    // reads the old rows.
    const std::optional<QUuid> anchor = pendingAnchor_ ? *pendingAnchor_ : selectionAnchor();
    // Cleared, so completeRefilter() does nothing until the next deferred query.
    pendingAnchor_.reset();

    QList<SearchResult> results;
    results.reserve(all.size());
    for (SearchResult& result : all) {
        if (ClipCategories::contains(category_, result.item.kind)) {
            results.append(std::move(result));
        }
    }

    counts_ = std::move(counts);
    emit countsChanged();
    results_ = std::move(results);
    resultsReplaced();
    restoreSelection(anchor);
}

std::optional<QUuid> PopupViewModel::selectionAnchor() const {
    if (const auto selected = selectedItem()) {
        return selected->id;
    }
    // Reached when nothing is selected, as after setCategory() clears the selection.
    if (const auto it = selectionByCategory_.find(category_); it != selectionByCategory_.end()) {
        return it->second;
    }
    return std::nullopt;
}

void PopupViewModel::restoreSelection(std::optional<QUuid> anchor) {
    std::optional<qsizetype> selection;
    if (anchor) {
        const auto row = std::find_if(results_.cbegin(), results_.cend(),
                                      [&](const SearchResult& r) { return r.item.id == *anchor; });
        if (row != results_.cend()) {
            selection = row - results_.cbegin();
        }
    }
    // An anchor missing from the new rows, such as one filtered out, falls to row 0; with no rows
    // the selection is cleared.
    if (!selection && !results_.isEmpty()) {
        selection = 0;
    }
    setSelectedIndex(selection);
}

QList<ClipItem> PopupViewModel::applyingSortOrder(const QList<ClipItem>& items) const {
    // Last-use order is the order the items are given in.
    if (sortOrder_ == HistorySortOrder::lastUsed) {
        return items;
    }
    QList<ClipItem> ordered;
    ordered.reserve(items.size());
    QList<ClipItem> unpinned;
    for (const ClipItem& item : items) {
        (item.isPinned ? ordered : unpinned).append(item);
    }
    // A stable sort puts the newest created first and keeps the given order for equal dates.
    // Pinned items stay in front in their given order.
    std::stable_sort(unpinned.begin(), unpinned.end(), [](const ClipItem& a, const ClipItem& b) {
        return b.createdAt < a.createdAt;
    });
    ordered.append(unpinned);
    return ordered;
}

std::optional<ClipItem> PopupViewModel::selectedItem() const {
    // The setter accepts any value, so an index outside the rows reads as no selection.
    if (!selectedIndex_ || *selectedIndex_ < 0 || *selectedIndex_ >= results_.size()) {
        return std::nullopt;
    }
    return results_[*selectedIndex_].item;
}

bool PopupViewModel::selectItem(qsizetype number) {
    completeRefilter();
    // number counts from 1: selectItem(1) selects index 0.
    if (number < 1 || number > results_.size()) {
        return false;
    }
    setSelectedIndex(number - 1);
    return true;
}

void PopupViewModel::moveSelection(qsizetype delta) {
    completeRefilter();
    if (results_.isEmpty()) {
        return;
    }
    setSearchFocused(false);
    // With no selection the move starts from row 0, so a delta of -1 gives 0 after clamping.
    const qsizetype current = selectedIndex_.value_or(0);
    setSelectedIndex(std::clamp<qsizetype>(current + delta, 0, results_.size() - 1));
}

void PopupViewModel::selectLast() {
    completeRefilter();
    setSelectedIndex(results_.isEmpty() ? std::nullopt
                                        : std::optional<qsizetype>(results_.size() - 1));
}

// Example: five rows after the reload and index 7 select row 4.
void PopupViewModel::selectAfterRemoval(qsizetype index) {
    setSelectedIndex(results_.isEmpty()
                         ? std::nullopt
                         : std::optional<qsizetype>(std::min(results_.size() - 1, index)));
}

bool PopupViewModel::isSearching() const {
    return !SearchIndex::isBlankQuery(query_);
}

void PopupViewModel::resultsReplaced(std::optional<QList<QUuid>> edited) {
    resultsEdit_ = std::move(edited);
    pinnedCount_ = 0;
    // Counts the leading run only, since both row orders put pinned rows first.
    while (pinnedCount_ < results_.size() && results_[pinnedCount_].item.isPinned) {
        ++pinnedCount_;
    }
    emit resultsChanged();
}

void PopupViewModel::rememberSelection(ClipCategory category) {
    // With nothing selected, the tab's earlier memory is kept.
    if (const auto item = selectedItem()) {
        selectionByCategory_[category] = item->id;
        emit selectionByCategoryChanged();
    }
}

} // namespace brindlo
