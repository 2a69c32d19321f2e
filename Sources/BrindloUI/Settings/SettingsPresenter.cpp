#include "BrindloUI/Settings/SettingsPresenter.hpp"

#include "BrindloUI/Settings/SettingsWindow.hpp"

namespace brindlo {

SettingsPresenter::SettingsPresenter(PreferencesStore& store,
                                     std::unique_ptr<LoginItemService> loginItems,
                                     QStringList applicationFolders)
    : store(store), loginItems(std::move(loginItems)), folders(std::move(applicationFolders)) {}

SettingsPresenter::~SettingsPresenter() = default;

void SettingsPresenter::show() {
    if (!settingsWindow) {
        applications = DesktopEntryIndex::build(folders);
        settingsWindow = std::make_unique<SettingsWindow>(store, *loginItems, applications);
    }
    settingsWindow->present();
}

} // namespace brindlo
