/*
 * Tests of the menu the tray icon shows, which MenuBarMenu::populate builds from an AppCoordinator
 * wired to in-memory services. The fixture places a plain file where the data folder goes, so the
 * history store fails to open unless a test names another folder before start(). entries() renders
 * the menu as strings, with "—" for a separator and " ·" after a disabled entry, and change()
 * edits preferences through the coordinator's store. Each test compares those strings, or the
 * actions' shortcuts, against what the coordinator's state should produce.
 */
#include "Brindlo/MenuBarMenu.hpp"
#include "Brindlo/SQLiteHistory.hpp"
#include "BrindloPlatform/MemoryFileManager.hpp"
#include "BrindloPlatform/MemoryHotKeySystem.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryScreenshotQuery.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

class MenuBarMenuTest : public testing::Test {
protected:
    QTemporaryDir folder;
    MemoryUserDefaults defaults;
    std::shared_ptr<MemoryHotKeySystem> hotKeys = std::make_shared<MemoryHotKeySystem>();
    std::shared_ptr<MemoryScreenshotQuery> query = std::make_shared<MemoryScreenshotQuery>();
    std::shared_ptr<MemoryFileManager> files = std::make_shared<MemoryFileManager>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::unique_ptr<AppCoordinator> coordinator;
    QMenu menu;
    // A file where the data folder should be, unless a test names another: the history cannot
    // open.
    QString dataFolder = folder.filePath("Brindlo");

    void SetUp() override {
        defaults.setBoolean(true, FirstRunPresenter::flagKey);
        AppCoordinator::Services services;
        services.defaults = &defaults;
        services.pasteboard = pasteboard;
        services.workspace = std::make_shared<MemoryWorkspace>();
        services.hotKeySystem = hotKeys;
        services.makeSyntheticInput = [] { return std::make_shared<MemorySyntheticInput>(); };
        services.screenshotQuery = query;
        services.fileManager = files;
        // Opening the file for writing creates it empty, and it is closed when the QFile goes out
        // of scope at the end of SetUp.
        QFile file(dataFolder);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The lambda reads dataFolder when the store is opened, not now, so a test that reassigns
        // it before start() opens the store there instead.
        services.openStore = [this] { return SQLiteHistory::open(dataFolder); };
        coordinator = std::make_unique<AppCoordinator>(std::move(services));
    }

    // Populating on every call means the strings follow the coordinator as it is at that moment.
    // For example, a disabled "Brindlo 0.1.0" comes out as "Brindlo 0.1.0 ·".
    QStringList entries() {
        MenuBarMenu::populate(menu, *coordinator);
        QStringList texts;
        for (const QAction* action : menu.actions()) {
            texts.append(action->isSeparator()
                             ? QStringLiteral("—")
                             : action->text() + (action->isEnabled() ? "" : " ·"));
        }
        return texts;
    }
    // The whole Preferences value is read, edited and written back, so the fields the edit does
    // not touch keep their current values.
    void change(const std::function<void(Preferences&)>& edit) {
        Preferences value = coordinator->preferences();
        edit(value);
        coordinator->preferencesStore().setPreferences(value);
    }
};

} // namespace

TEST_F(MenuBarMenuTest, EntriesFollowTheCoordinatorsState) {
    // These eight entries close the menu in every state the test checks.
    const QStringList tail{
        "—", "Settings…",       "—",           "Clear History", "Clear Everything, Including Pins…",
        "—", "Brindlo 0.1.0 ·", "Quit Brindlo"};
    // Not started: no shortcut line.
    EXPECT_EQ(entries(), QStringList{"Show Clipboard History"} + tail);

    coordinator->start();
    // start() fails because the data folder path is a plain file.
    ASSERT_TRUE(coordinator->startupFailure());
    const QString failure = *coordinator->startupFailure();

    // A screenshot problem while the store is closed, and a refused shortcut.
    change([](Preferences& p) { p.copyScreenshotsToClipboard = true; });
    query->finishGathering();
    const QString shot = QDir::home().filePath("Screenshot_20261214_091203.png");
    files->setContents(shot, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\0IEND\xae\x42\x60\x82", 20));
    // With the pasteboard refusing writes, the screenshot cannot be put on the clipboard, and the
    // menu shows AppCoordinator::clipboardRefusedScreenshot for it.
    pasteboard->setRefusingWrites();
    query->addCapture({shot, Timestamp::now()}, QStringLiteral("selection"));
    query->update();
    // The default summon key with its modifiers removed is bare V, which the hot-key system turns
    // down, giving the "unavailable" line.
    KeyCombo bare = KeyCombo::defaultSummon();
    bare.modifiers = {};
    change([&](Preferences& p) { p.summonHotKey = bare; });

    EXPECT_EQ(entries(),
              QStringList({failure + " ·", "—", AppCoordinator::clipboardRefusedScreenshot + " ·",
                           "—", "Show Clipboard History",
                           "V is unavailable — another app may have claimed it ·"}) +
                  tail);

    change([](Preferences& p) { p.summonHotKey = KeyCombo::defaultSummon(); });
    EXPECT_TRUE(entries().contains("Shortcut: Ctrl+Alt+V ·"));

    const QList<QAction*> actions = menu.actions();
    // Quit is the last action.
    EXPECT_EQ(actions[actions.size() - 1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    const auto settings = std::find_if(actions.begin(), actions.end(),
                                       [](QAction* a) { return a->text() == "Settings…"; });
    ASSERT_NE(settings, actions.end());
    EXPECT_EQ((*settings)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

TEST_F(MenuBarMenuTest, AFailedCopyIsSaidAtTheTop) {
    // The new path is read by the store lambda during start(), so the planted file is bypassed and
    // the store opens.
    dataFolder = folder.filePath("Data");
    coordinator->start();
    ASSERT_FALSE(coordinator->startupFailure());
    // Removing the folder after the store has opened makes the next capture fail when it writes.
    ASSERT_TRUE(QDir(dataFolder).removeRecursively());
    pasteboard->setContents({"public.utf8-plain-text"}, {{"public.utf8-plain-text", "lost"}});
    // The capture runs asynchronously, so the test waits for the coordinator to report a history
    // status before it reads the menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->historyStatus().has_value(); }, 3000));
    const QStringList shown = entries();
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(AppCoordinator::captureFailurePrefix))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(" ·"));
    EXPECT_EQ(shown[1], "—");
    coordinator.reset();
    QTest::qWait(20); // the store's queued work ends before its folder goes
}
