// Keys as the interface names them: Qt's native names over Brindlo's modifier convention.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"

#include <gtest/gtest.h>

namespace brindlo {
namespace {

TEST(KeyDisplayTest, NamesKeysAsTheDesktopDoes) {
    constexpr std::uint32_t command = 1, shift = 2, option = 4, control = 8;
    const struct {
        std::uint16_t key;
        std::uint32_t modifiers;
        const char* expected;
    } cases[] = {
        // Every modifier set, in Qt's order.
        {8, 0, "C"},
        {8, command, "Ctrl+C"},
        {8, shift, "Shift+C"},
        {8, option, "Alt+C"},
        {8, control, "Meta+C"},
        {8, command | shift, "Ctrl+Shift+C"},
        {8, command | option, "Ctrl+Alt+C"},
        {8, command | control, "Meta+Ctrl+C"},
        {8, shift | option, "Alt+Shift+C"},
        {8, shift | control, "Meta+Shift+C"},
        {8, option | control, "Meta+Alt+C"},
        {8, command | shift | option, "Ctrl+Alt+Shift+C"},
        {8, command | shift | control, "Meta+Ctrl+Shift+C"},
        {8, command | option | control, "Meta+Ctrl+Alt+C"},
        {8, shift | option | control, "Meta+Alt+Shift+C"},
        {8, command | shift | option | control, "Meta+Ctrl+Alt+Shift+C"},
        // A bit without a name shows nothing.
        {8, 16, "C"},
        {9, control, "Meta+V"},
        // Letters, digits and punctuation.
        {0, command, "Ctrl+A"},
        {3, command, "Ctrl+F"},
        {18, command, "Ctrl+1"},
        {25, command, "Ctrl+9"},
        {29, option, "Alt+0"},
        {43, command, "Ctrl+,"},
        {50, command, "Ctrl+`"},
        // Special keys.
        {36, 0, "Return"},
        {76, 0, "Enter"},
        {53, 0, "Esc"},
        {51, command, "Ctrl+Backspace"},
        {117, 0, "Del"},
        {48, shift, "Shift+Tab"},
        {49, command, "Ctrl+Space"},
        {126, option, "Alt+Up"},
        {125, 0, "Down"},
        {123, 0, "Left"},
        {124, 0, "Right"},
        {115, 0, "Home"},
        {121, 0, "PgDown"},
        {122, control, "Meta+F1"},
        {90, 0, "F20"},
        // Codes without a key.
        {10, 0, "Key 10"},
        {105, option, "Alt+Key 105"},
        {65535, command | shift, "Ctrl+Shift+Key 65535"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyDisplay::text({c.key, {c.modifiers}}), QString::fromUtf8(c.expected))
            << c.key << " " << c.modifiers;
    }
    EXPECT_EQ(KeyDisplay::text(KeyCombo::defaultSummon()), "Ctrl+Alt+V");
}

TEST(KeyDisplayTest, EveryNamedKeyHasAPlainName) {
    // No code with a key falls back to the "Key N" form or to a Mac glyph.
    for (auto it = VirtualKey::qtKeys().cbegin(); it != VirtualKey::qtKeys().cend(); ++it) {
        const QString text = KeyDisplay::text({it.key(), {}});
        EXPECT_FALSE(text.isEmpty()) << it.key();
        EXPECT_FALSE(text.startsWith(QStringLiteral("Key "))) << it.key();
        for (const QChar c : text) {
            EXPECT_LT(c.unicode(), 0x80) << it.key() << " " << qPrintable(text);
        }
    }
}

} // namespace
} // namespace brindlo
