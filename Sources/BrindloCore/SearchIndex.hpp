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

    /// Equal items with equally folded titles, however each index was built.
    friend bool operator==(const SearchIndex& a, const SearchIndex& b);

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

    // Folded titles where they were appended, so a copy put in at the top shifts no scalars.
    struct Extent {
        std::size_t start;
        std::size_t length;
    };
    void compactIfSparse();

    QList<ClipItem> items;
    // The folded titles' scalars and flags, each title contiguous; extents[i] is item i's.
    std::vector<char32_t> foldedScalars;
    std::vector<std::uint8_t> scalarFlags;
    std::vector<Extent> extents;
    std::size_t unusedScalars = 0; // left behind by removed titles
};

} // namespace brindlo
