// The settings window driven through its widgets, offscreen, over settings in memory.
#include "SettingsWindowFixture.hpp"

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPlatform/MemoryInstalledApplications.hpp"
#include "BrindloPlatform/MemoryLoginItemService.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloUI/AppCoordinator.hpp"
#include "BrindloUI/CommandTitles.hpp"
#include "BrindloUI/FirstRunView.hpp"
#include "BrindloUI/Settings/AppChooser.hpp"
#include "BrindloUI/Settings/GeneralSettingsView.hpp"
#include "BrindloUI/Settings/KeyRecorderView.hpp"
#include "BrindloUI/Settings/SettingsPresenter.hpp"
#include "BrindloUI/Settings/SettingsWindow.hpp"
#include "BrindloUI/TrayPresence.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace brindlo {
namespace {

using namespace settingstest;
using Status = LoginItemService::Status;

// What a window shows in text: labels, buttons, picker entries, placeholders.
QStringList shownTexts(const QWidget* root) {
    // Walks every descendant widget and collects the label texts, button texts, combo entries,
    // group box titles, and both the placeholder and current text of each line edit, so a caller
    // can check that a wording is on screen wherever it sits.
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        texts.append(button->text());
    }
    for (const QComboBox* combo : root->findChildren<QComboBox*>()) {
        texts += comboTexts(combo);
    }
    for (const QGroupBox* section : root->findChildren<QGroupBox*>()) {
        texts.append(section->title());
    }
    for (const QLineEdit* field : root->findChildren<QLineEdit*>()) {
        texts.append(field->placeholderText());
        texts.append(field->text());
    }
    // Unset titles and placeholders come back as empty strings, and these are dropped so they
    // never count as shown text.
    texts.removeAll(QString());
    return texts;
}

// Checks the exact wordings of the first-run view and the settings window against what a Linux
// desktop offers, then scans all of them for words and key glyphs from another platform.
TEST_F(SettingsWindowTests, TextsNameWhatALinuxDesktopHas) {
    FirstRunView welcome(KeyCombo::defaultSummon(), {});
    const QStringList welcomeTexts = shownTexts(&welcome);
    // Without a tray there is no icon to point at.
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    for (const char* text : {
             "Press Ctrl+Alt+V",
             "Opens your clipboard history anywhere. Ctrl+F to filter, Return to paste.",
             tray ? "It lives in the system tray" : "It runs in the background",
             tray ? "No window of its own. Click the clipboard icon in the panel for settings "
                    "and to clear history."
                  : "No window of its own. Start Brindlo again for settings and to clear "
                    "history.",
             "Anything your password manager marks as concealed is skipped before Brindlo reads "
             "it. Nothing ever leaves this computer.",
             "Pasting for you",
             "Brindlo presses the paste keys in the app you were using. Where it can't — a "
             "password prompt holds the keyboard, or the app is not an X11 window — the item "
             "waits on the clipboard for you.",
         }) {
        EXPECT_TRUE(welcomeTexts.contains(QString::fromUtf8(text))) << text;
    }

    // A limit of one is stored before collecting so that the spin box's singular suffix can be
    // checked below, before it is moved to two for the plural.
    edit([](Preferences& p) { p.historyLimit = 1; });
    const QStringList texts = shownTexts(window.get());
    for (const char* text : {
             "Paste it for me puts the item on the clipboard and pastes it into the app you were "
             "using. Just copy it stops at the clipboard, and you paste it yourself.",
             "Copy new screenshots to the clipboard",
             "Brindlo watches your screenshot folder, so a screenshot is on the clipboard the "
             "moment it is saved. Only new files named like screenshots count — other pictures "
             "there are left alone.",
             "The image is already on your clipboard, so this just stops the files piling up in "
             "your screenshot folder. Always the Trash, never a permanent delete.",
             "Adds Brindlo to your desktop's autostart programs.",
             "Tray icon",
             "Which glyph Brindlo shows in the system tray.",
             "Near the tray icon",
             "If another program already uses this shortcut, the tray menu says so. Pick a "
             "different one here.",
             "Never record these clipboard formats",
             "MIME types, the names Linux applications give to kinds of clipboard content — "
             "text/rtf for rich text, for instance. An item carrying one of these is skipped "
             "whole, not saved in some other form.",
             "text/example",
             "Copies that password managers mark as secret are already excluded automatically — "
             "this is for anything else you'd rather Brindlo didn't see.",
         }) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    }
    // Search sees only the start of a long item: the text names as much as the capture keeps.
    EXPECT_TRUE(texts.contains(
        "How much of each item the list shows. Display only: the whole text is always stored, "
        "and searching looks at its first " +
        QLocale().toString(AppCoordinator::searchTextCharacterLimit) + " characters."));
    // The suffix follows the count: one gives "1 item", two gives "2 items".
    EXPECT_EQ(find<QSpinBox>(QStringLiteral("historyLimit"))->text(), QStringLiteral("1 item"));
    edit([](Preferences& p) { p.historyLimit = 2; });
    EXPECT_EQ(find<QSpinBox>(QStringLiteral("historyLimit"))->text(), QStringLiteral("2 items"));
    // Only the unit is fixed; the number before it is whatever the stored preview height is.
    EXPECT_TRUE(find<QLabel>(QStringLiteral("imagePreviewHeightValue"))
                    ->text()
                    .endsWith(QStringLiteral(" px")));

    // Pickers are named by their titles: in their own name, or (a combo box, whose name on
    // Linux is its current entry) by the label they are labelled by.
    for (const auto& [name, title] :
         {std::pair{"menuBarIconStyle", "Tray icon"}, std::pair{"popupPosition", "Show the popup"},
          std::pair{"pasteBehavior", "When you pick an item"},
          std::pair{"historyLimit", "History size"},
          std::pair{"titleDisplayLength", "Item text length"}}) {
        // Each picker is found by its object name; the assertion stops the test before a missing
        // widget would be dereferenced.
        QWidget* picker = find<QWidget>(QString::fromUtf8(name));
        ASSERT_TRUE(picker);
        // The accessible name alone is not enough for combo boxes, so the names of every widget in
        // a Label relation are added before looking for the title.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
        QStringList names{accessible->text(QAccessible::Name)};
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
            names.append(label->text(QAccessible::Name));
        }
        EXPECT_TRUE(names.contains(QString::fromUtf8(title))) << name;
    }

    // Nothing names a Mac thing or shows a key by a Mac glyph.
    const QRegularExpression mac(QStringLiteral(
        "macOS|\\bMac\\b|\\bDock\\b|menu bar|System Settings|Finder|Accessibility|[⌘⌥⌃⇧⎋⌫↩]"));
    // Both the settings texts and the welcome texts are scanned, so a platform word slipping into
    // either view fails here.
    for (const QString& text : texts + welcomeTexts) {
        EXPECT_FALSE(text.contains(mac)) << qPrintable(text);
    }
}

