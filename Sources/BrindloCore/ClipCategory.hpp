#pragma once

#include "BrindloCore/ClipKind.hpp"

namespace brindlo {

/// The popup's two tabs.
enum class ClipCategory { text, images };

template <>
struct RawEnumNames<ClipCategory> {
    static constexpr std::array<std::string_view, 2> names{"text", "images"};
};

namespace ClipCategories {

QString title(ClipCategory category);
bool contains(ClipCategory category, ClipKind kind);
/// The neighbouring tab, without wrapping.
ClipCategory adjacent(ClipCategory category, int offset);

} // namespace ClipCategories

} // namespace brindlo
