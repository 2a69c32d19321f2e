#include "BrindloCore/SearchIndex.hpp"
#include "Support/ClipItems.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace brindlo;

namespace {

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// Search texts are given apart from titles here: an item without one has an empty search text.
ClipItem makeItem(const QString& title, const QString& searchText = {}, bool pinned = false) {
    return test::makeItem(title, {.pinned = pinned, .searchText = searchText});
}

using Ranges = QList<ScalarRange>;

// The one result of searching a one-item index, if the item matched.
std::optional<SearchResult> searchOne(const ClipItem& item, const QString& query, SearchMode mode) {
    const QList<SearchResult> results = SearchIndex({item}).search(query, mode);
    if (results.isEmpty()) {
        return std::nullopt;
    }
    EXPECT_EQ(results.size(), 1);
    return results.front();
}

QList<QString> titlesOf(const QList<SearchResult>& results) {
    QList<QString> titles;
    for (const SearchResult& result : results) {
        titles.append(result.item.title);
    }
    return titles;
}

struct TitleCase {
    const char* title;
    const char* query;
    std::optional<std::int64_t> substringScore; // nothing: no match in substring mode
    std::int64_t fuzzyScore;
    Ranges ranges;
};

} // namespace

TEST(SearchIndexTests, TitleMatchesScoreAndHighlight) {
    const TitleCase cases[] = {
        {"Hello World", "world", 10073, 10073, {{6, 11}}},
        {"hello", "he", 10280, 10280, {{0, 2}}},
        {"FooBar", "fb", std::nullopt, 377, {{0, 1}, {3, 4}}},
        {"my-file.txt", "mft", std::nullopt, 454, {{0, 1}, {3, 4}, {8, 9}}},
        {"xyz", "xz", std::nullopt, 308, {{0, 1}, {2, 3}}},
        // Only the leftmost occurrence is scored, though the later one starts a word.
        {"xab ab", "ab", 9998, 9998, {{1, 3}}},
        // Consecutive fuzzy matches join into one range.
        {"abXcd", "abd", std::nullopt, 40 + 80 + 200 + 40 - 12 - 0, {{0, 2}, {4, 5}}},
        // Folding changes the scalar count, so the title has no camel humps at all.
        {"Stra\u00DFeBar", "sb", std::nullopt, 320 - 12 - 2, {{0, 1}, {7, 8}}},
        {"StraseBar", "sb", std::nullopt, 320 - 12 + 70 - 1, {{0, 1}, {6, 7}}},
        // Positions count scalars of the folded title, not UTF-16 units.
        {"\U0001F600 Hello", "hello", 10080 - 2 - 0, 10078, {{2, 7}}},
        {"Stra\u00DFe", "\u00DF", 10000 - 4 - 1, 9995, {{4, 6}}},
        {"\u00C9MILE", "emile", 10280, 10280, {{0, 5}}},
        {"\uFF21\uFF22\uFF23", "abc", 10280, 10280, {{0, 3}}},
        {"Report", "  report\t", 10280, 10280, {{0, 6}}},
    };
    for (const TitleCase& c : cases) {
        const ClipItem item = makeItem(u8(c.title));
        const auto substring = searchOne(item, u8(c.query), SearchMode::substring);
        const auto fuzzy = searchOne(item, u8(c.query), SearchMode::fuzzy);
        ASSERT_TRUE(fuzzy.has_value()) << c.title;
        EXPECT_EQ(fuzzy->score, c.fuzzyScore) << c.title;
        EXPECT_EQ(fuzzy->titleRanges, c.ranges) << c.title;
        EXPECT_EQ(fuzzy->item, item) << c.title;
        ASSERT_EQ(substring.has_value(), c.substringScore.has_value()) << c.title;
        if (substring) {
            EXPECT_EQ(substring->score, *c.substringScore) << c.title;
            EXPECT_EQ(substring->titleRanges, c.ranges) << c.title;
        }
    }
}

