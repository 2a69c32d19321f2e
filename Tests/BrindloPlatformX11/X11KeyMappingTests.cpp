// The X11 layer's key symbols for the virtual key codes and its modifier convention, checked
// against the key names the codes show.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPlatform/HotKeySystem.hpp"
#include "BrindloPlatformX11/X11KeyMapping.hpp"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <optional>

namespace brindlo {
namespace {

// The symbol a key's display name stands for: a single ASCII character is its own (lowercase)
// Latin-1 symbol, "F<n>" the function key, the rest are the special keys.
std::optional<xcb_keysym_t> symbolOfName(const QString& name) {
    if (name.size() == 1 && name[0].unicode() < 0x80) {
        return name[0].toLower().unicode();
    }
    bool isNumber = false;
    const int function = name.mid(1).toInt(&isNumber);
    if (name.startsWith(QLatin1Char('F')) && isNumber) {
        return XK_F1 + function - 1;
    }
    const QHash<QString, xcb_keysym_t> special{
        {QStringLiteral("\u21A9"), XK_Return}, {QStringLiteral("\u21E5"), XK_Tab},
        {QStringLiteral("Space"), XK_space},   {QStringLiteral("\u232B"), XK_BackSpace},
        {QStringLiteral("\u238B"), XK_Escape}, {QStringLiteral("\u2324"), XK_KP_Enter},
        {QStringLiteral("\u2326"), XK_Delete}, {QStringLiteral("\u2196"), XK_Home},
        {QStringLiteral("\u21DE"), XK_Prior},  {QStringLiteral("\u2198"), XK_End},
        {QStringLiteral("\u21DF"), XK_Next},   {QStringLiteral("\u2190"), XK_Left},
        {QStringLiteral("\u2192"), XK_Right},  {QStringLiteral("\u2193"), XK_Down},
        {QStringLiteral("\u2191"), XK_Up},
    };
    const auto it = special.constFind(name);
    return it == special.cend() ? std::nullopt : std::optional(*it);
}

TEST(X11KeyMappingTest, EveryNamedCodeTypesTheKeyItsNameShowsAndNoOtherCodeHasASymbol) {
    for (auto it = VirtualKey::names().cbegin(); it != VirtualKey::names().cend(); ++it) {
        const auto expected = symbolOfName(it.value());
        ASSERT_TRUE(expected) << qPrintable(it.value());
        EXPECT_EQ(X11KeyMapping::keySym(it.key()), expected)
            << it.key() << " " << qPrintable(it.value());
    }
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (!VirtualKey::names().contains(std::uint16_t(code))) {
            EXPECT_EQ(X11KeyMapping::keySym(std::uint16_t(code)), std::nullopt) << code;
        }
    }
}

TEST(X11KeyMappingTest, EverySymbolLeadsBackToItsCodeLettersInEitherCase) {
    for (auto it = VirtualKey::names().cbegin(); it != VirtualKey::names().cend(); ++it) {
        EXPECT_EQ(X11KeyMapping::virtualKeyCode(*X11KeyMapping::keySym(it.key())), it.key());
    }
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
    for (const auto& c : cases) {
        EXPECT_EQ(X11KeyMapping::modifiers(c.flags), c.x) << c.flags;
    }
}

} // namespace
} // namespace brindlo
