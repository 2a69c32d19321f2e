#pragma once

#include "BrindloCore/UserDefaults.hpp"

#include <QSettings>

namespace brindlo {

/// User defaults in a QSettings file: by default $XDG_CONFIG_HOME/Brindlo/Brindlo.conf.
class SettingsUserDefaults final : public UserDefaults {
public:
    SettingsUserDefaults();
    /// A settings file at an explicit path.
    explicit SettingsUserDefaults(const QString& filePath);

    std::optional<QByteArray> data(const QString& key) const override;
    void setData(const QByteArray& value, const QString& key) override;
    bool boolean(const QString& key) const override;
    void setBoolean(bool value, const QString& key) override;

private:
    mutable QSettings settings;
};

} // namespace brindlo
