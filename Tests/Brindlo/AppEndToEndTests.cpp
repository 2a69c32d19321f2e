// The real executable under Xvfb with openbox and a tray host.
#include "AppSession.hpp"
#include "Support/Patience.hpp"

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/SettingsUserDefaults.hpp"
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace brindlo;
using namespace brindlo::test;

namespace {

const QString welcomeTitle = QStringLiteral("Welcome to Brindlo");

class AppEndToEndTest : public testing::Test {
protected:
    static inline std::unique_ptr<TrayHost> tray;

    static void SetUpTestSuite() { tray = std::make_unique<TrayHost>(); }
    static void TearDownTestSuite() { tray.reset(); }

    AppSession session;

    /// Settings written before Brindlo starts, as the settings window would have saved them.
    void presetSettings(const std::function<void(Preferences&)>& edit, bool firstRunDone = true) {
        SettingsUserDefaults defaults(session.configFile());
        PreferencesStore store(defaults, PreferencesStore::defaultsKey);
        Preferences value = store.preferences();
        edit(value);
        store.setPreferences(value);
        if (firstRunDone) {
            defaults.setBoolean(true, QStringLiteral("dev.brindlo.hasCompletedFirstRun"));
        }
    }

    KeyCombo summonShortcut() const {
        SettingsUserDefaults defaults(session.configFile());
        return PreferencesStore(defaults, PreferencesStore::defaultsKey).preferences().summonHotKey;
    }

    bool firstRunFlag() const {
        SettingsUserDefaults defaults(session.configFile());
        return defaults.boolean(QStringLiteral("dev.brindlo.hasCompletedFirstRun"));
    }

    /// Environments a start may come from that all reach the session's X server: other runtime
    /// and cache folders, and other spellings of the display's address.
    std::vector<std::pair<std::string, QProcessEnvironment>> otherStarts() const {
        const QProcessEnvironment base = session.environment();
        const QString number = base.value("DISPLAY").section(u':', -1).section(u'.', 0, 0);
        std::vector<std::pair<std::string, QProcessEnvironment>> starts;
        const auto add = [&](std::string what,
                             const std::function<void(QProcessEnvironment&)>& edit) {
            QProcessEnvironment environment = base;
            edit(environment);
            starts.emplace_back(std::move(what), environment);
        };
        add("the same environment", [](QProcessEnvironment&) {});
        add("another runtime folder",
            [&](QProcessEnvironment& e) { e.insert("XDG_RUNTIME_DIR", session.home()); });
        add("no runtime folder and another cache folder", [&](QProcessEnvironment& e) {
            e.remove("XDG_RUNTIME_DIR");
            e.insert("XDG_CACHE_HOME", QDir(session.home()).filePath(".other-cache"));
        });
        add("no cache folder", [](QProcessEnvironment& e) { e.remove("XDG_CACHE_HOME"); });
        for (const QString& display :
             {"unix:" + number, ":" + number + ".0", "unix:" + number + ".0"}) {
            add("display " + display.toStdString(),
                [&](QProcessEnvironment& e) { e.insert("DISPLAY", display); });
        }
        return starts;
    }

    bool waitForCount(int count, int timeoutMs = test::patienceMs) {
        return QTest::qWaitFor([&] { return session.itemCount() == count; }, timeoutMs);
    }
};

} // namespace

TEST_F(AppEndToEndTest, FirstLaunchWelcomesAndTheNextDoesNot) {
    ASSERT_TRUE(tray->isRunning());
    session.launch();
    ASSERT_TRUE(waitForWindow(welcomeTitle));
    // The window manager is done with the welcome before the tray menu takes the keys.
    const QString welcome = *findWindow(welcomeTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == welcome; }, test::patienceMs));
    EXPECT_TRUE(firstRunFlag());
    ASSERT_TRUE(session.waitForTrayIcon());
    ASSERT_TRUE(session.quitThroughTrayMenu());
    EXPECT_EQ(session.current().exitCode(), 0);

    session.launch();
    // A welcome would have been made before Brindlo answers a click on its icon.
    ASSERT_TRUE(session.openTrayMenu());
    EXPECT_FALSE(windowExists(welcomeTitle));
    EXPECT_EQ(session.current().state(), QProcess::Running);
    run("xdotool", {"key", "Escape"});
}

