/*
 * Gives each popup command its settings label, its default key combination and the bare keys that
 * trigger it outside the search field. The first two switches name each of the six actions; an
 * action with no case there falls through to an empty result.
 */
#include "BrindloCore/PopupAction.hpp"

#include "BrindloCore/VirtualKey.hpp"

namespace brindlo::PopupActions {

QString displayName(PopupAction action) {
    switch (action) {
    case PopupAction::pasteSelected:
        return QStringLiteral("Paste selected item");
    case PopupAction::togglePin:
        return QStringLiteral("Pin or unpin");
    case PopupAction::deleteItem:
        return QStringLiteral("Delete item");
    case PopupAction::movePinUp:
        return QStringLiteral("Move pin up");
    case PopupAction::movePinDown:
        return QStringLiteral("Move pin down");
    case PopupAction::close:
        return QStringLiteral("Close popup");
    }
    return {};
}

KeyCombo defaultCombo(PopupAction action) {
    switch (action) {
    case PopupAction::pasteSelected:
        // Return and Escape take no modifiers; only a global shortcut must have one.
        return {VirtualKey::returnKey, {}};
    case PopupAction::togglePin:
        return {VirtualKey::p, KeyModifiers::command()};
    case PopupAction::deleteItem:
        return {VirtualKey::deleteKey, KeyModifiers::command()};
    case PopupAction::movePinUp:
        return {VirtualKey::upArrow, KeyModifiers::option()};
    case PopupAction::movePinDown:
        return {VirtualKey::downArrow, KeyModifiers::option()};
    case PopupAction::close:
        return {VirtualKey::escape, {}};
    }
    // Reached only for a value outside the enumeration; gives key code 0 without modifiers.
    return {};
}

std::vector<std::uint16_t> shortcutModeKeys(PopupAction action) {
    switch (action) {
    case PopupAction::togglePin:
        return {VirtualKey::p};
    case PopupAction::deleteItem:
        // Delete (forward delete) is what a Linux user presses on a list item.
        return {VirtualKey::d, VirtualKey::forwardDelete};
    // The other four commands have no bare key and are run only through their combination.
    default:
        return {};
    }
}

} // namespace brindlo::PopupActions
