#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brindlo {

/// The keyboard map and modifier mapping of an X connection as they are now. Take a new one for
/// each use: the user may switch layouts at any time.
class X11Keyboard final {
public:
    /// Indices of the modifier mapping's rows.
    enum Modifier {
        shift = 0,
        lock = 1,
        control = 2,
        mod1 = 3,
        mod2 = 4,
        mod3 = 5,
        mod4 = 6,
        mod5 = 7
    };

    explicit X11Keyboard(xcb_connection_t* connection);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    /// The first key code that types `symbol`; none when the map has no key for it.
    std::optional<xcb_keycode_t> keycode(xcb_keysym_t symbol) const;
    /// The modifier bit Num Lock sets; 0 when no modifier carries it.
    std::uint16_t numLockMask() const;
    /// The first key of a modifier's row; none when the row is empty.
    std::optional<xcb_keycode_t> modifierKey(Modifier modifier) const;
    /// Modifier keys physically down now, lock keys left out.
    std::vector<xcb_keycode_t> heldModifierKeys() const;

private:
    bool isNumLockKey(xcb_keycode_t key) const;

    xcb_connection_t* connection;
    xcb_key_symbols_t* symbols = nullptr;
    /// Key codes per modifier row, 0 for unused slots.
    std::array<std::vector<xcb_keycode_t>, 8> rows;
};

} // namespace brindlo