TEST_F(AppEndToEndTest, HelpAndVersionPrintAndStartNothing) {
    for (const char* option : {"--help", "--version"}) {
        const auto run = session.runSecond({QString::fromLatin1(option)});
        EXPECT_EQ(run->exitCode(), 0) << option;
        const QString out = QString::fromUtf8(run->readAllStandardOutput());
        EXPECT_TRUE(out.contains("Brindlo")) << option;
        EXPECT_TRUE(option != std::string_view("--help") || out.contains("--version"));
    }
    // Nothing was made: no settings, no history.
    EXPECT_FALSE(QFileInfo::exists(session.configFile()));
    EXPECT_FALSE(QFileInfo::exists(session.dataFolder()));
    // An unknown option is an error.
    const auto wrong = session.runSecond({"--no-such-option"});
    EXPECT_EQ(wrong->exitCode(), 1);
    EXPECT_TRUE(wrong->readAllStandardError().contains("no-such-option"));
}

TEST_F(AppEndToEndTest, TheCommandLineIsReadBeforeTheRunningOneIsAsked) {
    presetSettings([](Preferences&) {});
    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());

    const auto wrong = session.runSecond({"--bogus"});
    EXPECT_EQ(wrong->exitCode(), 1);
    EXPECT_TRUE(wrong->readAllStandardError().contains("bogus"));
    const auto helpAll = session.runSecond({"--help-all"});
    EXPECT_EQ(helpAll->exitCode(), 0);
    // Qt's own options are listed too.
    EXPECT_TRUE(helpAll->readAllStandardOutput().contains("-platform"));

    // Brindlo handles the click after anything that reached it before: no settings were asked.
    ASSERT_TRUE(session.openTrayMenu());
    run("xdotool", {"key", "Escape"});
    EXPECT_FALSE(windowExists("Brindlo Settings"));
    EXPECT_EQ(session.current().state(), QProcess::Running);
}

TEST_F(AppEndToEndTest, CopiesAreRecordedKeptAcrossARestartAndASecondInstanceOpensSettings) {
    presetSettings([](Preferences&) {});
    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    const QStringList texts{"first copy", "second copy", "third copy"};
    for (int i = 0; i < texts.size(); ++i) {
        copyText(texts[i]);
        ASSERT_TRUE(waitForCount(i + 1)) << "copy " << i + 1 << " not recorded";
    }
    EXPECT_EQ(session.titles(), texts);

    // A second start finds the first, whatever its environment says and however it spells the
    // display's address, has it open its settings (reachable without a tray), says so and
    // leaves everything else alone.
    for (const auto& [what, environment] : otherStarts()) {
        const auto second = session.runSecond({}, environment);
        EXPECT_EQ(second->state(), QProcess::NotRunning) << what;
        EXPECT_EQ(second->exitCode(), 0) << what;
        EXPECT_TRUE(second->readAllStandardError().contains("already running")) << what;
        EXPECT_TRUE(waitForWindow("Brindlo Settings")) << what;
        // Closed as a user closes it, through the window manager.
        run("xdotool", {"search", "--name", "^Brindlo Settings$", "windowactivate", "--sync"});
        run("xdotool", {"key", "alt+F4"});
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !findWindow("Brindlo Settings"); }, test::patienceMs));
    }
    EXPECT_EQ(session.current().state(), QProcess::Running);
    EXPECT_EQ(session.titles(), texts);

    const std::optional<double> lastUsed = session.lastUsed(texts.last());
    ASSERT_TRUE(lastUsed);
    ASSERT_TRUE(session.quitThroughTrayMenu());
    session.launch();
    // The first poll captures what is on the clipboard: the same text again, used once more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.lastUsed(texts.last()) > lastUsed; },
                                test::patienceMs));
    EXPECT_EQ(session.itemCount(), 3);
    copyText("after the restart");
    ASSERT_TRUE(waitForCount(4));
}

