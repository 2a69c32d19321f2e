// Synthesized paste on a real X server: clipboard text typed into another process's line edit,
// held modifiers, activation of an inactive target, a vanished target and a keyboard grab.
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"
#include "BrindloPlatformX11/X11RunningApplication.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace brindlo {
namespace {

const QString clipText = QStringLiteral("pasted \u00FCber \u2713");

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << qPrintable(arguments.join(QLatin1Char(' ')));
}

class PasteX11Test : public testing::Test {
protected:
    std::shared_ptr<X11SyntheticInput> input = std::make_shared<X11SyntheticInput>();
    Paster paster{input};

    void SetUp() override {
        QGuiApplication::clipboard()->setText(clipText);
        ASSERT_FALSE(input->isSecureInputActive());
    }
    X11Workspace workspace;

    // A line edit in another process, in front and with the focus.
    std::unique_ptr<HotKeyPastePeerProcess> startTarget(const QString& title) {
        auto peer = std::make_unique<HotKeyPastePeerProcess>(QStringList{"lineedit", title});
        EXPECT_TRUE(peer->waitForLine("active"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return frontWindow() == peer->windowId(); }, 5000));
        return peer;
    }
    // The frontmost application, as the popup remembers it when it opens.
    std::shared_ptr<RunningApplication> front() { return workspace.frontmostApplication(); }
    xcb_window_t frontWindow() {
        const auto application = std::dynamic_pointer_cast<X11RunningApplication>(front());
        return application ? application->window() : xcb_window_t(XCB_WINDOW_NONE);
    }
};

TEST_F(PasteX11Test, TrustedOnAnX11SessionWithXTest) {
    EXPECT_TRUE(input->isProcessTrusted());
    EXPECT_TRUE(paster.requestAccessibilityPermission());
    EXPECT_EQ(paster.availability(), PasteAvailability::ready);
}

TEST_F(PasteX11Test, PastesTheClipboardIntoAnotherProcess) {
    const auto peer = startTarget("target");
    const auto target = front();
    ASSERT_TRUE(target && target->isActive());
    EXPECT_EQ(QCoro::waitFor(paster.paste(target)), PasteAvailability::ready);
    EXPECT_TRUE(peer->waitForLine("text:" + clipText));
}

TEST_F(PasteX11Test, HeldShiftIsLiftedAroundTheKeystrokeAndPressedAgain) {
    const auto peer = startTarget("target");
    xdotool({"keydown", "shift"});
    const PasteAvailability result = QCoro::waitFor(paster.paste(front()));
    const bool pasted = peer->waitForLine("text:" + clipText);
    // Shift is down again: a plain key now types upper case.
    xdotool({"key", "a"});
    const bool shifted = peer->waitForLine("text:" + clipText + "A");
    xdotool({"keyup", "shift"});
    EXPECT_EQ(result, PasteAvailability::ready);
    EXPECT_TRUE(pasted);
    EXPECT_TRUE(shifted);
}

TEST_F(PasteX11Test, InactiveTargetIsActivatedThenWaitedForThenPastedInto) {
    const auto target = startTarget("target");
    const auto application = front();
    const auto other = startTarget("other");
    ASSERT_TRUE(application && !application->isActive());
    const qsizetype before = target->lines().size();

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(QCoro::waitFor(paster.paste(application)), PasteAvailability::ready);
    EXPECT_GE(clock.elapsed(), 60);
    ASSERT_TRUE(target->waitForLine("text:" + clipText, before));
    // The window was active before the text came.
    EXPECT_LT(target->lines().indexOf("active", before),
              target->lines().indexOf("text:" + clipText, before));
    EXPECT_TRUE(other->texts().isEmpty());
}

TEST_F(PasteX11Test, VanishedTargetIsNoErrorAndTheFocusedWindowGetsTheText) {
    auto gone = startTarget("gone");
    const auto application = front();
    gone->kill();
    const auto focused = startTarget("focused");
    EXPECT_EQ(QCoro::waitFor(paster.paste(application)), PasteAvailability::ready);
    EXPECT_TRUE(focused->waitForLine("text:" + clipText));
}

TEST_F(PasteX11Test, KeyboardGrabOfAnotherClientRefusesAndPostsNothing) {
    HotKeyPastePeerProcess grabber({"grab-keyboard", "grabber"});
    ASSERT_TRUE(grabber.waitForLine("grabbed"));
    EXPECT_TRUE(input->isSecureInputActive());
    EXPECT_EQ(paster.availability(), PasteAvailability::secureInputActive);
    EXPECT_EQ(QCoro::waitFor(paster.paste(nullptr)), PasteAvailability::secureInputActive);
    // The grabber gets every key: had the paste posted, the text would come before the marker.
    xdotool({"key", "x"});
    ASSERT_TRUE(grabber.waitForLine("text:x"));
    EXPECT_EQ(grabber.texts(), QStringList{"x"});

    grabber.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !input->isSecureInputActive(); }, 5000));
}

} // namespace
} // namespace brindlo
