// The shortcut recorder's field: arming, the key rules, and who sees a key it does not take.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/Settings/KeyRecorderView.hpp"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brindlo {
namespace {

// Shorthands for the expected modifier sets. none is the empty set.
constexpr KeyModifiers none{};
constexpr KeyModifiers command = KeyModifiers::command();
constexpr KeyModifiers shift = KeyModifiers::shift();

// A window with the field, another control to take the focus, and a Ctrl+W window shortcut.
class KeyRecorderViewTests : public testing::Test {
protected:
    // The recorder has a fixed size so that QTest::mouseClick at its centre lands on it. The
    // constructor waits until the window is active before any test sends keys or moves focus.
    KeyRecorderViewTests() {
        auto* layout = new QVBoxLayout(&window);
        recorder = new KeyRecorderView;
        recorder->setFixedSize(120, 24);
        // Every capture is appended, so a step can require exactly one recorded combo.
        recorder->onCapture = [this](const KeyCombo& combo) { captured.push_back(combo); };
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        auto* close = new QAction(&window);
        close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        window.addAction(close);
        QObject::connect(close, &QAction::triggered, [this] { ++windowShortcuts; });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Clicks only when the field is idle, because a click on an armed field disarms it. This lets
    // a step run straight after a step that left the field armed.
    void arm() {
        if (!recorder->isRecording()) {
            QTest::mouseClick(recorder, Qt::LeftButton);
        }
        ASSERT_TRUE(recorder->isRecording());
    }

    QWidget window;
    KeyRecorderView* recorder;
    QLineEdit* other;
    std::vector<KeyCombo> captured;
    int windowShortcuts = 0;
};

TEST_F(KeyRecorderViewTests, RecordsByTheTableOfKeys) {
    // Describes one keypress step: the modifier rule in force, the key sent, the combo expected,
    // and whether the field should still be armed afterwards.
    struct Step {
        const char* name;
        bool requiresModifier;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<KeyCombo> recorded; // none: nothing written
        bool stillArmed;
    };
    // The table fixes these rules. Escape with no modifier, or with only Shift, cancels.
    // Ctrl+Escape is recorded. A refused key leaves the field armed for another try. BackSpace
    // records as VirtualKey::deleteKey. Tab and Return are recorded like any other key.
    const Step steps[] = {
        {"Escape cancels", true, Qt::Key_Escape, Qt::NoModifier, std::nullopt, false},
        {"Shift+Escape cancels too", false, Qt::Key_Escape, Qt::ShiftModifier, std::nullopt, false},
        {"Ctrl+Escape is a shortcut", true, Qt::Key_Escape, Qt::ControlModifier,
         KeyCombo{VirtualKey::escape, command}, false},
        {"bare A is refused where a modifier is required", true, Qt::Key_A, Qt::NoModifier,
         std::nullopt, true},
        {"then Shift+A records", true, Qt::Key_A, Qt::ShiftModifier, KeyCombo{VirtualKey::a, shift},
         false},
        {"P alone where none is required", false, Qt::Key_P, Qt::NoModifier,
         KeyCombo{VirtualKey::p, none}, false},
        {"BackSpace alone", false, Qt::Key_Backspace, Qt::NoModifier,
         KeyCombo{VirtualKey::deleteKey, none}, false},
        {"BackSpace alone refused", true, Qt::Key_Backspace, Qt::NoModifier, std::nullopt, true},
        {"Tab is a key like any other", false, Qt::Key_Tab, Qt::NoModifier,
         KeyCombo{VirtualKey::tab, none}, false},
        {"Return", false, Qt::Key_Return, Qt::NoModifier, KeyCombo{VirtualKey::returnKey, none},
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step sets its modifier rule before arming, so the rule applies to this press. The
        // field may still be armed from a refused key in the step before.
        recorder->setRequiresModifier(step.requiresModifier);
        arm();
        // before is read after arming. A cancelled or refused press must leave exactly this combo
        // and call onCapture zero times.
        const KeyCombo before = recorder->combo();
        captured.clear();
        QTest::keyClick(recorder, step.key, step.modifiers);
        EXPECT_EQ(recorder->isRecording(), step.stillArmed);
        if (step.recorded) {
            ASSERT_EQ(captured.size(), 1u);
            EXPECT_EQ(captured.front(), *step.recorded);
            EXPECT_EQ(recorder->combo(), *step.recorded);
        } else {
            EXPECT_TRUE(captured.empty());
            EXPECT_EQ(recorder->combo(), before);
        }
        // The accessible name is the recording prompt while armed, and the combo's KeyDisplay text
        // once idle.
        EXPECT_EQ(recorder->accessibleName(),
                  recorder->isRecording()
                      ? QStringLiteral("Recording a shortcut. Press the keys you want.")
                      : KeyDisplay::text(recorder->combo()));
    }
}

TEST_F(KeyRecorderViewTests, CapsLockTakesNoPartInTheCombination) {
    arm();
    // As the X server reports Shift+A with Caps Lock on: Lock (0x2) and Shift (0x1) in the state.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 'A', 0x3,
                    QStringLiteral("a"));
    // The event is sent directly, with X key code 38, keysym 'A' and state 0x3. The expected combo
    // has Shift only, because the Lock bit is dropped.
    QApplication::sendEvent(recorder, &press);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured.front(), (KeyCombo{VirtualKey::a, shift}));
}

TEST_F(KeyRecorderViewTests, AnArmedFieldTakesWindowShortcutsAnIdleOneLeavesThem) {
    // While idle, Ctrl+W goes to the window's action and nothing is captured.
    QTest::keyClick(recorder, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(windowShortcuts, 1);
    EXPECT_TRUE(captured.empty());

    arm();
    // Once armed, the same keys are captured as key code 13 with command, and the window action
    // does not fire again.
    QTest::keyClick(recorder, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(windowShortcuts, 1);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured.front(), (KeyCombo{13, command}));

    // Idle, a key press is not consumed: the parent sees it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    // Marking the event accepted first means the false read afterwards shows that the recorder
    // ignored it.
    press.setAccepted(true);
    QApplication::sendEvent(recorder, &press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_EQ(captured.size(), 1u);
}

TEST_F(KeyRecorderViewTests, DisarmsOnASecondClickAndWhenTheFocusMoves) {
    const KeyCombo before = recorder->combo();
    arm();
    QTest::mouseClick(recorder, Qt::LeftButton);
    EXPECT_FALSE(recorder->isRecording());

    arm();
    // Moving the focus elsewhere disarms the field without recording anything, so the combo stays
    // as it was.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->combo(), before);
    EXPECT_TRUE(captured.empty());

    // A combination set from outside shows at once, armed or not.
    arm();
    recorder->setCombo(KeyCombo{VirtualKey::v, command});
    // setCombo changes the combo but leaves the armed state alone.
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->combo(), (KeyCombo{VirtualKey::v, command}));
}

} // namespace
} // namespace brindlo