TEST_F(AppEndToEndTest, StartsAtOnceFromAnyEnvironmentLeaveOneRunning) {
    presetSettings([](Preferences&) {});
    // All at once, each with its own idea of its folders and the display's address.
    std::vector<std::unique_ptr<QProcess>> starts;
    for (const auto& [what, environment] : otherStarts()) {
        auto& start = starts.emplace_back(std::make_unique<QProcess>());
        start->setProcessEnvironment(environment);
        start->start(QStringLiteral(BRINDLO_EXECUTABLE), {});
    }
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(), [](const auto& start) {
            return start->state() != QProcess::NotRunning;
        });
    };
    // Each later one asked the one that runs for its settings and ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return running() <= 1; }, test::patienceMs));
    ASSERT_EQ(running(), 1);
    for (const auto& start : starts) {
        if (start->state() == QProcess::NotRunning) {
            EXPECT_EQ(start->exitCode(), 0);
            EXPECT_TRUE(start->readAllStandardError().contains("already running"));
        }
    }
    EXPECT_TRUE(waitForWindow("Brindlo Settings"));
    copyText("one history");
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.titles().contains("one history"); },
                                test::patienceMs));
    for (const auto& start : starts) {
        start->terminate();
        start->waitForFinished(test::patienceMs);
    }
}

TEST_F(AppEndToEndTest, WithNoFolderForItsSocketItRunsAndSaysASecondStartCannotReachIt) {
    if (QFileInfo(QStringLiteral("/run/user/%1").arg(::getuid())).isDir()) {
        GTEST_SKIP() << "the session's runtime folder takes the socket";
    }
    presetSettings([](Preferences&) {});
    // A cache folder nothing can be made in: read-only, or under a file where modes do not
    // bind (as for root).
    QProcessEnvironment environment = session.environment();
    const QString readOnly = QDir(session.home()).filePath("read-only-cache");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    QFile blocker(QDir(session.home()).filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    environment.insert("XDG_CACHE_HOME",
                       ::getuid() == 0 ? blocker.fileName() + "/cache" : readOnly);

    QProcess& first = session.launch(true, environment);
    ASSERT_TRUE(session.waitForTrayIcon());
    copyText("kept without a socket");
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.titles().contains("kept without a socket"); },
                                test::patienceMs));
    const int kept = session.itemCount();
    QByteArray said;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (said += first.readAllStandardError()).contains("cannot reach this one"); },
        test::patienceMs));

    const auto second = session.runSecond({}, environment);
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_TRUE(second->readAllStandardError().contains("already running"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(session.itemCount(), kept);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(AppEndToEndTest, KillingItMidStreamLosesNoRecordedCopy) {
    presetSettings([](Preferences&) {});
    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    int recorded = 0;
    for (int i = 0; i < 12; ++i) {
        copyText(QStringLiteral("stream %1").arg(i));
        QTest::qWait(120);
        recorded = std::max(recorded, session.itemCount());
    }
    ::kill(pid_t(session.current().processId()), SIGKILL);
    ASSERT_TRUE(session.current().waitForFinished(3000));
    ASSERT_GT(recorded, 0);

    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    EXPECT_EQ(session.current().state(), QProcess::Running);
    EXPECT_GE(session.itemCount(), recorded);
    copyText("after the crash");
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.titles().contains("after the crash"); },
                                test::patienceMs));
}

