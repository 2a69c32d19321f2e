#pragma once

#include "BrindloClipboard/PasteboardSnapshot.hpp"
#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/ClipPayload.hpp"
#include "BrindloCore/Timestamp.hpp"

#include <QList>

#include <cstdint>
#include <optional>

namespace brindlo {

/// Turns a snapshot into a new history entry with inline payloads. Pure: reads neither the
/// pasteboard nor the store nor the clock.
struct CaptureService {
    struct Capture {
        ClipItem item;
        QList<ClipPayload> payloads; // all inline
        friend bool operator==(const Capture&, const Capture&) = default;
    };

    /// Longest title kept, in characters (grapheme clusters).
    std::int64_t titleCharacterLimit = 200;
    /// Longest search text kept, in characters, before folding.
    std::int64_t searchTextCharacterLimit = 10000;

    /// Nothing when the snapshot holds nothing that can be recorded.
    std::optional<Capture> makeCapture(const PasteboardSnapshot& snapshot, Timestamp now) const;

private:
    static std::optional<QString> plainTextProjection(const PasteboardSnapshot& snapshot,
                                                      ClipKind kind);
    QString makeTitle(ClipKind kind, const std::optional<QString>& plainText,
                      const PasteboardSnapshot& snapshot) const;
    static QString imageTitle(const PasteboardSnapshot& snapshot);
    QString makeSearchText(const std::optional<QString>& plainText, const QString& fallback) const;
};

} // namespace brindlo
