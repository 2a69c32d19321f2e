/*
 * Exercises AppCoordinator against in-memory pasteboard, hot key, workspace, screenshot query,
 * file manager and defaults, a real SQLite store in a temporary folder, and fake popup and
 * settings presenters that only count what they are asked. The fixture's make() wires these
 * services and records each request; change() edits preferences through the coordinator's
 * preferences store, as the settings window would. Tests act through the fakes, by setting
 * pasteboard contents, pressing the registered shortcut or announcing captures, and then poll with
 * QTest::qWaitFor, because storing, reloading and trashing finish later on the event loop.
 * CoordinatorScreenshotTest turns screenshot copying on before start.
 */
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/ScreenshotLocation.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloPlatform/MemoryFileManager.hpp"
#include "BrindloPlatform/MemoryHotKeySystem.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryScreenshotQuery.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/AppCoordinator.hpp"

#include "Support/Await.hpp"
#include "Support/ClipItems.hpp"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brindlo;
using Status = AppCoordinator::HotKeyStatus;

namespace {

// Stands in for the history popup: each call is counted, show and hide track visibility so the
// summon shortcut can toggle, and handed-over items and settings are kept for inspection.
class FakePopup final : public CoordinatedPopup {
public:
    void prewarm() override { ++prewarms; }
    void show() override {
        ++shows;
        visible = true;
    }
    void hide() override {
        ++hides;
        visible = false;
    }
    bool isPanelVisible() const override { return visible; }
    // Completes at once and only counts, so the count rises as soon as the coordinator runs a
    // reload.
    QCoro::Task<void> reload() override {
        ++reloads;
        co_return;
    }
    void itemStored(const ClipItem& item) override { stored.append(item); }
    void setPreferences(const Preferences& value) override { preferences = value; }
    void setNoticeHandler(PopupNotice::Handler handler) override { onNotice = std::move(handler); }

    // Tests mostly compare these before and after an action, since startup may already have called
    // some of them.
    int prewarms = 0, shows = 0, hides = 0, reloads = 0;
    QList<ClipItem> stored;
    bool visible = false;
    // Empty until the coordinator passes settings in, so tests assert it is set before reading a
    // field.
    std::optional<Preferences> preferences;
    // The coordinator's handler, kept so a test can raise notices as the popup would.
    PopupNotice::Handler onNotice;
};

class FakeSettings final : public CoordinatedSettings {
public:
    // Counts into a fixture field, so shows are seen even though the coordinator owns this object.
    explicit FakeSettings(int* shows) : shows(shows) {}
    void show() override { ++*shows; }
    int* shows;
};

class AppCoordinatorTest : public testing::Test {
protected:
    // Declared before dataFolder, which is built from it because members initialize in declaration
    // order; members are destroyed in reverse, so coordinator goes first and the folder last.
    QTemporaryDir folder;
    MemoryUserDefaults defaults;
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryHotKeySystem> hotKeys = std::make_shared<MemoryHotKeySystem>();
    std::shared_ptr<MemoryScreenshotQuery> query = std::make_shared<MemoryScreenshotQuery>();
    std::shared_ptr<MemoryFileManager> files = std::make_shared<MemoryFileManager>();
    std::shared_ptr<FakePopup> popup;
    QString dataFolder = folder.filePath("Brindlo");
    int popupsMade = 0;
    int settingsMade = 0;
    int settingsShown = 0;
    bool confirm = false;
    std::function<bool()> coordinatorConfirm; // asks instead of `confirm` when set
    int confirmations = 0;
    int readsBeforeOpening = -1; // the pasteboard's data requests when the history opened
    std::unique_ptr<AppCoordinator> coordinator;

    void TearDown() override {
        // Runs before the members are destroyed, so the coordinator goes while the folder and the
        // services it points to still exist.
        coordinator.reset();
        // Let the store's queued work finish before its folder goes.
        QTest::qWait(20);
    }

