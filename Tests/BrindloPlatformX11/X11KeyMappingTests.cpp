// The X11 layer's key symbols for the virtual key codes and its modifier convention, checked
// against the Qt keys by which the codes are shown.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPlatform/HotKeySystem.hpp"
#include "BrindloPlatformX11/X11KeyMapping.hpp"

#include <X11/keysym.h>

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>

namespace brindlo {
namespace {

// The symbol a code's Qt key stands for: printable ASCII is its own (lowercase) Latin-1 symbol,
// F<n> the function key, the rest are the special keys.
std::optional<xcb_keysym_t> symbolOfKey(Qt::Key key) {
    // Qt::Key values from Space to AsciiTilde equal their ASCII codes, so QChar(key) yields the
    // character itself; lowering it turns 'A' (0x41) into 'a' (0x61), and Latin-1 key symbols
    // equal their code points.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        return QChar(key).toLower().unicode();
    }
    // Both Qt's F1 to F35 and X11's function-key symbols run consecutively, so F3 becomes XK_F1 +
    // 2, which is XK_F3.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return XK_F1 + (key - Qt::Key_F1);
    }
    // Two names differ between the two systems: PageUp is XK_Prior and PageDown is XK_Next. Qt's
    // Enter is mapped to the keypad Enter symbol, not to Return.
    const QHash<Qt::Key, xcb_keysym_t> special{
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_PageUp, XK_Prior},
        {Qt::Key_End, XK_End},
        {Qt::Key_PageDown, XK_Next},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Down, XK_Down},
        {Qt::Key_Up, XK_Up},
    };
    // Any key outside the three groups yields nullopt, which the test then reports as a failure
    // for that code.
    const auto it = special.constFind(key);
    return it == special.cend() ? std::nullopt : std::optional(*it);
}

TEST(X11KeyMappingTest, EveryNamedCodeTypesTheKeyItsNameShowsAndNoOtherCodeHasASymbol) {
    // The paste keystroke's key, posted only.
    EXPECT_EQ(X11KeyMapping::keySym(VirtualKey::help), xcb_keysym_t(XK_Insert));
    // Every code listed in qtKeys must have an expected symbol, or the assertion stops the test;
    // streaming the code names the failing entry.
    for (auto it = VirtualKey::qtKeys().cbegin(); it != VirtualKey::qtKeys().cend(); ++it) {
        const auto expected = symbolOfKey(it.value());
        ASSERT_TRUE(expected) << it.key();
        EXPECT_EQ(X11KeyMapping::keySym(it.key()), expected) << it.key();
    }
    // The counter is 32-bit because a 16-bit one would wrap after 0xFFFF, and the loop would never
    // end.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        // help is excluded because it maps to Insert while not being listed in qtKeys.
        if (!VirtualKey::qtKeys().contains(std::uint16_t(code)) && code != VirtualKey::help) {
            EXPECT_EQ(X11KeyMapping::keySym(std::uint16_t(code)), std::nullopt) << code;
        }
    }
}

TEST(X11KeyMappingTest, EverySymbolLeadsBackToItsCodeLettersInEitherCase) {
    for (auto it = VirtualKey::qtKeys().cbegin(); it != VirtualKey::qtKeys().cend(); ++it) {
        // The round trip from code to symbol and back must return the same code for every listed
        // key.
        EXPECT_EQ(X11KeyMapping::virtualKeyCode(*X11KeyMapping::keySym(it.key())), it.key());
    }
    // The uppercase XK_P maps to the same code as its lowercase symbol. A modifier symbol and a
    // punctuation symbol outside the table map to nothing.
    EXPECT_EQ(X11KeyMapping::virtualKeyCode(XK_P), VirtualKey::p);
    EXPECT_EQ(X11KeyMapping::virtualKeyCode(XK_KP_Enter), VirtualKey::keypadEnter);
    EXPECT_EQ(X11KeyMapping::virtualKeyCode(XK_Shift_L), std::nullopt);
    EXPECT_EQ(X11KeyMapping::virtualKeyCode(XK_exclam), std::nullopt);
}

