#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace brindlo::X11KeyMapping {

/// The X modifiers a hot key or a posted keystroke may carry; Lock and NumLock are not among them.
inline constexpr std::uint16_t relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

/// The key symbol of a virtual key code: every named key code has one; other codes have none.
std::optional<xcb_keysym_t> keySym(std::uint16_t virtualKeyCode);

/// X modifiers of a hot-key modifier mask: command → Control, shift → Shift, option → Mod1 (Alt),
/// control → Mod4 (Super). Other bits contribute nothing.
std::uint16_t modifiers(std::uint32_t carbonFlags);

} // namespace brindlo::X11KeyMapping
