/*
 * Implements the range helpers and the JSON round trip for the settings value. encode writes each
 * field under a fixed key, turning enumerations into raw names, sets into sorted arrays and the
 * popup shortcut map into one flat array of alternating names and combinations. decode parses the
 * text and reads every key through StrictReader, which lowers its ok flag on any missing or
 * mistyped key yet still returns a fallback, so all keys are read before one check at the end.
 * Only the item byte limit is clamped while decoding; the other ranges are applied by clamped and
 * the usable helpers.
 */
#include "BrindloCore/Preferences.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <cmath>

namespace brindlo {

namespace {

// Sorting makes the output depend only on the set's contents, not on hash order, so equal sets
// encode to equal text.
QJsonArray sortedArray(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return QJsonArray::fromStringList(list);
}

// A reader that fails the whole decoding on the first missing or mistyped key.
class StrictReader {
public:
    explicit StrictReader(const QJsonObject& object) : object(object) {}

    bool ok = true;

    std::int64_t integer(const char* key) {
        const QJsonValue value = field(key);
        // toInteger() answers the default for non-numbers, fractions and values beyond 64 bits.
        const qint64 a = value.toInteger(LLONG_MIN), b = value.toInteger(LLONG_MAX);
        // The two reads agree only when the value converts exactly, e.g. 200 gives 200 twice while
        // 2.5 gives the two different defaults.
        if (!value.isDouble() || a != b) {
            ok = false;
            return 0;
        }
        return a;
    }

    double number(const char* key) {
        const QJsonValue value = field(key);
        // ok is only ever lowered, so an earlier failure sticks; the value is still returned so
        // that decoding can go on.
        ok = ok && value.isDouble();
        return value.toDouble();
    }

    bool boolean(const char* key) {
        const QJsonValue value = field(key);
        ok = ok && value.isBool();
        return value.toBool();
    }

    template <typename E>
    E enumeration(const char* key) {
        const QJsonValue value = field(key);
        // A non-string or unknown name yields the zero value E{} and clears ok.
        const auto parsed = value.isString() ? fromRawValue<E>(value.toString()) : std::nullopt;
        ok = ok && parsed.has_value();
        return parsed.value_or(E{});
    }

    // Takes a value rather than a key so that shortcuts can reuse it for array elements.
    KeyCombo combo(const QJsonValue& value) {
        const auto parsed = KeyCombo::fromJson(value);
        ok = ok && parsed.has_value();
        return parsed.value_or(KeyCombo{});
    }

    QSet<QString> stringSet(const char* key) {
        const QJsonValue value = field(key);
        QSet<QString> set;
        if (!value.isArray()) {
            ok = false;
            return set;
        }
        for (const QJsonValue element : value.toArray()) {
            // A non-string element clears ok; repeated strings collapse into one set entry.
            ok = ok && element.isString();
            set.insert(element.toString());
        }
        return set;
    }

    std::map<PopupAction, KeyCombo> shortcuts(const char* key) {
        const QJsonValue value = field(key);
        std::map<PopupAction, KeyCombo> map;
        const QJsonArray array = value.toArray();
        // An odd length cannot be split into name and combination pairs, e.g. an array holding
        // only "close".
        if (!value.isArray() || array.size() % 2 != 0) {
            ok = false;
            return map;
        }
        for (qsizetype i = 0; i < array.size(); i += 2) {
            const QJsonValue name = array.at(i);
            const auto action =
                name.isString() ? fromRawValue<PopupAction>(name.toString()) : std::nullopt;
            // The combination is read before the name is checked, so a bad combination clears ok
            // even when the name is also unknown.
            const KeyCombo keys = combo(array.at(i + 1));
            if (!action) {
                ok = false;
                continue;
            }
            map[*action] = keys; // a later pair for the same action wins
        }
        return map;
    }

