// The popup on a real X server with openbox, over the SQLite history: summoned in front of a
// line edit in another process, it pastes the chosen item there and hides on Escape and on a
// click elsewhere; the summon shortcut and the popup's keys work under every keyboard layout.
#include "Support/Await.hpp"
#include "Support/ClipItems.hpp"
#include "Support/Patience.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloHotKey/HotKeyRegistry.hpp"
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"
#include "BrindloPlatformX11/X11HotKeySystem.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11RunningApplication.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xtest.h>

#include <vector>

namespace brindlo {
namespace {

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << qPrintable(arguments.join(QLatin1Char(' ')));
}

QString clipboardText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    // Our own process owns the clipboard: serve its requests while xclip reads.
    (void)QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, test::patienceMs);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

class PopupX11Test : public testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<SQLiteClipboardStore> store =
        std::make_shared<SQLiteClipboardStore>(folder.path(), ClipPayload::inlineByteLimit);
    std::shared_ptr<X11Workspace> workspace = std::make_shared<X11Workspace>();
    std::unique_ptr<PopupController> controller;
    std::unique_ptr<HotKeyPastePeerProcess> peer;

    void SetUp() override {
        // Newest last: the list shows gamma, beta, alpha.
        add("alpha text", 1);
        add("beta text", 2);
        add("gamma text", 3);
    }

    void make(PasteBehavior behavior = PasteBehavior::pasteDirectly) {
        Preferences preferences = Preferences::defaults();
        preferences.pasteBehavior = behavior;
        controller = std::make_unique<PopupController>(
            store, preferences, Paster(std::make_shared<X11SyntheticInput>()),
            std::make_shared<X11Pasteboard>(), workspace);
        test::await(controller->reload());
        controller->prewarm();
    }

    void add(const QString& text, double time) {
        const ClipItem item = test::makeItem(text, {.created = 1000 + time, .contentHash = text});
        test::await(store->insert(item, {test::inlinePayload(item, text.toUtf8())}));
    }

    void startPeer() {
        peer = std::make_unique<HotKeyPastePeerProcess>(QStringList{"lineedit", "target"});
        ASSERT_TRUE(peer->waitForLine("active"));
        // The peer sees its focus before the window manager reports it as active, and the
        // popup remembers what the window manager reports.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return activeWindow() == peer->windowId(); }, test::patienceMs));
    }

    // The window X reports as active.
    quint32 activeWindow() {
        const auto front =
            std::dynamic_pointer_cast<X11RunningApplication>(workspace->frontmostApplication());
        return front ? front->window() : 0;
    }

    // Escape hides the popup, and the window manager hands the keyboard back to the peer.
    void dismissToPeer() {
        xdotool({"key", "Escape"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isVisible(); }, test::patienceMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return activeWindow() == peer->windowId(); }, test::patienceMs));
    }

    bool popupInFront() {
        return controller->panel()->isActiveWindow() &&
               activeWindow() == controller->panel()->winId();
    }

    void summon() {
        // A window manager that reports the peer active may still be handing it the keyboard on
        // a loaded machine, and take it from a popup summoned meanwhile, which then hides as it
        // should for another application; summoned again, it stays.
        bool inFront = false;
        for (int attempt = 0; attempt < 3 && !inFront; ++attempt) {
            controller->show();
            (void)QTest::qWaitFor([&] { return !controller->isVisible() || popupInFront(); },
                                  test::patienceMs);
            inFront = controller->isVisible() && popupInFront();
        }
        ASSERT_TRUE(inFront) << "visible " << controller->isVisible() << " Qt active "
                             << controller->panel()->isActiveWindow() << " X active "
                             << activeWindow() << " panel " << controller->panel()->winId()
                             << " Qt focus window " << (QGuiApplication::focusWindow() != nullptr);
    }
};

TEST_F(PopupX11Test, ReturnPastesTheSelectedItemIntoThePeer) {
    make();
    startPeer();
    summon();
    EXPECT_TRUE(controller->pasteTarget());
    xdotool({"key", "Return"});
    EXPECT_TRUE(peer->waitForLine("text:gamma text"))
        << peer->lines().join('|').toStdString() << " active " << activeWindow() << " peer "
        << peer->windowId() << " panel " << controller->panel()->winId() << " status "
        << controller->model()->statusMessage().value_or(QString()).toStdString();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return activeWindow() == peer->windowId(); }, test::patienceMs));
}

