#pragma once

#include "BrindloPlatform/InstalledApplications.hpp"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace brindlo {

/// The installed applications by name and icon, as the desktop's menus list them; the user
/// picks one or more and gets their desktop-file ids.
class AppChooser final : public QDialog {
    Q_OBJECT

public:
    static inline const QString title =
        QStringLiteral("Choose apps Brindlo should never record from");

    /// `applications` must outlive the chooser.
    explicit AppChooser(const InstalledApplications& applications, QWidget* parent = nullptr);

    /// The ids of the picked applications, in the list's order.
    QStringList chosenIDs() const;
    QListWidget* list() const { return appList; }

private:
    QListWidget* appList;
    QPushButton* addButton;
};

} // namespace brindlo
