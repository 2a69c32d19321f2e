#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/LoginItemService.hpp"
#include "BrindloUI/Settings/SettingsForm.hpp"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace brindlo {

/// The General tab: history size, what picking an item does, sort order, screenshots and
/// launch at login.
class GeneralSettingsView final : public SettingsForm {
    Q_OBJECT

public:
    GeneralSettingsView(PreferencesStore& store, LoginItemService& loginItems,
                        QWidget* parent = nullptr);

    /// The explanation of the last failed launch-at-login change, while one is shown.
    const std::optional<QString>& launchAtLoginError() const { return loginError; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh() override;
    void changeLaunchAtLogin(bool enabled);

    LoginItemService& loginItems;
    std::optional<QString> loginError;

    QSpinBox* historyLimit;
    QComboBox* pasteBehavior;
    QComboBox* sortOrder;
    QCheckBox* copyScreenshots;
    QCheckBox* moveScreenshots;
    QCheckBox* launchAtLogin;
    QLabel* launchAtLoginMessage;
};

} // namespace brindlo
