// The frontmost application under a window manager: an xterm and a Qt window of another process.
#include "BrindloPlatformX11/CaptureX11Support.hpp"
#include "BrindloPlatformX11/X11RunningApplication.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace brindlo {
namespace {

using test::Peer;
using test::waitUntil;

// Returns the XCB connection of Qt's own X11 platform, so workspaces built here with explicit
// entry folders reach the same display as the test's windows.
xcb_connection_t* qtConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The frontmost application once its window is the active one.
std::shared_ptr<X11RunningApplication> frontmostWindow(const X11Workspace& workspace,
                                                       xcb_window_t window) {
    // Polls until the frontmost application is an X11RunningApplication on the given window;
    // dynamic_pointer_cast yields null for any other RunningApplication kind, so the loop keeps
    // waiting.
    std::shared_ptr<X11RunningApplication> found;
    waitUntil([&] {
        found = std::dynamic_pointer_cast<X11RunningApplication>(workspace.frontmostApplication());
        return found && found->window() == window;
    });
    // Checked again because waitUntil can time out with another window in front; returning nullptr
    // then makes the caller's ASSERT_TRUE fail instead of testing the wrong application.
    return found && found->window() == window ? found : nullptr;
}

// Creates the folder with any missing parents and truncates an earlier entry of the same name; a
// failed open ends only this helper, since ASSERT_TRUE returns from the void function it is in.
void writeEntry(const QString& folder, const QString& fileName, const QByteArray& contents) {
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// The writable applications location, where the suite's entries go so that a default-constructed
// X11Workspace finds them.
QString userApplications() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

class X11WorkspaceTests : public testing::Test {
protected:
    // Runs once before the suite's tests: the first entry ties window class CapturePeer to the id
    // dev.brindlo.CapturePeer through StartupWMClass; the second has no StartupWMClass, and in
    // these tests it is reached only through the id a window announces.
    static void SetUpTestSuite() {
        // The throwaway XDG_DATA_HOME of the test session, never the user's.
        writeEntry(userApplications(), QStringLiteral("dev.brindlo.CapturePeer.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Capture Peer\n"
                   "StartupWMClass=CapturePeer\nExec=CapturePeer\n");
        writeEntry(userApplications(), QStringLiteral("org.example.Announced.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Announced App\nExec=none\n");
    }
};

// The id expected here is the entry's file name without ".desktop", and the name is its Name=
// value.
TEST_F(X11WorkspaceTests, NamesAQtWindowOfAnotherProcessByItsDesktopEntry) {
    const X11Workspace workspace;
    const Peer peer({QStringLiteral("window"), QStringLiteral("Peer window")});
    ASSERT_TRUE(peer.isReady());
    // The peer reports its window id as a decimal string, which toULongLong parses with its
    // default base of 10.
    const auto window = static_cast<xcb_window_t>(peer.readyDetail().toULongLong());
    const auto application = frontmostWindow(workspace, window);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier(), QStringLiteral("dev.brindlo.CapturePeer"));
    EXPECT_EQ(application->localizedName(), QStringLiteral("Capture Peer"));
    EXPECT_TRUE(application->isActive());

    // Without a matching entry the window class stands for both.
    QTemporaryDir empty;
    // This workspace searches only an empty folder, so no entry matches and both fields fall back
    // to the window class "CapturePeer".
    const X11Workspace bare(qtConnection(), {empty.path()});
    const auto unnamed = frontmostWindow(bare, window);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->bundleIdentifier(), QStringLiteral("CapturePeer"));
    EXPECT_EQ(unnamed->localizedName(), QStringLiteral("CapturePeer"));
}

TEST_F(X11WorkspaceTests, NamesWindowsByTheEntryTheirClassMatchesInAnyCase) {
    // What an application chooser stores is the entry's id: a window must come out the same.
    QTemporaryDir folder;
    // The file name is lower case while the class is "CapturePeer"; the id expected at the end
    // keeps the file's spelling, so matching ignores case but the result is the entry's id.
    writeEntry(folder.path(), QStringLiteral("capturepeer.desktop"),
               "[Desktop Entry]\nType=Application\nName=Lower Peer\nExec=CapturePeer\n");
    // StartupWMClass is written in upper case, yet must still match xterm's class "XTerm".
    writeEntry(folder.path(), QStringLiteral("org.example.Terminal.desktop"),
               "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=XTERM\n"
               "Exec=xterm\n");
    const X11Workspace workspace(qtConnection(), {folder.path()});

    // A Qt client: WM_CLASS ("CapturePeer", "CapturePeer").
    const Peer peer({QStringLiteral("window"), QStringLiteral("Case window")});
    ASSERT_TRUE(peer.isReady());
    const auto application =
        frontmostWindow(workspace, static_cast<xcb_window_t>(peer.readyDetail().toULongLong()));
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier(), QStringLiteral("capturepeer"));
    EXPECT_EQ(application->localizedName(), QStringLiteral("Lower Peer"));

    // xterm: WM_CLASS ("xterm", "XTerm"), named by another entry's StartupWMClass.
    QProcess xterm;
    // "sleep 120" keeps the terminal open long enough to be found; it is killed at the end of the
    // test.
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep 120")});
    ASSERT_TRUE(xterm.waitForStarted());
    std::shared_ptr<RunningApplication> terminal;
    // Up to ten seconds because the xterm window has to be mapped and take focus first; EXPECT
    // rather than ASSERT so the xterm is still killed on failure.
    EXPECT_TRUE(waitUntil(
        [&] {
            terminal = workspace.frontmostApplication();
            return terminal && terminal->bundleIdentifier() == u"org.example.Terminal"_qs;
        },
        std::chrono::seconds(10)));
    xterm.kill();
    xterm.waitForFinished();
}

TEST_F(X11WorkspaceTests, PrefersTheDesktopFileIDAWindowAnnounces) {
    const Peer peer({QStringLiteral("window"), QStringLiteral("Announcing window")});
    ASSERT_TRUE(peer.isReady());
    const QString window = peer.readyDetail();
    // Sets a UTF-8 string property (format 8u) on the peer window with xprop; true only when xprop
    // exits with 0.
    const auto setProperty = [&](const char* name, const char* value) {
        return test::run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), window, QStringLiteral("-f"), QLatin1String(name),
                          QStringLiteral("8u"), QStringLiteral("-set"), QLatin1String(name),
                          QLatin1String(value)})
                   .exitCode == 0;
    };
    const X11Workspace workspace;
    // No entry has this id, so the id comes from the property alone.
    ASSERT_TRUE(setProperty("_KDE_NET_WM_DESKTOP_FILE", "org.example.Kde"));
    auto application = frontmostWindow(workspace, static_cast<xcb_window_t>(window.toULongLong()));
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier(), QStringLiteral("org.example.Kde"));
    // No entry has that id: the window class names it.
    EXPECT_EQ(application->localizedName(), QStringLiteral("CapturePeer"));

    // The KDE property is still set, so the test expects the GTK application id to win when both
    // are present, and its entry in the applications folder supplies the name.
    ASSERT_TRUE(setProperty("_GTK_APPLICATION_ID", "org.example.Announced"));
    application = frontmostWindow(workspace, static_cast<xcb_window_t>(window.toULongLong()));
    ASSERT_TRUE(application);
    EXPECT_EQ(application->bundleIdentifier(), QStringLiteral("org.example.Announced"));
    EXPECT_EQ(application->localizedName(), QStringLiteral("Announced App"));
}

