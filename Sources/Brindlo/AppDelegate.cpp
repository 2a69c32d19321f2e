#include "Brindlo/AppDelegate.hpp"

#include "Brindlo/MenuBarMenu.hpp"
#include "Brindlo/SQLiteHistory.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloCore/MenuBarIconStyle.hpp"
#include "BrindloPlatformX11/DesktopEntryApplications.hpp"
#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"
#include "BrindloPlatformX11/LocalFileManager.hpp"
#include "BrindloPlatformX11/PSIMemoryPressureSource.hpp"
#include "BrindloPlatformX11/X11HotKeySystem.hpp"
#include "BrindloPlatformX11/X11KeyboardMapping.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11PopupWindow.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "BrindloPlatformX11/XdgAutostartLoginItemService.hpp"
#include "BrindloUI/KeyPress.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "BrindloUI/Settings/SettingsPresenter.hpp"
#include "BrindloUI/SymbolImage.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <iostream>

namespace brindlo {

namespace {

AppCoordinator::Services systemServices(UserDefaults& defaults,
                                        std::function<QRect()> trayIconGeometry) {
    AppCoordinator::Services services;
    services.defaults = &defaults;
    services.pasteboard = std::make_shared<X11Pasteboard>();
    services.makeReadingPasteboard = [] {
        return std::make_shared<X11Pasteboard>(std::chrono::seconds(5),
                                               X11Pasteboard::Thread::reading);
    };
    services.workspace = std::make_shared<X11Workspace>();
    services.hotKeySystem = std::make_shared<X11HotKeySystem>();
    services.syntheticInput = std::make_shared<X11SyntheticInput>();
    services.screenshotQuery = std::make_shared<InotifyScreenshotQuery>();
    services.fileManager = std::make_shared<LocalFileManager>();
    services.openStore = [] { return SQLiteHistory::open(Brindlo::supportDirectory()); };
    services.makePopup = [pasteboard = services.pasteboard, workspace = services.workspace,
                          trayIconGeometry](std::shared_ptr<ClipboardStoring> store,
                                            const Preferences& preferences,
                                            std::shared_ptr<Paster> paster) {
        auto controller = std::make_shared<PopupController>(
            std::move(store), preferences, *paster, pasteboard, workspace,
            std::make_shared<PSIMemoryPressureSource>());
        controller->trayIconGeometry = trayIconGeometry;
        return controller;
    };
    services.makeSettings = [](PreferencesStore& store) {
        return std::make_unique<SettingsPresenter>(store,
                                                   std::make_unique<XdgAutostartLoginItemService>(),
                                                   [] { return DesktopEntryApplications::read(); });
    };
    return services;
}

} // namespace

AppDelegate::AppDelegate()
    // exit(), not quit(): the popup declines to close, which would stop a quit while it shows.
    : keys([this] { appCoordinator->openSettings(); }, [] { QCoreApplication::exit(0); }) {
    KeyPress::useKeyboardMapping(std::make_shared<X11KeyboardMapping>());
    PopupPanel::useWindowSystem(std::make_shared<X11PopupWindow>());
    AppCoordinator::Services services =
        systemServices(defaults, [this] { return tray.geometry(); });
    services.confirmClearEverything = &AppDelegate::confirmClearEverything;
    appCoordinator = std::make_unique<AppCoordinator>(std::move(services));

    connect(&menu, &QMenu::aboutToShow, this,
            [this] { MenuBarMenu::populate(menu, *appCoordinator); });
    MenuBarMenu::populate(menu, *appCoordinator);
    QApplication::instance()->installEventFilter(&keys);
    tray.setContextMenu(&menu);
    tray.setToolTip(trayName);
    // A left click opens the same menu as a right click.
    connect(&tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) {
                    const QRect icon = tray.geometry();
                    menu.popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
                }
            });
    // Through the notification service where the tray offers it, else as the tray's balloon.
    connect(appCoordinator.get(), &AppCoordinator::userNotification, this,
            [this](const QString& message) {
                tray.showMessage(trayName, message, QSystemTrayIcon::Warning);
                if (!QSystemTrayIcon::isSystemTrayAvailable()) {
                    std::cerr << "Brindlo: " << message.toStdString() << '\n';
                }
            });
    connect(&appCoordinator->preferencesStore(), &PreferencesStore::preferencesChanged, this,
            [this] { updateIcon(); });
    updateIcon();
    tray.show();
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    reportMissingTray();
    appCoordinator->start();
}

void AppDelegate::updateIcon() {
    const MenuBarIconStyle style = appCoordinator->preferences().menuBarIconStyle;
    tray.setIcon(
        SymbolImage::trayIcon(MenuBarIconStyles::symbolName(style), QApplication::palette()));
}

void AppDelegate::reportMissingTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    std::cerr << "Brindlo: no system tray is running; Brindlo records copies and its shortcut "
                 "works, and its icon appears when a system tray starts.\n";
}

bool AppDelegate::confirmClearEverything() {
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowTitle(QStringLiteral("Brindlo"));
    alert.setWindowIcon(SymbolImage::applicationIcon());
    alert.setText(QObject::tr("Delete all clipboard history, including pinned items?"));
    alert.setInformativeText(QObject::tr("This can't be undone. Pinned items will be deleted too. "
                                         "To keep your pins, use Clear History instead."));
    QPushButton* deleteAll =
        alert.addButton(QObject::tr("Delete Everything"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    return alert.clickedButton() == deleteAll;
}

} // namespace brindlo