TEST_F(PopupX11Test, CtrlTwoPastesTheSecondRow) {
    make();
    startPeer();
    summon();
    xdotool({"key", "ctrl+2"});
    EXPECT_TRUE(peer->waitForLine("text:beta text"));
}

TEST_F(PopupX11Test, ATypedFilterNarrowsTheListAndReturnPastesTheFirstMatch) {
    make();
    startPeer();
    summon();
    xdotool({"key", "ctrl+f"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->model()->isSearchFocused(); }, test::patienceMs));
    xdotool({"type", "--delay", "15", "alph"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->model()->query() == "alph"; }, test::patienceMs));
    EXPECT_EQ(controller->model()->results().size(), 1);
    xdotool({"key", "Return"});
    EXPECT_TRUE(peer->waitForLine("text:alpha text"));
}

TEST_F(PopupX11Test, EscapeAndAClickElsewhereHide) {
    make();
    startPeer();
    summon();
    dismissToPeer();

    // Opened in the bottom right corner, away from the peer, which a real click then hits.
    xdotool({"mousemove", "1200", "760"});
    SCOPED_TRACE("summoned again");
    summon();
    const QRect panel = controller->panel()->frameGeometry();
    xdotool({"search", "--name", "^target$", "mousemove", "--window", "%1", "5", "5"});
    ASSERT_FALSE(panel.contains(QCursor::pos()));
    xdotool({"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isVisible(); }, test::patienceMs));
}

TEST_F(PopupX11Test, CopyOnlyLeavesTheItemOnTheClipboardAndTypesNothing) {
    make(PasteBehavior::copyOnly);
    startPeer();
    summon();
    const auto before = controller->model()->results();
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == "beta text"; }, test::patienceMs));
    QTest::qWait(200);
    EXPECT_FALSE(peer->lines().contains("text:beta text"));
    EXPECT_EQ(controller->model()->results(), before); // not reloaded
    // Re-inserted: no new row, only its last use moved.
    const auto items = test::await(store->items());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].title, "beta text");
    EXPECT_GT(items[0].lastUsedAt, Timestamp{1002});
}

TEST_F(PopupX11Test, AReshownPopupTakesPAsPinEvenAfterAnActivationWhileHidden) {
    make();
    startPeer();
    summon();
    dismissToPeer();
    // Shown and hidden again while the event loop is held, before the window system's answers
    // are handled: the activation then reaches the hidden window, where Qt hands the keyboard to
    // the widget after the list's, the search field.
    // A busy window manager may answer later than that: try again until the case is hit.
    bool activatedWhileHidden = false;
    for (int attempt = 0; attempt < 3 && !activatedWhileHidden; ++attempt) {
        controller->show();
        QThread::msleep(300);
        controller->hide();
        activatedWhileHidden =
            QTest::qWaitFor([&] { return controller->panel()->isActiveWindow(); }, 2000);
    }
    ASSERT_TRUE(activatedWhileHidden);

    summon();
    xdotool({"key", "p"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto item = controller->model()->selectedItem();
            return item && item->isPinned;
        },
        test::patienceMs));
    EXPECT_EQ(controller->model()->query().toStdString(), "");
}

TEST_F(PopupX11Test, ALateActivationOfAWindowOfOursKeepsTheSummonButAnotherApplicationTakesIt) {
    make();
    startPeer();
    // A window of ours that is showing already, as the settings window is when a second start
    // has just opened it.
    QWidget ours;
    ours.setWindowTitle(QStringLiteral("ours"));
    ours.resize(300, 200);
    ours.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == ours.winId(); }, test::patienceMs));
    int oursActivated = 0;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &ours, [&](QWindow* focused) {
        oursActivated += focused == ours.windowHandle() ? 1 : 0;
    });
    const auto popupInFront = [&] {
        return controller->isVisible() && controller->panel()->isActiveWindow() &&
               activeWindow() == controller->panel()->winId();
    };

    // The window manager activates it right after the popup took the keyboard, as openbox does
    // when its answer to that window's own activation comes late: the popup takes it back.
    summon();
    xdotool({"windowactivate", QString::number(ours.winId())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return oursActivated == 1; }, test::patienceMs));
    EXPECT_TRUE(QTest::qWaitFor(popupInFront, test::patienceMs))
        << "visible " << controller->isVisible() << " X active " << activeWindow();
    // Once only: the user can still go over to it.
    xdotool({"windowactivate", QString::number(ours.winId())});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isVisible(); }, test::patienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == ours.winId(); }, test::patienceMs));

    // Another application taking the keyboard hides a popup as freshly summoned.
    summon();
    xdotool({"windowactivate", QString::number(peer->windowId())});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isVisible(); }, test::patienceMs));
}