    AppCoordinator& make() {
        AppCoordinator::Services services;
        // Passed by address, so defaults must outlive the coordinator, which TearDown resets
        // first.
        services.defaults = &defaults;
        services.pasteboard = pasteboard;
        services.workspace = std::make_shared<MemoryWorkspace>();
        services.hotKeySystem = hotKeys;
        services.makeSyntheticInput = [] { return std::make_shared<MemorySyntheticInput>(); };
        services.screenshotQuery = query;
        services.fileManager = files;
        services.openStore = [this] {
            // Records how many data requests the pasteboard had seen at the moment the store
            // opens, so a test can tell whether a copy was read before the history existed.
            readsBeforeOpening = pasteboard->dataRequestCount();
            return AppCoordinator::OpenedStore{
                std::make_shared<SQLiteClipboardStore>(dataFolder, ClipPayload::inlineByteLimit),
                {}};
        };
        // The store, settings and paster handed in are ignored; the fake needs none of them.
        services.makePopup = [this](std::shared_ptr<ClipboardStoring>, const Preferences&,
                                    std::shared_ptr<Paster>) {
            ++popupsMade;
            popup = std::make_shared<FakePopup>();
            // Each call replaces popup, so after a second make() the field names the newest
            // coordinator's popup.
            return popup;
        };
        services.makeSettings = [this](PreferencesStore&) {
            ++settingsMade;
            return std::make_unique<FakeSettings>(&settingsShown);
        };
        services.confirmClearEverything = [this] {
            ++confirmations;
            // coordinatorConfirm, when set, decides instead of confirm, letting a test run code
            // while the question is open.
            return coordinatorConfirm ? coordinatorConfirm() : confirm;
        };
        // Short, so the retry test below waits tens of milliseconds rather than a real delay.
        services.screenshotRetryDelay = std::chrono::milliseconds(20);
        coordinator = std::make_unique<AppCoordinator>(std::move(services));
        return *coordinator;
    }

    void change(const std::function<void(Preferences&)>& edit) {
        // Read-modify-write of the whole Preferences value, so only the edited field changes and
        // the coordinator reacts as to a user's edit.
        Preferences value = coordinator->preferences();
        edit(value);
        coordinator->preferencesStore().setPreferences(value);
    }

    void pressSummon() {
        const auto registrations = hotKeys->registrations();
        // An ASSERT in a void helper ends only the helper; the calling test goes on after it
        // fails.
        ASSERT_EQ(registrations.size(), 1u);
        hotKeys->press(registrations[0].keyCode, registrations[0].modifiers);
    }

    // Blocks on the store's read, so each call reflects what has been committed by then.
    QList<ClipItem> items() { return test::await(coordinator->store()->items()); }

    ClipItem insert(const QString& text) {
        // The content hash is the text itself, so different texts give different hashes.
        const ClipItem item = test::makeItem(text, {.created = Timestamp::now().secondsSince1970,
                                                    .contentHash = text,
                                                    .byteSize = text.size()});
        const ClipPayload payload = test::inlinePayload(item, text.toUtf8());
        return test::await(coordinator->store()->insert(item, {payload}));
    }
};

} // namespace

// start() does everything at once except the first reload, which runs once the event loop turns.
TEST_F(AppCoordinatorTest, StartOpensTheHistoryAndStartsEverything) {
    AppCoordinator& app = make();
    EXPECT_EQ(app.hotKeyStatus(), Status::notRegistered());
    app.start();
    ASSERT_NE(app.store(), nullptr);
    ASSERT_EQ(popupsMade, 1);
    EXPECT_EQ(popup->prewarms, 1);
    EXPECT_EQ(app.hotKeyStatus(), Status::registered(KeyDisplay::text(KeyCombo::defaultSummon())));
    EXPECT_EQ(app.startupFailure(), std::nullopt);
    EXPECT_EQ(popup->reloads, 0); // the first reload waits for the event loop
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->reloads >= 1; }, 2000));

    // A copy is recorded and handed to the list, which reads nothing again.
    const int before = popup->reloads;
    // A copy on the pasteboard reaches the popup through itemStored, not through a reload, as the
    // unchanged reload count checks.
    pasteboard->setContents({PasteboardUTI::utf8PlainText},
                            {{PasteboardUTI::utf8PlainText, "copied text"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->stored.isEmpty(); }, 3000));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0].title, "copied text");
    EXPECT_EQ(popup->stored, items());
    EXPECT_EQ(popup->reloads, before);
}

