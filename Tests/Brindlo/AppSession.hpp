#pragma once

// Drives the real Brindlo executable on the test's X display: its own home, a tray host, the tray
// icon's menu, copies made with xclip and the history read straight from the database.

#include "Support/Patience.hpp"

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

namespace brindlo::test {

/// Runs a command to its end and returns its standard output; empty when it fails to start.
QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
               int timeoutMs = test::patienceMs);

/// The tray host; one per display.
class TrayHost final {
public:
    TrayHost();
    ~TrayHost();
    bool isRunning() const;

private:
    QProcess process;
};

/// One home with Brindlo's folders, and the Brindlo processes started in it.
class AppSession final {
public:
    AppSession();
    ~AppSession();

    QString home() const { return root.filePath("home"); }
    QString dataFolder() const { return root.filePath("data/Brindlo"); }
    QString configFile() const { return root.filePath("config/Brindlo/Brindlo.ini"); }
    QString trashFolder() const { return root.filePath("data/Trash/files"); }
    QProcessEnvironment environment() const;

    /// Starts Brindlo, in the session's environment unless another is given; the process stays
    /// owned by the session. Its standard error is kept for reading when asked, else it goes to
    /// the test's.
    QProcess& launch(bool keepErrors = false, std::optional<QProcessEnvironment> environment = {});
    QProcess& current() { return *brindlo; }
    /// Runs a second Brindlo to its end, with these arguments and environment (the session's
    /// when none is given).
    std::unique_ptr<QProcess> runSecond(const QStringList& arguments = {},
                                        std::optional<QProcessEnvironment> environment = {},
                                        int timeoutMs = test::patienceMs);

    /// The tray icon's rectangle on the screen once it is docked.
    std::optional<QRect> waitForTrayIcon(int timeoutMs = test::patienceMs) const;
    /// Clicks the tray icon and picks the menu's last entry, "Quit Brindlo".
    bool quitThroughTrayMenu();
    /// Clicks the tray icon and waits for the menu, leaving it open. As Brindlo handles the
    /// click after whatever reached it before, this also tells that it is done with that.
    bool openTrayMenu();
    /// Brindlo's windows on the screen, tray icon and menus included.
    QStringList visibleWindows() const;
    /// Waits until Brindlo watches the folder for new files.
    bool waitForFolderWatch(const QString& folder, int timeoutMs = test::patienceMs) const;

    /// Items in the history database, by kind; -1 when it cannot be read.
    int itemCount(const QString& kind = {}) const;
    QStringList titles() const;
    /// When the item with this title was last used, if there is one.
    std::optional<double> lastUsed(const QString& title) const;

private:
    SQLite::Database openHistory() const;
    QTemporaryDir root;
    std::unique_ptr<QProcess> brindlo;
};

/// The id of a top-level window with this title, or nothing.
std::optional<QString> findWindow(const QString& title);
/// Whether a window with this title exists at all, shown or not.
bool windowExists(const QString& title);
bool waitForWindow(const QString& title, int timeoutMs = test::patienceMs);
/// Brindlo's popup window (decimal id) while it is on screen.
std::optional<QString> popupWindow();
bool isPopupVisible();
/// Whether the window manager reports the popup as the active window.
bool isPopupActive();
/// The window the window manager reports as active (decimal id), or empty.
QString activeWindow();
/// The client area of a visible window, on the screen.
std::optional<QRect> windowGeometry(const QString& id);
/// Clicks at a point of a window's client area.
void clickIn(const QString& id, QPoint point);
/// Puts text on the clipboard through xclip, which keeps serving it in the background.
void copyText(const QString& text);

} // namespace brindlo::test
