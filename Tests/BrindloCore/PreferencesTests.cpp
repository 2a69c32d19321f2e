/*
 * Checks the JSON encoding of Preferences. Every field is always written. Decoding fails on any
 * missing key, wrong type or unknown action name, ignores extra keys and leaves plain fields
 * unclamped, but brings maxItemBytes into its range. Encoding fails on a non-finite preview
 * height, clamped enforces the field ranges, and combo falls back to each action's default
 * shortcut.
 */
#include "BrindloCore/Preferences.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace brindlo;

namespace {

QJsonObject encoded(const Preferences& value) {
    // .value() requires an encodable value, which holds for every value passed here.
    return QJsonDocument::fromJson(value.encode().value()).object();
}

std::optional<Preferences> decodeWith(const char* key, const QJsonValue& value) {
    // The defaults' own encoding is the starting point, so exactly one key differs from a valid
    // document.
    QJsonObject object = encoded(Preferences::defaults());
    object.insert(QLatin1StringView(key), value);
    return Preferences::decode(QJsonDocument(object).toJson());
}

} // namespace

TEST(PreferencesTest, DefaultsEncodeAllSixteenKeys) {
    const QJsonObject object = encoded(Preferences::defaults());
    EXPECT_EQ(object.size(), 16);
    EXPECT_EQ(object["popupShortcuts"].toArray().size(), 0);
    EXPECT_TRUE(object["ignoredAppBundleIDs"].isArray());
    EXPECT_TRUE(object["ignoredPasteboardTypes"].isArray());
    EXPECT_EQ(object["summonHotKey"].toObject(), (QJsonObject{{"keyCode", 9}, {"modifiers", 5}}));
    // 33554432 is 32 MiB.
    EXPECT_EQ(object["maxItemBytes"].toInteger(), 33554432);
    EXPECT_EQ(Preferences::decode(Preferences::defaults().encode().value()),
              Preferences::defaults());
}

TEST(PreferencesTest, RoundTripsEveryField) {
    Preferences value;
    value.historyLimit = 5000; // decoding never clamps
    value.pasteBehavior = PasteBehavior::copyOnly;
    value.sortOrder = HistorySortOrder::firstCopied;
    value.popupPosition = PopupPosition::screenCenter;
    value.launchAtLogin = true;
    value.fuzzySearchEnabled = false;
    value.copyScreenshotsToClipboard = true;
    value.moveCopiedScreenshotsToTrash = false;
    value.menuBarIconStyle = MenuBarIconStyle::tray;
    value.titleDisplayLength = 3;
    value.imagePreviewHeight = 33.5;
    value.summonHotKey = {9, {12}};
    value.popupShortcuts = {{PopupAction::togglePin, {17, {3}}}, {PopupAction::close, {0, {}}}};
    value.ignoredAppBundleIDs = {"org.example.Vault", "dev.other"};
    value.ignoredPasteboardTypes = {"public.png"};
    value.maxItemBytes = 5'000'000;
    // Every field differs from its default, so a field dropped by either direction would fail the
    // comparison.
    EXPECT_EQ(Preferences::decode(value.encode().value()), value);
}

TEST(PreferencesTest, NonFiniteHeightDoesNotEncode) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // NaN and both infinities have no JSON number form, so encoding yields nothing.
    for (const double height : {std::nan(""), infinity, -infinity}) {
        Preferences value;
        value.imagePreviewHeight = height;
        EXPECT_EQ(value.encode(), std::nullopt) << height;
    }
}

TEST(PreferencesTest, PopupShortcutsEncodeAsAlternatingArray) {
    Preferences value;
    // The map is encoded as a flat array that alternates an action name and its combo.
    value.popupShortcuts[PopupAction::togglePin] = {17, KeyModifiers::command() |
                                                            KeyModifiers::shift()};
    const QJsonArray array = encoded(value)["popupShortcuts"].toArray();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toString(), "togglePin");
    EXPECT_EQ(array[1].toObject(), (QJsonObject{{"keyCode", 17}, {"modifiers", 3}}));

    // The same action given twice decodes to the later combo, key code 2.
    const QJsonArray twice{"close", QJsonObject{{"keyCode", 1}, {"modifiers", 0}}, "close",
                           QJsonObject{{"keyCode", 2}, {"modifiers", 0}}};
    EXPECT_EQ(decodeWith("popupShortcuts", twice)->popupShortcuts.at(PopupAction::close).keyCode,
              2);
}

