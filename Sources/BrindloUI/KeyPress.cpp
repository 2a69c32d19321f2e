#include "BrindloUI/KeyPress.hpp"

#include "BrindloPlatformX11/X11KeyMapping.hpp"

#include <QKeyEvent>

namespace brindlo {

KeyModifiers KeyPress::modifiers() const {
    KeyModifiers result;
    if (modifierFlags & commandFlag) {
        result.insert(KeyModifiers::command());
    }
    if (modifierFlags & shiftFlag) {
        result.insert(KeyModifiers::shift());
    }
    if (modifierFlags & optionFlag) {
        result.insert(KeyModifiers::option());
    }
    if (modifierFlags & controlFlag) {
        result.insert(KeyModifiers::control());
    }
    return result;
}

std::optional<KeyPress> KeyPress::from(const QKeyEvent& event) {
    const auto symbol = X11KeyMapping::commandKeySym(event);
    if (!symbol) {
        return std::nullopt;
    }
    const auto keyCode = X11KeyMapping::virtualKeyCode(*symbol);
    if (!keyCode) {
        return std::nullopt;
    }
    KeyPress press;
    press.keyCode = *keyCode;
    press.charactersIgnoringModifiers = X11KeyMapping::characters(*symbol);
    const Qt::KeyboardModifiers held = event.modifiers();
    if (X11KeyMapping::isCapsLockOn(event)) {
        press.modifierFlags |= capsLockFlag;
    }
    if (held & Qt::ShiftModifier) {
        press.modifierFlags |= shiftFlag;
    }
    if (held & Qt::MetaModifier) {
        press.modifierFlags |= controlFlag;
    }
    if (held & Qt::AltModifier) {
        press.modifierFlags |= optionFlag;
    }
    if (held & Qt::ControlModifier) {
        press.modifierFlags |= commandFlag;
    }
    if (held & Qt::KeypadModifier) {
        press.modifierFlags |= numericPadFlag;
    }
    return press;
}

} // namespace brindlo
