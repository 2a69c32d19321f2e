#include "Brindlo/AppDelegate.hpp"

#include "Brindlo/MenuBarMenu.hpp"
#include "Brindlo/SQLiteHistory.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloCore/MenuBarIconStyle.hpp"
#include "BrindloPlatformX11/DesktopEntryApplications.hpp"
#include "BrindloPlatformX11/DesktopNotifier.hpp"
#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"
#include "BrindloPlatformX11/LocalFileManager.hpp"
#include "BrindloPlatformX11/PSIMemoryPressureSource.hpp"
#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11ClipboardManager.hpp"
#include "BrindloPlatformX11/X11HotKeySystem.hpp"
#include "BrindloPlatformX11/X11KeyboardMapping.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11PopupWindow.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/X11TrayPanel.hpp"
#include "BrindloPlatformX11/X11TrayWatch.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "BrindloPlatformX11/XdgAutostartLoginItemService.hpp"
#include "BrindloUI/KeyPress.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "BrindloUI/Settings/SettingsPresenter.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/WindowPlacement.hpp"

#include <QApplication>
#include <QEvent>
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
    services.makeReadingWorkspace = [] { return std::make_shared<X11Workspace>(); };
    // Each talks to the display on a connection of its own: not before copies are read.
    services.makeClipboardHandover = [] { return std::make_shared<X11ClipboardManager>(); };
    // Asked when the popup opens, on Qt's connection; copies are named on the reading thread's.
    services.workspace = std::make_shared<X11Workspace>(qtX11Connection());
    services.hotKeySystem = std::make_shared<X11HotKeySystem>();
    services.makeSyntheticInput = [] { return std::make_shared<X11SyntheticInput>(); };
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
    return services;
}

} // namespace

