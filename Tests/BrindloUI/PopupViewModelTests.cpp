// The popup's state without a window: filtering, counts, selection memory per tab, sort order.
#include "BrindloUI/PopupViewModel.hpp"
#include "Support/ClipItems.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

using test::makeItem;

// Exercises PopupViewModel without any view. fill supplies the whole history, and the model
// derives from it the rows for the current tab and query, the per-tab counts, the selection and
// each tab's remembered item. The fixture fills four text items followed by two images, and titles
// lists the result titles in order. Some tests attach QSignalSpy or connect lambdas, to check that
// writing an unchanged value emits nothing and that a refilter emits its signals in a fixed order.
QStringList titles(const PopupViewModel& model) {
    QStringList list;
    for (const auto& result : model.results()) {
        list.append(result.item.title);
    }
    return list;
}

struct Fixture {
    PopupViewModel model;
    // The text items sit at indices 0 to 3 and the images at 4 and 5; later tests index into this
    // list.
    QList<ClipItem> items{makeItem("alpha"),
                          makeItem("beta"),
                          makeItem("gamma"),
                          makeItem("delta"),
                          makeItem("photo one", {.kind = ClipKind::image}),
                          makeItem("photo two", {.kind = ClipKind::image})};
    Fixture() { model.fill(items); }
};

TEST(PopupViewModelTest, StartsEmptyWithTheDefaultSettings) {
    PopupViewModel model;
    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_TRUE(model.results().isEmpty());
    EXPECT_EQ(model.category(), ClipCategory::text);
    EXPECT_EQ(model.selectedIndex(), std::nullopt);
    EXPECT_EQ(model.searchMode(), SearchMode::fuzzy);
    EXPECT_EQ(model.sortOrder(), HistorySortOrder::lastUsed);
    EXPECT_EQ(model.titleDisplayLength(), 80);
    EXPECT_EQ(model.imagePreviewHeight(), 40.0);
    EXPECT_FALSE(model.isSearchFocused());
    EXPECT_FALSE(model.isSearching());
}

TEST(PopupViewModelTest, FillingFiltersByTabAndSelectsTheFirstRow) {
    Fixture f;
    // Only the current tab's items become results, and they keep the order fill gave them.
    EXPECT_EQ(titles(f.model), QStringList({"alpha", "beta", "gamma", "delta"}));
    EXPECT_EQ(f.model.count(ClipCategory::text), 4);
    EXPECT_EQ(f.model.count(ClipCategory::images), 2);
    EXPECT_EQ(f.model.selectedIndex(), 0);
}

TEST(PopupViewModelTest, TheSelectionFollowsItsItemThroughQueriesElseFallsToRowZero) {
    Fixture f;
    f.model.setSelectedIndex(2); // gamma
    // The rows are unchanged, so gamma stays selected at row 2. After "del" gamma drops out and
    // the selection falls to row 0, which is then delta.
    f.model.setQuery("a");       // every text title holds an a
    ASSERT_TRUE(f.model.selectedItem());
    EXPECT_EQ(f.model.selectedItem()->title, "gamma");
    f.model.setQuery("del");
    EXPECT_EQ(f.model.selectedIndex(), 0);
    EXPECT_EQ(f.model.selectedItem()->title, "delta");
}

TEST(PopupViewModelTest, CountsFollowTheQueryWhicheverTabIsShown) {
    Fixture f;
    // No text title contains an o, but both photos do. Counts for tabs that are not shown are
    // computed under the same query.
    f.model.setQuery("o");
    EXPECT_EQ(f.model.count(ClipCategory::text), 0);
    EXPECT_EQ(f.model.count(ClipCategory::images), 2);
    f.model.setQuery("photo one");
    EXPECT_EQ(f.model.count(ClipCategory::images), 1);
    // The query matches only in the hidden images tab, so the text tab has no rows and nothing is
    // selected.
    EXPECT_TRUE(f.model.results().isEmpty());
    EXPECT_EQ(f.model.selectedIndex(), std::nullopt);
}

