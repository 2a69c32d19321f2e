#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace brindlo::X11WindowProperty {

/// The atom of a name, created when the server has none yet; XCB_ATOM_NONE on failure.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

/// The atoms of several names in one round trip, in the order of the names.
template <std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* connection, const char* const (&names)[N]);

/// The bytes of a window property of the given type (XCB_ATOM_ANY for any), at most `maxBytes`;
/// nothing when the window or the property is missing or has another type.
std::optional<QByteArray> read(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY,
                               std::uint32_t maxBytes = 64 * 1024);

/// A WINDOW property holding one window (as _NET_ACTIVE_WINDOW does); nothing when absent.
std::optional<xcb_window_t> window(xcb_connection_t* connection, xcb_window_t window,
                                   xcb_atom_t property);

/// A UTF8_STRING or STRING property as text, cut at the first NUL; nothing when absent or empty.
std::optional<QString> text(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property);

/// Asks for a property without waiting for it, so that several questions share one round trip;
/// each answer is taken once, with `take` or `takeText`.
xcb_get_property_cookie_t ask(xcb_connection_t* connection, xcb_window_t window,
                              xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY,
                              std::uint32_t maxBytes = 64 * 1024);
/// The answer to `ask`, as `read` gives it.
std::optional<QByteArray> take(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                               xcb_atom_t type = XCB_ATOM_ANY);
/// The answer to `ask`, as `text` gives it.
std::optional<QString> takeText(xcb_connection_t* connection, xcb_get_property_cookie_t cookie);

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name);
xcb_atom_t takeAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie);

template <std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t* connection, const char* const (&names)[N]) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i) {
        cookies[i] = askAtom(connection, names[i]);
    }
    std::array<xcb_atom_t, N> found{};
    for (std::size_t i = 0; i < N; ++i) {
        found[i] = takeAtom(connection, cookies[i]);
    }
    return found;
}

} // namespace brindlo::X11WindowProperty