// startCapture opens only the history and the capture; finishStart brings up the popup and the
// shortcut later.
TEST_F(AppCoordinatorTest, ACopyReadWhileTheHistoryOpensIsRecordedOnceItIsOpen) {
    pasteboard->setContents({PasteboardUTI::utf8PlainText},
                            {{PasteboardUTI::utf8PlainText, "copied before the start"}});
    AppCoordinator& app = make();
    app.startCapture();
    // One request before the store opened shows the pasteboard was read first, yet the copy is
    // still stored once the store exists.
    EXPECT_EQ(readsBeforeOpening, 1); // read first, and still recorded
    ASSERT_NE(app.store(), nullptr);
    EXPECT_EQ(popupsMade, 0); // nothing a copy does not need
    EXPECT_EQ(app.hotKeyStatus(), Status::notRegistered());
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().size() == 1; }, 3000));
    EXPECT_EQ(items()[0].title, "copied before the start");

    app.finishStart();
    ASSERT_EQ(popupsMade, 1);
    EXPECT_EQ(app.hotKeyStatus(), Status::registered(KeyDisplay::text(KeyCombo::defaultSummon())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->reloads >= 1; }, 2000));
}

TEST_F(AppCoordinatorTest, AnUnusableDataFolderLeavesOnlyTheFailure) {
    // A plain file at the data folder's path makes opening the store fail.
    QFile blocker(dataFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    {
        // Copying screenshots is turned on in the defaults before make(), so the failed start is
        // what keeps the watcher off.
        PreferencesStore stored(defaults, PreferencesStore::defaultsKey);
        Preferences value = stored.preferences();
        value.copyScreenshotsToClipboard = true;
        stored.setPreferences(value);
    }
    pasteboard->setContents({PasteboardUTI::utf8PlainText},
                            {{PasteboardUTI::utf8PlainText, "never recorded"}});
    AppCoordinator& app = make();
    app.start();
    ASSERT_TRUE(app.startupFailure());
    EXPECT_TRUE(app.startupFailure()->startsWith(AppCoordinator::startupFailurePrefix));
    EXPECT_GT(app.startupFailure()->size(), AppCoordinator::startupFailurePrefix.size());
    EXPECT_EQ(app.store(), nullptr);
    EXPECT_EQ(popupsMade, 0);
    EXPECT_FALSE(app.isWatchingScreenshots());
    EXPECT_EQ(query->startCount(), 0);
    EXPECT_EQ(app.firstRunPresenter().window(), nullptr);
    EXPECT_FALSE(defaults.boolean(FirstRunPresenter::flagKey));

    // Menu commands that need the store do nothing; settings changes still apply.
    app.showPopup();
    app.clearHistory();
    app.clearEverything();
    EXPECT_EQ(confirmations, 0);
    // A settings change still registers the shortcut and starts watching screenshots although the
    // history never opened.
    change([](Preferences& p) { p.historyLimit = 10; });
    EXPECT_EQ(app.hotKeyStatus(), Status::registered(KeyDisplay::text(KeyCombo::defaultSummon())));
    EXPECT_TRUE(app.isWatchingScreenshots());
    pressSummon(); // no popup: nothing happens
}

TEST_F(AppCoordinatorTest, TheSummonShortcutTogglesThePopup) {
    AppCoordinator& app = make();
    app.start();
    pressSummon();
    EXPECT_EQ(popup->shows, 1);
    EXPECT_TRUE(popup->visible);
    pressSummon();
    EXPECT_EQ(popup->hides, 1);
    EXPECT_FALSE(popup->visible);
    app.showPopup();
    EXPECT_EQ(popup->shows, 2);
}

TEST_F(AppCoordinatorTest, EverySettingsChangeRegistersTheShortcutAgain) {
    AppCoordinator& app = make();
    app.start();
    // Compared to the count after start, so exactly one attempt per change is checked.
    const int attempts = hotKeys->registrationAttemptCount();
    change([](Preferences& p) { p.fuzzySearchEnabled = !p.fuzzySearchEnabled; });
    EXPECT_EQ(hotKeys->registrationAttemptCount(), attempts + 1);
    EXPECT_EQ(hotKeys->registrations().size(), 1u);
    ASSERT_TRUE(popup->preferences);
    EXPECT_EQ(popup->preferences->fuzzySearchEnabled, app.preferences().fuzzySearchEnabled);

    // Without modifiers it fails, and no shortcut stays active.
    KeyCombo bare = KeyCombo::defaultSummon();
    // A combination with no modifiers is refused without the system ever holding a registration.
    bare.modifiers = {};
    change([&](Preferences& p) { p.summonHotKey = bare; });
    EXPECT_EQ(app.hotKeyStatus(), Status::failed(KeyDisplay::text(bare)));
    EXPECT_TRUE(hotKeys->registrations().empty());

    // Refused by the system: failed too; the next change can succeed again.
    hotKeys->failNextRegistration(-9878);
    change([](Preferences& p) { p.summonHotKey = KeyCombo::defaultSummon(); });
    EXPECT_EQ(app.hotKeyStatus(), Status::failed(KeyDisplay::text(KeyCombo::defaultSummon())));
    change([](Preferences& p) { p.historyLimit = 50; });
    EXPECT_EQ(app.hotKeyStatus(), Status::registered(KeyDisplay::text(KeyCombo::defaultSummon())));
}

TEST_F(AppCoordinatorTest, ANewHistoryLimitTrimsAndReloads) {
    AppCoordinator& app = make();
    app.start();
    // The short waits space the inserts so "three" is the newest when a limit of 1 keeps one item.
    for (const char* text : {"one", "two", "three"}) {
        insert(QString::fromUtf8(text));
        QTest::qWait(2);
    }
    QTest::qWait(20); // the first reload
    const int before = popup->reloads;
    change([](Preferences& p) { p.historyLimit = 1; });
    // Lowering historyLimit trims the store and then reloads the popup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->reloads > before; }, 2000));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items()[0].title, "three");

    // Other fields reach the popup's settings only: no trim, no reload from the store.
    const int afterTrim = popup->reloads;
    insert("four");
    change([](Preferences& p) { p.titleDisplayLength = 200; });
    change([](Preferences& p) { p.fuzzySearchEnabled = !p.fuzzySearchEnabled; });
    QTest::qWait(50);
    EXPECT_EQ(popup->reloads, afterTrim);
    EXPECT_EQ(items().size(), 2);
    ASSERT_TRUE(popup->preferences);
    EXPECT_EQ(popup->preferences->titleDisplayLength, 200);
}

TEST_F(AppCoordinatorTest, FailuresReachTheMenuAndTheUser) {
    AppCoordinator& app = make();
    app.start();
    // Records userNotification so each notice the user is given can be counted and compared.
    QSignalSpy told(&app, &AppCoordinator::userNotification);
    const auto lastTold = [&] { return told.isEmpty() ? QString() : told.last()[0].toString(); };

    // The popup's notices: a failed action goes to both, a failed read to the menu only, a
    // refused paste to the user only.
    ASSERT_TRUE(popup->onNotice);
    popup->onNotice({PopupNotice::Kind::actionFailed, "pin failed"});
    EXPECT_EQ(app.historyStatus(), "pin failed");
    EXPECT_EQ(lastTold(), "pin failed");
    popup->onNotice({PopupNotice::Kind::readFailed, "read failed"});
    EXPECT_EQ(app.historyStatus(), "read failed");
    // Still 1: a failed read changes the menu's status but does not notify the user.
    EXPECT_EQ(told.size(), 1);
    popup->onNotice({PopupNotice::Kind::pasteRefused, "not pasted"});
    // A refused paste leaves the menu status as the read failure set it.
    EXPECT_EQ(app.historyStatus(), "read failed");
    EXPECT_EQ(lastTold(), "not pasted");

    // With the database's log deleted, then the whole data folder, each copy fails into the
    // menu, and the user is told once per new failure.
    const auto failedCopy = [&](const QString& text, const char* said) {
        pasteboard->setContents({PasteboardUTI::utf8PlainText},
                                {{PasteboardUTI::utf8PlainText, text.toUtf8()}});
        return QTest::qWaitFor(
            [&] {
                return app.historyStatus() &&
                       app.historyStatus()->startsWith(AppCoordinator::captureFailurePrefix) &&
                       app.historyStatus()->contains(QString::fromUtf8(said));
            },
            3000);
    };
    const qsizetype toldBefore = told.size();
    // With the write-ahead log file gone, the next recorded copy fails, and the error names that
    // log.
    ASSERT_TRUE(QFile::remove(dataFolder + "/brindlo.sqlite-wal"));
    ASSERT_TRUE(failedCopy("first copy", "write-ahead log")) << app.historyStatus()->toStdString();
    EXPECT_EQ(lastTold(), app.historyStatus());
    // Removing the whole folder gives a second, different failure, so the user is told a second
    // time.
    ASSERT_TRUE(QDir(dataFolder).removeRecursively());
    ASSERT_TRUE(failedCopy("copied text", "The history database"))
        << app.historyStatus()->toStdString();
    EXPECT_EQ(lastTold(), app.historyStatus());
    // Two failures, two notifications: one per new failure, not one per copy.
    EXPECT_EQ(told.size(), toldBefore + 2);
    app.clearHistory();
    // Clearing fails the same way, and its message replaces the menu's status.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return lastTold().startsWith("Brindlo couldn't clear the history: "); }, 3000));
    EXPECT_EQ(app.historyStatus(), lastTold());
}

TEST_F(AppCoordinatorTest, ASummonDuringTheClearEverythingAlertWaitsForIt) {
    AppCoordinator& app = make();
    app.start();
    int showsWhileAsked = -1;
    confirm = false;
    // Runs while the coordinator waits for the answer, so presses arrive during the question.
    coordinatorConfirm = [&] {
        // The alert as the application shows it: modal for the whole application.
        QDialog alert;
        alert.setWindowModality(Qt::ApplicationModal);
        alert.show();
        // Two presses while the modal alert is up; processEvents lets them be handled, and
        // showsWhileAsked records that no popup appeared.
        pressSummon();
        pressSummon();
        QCoreApplication::processEvents();
        showsWhileAsked = popup->shows;
        alert.hide();
        return false;
    };
    app.clearEverything();
    EXPECT_EQ(showsWhileAsked, 0);
    // After the alert closes the waiting summon shows the popup once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->shows == 1; }, 2000));
    EXPECT_TRUE(popup->visible);
    QTest::qWait(20);
    // A second show would mean the two presses were handled as two summons.
    EXPECT_EQ(popup->shows, 1); // two presses while it waited are one summon
}

TEST_F(AppCoordinatorTest, ClearingKeepsPinsUnlessEverythingIsConfirmed) {
    AppCoordinator& app = make();
    app.start();
    const ClipItem pinned = insert("pinned");
    insert("loose");
    test::await(app.store()->setPinned(true, pinned.id));

    // Clearing the history keeps the pinned item and drops the other.
    app.clearHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return items().size() == 1; }, 2000));
    EXPECT_EQ(items()[0].id, pinned.id);

    confirm = false;
    // With confirm false the question is asked once and nothing more is removed.
    app.clearEverything();
    EXPECT_EQ(confirmations, 1);
    QTest::qWait(50);
    EXPECT_EQ(items().size(), 1);

    confirm = true;
    const int before = popup->reloads;
    app.clearEverything();
    // Once confirmed, even the pinned item goes, and the popup reloads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->reloads > before; }, 2000));
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(AppCoordinatorTest, FirstStartShowsTheWelcomeOnceAndSetsTheFlagFirst) {
    AppCoordinator& app = make();
    app.start();
    // The welcome flag is already set while the window is up, so a crash during the welcome does
    // not show it again.
    EXPECT_TRUE(defaults.boolean(FirstRunPresenter::flagKey));
    QWidget* welcome = app.firstRunPresenter().window();
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->windowTitle(), "Welcome to Brindlo");
    EXPECT_TRUE(welcome->isVisible());

    coordinator.reset();
    // A second coordinator over the same defaults sees the flag and shows no welcome unless asked.
    AppCoordinator& again = make();
    again.start();
    EXPECT_EQ(again.firstRunPresenter().window(), nullptr);
    again.showWelcome();
    EXPECT_NE(again.firstRunPresenter().window(), nullptr);
    EXPECT_TRUE(defaults.boolean(FirstRunPresenter::flagKey));
}

