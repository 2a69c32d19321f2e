#include "BrindloUI/Settings/SettingsWindow.hpp"

#include "BrindloUI/Settings/AppearanceSettingsView.hpp"
#include "BrindloUI/Settings/GeneralSettingsView.hpp"
#include "BrindloUI/Settings/PrivacySettingsView.hpp"
#include "BrindloUI/Settings/ShortcutsSettingsView.hpp"
#include "BrindloUI/Settings/TraylessCommandBar.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"
#include "BrindloUI/WindowPlacement.hpp"

#include <QHideEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlo {

SettingsWindow::SettingsWindow(PreferencesStore& store, LoginItemService& loginItems,
                               const InstalledApplications& applications, TraylessCommands trayless,
                               QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Brindlo Settings"));
    setWindowIcon(SymbolImage::applicationIcon());
    // Titled, closable, minimizable; never resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    // Closing hides: the window and its state stay for the next time.
    setAttribute(Qt::WA_DeleteOnClose, false);

    tabView = new QTabWidget;
    tabView->setObjectName(QStringLiteral("settingsTabs"));
    tabView->setDocumentMode(true);
    tabView->addTab(new GeneralSettingsView(store, loginItems),
                    SymbolImage::icon(QStringLiteral("gearshape")), QStringLiteral("General"));
    tabView->addTab(new AppearanceSettingsView(store),
                    SymbolImage::icon(QStringLiteral("paintbrush")), QStringLiteral("Appearance"));
    tabView->addTab(new ShortcutsSettingsView(store), SymbolImage::icon(QStringLiteral("keyboard")),
                    QStringLiteral("Shortcuts"));
    tabView->addTab(new PrivacySettingsView(store, applications),
                    SymbolImage::icon(QStringLiteral("hand.raised")), QStringLiteral("Privacy"));

    // Closes as a Linux dialog does; a key recorder that is recording takes these keys first.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabView);
    const QPointer<TrayPresence> presence = trayless.trayPresence;
    traylessBar = new TraylessCommandBar(std::move(trayless));
    layout->addWidget(traylessBar);
    if (presence) {
        connect(presence, &TrayPresence::changed, this, [this] {
            traylessBar->refresh();
            fitSize();
        });
    }
    fitSize();
}

void SettingsWindow::fitSize() {
    // Grown with the interface font, and wide enough for every tab's title and content: tab
    // titles that do not fit hide behind scroll arrows.
    int wide = std::max(UIStyle::scaledToFont(width), tabView->tabBar()->sizeHint().width());
    for (int tab = 0; tab < tabView->count(); ++tab) {
        wide = std::max(wide, tabView->widget(tab)->minimumSizeHint().width());
    }
    const int bar = traylessBar->isVisibleTo(this) ? traylessBar->sizeHint().height() : 0;
    const int high = UIStyle::scaledToFont(height) + bar;
    // The tabs scroll: on a small screen the window stays within it, its frame included.
    const QSize room = WindowPlacement::room(this);
    setFixedSize(std::min(wide, room.width()), std::min(high, room.height()));
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    // Closing the window finishes the edits in progress, as leaving their fields would.
    for (SettingsForm* form : tabView->findChildren<SettingsForm*>()) {
        form->finishEditing();
    }
    QWidget::hideEvent(event);
}

void SettingsWindow::present() {
    traylessBar->refresh();
    fitSize();
    if (isMinimized()) {
        showNormal();
    }
    // Centred the first time; later where the user left it, as long as that is on a screen.
    if (!placed) {
        WindowPlacement::centre(this);
        placed = true;
    } else {
        WindowPlacement::keepOnScreen(this);
    }
    show();
    raise();
    activateWindow();
}

} // namespace brindlo
