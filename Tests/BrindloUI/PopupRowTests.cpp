// What the rows and the result area show: titles and their emphasis, accessibility texts,
// badges, section headers, context menus and the empty states.
#include "BrindloUI/PopupResultList.hpp"
#include "BrindloUI/PopupRow.hpp"
#include "BrindloUI/PopupViewModel.hpp"
#include "Support/ClipItems.hpp"

#include <gtest/gtest.h>

namespace brindlo {
namespace {

using test::makeItem;

// Checks PopupRow's static formatting helpers and PopupResultList's section, menu and empty-state
// functions by calling them directly, without showing any widget. Items come from makeItem, or
// from a PopupViewModel after fill. The title test is table-driven: each row wraps a title and its
// scalar ranges in a SearchResult and hands it to highlightedTitle. The test then compares the
// shown text, and the substrings that emphasized reads back, with the row's expectations. The
// model-based tests depend on call order, because fill, setQuery and setCategory each change what
// the helpers report.
QStringList emphasized(const PopupRow::Title& title) {
    QStringList parts;
    for (const auto& run : title.emphasized) {
        // Each run is cut from the shown text with QString::mid, so start and length must be
        // UTF-16 offsets into the shown text. In the astral case, scalar range {1, 2} of "a😀b"
        // must come back as mid(1, 2), the two code units of the emoji.
        parts.append(title.text.mid(run.start, run.length));
    }
    return parts;
}

TEST(PopupRowTest, TitlesAreCutByCharactersAndEmphasisedByScalarRanges) {
    // Ranges are half-open scalar intervals: {0, 1} and {6, 11} of "hello world" give "h" and
    // "world". A range is dropped, not clamped, when either bound falls outside the title's
    // scalars or past the cut: {2, 9} on three scalars gives nothing, and {85, 90} past an
    // 80-character cut gives nothing.
    const struct {
        const char* name;
        QString title;
        qsizetype length;
        QList<ScalarRange> ranges;
        QString shown;
        QStringList bold;
    } cases[] = {
        {"whole title", "hello", 80, {{0, 5}}, "hello", {"hello"}},
        {"two ranges", "hello world", 80, {{0, 1}, {6, 11}}, "hello world", {"h", "world"}},
        {"empty title", "", 80, {}, "(empty)", {}},
        {"past the cut", QString(100, 'x'), 80, {{85, 90}}, QString(80, 'x') + "\u2026", {}},
        {"inside the cut", QString(100, 'x'), 80, {{0, 2}}, QString(80, 'x') + "\u2026", {"xx"}},
        {"negative bound skipped", "abc", 80, {{-1, 2}, {1, 2}}, "abc", {"b"}},
        {"beyond the scalars skipped", "abc", 80, {{2, 9}}, "abc", {}},
        // An emoji is two UTF-16 units and one scalar; a flag is two scalars and one character.
        {"astral scalar", "a\U0001F600b", 80, {{1, 2}}, "a\U0001F600b", {"\U0001F600"}},
        {"grapheme of two scalars",
         "\U0001F1E9\U0001F1EAx",
         80,
         {{2, 3}},
         "\U0001F1E9\U0001F1EAx",
         {"x"}},
        {"cut counts characters",
         "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7z",
         1,
         {},
         "\U0001F1E9\U0001F1EA\u2026",
         {}},
        // Direction controls would reorder the row; they show, one for one, emphasis in place.
        {"override", "\u202Egnp.exe", 80, {{5, 8}}, "\uFFFDgnp.exe", {"exe"}},
        {"embeddings and isolates",
         "\u202Aa\u202B\u202C\u202Db\u2066\u2067c\u2068\u2069",
         80,
         {},
         "\uFFFDa\uFFFD\uFFFD\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD",
         {}},
        {"right-to-left script and marks kept",
         "\u05E9\u05DC\u05D5\u05DD abc\u200F",
         80,
         {},
         "\u05E9\u05DC\u05D5\u05DD abc\u200F",
         {}},
    };
    // Every case gets a fresh item, so no emphasis or cut carries over from the previous row.
    for (const auto& c : cases) {
        SearchResult result{makeItem(c.title), 0, c.ranges};
        // The cut length is passed in directly, not read from a model, so the one-character case
        // can cut after the first flag. That flag is two scalars and four UTF-16 units, and the
        // cut appends U+2026 after it.
        const auto title = PopupRow::highlightedTitle(result, c.length);
        EXPECT_EQ(title.text, c.shown) << c.name;
        EXPECT_EQ(emphasized(title), c.bold) << c.name;
    }
}

// The accessibility label is "kind: title", using the ClipKind enumerator's spelling. It gets
// "Pinned. " in front for pins and " from App" at the end when a source app is set. The
// 120-character title is kept whole here, unlike the cut applied by highlightedTitle.
TEST(PopupRowTest, AccessibilityLabelsAndBadges) {
    ClipItem empty = makeItem("");
    EXPECT_EQ(PopupRow::accessibilityLabel(empty), "text: (empty)");
    ClipItem picture = makeItem(QString(120, 'p'), {.kind = ClipKind::image, .pinned = true});
    picture.sourceAppName = "Preview";
    EXPECT_EQ(PopupRow::accessibilityLabel(picture),
              "Pinned. image: " + QString(120, 'p') + " from Preview");
    EXPECT_EQ(PopupRow::accessibilityLabel(makeItem("x", {.kind = ClipKind::fileURLs})),
              "fileURLs: x");
    // Badges take a zero-based row: rows 0 to 8 get Ctrl+1 to Ctrl+9, and row 9 onward gets an
    // empty string.
    EXPECT_EQ(PopupRow::badge(0), "Ctrl+1");
    EXPECT_EQ(PopupRow::badge(8), "Ctrl+9");
    EXPECT_EQ(PopupRow::badge(9), "");
    EXPECT_EQ(PopupRow::symbolName(ClipKind::richText), "textformat");
}

// A header appears only where a section starts: "Pinned" on row 0 when that row is pinned, and
// "Recent" on the first unpinned row after the pins. Every other row gets nullopt.
TEST(PopupResultListTest, SectionHeadersMarkPinsAndTheRest) {
    PopupViewModel model;
    model.fill({makeItem("p1", {.pinned = true}), makeItem("p2", {.pinned = true}), makeItem("r1"),
                makeItem("r2"), makeItem("r3")});
    EXPECT_EQ(PopupResultList::sectionHeader(model, 0), "Pinned");
    EXPECT_EQ(PopupResultList::sectionHeader(model, 1), std::nullopt);
    EXPECT_EQ(PopupResultList::sectionHeader(model, 2), "Recent");
    EXPECT_EQ(PopupResultList::sectionHeader(model, 3), std::nullopt);
    model.setQuery("p");
    // A query of only blanks is no search, so the headers return to the unfiltered labels.
    model.setQuery(" ");
    EXPECT_EQ(PopupResultList::sectionHeader(model, 2), "Recent");
    model.setQuery("r");
    // The query set before fill still applies after it, and during a search the unpinned section
    // is labelled "Other matches".
    model.fill({makeItem("pr", {.pinned = true}), makeItem("r1")});
    EXPECT_EQ(PopupResultList::sectionHeader(model, 1), "Other matches");

    model.setQuery("");
    // A pin that follows an unpinned row opens no section, because the pinned section only counts
    // leading pins.
    model.fill({makeItem("a"), makeItem("b", {.pinned = true})});
    EXPECT_EQ(PopupResultList::sectionHeader(model, 0), std::nullopt);
    EXPECT_EQ(PopupResultList::sectionHeader(model, 1), std::nullopt);
    model.fill({makeItem("only pin", {.pinned = true})});
    EXPECT_EQ(PopupResultList::sectionHeader(model, 0), "Pinned");
}

TEST(PopupResultListTest, ContextMenusOfUnpinnedAndPinnedRows) {
    // Separators are entries with an empty title; the lambda writes them as "-" so the whole menu
    // compares as one list.
    const auto titles = [](const ClipItem& item) {
        QStringList list;
        for (const auto& entry : PopupResultList::contextMenu(item)) {
            list.append(entry.title.isEmpty() ? "-" : entry.title);
        }
        return list;
    };
    EXPECT_EQ(titles(makeItem("a")), QStringList({"Pin", "-", "Paste", "-", "Delete"}));
    // Only pinned items get Move Up and Move Down, and Unpin takes the place of Pin.
    EXPECT_EQ(titles(makeItem("a", {.pinned = true})),
              QStringList({"Unpin", "Move Up", "Move Down", "-", "Paste", "-", "Delete"}));
    EXPECT_TRUE(PopupResultList::contextMenu(makeItem("a")).last().isDestructive);
}

// The empty state depends on three inputs. With no items and no query it asks for a first copy. In
// a tab with no items and a blank query it names the tab and the arrow key. With a real query it
// says "No matches".
TEST(PopupResultListTest, TheThreeEmptyStates) {
    PopupViewModel model;
    auto state = PopupResultList::emptyState(model);
    EXPECT_EQ(state.headline, "Nothing copied yet");
    EXPECT_EQ(state.message, "Copy something and it'll show up here.");
    EXPECT_EQ(state.symbolName, "doc.on.clipboard");
    model.setCategory(ClipCategory::images);
    model.setQuery("   ");
    state = PopupResultList::emptyState(model);
    EXPECT_EQ(state.headline, "No images yet");
    EXPECT_EQ(state.message, "Copy an image and it'll show up here. Press \u2192 for text.");
    EXPECT_FALSE(state.centersMessage);
    model.setQuery(" cat ");
    state = PopupResultList::emptyState(model);
    EXPECT_EQ(state.headline, "No matches");
    // The query is quoted as typed, spaces included, even though the test for a search trims it.
    EXPECT_EQ(state.message, "Nothing in images matches \u201C cat \u201D.");
    EXPECT_EQ(state.symbolName, "magnifyingglass");
    EXPECT_TRUE(state.centersMessage);
}

} // namespace
} // namespace brindlo