// A logout, `kill` or Ctrl+C quits as the menu does: the writes done, the log copied into the
// main file and closed, exit status 0.
TEST_F(AppEndToEndTest, TerminationSignalsQuitCleanlyAndTheMainFileHoldsTheHistory) {
    presetSettings([](Preferences&) {});
    const struct {
        const char* name;
        int signal;
    } sentSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    QStringList copied;
    int recordedCount = 0;
    for (const auto& sent : sentSignals) {
        SCOPED_TRACE(sent.name);
        QProcess& brindlo = session.launch();
        ASSERT_TRUE(session.waitForTrayIcon());
        for (int i = 0; i < 3; ++i) {
            // The tray icon docks before capture starts: a copy made before then is made again
            // (the same text again is not a new item).
            const QString text = QStringLiteral("%1 copy %2").arg(sent.name).arg(i);
            bool recorded = false;
            for (int attempt = 0; attempt < 5 && !recorded; ++attempt) {
                copyText(text);
                recorded = QTest::qWaitFor([&] { return session.titles().contains(text); }, 4000);
            }
            ASSERT_TRUE(recorded) << text.toStdString() << " not recorded";
            copied.append(text);
        }
        recordedCount = session.itemCount();
        ::kill(pid_t(brindlo.processId()), sent.signal);
        ASSERT_TRUE(brindlo.waitForFinished(30000));
        EXPECT_EQ(brindlo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(brindlo.exitCode(), 0);

        // The main file alone, without its log, holds everything recorded.
        const QString database = session.dataFolder() + "/brindlo.sqlite";
        EXPECT_FALSE(QFile::exists(database + "-wal"));
        QTemporaryDir alone;
        ASSERT_TRUE(QFile::copy(database, alone.filePath("brindlo.sqlite")));
        SQLite::Database copy(alone.filePath("brindlo.sqlite").toStdString(),
                              SQLite::OPEN_READONLY);
        EXPECT_EQ(copy.execAndGet("SELECT count(*) FROM item").getInt(), recordedCount);
        for (const QString& text : std::as_const(copied)) {
            SQLite::Statement find(copy, "SELECT count(*) FROM item WHERE title = ?");
            find.bind(1, text.toStdString());
            ASSERT_TRUE(find.executeStep());
            EXPECT_EQ(find.getColumn(0).getInt(), 1) << text.toStdString();
        }
    }
    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    EXPECT_GE(session.itemCount(), recordedCount);
    for (const QString& text : std::as_const(copied)) {
        EXPECT_TRUE(session.titles().contains(text)) << text.toStdString();
    }
}

// A logout does not lose the copy Brindlo is reading: a large image whose owner is still
// handing it over when SIGTERM comes is recorded before Brindlo quits. An owner that never
// finishes holds the quit up for a few seconds only.
TEST_F(AppEndToEndTest, ACopyBeingReadWhenTheSignalComesIsRecordedBeforeTheQuit) {
    presetSettings([](Preferences&) {});
    QTemporaryDir logs;
    const auto startOwner = [&](const QString& pieceDelay, const QString& log) {
        auto owner = std::make_unique<QProcess>();
        owner->setStandardErrorFile(QProcess::nullDevice());
        // 31 MB in 256 KiB increments.
        owner->start(QStringLiteral(BRINDLO_SELECTION_PEER),
                     {"--log", log, "--chunk", "262144", "--piece-delay", pieceDelay,
                      "image/png=#31000000"});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                owner->waitForReadyRead(10);
                return owner->canReadLine() && owner->readLine().startsWith("ready");
            },
            test::patienceMs));
        return owner;
    };
    const auto readBegun = [](const QString& log) {
        return QTest::qWaitFor(
            [&] {
                QFile file(log);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("data image/png");
            },
            test::patienceMs);
    };
    const auto startRecording = [&] {
        QProcess& brindlo = session.launch();
        EXPECT_TRUE(session.waitForTrayIcon());
        // Capture runs once a text copy is recorded.
        const QString text = QStringLiteral("before %1").arg(session.itemCount());
        bool recorded = false;
        for (int attempt = 0; attempt < 5 && !recorded; ++attempt) {
            copyText(text);
            recorded = QTest::qWaitFor([&] { return session.titles().contains(text); }, 4000);
        }
        EXPECT_TRUE(recorded);
        return &brindlo;
    };

    {
        QProcess* brindlo = startRecording();
        // About 1.5 s of answering, well inside what a read may take.
        const QString log = logs.filePath("slow.log");
        const auto owner = startOwner("12", log);
        ASSERT_TRUE(readBegun(log));
        ::kill(pid_t(brindlo->processId()), SIGTERM);
        ASSERT_TRUE(brindlo->waitForFinished(test::patienceMs));
        EXPECT_EQ(brindlo->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(brindlo->exitCode(), 0);
        EXPECT_EQ(session.itemCount("image"), 1);
    }
    {
        QProcess* brindlo = startRecording();
        const int before = session.itemCount();
        // One increment, then nothing for ten minutes.
        const QString log = logs.filePath("stuck.log");
        const auto owner = startOwner("600000", log);
        ASSERT_TRUE(readBegun(log));
        QElapsedTimer waited;
        waited.start();
        ::kill(pid_t(brindlo->processId()), SIGTERM);
        ASSERT_TRUE(brindlo->waitForFinished(test::patienceMs));
        // Well below the owner's stall even on a loaded machine; the quit waits 5 s at most.
        EXPECT_LT(waited.elapsed(), 20000);
        EXPECT_EQ(brindlo->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(brindlo->exitCode(), 0);
        EXPECT_EQ(session.itemCount(), before);
    }
}

TEST_F(AppEndToEndTest, CtrlCommaAndCtrlQWorkInTheTrayMenuAndThePopup) {
    presetSettings([](Preferences&) {});
    QProcess& brindlo = session.launch();
    ASSERT_TRUE(session.openTrayMenu());
    run("xdotool", {"key", "ctrl+comma"});
    ASSERT_TRUE(waitForWindow("Brindlo Settings"));
    // Summoned once the window manager is done handing the keyboard to the settings window.
    const QString settings = *findWindow("Brindlo Settings");
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == settings; }, test::patienceMs));

    // Quits while the popup shows and has the keyboard, which itself declines to close.
    run("xdotool", {"key", "ctrl+alt+v"});
    ASSERT_TRUE(QTest::qWaitFor([] { return isPopupActive(); }, test::patienceMs));
    run("xdotool", {"key", "ctrl+q"});
    ASSERT_TRUE(brindlo.waitForFinished(test::patienceMs));
    EXPECT_EQ(brindlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brindlo.exitCode(), 0);
}

