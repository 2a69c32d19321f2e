#include "BrindloPlatform/SettingsUserDefaults.hpp"

namespace brindlo {

namespace {

// QSettings would read "a/b" as a group path; keys here are opaque names.
QString settingsKey(QString key) {
    return key.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

SettingsUserDefaults::SettingsUserDefaults()
    : settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brindlo"),
               QStringLiteral("Brindlo")) {}

SettingsUserDefaults::SettingsUserDefaults(const QString& filePath)
    : settings(filePath, QSettings::IniFormat) {}

std::optional<QByteArray> SettingsUserDefaults::data(const QString& key) const {
    const QVariant value = settings.value(settingsKey(key));
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

void SettingsUserDefaults::setData(const QByteArray& value, const QString& key) {
    settings.setValue(settingsKey(key), value);
    settings.sync();
}

bool SettingsUserDefaults::boolean(const QString& key) const {
    // The INI format keeps Booleans as the words true and false.
    const QVariant value = settings.value(settingsKey(key));
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1StringView("true");
}

void SettingsUserDefaults::setBoolean(bool value, const QString& key) {
    settings.setValue(settingsKey(key), value);
    settings.sync();
}

} // namespace brindlo
