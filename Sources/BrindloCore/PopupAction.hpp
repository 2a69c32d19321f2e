#pragma once

#include "BrindloCore/KeyCombo.hpp"
#include "BrindloCore/RawEnum.hpp"

#include <optional>

namespace brindlo {

/// The six popup commands the user can rebind, in the order the settings list them.
enum class PopupAction { pasteSelected, togglePin, deleteItem, movePinUp, movePinDown, close };

template <>
struct RawEnumNames<PopupAction> {
    static constexpr std::array<std::string_view, 6> names{
        "pasteSelected", "togglePin", "deleteItem", "movePinUp", "movePinDown", "close"};
};

inline size_t qHash(PopupAction action, size_t seed = 0) {
    return ::qHash(static_cast<int>(action), seed);
}

namespace PopupActions {

QString displayName(PopupAction action);
KeyCombo defaultCombo(PopupAction action);
/// The bare key that runs the command while the search field is not focused.
std::optional<std::uint16_t> shortcutModeKey(PopupAction action);

} // namespace PopupActions

} // namespace brindlo
