// The popup's view without a display: the search field's own keys, focus and the legend's
// fade, the clear button, tabs, clicks and the result model's consistency.
#include "BrindloPlatform/MemoryPopupWindowSystem.hpp"
#include "BrindloUI/KeyCap.hpp"
#include "BrindloUI/PopupCategoryTab.hpp"
#include "BrindloUI/PopupKeyLegend.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "BrindloUI/PopupSearchField.hpp"
#include "BrindloUI/PopupView.hpp"
#include "BrindloUI/PopupViewModel.hpp"
#include "BrindloUI/UIStyle.hpp"
#include "Support/ClipItems.hpp"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

using test::makeItem;

// Drives PopupView and its parts offscreen, along with PopupKeyLegend, UIStyle and PopupPanel. The
// fixture connects the view to a model through callbacks that record strings in calls, so tests
// assert which commands left the view. It then fills one pinned item, two text items and one
// image, and shows and activates the view. press sends keys straight to the search field. Tests
// mix direct model writes with simulated input, and use qWaitFor where an animation or a deferred
// refilter has to finish first.
QLabel* labelWithText(const QWidget& root, const QString& text) {
    // Returns the first descendant label whose text matches exactly, or nullptr when none does.
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

struct Fixture {
    PopupViewModel model;
    QStringList calls;
    // After the model and an empty second argument come the activate, dismiss, pin, move and
    // delete callbacks, each appending a line to calls. Move also records the step it was given.
    PopupView view{&model,
                   {},
                   [this](const ClipItem& item) { calls << "activate " + item.title; },
                   [this] { calls << "dismiss"; },
                   [this](const ClipItem& item) { calls << "pin " + item.title; },
                   [this](const ClipItem& item, int step) {
                       calls << QStringLiteral("move %1 %2").arg(item.title).arg(step);
                   },
                   [this](const ClipItem& item) { calls << "delete " + item.title; }};
    Fixture() {
        // The last field marks hints that act on the list; those are the hints that fade while the
        // field has focus.
        model.setShortcutHints(
            {{"move", {"\u2191", "\u2193"}, "Move", false}, {"togglePin", {"P"}, "Pin", true}});
        model.fill({makeItem("pinned", {.pinned = true}), makeItem("alpha"), makeItem("beta"),
                    makeItem("picture", {.kind = ClipKind::image})});
        view.resize(420, 480);
        view.show();
        QApplication::setActiveWindow(&view);
    }
    // A key pressed in the search field, as the focused widget receives it.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys always go to the search field, whatever the model's focus says, so the Escape tests
        // reach the field even when search focus is off.
        QTest::keyClick(view.searchField(), Qt::Key(key), modifiers);
    }
};

TEST(PopupViewTest, TheSearchFieldsKeysActOnTheModelAndNeverReachTheText) {
    Fixture f;
    f.model.setSearchFocused(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.searchField()->hasFocus(); }, 1000));
    f.view.searchField()->setText("a");
    // Left and Right switch tabs and clamp at the last one, and the text cursor stays where it
    // was.
    f.press(Qt::Key_Right);
    EXPECT_EQ(f.model.category(), ClipCategory::images);
    f.press(Qt::Key_Right); // the last tab stays
    EXPECT_EQ(f.model.category(), ClipCategory::images);
    f.press(Qt::Key_Left);
    EXPECT_EQ(f.model.category(), ClipCategory::text);
    EXPECT_EQ(f.view.searchField()->cursorPosition(), 1);

    f.view.searchField()->clear();
    f.model.setSelectedIndex(0);
    f.model.setSearchFocused(true);
    f.press(Qt::Key_Down, Qt::ShiftModifier); // like Down; takes the focus to the list
    EXPECT_EQ(f.model.selectedIndex(), 1);
    EXPECT_FALSE(f.model.isSearchFocused());

    f.model.setSearchFocused(true);
    // Row 1 is unpinned, so Alt+Up is consumed and no callback runs.
    f.press(Qt::Key_Up, Qt::AltModifier); // an unpinned row: consumed, nothing happens
    EXPECT_TRUE(f.calls.isEmpty());
    f.press(Qt::Key_Home);
    EXPECT_EQ(f.model.selectedIndex(), 0);
    EXPECT_TRUE(f.model.isSearchFocused());
    f.press(Qt::Key_Down, Qt::AltModifier); // the pinned row moves down
    // Home keeps the focus in the field; Alt+Down on the pinned row sends a move with step 1.
    EXPECT_EQ(f.calls, QStringList({"move pinned 1"}));

    f.model.setSearchFocused(true);
    f.press(Qt::Key_End);
    // With three text rows, End selects row 2, and Return activates beta.
    EXPECT_EQ(f.model.selectedIndex(), 2);
    f.press(Qt::Key_Return);
    EXPECT_EQ(f.calls.last(), "activate beta");
    f.press(Qt::Key_Escape); // first only the focus goes
    EXPECT_FALSE(f.model.isSearchFocused());
    EXPECT_NE(f.calls.last(), "dismiss");
}