TEST_F(AppEndToEndTest, AnUnusableDataFolderLeavesOnlyTheMenu) {
    presetSettings([](Preferences& p) { p.copyScreenshotsToClipboard = true; }, false);
    QFile blocker(session.dataFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();

    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    run("xdotool", {"key", "ctrl+alt+v"});
    // The menu opens once the shortcut and the start are behind it.
    ASSERT_TRUE(session.openTrayMenu());
    EXPECT_FALSE(windowExists(welcomeTitle));
    EXPECT_FALSE(firstRunFlag());
    EXPECT_EQ(session.current().state(), QProcess::Running);
    // The menu itself is checked by eye from this picture and by the menu's unit test.
    if (const QByteArray shots = qgetenv("BRINDLO_SCREENSHOTS"); !shots.isEmpty()) {
        run("import", {"-window", "root", QString::fromLocal8Bit(shots) + "/menu-failure.png"});
    }
    run("xdotool", {"key", "Escape"});
}

TEST_F(AppEndToEndTest, ANewScreenshotIsRelayedOnceWholeAndTrashed) {
    presetSettings([](Preferences& p) {
        p.copyScreenshotsToClipboard = true;
        p.moveCopiedScreenshotsToTrash = true;
    });
    const QString folder = QDir(session.home()).filePath("Pictures/Screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    session.launch();
    ASSERT_TRUE(session.waitForFolderWatch(folder));

    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 90));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    // A picture that is no screenshot, saved at the same time, stays where it is.
    const QString photo = QDir(folder).filePath("holiday.png");
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(png), png.size());
    }
    // Written slowly in pieces, as a screenshot tool on a busy disk would, and in two passes
    // with the file closed in between.
    const QString name = QStringLiteral("Screenshot from 2026-12-14 09-12-03.png");
    const QString path = QDir(folder).filePath(name);
    const qsizetype half = png.size() / 2;
    for (const auto& [from, to, mode] : {std::tuple{qsizetype(0), half, QIODevice::WriteOnly},
                                         std::tuple{half, png.size(), QIODevice::Append}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(mode | QIODevice::Unbuffered));
        for (qsizetype offset = from; offset < to; offset += 64) {
            ASSERT_GT(file.write(png.mid(offset, std::min<qsizetype>(64, to - offset))), 0);
            QTest::qWait(20);
        }
        file.close();
        QTest::qWait(100);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.itemCount("image") == 1; }, test::patienceMs));
    const QByteArray targets = run("xclip", {"-selection", "clipboard", "-o", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("image/png")) << targets.constData();
    EXPECT_EQ(run("xclip", {"-selection", "clipboard", "-o", "-t", "image/png"}), png);
    // Trashed once its item is in the history.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(path); }, 3000));
    EXPECT_TRUE(QFile::exists(QDir(session.trashFolder()).filePath(name)));
    QTest::qWait(500);
    EXPECT_EQ(session.itemCount("image"), 1); // once, though written in many pieces
    EXPECT_TRUE(QFile::exists(photo));
}