TEST_F(AppCoordinatorTest, OneSettingsPresenterServesEveryOpening) {
    // start() is not needed: the settings presenter is made on first open and reused.
    AppCoordinator& app = make();
    app.openSettings();
    app.openSettings();
    EXPECT_EQ(settingsMade, 1);
    EXPECT_EQ(settingsShown, 2);
}

namespace {

/// A whole PNG told apart by the text it holds.
QByteArray png(const QByteArray& text) {
    // The PNG signature, then a chunk whose 4-byte length is written big-endian: a 3-byte text
    // gives 00 00 00 03.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(char((text.size() >> shift) & 0xff));
    }
    bytes.append("tEXt").append(text).append("CRC!");
    // The size 12 is needed because the literal starts with zero bytes, which would otherwise end
    // it at once.
    return bytes.append(QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12));
}

class CoordinatorScreenshotTest : public AppCoordinatorTest {
protected:
    // A file name in the current screenshot location, used as the default capture.
    const QString shot =
        QDir(ScreenshotLocation::current()).filePath("Screenshot from 2026-12-14 09-12-03.png");

    void SetUp() override {
        make();
        // The option is turned on before start, so start and the change together must leave one
        // running watcher.
        change([](Preferences& p) { p.copyScreenshotsToClipboard = true; });
        coordinator->start();
        ASSERT_TRUE(coordinator->isWatchingScreenshots());
        // Completes the query's initial gathering before any test announces a capture.
        query->finishGathering();
    }
    void announce(const QString& path) {
        // Every capture is announced as type "selection", the only type the coordinator's
        // predicate asks for.
        query->addCapture({path, Timestamp::now()}, QStringLiteral("selection"));
        query->update();
    }
    void announce() { announce(shot); }
    // Counts only image items, so text already in the history does not affect it.
    int imageItems() {
        const QList<ClipItem> all = items();
        return int(std::count_if(all.cbegin(), all.cend(), [](const ClipItem& item) {
            return item.kind == ClipKind::image;
        }));
    }
};

} // namespace

