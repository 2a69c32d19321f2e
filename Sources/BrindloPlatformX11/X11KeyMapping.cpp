#include "BrindloPlatformX11/X11KeyMapping.hpp"

#include "BrindloPlatform/HotKeySystem.hpp"

#include <X11/keysym.h>

#include <QHash>

namespace brindlo::X11KeyMapping {

namespace {

// Virtual key codes of the ANSI layout and the key symbols that key types unshifted on a US map.
const QHash<std::uint16_t, xcb_keysym_t>& table() {
    static const QHash<std::uint16_t, xcb_keysym_t> symbols{
        // Letters.
        {0, XK_a},
        {1, XK_s},
        {2, XK_d},
        {3, XK_f},
        {4, XK_h},
        {5, XK_g},
        {6, XK_z},
        {7, XK_x},
        {8, XK_c},
        {9, XK_v},
        {11, XK_b},
        {12, XK_q},
        {13, XK_w},
        {14, XK_e},
        {15, XK_r},
        {16, XK_y},
        {17, XK_t},
        {31, XK_o},
        {32, XK_u},
        {34, XK_i},
        {35, XK_p},
        {37, XK_l},
        {38, XK_j},
        {40, XK_k},
        {45, XK_n},
        {46, XK_m},
        // Digits.
        {18, XK_1},
        {19, XK_2},
        {20, XK_3},
        {21, XK_4},
        {22, XK_6},
        {23, XK_5},
        {25, XK_9},
        {26, XK_7},
        {28, XK_8},
        {29, XK_0},
        // Punctuation.
        {24, XK_equal},
        {27, XK_minus},
        {30, XK_bracketright},
        {33, XK_bracketleft},
        {39, XK_apostrophe},
        {41, XK_semicolon},
        {42, XK_backslash},
        {43, XK_comma},
        {44, XK_slash},
        {47, XK_period},
        {50, XK_grave},
        // Special keys; Delete erases backwards (BackSpace), forward Delete is X's Delete.
        {36, XK_Return},
        {48, XK_Tab},
        {49, XK_space},
        {51, XK_BackSpace},
        {53, XK_Escape},
        {76, XK_KP_Enter},
        {117, XK_Delete},
        {115, XK_Home},
        {116, XK_Prior},
        {119, XK_End},
        {121, XK_Next},
        {123, XK_Left},
        {124, XK_Right},
        {125, XK_Down},
        {126, XK_Up},
        // Function keys.
        {122, XK_F1},
        {120, XK_F2},
        {99, XK_F3},
        {118, XK_F4},
        {96, XK_F5},
        {97, XK_F6},
        {98, XK_F7},
        {100, XK_F8},
        {101, XK_F9},
        {109, XK_F10},
        {103, XK_F11},
        {111, XK_F12},
        {106, XK_F16},
        {64, XK_F17},
        {79, XK_F18},
        {80, XK_F19},
        {90, XK_F20},
    };
    return symbols;
}

} // namespace

std::optional<xcb_keysym_t> keySym(std::uint16_t virtualKeyCode) {
    const auto it = table().constFind(virtualKeyCode);
    if (it == table().cend()) {
        return std::nullopt;
    }
    return *it;
}

std::uint16_t modifiers(std::uint32_t carbonFlags) {
    std::uint16_t mask = 0;
    if (carbonFlags & HotKeySystem::commandKeyMask) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (carbonFlags & HotKeySystem::shiftKeyMask) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (carbonFlags & HotKeySystem::optionKeyMask) {
        mask |= XCB_MOD_MASK_1;
    }
    if (carbonFlags & HotKeySystem::controlKeyMask) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

} // namespace brindlo::X11KeyMapping
