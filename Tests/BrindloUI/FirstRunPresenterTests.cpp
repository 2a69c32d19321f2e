/*
 * These tests check the welcome window built by FirstRunPresenter over an in-memory defaults
 * store. presentIfNeeded sets a has-run flag and shows the window only the first time, while
 * present shows the window without touching the flag. Closing the window only hides it, and the
 * next present brings back that same window with the shortcut text it was built with. Return, the
 * getStarted button and Escape each destroy the window, and the next present then builds a new one
 * that shows the new shortcut.
 */
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloUI/FirstRunPresenter.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// Collects the non-empty texts of every label under the window, in findChildren order. The indexOf
// check on the heading depends on that order.
QStringList labels(QWidget* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

// Returns the default summon combo with only its key code replaced. For example, combo(8) and
// combo(9) differ only in the key.
KeyCombo combo(std::uint16_t keyCode) {
    KeyCombo value = KeyCombo::defaultSummon();
    value.keyCode = keyCode;
    return value;
}

} // namespace

TEST(FirstRunPresenterTest, PresentIfNeededSetsTheFlagOnceAndShowsTheShortcut) {
    MemoryUserDefaults defaults;
    FirstRunPresenter presenter(defaults);
    EXPECT_FALSE(presenter.hasRunBefore());
    presenter.presentIfNeeded(KeyCombo::defaultSummon());
    EXPECT_TRUE(presenter.hasRunBefore());
    QWidget* window = presenter.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Welcome to Brindlo");
    EXPECT_EQ(window->size(), QSize(460, 420));
    EXPECT_FALSE(window->windowIcon().isNull());
    const QStringList texts = labels(window);
    EXPECT_TRUE(texts.contains("Press Ctrl+Alt+V"));
    EXPECT_EQ(texts.indexOf("Brindlo is running"), 0);
    EXPECT_TRUE(texts.contains("Pasting for you"));

    // Already run: nothing more.
    window->close();
    presenter.presentIfNeeded(KeyCombo::defaultSummon());
    EXPECT_FALSE(window->isVisible());
}

TEST(FirstRunPresenterTest, CloseKeepsTheWindowAndGetStartedForgetsIt) {
    MemoryUserDefaults defaults;
    FirstRunPresenter presenter(defaults);
    presenter.present(combo(8));
    QPointer<QWidget> first = presenter.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(defaults.writeCount(), 0); // present() leaves the flag alone

    // The close button hides it; the next present brings back the same window and its shortcut.
    first->close();
    presenter.present(combo(9));
    EXPECT_EQ(presenter.window(), first.data());
    EXPECT_TRUE(first->isVisible());
    // The reused window still shows combo(8). The present call with combo(9) brought the window
    // back without rebuilding its labels.
    EXPECT_TRUE(labels(first).contains("Press " + KeyDisplay::text(combo(8))));

    // Return is Get Started: the window goes, and the next present builds a new one.
    QApplication::setActiveWindow(first.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(first.data()));
    QTest::keyClick(first.data(), Qt::Key_Return);
    // Runs the event loop briefly so the window's destruction becomes visible through the
    // QPointer.
    QTest::qWait(20);
    EXPECT_FALSE(first);
    EXPECT_EQ(presenter.window(), nullptr);
    presenter.present(combo(9));
    ASSERT_NE(presenter.window(), nullptr);
    EXPECT_TRUE(labels(presenter.window()).contains("Press " + KeyDisplay::text(combo(9))))
        << labels(presenter.window()).join("|").toStdString();
    // The button is found by its object name, "getStarted". findChild returns null if no child has
    // that name.
    presenter.window()->findChild<QPushButton*>("getStarted")->click();
    QTest::qWait(20);
    EXPECT_EQ(presenter.window(), nullptr);

    // Esc closes it as well.
    presenter.present(combo(9));
    QPointer<QWidget> third = presenter.window();
    QApplication::setActiveWindow(third.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(third.data()));
    QTest::keyClick(third.data(), Qt::Key_Escape);
    // Polls for up to ten seconds, not a fixed short wait, until the window destroyed by Escape is
    // gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return third.isNull(); }, 10000));
    EXPECT_EQ(presenter.window(), nullptr);
}