// The window has a fixed 480 by 460 size, four titled tabs each with an icon, and opens on the
// first tab; closing only hides it, so typed input and the chosen tab survive reopening.
TEST_F(SettingsWindowTests, IsOneFixedWindowThatKeepsItsTabAndStateWhenClosed) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brindlo Settings"));
    EXPECT_EQ(window->size(), QSize(480, 460));
    EXPECT_FALSE(window->windowIcon().isNull());
    // Equal minimum and maximum sizes mean the window cannot be resized by the user.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 4);
    const QStringList titles{QStringLiteral("General"), QStringLiteral("Appearance"),
                             QStringLiteral("Shortcuts"), QStringLiteral("Privacy")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), titles[i]);
        EXPECT_FALSE(tabs->tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Tab 3 is Privacy, where the new-type field lives; half-typed text there shows whether
    // closing discards widget state.
    showTab(3);
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("newType")), QStringLiteral("half.typed"));
    // close() returning true means the close was accepted; the same object is then presented
    // again, so the window is hidden rather than destroyed.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    window->present();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->tabs()->currentIndex(), 3);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("newType"))->text(), QStringLiteral("half.typed"));
}

TEST_F(SettingsWindowTests, EscapeAndCtrlWCloseItUnlessAKeyIsBeingRecorded) {
    // Presents the window and makes it active, so key clicks reach a focused widget; returns
    // whether activation happened in time.
    const auto reopen = [this] {
        window->present();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    };
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        ASSERT_TRUE(reopen());
        // Keys go to the focused widget when there is one, as a real keypress would, and otherwise
        // to the window itself.
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.get(), keys.key(),
                        keys.keyboardModifiers());
        EXPECT_FALSE(window->isVisible()) << QKeySequence(keys).toString().toStdString();
    }

    // While recording, both are keys to record (Esc cancels the recording) and the window stays.
    ASSERT_TRUE(reopen());
    // Tab 2 is Shortcuts; the recorder named "close" records the popup's close command, not the
    // window's.
    showTab(2);
    auto* close = find<KeyRecorderView>(QStringLiteral("close"));
    // A click starts recording, so the following Ctrl+W is taken as the new shortcut instead of
    // closing the window.
    click(close);
    QTest::keyClick(close, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    // Ctrl on this platform is recorded as the command modifier, which the Ctrl+Shift+V case in
    // the shortcuts test also shows.
    EXPECT_EQ(preferences().popupShortcuts.at(PopupAction::close),
              (KeyCombo{13, KeyModifiers::command()})); // 13 is W
    // A second recording is started and Escape cancels it: the window stays open and the recorder
    // leaves recording mode.
    click(close);
    QTest::keyClick(close, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(close->isRecording());
}

// The window shows its own clear and quit buttons only while no tray icon can offer them, and
// follows a tray that appears or vanishes while it is open.
TEST_F(SettingsWindowTests, OffersTheTrayMenusCommandsOnlyWhileThereIsNoTray) {
    // The fixture's window has none to offer, tray or not.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("traylessCommands"))->isVisible());

    // One flag feeds both the availability query and the TrayPresence, so setting it and calling
    // recheck imitates a tray starting or stopping.
    bool tray = false;
    QStringList ran;
    TraylessCommands commands;
    commands.trayAvailable = [&] { return tray; };
    // The presence object is handed to the window, which is told of changes through recheck
    // instead of polling.
    TrayPresence presence([&] { return tray; });
    commands.trayPresence = &presence;
    commands.clearHistory = [&] { ran.append("history"); };
    commands.clearEverything = [&] { ran.append("everything"); };
    commands.quit = [&] { ran.append("quit"); };
    // store, loginItems and applications are the fixture's in-memory services, so this second
    // window edits the same settings as the fixture's window.
    SettingsWindow trayless(store, loginItems, *applications, commands);
    trayless.present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayless));
    auto* bar = trayless.findChild<QWidget*>(QStringLiteral("traylessCommands"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The extra bar makes the window taller than the fixture's bar-less one; that height is kept
    // to compare after the bar comes back.
    const QSize withBar = trayless.size();
    EXPECT_GT(withBar.height(), window->size().height());
    // Each entry pairs a button's object name with its expected title and the tag its callback
    // appends to ran.
    const struct {
        const char* button;
        QString title;
        const char* runs;
    } buttons[] = {{"clearHistory", CommandTitles::clearHistory(), "history"},
                   {"clearEverything", CommandTitles::clearEverything(), "everything"},
                   {"quit", CommandTitles::quit(), "quit"}};
    for (const auto& b : buttons) {
        auto* button = trayless.findChild<QPushButton*>(QString::fromLatin1(b.button));
        ASSERT_TRUE(button) << b.button;
        EXPECT_EQ(button->text(), b.title);
        // click() runs the callback before returning, which is why the last tag can be checked
        // right away.
        button->click();
        EXPECT_EQ(ran.last(), b.runs);
    }
    // The exact title, trailing ellipsis included, is pinned here because it is shared with the
    // tray menu through CommandTitles.
    EXPECT_EQ(CommandTitles::clearEverything(), "Clear Everything, Including Pins…");

    // A tray starts while the window is open, and goes away again: the open window follows.
    tray = true;
    // With a tray present the bar hides and the window shrinks back to exactly the fixture
    // window's size; losing the tray restores both the bar and the taller size.
    presence.recheck();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(trayless.size(), window->size());
    tray = false;
    presence.recheck();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(trayless.size(), withBar);

    // Without word of changes, the next presentation looks again.
    tray = true;
    // No trayPresence is given here, so the window can only learn about the tray by calling
    // trayAvailable when it is presented.
    TraylessCommands unwatchedCommands;
    unwatchedCommands.trayAvailable = [&] { return tray; };
    SettingsWindow unwatched(store, loginItems, *applications, unwatchedCommands);
    // The flag is true at construction but false at the first present, and the bar still shows, so
    // the check happens at presentation, not construction.
    tray = false;
    unwatched.present();
    EXPECT_TRUE(unwatched.findChild<QWidget*>(QStringLiteral("traylessCommands"))->isVisible());
    tray = true;
    unwatched.present();
    EXPECT_FALSE(unwatched.findChild<QWidget*>(QStringLiteral("traylessCommands"))->isVisible());
    EXPECT_EQ(unwatched.size(), window->size());
}

// Texts a widget shows cut off: a label or button narrower (or, wrapping, lower) than its text
// needs, or content wider than the scrolling area that shows it.
QStringList clippedTexts(QWidget* root) {
    // A word-wrapped label counts as cut when it is lower than heightForWidth at its current
    // width; any other label or button counts when it is narrower or lower than its size hint.
    QStringList clipped;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Hidden and empty labels are skipped; isVisibleTo(root) also skips labels on tabs that
        // are not showing.
        if (!label->isVisibleTo(root) || label->text().isEmpty()) {
            continue;
        }
        const bool cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                           : label->width() < label->sizeHint().width() ||
                                                 label->height() < label->sizeHint().height();
        if (cut) {
            clipped.append(label->text());
        }
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty() &&
            (button->width() < button->sizeHint().width() ||
             button->height() < button->sizeHint().height())) {
            clipped.append(button->text());
        }
    }
    // A scroll area counts as clipping when its content is wider than its viewport, which means a
    // sideways scroll is needed; it is reported by object name.
    for (QScrollArea* scroll : root->findChildren<QScrollArea*>()) {
        if (scroll->isVisibleTo(root) && scroll->widget() &&
            scroll->widget()->width() > scroll->viewport()->width()) {
            clipped.append(scroll->objectName() + " (scrolling area)");
        }
    }
    return clipped;
}

