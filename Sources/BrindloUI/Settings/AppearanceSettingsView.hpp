#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloUI/Settings/SettingsForm.hpp"

namespace brindlo {

/// The Appearance tab: the menu-bar icon, where the popup opens, how much of an item's text the
/// list shows and how tall thumbnails are.
class AppearanceSettingsView final : public SettingsForm {
    Q_OBJECT

public:
    explicit AppearanceSettingsView(PreferencesStore& store, QWidget* parent = nullptr);
};

} // namespace brindlo
