#pragma once

#include "BrindloCore/MenuBarIconStyle.hpp"
#include "BrindloPlatform/SettingsUserDefaults.hpp"
#include "BrindloUI/AppCoordinator.hpp"
#include "BrindloUI/ApplicationKeys.hpp"
#include "BrindloUI/TrayGlyphColors.hpp"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace brindlo {

class DesktopNotifier;

/// Owns the coordinator and the tray icon with its menu for the life of the process.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    static inline const QString trayName = QStringLiteral("Brindlo");

    AppDelegate();
    ~AppDelegate() override;

    /// Starts the coordinator once the event loop runs.
    void applicationDidFinishLaunching();

    AppCoordinator& coordinator() { return *appCoordinator; }
    const QSystemTrayIcon& trayIcon() const { return tray; }

private:
    void updateIcon();
    void reportMissingTray();
    void notify(const QString& message);
    void watchPanel();
    static bool confirmClearEverything();

    SettingsUserDefaults defaults;
    ApplicationKeys keys;
    std::unique_ptr<AppCoordinator> appCoordinator;
    QMenu menu;
    QSystemTrayIcon tray;
    std::unique_ptr<DesktopNotifier> notifier;
    TrayGlyphColors glyphColors;
    MenuBarIconStyle glyphStyle{};
    QTimer panelCheck;
};

} // namespace brindlo
