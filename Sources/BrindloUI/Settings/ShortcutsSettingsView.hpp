#pragma once

#include "BrindloCore/PopupAction.hpp"
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloUI/Settings/SettingsForm.hpp"

#include <map>

namespace brindlo {

class KeyRecorderView;

/// The Shortcuts tab: the global summon shortcut, one recorder per popup command, and the reset.
class ShortcutsSettingsView final : public SettingsForm {
    Q_OBJECT

public:
    explicit ShortcutsSettingsView(PreferencesStore& store, QWidget* parent = nullptr);

private:
    void refresh() override;

    KeyRecorderView* summon;
    std::map<PopupAction, KeyRecorderView*> commands;
};

} // namespace brindlo