TEST(PopupViewTest, EscapeInTheFieldWithoutFocusDismissesAndHomeOnNoRowsSelectsNone) {
    Fixture f;
    f.model.setSearchFocused(true);
    f.view.searchField()->setText("zzzz");
    // With no rows, Home selects nothing and Return is consumed without a callback; Escape
    // dismisses only once the field has lost focus.
    f.press(Qt::Key_Home);
    EXPECT_EQ(f.model.selectedIndex(), std::nullopt);
    f.press(Qt::Key_Return); // no selection: consumed, nothing
    EXPECT_TRUE(f.calls.isEmpty());
    f.model.setSearchFocused(false);
    f.press(Qt::Key_Escape);
    EXPECT_EQ(f.calls, QStringList{"dismiss"});
}

TEST(PopupViewTest, TheTrailingPartOfTheSearchField) {
    Fixture f;
    // The view's first QToolButton is the clear button, and its first KeyCap is the Ctrl+F hint.
    auto clear = f.view.findChild<QToolButton*>();
    auto hint = f.view.findChildren<KeyCap*>().first();
    ASSERT_EQ(hint->label(), "Ctrl+F");
    // The cap, the arrows and the count repeat what the field, tabs and list say already.
    for (QWidget* decoration : std::initializer_list<QWidget*>{hint, labelWithText(f.view, "← →"),
                                                               labelWithText(f.view, "3 items")}) {
        ASSERT_TRUE(decoration);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(decoration);
        EXPECT_TRUE(accessible->state().invisible);
        EXPECT_EQ(accessible->text(QAccessible::Name), "");
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.view.searchField())->text(QAccessible::Name),
              "Search");
    // Encodes which trailing widgets are visible: "hint" when unfocused with no search, nothing
    // when focused with no search, and "clear" during a search.
    const auto state = [&] {
        return QStringLiteral("%1%2")
            .arg(clear->isVisible() ? "clear" : "")
            .arg(hint->isVisible() ? "hint" : "");
    };
    EXPECT_EQ(state(), "hint");
    f.model.setQuery("  ");
    EXPECT_EQ(state(), "hint"); // blanks are no search
    f.model.setSearchFocused(true);
    EXPECT_EQ(state(), "");
    f.model.setQuery("al");
    EXPECT_EQ(state(), "clear");
    EXPECT_EQ(clear->accessibleName(), "Clear search");
    // The click empties both the model's query and the field's own text.
    clear->click();
    EXPECT_EQ(f.model.query(), "");
    EXPECT_EQ(f.view.searchField()->text(), "");
}