TEST_F(AppEndToEndTest, ABurstOfScreenshotsIsRecordedWholeAndNothingElseIsTouched) {
    presetSettings([](Preferences& p) {
        p.copyScreenshotsToClipboard = true;
        p.moveCopiedScreenshotsToTrash = true;
    });
    const QString folder = QDir(session.home()).filePath("Pictures/Screenshots");
    const QString staging = QDir(session.home()).filePath("staging");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(staging));
    session.launch();
    ASSERT_TRUE(session.waitForFolderWatch(folder));

    QStringList names;
    for (int i = 0; i < 20; ++i) {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(10 * i, 40, 200 - 5 * i));
        const QString name =
            QStringLiteral("Screenshot_20261214_0912%1.png").arg(i, 2, 10, QChar(u'0'));
        ASSERT_TRUE(image.save(QDir(staging).filePath(name), "PNG"));
        names.append(name);
    }
    // A link and a text file named like screenshots, and a photo, arrive with them.
    const QString secret = QDir(session.home()).filePath("secret.txt");
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("secret") > 0);
    }
    const QString link = QDir(folder).filePath("Screenshot_2026-12-14_09-12-03.png");
    ASSERT_TRUE(QFile::link(secret, link));
    const QString text = QDir(folder).filePath("Screenshot from 2026-12-14 09-12-03.png");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("not an image") > 0);
    }
    for (const QString& name : names) {
        ASSERT_TRUE(QFile::rename(QDir(staging).filePath(name), QDir(folder).filePath(name)));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QDir(session.trashFolder()).entryList(QDir::Files).size() == 20; }, 30000))
        << QDir(session.trashFolder()).entryList(QDir::Files).size() << " trashed";
    EXPECT_EQ(session.itemCount("image"), 20);
    EXPECT_EQ(session.itemCount(), 20);
    QStringList trashed = QDir(session.trashFolder()).entryList(QDir::Files);
    trashed.sort();
    EXPECT_EQ(trashed, names);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(text));
    EXPECT_TRUE(QFile::exists(secret));
}