AppDelegate::AppDelegate()
    : keys([this] { appCoordinator->openSettings(); }, [this] { appCoordinator->quit(); }) {
    KeyPress::useKeyboardMapping(std::make_shared<X11KeyboardMapping>());
    PopupPanel::useWindowSystem(std::make_shared<X11PopupWindow>());
    AppCoordinator::Services services =
        systemServices(defaults, [this] { return tray ? tray->geometry() : QRect(); });
    services.confirmClearEverything = &AppDelegate::confirmClearEverything;
    // Without a tray the settings window offers the tray menu's commands; the coordinator
    // builds it only after it exists itself.
    services.makeSettings = [this](PreferencesStore& store) {
        TraylessCommands trayless;
        trayless.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        trayless.trayPresence = trayPresence.get();
        trayless.clearHistory = [this] { appCoordinator->clearHistory(); };
        trayless.clearEverything = [this] { appCoordinator->clearEverything(); };
        trayless.quit = [this] { appCoordinator->quit(); };
        return std::make_unique<SettingsPresenter>(
            store, std::make_unique<XdgAutostartLoginItemService>(),
            [] { return DesktopEntryApplications::read(); }, std::move(trayless));
    };
    appCoordinator = std::make_unique<AppCoordinator>(std::move(services));
    QApplication::instance()->installEventFilter(&keys);
    connect(appCoordinator.get(), &AppCoordinator::userNotification, this,
            [this](const QString& message) { notify(message); });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::startCapture() {
    appCoordinator->startCapture();
}

void AppDelegate::applicationDidFinishLaunching() {
    showTray();
    // A turn of the event loop in between: a copy read meanwhile is recorded first.
    QTimer::singleShot(0, this, [this] {
        // Before the first window; its image would delay a first copy and the tray icon.
        QApplication::setWindowIcon(SymbolImage::applicationIcon());
        appCoordinator->finishStart();
        // Filled again whenever it opens; filled now so that the first click finds its fonts and
        // style loaded.
        MenuBarMenu::populate(*menu, *appCoordinator);
        reportMissingTray();
    });
}

void AppDelegate::showTray() {
    trayPresence =
        std::make_unique<TrayPresence>([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    menu = std::make_unique<QMenu>();
    tray = std::make_unique<QSystemTrayIcon>();
    connect(menu.get(), &QMenu::aboutToShow, this,
            [this] { MenuBarMenu::populate(*menu, *appCoordinator); });
    // Not filled yet: its actions, fonts and style would delay the icon's docking.
    tray->setContextMenu(menu.get());
    tray->setToolTip(trayName);
    // A left click opens the same menu as a right click.
    connect(tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                updateIcon();
                if (why == QSystemTrayIcon::Trigger) {
                    const QRect icon = tray->geometry();
                    menu->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
                }
            });
    connect(&appCoordinator->preferencesStore(), &PreferencesStore::preferencesChanged, this,
            [this] { updateIcon(); });
    updateIcon();
    tray->show();
    watchPanel();
}

void AppDelegate::notify(const QString& message) {
    if (!notifier) {
        notifier = std::make_unique<DesktopNotifier>(trayName, Brindlo::bundleIdentifier);
    }
    // The desktop's notification service, else the tray's balloon, else the terminal.
    notifier->notify(trayName, message, [this, message] {
        if (QSystemTrayIcon::isSystemTrayAvailable() && tray && tray->isVisible()) {
            tray->showMessage(trayName, message, QSystemTrayIcon::Warning);
        } else {
            std::cerr << "Brindlo: " << message.toStdString() << '\n';
        }
    });
}

void AppDelegate::updateIcon() {
    // What the tray says of its panel, else what the screen shows around the icon; both are
    // unknown before the icon is docked.
    const QRect placed = tray->geometry();
    const TrayGlyphColors colors =
        TrayGlyphColors::choose(X11TrayPanel::foreground(),
                                placed.isValid() ? X11TrayPanel::background(placed) : std::nullopt,
                                QApplication::palette());
    watchIconPaints();
    const MenuBarIconStyle style = appCoordinator->preferences().menuBarIconStyle;
    if (colors == glyphColors && style == glyphStyle && !tray->icon().isNull()) {
        return;
    }
    glyphColors = colors;
    glyphStyle = style;
    tray->setIcon(SymbolImage::trayIcon(MenuBarIconStyles::symbolName(style), colors));
}

void AppDelegate::watchPanel() {
    // A tray docks the icon a moment after it takes its selection and paints its panel in its
    // own time: the glyph's colour is decided again at a quick pace for a few seconds after each
    // change of tray, whenever the icon repaints or is clicked, and every second while the
    // panel's colour is unknown. Without a tray nothing is looked at, so an idle Brindlo sleeps.
    connect(&panelCheck, &QTimer::timeout, this, [this] {
        trayPresence->recheck();
        updateIcon();
        if (settleChecks > 0) {
            --settleChecks;
        } else if (glyphColors.outline && QSystemTrayIcon::isSystemTrayAvailable()) {
            panelCheck.setInterval(1000);
        } else {
            panelCheck.stop();
        }
    });
    trayWatch = std::make_unique<X11TrayWatch>([this] { trayChanged(); });
    trayChanged();
}

void AppDelegate::trayChanged() {
    trayPresence->recheck();
    updateIcon();
    settleChecks = 12;
    panelCheck.start(250);
}

void AppDelegate::watchIconPaints() {
    if (iconWindow) {
        return;
    }
    // Qt's own window for an icon docked in an XEmbed tray; none while no tray has it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("QSystemTrayIconSys")) {
            iconWindow = window;
            window->installEventFilter(this);
            return;
        }
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    // The icon repaints on what the panel shows behind it now (Qt takes it anew at each
    // docking): looked at once the paint has reached the screen.
    if (watched == iconWindow && event->type() == QEvent::Paint && !iconCheckQueued) {
        iconCheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            iconCheckQueued = false;
            updateIcon();
        });
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::reportMissingTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    // Once, at start: nothing else would show that Brindlo runs, or how to reach it.
    const AppCoordinator::HotKeyStatus& hotKey = appCoordinator->hotKeyStatus();
    QString shortcut;
    switch (hotKey.kind()) {
    case AppCoordinator::HotKeyStatus::Kind::registered:
        shortcut = tr("Press %1 to show your clipboard history. ").arg(hotKey.display());
        break;
    case AppCoordinator::HotKeyStatus::Kind::failed:
        shortcut = tr("Its shortcut %1 is unavailable — another app may have claimed it. ")
                       .arg(hotKey.display());
        break;
    case AppCoordinator::HotKeyStatus::Kind::notRegistered:
        break;
    }
    notify(tr("Brindlo is running, with no system tray. ") + shortcut +
           tr("Start brindlo again to open its settings; its icon appears when a system tray "
              "starts."));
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
    WindowPlacement::keepOnScreen(&alert);
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    return alert.clickedButton() == deleteAll;
}

} // namespace brindlo
