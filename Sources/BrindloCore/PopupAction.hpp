#pragma once

#include "BrindloCore/KeyCombo.hpp"
#include "BrindloCore/RawEnum.hpp"

#include <cstdint>
#include <vector>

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
/// The bare keys that run the command while the search field is not focused; empty for most.
std::vector<std::uint16_t> shortcutModeKeys(PopupAction action);

} // namespace PopupActions

} // namespace brindlo