TEST(PopupViewTest, LegendHintsThatNeedTheListFadeWhileTheFieldHasFocus) {
    Fixture f;
    // One opacity per hint, in order. The accessible name joins each hint as "keys label" with ",
    // " between hints.
    EXPECT_EQ(f.view.keyLegend()->hintOpacities(), QList<qreal>({1.0, 1.0}));
    EXPECT_EQ(f.view.keyLegend()->accessibleName(), "\u2191 \u2193 Move, P Pin");
    f.model.setSearchFocused(true);
    // Faded by an animation, not at once.
    EXPECT_GT(f.view.keyLegend()->hintOpacities()[1], 0.35);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.view.keyLegend()->hintOpacities()[1] == 0.35; }, 1000));
    // Only the list hint fades, down to 0.35; the move hint stays at 1.0 and the list hint returns
    // to 1.0 when focus leaves.
    EXPECT_EQ(f.view.keyLegend()->hintOpacities()[0], 1.0);
    f.model.setSearchFocused(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.view.keyLegend()->hintOpacities()[1] == 1.0; }, 1000));
}

TEST(PopupViewTest, LegendKeepsTheWholeCountAndDropsTheLastHintsThatDoNotFit) {
    QWidget host; // as in the popup: placed by its parent, not sized by its own layout
    PopupKeyLegend legend(&host);
    QFont large = legend.font();
    // The font is scaled by 1.6 so four hints and the count no longer fit in 200 pixels.
    large.setPointSizeF(large.pointSizeF() * 1.6);
    legend.setFont(large);
    legend.setHints({{"move", {"\u2191", "\u2193"}, "Move", false},
                     {"paste", {"Return"}, "Paste", false},
                     {"togglePin", {"P"}, "Pin", true},
                     {"deleteItem", {"D", "Del"}, "Delete", true}},
                    false);
    legend.setItemCount(1234);
    // Direct children that are not labels are taken as the hints, matched by position to the parts
    // of the accessible name. The count label is skipped.
    const auto shown = [&legend] {
        QStringList names;
        const QStringList all = legend.accessibleName().split(", ");
        const QList<QWidget*> widgets = legend.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        int hint = 0;
        for (QWidget* widget : widgets) {
            if (qobject_cast<QLabel*>(widget)) {
                continue; // the count
            }
            if (widget->isVisibleTo(&legend)) {
                names.append(all.value(hint));
            }
            ++hint;
        }
        return names;
    };
    QLabel* count = labelWithText(legend, "1234 items");
    ASSERT_TRUE(count);
    for (const int width : {200, 2000}) {
        host.resize(width, 100);
        // The host has no layout, so the legend is placed by hand at its preferred height.
        legend.setGeometry(0, 0, width, legend.sizeHint().height());
        host.show();
        QCoreApplication::processEvents();
        // At both widths the count label is never narrower than its size hint; hints are dropped
        // instead.
        EXPECT_GE(count->width(), count->sizeHint().width()) << width;
        const QStringList names = shown();
        // From the first hint on, without gaps.
        EXPECT_EQ(names, legend.accessibleName().split(", ").mid(0, names.size())) << width;
        if (width == 2000) {
            EXPECT_EQ(names.size(), 4);
        } else {
            EXPECT_LT(names.size(), 4) << width;
        }
    }
}

TEST(PopupViewTest, TabsCountsStatusAndEmptyState) {
    Fixture f;
    const auto tabs = f.view.tabs();
    ASSERT_EQ(tabs.size(), 2);
    // Tab names read "label, N items" and use "item" for one.
    EXPECT_EQ(tabs[0]->accessibleName(), "Text, 3 items");
    EXPECT_EQ(tabs[1]->accessibleName(), "Images, 1 item");
    tabs[1]->click();
    EXPECT_EQ(f.model.category(), ClipCategory::images);
    tabs[1]->click(); // the same tab again changes nothing
    EXPECT_EQ(f.model.category(), ClipCategory::images);
    // With "alp" the text tab counts 1, while the images tab being shown has no match, so the
    // stack shows the empty state.
    f.model.setQuery("alp");
    EXPECT_EQ(tabs[0]->accessibleName(), "Text, 1 item");
    auto area = f.view.findChild<QStackedWidget*>();
    EXPECT_EQ(area->currentWidget(), f.view.emptyState());
    f.model.setQuery("");
    EXPECT_EQ(area->currentWidget(), f.view.list());

    EXPECT_FALSE(f.view.statusBar()->isVisible());
    // The status bar stays hidden until a message is set; an empty QString still shows it.
    f.model.setStatusMessage(QString());
    EXPECT_TRUE(f.view.statusBar()->isVisible()); // an empty message still shows the bar
}

