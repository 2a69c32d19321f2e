/*
 * Indexes item titles for search as you type. Each title is folded once, split into Unicode
 * scalars and stored with per-scalar word-start and camel-hump flags in shared arrays, where
 * extents give each item's slice. search trims and folds the query the same way and tries a scored
 * substring match on each title, then in fuzzy mode a greedy in-order match, and otherwise a
 * literal test against the item's stored search text, which scores far lower. insert and remove
 * keep items and extents in step; removed titles leave dead scalars that compactIfSparse reclaims
 * once they exceed half the storage. Results sort pinned first, then by descending score, with
 * ties kept in index order.
 */
#include "BrindloCore/SearchIndex.hpp"

#include "BrindloCore/TextFolding.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brindlo {

namespace {

// Score of a match found only in the search text, far below title scores for titles of ordinary
// length, so such items sort after title matches within their pinned group.
constexpr std::int64_t searchTextScore = -1000000;

// The characters after which a new word starts; all of them ASCII.
constexpr std::array<bool, 128> separatorScalars = [] {
    std::array<bool, 128> table{};
    for (const char32_t scalar : U" -_/.,:;()[]{}\\\t\n@#+=|'\"") {
        // The literal's terminating NUL is iterated too, hence the zero check; every listed scalar
        // is below 128, so indexing stays in range.
        if (scalar != 0) {
            table[scalar] = true;
        }
    }
    return table;
}();

bool isSeparator(char32_t scalar) {
    // Scalars from 128 up never count as separators, so a word starts only after one of the listed
    // ASCII characters.
    return scalar < separatorScalars.size() && separatorScalars[scalar];
}

bool isUppercase(char32_t scalar) {
    // ASCII is tested directly; other scalars use ICU's Uppercase property.
    return scalar < 0x80 ? (scalar >= U'A' && scalar <= U'Z')
                         : bool(u_isUUppercase(UChar32(scalar)));
}

bool isLowercase(char32_t scalar) {
    return scalar < 0x80 ? (scalar >= U'a' && scalar <= U'z')
                         : bool(u_isULowercase(UChar32(scalar)));
}

// Unicode scalars of a string; an unpaired surrogate reads as U+FFFD.
void appendScalars(QStringView text, std::vector<char32_t>& scalars) {
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text[i].unicode();
        // Units outside the surrogate block are whole scalars; a high surrogate followed by a low
        // one combines and skips the low one, e.g. D83D DE00 gives U+1F600.
        if (unit < 0xD800 || unit > 0xDFFF) {
            scalars.push_back(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < length &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            scalars.push_back(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            scalars.push_back(0xFFFD);
        }
    }
}

// Horizontal whitespace only (Zs and tab): a line break is part of the query.
bool isTrimmedSpace(QChar unit) {
    return unit == u'\t' || unit.category() == QChar::Separator_Space;
}

QStringView trimmedQuery(QStringView query) {
    qsizetype start = 0;
    qsizetype end = query.size();
    // Trims both ends by UTF-16 unit; a query of only blanks ends with start == end and yields an
    // empty view.
    while (start < end && isTrimmedSpace(query[start])) {
        ++start;
    }
    while (end > start && isTrimmedSpace(query[end - 1])) {
        --end;
    }
    return query.sliced(start, end - start);
}

// Literal containment of folded texts; nothing contains the empty needle. Most items of a search
// reach this test and their texts run to 10 000 units, so candidates are found by comparing the
// first and last needle units at eight positions at once; Qt's general search is several times
// slower for short needles.
bool containsText(QStringView text, QStringView needle) {
    const qsizetype m = needle.size();
    const qsizetype n = text.size();
    if (m == 0 || n < m) {
        return false;
    }
    // A one-unit needle has the same first and last unit, so a plain character search suffices.
    if (m == 1) {
        return text.contains(needle.front());
    }
    const char16_t* haystack = text.utf16();
    const char16_t* wanted = needle.utf16();
    const qsizetype lastStart = n - m;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(wanted[0]));
    const __m128i last = _mm_set1_epi16(short(wanted[m - 1]));
    // Each pass tests eight starts i…i+7, with one load at the starts and one m−1 further on;
    // stopping while i+7 ≤ lastStart keeps the second load's last unit, i+m+6, inside the text.
    for (; i + 7 <= lastStart; i += 8) {
        const auto* atFirst = reinterpret_cast<const __m128i*>(haystack + i);
        const auto* atLast = reinterpret_cast<const __m128i*>(haystack + i + m - 1);
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(_mm_loadu_si128(atFirst), first),
                                           _mm_cmpeq_epi16(_mm_loadu_si128(atLast), last));
        auto mask = unsigned(_mm_movemask_epi8(both)); // two bits per unit
        while (mask != 0) {
            // Each 16-bit lane sets two adjacent mask bits, so the lowest set bit halved gives the
            // lane; e.g. mask 0b1100 gives start i+1.
            const qsizetype start = i + std::countr_zero(mask) / 2;
            // First and last units already match, so only the interior is compared; it is empty
            // when m is 2.
            if (std::equal(wanted + 1, wanted + m - 1, haystack + start + 1)) {
                return true;
            }
            // Two clears drop both bits of the lane just tried.
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
#endif
    // Finishes the starts the vector loop left, or tests all of them when SSE2 is absent.
    for (; i <= lastStart; ++i) {
        if (haystack[i] == wanted[0] && std::equal(wanted + 1, wanted + m, haystack + i + 1)) {
            return true;
        }
    }
    return false;
}

// One match held until sorting: item position, score, and the ranges copied out of the reused
// scratch vector.
struct Kept {
    qsizetype index;
    std::int64_t score;
    QList<ScalarRange> ranges;
};

} // namespace

// Reserves by total UTF-16 title length as an estimate of the folded scalar count; appendEntry
// then lays the titles out in item order.
SearchIndex::SearchIndex(const QList<ClipItem>& items) : items(items) {
    std::size_t titleUnits = 0;
    for (const ClipItem& item : items) {
        titleUnits += std::size_t(item.title.size());
    }
    foldedScalars.reserve(titleUnits);
    scalarFlags.reserve(titleUnits);
    extents.reserve(std::size_t(items.size()));
    // One scratch buffer shared by every entry, so each title's unfolded scalars reuse its
    // capacity.
    std::vector<char32_t> unfolded;
    for (const ClipItem& item : items) {
        appendEntry(item, unfolded);
    }
}

void SearchIndex::appendEntry(const ClipItem& item, std::vector<char32_t>& unfolded) {
    const std::size_t start = foldedScalars.size();
    appendScalars(brindloFolded(item.title), foldedScalars);
    const std::size_t n = foldedScalars.size() - start;
    // New scalars start with no flags; an empty folded title still gets a zero-length extent and
    // never matches.
    scalarFlags.resize(foldedScalars.size(), 0);
    extents.push_back({start, n});
    if (n == 0) {
        return;
    }

    // The first scalar and each scalar after a separator start a word; e.g. in folded "my-file"
    // both m and f are flagged.
    scalarFlags[start] = wordStart;
    for (std::size_t i = 1; i < n; ++i) {
        if (isSeparator(foldedScalars[start + i - 1])) {
            scalarFlags[start + i] = wordStart;
        }
    }

    // Humps need positions that line up with the unfolded title, so only when folding kept
    // the scalar count.
    unfolded.clear();
    appendScalars(item.title, unfolded);
    // Full case folding can change the count, e.g. one ß becomes ss, and then hump positions would
    // not line up.
    if (unfolded.size() != n) {
        return;
    }
    for (std::size_t i = 1; i < n; ++i) {
        // A hump is an upper-case scalar right after a lower-case one in the original title: in
        // "fooBar" the B at 3 is flagged.
        if (isUppercase(unfolded[i]) && isLowercase(unfolded[i - 1])) {
            scalarFlags[start + i] |= camelHump;
        }
    }
}

void SearchIndex::insert(qsizetype position, const ClipItem& item) {
    std::vector<char32_t> unfolded;
    // appendEntry adds at the end of storage and of extents; only the extent is then moved to
    // position, so no stored scalars shift.
    appendEntry(item, unfolded);
    const Extent added = extents.back();
    extents.pop_back();
    extents.insert(extents.begin() + std::ptrdiff_t(position), added);
    // Inserting at the same position keeps items[i] paired with extents[i].
    items.insert(position, item);
}

void SearchIndex::remove(qsizetype position) {
    // The title's scalars stay in the arrays; only their count is recorded for compaction.
    unusedScalars += extents[std::size_t(position)].length;
    extents.erase(extents.begin() + std::ptrdiff_t(position));
    items.removeAt(position);
    compactIfSparse();
}

void SearchIndex::compactIfSparse() {
    // Removed titles leave their scalars behind until they outweigh the live ones.
    if (unusedScalars <= foldedScalars.size() / 2) {
        return;
    }
    std::vector<char32_t> scalars;
    std::vector<std::uint8_t> flags;
    scalars.reserve(foldedScalars.size() - unusedScalars);
    flags.reserve(foldedScalars.size() - unusedScalars);
    // Copies live titles in item order and rewrites each start, e.g. extents {5,3},{0,2} become
    // {0,3},{3,2}.
    for (Extent& extent : extents) {
        const auto from = std::ptrdiff_t(extent.start);
        const auto to = std::ptrdiff_t(extent.start + extent.length);
        extent.start = scalars.size();
        scalars.insert(scalars.end(), foldedScalars.begin() + from, foldedScalars.begin() + to);
        flags.insert(flags.end(), scalarFlags.begin() + from, scalarFlags.begin() + to);
    }
    foldedScalars = std::move(scalars);
    scalarFlags = std::move(flags);
    unusedScalars = 0;
}

// The spans point into the shared arrays and may be invalidated by a later insert, remove or
// compaction.
SearchIndex::Title SearchIndex::title(qsizetype index) const {
    const Extent extent = extents[std::size_t(index)];
    return {std::span(foldedScalars).subspan(extent.start, extent.length),
            std::span(scalarFlags).subspan(extent.start, extent.length)};
}

bool operator==(const SearchIndex& a, const SearchIndex& b) {
    // Equal items imply an equal count, so the loop may read titles of both indexes; titles
    // compare by content, not by storage offset.
    if (a.items != b.items) {
        return false;
    }
    for (qsizetype i = 0; i < a.count(); ++i) {
        const SearchIndex::Title x = a.title(i);
        const SearchIndex::Title y = b.title(i);
        if (!std::ranges::equal(x.folded, y.folded) || !std::ranges::equal(x.flags, y.flags)) {
            return false;
        }
    }
    return true;
}

QList<ClipItem> SearchIndex::allItems() const {
    return items;
}

bool SearchIndex::substringMatch(std::span<const char32_t> needle, Title title, std::int64_t& score,
                                 std::vector<ScalarRange>& ranges) {
    const auto m = std::int64_t(needle.size());
    const auto n = std::int64_t(title.folded.size());
    if (m == 0 || n < m) {
        return false;
    }
    // Only the leftmost occurrence counts, even where a later one would score higher.
    const auto found =
        std::search(title.folded.begin(), title.folded.end(), needle.begin(), needle.end());
    if (found == title.folded.end()) {
        return false;
    }
    const std::int64_t i = found - title.folded.begin();
    // Worked score: needle "fi" in folded "my-file" (n 7, m 2) is found at 3, a word start, giving
    // 10080 − 3 + 0 − 5/4 = 10076.
    const std::int64_t base = (title.flags[std::size_t(i)] & wordStart) != 0 ? 10080 : 10000;
    const std::int64_t startBonus = i == 0 ? 200 : 0;
    score = base - i + startBonus - (n - m) / 4;
    // One half-open range in folded scalar positions.
    ranges.assign({ScalarRange{qsizetype(i), qsizetype(i + m)}});
    return true;
}

bool SearchIndex::fuzzyMatch(std::span<const char32_t> needle, Title title, std::int64_t& score,
                             std::vector<ScalarRange>& ranges) {
    const auto m = std::int64_t(needle.size());
    const auto n = std::int64_t(title.folded.size());
    if (m == 0 || n < m) {
        return false;
    }
    ranges.clear();
    std::int64_t p = 0;
    // q is the previous matched position; −1 makes a first match at 0 count as adjacent.
    std::int64_t q = -1;
    std::int64_t total = 0;
    for (std::size_t k = 0; k < needle.size(); ++k) {
        // Greedy and leftmost: each needle scalar takes the first position it can.
        std::int64_t j = p;
        while (j < n && title.folded[std::size_t(j)] != needle[k]) {
            ++j;
        }
        if (j == n) {
            return false;
        }
        const std::uint8_t flags = title.flags[std::size_t(j)];
        // Adjacent to the previous match +40, after a gap −12; word start +80, hump +70, position
        // 0 +200.
        total += j == q + 1 ? 40 : -12;
        total += (flags & wordStart) != 0 ? 80 : 0;
        total += (flags & camelHump) != 0 ? 70 : 0;
        total += j == 0 ? 200 : 0;
        // Adjacent matches extend the last range, so "abc" matched at 0, 1 and 2 gives one range
        // [0,3).
        if (!ranges.empty() && ranges.back().upperBound == j) {
            ranges.back().upperBound = j + 1;
        } else {
            ranges.push_back({qsizetype(j), qsizetype(j + 1)});
        }
        p = j + 1;
        q = j;
        // Stops early once the title is used up with needle scalars still left.
        if (k + 1 < needle.size() && p >= n) {
            return false;
        }
    }
    // Worked score: "mf" in "my-file" takes m at 0 (40+80+200) and f at 3 (−12+80), 388, minus
    // (7−2)/4 = 1, giving 387.
    score = total - (n - m) / 4;
    return true;
}

bool SearchIndex::isBlankQuery(QStringView query) {
    return trimmedQuery(query).isEmpty();
}

bool SearchIndex::listsEverything(const QString& query) {
    return trimmedQuery(query).isEmpty();
}

QList<SearchResult> SearchIndex::search(const QString& query, SearchMode mode) const {
    QList<SearchResult> results;
    const QStringView trimmed = trimmedQuery(query);
    // A blank query returns every item in index order with score 0 and no ranges; nothing is
    // sorted, so pinned items are not lifted.
    if (trimmed.isEmpty()) {
        results.reserve(items.size());
        for (const ClipItem& item : items) {
            results.append({item, 0, {}});
        }
        return results;
    }

    // The query is folded like the titles so both compare scalar for scalar; the folded QString
    // also serves the search-text test.
    const QString foldedQuery = brindloFolded(trimmed.toString());
    std::vector<char32_t> needle;
    appendScalars(foldedQuery, needle);

    std::vector<Kept> kept;
    std::vector<ScalarRange> ranges;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const Title entry = title(index);
        std::int64_t score = 0;
        // Substring is tried first in both modes and fuzzy only when it fails; the search text is
        // tested only when the title gives no match, so a title match takes precedence.
        if (substringMatch(needle, entry, score, ranges) ||
            (mode == SearchMode::fuzzy && fuzzyMatch(needle, entry, score, ranges))) {
            kept.push_back({index, score, QList<ScalarRange>(ranges.begin(), ranges.end())});
        } else if (containsText(items[index].searchText, foldedQuery)) {
            kept.push_back({index, searchTextScore, {}});
        }
    }

    // stable_sort keeps index order among items with equal pinned state and score.
    std::stable_sort(kept.begin(), kept.end(), [this](const Kept& lhs, const Kept& rhs) {
        const bool lhsPinned = items[lhs.index].isPinned;
        const bool rhsPinned = items[rhs.index].isPinned;
        if (lhsPinned != rhsPinned) {
            return lhsPinned;
        }
        return lhs.score > rhs.score;
    });

    results.reserve(qsizetype(kept.size()));
    for (Kept& result : kept) {
        // Ranges are moved out, since kept is discarded afterwards.
        results.append({items[result.index], result.score, std::move(result.ranges)});
    }
    return results;
}

} // namespace brindlo
