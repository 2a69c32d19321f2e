#pragma once

#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace brindlo::X11KeyMapping {

/// The X modifiers a hot key or a posted keystroke may carry; Lock and NumLock are not among them.
inline constexpr std::uint16_t relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

/// The key symbol of a virtual key code: every named key code has one; other codes have none.
std::optional<xcb_keysym_t> keySym(std::uint16_t virtualKeyCode);

/// The virtual key code of a key symbol, the reverse of keySym(): letters match in either case;
/// a symbol of no named key code has none.
std::optional<std::uint16_t> virtualKeyCode(xcb_keysym_t symbol);

/// The key symbol a key event typed: the one the X server reported when Qt kept it, else the one
/// Qt's key stands for (events made inside the program). Shift and Caps Lock apply, other
/// modifiers do not. None for keys with no symbol.
std::optional<xcb_keysym_t> keySym(const QKeyEvent& event);

/// The X key code at the position a virtual key code names, for the keys of the main block
/// (letters, digits, punctuation, space); none for other codes. Key positions are key codes:
/// the same in every layout (X's evdev and older xfree86 key codes agree on this block).
std::optional<xcb_keycode_t> keycodeAtPosition(std::uint16_t virtualKeyCode);

/// The virtual key code of the main-block key at an X key code; the reverse of
/// keycodeAtPosition().
std::optional<std::uint16_t> virtualKeyCodeAtPosition(xcb_keycode_t keycode);

/// The key symbol a key event stands for as a command key: the typed symbol when it is a Latin
/// letter or digit, or has a virtual key code of its own outside the number row; else the symbol
/// the US layout has at the key's position. So P, D, F and the digits work under layouts without
/// Latin letters and on layouts whose number row types other symbols unshifted, while a layout
/// that has the letter elsewhere (Dvorak) is followed by symbol. Letters from the position take
/// their case from Shift and Caps Lock.
std::optional<xcb_keysym_t> commandKeySym(const QKeyEvent& event);

/// Whether Caps Lock was on for a key event; false when the event carries no X state.
bool isCapsLockOn(const QKeyEvent& event);

/// The text a key symbol types by itself: printable symbols their character, Return "\r",
/// keypad Enter "\x03", Tab "\t", BackSpace "\x7f", Escape "\x1b"; empty for other keys.
QString characters(xcb_keysym_t symbol);

/// X modifiers of a hot-key modifier mask: command → Control, shift → Shift, option → Mod1 (Alt),
/// control → Mod4 (Super). Other bits contribute nothing.
std::uint16_t modifiers(std::uint32_t carbonFlags);

} // namespace brindlo::X11KeyMapping