// With a 14-point interface font, the window and the first-run view must grow so that no text is
// cut off and the tab bar fits without scroll arrows.
TEST_F(SettingsWindowTests, ALargeInterfaceFontClipsNoTextAndNeedsNoTabArrows) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(14);
    // The application-wide font is changed, so the windows below are built inside a block and
    // destroyed before the previous font is put back.
    QApplication::setFont(large);
    {
        TraylessCommands commands;
        commands.trayAvailable = [] { return false; };
        SettingsWindow big(store, loginItems, *applications, commands);
        big.present();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&big));
        // The window built under the large font must come out wider than the fixture's window,
        // which was built with the normal font.
        EXPECT_GT(big.size().width(), window->size().width());
        QTabBar* bar = big.tabs()->tabBar();
        // A tab bar at least as wide as its size hint shows every tab without scroll arrows.
        EXPECT_GE(bar->width(), bar->sizeHint().width());
        for (int tab = 0; tab < big.tabs()->count(); ++tab) {
            big.tabs()->setCurrentIndex(tab);
            // Events are processed after switching tabs so the new page is laid out and shown
            // before its sizes are measured.
            QCoreApplication::processEvents();
            EXPECT_EQ(clippedTexts(&big), QStringList()) << big.tabs()->tabText(tab).toStdString();
        }

        FirstRunView welcome(KeyCombo::defaultSummon(), {});
        welcome.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
        // FirstRunView::width is the view's normal width; with the large font the view must be
        // wider than that.
        EXPECT_GT(welcome.size().width(), FirstRunView::width);
        EXPECT_EQ(clippedTexts(&welcome), QStringList());
    }
    QApplication::setFont(before);
}

