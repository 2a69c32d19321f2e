/*
 * Turns a key event into a command key from X11KeyMapping's command symbol, that symbol's virtual
 * key code and typed text, and the event's Caps Lock state. An event with no command symbol, or
 * whose symbol has no virtual code, gives none.
 */
#include "BrindloPlatformX11/X11KeyboardMapping.hpp"

#include "BrindloPlatformX11/X11KeyMapping.hpp"

namespace brindlo {

X11KeyboardMapping::~X11KeyboardMapping() = default;

std::optional<KeyboardMapping::Key> X11KeyboardMapping::commandKey(const QKeyEvent& event) const {
    const auto symbol = X11KeyMapping::commandKeySym(event);
    if (!symbol) {
        return std::nullopt;
    }
    const auto keyCode = X11KeyMapping::virtualKeyCode(*symbol);
    if (!keyCode) {
        return std::nullopt;
    }
    return Key{*keyCode, X11KeyMapping::characters(*symbol), X11KeyMapping::isCapsLockOn(event)};
}

} // namespace brindlo
