#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/LoginItemService.hpp"
#include "BrindloPlatformX11/DesktopEntryIndex.hpp"
#include "BrindloUI/CoordinatedSettings.hpp"

#include <memory>

namespace brindlo {

class SettingsWindow;

/// Builds the one settings window on the first `show()` and brings the same window back on
/// every later one.
class SettingsPresenter final : public CoordinatedSettings {
public:
    /// `store` must outlive the presenter; the applications are read from these folders at the
    /// first `show()`.
    SettingsPresenter(PreferencesStore& store, std::unique_ptr<LoginItemService> loginItems,
                      QStringList applicationFolders = DesktopEntryIndex::standardFolders());
    ~SettingsPresenter() override;

    void show() override;

    /// None until the first `show()`.
    SettingsWindow* window() const { return settingsWindow.get(); }

private:
    PreferencesStore& store;
    std::unique_ptr<LoginItemService> loginItems;
    QStringList folders;
    DesktopEntryIndex applications;
    std::unique_ptr<SettingsWindow> settingsWindow;
};

} // namespace brindlo
