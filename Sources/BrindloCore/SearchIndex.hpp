#pragma once

#include "BrindloCore/SearchMode.hpp"
#include "BrindloCore/SearchResult.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace brindlo {

/// The searchable list of items: folded titles and word flags computed once per item, so each
/// keystroke only scans integer arrays.
class SearchIndex {
public:
    SearchIndex() = default;
    explicit SearchIndex(const QList<ClipItem>& items);

    qsizetype count() const { return items.size(); }
    bool isEmpty() const { return items.isEmpty(); }
    QList<ClipItem> allItems() const;
    const ClipItem& item(qsizetype position) const { return items[position]; }

    /// Puts one item in at `position` (0 … count()), folding only its title.
    void insert(qsizetype position, const ClipItem& item);
    /// Takes the item at `position` out.
    void remove(qsizetype position);

    friend bool operator==(const SearchIndex&, const SearchIndex&) = default;

    /// Title matches first by score, search-text matches after them, pinned items before all
    /// others; an empty query lists every item in index order.
    QList<SearchResult> search(const QString& query, SearchMode mode) const;
    /// Whether `query` lists every item in index order (it is empty once trimmed).
    static bool listsEverything(const QString& query);
    /// Whether the query is nothing but the blanks a search trims (tabs and every space
    /// separator: no-break, ideographic and the other Unicode spaces too).
    static bool isBlankQuery(QStringView query);

private:
    // One item's folded title: its scalars and, per scalar, the flag bits below.
    struct Title {
        std::span<const char32_t> folded;
        std::span<const std::uint8_t> flags;
    };
    static constexpr std::uint8_t wordStart = 1;
    static constexpr std::uint8_t camelHump = 2;

    void appendEntry(const ClipItem& item, std::vector<char32_t>& unfolded);
    Title title(qsizetype index) const;

    static bool substringMatch(std::span<const char32_t> needle, Title title, std::int64_t& score,
                               std::vector<ScalarRange>& ranges);
    static bool fuzzyMatch(std::span<const char32_t> needle, Title title, std::int64_t& score,
                           std::vector<ScalarRange>& ranges);

    QList<ClipItem> items;
    // All folded titles back to back; title i spans [titleStarts[i], titleStarts[i + 1]).
    std::vector<char32_t> foldedScalars;
    std::vector<std::uint8_t> scalarFlags;
    std::vector<std::size_t> titleStarts{0};
};

} // namespace brindlo
