/*
 * The two search modes, with raw strings for conversion through RawEnum.
 */
#pragma once

#include "BrindloCore/RawEnum.hpp"

namespace brindlo {

enum class SearchMode { substring, fuzzy };

template <>
struct RawEnumNames<SearchMode> {
    static constexpr std::array<std::string_view, 2> names{"substring", "fuzzy"};
};

} // namespace brindlo
