/*
 * Builds the HotKeySystem modifier mask by ORing one bit for each named modifier held; command
 * with shift gives 0x100 | 0x200 = 0x300, and an empty set gives 0.
 */
#include "BrindloHotKey/KeyComboX11.hpp"

#include "BrindloPlatform/HotKeySystem.hpp"

namespace brindlo {

std::uint32_t carbonFlags(KeyModifiers modifiers) {
    std::uint32_t flags = 0;
    if (modifiers.contains(KeyModifiers::command())) {
        flags |= HotKeySystem::commandKeyMask;
    }
    if (modifiers.contains(KeyModifiers::shift())) {
        flags |= HotKeySystem::shiftKeyMask;
    }
    if (modifiers.contains(KeyModifiers::option())) {
        flags |= HotKeySystem::optionKeyMask;
    }
    if (modifiers.contains(KeyModifiers::control())) {
        flags |= HotKeySystem::controlKeyMask;
    }
    return flags;
}

} // namespace brindlo
