/*
 * Wraps X atom interning and GetProperty in an ask/take split: an ask sends the request and
 * returns a cookie without waiting, and a take blocks for that one reply. `atom`, `read`, `window`
 * and `text` pair the two for a single question. Every property read passes through askValue and
 * takeValue into a Value holding the reported type and the bytes; `read` and `take` return the
 * bytes, and `text` and `takeText` decode them through textOf. A missing window or atom, an error
 * reply or a wrong type each becomes nullopt.
 */
#include "BrindloPlatformX11/X11WindowProperty.hpp"

#include "BrindloPlatformX11/XcbReply.hpp"

#include <cstring>

namespace brindlo::X11WindowProperty {

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
    // only_if_exists is 0, so the server creates the atom when the name is new.
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

xcb_atom_t takeAtom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    // An error reply comes back null, and that becomes XCB_ATOM_NONE.
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    return takeAtom(connection, askAtom(connection, name));
}

namespace {

struct Value {
    xcb_atom_t type;
    QByteArray bytes;
};

// Sequence 0 stands for a question never asked.
xcb_get_property_cookie_t askValue(xcb_connection_t* connection, xcb_window_t window,
                                   xcb_atom_t property, xcb_atom_t type, std::uint32_t maxBytes) {
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE) {
        // Sends no request when nothing could be found, and marks the cookie with sequence 0.
        return {0};
    }
    // The length is counted in 4-byte units, so maxBytes rounds down: 48 bytes asks for 12 units,
    // 64 KiB asks for 16384, and anything under 4 asks for none.
    return xcb_get_property(connection, 0, window, property, type, 0, maxBytes / 4);
}

std::optional<Value> takeValue(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                               xcb_atom_t type) {
    // A cookie for a request that was never sent must not be waited on.
    if (cookie.sequence == 0) {
        return std::nullopt;
    }
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    // A wrong type comes back as the property's real type with no value.
    if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type)) {
        return std::nullopt;
    }
    // The length in bytes of the returned value, after any cut made by the requested length.
    const int length = xcb_get_property_value_length(reply.get());
    if (length < 0) {
        return std::nullopt;
    }
    // The bytes are copied out before XcbReply frees the reply on return.
    return Value{reply->type,
                 QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length)};
}

std::optional<Value> readValue(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t property, xcb_atom_t type, std::uint32_t maxBytes) {
    return takeValue(connection, askValue(connection, window, property, type, maxBytes), type);
}

std::optional<QString> textOf(std::optional<Value> value) {
    if (!value) {
        return std::nullopt;
    }
    QByteArray& bytes = value->bytes;
    // For example, "abc\0def" becomes "abc"; WM_CLASS-style lists keep only their first element.
    if (const qsizetype end = bytes.indexOf('\0'); end >= 0) {
        bytes.truncate(end);
    }
    // Both an empty value and one that starts with a NUL give nothing.
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    // STRING is Latin-1 by definition; everything else named here is UTF-8.
    return value->type == XCB_ATOM_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

} // namespace

std::optional<QByteArray> read(xcb_connection_t* connection, xcb_window_t window,
                               xcb_atom_t property, xcb_atom_t type, std::uint32_t maxBytes) {
    std::optional<Value> value = readValue(connection, window, property, type, maxBytes);
    if (!value) {
        return std::nullopt;
    }
    return std::move(value->bytes);
}

std::optional<xcb_window_t> window(xcb_connection_t* connection, xcb_window_t window,
                                   xcb_atom_t property) {
    const std::optional<QByteArray> bytes =
        read(connection, window, property, XCB_ATOM_WINDOW, sizeof(xcb_window_t));
    // An empty WINDOW property, or one shorter than one window, counts as absent.
    if (!bytes || bytes->size() < static_cast<qsizetype>(sizeof(xcb_window_t))) {
        return std::nullopt;
    }
    xcb_window_t value = XCB_WINDOW_NONE;
    std::memcpy(&value, bytes->constData(), sizeof value);
    return value;
}

std::optional<QString> text(xcb_connection_t* connection, xcb_window_t window,
                            xcb_atom_t property) {
    // Asks for any type, so that both STRING and UTF8_STRING values reach the decoding in textOf.
    return textOf(readValue(connection, window, property, XCB_ATOM_ANY, 64 * 1024));
}

xcb_get_property_cookie_t ask(xcb_connection_t* connection, xcb_window_t window,
                              xcb_atom_t property, xcb_atom_t type, std::uint32_t maxBytes) {
    return askValue(connection, window, property, type, maxBytes);
}

std::optional<QByteArray> take(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                               xcb_atom_t type) {
    // Takes the reply for the cookie once; xcb keeps no reply to be taken a second time.
    std::optional<Value> value = takeValue(connection, cookie, type);
    if (!value) {
        return std::nullopt;
    }
    return std::move(value->bytes);
}

std::optional<QString> takeText(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    return textOf(takeValue(connection, cookie, XCB_ATOM_ANY));
}

} // namespace brindlo::X11WindowProperty
