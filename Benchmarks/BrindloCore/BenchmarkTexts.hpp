#pragma once

#include "BrindloCore/ClipItem.hpp"

#include <QList>
#include <QString>

namespace brindlo::bench {

/// The query the search benchmarks type: three letters that the generated prose never holds, so
/// only the planted items match and every other item is scanned to the end of its search text.
inline constexpr const char* query = "jqz";

/// Prose-like text of exactly `length` UTF-16 units; about one word in twelve has a diacritic.
QString prose(qsizetype length, unsigned seed, bool withDiacritics = true);

/// `count` items with titles of `titleLength` and folded search texts of `searchTextLength`.
/// One item in ten holds the query in its title, one in ten spread out (a fuzzy match only), one
/// in twenty only in its search text; one in fifteen is pinned.
QList<ClipItem> items(qsizetype count, qsizetype titleLength, qsizetype searchTextLength);

} // namespace brindlo::bench
