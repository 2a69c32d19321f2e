/*
 * Lists the three popup placements with their raw names, in the same order as the enumerators.
 */
#pragma once

#include "BrindloCore/RawEnum.hpp"

namespace brindlo {

enum class PopupPosition { atCursor, belowMenuBarIcon, screenCenter };

template <>
struct RawEnumNames<PopupPosition> {
    static constexpr std::array<std::string_view, 3> names{"atCursor", "belowMenuBarIcon",
                                                           "screenCenter"};
};

} // namespace brindlo
