/*
 * Translates between the program's virtual key codes, X key symbols, X key codes and Qt key
 * events. Two static tables hold the data: table() pairs virtual key codes with the symbol each
 * key types unshifted on a US map, and positions() pairs main-block virtual key codes with X key
 * codes. Forward lookups read these tables directly, and the reverse lookups build inverted copies
 * once, on first use. commandKeySym() combines both paths: it starts from the symbol an event
 * typed and can fall back to the symbol at the key's physical position. characters() and
 * modifiers() turn symbols into text and hot-key masks into X modifier bits.
 */
#include "BrindloPlatformX11/X11KeyMapping.hpp"

#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPlatform/HotKeySystem.hpp"

#include <X11/keysym.h>

#include <QHash>
#include <QKeyEvent>

namespace brindlo::X11KeyMapping {

namespace {

// Virtual key codes of the ANSI layout and the key symbols that key types unshifted on a US map.
const QHash<std::uint16_t, xcb_keysym_t>& table() {
    // Built once, on the first call. Each key symbol appears under exactly one virtual key code,
    // so the reversed copy in virtualKeyCode() loses nothing.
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

// X key codes of the main block by virtual key code (X key code = Linux input code + 8).
const QHash<std::uint16_t, xcb_keycode_t>& positions() {
    // Every virtual key code here also has an entry in table(), which commandKeySym() relies on
    // when it dereferences keySym() of a position. Each X key code appears once, so the reverse
    // map is one-to-one. Example: virtual 0 (a) sits at X key code 38.
    static const QHash<std::uint16_t, xcb_keycode_t> keycodes{
        // Number row: ` 1 2 3 4 5 6 7 8 9 0 - =
        {50, 49},
        {18, 10},
        {19, 11},
        {20, 12},
        {21, 13},
        {23, 14},
        {22, 15},
        {26, 16},
        {28, 17},
        {25, 18},
        {29, 19},
        {27, 20},
        {24, 21},
        // q w e r t y u i o p [ ]
        {12, 24},
        {13, 25},
        {14, 26},
        {15, 27},
        {17, 28},
        {16, 29},
        {32, 30},
        {34, 31},
        {31, 32},
        {35, 33},
        {33, 34},
        {30, 35},
        // a s d f g h j k l ; ' and backslash
        {0, 38},
        {1, 39},
        {2, 40},
        {3, 41},
        {5, 42},
        {4, 43},
        {38, 44},
        {40, 45},
        {37, 46},
        {41, 47},
        {39, 48},
        {42, 51},
        // z x c v b n m , . /
        {6, 52},
        {7, 53},
        {8, 54},
        {9, 55},
        {11, 56},
        {45, 57},
        {46, 58},
        {43, 59},
        {47, 60},
        {44, 61},
        {49, 65},
    };
    return keycodes;
}

// Swaps keys and values. If two keys shared a value, the pair inserted last would win, and QHash
// iteration order is unspecified; both tables passed here keep their values distinct.
template <typename Key, typename Value>
QHash<Value, Key> reversed(const QHash<Key, Value>& hash) {
    QHash<Value, Key> reverse;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        reverse.insert(it.value(), it.key());
    }
    return reverse;
}

// True only for ASCII digits and for Latin letters in either case. commandKeySym() returns such a
// typed symbol without looking at the key's position.
bool isLatinLetterOrDigit(xcb_keysym_t symbol) {
    return (symbol >= XK_a && symbol <= XK_z) || (symbol >= XK_A && symbol <= XK_Z) ||
           (symbol >= XK_0 && symbol <= XK_9);
}

} // namespace

// Answers from table(). The help key is handled before the lookup and is absent from the table, so
// virtualKeyCode() never maps a symbol back to it.
std::optional<xcb_keysym_t> keySym(std::uint16_t virtualKeyCode) {
    // Only ever posted (Shift+Insert pastes everywhere), so it has no name and is never read back.
    if (virtualKeyCode == VirtualKey::help) {
        return XK_Insert;
    }
    const auto it = table().constFind(virtualKeyCode);
    if (it == table().cend()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<std::uint16_t> virtualKeyCode(xcb_keysym_t symbol) {
    // Inverted from table() on the first call and shared by all later calls.
    static const QHash<xcb_keysym_t, std::uint16_t> codes = reversed(table());
    // Shift and Caps Lock type the upper-case symbol of a letter key.
    if (symbol >= XK_A && symbol <= XK_Z) {
        // Folds capitals to lower case because table() lists only lower-case letters: XK_Q (0x51)
        // plus 0x20 gives XK_q, which maps to virtual 12.
        symbol += XK_a - XK_A;
    }
    const auto it = codes.constFind(symbol);
    if (it == codes.cend()) {
        return std::nullopt;
    }
    return *it;
}

// Prefers the symbol Qt carried over from the X event. When that is 0, it rebuilds a symbol from
// Qt's key code; this covers letters, printable ASCII, F1 to F35 and a fixed set of editing and
// navigation keys.
std::optional<xcb_keysym_t> keySym(const QKeyEvent& event) {
    if (event.nativeVirtualKey() != 0) {
        return event.nativeVirtualKey();
    }
    const int key = event.key();
    // Qt reports letter keys as upper-case codes whatever case was typed, so the case is rebuilt
    // here. Shift and Caps Lock cancel each other: Shift with Caps Lock on gives XK_a + n, lower
    // case.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const bool upper = event.modifiers().testFlag(Qt::ShiftModifier) != isCapsLockOn(event);
        return xcb_keysym_t(upper ? XK_A + (key - Qt::Key_A) : XK_a + (key - Qt::Key_A));
    }
    // Qt's keys of printable ASCII are the Latin-1 key symbols.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        // Letters were handled above, so this range passes other printable ASCII through
        // unchanged, e.g. Qt::Key_Comma (0x2c) becomes XK_comma.
        return xcb_keysym_t(key);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        // Both F-key ranges are consecutive, so Key_F5 maps to XK_F1 + 4, which is XK_F5.
        return xcb_keysym_t(XK_F1 + (key - Qt::Key_F1));
    }
    // Backtab maps to the plain Tab symbol. A key that is neither listed here nor caught above has
    // no symbol.
    static const QHash<int, xcb_keysym_t> special{
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backtab, XK_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End},
        {Qt::Key_PageUp, XK_Prior},
        {Qt::Key_PageDown, XK_Next},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Down, XK_Down},
    };
    const auto it = special.constFind(key);
    if (it == special.cend()) {
        return std::nullopt;
    }
    return *it;
}

