#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/InstalledApplications.hpp"
#include "BrindloUI/Settings/SettingsForm.hpp"

#include <QSet>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace brindlo {

/// The Privacy tab: applications and clipboard types that are never recorded, and fuzzy search.
/// Applications are known by their desktop-file ids, as the workspace reports them.
class PrivacySettingsView final : public SettingsForm {
    Q_OBJECT

public:
    /// `applications` names the ids and offers the installed applications to choose from.
    PrivacySettingsView(PreferencesStore& store, const InstalledApplications& applications,
                        QWidget* parent = nullptr);

    /// The name the desktop shows for the application, else the id itself.
    QString appName(const QString& id) const;
    /// Asks the user for installed applications and adds the desktop-file id of each, one
    /// change per id.
    void addApp();

    /// Without leading and trailing space separators and tabs; line breaks stay.
    static QString trimmedOfWhitespace(const QString& text);

private:
    void refresh() override;
    void rebuildApps();
    void rebuildTypes();
    void addType();
    void updateButtons();

    const InstalledApplications& applications;
    /// Lives as long as the window: a selection survives closing and reopening it.
    QSet<QString> selectedApps;
    QSet<QString> shownApps;
    QSet<QString> shownTypes;

    QListWidget* appList;
    QPushButton* removeButton;
    QVBoxLayout* typeRows;
    QLineEdit* newType;
    QPushButton* addTypeButton;
};

} // namespace brindlo
