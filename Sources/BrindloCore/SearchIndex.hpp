#pragma once

#include "BrindloCore/SearchMode.hpp"
#include "BrindloCore/SearchResult.hpp"

#include <vector>

namespace brindlo {

/// The searchable list of items: folded titles and word flags computed once per item, so each
/// keystroke only scans integer arrays.
class SearchIndex {
public:
    SearchIndex() = default;
    explicit SearchIndex(const QList<ClipItem>& items);

    qsizetype count() const { return qsizetype(entries.size()); }
    bool isEmpty() const { return entries.empty(); }
    QList<ClipItem> allItems() const;

    QList<SearchResult> search(const QString& query, SearchMode mode) const;

private:
    struct Entry {
        ClipItem item;
        std::vector<char32_t> folded;
        std::vector<bool> isBoundary;
        std::vector<bool> isCamelHump;
        QString searchText;
    };

    std::vector<Entry> entries;
};

} // namespace brindlo
