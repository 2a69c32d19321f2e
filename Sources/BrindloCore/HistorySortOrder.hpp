/*
 * Declares the two history orderings and their raw string names, in declaration order.
 */
#pragma once

#include "BrindloCore/RawEnum.hpp"

namespace brindlo {

enum class HistorySortOrder { lastUsed, firstCopied };

template <>
struct RawEnumNames<HistorySortOrder> {
    static constexpr std::array<std::string_view, 2> names{"lastUsed", "firstCopied"};
};

} // namespace brindlo