// The presenter creates its window on the first show and reuses it afterwards; the
// installed-applications factory counts its calls in reads.
TEST_F(SettingsWindowTests, ThePresenterBuildsOneWindowAndBringsItBack) {
    int reads = 0;
    SettingsPresenter presenter(store, std::make_unique<MemoryLoginItemService>(), [&reads] {
        ++reads;
        return std::make_unique<MemoryInstalledApplications>();
    });
    // Before any show there is no window and the factory has not been called, so nothing is built
    // up front.
    EXPECT_FALSE(presenter.window());
    EXPECT_EQ(reads, 0);
    presenter.show();
    SettingsWindow* first = presenter.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(QTest::qWaitForWindowActive(first));
    first->tabs()->setCurrentIndex(2);
    // A second show returns the same window and does not call the factory again.
    presenter.show();
    EXPECT_EQ(presenter.window(), first);
    EXPECT_EQ(reads, 1);

    // After closing, show brings back that same hidden window with the tab it had, here tab 2.
    first->close();
    EXPECT_FALSE(first->isVisible());
    presenter.show();
    EXPECT_EQ(presenter.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->tabs()->currentIndex(), 2);
}

TEST_F(SettingsWindowTests, GeneralTabStepsPicksAndSwitches) {
    // The default history size of 200 shows with its plural suffix.
    auto* limit = find<QSpinBox>(QStringLiteral("historyLimit"));
    EXPECT_EQ(limit->text(), QStringLiteral("200 items"));
    limit->setFocus();
    // A step is stored on Return; steps in a row are stored once.
    QTest::keyClick(limit, Qt::Key_Up);
    EXPECT_EQ(preferences().historyLimit, 200);
    QTest::keyClick(limit, Qt::Key_Return);
    EXPECT_EQ(preferences().historyLimit, 210);
    // Two Downs go 210, 200, 190 and Return stores 190 as a single change, so the steps in between
    // are never written.
    const int before = changes;
    QTest::keyClick(limit, Qt::Key_Down);
    QTest::keyClick(limit, Qt::Key_Down);
    EXPECT_EQ(preferences().historyLimit, 210);
    QTest::keyClick(limit, Qt::Key_Return);
    EXPECT_EQ(preferences().historyLimit, 190);
    EXPECT_EQ(changes, before + 1);
    struct Bound {
        int start;
        Qt::Key key;
        int end;
    };
    // Steps are 10 and clamp to the range 1 to 999: 995 up gives 999, 999 up stays at 999, and 5
    // down gives 1 rather than -5.
    for (const Bound bound :
         {Bound{995, Qt::Key_Up, 999}, Bound{999, Qt::Key_Up, 999}, Bound{5, Qt::Key_Down, 1}}) {
        // Setting the store moves the spin box to the start value before the key is pressed.
        edit([&bound](Preferences& p) { p.historyLimit = bound.start; });
        QTest::keyClick(limit, bound.key);
        QTest::keyClick(limit, Qt::Key_Return);
        EXPECT_EQ(preferences().historyLimit, bound.end) << bound.start;
    }

    auto* paste = find<QComboBox>(QStringLiteral("pasteBehavior"));
    EXPECT_EQ(comboTexts(paste),
              (QStringList{QStringLiteral("Paste it for me"), QStringLiteral("Just copy it")}));
    paste->setFocus();
    // Unlike the spin box, a combo box stores as soon as its entry changes; Down selects the
    // second entry.
    QTest::keyClick(paste, Qt::Key_Down);
    EXPECT_EQ(preferences().pasteBehavior, PasteBehavior::copyOnly);
    auto* sort = find<QComboBox>(QStringLiteral("sortOrder"));
    EXPECT_EQ(comboTexts(sort),
              (QStringList{QStringLiteral("Last used"), QStringLiteral("First copied")}));
    sort->setFocus();
    QTest::keyClick(sort, Qt::Key_Down);
    EXPECT_EQ(preferences().sortOrder, HistorySortOrder::firstCopied);

    // The trash switch waits for the copy switch, showing its stored value meanwhile.
    auto* copy = find<QCheckBox>(QStringLiteral("copyScreenshotsToClipboard"));
    auto* trash = find<QCheckBox>(QStringLiteral("moveCopiedScreenshotsToTrash"));
    EXPECT_FALSE(trash->isEnabled());
    EXPECT_TRUE(trash->isChecked());
    click(copy);
    EXPECT_TRUE(preferences().copyScreenshotsToClipboard);
    EXPECT_TRUE(trash->isEnabled());
    click(trash);
    EXPECT_FALSE(preferences().moveCopiedScreenshotsToTrash);

    // A change made elsewhere shows at once.
    store.resetToDefaults();
    EXPECT_EQ(limit->value(), 200);
    EXPECT_EQ(paste->currentText(), QStringLiteral("Paste it for me"));
    EXPECT_FALSE(copy->isChecked());
    EXPECT_FALSE(trash->isEnabled());
}

