// Ctrl+, and Ctrl+Q in every Brindlo window, the open tray menu included.
#include "BrindloUI/ApplicationKeys.hpp"
#include "BrindloUI/Settings/KeyRecorderView.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

// Counts calls to the two callbacks handed to ApplicationKeys. The filter is installed on the
// QApplication object, so it sees key events for every window before the widgets that would get
// them.
struct Fixture {
    int settings = 0;
    int quits = 0;
    ApplicationKeys keys{[this] { ++settings; }, [this] { ++quits; }};

    Fixture() { QApplication::instance()->installEventFilter(&keys); }
};

TEST(ApplicationKeysTest, CtrlCommaOpensSettingsAndCtrlQQuitsFromAnyWindow) {
    Fixture f;
    QLineEdit field;
    field.show();
    QApplication::setActiveWindow(&field);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    QTest::keyClick(&field, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier);
    // Other keys go on to the window.
    QTest::keyClick(&field, Qt::Key_Q);
    // Ctrl+Shift+Q must not quit. The extra modifier stops the match, and the field ends up
    // holding only "q", so the filter let the plain Q through to the window.
    QTest::keyClick(&field, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f.settings, 1);
    EXPECT_EQ(f.quits, 1);
    EXPECT_EQ(field.text(), "q");

    // The open menu closes as it would after a click on its entry.
    QMenu menu;
    menu.addAction(QStringLiteral("Settings…"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(f.settings, 2);
    // Taking the shortcut from an open menu also hides the menu, as choosing one of its entries
    // would.
    EXPECT_FALSE(menu.isVisible());
}

TEST(ApplicationKeysTest, AnArmedRecorderTakesTheKeysAsAShortcut) {
    Fixture f;
    KeyRecorderView recorder;
    recorder.setRequiresModifier(true);
    KeyCombo captured;
    recorder.onCapture = [&](const KeyCombo& combo) { captured = combo; };
    recorder.show();
    QApplication::setActiveWindow(&recorder);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&recorder));
    // Clicking arms the recorder. From here the filter must step aside, and Ctrl+Q has to reach
    // the recorder as a combination rather than quit.
    QTest::mouseClick(&recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder.isRecording());
    QTest::keyClick(&recorder, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.quits, 0);
    // Ctrl is recorded as KeyModifiers::command().
    EXPECT_EQ(captured.modifiers, KeyModifiers::command());
}

} // namespace
} // namespace brindlo