    // A missing key clears ok and yields an undefined value, which each typed reader then rejects
    // as well.
    QJsonValue field(const char* key) {
        const auto it = object.constFind(QLatin1StringView(key));
        if (it == object.constEnd()) {
            ok = false;
            return {};
        }
        return *it;
    }

private:
    // A reference, so the reader must not outlive the object it reads; decode keeps both in one
    // scope.
    const QJsonObject& object;
};

} // namespace

const Preferences& Preferences::defaults() {
    // Built once on first use and shared by reference; C++ initialises function-local statics once
    // even across threads.
    static const Preferences value;
    return value;
}

// E.g. 0 becomes 1 and 5000 becomes 999.
std::int64_t Preferences::usableHistoryLimit(std::int64_t limit) {
    return std::clamp(limit, historyLimitRange.lowerBound, historyLimitRange.upperBound);
}

std::int64_t Preferences::usableTitleDisplayLength(std::int64_t length) {
    return std::clamp(length, titleDisplayLengthRange.lowerBound,
                      titleDisplayLengthRange.upperBound);
}

double Preferences::usableImagePreviewHeight(double height) {
    // std::clamp would pass NaN through, since every comparison with it is false, so NaN maps to
    // the default height instead.
    if (std::isnan(height)) {
        return defaults().imagePreviewHeight;
    }
    return std::clamp(height, imagePreviewHeightRange.lowerBound,
                      imagePreviewHeightRange.upperBound);
}

// E.g. 0 becomes 1048576 and a larger value than the upper bound becomes that bound.
std::int64_t Preferences::usableMaxItemBytes(std::int64_t bytes) {
    return std::clamp(bytes, maxItemBytesRange.lowerBound, maxItemBytesRange.upperBound);
}

Preferences Preferences::clamped(Preferences value) {
    // maxItemBytes is left as given here; decode keeps it in range through usableMaxItemBytes.
    value.historyLimit =
        std::clamp(value.historyLimit, historyLimitRange.lowerBound, historyLimitRange.upperBound);
    value.titleDisplayLength =
        std::clamp(value.titleDisplayLength, titleDisplayLengthRange.lowerBound,
                   titleDisplayLengthRange.upperBound);
    // Written as comparisons so that NaN passes unchanged.
    if (value.imagePreviewHeight <= imagePreviewHeightRange.lowerBound) {
        value.imagePreviewHeight = imagePreviewHeightRange.lowerBound;
    } else if (value.imagePreviewHeight > imagePreviewHeightRange.upperBound) {
        // E.g. 10 becomes 24 and 200 becomes 96.
        value.imagePreviewHeight = imagePreviewHeightRange.upperBound;
    }
    return value;
}

KeyCombo Preferences::combo(PopupAction action) const {
    // A command without an entry has never been rebound, so an empty map gives Return for
    // pasteSelected.
    const auto it = popupShortcuts.find(action);
    return it != popupShortcuts.end() ? it->second : PopupActions::defaultCombo(action);
}

std::optional<QByteArray> Preferences::encode() const {
    // Qt would write null here, and settings that no longer decode fall back to the defaults
    // as a whole at the next launch.
    if (!std::isfinite(imagePreviewHeight)) {
        return std::nullopt;
    }
    QJsonArray shortcuts;
    // std::map walks its keys in enumerator order, so the pairs always come out in the same order.
    for (const auto& [action, keys] : popupShortcuts) {
        shortcuts.append(rawValue(action));
        shortcuts.append(keys.toJson());
    }
    const QJsonObject object{
        {QStringLiteral("historyLimit"), qint64(historyLimit)},
        {QStringLiteral("pasteBehavior"), rawValue(pasteBehavior)},
        {QStringLiteral("sortOrder"), rawValue(sortOrder)},
        {QStringLiteral("popupPosition"), rawValue(popupPosition)},
        {QStringLiteral("launchAtLogin"), launchAtLogin},
        {QStringLiteral("fuzzySearchEnabled"), fuzzySearchEnabled},
        {QStringLiteral("copyScreenshotsToClipboard"), copyScreenshotsToClipboard},
        {QStringLiteral("moveCopiedScreenshotsToTrash"), moveCopiedScreenshotsToTrash},
        {QStringLiteral("menuBarIconStyle"), rawValue(menuBarIconStyle)},
        {QStringLiteral("titleDisplayLength"), qint64(titleDisplayLength)},
        {QStringLiteral("imagePreviewHeight"), imagePreviewHeight},
        {QStringLiteral("summonHotKey"), summonHotKey.toJson()},
        {QStringLiteral("popupShortcuts"), shortcuts},
        {QStringLiteral("ignoredAppBundleIDs"), sortedArray(ignoredAppBundleIDs)},
        {QStringLiteral("ignoredPasteboardTypes"), sortedArray(ignoredPasteboardTypes)},
        {QStringLiteral("maxItemBytes"), qint64(maxItemBytes)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Preferences> Preferences::decode(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Syntax errors and a top-level array or scalar are rejected before any key is read.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    StrictReader read(object);
    Preferences value;
    value.historyLimit = read.integer("historyLimit");
    value.pasteBehavior = read.enumeration<PasteBehavior>("pasteBehavior");
    value.sortOrder = read.enumeration<HistorySortOrder>("sortOrder");
    value.popupPosition = read.enumeration<PopupPosition>("popupPosition");
    value.launchAtLogin = read.boolean("launchAtLogin");
    value.fuzzySearchEnabled = read.boolean("fuzzySearchEnabled");
    value.copyScreenshotsToClipboard = read.boolean("copyScreenshotsToClipboard");
    value.moveCopiedScreenshotsToTrash = read.boolean("moveCopiedScreenshotsToTrash");
    value.menuBarIconStyle = read.enumeration<MenuBarIconStyle>("menuBarIconStyle");
    value.titleDisplayLength = read.integer("titleDisplayLength");
    value.imagePreviewHeight = read.number("imagePreviewHeight");
    // field is called here because combo takes a value, not a key; a missing key clears ok in both
    // calls without harm.
    value.summonHotKey = read.combo(read.field("summonHotKey"));
    value.popupShortcuts = read.shortcuts("popupShortcuts");
    value.ignoredAppBundleIDs = read.stringSet("ignoredAppBundleIDs");
    value.ignoredPasteboardTypes = read.stringSet("ignoredPasteboardTypes");
    // Clamped before the check, e.g. a stored 1 becomes 1048576; other out-of-range numbers are
    // kept as written.
    value.maxItemBytes = usableMaxItemBytes(read.integer("maxItemBytes"));
    // One check covers all sixteen reads, since no reader ever raises ok again.
    if (!read.ok) {
        return std::nullopt;
    }
    return value;
}

} // namespace brindlo
