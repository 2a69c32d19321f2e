#pragma once

#include "BrindloCore/RawEnum.hpp"

#include <QString>

#include <set>

namespace brindlo {

/// The kind of a screen capture, as the screenshot query records it.
enum class ScreenCaptureType { selection, window, display };

template <>
struct RawEnumNames<ScreenCaptureType> {
    static constexpr std::array<std::string_view, 3> names{"selection", "window", "display"};
};

using ScreenCaptureTypes = std::set<ScreenCaptureType>;

namespace ScreenCaptureTypeNames {

QString displayName(ScreenCaptureType type);

} // namespace ScreenCaptureTypeNames

} // namespace brindlo