// A failed launch-at-login change leaves the box unchecked, stores nothing and shows a message
// that depends on the service's status; the message hides once a change succeeds.
TEST_F(SettingsWindowTests, LaunchAtLoginShowsWhyItFailedUntilAChangeSucceeds) {
    auto* toggle = find<QCheckBox>(QStringLiteral("launchAtLogin"));
    auto* message = find<QLabel>(QStringLiteral("launchAtLoginError"));
    EXPECT_TRUE(message->isHidden());

    struct Failure {
        Status status;
        QString text;
    };
    // For notRegistered and enabled the service's own error text follows a fixed prefix;
    // requiresApproval and notFound get fixed explanations that do not include the error text.
    const Failure failures[] = {
        {Status::notRegistered, QStringLiteral("Couldn't change this setting: Permission denied")},
        {Status::enabled, QStringLiteral("Couldn't change this setting: Permission denied")},
        {Status::requiresApproval,
         QStringLiteral("Switched off in your desktop's startup settings. Turn Brindlo on again "
                        "there.")},
        {Status::notFound,
         QStringLiteral("Brindlo couldn't add itself to your autostart programs. Check that its "
                        "program file and your autostart folder are in place, and try again.")},
    };
    // The in-memory service is set to fail registration with this message until
    // failWith(std::nullopt) clears it.
    loginItems.failWith(QStringLiteral("Permission denied"));
    for (const Failure& failure : failures) {
        loginItems.setStatus(failure.status);
        click(toggle);
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_FALSE(preferences().launchAtLogin);
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), failure.text);
    }
    // None of the four failed attempts stored a change.
    EXPECT_EQ(changes, 0);

    // With the failure cleared and the status not registered, turning the switch on registers the
    // app and stores true.
    loginItems.failWith(std::nullopt);
    loginItems.setStatus(Status::notRegistered);
    click(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(preferences().launchAtLogin);
    EXPECT_EQ(loginItems.status(), Status::enabled);
    EXPECT_TRUE(message->isHidden());

    // Turning the switch off unregisters the app once and stores false.
    click(toggle);
    EXPECT_FALSE(preferences().launchAtLogin);
    EXPECT_EQ(loginItems.unregisterCalls(), 1);
    EXPECT_EQ(loginItems.status(), Status::notRegistered);

    // Off while not registered: no removal asked for; the stored switch follows.
    edit([](Preferences& p) { p.launchAtLogin = true; });
    click(toggle);
    EXPECT_FALSE(preferences().launchAtLogin);
    EXPECT_EQ(loginItems.unregisterCalls(), 1);
}

TEST_F(SettingsWindowTests, TheWheelNeverStoresAHistorySizePerNotch) {
    auto* limit = find<QSpinBox>(QStringLiteral("historyLimit"));
    edit([](Preferences& p) { p.historyLimit = 50; });
    // Sends the given number of wheel events at the field's centre, each with an angle delta of
    // -120, one notch toward smaller values.
    const auto turn = [limit](int notches) {
        for (int i = 0; i < notches; ++i) {
            const QPointF at = limit->rect().center();
            QWheelEvent wheel(at, limit->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(limit, &wheel);
        }
    };
    // Over the page, the field is scrolled past.
    limit->clearFocus();
    turn(5);
    EXPECT_EQ(limit->value(), 50);

    // In the field, five notches are one change, stored once the user leaves.
    limit->setFocus();
    // With focus, five notches step 50 to 40, 30, 20, 10 and then 1, because 0 is below the
    // minimum.
    const int before = changes;
    turn(5);
    EXPECT_EQ(limit->value(), 1);
    EXPECT_EQ(preferences().historyLimit, 50);
    // Leaving the field stores the final 1 as one change.
    limit->clearFocus();
    EXPECT_EQ(preferences().historyLimit, 1);
    EXPECT_EQ(changes, before + 1);
}

// Each size on the way would trim the history for good: steps by key or by the arrow buttons
// store nothing; Return, leaving the field or closing the window stores where they ended.
TEST_F(SettingsWindowTests, TheHistorySizeIsStoredOnlyWhenTheEditIsFinished) {
    auto* limit = find<QSpinBox>(QStringLiteral("historyLimit"));
    edit([](Preferences& p) { p.historyLimit = 50; });
    // Builds a spin-box style option that matches the widget, so the style reports where the named
    // arrow button is drawn, and clicks its centre.
    const auto arrow = [limit](QStyle::SubControl button) {
        QStyleOptionSpinBox option;
        option.initFrom(limit);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = limit->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        option.frame = true;
        const QRect area =
            limit->style()->subControlRect(QStyle::CC_SpinBox, &option, button, limit);
        QTest::mouseClick(limit, Qt::LeftButton, {}, area.center());
    };
    // Each ending is paired with the value it must store; every path ends on the same 11.
    const struct {
        const char* name;
        std::function<void()> finish;
        int stored;
    } endings[] = {
        {"Return", [&] { QTest::keyClick(limit, Qt::Key_Return); }, 11},
        {"Tab", [&] { QTest::keyClick(limit, Qt::Key_Tab); }, 11},
        {"closing the window", [&] { window->close(); }, 11},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Each round starts from a stored 50 with the window active and the field focused; the
        // focus wait matters because the Tab and close endings rely on the field losing focus.
        edit([](Preferences& p) { p.historyLimit = 50; });
        window->present();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        limit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return limit->hasFocus(); }));
        const int before = changes;
        // Five Downs take 50 to 1 by the same steps as the wheel.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(limit, Qt::Key_Down);
        }
        EXPECT_EQ(limit->value(), 1);
        // The arrow buttons go 1 to 11, 21, and back to 11, and still store nothing.
        arrow(QStyle::SC_SpinBoxUp);
        arrow(QStyle::SC_SpinBoxUp);
        arrow(QStyle::SC_SpinBoxDown);
        EXPECT_EQ(limit->value(), 11);
        // Down takes 11 to 1 just before another setting changes in the store.
        QTest::keyClick(limit, Qt::Key_Down);
        // Other settings changing meanwhile leave the edit as it is.
        edit([](Preferences& p) { p.fuzzySearchEnabled = !p.fuzzySearchEnabled; });
        QCoreApplication::processEvents();
        EXPECT_EQ(limit->value(), 1);
        EXPECT_EQ(preferences().historyLimit, 50);
        EXPECT_EQ(changes, before + 1);
        // Up takes 1 to 11, and finishing stores 11 as the second change of the round.
        QTest::keyClick(limit, Qt::Key_Up);
        ending.finish();
        EXPECT_EQ(preferences().historyLimit, ending.stored);
        EXPECT_EQ(changes, before + 2);
    }
}

