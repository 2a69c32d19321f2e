// The popup's keyboard table without a window: which commands a key press may mean, in order.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloUI/PopupKeyMap.hpp"

#include <gtest/gtest.h>

namespace brindlo {
namespace {

using Kind = PopupKeyCommand::Kind;

// These aliases stand for modifier flags that combine with `|` into a press's single modifier
// field, as in `command | shiftKey`.
constexpr auto command = KeyPress::commandFlag;
constexpr auto option = KeyPress::optionFlag;
constexpr auto shiftKey = KeyPress::shiftFlag;
constexpr auto capsLock = KeyPress::capsLockFlag;

// Builds the expected entry for an action command, with the middle field 0, so that list equality
// with the map's output also checks that field.
PopupKeyCommand perform(PopupAction action) {
    return {Kind::perform, 0, action};
}

// Each case is a press (key, modifier flags, typed text), whether the search field has focus, and
// the full expected list. The comparison covers order and repeats, so Return must give paste
// before commit and focused Escape must give close twice. An empty list means no command.
// Single-key commands (P, D, Delete) apply only with no modifiers and the list focused: Shift or
// Caps Lock turns them off. A Cmd shortcut ignores Caps Lock, but an extra Option stops it
// matching.
TEST(PopupKeyMapTest, MapsPressesToCommandsInTheOrderToTryThem) {
    const struct {
        const char* name;
        KeyPress press;
        bool searchFocused;
        QList<PopupKeyCommand> expected;
    } cases[] = {
        {"Cmd-1 picks row 1", {18, command, "1"}, false, {{Kind::selectNumber, 1}}},
        {"Cmd-9 picks row 9", {25, command, "9"}, false, {{Kind::selectNumber, 9}}},
        {"Cmd-0 is no row", {29, command, "0"}, false, {}},
        {"a digit without Cmd is no row", {18, 0, "1"}, false, {}},
        {"Cmd-A is nothing", {VirtualKey::a, command, "a"}, false, {}},
        {"Cmd-F toggles the search field", {3, command, "f"}, true, {{Kind::toggleSearch}}},
        {"Shift-Cmd-F too", {3, command | shiftKey, "F"}, false, {{Kind::toggleSearch}}},
        {"Down", {VirtualKey::downArrow, 0, {}}, false, {{Kind::moveSelection, 1}}},
        {"Down with Shift",
         {VirtualKey::downArrow, shiftKey, {}},
         false,
         {{Kind::moveSelection, 1}}},
        {"Page Up", {VirtualKey::pageUp, 0, {}}, false, {{Kind::moveSelection, -10}}},
        {"Home", {VirtualKey::home, 0, {}}, false, {{Kind::selectFirst}}},
        {"End", {VirtualKey::end, 0, {}}, false, {{Kind::selectLast}}},
        {"Left", {VirtualKey::leftArrow, 0, {}}, false, {{Kind::moveCategory, -1}}},
        {"Right", {VirtualKey::rightArrow, 0, {}}, false, {{Kind::moveCategory, 1}}},
        {"Return pastes, then commits",
         {VirtualKey::returnKey, 0, "\r"},
         false,
         {perform(PopupAction::pasteSelected), {Kind::commit}}},
        {"keypad Enter commits", {VirtualKey::keypadEnter, 0, {}}, false, {{Kind::commit}}},
        {"Escape closes",
         {VirtualKey::escape, 0, {}},
         true,
         {perform(PopupAction::close), perform(PopupAction::close)}},
        {"Option-Up moves the pin, else the selection",
         {VirtualKey::upArrow, option, {}},
         false,
         {perform(PopupAction::movePinUp), {Kind::moveSelection, -1}}},
        {"Cmd-P pins, Caps Lock or not",
         {VirtualKey::p, command | capsLock, "P"},
         false,
         {perform(PopupAction::togglePin)}},
        {"Cmd-Option-P is no shortcut", {VirtualKey::p, command | option, "p"}, false, {}},
        {"P alone pins with the list focused",
         {VirtualKey::p, 0, "p"},
         false,
         {perform(PopupAction::togglePin)}},
        {"D alone deletes", {VirtualKey::d, 0, "d"}, false, {perform(PopupAction::deleteItem)}},
        {"Delete alone deletes",
         {VirtualKey::forwardDelete, 0, {}},
         false,
         {perform(PopupAction::deleteItem)}},
        {"Delete edits the search field", {VirtualKey::forwardDelete, 0, {}}, true, {}},
        {"Shift-Delete is no single-key command",
         {VirtualKey::forwardDelete, shiftKey, {}},
         false,
         {}},
        {"P types into the search field", {VirtualKey::p, 0, "p"}, true, {}},
        {"P with Caps Lock is no single-key command", {VirtualKey::p, capsLock, "P"}, false, {}},
        {"P with Shift is no single-key command", {VirtualKey::p, shiftKey, "P"}, false, {}},
        {"an unbound letter", {7, 0, "x"}, false, {}},
    };
    // Every case runs against `Preferences::defaults()`, so the pin, delete and close rows depend
    // on the default bindings. Streaming `c.name` labels a failing row.
    for (const auto& c : cases) {
        EXPECT_EQ(PopupKeyMap::commands(c.press, Preferences::defaults(), c.searchFocused),
                  c.expected)
            << c.name;
    }
}

// Two actions are bound to the same combination here, and close is moved onto Cmd-A, which the
// first test maps to no command.
TEST(PopupKeyMapTest, ConfiguredShortcutsNeedTheirExactModifiersAndTheFirstBindingWins) {
    Preferences preferences = Preferences::defaults();
    const KeyCombo both{VirtualKey::p, KeyModifiers::command() | KeyModifiers::shift()};
    // togglePin and deleteItem both get Shift-Cmd-P; only togglePin may come back for that press.
    preferences.popupShortcuts[PopupAction::togglePin] = both;
    preferences.popupShortcuts[PopupAction::deleteItem] = both;
    preferences.popupShortcuts[PopupAction::close] = {VirtualKey::a, KeyModifiers::command()};
    // The map returns togglePin alone, with no deleteItem after it, although both match the press.
    EXPECT_EQ(PopupKeyMap::commands({VirtualKey::p, command | shiftKey, "P"}, preferences, false),
              QList<PopupKeyCommand>{perform(PopupAction::togglePin)});
    // Adding Option to the bound Shift-Cmd combination matches nothing, so a configured shortcut
    // needs exactly its own modifiers and no extra ones.
    EXPECT_TRUE(
        PopupKeyMap::commands({VirtualKey::p, command | shiftKey | option, "P"}, preferences, false)
            .isEmpty());
    // The old binding is free again; the new one comes before the fixed keys.
    EXPECT_TRUE(PopupKeyMap::commands({VirtualKey::p, command, "p"}, preferences, false).isEmpty());
    // Cmd-A now yields close, where the defaults gave no command for it.
    EXPECT_EQ(PopupKeyMap::commands({VirtualKey::a, command, "a"}, preferences, false),
              QList<PopupKeyCommand>{perform(PopupAction::close)});
}

} // namespace
} // namespace brindlo