TEST(X11KeyMappingTest, ModifierMasksFollowTheCrossPlatformConvention) {
    const struct {
        std::uint32_t flags;
        std::uint16_t x;
    } cases[] = {
        {HotKeySystem::commandKeyMask, XCB_MOD_MASK_CONTROL},
        {HotKeySystem::shiftKeyMask, XCB_MOD_MASK_SHIFT},
        {HotKeySystem::optionKeyMask, XCB_MOD_MASK_1},
        {HotKeySystem::controlKeyMask, XCB_MOD_MASK_4},
        {0x1B00, X11KeyMapping::relevantModifiers},
        {0, 0},
        {~std::uint32_t(0x1B00), 0},
    };
    // Each single flag maps to exactly one X11 mask. 0x1B00 yields the whole relevantModifiers
    // set, while zero and the complement of 0x1B00 both yield no mask.
    for (const auto& c : cases) {
        EXPECT_EQ(X11KeyMapping::modifiers(c.flags), c.x) << c.flags;
    }
}

TEST(X11KeyMappingTest, PositionsAreMainBlockCodesAndLeadBack) {
    int count = 0;
    // Only codes in qtKeys may have a physical position, and virtualKeyCodeAtPosition must map
    // each position's keycode back to the same code.
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (const auto keycode = X11KeyMapping::keycodeAtPosition(std::uint16_t(code))) {
            ++count;
            EXPECT_TRUE(VirtualKey::qtKeys().contains(std::uint16_t(code))) << code;
            EXPECT_EQ(X11KeyMapping::virtualKeyCodeAtPosition(*keycode), code);
        }
    }
    // 26 letters, 10 digits, 11 punctuation keys, the space bar.
    EXPECT_EQ(count, 48);
    // V sits at keycode 55. Return is outside the positioned block and has no keycode.
    EXPECT_EQ(X11KeyMapping::keycodeAtPosition(VirtualKey::v), xcb_keycode_t(55));
    EXPECT_EQ(X11KeyMapping::keycodeAtPosition(VirtualKey::returnKey), std::nullopt);
}

TEST(X11KeyMappingTest, CommandKeysFollowTheSymbolWhereItIsLatinElseThePosition) {
    const struct {
        const char* what;
        quint32 keycode;
        xcb_keysym_t typed;
        Qt::KeyboardModifiers modifiers;
        std::optional<xcb_keysym_t> expected;
    } cases[] = {
        {"ru P key", 33, XK_Cyrillic_ze, Qt::NoModifier, XK_p},
        {"ru P key with Shift", 33, XK_Cyrillic_ZE, Qt::ShiftModifier, XK_P},
        {"ru 1 key with Ctrl", 10, XK_1, Qt::ControlModifier, XK_1},
        {"ru period on the slash key", 61, XK_period, Qt::NoModifier, XK_period},
        {"AZERTY 1 key", 10, XK_ampersand, Qt::ControlModifier, XK_1},
        {"AZERTY 4 key types an apostrophe", 13, XK_apostrophe, Qt::ControlModifier, XK_4},
        {"Dvorak P on the US R key", 27, XK_p, Qt::NoModifier, XK_p},
        {"Dvorak apostrophe on the US Q key", 24, XK_apostrophe, Qt::NoModifier, XK_apostrophe},
        {"de o-umlaut on the semicolon key", 47, XK_odiaeresis, Qt::NoModifier, XK_semicolon},
        {"Return", 36, XK_Return, Qt::NoModifier, XK_Return},
        {"no key code", 0, XK_Cyrillic_ze, Qt::NoModifier, XK_Cyrillic_ze},
    };
    for (const auto& c : cases) {
        // The event carries the hardware keycode as its native scan code and the typed symbol as
        // its native virtual key, with Qt's own key left at 0. With a keycode of 0, the typed
        // symbol is kept unchanged.
        const QKeyEvent event(QEvent::KeyPress, 0, c.modifiers, c.keycode, c.typed, 0);
        EXPECT_EQ(X11KeyMapping::commandKeySym(event), c.expected) << c.what;
    }
}

} // namespace
} // namespace brindlo
