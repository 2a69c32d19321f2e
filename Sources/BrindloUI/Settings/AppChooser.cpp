#include "BrindloUI/Settings/AppChooser.hpp"

#include "BrindloUI/UIStyle.hpp"
#include "BrindloUI/WindowPlacement.hpp"

#include <QApplication>
#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlo {

namespace {

// An entry's Icon: an absolute path to a picture, else a name in the icon theme.
QIcon entryIcon(const QString& icon) {
    static const QIcon generic =
        QIcon::fromTheme(QStringLiteral("application-x-executable"),
                         QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    if (QFileInfo(icon).isAbsolute()) {
        const QIcon file(icon);
        return file.isNull() ? generic : file;
    }
    return icon.isEmpty() ? generic : QIcon::fromTheme(icon, generic);
}

} // namespace

AppChooser::AppChooser(const InstalledApplications& applications, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("chooseApps"));

    using Listed = InstalledApplications::Application;
    QList<Listed> listed = applications.listed();
    // By name as the user reads it, ties by id.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(listed.begin(), listed.end(), [&collator](const Listed& a, const Listed& b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.id < b.id;
    });

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    appList = new QListWidget;
    appList->setObjectName(QStringLiteral("installedApps"));
    appList->setAccessibleName(title);
    appList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    appList->setIconSize(QSize(24, 24));
    // A name too long for the list ends in "…" (its id shows on hover) rather than scrolling the
    // whole list sideways.
    appList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    appList->setTextElideMode(Qt::ElideRight);
    for (const Listed& app : std::as_const(listed)) {
        auto* item = new QListWidgetItem(entryIcon(app.icon), app.name, appList);
        item->setData(Qt::UserRole, app.id);
        item->setToolTip(app.id);
    }
    layout->addWidget(appList, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    addButton = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
    addButton->setObjectName(QStringLiteral("addChosenApps"));
    addButton->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(appList, &QListWidget::itemSelectionChanged, this,
            [this] { addButton->setEnabled(!appList->selectedItems().isEmpty()); });
    // A double click or Return adds what is picked, the activated one included.
    connect(appList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        item->setSelected(true);
        accept();
    });
    layout->addWidget(buttons);
    appList->setFocus();

    // Grown with the interface font and wide enough for the title in the title bar (beside the
    // window manager's buttons), as far as the screen has room; kept on it as it is shown.
    const int titleWide = fontMetrics().horizontalAdvance(title) + 8 * fontMetrics().height();
    const QSize room = WindowPlacement::room(this);
    resize(std::min(std::max(UIStyle::scaledToFont(380), titleWide), room.width()),
           std::min(UIStyle::scaledToFont(440), room.height()));
    WindowPlacement::keepOnScreen(this);
}

QStringList AppChooser::chosenIDs() const {
    QStringList ids;
    for (int row = 0; row < appList->count(); ++row) {
        if (const QListWidgetItem* item = appList->item(row); item->isSelected()) {
            ids.append(item->data(Qt::UserRole).toString());
        }
    }
    return ids;
}

} // namespace brindlo
