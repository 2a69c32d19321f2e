/*
 * Builds, on first call, a lookup from the numeric virtual key codes that settings store to Qt
 * keys, so a stored shortcut can be shown by its Qt key. The table is a function-local static, so
 * C++ builds it once even under concurrent first calls, and every call returns the same reference.
 * A code not listed, such as 10, finds nothing in the hash.
 */
#include "BrindloCore/VirtualKey.hpp"

#include <utility>

namespace brindlo::VirtualKey {

const QHash<std::uint16_t, Qt::Key>& qtKeys() {
    static const QHash<std::uint16_t, Qt::Key> table = [] {
        QHash<std::uint16_t, Qt::Key> t;
        // Codes follow physical key positions rather than letter or digit order (1 is S and 4 is
        // H; 22 is 6 while 23 is 5), so each pair is written out by hand; the grouping by kind is
        // only for reading.
        const std::pair<std::uint16_t, Qt::Key> entries[] = {
            // Letters.
            {0, Qt::Key_A},
            {1, Qt::Key_S},
            {2, Qt::Key_D},
            {3, Qt::Key_F},
            {4, Qt::Key_H},
            {5, Qt::Key_G},
            {6, Qt::Key_Z},
            {7, Qt::Key_X},
            {8, Qt::Key_C},
            {9, Qt::Key_V},
            {11, Qt::Key_B},
            {12, Qt::Key_Q},
            {13, Qt::Key_W},
            {14, Qt::Key_E},
            {15, Qt::Key_R},
            {16, Qt::Key_Y},
            {17, Qt::Key_T},
            {31, Qt::Key_O},
            {32, Qt::Key_U},
            {34, Qt::Key_I},
            {35, Qt::Key_P},
            {37, Qt::Key_L},
            {38, Qt::Key_J},
            {40, Qt::Key_K},
            {45, Qt::Key_N},
            {46, Qt::Key_M},
            // Digits.
            {18, Qt::Key_1},
            {19, Qt::Key_2},
            {20, Qt::Key_3},
            {21, Qt::Key_4},
            {22, Qt::Key_6},
            {23, Qt::Key_5},
            {25, Qt::Key_9},
            {26, Qt::Key_7},
            {28, Qt::Key_8},
            {29, Qt::Key_0},
            // Punctuation, unshifted on a US layout.
            {24, Qt::Key_Equal},
            {27, Qt::Key_Minus},
            {30, Qt::Key_BracketRight},
            {33, Qt::Key_BracketLeft},
            {39, Qt::Key_Apostrophe},
            {41, Qt::Key_Semicolon},
            {42, Qt::Key_Backslash},
            {43, Qt::Key_Comma},
            {44, Qt::Key_Slash},
            {47, Qt::Key_Period},
            {50, Qt::Key_QuoteLeft},
            // Special keys.
            {36, Qt::Key_Return},
            {48, Qt::Key_Tab},
            {49, Qt::Key_Space},
            {51, Qt::Key_Backspace},
            {53, Qt::Key_Escape},
            {76, Qt::Key_Enter},
            {117, Qt::Key_Delete},
            {115, Qt::Key_Home},
            {116, Qt::Key_PageUp},
            {119, Qt::Key_End},
            {121, Qt::Key_PageDown},
            {123, Qt::Key_Left},
            {124, Qt::Key_Right},
            {125, Qt::Key_Down},
            {126, Qt::Key_Up},
            // Function keys.
            {122, Qt::Key_F1},
            {120, Qt::Key_F2},
            {99, Qt::Key_F3},
            {118, Qt::Key_F4},
            {96, Qt::Key_F5},
            {97, Qt::Key_F6},
            {98, Qt::Key_F7},
            {100, Qt::Key_F8},
            {101, Qt::Key_F9},
            {109, Qt::Key_F10},
            {103, Qt::Key_F11},
            {111, Qt::Key_F12},
            {106, Qt::Key_F16},
            {64, Qt::Key_F17},
            {79, Qt::Key_F18},
            {80, Qt::Key_F19},
            {90, Qt::Key_F20},
        };
        for (const auto& [code, key] : entries) {
            // QHash::insert replaces the value on a repeated code, so a duplicate would keep its
            // last entry; the list repeats none, giving the 79 codes the header states.
            t.insert(code, key);
        }
        return t;
    }();
    return table;
}

} // namespace brindlo::VirtualKey
