#include "BrindloCore/SearchIndex.hpp"

namespace brindlo {

SearchIndex::SearchIndex(const QList<ClipItem>& items) {
    for (const ClipItem& item : items) {
        entries.push_back({item, {}, {}, {}, item.searchText});
    }
}

QList<ClipItem> SearchIndex::allItems() const {
    QList<ClipItem> items;
    for (const Entry& entry : entries) {
        items.append(entry.item);
    }
    return items;
}

QList<SearchResult> SearchIndex::search(const QString&, SearchMode) const {
    return {}; // placeholder until the ranking lands
}

} // namespace brindlo
