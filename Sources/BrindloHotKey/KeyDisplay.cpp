/*
 * Names a key combination by mapping its modifiers onto Qt's and letting QKeySequence write them
 * in the desktop's native text.
 */
#include "BrindloHotKey/KeyDisplay.hpp"

#include "BrindloCore/VirtualKey.hpp"

#include <QKeySequence>

namespace brindlo {

QString KeyDisplay::text(const KeyCombo& combo) {
    Qt::KeyboardModifiers held;
    const std::pair<KeyModifiers, Qt::KeyboardModifier> mapping[] = {
        {KeyModifiers::command(), Qt::ControlModifier},
        {KeyModifiers::option(), Qt::AltModifier},
        {KeyModifiers::control(), Qt::MetaModifier},
        {KeyModifiers::shift(), Qt::ShiftModifier},
    };
    for (const auto& [modifier, qt] : mapping) {
        if (combo.modifiers.contains(modifier)) {
            held |= qt;
        }
    }
    const auto& keys = VirtualKey::qtKeys();
    // Codes missing from VirtualKey's table fall back to "Key N"; command with code 200 then reads
    // "Ctrl+Key 200".
    const auto key = keys.constFind(combo.keyCode);
    if (key != keys.cend()) {
        return QKeySequence(QKeyCombination(held, *key)).toString(QKeySequence::NativeText);
    }
    // Without a key Qt writes the modifiers alone, each followed by its "+".
    return QKeySequence(QKeyCombination(held, Qt::Key(0))).toString(QKeySequence::NativeText) +
           QStringLiteral("Key %1").arg(combo.keyCode);
}

} // namespace brindlo