TEST_F(AppEndToEndTest, TheScreenshotFolderIsFollowedAsItAppearsAndANameUsedTwiceIsTwoShots) {
    presetSettings([](Preferences& p) {
        p.copyScreenshotsToClipboard = true;
        p.moveCopiedScreenshotsToTrash = true;
    });
    // No Pictures folder at the start: its parent is watched until it appears.
    const QDir home(session.home());
    ASSERT_FALSE(home.exists("Pictures"));
    session.launch();
    ASSERT_TRUE(session.waitForFolderWatch(home.path()));
    ASSERT_TRUE(home.mkpath("Pictures"));
    ASSERT_TRUE(session.waitForFolderWatch(home.filePath("Pictures")));
    const QString folder = home.filePath("Pictures/Screenshots");
    ASSERT_TRUE(home.mkpath(folder));
    ASSERT_TRUE(session.waitForFolderWatch(folder));

    // Two shots in one minute under a name with minutes only, the first trashed in between.
    const QString name = QStringLiteral("2026-12-14_09-12.png");
    for (int shot = 1; shot <= 2; ++shot) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(QColor(40 * shot, 90, 160));
        ASSERT_TRUE(image.save(QDir(folder).filePath(name), "PNG"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return session.itemCount("image") == shot; }, 10000))
            << "shot " << shot;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !QFile::exists(QDir(folder).filePath(name)); }, 10000));
    }
    QStringList trashed = QDir(session.trashFolder()).entryList(QDir::Files);
    trashed.sort();
    EXPECT_EQ(trashed, QStringList({"2026-12-14_09-12 2.png", name}));
    // Each with its record of where it was.
    const QDir info(QFileInfo(session.trashFolder()).path() + "/info");
    EXPECT_EQ(info.entryList(QDir::Files).size(), 2);

    // Written in two opens 0.6 s apart: the head holds still, but is not a whole PNG.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 10));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    const QString split = QDir(folder).filePath("Screenshot_20261214_091203.png");
    const qsizetype head = png.size() / 3;
    for (const auto& [part, mode] : {std::pair{png.left(head), QIODevice::WriteOnly},
                                     std::pair{png.mid(head), QIODevice::Append}}) {
        QFile file(split);
        ASSERT_TRUE(file.open(mode));
        ASSERT_EQ(file.write(part), part.size());
        file.close();
        if (mode == QIODevice::WriteOnly) {
            QTest::qWait(600);
            EXPECT_EQ(session.itemCount("image"), 2) << "the head was recorded";
            EXPECT_TRUE(QFile::exists(split));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.itemCount("image") == 3; }, 10000));
    EXPECT_EQ(run("xclip", {"-selection", "clipboard", "-o", "-t", "image/png"}), png);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(split); }, 10000));
}

TEST_F(AppEndToEndTest, TheSummonShortcutShowsThePopupAndReturnPastesTheMatch) {
    presetSettings([](Preferences&) {});
    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    const QStringList texts{"alpha one", "beta two", "gamma three"};
    for (int i = 0; i < texts.size(); ++i) {
        copyText(texts[i]);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return session.titles().contains(texts[i]); }, test::patienceMs));
    }

    HotKeyPastePeerProcess peer({"lineedit", "Peer"});
    ASSERT_TRUE(peer.waitForLine("active"));
    const QString peerWindow = QString::number(peer.windowId());
    // The popup remembers the window the window manager reports as active, so wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == peerWindow; }, test::patienceMs));
    run("xdotool", {"key", "ctrl+alt+v"});
    ASSERT_TRUE(QTest::qWaitFor([] { return isPopupActive(); }, test::patienceMs));
    // The search field takes the focus on the find shortcut; single letters are the popup's keys.
    run("xdotool", {"key", "ctrl+f"});
    run("xdotool", {"type", "--delay", "15", "beta"});
    if (const QByteArray shots = qgetenv("BRINDLO_SCREENSHOTS"); !shots.isEmpty()) {
        QTest::qWait(200); // for the picture only: Brindlo takes the keys in order
        run("import", {"-window", "root", QString::fromLocal8Bit(shots) + "/popup-filtered.png"});
    }
    run("xdotool", {"key", "Return"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer.texts().contains("beta two"); }, test::patienceMs))
        << peer.lines().join('|').toStdString();
}

