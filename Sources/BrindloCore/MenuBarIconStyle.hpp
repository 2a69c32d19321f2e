#pragma once

#include "BrindloCore/RawEnum.hpp"

namespace brindlo {

/// The menu-bar (tray) glyph.
enum class MenuBarIconStyle { clipboard, paperclip, tray };

template <>
struct RawEnumNames<MenuBarIconStyle> {
    static constexpr std::array<std::string_view, 3> names{"clipboard", "paperclip", "tray"};
};

namespace MenuBarIconStyles {

/// The symbol's name; the icon ships under this name in the resources.
QString symbolName(MenuBarIconStyle style);
QString displayName(MenuBarIconStyle style);

} // namespace MenuBarIconStyles

} // namespace brindlo
