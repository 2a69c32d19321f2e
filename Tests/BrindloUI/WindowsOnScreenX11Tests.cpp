// Every window opens wholly on its screen, the window manager's frame included, with nothing cut:
// at a 14 pt interface font, and (run again with QT_SCALE_FACTOR=2) at double scale, on the test
// display's 1280x800 screen.
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/MemoryInstalledApplications.hpp"
#include "BrindloPlatform/MemoryLoginItemService.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloUI/FirstRunPresenter.hpp"
#include "BrindloUI/Settings/AppChooser.hpp"
#include "BrindloUI/Settings/SettingsWindow.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace brindlo {
namespace {

std::string text(const QRect& rect) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .toStdString();
}

// Once the window manager has framed and placed the window, its frame lies within the free area
// of the screen it is on. Qt now and then never learns a dialog's frame (its extents were read
// before the window manager set them): after a while the window's own area has to do.
void expectWhollyOnScreen(QWidget* window, const char* name) {
    ASSERT_TRUE(window) << name;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
    const QRect area = window->screen()->availableGeometry();
    QElapsedTimer exposed;
    exposed.start();
    const bool inside = QTest::qWaitFor(
        [&] {
            const bool framed =
                window->frameGeometry() != window->geometry() || exposed.elapsed() > 3000;
            return framed && area.contains(window->frameGeometry());
        },
        20000);
    EXPECT_TRUE(inside) << name << ": frame " << text(window->frameGeometry()) << " on "
                        << text(area);
}

// The child lies wholly inside the window's own area.
void expectWhollyShown(const QWidget* child, const QWidget* window, const char* name) {
    ASSERT_TRUE(child) << name;
    const QRect at(child->mapTo(window, QPoint(0, 0)), child->size());
    EXPECT_TRUE(window->rect().contains(at))
        << name << ": " << text(at) << " in " << text(window->rect());
}

class InterfaceFont {
public:
    explicit InterfaceFont(qreal points) {
        QFont font = before;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~InterfaceFont() { QApplication::setFont(before); }
    InterfaceFont(const InterfaceFont&) = delete;
    InterfaceFont& operator=(const InterfaceFont&) = delete;

private:
    const QFont before = QApplication::font();
};

TEST(WindowsOnScreenX11Test, EveryWindowOpensWhollyOnItsScreen) {
    // At double scale the screen holds 640x400 of Qt's pixels: the font stays as it is there.
    const bool doubled = qgetenv("QT_SCALE_FACTOR") == "2";
    const InterfaceFont font(doubled ? QApplication::font().pointSizeF() : 14);
    ASSERT_EQ(QApplication::primaryScreen()->geometry().width(), doubled ? 640 : 1280);

    MemoryUserDefaults defaults;
    PreferencesStore store{defaults, PreferencesStore::defaultsKey};
    MemoryLoginItemService loginItems;
    MemoryInstalledApplications applications;
    applications.add({QStringLiteral("org.example.Long"),
                      QStringLiteral("An Application Whose Name Goes On Well Past The List"),
                      {}});
    // Without a tray: the tallest the settings window gets.
    TraylessCommands trayless;
    trayless.trayAvailable = [] { return false; };
    SettingsWindow settings(store, loginItems, applications, trayless);
    settings.present();
    expectWhollyOnScreen(&settings, "settings");
    const QTabBar* tabs = settings.tabs()->tabBar();
    EXPECT_GE(tabs->width(), tabs->sizeHint().width()) << "tab titles behind arrows";

    FirstRunPresenter welcome(defaults);
    welcome.present(KeyCombo::defaultSummon());
    expectWhollyOnScreen(welcome.window(), "welcome");
    expectWhollyShown(welcome.window()->findChild<QPushButton*>(QStringLiteral("getStarted")),
                      welcome.window(), "Get Started");

    AppChooser chooser(applications, &settings);
    chooser.show();
    expectWhollyOnScreen(&chooser, "Add App");
    EXPECT_GT(chooser.width(), chooser.fontMetrics().horizontalAdvance(AppChooser::title))
        << "the title";
    const auto* list = chooser.findChild<QListWidget*>(QStringLiteral("installedApps"));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

} // namespace
} // namespace brindlo
