#pragma once

#include "BrindloCore/HistorySortOrder.hpp"
#include "BrindloCore/KeyCombo.hpp"
#include "BrindloCore/MenuBarIconStyle.hpp"
#include "BrindloCore/PasteBehavior.hpp"
#include "BrindloCore/PopupAction.hpp"
#include "BrindloCore/PopupPosition.hpp"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace brindlo {

/// Every user setting in one value, with its defaults, ranges and JSON form.
struct Preferences {
    std::int64_t historyLimit = 200;
    PasteBehavior pasteBehavior = PasteBehavior::pasteDirectly;
    HistorySortOrder sortOrder = HistorySortOrder::lastUsed;
    PopupPosition popupPosition = PopupPosition::atCursor;
    bool launchAtLogin = false;
    bool fuzzySearchEnabled = true;
    bool copyScreenshotsToClipboard = false;
    bool moveCopiedScreenshotsToTrash = true;
    MenuBarIconStyle menuBarIconStyle = MenuBarIconStyle::clipboard;
    std::int64_t titleDisplayLength = 80;
    double imagePreviewHeight = 40.0;
    KeyCombo summonHotKey = KeyCombo::defaultSummon();
    std::map<PopupAction, KeyCombo> popupShortcuts;
    QSet<QString> ignoredAppBundleIDs;
    QSet<QString> ignoredPasteboardTypes;
    std::int64_t maxItemBytes = 33554432;

    struct IntRange {
        std::int64_t lowerBound, upperBound;
    };
    struct DoubleRange {
        double lowerBound, upperBound;
    };
    static constexpr IntRange historyLimitRange{1, 999};
    static constexpr IntRange titleDisplayLengthRange{20, 200};
    static constexpr DoubleRange imagePreviewHeightRange{24.0, 96.0};
    /// Decoding keeps the byte limit in here: stored settings edited by hand must neither refuse
    /// every copy nor hold copies no memory can.
    static constexpr IntRange maxItemBytesRange{1024 * 1024, 512 * 1024 * 1024};

    static const Preferences& defaults();

    /// The clamping initializer: the only place the three ranges are enforced.
    static Preferences clamped(Preferences value);
    /// A stored value as its readers use it: loading keeps any decodable value, so each reader
    /// of these three settings goes through the ranges (a NaN height gives the default).
    static std::int64_t usableHistoryLimit(std::int64_t limit);
    static std::int64_t usableTitleDisplayLength(std::int64_t length);
    static double usableImagePreviewHeight(double height);
    /// The byte limit as decoding keeps it.
    static std::int64_t usableMaxItemBytes(std::int64_t bytes);

    /// The user's combination for the command, else its default.
    KeyCombo combo(PopupAction action) const;

    /// Compact JSON text with all sixteen keys; nothing when the preview height is not a finite
    /// number, which JSON cannot hold.
    std::optional<QByteArray> encode() const;
    /// Strict: every key required with its exact JSON type; only `maxItemBytes` is clamped,
    /// since every copy is read under it.
    static std::optional<Preferences> decode(const QByteArray& json);

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

} // namespace brindlo
