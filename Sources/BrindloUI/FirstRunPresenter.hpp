#pragma once

#include "BrindloCore/KeyCombo.hpp"
#include "BrindloCore/UserDefaults.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace brindlo {

/// Owns the welcome window and the first-run flag. Main thread only.
class FirstRunPresenter final {
public:
    static inline const QString flagKey = QStringLiteral("dev.brindlo.hasCompletedFirstRun");
    static inline const QString windowTitle = QStringLiteral("Welcome to Brindlo");

    explicit FirstRunPresenter(UserDefaults& defaults);
    ~FirstRunPresenter();
    FirstRunPresenter(const FirstRunPresenter&) = delete;
    FirstRunPresenter& operator=(const FirstRunPresenter&) = delete;

    UserDefaults& defaults() const { return store; }
    bool hasRunBefore() const { return store.boolean(flagKey); }
    /// Sets the flag, then shows the window, when the flag is not set yet.
    void presentIfNeeded(const KeyCombo& shortcut);
    /// Shows the window: the one closed earlier with its close button, else a new one.
    void present(const KeyCombo& shortcut);

    /// The window while it is kept; for tests.
    QWidget* window() const { return welcome; }

private:
    UserDefaults& store;
    QPointer<QWidget> welcome;
};

} // namespace brindlo
