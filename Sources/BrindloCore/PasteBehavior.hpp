/*
 * Lists the two paste behaviours with their raw names, in enumerator order.
 */
#pragma once

#include "BrindloCore/RawEnum.hpp"

namespace brindlo {

enum class PasteBehavior { pasteDirectly, copyOnly };

template <>
struct RawEnumNames<PasteBehavior> {
    static constexpr std::array<std::string_view, 2> names{"pasteDirectly", "copyOnly"};
};

} // namespace brindlo