TEST(SearchIndexTests, WordsStartAfterExactlyTheSeparators) {
    // Flags are taken on the folded title, where the ideographic space is a plain space.
    const QString separators = u8(" -_/.,:;()[]{}\\\t\n@#+=|'\"\u3000");
    ASSERT_EQ(separators.size(), 25);
    for (const QChar separator : separators) {
        const auto result =
            searchOne(makeItem(QString("a") + separator + "b"), "b", SearchMode::substring);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->score, 10080 - 2) << "U+" << std::hex << int(separator.unicode());
    }
    for (const QString& other :
         {u8("\r"), u8("*"), u8("!"), u8("?"), u8("&"), u8("\u00A0"), u8("\u2003"), u8("x")}) {
        const auto result = searchOne(makeItem("a" + other + "b"), "b", SearchMode::substring);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->score, 10000 - 2) << "U+" << std::hex << int(other.front().unicode());
    }
}

TEST(SearchIndexTests, BlankQueryListsEveryItemInIndexOrder) {
    const SearchIndex index({makeItem("b"), makeItem("a", {}, true), makeItem("")});
    for (const QString& query : {u8(""), u8("   "), u8("\t \u3000\u00A0")}) {
        const QList<SearchResult> results = index.search(query, SearchMode::fuzzy);
        EXPECT_EQ(titlesOf(results), (QList<QString>{"b", "a", ""}));
        for (const SearchResult& result : results) {
            EXPECT_EQ(result.score, 0);
            EXPECT_TRUE(result.titleRanges.isEmpty());
        }
    }
}

TEST(SearchIndexTests, LineBreaksStayInTheQuery) {
    const SearchIndex index({makeItem("abc"), makeItem("abc\ndef"), makeItem("x", "abc\nz")});
    const QList<SearchResult> results = index.search("abc\n", SearchMode::substring);
    ASSERT_EQ(titlesOf(results), (QList<QString>{"abc\ndef", "x"}));
    EXPECT_EQ(results[0].titleRanges, (Ranges{{0, 4}}));
    EXPECT_EQ(results[1].score, -1000000);
}

TEST(SearchIndexTests, SearchTextKeepsItemsAfterTitleMatches) {
    const SearchIndex index({
        makeItem("zzz", "the needle is here"), // search text only
        makeItem("ne", "needle"),              // title shorter than the needle
        makeItem("a needle", ""),              // title match
        makeItem("", "needle"),                // empty title
        makeItem("other", ""),                 // empty search text contains nothing
        makeItem("other", "Needle"),           // search texts are not folded again
        makeItem("noodle", "needles"),         // fuzzy-only title match would outrank text
    });
    const QList<SearchResult> results = index.search("Needle", SearchMode::substring);
    EXPECT_EQ(titlesOf(results), (QList<QString>{"a needle", "zzz", "ne", "", "noodle"}));
    for (qsizetype i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i].score, -1000000);
        EXPECT_TRUE(results[i].titleRanges.isEmpty());
    }
}

TEST(SearchIndexTests, PinnedItemsComeFirstThenScoreThenIndexOrder) {
    const SearchIndex index({
        makeItem("x report one"),            // 10080 - 2 - 1
        makeItem("nothing", "report", true), // pinned, search text only
        makeItem("y report two"),            // ties with the first
        makeItem("report"),                  // best unpinned
        makeItem("my report", {}, true),     // pinned title match
        makeItem("r-e-p-o-r-t"),             // fuzzy only
    });
    const QList<SearchResult> fuzzy = index.search("report", SearchMode::fuzzy);
    EXPECT_EQ(titlesOf(fuzzy), (QList<QString>{"my report", "nothing", "report", "x report one",
                                               "y report two", "r-e-p-o-r-t"}));
    const QList<SearchResult> substring = index.search("report", SearchMode::substring);
    EXPECT_EQ(titlesOf(substring),
              (QList<QString>{"my report", "nothing", "report", "x report one", "y report two"}));
}