TEST_F(CoordinatorScreenshotTest, ANewScreenshotGoesToTheClipboardThenTheHistoryThenTheTrash) {
    // Turned on by the change and then by start, yet started once.
    EXPECT_EQ(query->startCount(), 1); // turning it on twice keeps one running watcher
    EXPECT_EQ(query->predicate().captureTypes, QStringList{"selection"});
    files->setContents(shot, png("png bytes"));
    announce();
    // The clipboard holds the image as soon as the announcement is handled; the history and the
    // trash follow later.
    EXPECT_EQ(pasteboard->data(PasteboardUTI::png), png("png bytes"));
    EXPECT_TRUE(files->trashed().isEmpty()) << "trashed before the history recorded it";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files->trashed().isEmpty(); }, 5000));
    EXPECT_EQ(imageItems(), 1);
    EXPECT_EQ(files->trashed(), QStringList{shot});
    EXPECT_EQ(coordinator->screenshotStatus(), std::nullopt);
}

TEST_F(CoordinatorScreenshotTest, ABurstOfScreenshotsIsRecordedWholeAndTrashedWhole) {
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        const QString path =
            QDir(ScreenshotLocation::current())
                .filePath(
                    QStringLiteral("Screenshot_20261214_0912%1.png").arg(i, 2, 10, QChar(u'0')));
        files->setContents(path, png(QByteArray::number(i)));
        query->addCapture({path, Timestamp::now()}, QStringLiteral("selection"));
        paths.append(path);
    }
    query->update(); // all twenty at once
    // Twenty inserts of whole images can take a while, hence the long timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->trashed().size() == 20; }, 30000))
        << files->trashed().size() << " trashed";
    EXPECT_EQ(imageItems(), 20);
    // Trashed in the order announced, and none missed.
    EXPECT_EQ(files->trashed(), paths);
}

