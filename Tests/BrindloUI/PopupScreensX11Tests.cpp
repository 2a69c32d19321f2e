// Where the popup opens on a display split into two monitors side by side: under the mouse on
// the right screen for each of the three positions, never off-screen.
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "Support/Patience.hpp"

#include <QApplication>
#include <QCursor>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace brindlo {
namespace {

// Opens the real PopupController on an X display that main splits into two xrandr monitors, then
// checks the panel's geometry for each PopupPosition. make builds a controller from defaults, with
// only the popup position changed, over in-memory store, pasteboard, input, workspace and
// memory-pressure sources. Each case therefore starts from a fresh controller. main runs xrandr
// before constructing QApplication, so the split exists before Qt reads the screens.
class PopupScreensX11Test : public testing::Test {
protected:
    PopupController make(PopupPosition position) {
        Preferences preferences = Preferences::defaults();
        preferences.popupPosition = position;
        return PopupController(
            std::make_shared<InMemoryClipboardStore>(), preferences,
            Paster(std::make_shared<MemorySyntheticInput>()), std::make_shared<MemoryPasteboard>(),
            std::make_shared<MemoryWorkspace>(), std::make_shared<MemoryMemoryPressureSource>());
    }
};

TEST_F(PopupScreensX11Test, OpensOnTheScreenUnderTheMouse) {
    // Qt may learn of the second monitor only after it started.
    (void)QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, test::patienceMs);
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "the display was not split into two monitors";
    // The left monitor is found by its x of 0, because Qt's screen list need not follow the
    // monitor order.
    const QRect left =
        screens[0]->geometry().x() == 0 ? screens[0]->geometry() : screens[1]->geometry();
    const QRect right =
        screens[0]->geometry().x() == 0 ? screens[1]->geometry() : screens[0]->geometry();
    ASSERT_EQ(left, QRect(0, 0, 640, 800));
    ASSERT_EQ(right, QRect(640, 0, 640, 800));
    // The expected rects assume a 420 x 480 panel kept 8 pixels inside the screen under the mouse.
    // For example, a cursor at (1200, 700) would overflow both edges, so the panel moves to x =
    // 1280 − 8 − 420 = 852 and y = 800 − 8 − 480 = 312.
    constexpr int margin = 8;
    const struct {
        const char* name;
        PopupPosition position;
        QPoint mouse;
        QRect expected;
    } cases[] = {
        {"at the cursor", PopupPosition::atCursor, QPoint(700, 100), QRect(700, 100, 420, 480)},
        {"at the cursor near the right edge", PopupPosition::atCursor, QPoint(1200, 700),
         QRect(1280 - margin - 420, 800 - margin - 480, 420, 480)},
        {"at the cursor on the left screen's edge", PopupPosition::atCursor, QPoint(600, 50),
         QRect(640 - margin - 420, 50, 420, 480)},
        {"below the menu bar icon", PopupPosition::belowMenuBarIcon, QPoint(700, 400),
         QRect(1280 - margin - 420, margin, 420, 480)},
        {"centred", PopupPosition::screenCenter, QPoint(1000, 600),
         QRect(640 + (640 - 420) / 2, (800 - 480) / 2, 420, 480)},
        {"centred on the left", PopupPosition::screenCenter, QPoint(10, 10),
         QRect((640 - 420) / 2, (800 - 480) / 2, 420, 480)},
    };
    for (const auto& c : cases) {
        PopupController controller = make(c.position);
        // Moving the pointer on X is asynchronous, so the loop waits until Qt reports the new
        // position before showing.
        QCursor::setPos(c.mouse);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == c.mouse; }, 2000));
        controller.show();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return controller.panel()->isActiveWindow(); }, test::patienceMs))
            << c.name;
        // The window manager's configure notices may pass through other positions first.
        (void)QTest::qWaitFor([&] { return controller.panel()->geometry() == c.expected; }, 2000);
        EXPECT_EQ(controller.panel()->geometry(), c.expected) << c.name;
        // Hidden before the controller goes out of scope, so the next case starts with no popup
        // open.
        controller.hide();
    }
}

} // namespace
} // namespace brindlo

int main(int argc, char** argv) {
    // Two monitors of 640 x 800 side by side on the test display's one screen.
    const int left = QProcess::execute(QStringLiteral("xrandr"),
                                       {"--setmonitor", "left", "640/170x800/211+0+0", "screen"});
    const int right = QProcess::execute(QStringLiteral("xrandr"),
                                        {"--setmonitor", "right", "640/170x800/211+640+0", "none"});
    // A failed split is only printed; the tests then fail on the screen-count assertion.
    if (left != 0 || right != 0) {
        std::fprintf(stderr, "xrandr could not split the display: %d %d\n", left, right);
    }
    QApplication app(argc, argv);
    // Runs after QApplication, which takes Qt's own arguments out of argv before Google Test reads
    // its flags.
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
