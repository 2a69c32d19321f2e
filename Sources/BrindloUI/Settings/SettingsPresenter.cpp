/*
 * Holds what the settings window needs and creates that window only on the first show, reading the
 * installed applications at that moment. Every later show presents the same window.
 */
#include "BrindloUI/Settings/SettingsPresenter.hpp"

#include "BrindloUI/Settings/SettingsWindow.hpp"

namespace brindlo {

SettingsPresenter::SettingsPresenter(PreferencesStore& store,
                                     std::unique_ptr<LoginItemService> loginItems,
                                     ApplicationsReader readApplications, TraylessCommands trayless)
    : store(store), loginItems(std::move(loginItems)),
      readApplications(std::move(readApplications)), trayless(std::move(trayless)) {}

SettingsPresenter::~SettingsPresenter() = default;

void SettingsPresenter::show() {
    if (!settingsWindow) {
        // Read once. The member is declared before settingsWindow, so it is destroyed after the
        // window that refers to it.
        applications = readApplications();
        settingsWindow =
            std::make_unique<SettingsWindow>(store, *loginItems, *applications, trayless);
    }
    settingsWindow->present();
}

} // namespace brindlo