TEST_F(CoordinatorScreenshotTest, ARefusedClipboardWriteKeepsTheFileAndSaysSo) {
    files->setContents(shot, png("png"));
    // The pasteboard refuses writes, so the coordinator sets a status at once and keeps the file.
    pasteboard->setRefusingWrites();
    announce();
    EXPECT_EQ(coordinator->screenshotStatus(), AppCoordinator::clipboardRefusedScreenshot);
    QTest::qWait(100);
    EXPECT_TRUE(files->exists(shot));
    EXPECT_TRUE(files->trashed().isEmpty());
}

TEST_F(CoordinatorScreenshotTest, AFileThatIsNoScreenshotIsLeftAloneQuietly) {
    // Contents that are not a PNG: no status, no clipboard write, file kept.
    files->setContents(shot, "text named like a screenshot");
    announce();
    QTest::qWait(100);
    EXPECT_EQ(coordinator->screenshotStatus(), std::nullopt);
    EXPECT_TRUE(files->exists(shot));
    EXPECT_TRUE(pasteboard->types().isEmpty());
}

TEST_F(CoordinatorScreenshotTest, AFailedMoveShowsItsReasonAndTurningOffClearsIt) {
    files->setContents(shot, png("png"));
    // Trashing fails with this reason, which the status then shows after the prefix.
    files->setTrashError(QStringLiteral("Permission denied"));
    announce();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return coordinator->screenshotStatus() ==
                   AppCoordinator::notTrashedPrefix + "Permission denied";
        },
        5000));
    change([](Preferences& p) { p.copyScreenshotsToClipboard = false; });
    // Turning the option off clears the status at once and stops the watcher.
    EXPECT_EQ(coordinator->screenshotStatus(), std::nullopt);
    EXPECT_FALSE(coordinator->isWatchingScreenshots());
}