TEST(PopupViewModelTest, EachTabRemembersItsSelection) {
    Fixture f;
    f.model.setSelectedIndex(3);
    f.model.setCategory(ClipCategory::images);
    // A tab seen for the first time selects row 0; returning to text brings back delta from row 3.
    EXPECT_EQ(f.model.selectedIndex(), 0); // never visited
    EXPECT_EQ(f.model.selectedItem()->title, "photo one");
    f.model.setCategory(ClipCategory::text);
    EXPECT_EQ(f.model.selectedItem()->title, "delta");

    // The remembered item deleted meanwhile: row 0.
    f.model.setCategory(ClipCategory::images);
    QList<ClipItem> rest = f.items;
    rest.removeAt(3);
    // Delta is removed while the images tab is shown, so the text tab's memory points at a missing
    // item and falls back to row 0.
    f.model.fill(rest);
    f.model.setCategory(ClipCategory::text);
    EXPECT_EQ(f.model.selectedIndex(), 0);
}

TEST(PopupViewModelTest, LeavingATabWithoutSelectionKeepsItsOldMemory) {
    Fixture f;
    f.model.setSelectedIndex(1);
    f.model.setCategory(ClipCategory::images);
    f.model.setCategory(ClipCategory::text);
    f.model.setSelectedIndex(std::nullopt);
    f.model.setCategory(ClipCategory::images);
    // selectionByCategory maps each tab to an item id. Leaving a tab with nothing selected keeps
    // the id stored earlier, which is beta's.
    EXPECT_EQ(f.model.selectionByCategory().at(ClipCategory::text), f.items[1].id);
}

TEST(PopupViewModelTest, WritingTheSameValueAgainChangesNothing) {
    Fixture f;
    f.model.setQuery("a");
    // The spies are attached after the first setQuery, so only the repeated writes below are
    // counted.
    QSignalSpy results(&f.model, &PopupViewModel::resultsChanged);
    QSignalSpy items(&f.model, &PopupViewModel::itemsChanged);
    f.model.setQuery("a");
    f.model.setCategory(ClipCategory::text);
    f.model.setSearchMode(SearchMode::fuzzy);
    f.model.setSortOrder(HistorySortOrder::lastUsed);
    EXPECT_EQ(results.count(), 0);
    EXPECT_EQ(items.count(), 0);
    f.model.setSortOrder(HistorySortOrder::firstCopied);
    // A new sort order re-emits itemsChanged and resultsChanged once each, even though the rows
    // come out the same.
    EXPECT_EQ(items.count(), 1); // the same list written again
    EXPECT_EQ(results.count(), 1);
}

TEST(PopupViewModelTest, RefilterNotifiesCountsThenResultsThenSelection) {
    Fixture f;
    QStringList order;
    QObject::connect(&f.model, &PopupViewModel::countsChanged, [&] { order << "counts"; });
    QObject::connect(&f.model, &PopupViewModel::resultsChanged, [&] { order << "results"; });
    QObject::connect(&f.model, &PopupViewModel::selectedIndexChanged,
                     [&] { order << "selectedIndex"; });
    f.model.setSelectedIndex(3);
    order.clear();
    f.model.setQuery("al");
    // Counts and results are updated before selectedIndexChanged, so a handler of the selection
    // signal sees the new rows.
    EXPECT_EQ(order, QStringList({"counts", "results", "selectedIndex"}));
}