// Presses keys by their X key code, as a keyboard does, whatever the layout maps there; releases
// them in reverse order.
void pressKeys(const std::vector<xcb_keycode_t>& keys) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    for (const xcb_keycode_t key : keys) {
        xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

TEST_F(PopupX11Test, SummonPopupKeysAndPasteWorkUnderEveryLayout) {
    constexpr xcb_keycode_t control = 37, alt = 64, capsLock = 66, one = 10;
    // Where each layout has the letters; ru has none, so the US positions stand.
    const struct {
        const char* layout;
        const char* options;
        bool secondGroup;
        xcb_keycode_t v, p, d, f;
        QString typedByP;
    } layouts[] = {
        {"ru", "", false, 55, 33, 40, 41, u"\u0437"_qs},
        {"us", "", false, 55, 33, 40, 41, "p"},
        {"de", "", false, 55, 33, 40, 41, "p"},
        {"fr", "", false, 55, 33, 40, 41, "p"},
        {"dvorak", "", false, 60, 27, 43, 29, "p"},
        {"us,ru", "grp:caps_toggle", true, 55, 33, 40, 41, u"\u0437"_qs},
    };
    for (int i = 0; i < 8; ++i) {
        add(QStringLiteral("more %1").arg(i), 10 + i);
    }
    startPeer();
    std::unique_ptr<HotKeyRegistry> registry;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.layout);
        ASSERT_EQ(QProcess::execute("setxkbmap", {"-option", "", "-layout", layout.layout,
                                                  "-option", layout.options}),
                  0);
        if (layout.secondGroup) {
            pressKeys({capsLock});
        }
        // The layout is in effect: the P key types its letter into the peer.
        QString text = peer->texts().value(peer->texts().size() - 1);
        pressKeys({layout.p});
        text += layout.typedByP;
        ASSERT_TRUE(peer->waitForLine("text:" + text)) << qPrintable(peer->lines().join('|'));

        // A fresh popup each time: what one layout's keys left in it is not the next one's test.
        make();
        // Registered under the first layout, which has no V: the US position is taken, and
        // every layout change takes the key again.
        if (!registry) {
            registry = std::make_unique<HotKeyRegistry>(std::make_shared<X11HotKeySystem>());
            registry->registerHotKey(KeyCombo::defaultSummon(), [this] { controller->show(); });
        }
        // The new map reaches the hot keys as an event: a press before it goes to the peer, so
        // try again, but never while the popup is showing (a second press would close it).
        bool summoned = false;
        for (int attempt = 0; attempt < 4 && !summoned && !controller->isVisible(); ++attempt) {
            pressKeys({control, alt, layout.v});
            const auto inFront = [&] {
                return controller->panel()->isActiveWindow() &&
                       activeWindow() == controller->panel()->winId();
            };
            summoned = QTest::qWaitFor(inFront, 3000);
            // The window manager may still be handing the focus back to the peer after the last
            // round's paste; such a popup loses it and hides, and is summoned again.
            QTest::qWait(150);
            summoned = summoned && inFront();
        }
        ASSERT_TRUE(summoned);

        const qsizetype count = controller->model()->results().size();
        const auto pinned = [&] {
            const auto item = controller->model()->selectedItem();
            return item && item->isPinned;
        };
        const bool wasPinned = pinned();
        pressKeys({layout.p});
        EXPECT_TRUE(QTest::qWaitFor([&] { return pinned() != wasPinned; }, test::patienceMs));
        pressKeys({layout.d});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return controller->model()->results().size() == count - 1; }, test::patienceMs));
        pressKeys({control, layout.f});
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller->model()->isSearchFocused(); },
                                    test::patienceMs));
        pressKeys({control, layout.f});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->model()->isSearchFocused(); },
                                    test::patienceMs));

        const auto first = controller->model()->results().value(0);
        pressKeys({control, one});
        EXPECT_TRUE(peer->waitForLine("text:" + text + first.item.title))
            << qPrintable(peer->lines().join('|'));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return activeWindow() == peer->windowId(); }, test::patienceMs));
    }
}

} // namespace
} // namespace brindlo
