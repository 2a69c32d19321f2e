#pragma once

#include "BrindloCore/MenuBarIconStyle.hpp"
#include "BrindloPlatform/SettingsUserDefaults.hpp"
#include "BrindloUI/AppCoordinator.hpp"
#include "BrindloUI/ApplicationKeys.hpp"
#include "BrindloUI/TrayGlyphColors.hpp"
#include "BrindloUI/TrayPresence.hpp"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace brindlo {

class X11TrayWatch;

class DesktopNotifier;

/// Owns the coordinator and the tray icon with its menu for the life of the process.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    static inline const QString trayName = QStringLiteral("Brindlo");

    AppDelegate();
    ~AppDelegate() override;

    /// Reads copies from now on; nothing a copy does not need is built yet.
    void startCapture();
    /// The tray icon and its menu, then, from the event loop, the rest of the coordinator.
    void applicationDidFinishLaunching();

    AppCoordinator& coordinator() { return *appCoordinator; }
    /// Null until the application finished launching.
    const QSystemTrayIcon* trayIcon() const { return tray.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTray();
    void updateIcon();
    void reportMissingTray();
    void notify(const QString& message);
    void watchPanel();
    void trayChanged();
    void watchIconPaints();
    static bool confirmClearEverything();

    SettingsUserDefaults defaults;
    ApplicationKeys keys;
    std::unique_ptr<AppCoordinator> appCoordinator;
    // Built after capture starts: the menu's fonts and style and the tray icon's image cost a
    // first copy's time.
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QSystemTrayIcon> tray;
    // Connects to the session bus at the first notification.
    std::unique_ptr<DesktopNotifier> notifier;
    TrayGlyphColors glyphColors;
    MenuBarIconStyle glyphStyle{};
    QTimer panelCheck;
    // Checks left at the quick pace after the tray changed hands.
    int settleChecks = 0;
    std::unique_ptr<X11TrayWatch> trayWatch;
    std::unique_ptr<TrayPresence> trayPresence;
    // The window Qt draws the icon in, while a tray has it.
    QPointer<QWidget> iconWindow;
    bool iconCheckQueued = false;
};

} // namespace brindlo