TEST_F(X11WorkspaceTests, NamesAnXtermAndActivatesWindowsByRequest) {
    // Skipped rather than failed where no xterm can be run.
    if (QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
        GTEST_SKIP() << "xterm is not installed";
    }
    const X11Workspace workspace;
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep 120")});
    ASSERT_TRUE(xterm.waitForStarted());
    std::shared_ptr<RunningApplication> terminal;
    ASSERT_TRUE(waitUntil(
        [&] {
            terminal = workspace.frontmostApplication();
            return terminal && terminal->localizedName() == QStringLiteral("XTerm");
        },
        std::chrono::seconds(10)));
    // Both fields are optional: the value must be present before it is dereferenced below.
    ASSERT_TRUE(terminal->bundleIdentifier());
    EXPECT_FALSE(terminal->bundleIdentifier()->isEmpty());
    EXPECT_FALSE(terminal->localizedName()->isEmpty());
    // Debian's xterm entry says StartupWMClass=XTerm; elsewhere the class names it.
    const bool debianEntry = !QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                     QStringLiteral("debian-xterm.desktop"))
                                  .isEmpty();
    EXPECT_EQ(terminal->bundleIdentifier(),
              debianEntry ? QStringLiteral("debian-xterm") : QStringLiteral("XTerm"));
    EXPECT_EQ(terminal->localizedName(), QStringLiteral("XTerm"));

    // The new peer window takes focus, so the terminal found earlier must report itself inactive.
    const Peer peer({QStringLiteral("window"), QStringLiteral("Second window")});
    ASSERT_TRUE(peer.isReady());
    const auto peerApplication =
        frontmostWindow(workspace, static_cast<xcb_window_t>(peer.readyDetail().toULongLong()));
    ASSERT_TRUE(peerApplication);
    EXPECT_FALSE(terminal->isActive());

    // activate only sends the request; the window manager switches focus later, hence the wait.
    EXPECT_TRUE(terminal->activate());
    EXPECT_TRUE(waitUntil([&] { return terminal->isActive(); }));
    EXPECT_FALSE(peerApplication->isActive());
    // frontmostApplication returns a new object, so it is compared with the terminal by
    // identifier.
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier(), terminal->bundleIdentifier());

    // Hands focus back to the peer before the xterm is killed.
    EXPECT_TRUE(peerApplication->activate());
    EXPECT_TRUE(waitUntil([&] { return peerApplication->isActive(); }));
    xterm.kill();
    xterm.waitForFinished();
}

TEST_F(X11WorkspaceTests, AnActivationOverALostConnectionFails) {
    // A connection of its own, not Qt's, so shutting down its socket leaves the test application's
    // display connection working.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(connection.get()), 0);
    // The root of the first screen, used only as a window id to pass.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const xcb_atom_t netActiveWindow =
        X11WindowProperty::atom(connection.get(), "_NET_ACTIVE_WINDOW");
    ASSERT_NE(netActiveWindow, xcb_atom_t{XCB_ATOM_NONE});
    // Any window will do: the request never gets as far as the window manager.
    X11RunningApplication application(connection.get(), root, root, netActiveWindow, {}, {});

    // The server is gone as far as this connection can tell.
    ::shutdown(xcb_get_file_descriptor(connection.get()), SHUT_RDWR);
    // Both calls must report failure rather than a stale or assumed state.
    EXPECT_FALSE(application.activate());
    EXPECT_FALSE(application.isActive());
}

} // namespace
} // namespace brindlo
