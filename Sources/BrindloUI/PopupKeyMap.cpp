/*
 * Turns one key press into the ordered list of popup commands it may mean. A command-digit row
 * pick comes first and alone; otherwise the list holds a configured shortcut, the search toggle, a
 * single-key shortcut when the list has focus, and last the fixed navigation keys. The caller
 * tries them in order, so earlier entries take precedence.
 */
#include "BrindloUI/PopupKeyMap.hpp"

#include "BrindloCore/VirtualKey.hpp"

#include <algorithm>
#include <optional>

namespace brindlo {

namespace {

using Kind = PopupKeyCommand::Kind;

PopupKeyCommand perform(PopupAction action) {
    return {Kind::perform, 0, action};
}

// The keys that act the same whatever the modifiers.
std::optional<PopupKeyCommand> fixedKey(std::uint16_t keyCode) {
    switch (keyCode) {
    case VirtualKey::home:
        return PopupKeyCommand{Kind::selectFirst};
    case VirtualKey::end:
        return PopupKeyCommand{Kind::selectLast};
    case VirtualKey::pageUp:
        return PopupKeyCommand{Kind::moveSelection, -10};
    case VirtualKey::pageDown:
        return PopupKeyCommand{Kind::moveSelection, 10};
    case VirtualKey::upArrow:
        return PopupKeyCommand{Kind::moveSelection, -1};
    case VirtualKey::downArrow:
        return PopupKeyCommand{Kind::moveSelection, 1};
    case VirtualKey::leftArrow:
        return PopupKeyCommand{Kind::moveCategory, -1};
    case VirtualKey::rightArrow:
        return PopupKeyCommand{Kind::moveCategory, 1};
    case VirtualKey::returnKey:
    case VirtualKey::keypadEnter:
        return PopupKeyCommand{Kind::commit};
    case VirtualKey::escape:
        return perform(PopupAction::close);
    default:
        return std::nullopt;
    }
}

} // namespace

QList<PopupKeyCommand> PopupKeyMap::commands(const KeyPress& event, const Preferences& preferences,
                                             bool searchFocused) {
    const bool withCommand = (event.modifierFlags & KeyPress::commandFlag) != 0;
    const QString& characters = event.charactersIgnoringModifiers;
    // With the command modifier, a digit from 1 to 9 picks the row with that number.
    if (withCommand && characters.size() == 1 && characters[0] >= u'1' && characters[0] <= u'9') {
        return {{Kind::selectNumber, characters[0].unicode() - u'0'}};
    }
    QList<PopupKeyCommand> list;
    // Configured shortcuts: exact modifier sets, Caps Lock and the other flags left out; the
    // first binding wins.
    const KeyModifiers modifiers = event.modifiers();
    // Walks the actions in allCases order and stops at the first whose combo matches both key code
    // and modifiers exactly.
    for (const PopupAction action : allCases<PopupAction>()) {
        const KeyCombo combo = preferences.combo(action);
        if (combo.keyCode == event.keyCode && combo.modifiers == modifiers) {
            list.append(perform(action));
            break;
        }
    }
    // Command-F returns right after any matched shortcut, so no single-key or fixed command is
    // added.
    if (withCommand && characters.toLower() == QLatin1String("f")) {
        list.append({Kind::toggleSearch});
        return list;
    }
    // Single-key shortcuts need no device-independent modifier flag and the list, not the search
    // field, holding the keyboard, so typed letters reach the search.
    if (!searchFocused && (event.modifierFlags & KeyPress::deviceIndependentMask) == 0) {
        const auto bound = [&event](PopupAction action) {
            const auto keys = PopupActions::shortcutModeKeys(action);
            return std::ranges::find(keys, event.keyCode) != keys.end();
        };
        const auto actions = allCases<PopupAction>();
        if (const auto it = std::ranges::find_if(actions, bound); it != actions.end()) {
            list.append(perform(*it));
        }
    }
    // The fixed keys go last, so a configured shortcut on the same key is tried before them.
    if (const auto fixed = fixedKey(event.keyCode)) {
        list.append(*fixed);
    }
    return list;
}

} // namespace brindlo
