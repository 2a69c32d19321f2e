#pragma once

#include "BrindloCore/RawEnum.hpp"

namespace brindlo {

/// What kind of content a history entry holds; the raw strings are stored in the database.
enum class ClipKind { text, richText, image, fileURLs };

template <>
struct RawEnumNames<ClipKind> {
    static constexpr std::array<std::string_view, 4> names{"text", "richText", "image", "fileURLs"};
};

} // namespace brindlo
