#include "BrindloCore/VirtualKey.hpp"

#include <utility>

namespace brindlo::VirtualKey {

const QHash<std::uint16_t, QString>& names() {
    static const QHash<std::uint16_t, QString> table = [] {
        QHash<std::uint16_t, QString> t;
        const std::pair<std::uint16_t, const char16_t*> entries[] = {
            // Letters.
            {0, u"A"},
            {1, u"S"},
            {2, u"D"},
            {3, u"F"},
            {4, u"H"},
            {5, u"G"},
            {6, u"Z"},
            {7, u"X"},
            {8, u"C"},
            {9, u"V"},
            {11, u"B"},
            {12, u"Q"},
            {13, u"W"},
            {14, u"E"},
            {15, u"R"},
            {16, u"Y"},
            {17, u"T"},
            {31, u"O"},
            {32, u"U"},
            {34, u"I"},
            {35, u"P"},
            {37, u"L"},
            {38, u"J"},
            {40, u"K"},
            {45, u"N"},
            {46, u"M"},
            // Digits.
            {18, u"1"},
            {19, u"2"},
            {20, u"3"},
            {21, u"4"},
            {22, u"6"},
            {23, u"5"},
            {25, u"9"},
            {26, u"7"},
            {28, u"8"},
            {29, u"0"},
            // Punctuation, unshifted on a US layout.
            {24, u"="},
            {27, u"-"},
            {30, u"]"},
            {33, u"["},
            {39, u"'"},
            {41, u";"},
            {42, u"\\"},
            {43, u","},
            {44, u"/"},
            {47, u"."},
            {50, u"`"},
            // Special keys.
            {36, u"\u21A9"},
            {48, u"\u21E5"},
            {49, u"Space"},
            {51, u"\u232B"},
            {53, u"\u238B"},
            {76, u"\u2324"},
            {117, u"\u2326"},
            {115, u"\u2196"},
            {116, u"\u21DE"},
            {119, u"\u2198"},
            {121, u"\u21DF"},
            {123, u"\u2190"},
            {124, u"\u2192"},
            {125, u"\u2193"},
            {126, u"\u2191"},
            // Function keys.
            {122, u"F1"},
            {120, u"F2"},
            {99, u"F3"},
            {118, u"F4"},
            {96, u"F5"},
            {97, u"F6"},
            {98, u"F7"},
            {100, u"F8"},
            {101, u"F9"},
            {109, u"F10"},
            {103, u"F11"},
            {111, u"F12"},
            {106, u"F16"},
            {64, u"F17"},
            {79, u"F18"},
            {80, u"F19"},
            {90, u"F20"},
        };
        for (const auto& [code, name] : entries) {
            t.insert(code, QString::fromUtf16(name));
        }
        return t;
    }();
    return table;
}

} // namespace brindlo::VirtualKey
