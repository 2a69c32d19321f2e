/*
 * Maps popup tabs to titles and kinds: the images tab holds image clips only, and the text tab
 * holds every other kind.
 */
#include "BrindloCore/ClipCategory.hpp"

#include <algorithm>

namespace brindlo::ClipCategories {

QString title(ClipCategory category) {
    return category == ClipCategory::images ? QStringLiteral("Images") : QStringLiteral("Text");
}

bool contains(ClipCategory category, ClipKind kind) {
    return category == ClipCategory::images ? kind == ClipKind::image : kind != ClipKind::image;
}

// Moves by offset in declaration order and clamps at both ends. Example: text with offset 5 gives
// images.
ClipCategory adjacent(ClipCategory category, int offset) {
    constexpr auto cases = allCases<ClipCategory>();
    const long long last = static_cast<long long>(cases.size()) - 1;
    const long long position = std::clamp(static_cast<long long>(category) + offset, 0LL, last);
    return cases[static_cast<std::size_t>(position)];
}

} // namespace brindlo::ClipCategories
