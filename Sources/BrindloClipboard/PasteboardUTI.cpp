/*
 * Holds the fixed set of storable type identifiers and sorts a change into one kind by which of
 * them appear, trying the kinds in a fixed order.
 */
#include "BrindloClipboard/PasteboardUTI.hpp"

#include <algorithm>

namespace brindlo::PasteboardUTI {

const QSet<QString>& storableTypes() {
    // Built once on first use and shared by every caller afterwards.
    static const QSet<QString> types{
        utf8PlainText, plainText, utf16PlainText, rtf,     flatRTFD, html,
        png,           tiff,      jpeg,           fileURL, url};
    return types;
}

bool isStorable(const QString& type) {
    return storableTypes().contains(type);
}

std::optional<ClipKind> kind(const QStringList& types) {
    const auto hasAny = [&types](const auto& candidates) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&types](const QString& type) { return types.contains(type); });
    };
    // Order settles mixed copies: files beat everything, so types {public.file-url, public.png}
    // give fileURLs, and {public.png, public.rtf} give image.
    if (types.contains(fileURL)) {
        return ClipKind::fileURLs;
    }
    if (hasAny(imageTypes)) {
        return ClipKind::image;
    }
    if (hasAny(richTextTypes)) {
        return ClipKind::richText;
    }
    if (hasAny(plainTextTypes) || types.contains(html) || types.contains(url)) {
        return ClipKind::text;
    }
    return std::nullopt;
}

} // namespace brindlo::PasteboardUTI
