// Saves a picture of each settings tab, window frame included, for the README:
//   Tests/Support/x11-session build/Tests/BrindloUI/SettingsScreenshots docs
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/MemoryInstalledApplications.hpp"
#include "BrindloPlatform/MemoryLoginItemService.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloUI/Settings/SettingsWindow.hpp"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

// Builds a settings window over preferences, login items and installed applications kept in
// memory, with sample preferences stored first so each tab has something to show. It then selects
// each tab in turn and grabs the window's framed area from the screen into a PNG in the folder
// named by the first argument. Returns 1 if the window is never exposed or a picture cannot be
// saved.
int main(int argc, char** argv) {
    using namespace brindlo;
    QApplication app(argc, argv);
    // Without an argument the pictures go to the current directory; mkpath also creates missing
    // parent folders and does nothing if the folder already exists.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    MemoryUserDefaults defaults;
    PreferencesStore store(defaults, PreferencesStore::defaultsKey);
    Preferences sample = store.preferences();
    sample.ignoredAppBundleIDs = {QStringLiteral("org.keepassxc.KeePassXC"),
                                  QStringLiteral("com.example.Banking")};
    sample.ignoredPasteboardTypes = {QStringLiteral("text/rtf")};
    sample.popupShortcuts[PopupAction::togglePin] = KeyCombo{35, {}};
    // Stored before the window is built, so every tab reads the sample values.
    store.setPreferences(sample);
    MemoryLoginItemService loginItems;
    // One installed application, so a row shows a name beside its identifier.
    MemoryInstalledApplications applications;
    applications.add({QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"), {}});

    SettingsWindow window(store, loginItems, applications, {});
    window.move(40, 40);
    window.present();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the settings window did not show\n", stderr);
        return 1;
    }
    // Names follow the tab order: tab 0 is saved as settings-general.png, tab 3 as
    // settings-privacy.png.
    const char* const names[] = {"general", "appearance", "shortcuts", "privacy"};
    for (int tab = 0; tab < window.tabs()->count(); ++tab) {
        window.tabs()->setCurrentIndex(tab);
        // Gives the newly selected tab time to be laid out and painted before the grab.
        QTest::qWait(200);
        const QRect frame = window.frameGeometry();
        // Grabbing window 0, the whole screen, over the frame geometry takes in the window
        // manager's title bar and borders, which grabbing the widget alone would leave out.
        const QPixmap shot =
            window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QString path =
            folder + QStringLiteral("/settings-%1.png").arg(QLatin1String(names[tab]));
        if (!shot.save(path)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
