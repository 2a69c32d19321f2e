/*
 * Turns Qt key events into KeyPress values through one process-wide keyboard mapping, and reads
 * the command, shift, option and control bits back as a KeyModifiers set. useKeyboardMapping
 * stores the mapping, and from() consults it on every call, so presses read before it is installed
 * all come out as none.
 */
#include "BrindloUI/KeyPress.hpp"

#include <QKeyEvent>

namespace brindlo {

// A function-local static is created on first use, so the mapping's storage exists before any
// caller reaches it, whatever the order of static initialisation.
std::shared_ptr<const KeyboardMapping>& KeyPress::mapping() {
    static std::shared_ptr<const KeyboardMapping> installed;
    return installed;
}

void KeyPress::useKeyboardMapping(std::shared_ptr<const KeyboardMapping> keyboard) {
    mapping() = std::move(keyboard);
}

// Each bit checked here adds one member; Caps Lock and numeric pad bits are dropped, so two
// presses that differ only in those give equal sets.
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
    // With no mapping installed this behaves exactly like a key the mapping cannot place: no press
    // at all.
    const auto key = mapping() ? mapping()->commandKey(event) : std::nullopt;
    if (!key) {
        return std::nullopt;
    }
    KeyPress press;
    press.keyCode = key->virtualKeyCode;
    press.charactersIgnoringModifiers = key->characters;
    const Qt::KeyboardModifiers held = event.modifiers();
    // Qt's modifier set carries no Caps Lock state, so that bit comes from the mapping's answer
    // instead.
    if (key->capsLockOn) {
        press.modifierFlags |= capsLockFlag;
    }
    if (held & Qt::ShiftModifier) {
        press.modifierFlags |= shiftFlag;
    }
    // Meta becomes control and Ctrl becomes command below; for example, Ctrl+C held gives
    // commandFlag, the same bits as command-C.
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
