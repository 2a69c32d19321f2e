#pragma once

#include "BrindloCore/KeyModifiers.hpp"

#include <cstdint>

namespace brindlo {

/// The hot-key modifier mask of a modifier set (`HotKeySystem::commandKeyMask`, …); bits without a
/// name contribute nothing. The X11 layer turns the mask into X modifiers: command ↔ Control,
/// control ↔ Mod4 (Super), option ↔ Mod1 (Alt), shift ↔ Shift.
std::uint32_t carbonFlags(KeyModifiers modifiers);

} // namespace brindlo
