/*
 * Applies the privacy rules to a pasteboard change in a fixed order and returns the first denial
 * that matches, so the reported reason is the highest-ranked one. A separate size check compares a
 * byte total with the user's limit.
 */
#include "BrindloClipboard/PrivacyFilter.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/PrivacyMarkers.hpp"

#include <algorithm>

namespace brindlo {

PrivacyFilter::Decision PrivacyFilter::decide(const QStringList& types,
                                              const std::optional<QString>& sourceAppBundleID,
                                              const Preferences& preferences,
                                              const QStringList& targets) const {
    // An empty type list is reported on its own rather than as having no usable content.
    if (types.isEmpty()) {
        return Decision::denyEmptyPasteboard();
    }
    // Markers first, so a concealed copy is reported as such whatever else applies.
    const QSet<QString>& markers = PrivacyMarkers::all();
    for (const QString& type : types) {
        if (markers.contains(type)) {
            return Decision::denyConcealedMarker(type);
        }
    }
    // The app rule needs a known source; with no bundle identifier it is passed over.
    if (sourceAppBundleID && preferences.ignoredAppBundleIDs.contains(*sourceAppBundleID)) {
        return Decision::denyIgnoredApp(*sourceAppBundleID);
    }
    // Ignored types are matched against the pasteboard's own types first, then the system's
    // targets; the first hit in that order names the type.
    for (const QStringList* names : {&types, &targets}) {
        for (const QString& type : *names) {
            if (preferences.ignoredPasteboardTypes.contains(type)) {
                return Decision::denyIgnoredType(type);
            }
        }
    }
    // Reached only when nothing was denied; one storable type is enough. E.g. types A and B where
    // only B is storable gives allow.
    if (std::any_of(types.cbegin(), types.cend(), PasteboardUTI::isStorable)) {
        return Decision::allow();
    }
    return Decision::denyNoUsableContent();
}

PrivacyFilter::Decision PrivacyFilter::decideBySize(std::int64_t bytes,
                                                    const Preferences& preferences) const {
    // Strictly greater: with a limit of 1000, 1000 bytes pass and 1001 are refused.
    if (bytes > preferences.maxItemBytes) {
        return Decision::denyTooLarge(bytes, preferences.maxItemBytes);
    }
    return Decision::allow();
}

} // namespace brindlo
