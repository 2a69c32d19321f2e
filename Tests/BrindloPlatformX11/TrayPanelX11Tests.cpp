// What the tray tells of its panel, against a real X server: a stand-in tray manager that owns
// the tray selection and names its colours, and a window painted as a panel with a glyph on it.
#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11TrayPanel.hpp"
#include "BrindloPlatformX11/X11TrayWatch.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <memory>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

/// A plain window painted in one colour with a square of another in its middle.
class Panel final : public QWidget {
public:
    Panel(QColor panel, QColor glyph) : panel(panel), glyph(glyph) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), panel);
        painter.fillRect(rect().adjusted(6, 6, -6, -6), glyph);
        painted = true;
    }

public:
    QColor panel, glyph;
    bool painted = false;
};

TEST(TrayPanelX11Test, TheTrayManagersColoursAreTheForeground) {
    xcb_connection_t* connection = qtX11Connection();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(X11TrayPanel::foreground(), std::nullopt) << "no tray runs";

    QWidget manager;
    const auto window = static_cast<xcb_window_t>(manager.winId());
    const xcb_atom_t tray = X11WindowProperty::atom(connection, "_NET_SYSTEM_TRAY_S0");
    xcb_set_selection_owner(connection, window, tray, XCB_CURRENT_TIME);
    xcb_flush(connection);
    EXPECT_EQ(X11TrayPanel::foreground(), std::nullopt) << "a tray that names no colours";

    // Foreground, error, warning and success, 16 bits a channel.
    const std::array<std::uint32_t, 12> colours{0xffff, 0x8080, 0x0000, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
                        X11WindowProperty::atom(connection, "_NET_SYSTEM_TRAY_COLORS"),
                        XCB_ATOM_CARDINAL, 32, colours.size(), colours.data());
    xcb_flush(connection);
    EXPECT_EQ(X11TrayPanel::foreground(), QColor(0xff, 0x80, 0x00));

    xcb_set_selection_owner(connection, XCB_WINDOW_NONE, tray, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

TEST(TrayPanelX11Test, TheBackgroundIsThePanelAroundTheGlyph) {
    for (const QColor panelColour : {QColor(0xee, 0xee, 0xee), QColor(0x20, 0x20, 0x20)}) {
        Panel panel(panelColour, QColor(0xc0, 0x10, 0x10));
        panel.setGeometry(100, 100, 24, 24);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
        std::optional<QColor> seen;
        // The window manager places and maps it in its own time; the colour shows once it has.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                seen =
                    X11TrayPanel::background(QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size()));
                return panel.painted && seen == panelColour;
            },
            30000))
            << (seen ? seen->name().toStdString() : "nothing") << " at " << area.x() << ","
            << area.y();
    }
    EXPECT_EQ(X11TrayPanel::background(QRect(0, 0, 2, 2)), std::nullopt) << "too small to tell";
}

TEST(TrayPanelX11Test, TheWatchTellsEachChangeOfTray) {
    xcb_connection_t* connection = qtX11Connection();
    ASSERT_NE(connection, nullptr);
    int changes = 0;
    const X11TrayWatch watch([&] { ++changes; });
    const xcb_atom_t tray = X11WindowProperty::atom(connection, "_NET_SYSTEM_TRAY_S0");
    const auto own = [&](xcb_atom_t selection, const QWidget& owner) {
        xcb_set_selection_owner(connection, static_cast<xcb_window_t>(owner.winId()), selection,
                                XCB_CURRENT_TIME);
        xcb_flush(connection);
    };
    auto first = std::make_unique<QWidget>();
    QWidget second;
    // A tray starts, another replaces it, and the second's window goes (a panel restarted, a
    // panel that quit); another manager's selection is none of its business.
    own(tray, *first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; })) << changes;
    own(tray, second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 2; })) << changes;
    own(X11WindowProperty::atom(connection, "CLIPBOARD_MANAGER"), *first);
    own(tray, *first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 3; })) << changes;
    first.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 4; })) << changes;
    QTest::qWait(200);
    EXPECT_EQ(changes, 4);
}

} // namespace
} // namespace brindlo