TEST_F(SettingsWindowTests, AppearanceTabPickersAndSliders) {
    // Tab 1 is Appearance; the icon picker lists three styles, each with an icon.
    QWidget* tab = showTab(1);
    auto* icon = tab->findChild<QComboBox*>(QStringLiteral("menuBarIconStyle"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(comboTexts(icon), (QStringList{QStringLiteral("Clipboard"),
                                             QStringLiteral("Paperclip"), QStringLiteral("Tray")}));
    for (int i = 0; i < icon->count(); ++i) {
        EXPECT_FALSE(icon->itemIcon(i).isNull()) << i;
    }
    icon->setFocus();
    // End selects the last entry, Tray, and stores it at once.
    QTest::keyClick(icon, Qt::Key_End);
    EXPECT_EQ(preferences().menuBarIconStyle, MenuBarIconStyle::tray);
    auto* position = tab->findChild<QComboBox*>(QStringLiteral("popupPosition"));
    ASSERT_TRUE(position);
    EXPECT_EQ(comboTexts(position),
              (QStringList{QStringLiteral("At the pointer"), QStringLiteral("Near the tray icon"),
                           QStringLiteral("Centered on screen")}));

    auto* length = find<QSlider>(QStringLiteral("titleDisplayLength"));
    auto* lengthText = find<QLabel>(QStringLiteral("titleDisplayLengthValue"));
    EXPECT_EQ(lengthText->text(), QStringLiteral("80 characters"));
    // Outside a drag, a slider value is stored and shown as soon as it is set.
    length->setValue(57);
    EXPECT_EQ(preferences().titleDisplayLength, 57);
    EXPECT_EQ(lengthText->text(), QStringLiteral("57 characters"));
    // The title length slider's minimum is 20.
    length->triggerAction(QSlider::SliderToMinimum);
    EXPECT_EQ(preferences().titleDisplayLength, 20);
    // A drag shows each value and stores only the one it is released at.
    const int beforeDrag = changes;
    // setSliderDown imitates holding the handle: every position from 20 to 200 updates the label,
    // but only the release stores 200, as a single change.
    length->setSliderDown(true);
    for (int position = 20; position <= 200; ++position) {
        length->setSliderPosition(position);
    }
    EXPECT_EQ(lengthText->text(), QStringLiteral("200 characters"));
    EXPECT_EQ(preferences().titleDisplayLength, 20);
    length->setSliderDown(false);
    EXPECT_EQ(preferences().titleDisplayLength, 200);
    EXPECT_EQ(changes, beforeDrag + 1);

    auto* height = find<QSlider>(QStringLiteral("imagePreviewHeight"));
    auto* heightText = find<QLabel>(QStringLiteral("imagePreviewHeightValue"));
    // The preview height slider runs from 24 to 96 pixels and stores whole values as doubles.
    height->setValue(57);
    EXPECT_EQ(preferences().imagePreviewHeight, 57.0);
    EXPECT_EQ(heightText->text(), QStringLiteral("57 px"));
    height->triggerAction(QSlider::SliderToMinimum);
    EXPECT_EQ(preferences().imagePreviewHeight, 24.0);
    height->triggerAction(QSlider::SliderToMaximum);
    EXPECT_EQ(preferences().imagePreviewHeight, 96.0);

    // Stored values show on the nearest whole step; out of range, at the end of the slider.
    edit([](Preferences& p) { p.imagePreviewHeight = 40.75; });
    EXPECT_EQ(heightText->text(), QStringLiteral("40 px"));
    EXPECT_EQ(height->value(), 41);
    // A stored length of 500 is beyond the slider's range, and the handle sits at the maximum of
    // 200.
    edit([](Preferences& p) { p.titleDisplayLength = 500; });
    EXPECT_EQ(length->value(), 200);
}

TEST_F(SettingsWindowTests, ShortcutsTabRecordsStoresAndResets) {
    QWidget* tab = showTab(2);
    auto* summon = find<KeyRecorderView>(QStringLiteral("summonHotKey"));
    // The summon recorder has a fixed 120 by 24 size and starts on the default summon combination.
    EXPECT_EQ(summon->size(), QSize(120, 24));
    EXPECT_EQ(summon->combo(), KeyCombo::defaultSummon());

    // While recording, a bare P is not taken for the summon key: recording continues and the
    // stored key is unchanged until a combination with modifiers arrives.
    click(summon);
    QTest::keyClick(summon, Qt::Key_P);
    EXPECT_TRUE(summon->isRecording());
    EXPECT_EQ(preferences().summonHotKey, KeyCombo::defaultSummon());
    QTest::keyClick(summon, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    const KeyCombo commandShiftV{VirtualKey::v, KeyModifiers::command() | KeyModifiers::shift()};
    EXPECT_EQ(preferences().summonHotKey, commandShiftV);

    // One row per command, in order, each a recorder that takes single keys.
    QStringList labels;
    for (const QLabel* label : tab->findChildren<QLabel*>()) {
        labels.append(label->text());
    }
    // Starting at -1 means a label that is missing (index -1) fails the first comparison instead
    // of passing silently.
    qsizetype last = -1;
    for (const PopupAction action : allCases<PopupAction>()) {
        const qsizetype at = labels.indexOf(PopupActions::displayName(action));
        EXPECT_GT(at, last) << rawValue(action).toStdString();
        last = at;
        // Each popup recorder is named by its action's raw value, starts on that action's default,
        // and accepts keys without a modifier.
        auto* recorder = find<KeyRecorderView>(rawValue(action));
        EXPECT_EQ(recorder->combo(), PopupActions::defaultCombo(action));
        EXPECT_FALSE(recorder->requiresModifier());
    }
    // The bare keys of the list, Delete among them, are named below the rows.
    EXPECT_TRUE(labels.contains("Also with the list focused — P: pin or unpin; D or Del: delete "
                                "item."))
        << labels.join('|').toStdString();

    auto* pin = find<KeyRecorderView>(QStringLiteral("togglePin"));
    click(pin);
    QTest::keyClick(pin, Qt::Key_P);
    const KeyCombo bareP{VirtualKey::p, {}};
    EXPECT_EQ(preferences().popupShortcuts.at(PopupAction::togglePin), bareP);
    // The same combination for another command: both keep it.
    auto* remove = find<KeyRecorderView>(QStringLiteral("deleteItem"));
    click(remove);
    QTest::keyClick(remove, Qt::Key_P);
    EXPECT_EQ(preferences().popupShortcuts.at(PopupAction::togglePin), bareP);
    EXPECT_EQ(preferences().popupShortcuts.at(PopupAction::deleteItem), bareP);
    // The default, recorded, is stored as an entry all the same.
    auto* close = find<KeyRecorderView>(QStringLiteral("close"));
    // Ctrl+Escape is recorded; the second recording is cancelled with a bare Escape, which shows
    // the recorded entry stays stored.
    click(close);
    QTest::keyClick(close, Qt::Key_Escape, Qt::ControlModifier);
    click(close);
    QTest::keyClick(close, Qt::Key_Escape);
    EXPECT_EQ(preferences().popupShortcuts.at(PopupAction::close),
              (KeyCombo{VirtualKey::escape, KeyModifiers::command()}));

    // An unrelated setting is changed first so the reset can be shown to leave it alone.
    edit([](Preferences& p) { p.historyLimit = 321; });
    changes = 0;
    click(find<QPushButton>(QStringLiteral("resetShortcuts")));
    // The reset makes two store changes: the summon key goes back to its default and the popup
    // shortcut entries are emptied.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(preferences().summonHotKey, KeyCombo::defaultSummon());
    // With no entries stored, each recorder falls back to its action's default, as the pin
    // recorder shows.
    EXPECT_TRUE(preferences().popupShortcuts.empty());
    EXPECT_EQ(preferences().historyLimit, 321);
    EXPECT_EQ(summon->combo(), KeyCombo::defaultSummon());
    EXPECT_EQ(pin->combo(), PopupActions::defaultCombo(PopupAction::togglePin));
}

TEST_F(SettingsWindowTests, PrivacyTabListsAppsByIdentifierAndRemovesASelection) {
    showTab(3);
    // Two identifiers match installed desktop entries in the fixture and the third matches none.
    edit([](Preferences& p) {
        p.ignoredAppBundleIDs = {QStringLiteral("org.example.alpha"),
                                 QStringLiteral("org.example.Zebra"),
                                 QStringLiteral("com.gone.App")};
    });
    auto* list = find<QListWidget>(QStringLiteral("ignoredApps"));
    // The list has a fixed height of 120.
    EXPECT_EQ(list->height(), 120);
    ASSERT_EQ(list->count(), 3);
    // By identifier, uppercase first; names from the desktop entries, else the identifier.
    const QStringList ids{QStringLiteral("com.gone.App"), QStringLiteral("org.example.Zebra"),
                          QStringLiteral("org.example.alpha")};
    const QStringList names{QStringLiteral("com.gone.App"), QStringLiteral("Aardvark"),
                            QStringLiteral("Zulu")};
    for (int i = 0; i < 3; ++i) {
        // Each row keeps its identifier in Qt::UserRole and shows a widget with two labels, the
        // display name then the identifier.
        EXPECT_EQ(list->item(i)->data(Qt::UserRole).toString(), ids[i]);
        QStringList texts;
        for (const QLabel* label : list->itemWidget(list->item(i))->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        EXPECT_EQ(texts, (QStringList{names[i], ids[i]}));
    }

    auto* remove = find<QPushButton>(QStringLiteral("removeApps"));
    // Remove is enabled only while something is selected.
    EXPECT_FALSE(remove->isEnabled());
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_TRUE(remove->isEnabled());
    changes = 0;
    // Both selected identifiers are removed in a single store change, and the rebuilt list has one
    // row, no selection and a disabled button.
    click(remove);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(preferences().ignoredAppBundleIDs,
              QSet<QString>{QStringLiteral("org.example.Zebra")});
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(remove->isEnabled());
}

// A MIME type is added only by the button, trimmed of surrounding whitespace; duplicates are
// dropped and the text is otherwise stored as typed.
TEST_F(SettingsWindowTests, PrivacyTabAddsTypesOnlyThroughTheButton) {
    QWidget* tab = showTab(3);
    auto* field = find<QLineEdit>(QStringLiteral("newType"));
    auto* add = find<QPushButton>(QStringLiteral("addType"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("text/example"));
    EXPECT_FALSE(add->isEnabled());

    // Text that is only whitespace leaves the button disabled.
    field->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(add->isEnabled());
    field->setText(QStringLiteral("  public.rtf\t"));
    // Return in the field adds nothing and leaves the text in place.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(preferences().ignoredPasteboardTypes.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("  public.rtf\t"));
    // The button trims the text, stores it and empties the field.
    click(add);
    EXPECT_EQ(preferences().ignoredPasteboardTypes, QSet<QString>{QStringLiteral("public.rtf")});
    EXPECT_TRUE(field->text().isEmpty());

    // A duplicate empties the field and changes nothing.
    changes = 0;
    field->setText(QStringLiteral("public.rtf"));
    click(add);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(field->text().isEmpty());
    // Nothing else is checked or changed: case and syntax are the user's.
    field->setText(QStringLiteral("Public.HTML"));
    click(add);

    // Each stored type has its own minus button, told apart here by the type named in its
    // accessible name.
    const QList<QToolButton*> minus = tab->findChildren<QToolButton*>(QStringLiteral("removeType"));
    ASSERT_EQ(minus.size(), 2);
    QToolButton* rtf = nullptr;
    for (QToolButton* button : minus) {
        if (button->accessibleName() == QStringLiteral("Stop ignoring public.rtf")) {
            rtf = button;
        }
    }
    ASSERT_TRUE(rtf);
    click(rtf);
    EXPECT_EQ(preferences().ignoredPasteboardTypes, QSet<QString>{QStringLiteral("Public.HTML")});
    // Posted deferred deletes are run before counting, because the removed row is only gone from
    // the tab after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tab->findChildren<QToolButton*>(QStringLiteral("removeType")).size(), 1);

    // Fuzzy search is on by default and one click stores it off.
    auto* fuzzy = find<QCheckBox>(QStringLiteral("fuzzySearchEnabled"));
    EXPECT_TRUE(fuzzy->isChecked());
    click(fuzzy);
    EXPECT_FALSE(preferences().fuzzySearchEnabled);
}

TEST_F(SettingsWindowTests, AddAppTakesTheDesktopFileIDsOfChosenEntries) {
    showTab(3);
    // Cancelling the app chooser leaves the ignored apps empty.
    withAppDialog([](AppChooser* dialog) { dialog->reject(); });
    EXPECT_TRUE(preferences().ignoredAppBundleIDs.isEmpty());

    changes = 0;
    // The chooser lists installed applications by display name, each with an icon, and enables its
    // add button only while rows are selected.
    withAppDialog([&](AppChooser* dialog) {
        EXPECT_EQ(dialog->windowTitle(),
                  QStringLiteral("Choose apps Brindlo should never record from"));
        // The installed applications by name, with icons; files outside the applications
        // folders, files that are not entries and entries menus do not list are not offered.
        QListWidget* list = dialog->list();
        QStringList names;
        for (int row = 0; row < list->count(); ++row) {
            names.append(list->item(row)->text());
            EXPECT_FALSE(list->item(row)->icon().isNull()) << row;
        }
        // Three entries are offered; the fixture's files outside the application folders,
        // non-entries and entries hidden from menus are not among them.
        EXPECT_EQ(names, (QStringList{QStringLiteral("Aardvark"), QStringLiteral("Capture Peer"),
                                      QStringLiteral("Zulu")}));
        auto* add = dialog->findChild<QPushButton*>(QStringLiteral("addChosenApps"));
        EXPECT_FALSE(add->isEnabled());
        // Rows 0 and 2 are Aardvark and Zulu, whose identifiers are org.example.Zebra and
        // org.example.alpha, as the privacy list test also shows.
        list->item(0)->setSelected(true);
        list->item(2)->setSelected(true);
        EXPECT_TRUE(add->isEnabled());
        add->click();
    });
    EXPECT_EQ(
        preferences().ignoredAppBundleIDs,
        (QSet<QString>{QStringLiteral("org.example.Zebra"), QStringLiteral("org.example.alpha")}));
    // Adding the two chosen entries raises the change counter by two.
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace brindlo
