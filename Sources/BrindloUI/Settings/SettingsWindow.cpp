#include "BrindloUI/Settings/SettingsWindow.hpp"

#include "BrindloUI/Settings/AppearanceSettingsView.hpp"
#include "BrindloUI/Settings/GeneralSettingsView.hpp"
#include "BrindloUI/Settings/PrivacySettingsView.hpp"
#include "BrindloUI/Settings/ShortcutsSettingsView.hpp"
#include "BrindloUI/SymbolImage.hpp"

#include <QHideEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brindlo {

SettingsWindow::SettingsWindow(PreferencesStore& store, LoginItemService& loginItems,
                               const InstalledApplications& applications, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Brindlo Settings"));
    setWindowIcon(SymbolImage::applicationIcon());
    // Titled, closable, minimizable; never resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(width, height);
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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabView);
}

void SettingsWindow::hideEvent(QHideEvent* event) {
    // Closing the window finishes the edits in progress, as leaving their fields would.
    for (SettingsForm* form : tabView->findChildren<SettingsForm*>()) {
        form->finishEditing();
    }
    QWidget::hideEvent(event);
}

void SettingsWindow::present() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

} // namespace brindlo