// Answers only for main-block keys listed in positions(); function, arrow and editing keys give
// none.
std::optional<xcb_keycode_t> keycodeAtPosition(std::uint16_t virtualKeyCode) {
    const auto it = positions().constFind(virtualKeyCode);
    return it == positions().cend() ? std::nullopt : std::optional<xcb_keycode_t>(*it);
}

std::optional<std::uint16_t> virtualKeyCodeAtPosition(xcb_keycode_t keycode) {
    // Inverted from positions() on the first call and shared by later calls.
    static const QHash<xcb_keycode_t, std::uint16_t> codes = reversed(positions());
    const auto it = codes.constFind(keycode);
    return it == codes.cend() ? std::nullopt : std::optional<std::uint16_t>(*it);
}

// Example: under a Cyrillic layout, the key at X key code 33 types a symbol with no virtual code.
// The position path then gives virtual 35 and XK_p, upper-cased to XK_P when exactly one of Shift
// and Caps Lock is on.
std::optional<xcb_keysym_t> commandKeySym(const QKeyEvent& event) {
    const auto typed = keySym(event);
    if (typed && isLatinLetterOrDigit(*typed)) {
        return typed;
    }
    // Events made inside the program carry no key code; X key codes fit in a byte.
    const quint32 scanCode = event.nativeScanCode();
    // Native scan codes outside 1 to 255 cannot be X key codes, so they skip the position lookup.
    // With no position, the typed symbol is returned, which may itself be none.
    const auto position = scanCode > 0 && scanCode <= 0xff
                              ? virtualKeyCodeAtPosition(xcb_keycode_t(scanCode))
                              : std::nullopt;
    if (!position) {
        return typed;
    }
    // Every code in positions() has a symbol in table(), so this optional is always set.
    xcb_keysym_t atPosition = *keySym(*position);
    const bool numberRow = atPosition >= XK_0 && atPosition <= XK_9;
    // A typed symbol with its own virtual code is kept unless its key sits in the number row. A
    // layout whose key at X key code 15 types minus gets XK_6 back, while a comma typed on the w
    // position stays a comma.
    if (typed && virtualKeyCode(*typed) && !numberRow) {
        return typed;
    }
    // Only letters take their case here; digits and punctuation taken from the position are
    // returned as table() lists them.
    const bool upper = event.modifiers().testFlag(Qt::ShiftModifier) != isCapsLockOn(event);
    if (upper && atPosition >= XK_a && atPosition <= XK_z) {
        atPosition -= XK_a - XK_A;
    }
    return atPosition;
}

// Reads the Lock bit of the X state Qt kept; a native state of 0 reports false.
bool isCapsLockOn(const QKeyEvent& event) {
    return (event.nativeModifiers() & XCB_MOD_MASK_LOCK) != 0;
}

// Checks run in order. Latin-1 printable symbols equal their code point, Unicode symbols carry the
// code point above the 0x01000000 flag, and a few control keys give a control character.
// Everything else gives an empty string.
QString characters(xcb_keysym_t symbol) {
    if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff)) {
        return QString(QChar(char16_t(symbol)));
    }
    // Key symbols of other Unicode characters carry the code point under this flag.
    if (symbol >= 0x01000100 && symbol <= 0x0110ffff) {
        // Example: symbol 0x010020ac minus the flag gives code point U+20AC.
        const char32_t scalar = symbol - 0x01000000;
        return QString::fromUcs4(&scalar, 1);
    }
    switch (symbol) {
    case XK_Return:
        return QStringLiteral("\r");
    case XK_KP_Enter:
        return QStringLiteral("\x03");
    case XK_Tab:
        return QStringLiteral("\t");
    case XK_BackSpace:
        return QStringLiteral("\x7f");
    case XK_Escape:
        return QStringLiteral("\x1b");
    default:
        return {};
    }
}

// Bits combine, so command plus shift gives Control | Shift.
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