TEST_F(CoordinatorScreenshotTest, AScreenshotLargerThanTheLargestItemIsNamedOnceInTheStatus) {
    files->setContents(shot,
                       png(QByteArray(qsizetype(coordinator->preferences().maxItemBytes), 'x')));
    announce();
    EXPECT_EQ(coordinator->screenshotStatus(),
              AppCoordinator::tooLargeScreenshot.arg("Screenshot from 2026-12-14 09-12-03.png"));
    // The status shows the file's name in quotes, not its full path.
    EXPECT_TRUE(coordinator->screenshotStatus()->contains("“Screenshot from"))
        << "the file's name, not its path";
    EXPECT_FALSE(coordinator->screenshotStatus()->contains(QDir::homePath()));
    EXPECT_TRUE(files->exists(shot));
    EXPECT_TRUE(pasteboard->types().isEmpty());
}

TEST_F(CoordinatorScreenshotTest, AnUnreadableScreenshotIsTriedOnceMore) {
    struct Case {
        const char* name;
        std::optional<QByteArray> onRetry;
        std::optional<QString> trashError;
        std::optional<QString> status;
    };
    // Each case starts from the status the one before left, so each retry shows in a change.
    const Case cases[] = {
        {"still unreadable", std::nullopt, std::nullopt, AppCoordinator::unreadableScreenshot},
        {"readable on the retry", png("one"), std::nullopt, std::nullopt},
        {"readable, not trashed", png("two"), QStringLiteral("Read-only file system"),
         AppCoordinator::notTrashedPrefix + "Read-only file system"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new path per case, such as shot + "0", so files from earlier cases cannot interfere.
        const QString path = shot + QString::number(index++);
        // Makes the first read fail.
        files->remove(path);
        files->setTrashError(c.trashError);
        const std::optional<QString> before = coordinator->screenshotStatus();
        announce(path);
        // The first failed read changes nothing, so the status is still what the earlier case
        // left.
        EXPECT_EQ(coordinator->screenshotStatus(), before); // the failed first read says nothing
        if (c.onRetry) {
            files->setContents(path, *c.onRetry);
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return coordinator->screenshotStatus() == c.status; }, 5000));
        // Longer than the 20 ms retry delay, so a third attempt would have had time to change the
        // status.
        QTest::qWait(60); // no third attempt changes it
        EXPECT_EQ(coordinator->screenshotStatus(), c.status);
    }
}