TEST(PopupViewTest, AClickSelectsTheRowThenActivatesIt) {
    Fixture f;
    QListView* list = f.view.list();
    // Processing events lays out the list first, so visualRect gives the real position of the row.
    QApplication::processEvents();
    const QRect row = list->visualRect(f.view.resultModel()->index(2));
    // One click both selects row 2 and activates it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(f.model.selectedIndex(), 2);
    EXPECT_EQ(f.calls, QStringList({"activate beta"}));
}

TEST(PopupViewTest, TheFirstRowIsWholeWhenThePopupOpens) {
    Fixture f;
    QList<ClipItem> many;
    for (int i = 0; i < 30; ++i) {
        // Thirty items, the first two pinned, replace the fixture's history.
        many.append(makeItem(QStringLiteral("item %1").arg(i), {.pinned = i < 2}));
    }
    f.model.fill(many);
    QListView* list = f.view.list();
    const auto firstRowWhole = [&] {
        QApplication::processEvents();
        const QRect first = list->visualRect(f.view.resultModel()->index(0));
        return list->verticalScrollBar()->value() == 0 && first.top() >= 0;
    };
    const struct {
        const char* name;
        std::function<void()> whileHidden;
    } cases[] = {
        {"nothing changed", [] {}},
        {"reloaded", [&] { f.model.fill(many); }},
        {"scrolled by hand", [&] { list->verticalScrollBar()->setValue(37); }},
    };
    for (const auto& c : cases) {
        // Used down the list, then hidden; opened again with the first row selected.
        f.model.selectLast();
        QApplication::processEvents();
        ASSERT_GT(list->verticalScrollBar()->value(), 0) << c.name;
        f.view.hide();
        f.model.setSelectedIndex(0);
        c.whileHidden();
        f.model.setQuery(QString());
        f.view.show();
        EXPECT_TRUE(firstRowWhole()) << c.name << " at " << list->verticalScrollBar()->value();
    }
}

TEST(PopupViewTest, TheResultModelStaysConsistentThroughRefills) {
    Fixture f;
    // Fatal mode aborts the test on any inconsistency in the model's rows or signals during
    // refills and tab switches.
    QAbstractItemModelTester tester(f.view.resultModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.model.setQuery("a");
    f.model.fill({makeItem("one"), makeItem("two")});
    f.model.setCategory(ClipCategory::images);
    EXPECT_EQ(f.view.resultModel()->rowCount(), 0);
    f.model.setCategory(ClipCategory::text);
    f.model.setQuery("");
    // The accessible text role follows the row label format "kind: title".
    EXPECT_EQ(f.view.resultModel()
                  ->data(f.view.resultModel()->index(0), Qt::AccessibleTextRole)
                  .toString(),
              "text: one");
}

// In a long list a typed key shows in the field first and the search follows once that frame
// is painted: the list settles on the search, with the selection it would keep, and a command
// given before then acts on the search's rows.
TEST(PopupViewTest, TypingShowsTheKeyFirstAndSettlesOnTheSearch) {
    Fixture f;
    QList<ClipItem> items;
    for (int i = 0; i < 200; ++i) {
        // Row 5 and row 150 are the only titles that are not "note N"; zebra at 150 starts
        // selected.
        items.append(makeItem(i == 5     ? QStringLiteral("lazy dog")
                              : i == 150 ? QStringLiteral("zebra")
                                         : QStringLiteral("note %1").arg(i)));
    }
    f.model.fill(items);
    f.model.setSelectedIndex(150);
    // The expected state is that of a fresh model filled and queried in one go, so the deferred
    // refilter must end the same as an immediate one. The selection must stay on zebra in both the
    // model and the list's selection model.
    const auto settledOn = [&](const QString& query) {
        PopupViewModel whole;
        whole.fill(items);
        whole.setQuery(query);
        EXPECT_EQ(f.model.results(), whole.results()) << query.toStdString();
        EXPECT_EQ(f.model.counts(), whole.counts());
        ASSERT_TRUE(f.model.selectedItem().has_value());
        EXPECT_EQ(f.model.selectedItem()->title, "zebra");
        const QModelIndexList selected = f.view.resultModel()->selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().data().toString(), "zebra");
    };

    f.press(Qt::Key_Z);
    EXPECT_EQ(f.view.searchField()->text(), "z");
    EXPECT_EQ(f.model.query(), "z");
    EXPECT_TRUE(f.model.isRefilterPending());
    // Right after the key, the query is set but the refilter is pending, and the results are still
    // all 200 rows.
    EXPECT_EQ(f.model.results().size(), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.model.isRefilterPending(); }, 5000));
    settledOn("z");

    // Moved off zebra, then "ze" and Return before its search: the search's first row, zebra.
    const auto& results = f.model.results();
    // The row of lazy dog is its position in the settled "z" results.
    f.model.setSelectedIndex(
        std::find_if(results.cbegin(), results.cend(),
                     [](const SearchResult& r) { return r.item.title == "lazy dog"; }) -
        results.cbegin());
    f.press(Qt::Key_E);
    EXPECT_TRUE(f.model.isRefilterPending());
    // While "ze" is pending, the old rows and the lazy dog selection still stand.
    EXPECT_EQ(f.model.selectedItem()->title, "lazy dog");
    f.press(Qt::Key_Return);
    // Return applies the pending search first. Lazy dog does not match "ze", so the selection
    // falls to the first row, and zebra is the one activated.
    EXPECT_EQ(f.calls, QStringList{"activate zebra"});
    settledOn("ze");
}

