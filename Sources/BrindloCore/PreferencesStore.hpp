#pragma once

#include "BrindloCore/Preferences.hpp"
#include "BrindloCore/UserDefaults.hpp"

#include <QObject>

#include <functional>

namespace brindlo {

/// The one holder of the current settings: loads them once, saves the whole value at every change
/// and reports the change through `onChange`, then through `preferencesChanged`.
class PreferencesStore final : public QObject {
    Q_OBJECT

public:
    static inline const QString defaultsKey = QStringLiteral("dev.brindlo.preferences");

    /// Loads the stored settings, or the defaults when they are missing or undecodable; neither
    /// saves nor reports.
    PreferencesStore(UserDefaults& defaults, QString key, QObject* parent = nullptr);

    const Preferences& preferences() const { return current; }
    /// Runs the change rule: an equal value does nothing; otherwise save, then `onChange`, then
    /// observers.
    void setPreferences(const Preferences& value);

    std::function<void(const Preferences&)> onChange;

    void resetToDefaults();
    /// Two writes: the summon shortcut, then the popup overrides; each may save and report.
    void resetShortcuts();

signals:
    void preferencesChanged(const brindlo::Preferences& preferences);

private:
    void persist();

    UserDefaults& defaults;
    QString key;
    Preferences current;
};

} // namespace brindlo