TEST(PreferencesTest, DecodingIsStrict) {
    const struct {
        const char* key;
        QJsonValue value;
    } bad[] = {
        {"historyLimit", 2.5},
        {"historyLimit", "200"},
        {"historyLimit", 1e30},
        {"historyLimit", true},
        {"imagePreviewHeight", false},
        {"maxItemBytes", QJsonValue()},
        {"launchAtLogin", 1},
        {"pasteBehavior", "PasteDirectly"},
        {"menuBarIconStyle", 0},
        {"imagePreviewHeight", "40"},
        {"summonHotKey", QJsonObject{{"keyCode", 8}}},
        {"popupShortcuts", QJsonArray{"close"}},
        {"popupShortcuts", QJsonArray{"paste", QJsonObject{{"keyCode", 1}, {"modifiers", 0}}}},
        {"popupShortcuts", QJsonObject{}},
        {"ignoredAppBundleIDs", QJsonArray{1}},
        {"ignoredPasteboardTypes", "public.png"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(decodeWith(c.key, c.value), std::nullopt) << c.key;
    }
    // Each of these keys is required; removing any one makes decoding fail.
    for (const char* key :
         {"historyLimit", "maxItemBytes", "summonHotKey", "popupShortcuts", "launchAtLogin"}) {
        QJsonObject object = encoded(Preferences::defaults());
        object.remove(QLatin1StringView(key));
        EXPECT_EQ(Preferences::decode(QJsonDocument(object).toJson()), std::nullopt) << key;
    }
    // Empty text, null, an array, truncated JSON and a bare string are not objects.
    for (const char* text : {"", "null", "[]", "{", "\"x\""}) {
        EXPECT_EQ(Preferences::decode(text), std::nullopt) << text;
    }
    EXPECT_EQ(decodeWith("unknownKey", 1), Preferences::defaults()); // extra keys are ignored
    EXPECT_EQ(decodeWith("historyLimit", 5000)->historyLimit, 5000);
    // A negative limit decodes as written, since only clamped enforces ranges.
    EXPECT_EQ(decodeWith("historyLimit", -3)->historyLimit, -3);
    // A whole number written with a fraction part still reads as that integer.
    QByteArray fraction = *Preferences::defaults().encode();
    fraction.replace("\"historyLimit\":200", "\"historyLimit\":200.0");
    ASSERT_TRUE(fraction.contains("200.0"));
    EXPECT_EQ(Preferences::decode(fraction), Preferences::defaults());
}

// Every copy is read under this limit: a hand-edited value that would refuse them all, or that
// no arithmetic on sizes can hold, is brought into the range as it is read.
TEST(PreferencesTest, TheStoredByteLimitIsReadWithinItsRange) {
    // Integers outside the range are pulled to the nearer bound instead of failing, while strings,
    // 1e30 and fractions still fail.
    constexpr qint64 lowest = Preferences::maxItemBytesRange.lowerBound;
    constexpr qint64 highest = Preferences::maxItemBytesRange.upperBound;
    const struct {
        QJsonValue stored;
        std::optional<std::int64_t> read;
    } cases[] = {
        {0, lowest},
        {-1, lowest},
        {qint64(1) << 62, highest},
        {std::numeric_limits<qint64>::min(), lowest},
        {lowest - 1, lowest},
        {lowest, lowest},
        {33554432, 33554432},
        {highest, highest},
        {highest + 1, highest},
        {"33554432", std::nullopt},
        {1e30, std::nullopt},
        {0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<Preferences> decoded = decodeWith("maxItemBytes", c.stored);
        const std::optional<std::int64_t> read =
            decoded ? std::optional(decoded->maxItemBytes) : std::nullopt;
        EXPECT_EQ(read, c.read) << QJsonDocument(QJsonArray{c.stored}).toJson().constData();
        if (decoded) {
            // Saved and read back as it is used.
            EXPECT_EQ(Preferences::decode(decoded->encode().value()), decoded);
        }
    }
    EXPECT_LE(lowest, Preferences::defaults().maxItemBytes);
    EXPECT_GE(highest, Preferences::defaults().maxItemBytes);
}

TEST(PreferencesTest, ClampingInitializerEnforcesTheRanges) {
    Preferences value;
    value.historyLimit = 5000;
    value.titleDisplayLength = 10;
    value.imagePreviewHeight = 200.0;
    // historyLimit 5000 becomes 999, titleDisplayLength 10 is raised to 20, and height 200 becomes
    // 96.
    Preferences clamped = Preferences::clamped(value);
    EXPECT_EQ(clamped.historyLimit, 999);
    EXPECT_EQ(clamped.titleDisplayLength, 20);
    EXPECT_EQ(clamped.imagePreviewHeight, 96.0);
    value.historyLimit = 0;
    value.imagePreviewHeight = std::nan("");
    clamped = Preferences::clamped(value);
    // A limit of 0 is raised to 1, while a NaN height passes through unclamped.
    EXPECT_EQ(clamped.historyLimit, 1);
    EXPECT_TRUE(std::isnan(clamped.imagePreviewHeight));
}

TEST(PreferencesTest, ComboFallsBackToTheDefault) {
    Preferences value;
    // With no override, deleteItem uses its default combo, key 51 with command.
    EXPECT_EQ(value.combo(PopupAction::deleteItem), (KeyCombo{51, KeyModifiers::command()}));
    value.popupShortcuts[PopupAction::deleteItem] = {2, {}};
    EXPECT_EQ(value.combo(PopupAction::deleteItem), (KeyCombo{2, {}}));
    constexpr auto actions = allCases<PopupAction>();
    EXPECT_EQ(actions.front(), PopupAction::pasteSelected);
    EXPECT_EQ(actions.back(), PopupAction::close);
    // deleteItem has key codes 2 and 117 in shortcut mode, while close has none.
    EXPECT_EQ(PopupActions::shortcutModeKeys(PopupAction::deleteItem),
              (std::vector<std::uint16_t>{2, 117}));
    EXPECT_TRUE(PopupActions::shortcutModeKeys(PopupAction::close).empty());
}
