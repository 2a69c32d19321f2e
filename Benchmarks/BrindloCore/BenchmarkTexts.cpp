/*
 * Builds repeatable texts and ClipItem lists for the search benchmarks. prose draws words from two
 * fixed lists with a Mersenne Twister seeded by its caller, so a seed always gives the same text.
 * items seeds each title and folded search text from the item's index and plants the header's
 * query into items chosen by index modulo.
 */
#include "BenchmarkTexts.hpp"

#include "BrindloCore/TextFolding.hpp"

#include <QUuid>

#include <array>
#include <random>

namespace brindlo::bench {

namespace {

// No j, q or z anywhere, so the query only matches where it is planted.
constexpr std::array plainWords{"clipboard",
                                "history",
                                "manager",
                                "paste",
                                "copy",
                                "window",
                                "title",
                                "search",
                                "index",
                                "folded",
                                "scalar",
                                "text",
                                "image",
                                "file",
                                "link",
                                "rich",
                                "the",
                                "of",
                                "and",
                                "to",
                                "in",
                                "is",
                                "for",
                                "on",
                                "with",
                                "as",
                                "this",
                                "by",
                                "from",
                                "at",
                                "or",
                                "an",
                                "function",
                                "return",
                                "const",
                                "auto",
                                "struct",
                                "class",
                                "include",
                                "namespace",
                                "https://example.com/path",
                                "user@example.org",
                                "getValue()",
                                "snake_case_name",
                                "CamelCaseName",
                                "2024-05-17",
                                "42",
                                "{\"key\": 1}"};
// Picked for about one word in twelve when diacritics are wanted; none holds a j, q or z either.
constexpr std::array accentedWords{"caf\u00e9",  "na\u00efve",      "Stra\u00dfe",     "\u00fcber",
                                   "se\u00f1or", "\u00e9l\u00e8ve", "r\u00e9sum\u00e9"};

} // namespace

// Draws happen in a fixed order, so changing either list changes every text for a seed. The last
// word may run past `length` and is cut mid-word. A separator plus the longest word adds at most
// 26 units, within the 32 reserved, and a length of 0 gives an empty string.
QString prose(qsizetype length, unsigned seed, bool withDiacritics) {
    std::mt19937 random(seed);
    QString text;
    text.reserve(length + 32);
    while (text.size() < length) {
        if (!text.isEmpty()) {
            text += random() % 9 == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        if (withDiacritics && random() % 12 == 0) {
            text += QString::fromUtf8(accentedWords[random() % accentedWords.size()]);
        } else {
            text += QString::fromUtf8(plainWords[random() % plainWords.size()]);
        }
    }
    text.truncate(length);
    return text;
}

// Titles take odd seeds and search texts even ones, so no two texts share a seed. With a
// titleLength of 200, the spread letters land at 40, 100 and 190, and a search text of 2048 gets
// the query at 1536. The last planting case implies i % 10 == 1, so it never meets the other two.
// titleLength must be at least 10.
QList<ClipItem> items(qsizetype count, qsizetype titleLength, qsizetype searchTextLength) {
    const QString planted = QString::fromLatin1(query);
    QList<ClipItem> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto seed = unsigned(i);
        QString title = prose(titleLength, seed * 2 + 1);
        QString searchText = brindloFolded(prose(searchTextLength, seed * 2 + 2));
        if (i % 10 == 3) {
            title.replace(titleLength / 2, planted.size(), planted);
        } else if (i % 10 == 7) {
            title[titleLength / 5] = planted[0];
            title[titleLength / 2] = planted[1];
            title[titleLength - 10] = planted[2];
        } else if (i % 20 == 11) {
            searchText.replace(searchTextLength * 3 / 4, planted.size(), planted);
        }

        ClipItem item;
        item.id = QUuid::createUuid();
        item.contentHash = QString(64, QChar('0'));
        item.title = title;
        item.searchText = searchText;
        // For 999 items, indices 0, 15, … 990 give 67 pinned.
        item.isPinned = i % 15 == 0;
        item.byteSize = searchTextLength;
        result.append(item);
    }
    return result;
}

} // namespace brindlo::bench
