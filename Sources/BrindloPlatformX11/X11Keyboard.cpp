/*
 * Takes a snapshot of an X connection's keyboard state. The constructor allocates a key-symbol
 * table and copies the server's modifier mapping into eight rows of key codes, one row per
 * modifier bit. Later lookups run against that copy: keycode() searches symbols, numLockMask()
 * finds the row holding Num Lock, modifierKey() takes a row's first key, and heldModifierKeys()
 * asks the server which of those keys are down now. The destructor frees the symbol table, and
 * copying is disabled so the table is freed once.
 */
#include "BrindloPlatformX11/X11Keyboard.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace brindlo {

X11Keyboard::X11Keyboard(xcb_connection_t* connection)
    : connection(connection), symbols(xcb_key_symbols_alloc(connection)) {
    // If the mapping request fails, every row stays empty. Then modifierKey() gives none,
    // numLockMask() gives 0 and heldModifierKeys() gives an empty list, while keycode() still
    // works from the symbol table.
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping) {
        return;
    }
    const int perRow = mapping->keycodes_per_modifier;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int count = xcb_get_modifier_mapping_keycodes_length(mapping.get());
    // The reply holds eight rows of perRow slots each. With perRow 2, row 3 (Mod1) reads entries 6
    // and 7.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (int slot = 0; slot < perRow; ++slot) {
            const int index = static_cast<int>(row) * perRow + slot;
            // Zero marks an unused slot. The index check guards against a reply shorter than eight
            // full rows.
            if (index < count && keys[index] != 0) {
                rows[row].push_back(keys[index]);
            }
        }
    }
}

X11Keyboard::~X11Keyboard() {
    if (symbols != nullptr) {
        xcb_key_symbols_free(symbols);
    }
}

// Takes only the first key code the symbol table lists. An empty result, or a leading
// XCB_NO_SYMBOL, means the map has no key for the symbol.
std::optional<xcb_keycode_t> X11Keyboard::keycode(xcb_keysym_t symbol) const {
    if (symbols == nullptr) {
        return std::nullopt;
    }
    const XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, symbol));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
        return std::nullopt;
    }
    return codes.get()[0];
}

// Looks only at the key's first symbol, so a key that types Num Lock in another column is not
// counted.
bool X11Keyboard::isNumLockKey(xcb_keycode_t key) const {
    return symbols != nullptr && xcb_key_symbols_get_keysym(symbols, key, 0) == XK_Num_Lock;
}

std::uint16_t X11Keyboard::numLockMask() const {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (std::any_of(rows[row].begin(), rows[row].end(),
                        [this](xcb_keycode_t key) { return isNumLockKey(key); })) {
            // The row index is the modifier bit: Num Lock in row 4 (mod2) gives 1 << 4.
            return static_cast<std::uint16_t>(1u << row);
        }
    }
    return 0;
}

std::optional<xcb_keycode_t> X11Keyboard::modifierKey(Modifier modifier) const {
    const auto& row = rows[static_cast<std::size_t>(modifier)];
    if (row.empty()) {
        return std::nullopt;
    }
    return row.front();
}

// Returns an empty list when the keymap query fails.
std::vector<xcb_keycode_t> X11Keyboard::heldModifierKeys() const {
    const XcbReply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    std::vector<xcb_keycode_t> held;
    if (!keymap) {
        return held;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // The Lock row is skipped here, and Num Lock keys in other rows are dropped below, so lock
        // keys stay out of the result.
        if (row == lock) {
            continue;
        }
        for (const xcb_keycode_t key : rows[row]) {
            // Pressing Num Lock again would toggle it.
            const bool down = (keymap->keys[key / 8] >> (key % 8)) & 1;
            // The keymap reply has one bit per key code: key 50 is byte 6, bit 2. A key listed
            // under several modifiers is added only once.
            if (down && !isNumLockKey(key) &&
                std::find(held.begin(), held.end(), key) == held.end()) {
                held.push_back(key);
            }
        }
    }
    return held;
}

} // namespace brindlo
