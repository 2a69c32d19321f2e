/*
 * Checks KeyCombo's default summon combination, its validity rule as a global shortcut, and its
 * JSON form with range checks on both fields. Also checks KeyModifiers' set operations on raw
 * bits.
 */
#include "BrindloCore/KeyCombo.hpp"
#include "BrindloCore/VirtualKey.hpp"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

std::optional<KeyCombo> decode(const char* json) {
    return KeyCombo::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(KeyComboTest, DefaultSummonIsCtrlAltV) {
    EXPECT_EQ(KeyCombo::defaultSummon(),
              (KeyCombo{VirtualKey::v, KeyModifiers::command() | KeyModifiers::option()}));
    EXPECT_EQ(VirtualKey::qtKeys().value(VirtualKey::v), Qt::Key_V);
    // The count pins the size of the key table.
    EXPECT_EQ(VirtualKey::qtKeys().size(), 79);
}

TEST(KeyComboTest, GlobalShortcutNeedsAnyModifierBit) {
    // Modifier 16 has no named constant here, yet any nonzero bit is enough.
    EXPECT_TRUE((KeyCombo{8, {16}}.isValidGlobalShortcut()));
    EXPECT_FALSE((KeyCombo{8, {0}}.isValidGlobalShortcut()));
}

TEST(KeyComboTest, CodedForm) {
    EXPECT_EQ(decode(R"({"keyCode":35,"modifiers":1})"), (KeyCombo{35, KeyModifiers::command()}));
    EXPECT_EQ(decode(R"({"keyCode":35,"modifiers":1,"extra":true})"),
              (KeyCombo{35, KeyModifiers::command()}));
    // 65535 and 2^32 − 1 are the largest accepted values. Just past them, and negative,
    // fractional, string or boolean values, decode to nothing, while extra keys are ignored.
    EXPECT_EQ(decode(R"({"keyCode":65535,"modifiers":4294967295})"),
              (KeyCombo{65535, {4294967295u}}));
    for (const char* bad :
         {R"({"keyCode":35})", R"({"keyCode":"35","modifiers":1})",
          R"({"keyCode":65536,"modifiers":1})", R"({"keyCode":-1,"modifiers":1})",
          R"({"keyCode":1.5,"modifiers":1})", R"({"keyCode":1,"modifiers":4294967296})",
          R"({"keyCode":true,"modifiers":1})"}) {
        EXPECT_EQ(decode(bad), std::nullopt) << bad;
    }
    const KeyCombo combo = KeyCombo::defaultSummon();
    // command is bit 1 and option is bit 4, so the default summon's modifiers are 5, and its key
    // code is 9.
    EXPECT_EQ(QJsonDocument(combo.toJson()).toJson(QJsonDocument::Compact),
              R"({"keyCode":9,"modifiers":5})");
    EXPECT_EQ(KeyCombo::fromJson(combo.toJson()), combo);
}

TEST(KeyModifiersTest, SetAlgebraKeepsUnnamedBits) {
    KeyModifiers m = KeyModifiers::command() | KeyModifiers::shift();
    EXPECT_EQ(m.rawValue, 3u);
    m.insert({64});
    EXPECT_TRUE(m.contains({64}));
    // Raw value 67 minus command (1) leaves 66, and toggling shift (2) off leaves 65. The unnamed
    // bit 64 survives both operations.
    EXPECT_EQ((m - KeyModifiers::command()).rawValue, 66u);
    EXPECT_EQ((m ^ KeyModifiers::shift()).rawValue, 65u);
    EXPECT_NE(m, KeyModifiers::command() | KeyModifiers::shift());
}
