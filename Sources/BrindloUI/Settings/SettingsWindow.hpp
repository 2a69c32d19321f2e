#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/InstalledApplications.hpp"
#include "BrindloPlatform/LoginItemService.hpp"
#include "BrindloUI/Settings/TraylessCommands.hpp"

#include <QWidget>

class QTabWidget;

namespace brindlo {

class TraylessCommandBar;

/// The settings window: General, Appearance, Shortcuts and Privacy tabs over the settings holder.
/// Every change takes effect as it is made. Closing only hides it; the next `present()` shows the
/// same window with the same tab and the same half-done edits.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 480;
    static constexpr int height = 460;

    /// `applications` names the ignored applications and offers the installed ones to "Add
    /// App…". All must outlive the window. `trayless` is offered at the window's foot while no
    /// tray is: looked at as the window is presented and as its `trayPresence` changes.
    SettingsWindow(PreferencesStore& store, LoginItemService& loginItems,
                   const InstalledApplications& applications, TraylessCommands trayless = {},
                   QWidget* parent = nullptr);

    /// Shows the window in front, with the keyboard focus.
    void present();

    QTabWidget* tabs() const { return tabView; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void fitSize();

    QTabWidget* tabView;
    TraylessCommandBar* traylessBar;
    bool placed = false;
};

} // namespace brindlo