TEST_F(AppEndToEndTest, ChangesInTheSettingsWindowReachTheRunningApp) {
    presetSettings([](Preferences&) {});
    session.launch();
    ASSERT_TRUE(session.waitForTrayIcon());
    for (const char* text : {"one", "two", "three"}) {
        copyText(QString::fromUtf8(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return session.titles().contains(QString::fromUtf8(text)); }, test::patienceMs));
    }

    // Settings… is the second entry that can be picked.
    ASSERT_TRUE(session.openTrayMenu());
    run("xdotool", {"key", "Down", "Down", "Return"});
    ASSERT_TRUE(waitForWindow("Brindlo Settings"));
    const QString settings = *findWindow("Brindlo Settings");
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == settings; }, test::patienceMs));

    // The controls are found by where the window lays them out: a process outside sees no
    // widgets, and the keyboard's focus chain would tie the test to the layout as much.
    // History size: a new value trims at once.
    clickIn(settings, {385, 62});
    run("xdotool", {"key", "ctrl+a"});
    run("xdotool", {"type", "2"});
    run("xdotool", {"key", "Return"});
    EXPECT_TRUE(waitForCount(2)) << session.itemCount();
    EXPECT_EQ(session.titles(), QStringList({"two", "three"}));

    // Summon shortcut: record Ctrl+Alt+B in the Shortcuts tab.
    // Brindlo takes the clicks and keys in order, so each lands on what the one before showed.
    clickIn(settings, {255, 14});
    clickIn(settings, {384, 77});
    run("xdotool", {"key", "ctrl+alt+b"});
    clickIn(settings, {255, 14}); // the focus leaves the recorder
    EXPECT_TRUE(QTest::qWaitFor([&] { return summonShortcut() != KeyCombo::defaultSummon(); },
                                test::patienceMs))
        << "no new shortcut stored";
    if (const QByteArray shots = qgetenv("BRINDLO_SCREENSHOTS"); !shots.isEmpty()) {
        run("import", {"-window", "root", QString::fromLocal8Bit(shots) + "/settings-changed.png"});
    }

    run("xdotool", {"key", "ctrl+alt+v"});
    QTest::qWait(500);
    EXPECT_FALSE(isPopupVisible()) << "the old shortcut still works";
    run("xdotool", {"key", "ctrl+alt+b"});
    EXPECT_TRUE(QTest::qWaitFor([] { return isPopupActive(); }, test::patienceMs))
        << "the new one does not";
}

TEST(AppWithoutTrayTest, RecordsAndSaysSoOnceThenDocksWhenATrayAppears) {
    AppSession session;
    {
        SettingsUserDefaults defaults(session.configFile());
        defaults.setBoolean(true, QStringLiteral("dev.brindlo.hasCompletedFirstRun"));
    }
    QProcess& brindlo = session.launch(true);
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            errors += brindlo.readAllStandardError();
            return errors.contains("no system tray");
        },
        test::patienceMs));
    copyText("recorded without a tray");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return session.titles().contains("recorded without a tray"); }, test::patienceMs));
    // Starting it again is the way to its settings without a tray.
    EXPECT_EQ(session.runSecond()->exitCode(), 0);
    EXPECT_TRUE(waitForWindow("Brindlo Settings"));

    TrayHost tray;
    EXPECT_TRUE(session.waitForTrayIcon());
    errors += brindlo.readAllStandardError();
    EXPECT_EQ(errors.count("no system tray"), 1);
}