TEST(PopupViewTest, TextSizesFollowTheDesktopFont) {
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(14);
    QApplication::setFont(large);
    EXPECT_EQ(UIStyle::body().pointSizeF(), 14);
    // Sizes scale from the application font taken as 13 points: at 14, subheadline is 14 × 11 / 13
    // ≈ 11.85 and monospacedFont(10) is 14 × 10 / 13 ≈ 10.77.
    EXPECT_NEAR(UIStyle::subheadline().pointSizeF(), 14.0 * 11 / 13, 0.01);
    EXPECT_NEAR(UIStyle::monospacedFont(10).pointSizeF(), 14.0 * 10 / 13, 0.01);
    // The fixture is built after the font change, so its field picks up the 14-point font.
    Fixture f;
    EXPECT_EQ(f.view.searchField()->font().pointSizeF(), 14);
    // The EXPECT checks above do not stop the test on failure, so the desktop font is always
    // restored here.
    QApplication::setFont(desktop);
}

// Rounded by translucency under a compositor and by a mask without one; out of taskbars on every
// show, as some window managers forget it on hide.
TEST(PopupPanelTest, AsksTheWindowSystemForTranslucencyAndKeepsOutOfTaskbarsOnEveryShow) {
    for (const bool compositor : {false, true}) {
        auto windowSystem = std::make_shared<MemoryPopupWindowSystem>();
        windowSystem->compositor = compositor;
        // The window system is installed before the panel is created.
        PopupPanel::useWindowSystem(windowSystem);
        PopupViewModel model;
        // A PopupView with empty callbacks is enough, because only the panel's window handling is
        // checked.
        PopupPanel panel(new PopupView(&model, {}, {}, {}, {}, {}, {}));
        panel.show();
        panel.hide();
        panel.show();
        EXPECT_EQ(panel.isTranslucent(), compositor);
        EXPECT_EQ(panel.mask().isEmpty(), compositor);
        // One skip request per show, so show, hide, show records the same window id twice.
        // Translucency and an empty mask go with a compositor; without one the panel gets a
        // non-empty mask.
        EXPECT_EQ(windowSystem->skippedWindows, QList<WId>({panel.winId(), panel.winId()}));
    }
    // Offscreen, the X11 window system the test main installs does nothing either.
    PopupPanel::useWindowSystem(nullptr);
}

} // namespace
} // namespace brindlo
