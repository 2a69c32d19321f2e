// Where the popup's window goes on the screens, as plain arithmetic.
#include "BrindloUI/PopupPlacement.hpp"

#include <gtest/gtest.h>

namespace brindlo {
namespace {

// `frames` are the full screen rectangles and `visible` their work areas. The right screen spans x
// 1280 to 2304, and its work area ends at y 740.
TEST(PopupPlacementTest, TheWindowGoesUnderTheMouseOnTheRightScreen) {
    // Two screens side by side in Qt's coordinates; the left one is the main screen.
    const QList<QRect> frames{QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    // The margin is 8 pixels. For example, at the cursor near the bottom right, x = 2304 - 8 - 420
    // = 1876 and y = 740 - 8 - 480 = 252.
    const QList<QRect> visible{QRect(0, 30, 1280, 770), QRect(1280, 0, 1024, 740)};
    const QSize size(420, 480);
    const struct {
        const char* name;
        QPoint mouse;
        PopupPosition position;
        QRect expected;
    } cases[] = {
        {"at the cursor", QPoint(300, 200), PopupPosition::atCursor, QRect(300, 200, 420, 480)},
        {"at the cursor near the bottom right of the second screen", QPoint(2200, 700),
         PopupPosition::atCursor, QRect(2304 - 8 - 420, 740 - 8 - 480, 420, 480)},
        {"near the tray icon without its place: the corner at the bottom panel", QPoint(1500, 300),
         PopupPosition::belowMenuBarIcon, QRect(2304 - 8 - 420, 740 - 8 - 480, 420, 480)},
        {"near the tray icon without its place: the corner at the top panel", QPoint(300, 300),
         PopupPosition::belowMenuBarIcon, QRect(1280 - 8 - 420, 30 + 8, 420, 480)},
        {"centred", QPoint(1500, 300), PopupPosition::screenCenter,
         QRect(1280 + (1024 - 420) / 2, (740 - 480) / 2, 420, 480)},
        {"centred on the main screen", QPoint(10, 10), PopupPosition::screenCenter,
         QRect((1280 - 420) / 2, 30 + (770 - 480) / 2, 420, 480)},
        {"off every screen: the nearest", QPoint(5000, 100), PopupPosition::screenCenter,
         QRect(1280 + (1024 - 420) / 2, (740 - 480) / 2, 420, 480)},
    };
    // Without an icon rectangle, "near the tray icon" gives the work area's bottom right on the
    // right screen but its top right on the left one (852, 38), whose work area starts at y 30. A
    // mouse off every screen uses the nearest one.
    for (const auto& c : cases) {
        EXPECT_EQ(PopupPlacement::targetFrame(size, c.mouse, frames, visible, 0, c.position, {}),
                  c.expected)
            << c.name;
    }
    // Beside the icon where the tray reports its place, on the icon's screen wherever the mouse
    // is; inside the work area, clear of the panel.
    const struct {
        const char* name;
        QRect icon;
        QRect expected;
    } icons[] = {
        {"in a top panel: below it", QRect(1000, 4, 22, 22), QRect(1022 - 420, 30 + 8, 420, 480)},
        {"in a bottom panel: above it", QRect(2000, 744, 22, 22),
         QRect(2022 - 420, 740 - 8 - 480, 420, 480)},
        {"at the left end of a panel", QRect(1290, 744, 22, 22),
         QRect(1280 + 8, 740 - 8 - 480, 420, 480)},
        {"at the right end of a panel", QRect(2290, 744, 22, 22),
         QRect(2304 - 8 - 420, 740 - 8 - 480, 420, 480)},
    };
    // The mouse sits at (10, 500) on the left screen, yet each window lands on the icon's screen.
    // In a top panel its right edge meets the icon's: 1022 - 420 = 602. At a panel's left end x is
    // pushed in to 1280 + 8.
    for (const auto& c : icons) {
        EXPECT_EQ(PopupPlacement::targetFrame(size, QPoint(10, 500), frames, visible, 0,
                                              PopupPosition::belowMenuBarIcon, {}, c.icon),
                  c.expected)
            << c.name;
    }
    // With "at the cursor" the icon is ignored. The mouse's y of 500 is pulled up to 800 - 8 - 480
    // = 312 so the window ends above the work area's bottom.
    EXPECT_EQ(PopupPlacement::targetFrame(size, QPoint(10, 500), frames, visible, 0,
                                          PopupPosition::atCursor, {}, QRect(2000, 744, 22, 22)),
              QRect(10, 800 - 8 - 480, 420, 480))
        << "the icon's place matters near the tray icon only";
    // With no screens at all, the result is the rectangle passed in, unchanged.
    EXPECT_EQ(PopupPlacement::targetFrame(size, {}, {}, {}, 0, PopupPosition::atCursor,
                                          QRect(1, 2, 3, 4)),
              QRect(1, 2, 3, 4));
}

} // namespace
} // namespace brindlo