TEST(PopupViewModelTest, SelectionMovesClampAndKeepTheirFocusRules) {
    Fixture f;
    f.model.setSearchFocused(true);
    // Moving up from the field clamps at row 0 and hands focus to the list. A step of 10 clamps to
    // the last text row, 3.
    f.model.moveSelection(-1);
    EXPECT_EQ(f.model.selectedIndex(), 0);
    EXPECT_FALSE(f.model.isSearchFocused());
    f.model.moveSelection(10);
    EXPECT_EQ(f.model.selectedIndex(), 3);

    f.model.setSearchFocused(true);
    f.model.selectLast();
    // selectLast changes the row but leaves the focus in the search field.
    EXPECT_TRUE(f.model.isSearchFocused());

    // The argument to selectItem is not a row: 2 selects row 1, while 0 and 5 find no text row and
    // return false without touching the selection.
    EXPECT_FALSE(f.model.selectItem(0));
    EXPECT_FALSE(f.model.selectItem(5));
    EXPECT_EQ(f.model.selectedIndex(), 3);
    EXPECT_TRUE(f.model.selectItem(2));
    EXPECT_EQ(f.model.selectedIndex(), 1);

    f.model.setQuery("zzzz");
    f.model.setSearchFocused(true);
    // With no rows, moving or jumping selects nothing and the focus stays in the field.
    f.model.moveSelection(1);
    EXPECT_TRUE(f.model.isSearchFocused());
    EXPECT_EQ(f.model.selectedIndex(), std::nullopt);
    f.model.selectLast();
    EXPECT_EQ(f.model.selectedIndex(), std::nullopt);
}

TEST(PopupViewModelTest, SelectAfterRemovalClampsToTheRows) {
    PopupViewModel model;
    model.fill({makeItem("a"), makeItem("b"), makeItem("c")});
    // Asking for row 5 of three rows clamps to 2; with no rows the result is nullopt.
    model.selectAfterRemoval(5);
    EXPECT_EQ(model.selectedIndex(), 2);
    model.fill({});
    model.selectAfterRemoval(0);
    EXPECT_EQ(model.selectedIndex(), std::nullopt);
}

TEST(PopupViewModelTest, BlanksAreNotASearchButLineBreaksAre) {
    PopupViewModel model;
    const struct {
        QString query;
        bool searching;
    } cases[] = {{"", false},
                 {"  \t ", false},
                 {" a ", true},
                 {"\n", true},
                 // Every space a search trims: no-break, ideographic (an input method's space
                 // bar), em space, narrow no-break.
                 {QString::fromUtf8("\u00A0"), false},
                 {QString::fromUtf8("\u3000\u3000"), false},
                 {QString::fromUtf8(" \u2003\u202F\t"), false},
                 {QString::fromUtf8("\u3000a"), true}};
    // One model is reused across all cases, so each case's setQuery also replaces the previous
    // query.
    for (const auto& c : cases) {
        model.setQuery(c.query);
        EXPECT_EQ(model.isSearching(), c.searching) << qPrintable(c.query);
    }
}

TEST(PopupViewModelTest, PinnedCountStopsAtTheFirstUnpinnedRow) {
    PopupViewModel model;
    model.fill({makeItem("a"), makeItem("b", {.pinned = true})});
    // Only a run of pins at the top is counted; the pin after "a" counts for nothing.
    EXPECT_EQ(model.pinnedCount(), 0);
    model.fill({makeItem("a", {.pinned = true}), makeItem("b", {.pinned = true})});
    EXPECT_EQ(model.pinnedCount(), 2);
}

TEST(PopupViewModelTest, FirstCopiedKeepsPinsFirstAndOrdersTheRestByCreation) {
    PopupViewModel model;
    // In the store's order: pins, then by last use.
    const QList<ClipItem> stored{makeItem("pin b", {.pinned = true, .created = 5}),
                                 makeItem("pin a", {.pinned = true, .created = 50}),
                                 makeItem("old but used now", {.created = 1}),
                                 makeItem("new", {.created = 30}),
                                 makeItem("middle", {.created = 20}),
                                 makeItem("middle twin", {.created = 20})};
    // The sort order is set before fill, and fill applies it.
    model.setSortOrder(HistorySortOrder::firstCopied);
    model.fill(stored);
    // Pins keep the store's order (created 5 before 50), while the rest go newest first: 30, then
    // the two 20s in store order, then 1. Switching back to lastUsed restores the store's order.
    EXPECT_EQ(titles(model),
              QStringList({"pin b", "pin a", "new", "middle", "middle twin", "old but used now"}));
    model.setSortOrder(HistorySortOrder::lastUsed);
    EXPECT_EQ(titles(model).at(2), "old but used now");
}

} // namespace
} // namespace brindlo
