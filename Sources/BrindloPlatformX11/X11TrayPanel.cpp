/*
 * Tells an icon what the X11 tray panel around it looks like. `foreground` goes from Qt's X
 * connection to the tray selection atom, then to the window that owns it (the tray manager), then
 * to that window's `_NET_SYSTEM_TRAY_COLORS` property. `background` needs no X connection: it
 * grabs the pixels of the given area from the Qt screen under its centre and counts the colours on
 * the edge.
 */
#include "BrindloPlatformX11/X11TrayPanel.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace brindlo {

xcb_atom_t X11TrayPanel::selection(xcb_connection_t* connection) {
    // The screen the DISPLAY names.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // When the DISPLAY cannot be parsed, screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) {
        screen = 0;
    }
    // xcb_parse_display allocates the host name with malloc; on failure it stays null, which free
    // accepts.
    std::free(host);
    // For example, DISPLAY ":0.1" gives screen 1 and the name "_NET_SYSTEM_TRAY_S1".
    const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen);
    return X11WindowProperty::atom(connection, name.constData());
}

std::optional<QColor> X11TrayPanel::foreground() {
    xcb_connection_t* connection = qtX11Connection();
    if (!connection) {
        return std::nullopt;
    }
    const xcb_atom_t trayAtom = selection(connection);
    const xcb_atom_t colorsAtom = X11WindowProperty::atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (trayAtom == XCB_ATOM_NONE || colorsAtom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // No owner window means no tray is running on that screen.
    const XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, trayAtom), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // Twelve CARD32: red, green and blue of the foreground, error, warning and success colours,
    // each 0 to 65535.
    const std::optional<QByteArray> bytes = X11WindowProperty::read(
        connection, owner->owner, colorsAtom, XCB_ATOM_CARDINAL, 12 * sizeof(std::uint32_t));
    // Only the first three values, the foreground, are used, so a shorter colour list still works
    // as long as it holds them.
    if (!bytes || bytes->size() < static_cast<qsizetype>(3 * sizeof(std::uint32_t))) {
        return std::nullopt;
    }
    std::array<std::uint32_t, 3> rgb{};
    std::memcpy(rgb.data(), bytes->constData(), sizeof rgb);
    const auto channel = [](std::uint32_t value) {
        // Clamps to 65535 and keeps the high byte, so 65535 gives 255, 32896 gives 128, and an
        // out-of-range 70000 gives 255.
        return static_cast<int>(std::min<std::uint32_t>(value, 0xffff) >> 8);
    };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

std::optional<QColor> X11TrayPanel::background(const QRect& area) {
    QScreen* screen = QGuiApplication::screenAt(area.center());
    // At least 3 by 3, so the edge surrounds at least one inner pixel.
    if (!screen || area.width() < 3 || area.height() < 3) {
        return std::nullopt;
    }
    // With window 0, grabWindow takes coordinates relative to the screen's top left, so the global
    // area is shifted into them.
    const QRect local = area.translated(-screen->geometry().topLeft());
    const QImage image =
        screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
    // The grab can come back smaller than asked, for example when it is clipped to the screen or
    // fails.
    if (image.width() < 3 || image.height() < 3) {
        return std::nullopt;
    }
    // The edge, where the glyph in the middle rarely reaches; the commonest colour there.
    QHash<QRgb, int> counts;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    for (int x = 0; x <= right; ++x) {
        // Alpha is forced opaque so that pixels differing only in alpha count as one colour.
        ++counts[image.pixel(x, 0) | 0xff000000];
        ++counts[image.pixel(x, bottom) | 0xff000000];
    }
    // Rows 1 to bottom - 1 leave out the corners, which the loop above counted; a 5 by 4 image
    // gives 10 + 4 = 14 edge pixels.
    for (int y = 1; y < bottom; ++y) {
        ++counts[image.pixel(0, y) | 0xff000000];
        ++counts[image.pixel(right, y) | 0xff000000];
    }
    QRgb commonest = 0;
    int most = 0;
    // When counts tie, the colour the hash happens to visit first wins.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return QColor::fromRgb(commonest);
}

} // namespace brindlo