TEST(SearchIndexTests, QueryThatFoldsToNothingMatchesNothing) {
    const SearchIndex index({makeItem(u8("\u0301"), u8("\u0301")), makeItem("e", "anything")});
    EXPECT_TRUE(index.search(u8("\u0301"), SearchMode::fuzzy).isEmpty());
}

TEST(SearchIndexTests, LongSearchTextsAreSearchedToTheEnd) {
    QString text(10000, QChar('e'));
    const QString atEnd = text + "abc";
    QString nearMiss = text + "abd";
    nearMiss[5000] = 'a';
    const SearchIndex index({makeItem("1", atEnd), makeItem("2", nearMiss),
                             makeItem("3", u8("x\U0001F600abc")), makeItem("4", "ab")});
    EXPECT_EQ(titlesOf(index.search("abc", SearchMode::substring)), (QList<QString>{"1", "3"}));
    EXPECT_EQ(titlesOf(index.search(u8("\U0001F600"), SearchMode::substring)),
              (QList<QString>{"3"}));
    EXPECT_EQ(titlesOf(index.search("e", SearchMode::substring)), (QList<QString>{"1", "2"}));
}

// Two letters give partial matches at every offset, across the blocks the text scan works in.
TEST(SearchIndexTests, SearchTextContainmentFindsEveryOffset) {
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        for (unsigned i = random() % 41; i > 0; --i) {
            text += random() % 3 == 0 ? 'b' : 'a';
        }
        QString needle;
        for (unsigned i = 1 + random() % 6; i > 0; --i) {
            needle += random() % 3 == 0 ? 'b' : 'a';
        }
        const bool found =
            !SearchIndex({makeItem("-", text)}).search(needle, SearchMode::fuzzy).isEmpty();
        ASSERT_EQ(found, text.contains(needle))
            << text.toStdString() << " / " << needle.toStdString();
    }
}

TEST(SearchIndexTests, CountsAndListsItsItems) {
    EXPECT_TRUE(SearchIndex().isEmpty());
    EXPECT_TRUE(SearchIndex(QList<ClipItem>{}).search("a", SearchMode::fuzzy).isEmpty());
    const QList<ClipItem> items{makeItem("b"), makeItem("a")};
    const SearchIndex index(items);
    EXPECT_EQ(index.count(), 2);
    EXPECT_FALSE(index.isEmpty());
    EXPECT_EQ(index.allItems(), items);
}

// Items put in and taken out one at a time (the popup after each copy, past the point where the
// removed titles' space is reclaimed) search as an index built from the same list.
TEST(SearchIndexTests, PutInAndTakenOutOneAtATimeSearchesAsBuiltWhole) {
    QList<ClipItem> list;
    for (int i = 0; i < 20; ++i) {
        list.append(makeItem(QStringLiteral("Item %1 needleCase").arg(i)));
    }
    SearchIndex index(list);
    for (int i = 0; i < 60; ++i) {
        const ClipItem added =
            makeItem(i % 3 == 0 ? QString() : QStringLiteral("copy %1 Needle_x").arg(i));
        const qsizetype at = i % 4 == 0 ? list.size() / 2 : 0;
        index.insert(at, added);
        list.insert(at, added);
        const qsizetype out = i % 5 == 0 ? 3 : list.size() - 1;
        index.remove(out);
        list.removeAt(out);
        ASSERT_EQ(index, SearchIndex(list)) << "after change " << i;
    }
    for (const auto mode : {SearchMode::substring, SearchMode::fuzzy}) {
        EXPECT_EQ(index.search(QStringLiteral("needle"), mode),
                  SearchIndex(list).search(QStringLiteral("needle"), mode));
        EXPECT_EQ(index.search(QStringLiteral("nc"), mode),
                  SearchIndex(list).search(QStringLiteral("nc"), mode));
    }
}
