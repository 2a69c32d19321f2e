// Key events from Qt as the popup's keyboard handling and the shortcut recorder read them.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloUI/KeyPress.hpp"

#include <QKeyEvent>

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

constexpr quint32 lockMask = 0x2; // X's Lock modifier bit

// Holds one conversion case: the fields used to build the QKeyEvent, then the expected keyCode,
// modifier flag set and charactersIgnoringModifiers.
struct Case {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 keySym;     // as the X server reports it; 0 for an event made in the program
    quint32 xModifiers; // X state bits
    std::uint16_t keyCode;
    std::uint32_t flags;
    QString characters;
};

TEST(KeyPressTest, ConvertsQtKeyEventsThroughTheHotKeysKeyTable) {
    // Most keys appear twice: once with the X keysym and state, and once with zeros, as for an
    // event made in the program. Both forms must give the same result. For example, Ctrl+5 gives
    // key code 23 and commandFlag either way. The flags map as follows: Ctrl to commandFlag, Meta
    // to controlFlag, Alt to optionFlag, the keypad modifier to numericPadFlag, and the X Lock bit
    // alone to capsLockFlag. BackSpace must come out as code 51 with "\x7f", and Delete as 117
    // with no characters.
    const Case cases[] = {
        {"Ctrl+5", Qt::Key_5, Qt::ControlModifier, XK_5, 0x4, 23, KeyPress::commandFlag,
         QStringLiteral("5")},
        {"Ctrl+5 made in the program", Qt::Key_5, Qt::ControlModifier, 0, 0, 23,
         KeyPress::commandFlag, QStringLiteral("5")},
        {"Shift+P", Qt::Key_P, Qt::ShiftModifier, XK_P, 0x1, VirtualKey::p, KeyPress::shiftFlag,
         QStringLiteral("P")},
        {"Shift+P made in the program", Qt::Key_P, Qt::ShiftModifier, 0, 0, VirtualKey::p,
         KeyPress::shiftFlag, QStringLiteral("P")},
        {"Caps Lock + A", Qt::Key_A, Qt::NoModifier, XK_A, lockMask, VirtualKey::a,
         KeyPress::capsLockFlag, QStringLiteral("A")},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, XK_KP_Enter, 0, VirtualKey::keypadEnter,
         KeyPress::numericPadFlag, QStringLiteral("\x03")},
        {"keypad Enter made in the program", Qt::Key_Enter, Qt::KeypadModifier, 0, 0,
         VirtualKey::keypadEnter, KeyPress::numericPadFlag, QStringLiteral("\x03")},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, XK_Up, 0x8, VirtualKey::upArrow,
         KeyPress::optionFlag, QString()},
        {"BackSpace", Qt::Key_Backspace, Qt::NoModifier, XK_BackSpace, 0, 51, 0,
         QStringLiteral("\x7f")},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, XK_Delete, 0, 117, 0, QString()},
        {"Return", Qt::Key_Return, Qt::NoModifier, XK_Return, 0, VirtualKey::returnKey, 0,
         QStringLiteral("\r")},
        {"Super+Shift+Ctrl+Alt+F", Qt::Key_F,
         Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, XK_F, 0, 3,
         KeyPress::controlFlag | KeyPress::shiftFlag | KeyPress::commandFlag | KeyPress::optionFlag,
         QStringLiteral("F")},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, 0, VirtualKey::escape, 0,
         QStringLiteral("\x1b")},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, XK_Next, 0, VirtualKey::pageDown, 0,
         QString()},
    };
    for (const Case& c : cases) {
        // The arguments are passed as scan code 0, native virtual key = keySym, and native
        // modifiers = xModifiers.
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, 0, c.keySym, c.xModifiers);
        const auto press = KeyPress::from(event);
        // ASSERT ends the whole test at the first key that gives no KeyPress, so the rows after it
        // go unchecked. c.name in the message identifies that row.
        ASSERT_TRUE(press) << c.name;
        EXPECT_EQ(press->keyCode, c.keyCode) << c.name;
        EXPECT_EQ(press->modifierFlags, c.flags) << c.name;
        EXPECT_EQ(press->charactersIgnoringModifiers, c.characters) << c.name;
    }
}

// A lone modifier key (Shift, Caps Lock) and a key outside the table (the euro sign) give
// std::nullopt instead of a key code.
TEST(KeyPressTest, KeysWithoutAVirtualKeyCodeGiveNone) {
    const QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 0, XK_Shift_L, 0);
    const QKeyEvent capsLock(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, 0, 0, 0);
    const QKeyEvent euro(QEvent::KeyPress, 0x20ac, Qt::NoModifier, 0, XK_EuroSign, 0);
    EXPECT_EQ(KeyPress::from(shift), std::nullopt);
    EXPECT_EQ(KeyPress::from(capsLock), std::nullopt);
    EXPECT_EQ(KeyPress::from(euro), std::nullopt);
}

// modifiers() turns the flag bits into KeyModifiers. It keeps command, shift, option and control,
// and drops capsLockFlag and numericPadFlag, so those two never reach a KeyCombo built from it.
TEST(KeyPressTest, ModifiersKeepTheFourNamedFlagsOnly) {
    KeyPress press;
    press.modifierFlags = KeyPress::commandFlag | KeyPress::shiftFlag | KeyPress::capsLockFlag |
                          KeyPress::numericPadFlag;
    EXPECT_EQ(press.modifiers(), KeyModifiers::command() | KeyModifiers::shift());
    press.modifierFlags = KeyPress::optionFlag | KeyPress::controlFlag;
    EXPECT_EQ(press.modifiers(), KeyModifiers::option() | KeyModifiers::control());
}

} // namespace
} // namespace brindlo
