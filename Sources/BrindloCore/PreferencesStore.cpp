#include "BrindloCore/PreferencesStore.hpp"

namespace brindlo {

namespace {

Preferences load(const UserDefaults& defaults, const QString& key) {
    const auto stored = defaults.data(key);
    if (!stored) {
        return Preferences::defaults();
    }
    // Undecodable data stays stored until the first change replaces it.
    return Preferences::decode(*stored).value_or(Preferences::defaults());
}

} // namespace

PreferencesStore::PreferencesStore(UserDefaults& defaults, QString key, QObject* parent)
    : QObject(parent), defaults(defaults), key(std::move(key)), current(load(defaults, this->key)) {
}

void PreferencesStore::setPreferences(const Preferences& value) {
    if (value == current) {
        return;
    }
    current = value;
    persist();
    if (onChange) {
        onChange(current);
    }
    emit preferencesChanged(current);
}

void PreferencesStore::resetToDefaults() {
    setPreferences(Preferences::defaults());
}

void PreferencesStore::resetShortcuts() {
    Preferences value = current;
    value.summonHotKey = KeyCombo::defaultSummon();
    setPreferences(value);
    value = current;
    value.popupShortcuts.clear();
    setPreferences(value);
}

void PreferencesStore::persist() {
    // A value that cannot be encoded is not saved; the stored one stays as it was.
    if (const auto json = current.encode()) {
        defaults.setData(*json, key);
    }
}

} // namespace brindlo
