#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/InstalledApplications.hpp"
#include "BrindloPlatform/LoginItemService.hpp"
#include "BrindloUI/CoordinatedSettings.hpp"
#include "BrindloUI/Settings/TraylessCommands.hpp"

#include <functional>
#include <memory>

namespace brindlo {

class SettingsWindow;

/// Builds the one settings window on the first `show()` and brings the same window back on
/// every later one.
class SettingsPresenter final : public CoordinatedSettings {
public:
    using ApplicationsReader = std::function<std::unique_ptr<InstalledApplications>()>;

    /// `store` must outlive the presenter; the installed applications are read at the first
    /// `show()`.
    SettingsPresenter(PreferencesStore& store, std::unique_ptr<LoginItemService> loginItems,
                      ApplicationsReader readApplications, TraylessCommands trayless = {});
    ~SettingsPresenter() override;

    void show() override;

    /// None until the first `show()`.
    SettingsWindow* window() const { return settingsWindow.get(); }

private:
    PreferencesStore& store;
    std::unique_ptr<LoginItemService> loginItems;
    ApplicationsReader readApplications;
    std::unique_ptr<InstalledApplications> applications;
    TraylessCommands trayless;
    std::unique_ptr<SettingsWindow> settingsWindow;
};

} // namespace brindlo
