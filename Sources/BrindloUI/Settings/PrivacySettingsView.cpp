/*
 * Builds the Privacy tab on the shared settings form: a list of ignored application ids, a list of
 * ignored clipboard types with an entry field, and the fuzzy-search switch. Every edit goes
 * through change(), which writes a whole new Preferences value to the store. The store's change
 * signal then reaches refresh, which rebuilds a list only when its set differs from the copy last
 * shown. The application selection is kept as ids in selectedApps, so it outlives rebuilds.
 * updateButtons enables Remove from that selection and Add from the trimmed entry text.
 */
#include "BrindloUI/Settings/PrivacySettingsView.hpp"

#include "BrindloUI/Settings/AppChooser.hpp"
#include "BrindloUI/Settings/Explained.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlo {

namespace {

// Plain comparison of the strings by code point: uppercase sorts before lowercase.
QStringList sorted(const QSet<QString>& values) {
    // A QSet has no order, so sorting fixes the row order; for example {"b", "a", "A"} becomes A,
    // a, b.
    QStringList list(values.begin(), values.end());
    std::sort(list.begin(), list.end());
    return list;
}

bool isWhitespace(QChar c) {
    // Only tabs and space separators count, so a newline or any other control character is kept.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The widget drawn for one list item: the name on the leading side, the id in the caption font and
// tertiary colour on the trailing side. Plain-text labels show a name or id with markup characters
// as typed.
QWidget* appRow(const QString& name, const QString& id) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 0, 6, 0);
    auto* nameLabel = new QLabel(name);
    nameLabel->setTextFormat(Qt::PlainText);
    auto* idLabel = new QLabel(id);
    idLabel->setTextFormat(Qt::PlainText);
    idLabel->setFont(UIStyle::caption());
    QPalette colors = idLabel->palette();
    colors.setColor(QPalette::WindowText, UIStyle::tertiary(colors));
    idLabel->setPalette(colors);
    layout->addWidget(nameLabel);
    layout->addStretch();
    layout->addWidget(idLabel);
    return row;
}

} // namespace

PrivacySettingsView::PrivacySettingsView(PreferencesStore& store,
                                         const InstalledApplications& applications, QWidget* parent)
    : SettingsForm(store, parent), applications(applications) {
    QVBoxLayout* apps = addSection(QStringLiteral("Never record from these apps"));
    appList = new QListWidget;
    appList->setObjectName(QStringLiteral("ignoredApps"));
    appList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    appList->setFixedHeight(UIStyle::scaledToFont(120));
    // Rebuilt from the selected items on every selection change, so selectedApps holds ids rather
    // than rows and stays valid across rebuildApps.
    connect(appList, &QListWidget::itemSelectionChanged, this, [this] {
        selectedApps.clear();
        for (const QListWidgetItem* item : appList->selectedItems()) {
            selectedApps.insert(item->data(Qt::UserRole).toString());
        }
        updateButtons();
    });
    apps->addWidget(appList);

    auto* appButtons = new QHBoxLayout;
    auto* addAppButton = new QPushButton(QStringLiteral("Add App…"));
    addAppButton->setObjectName(QStringLiteral("addApp"));
    connect(addAppButton, &QPushButton::clicked, this, &PrivacySettingsView::addApp);
    removeButton = new QPushButton(QStringLiteral("Remove"));
    removeButton->setObjectName(QStringLiteral("removeApps"));
    connect(removeButton, &QPushButton::clicked, this, [this] {
        const QSet<QString> removed = selectedApps;
        // Removes every selected id in one change. Afterwards the selection is emptied in both the
        // set and the list, so Remove is disabled again.
        change(this->store, [&removed](Preferences& p) { p.ignoredAppBundleIDs -= removed; });
        selectedApps.clear();
        appList->clearSelection();
        updateButtons();
    });
    appButtons->addWidget(addAppButton);
    appButtons->addWidget(removeButton);
    appButtons->addStretch();
    apps->addLayout(appButtons);
    apps->addWidget(
        footnote(QStringLiteral("Copies that password managers mark as secret are already excluded "
                                "automatically — "
                                "this is for anything else you'd rather Brindlo didn't see.")));

    QVBoxLayout* types = addSection(QStringLiteral("Never record these clipboard formats"));
    types->addWidget(footnote(
        QStringLiteral("MIME types, the names Linux applications give to kinds of clipboard "
                       "content — text/rtf for rich text, for instance. An item carrying one of "
                       "these is skipped whole, not saved in some other form.")));
    typeRows = new QVBoxLayout;
    typeRows->setSpacing(4);
    types->addLayout(typeRows);
    auto* typeEntry = new QHBoxLayout;
    newType = new QLineEdit;
    newType->setObjectName(QStringLiteral("newType"));
    newType->setPlaceholderText(QStringLiteral("text/example"));
    connect(newType, &QLineEdit::textChanged, this, &PrivacySettingsView::updateButtons);
    addTypeButton = new QPushButton(QStringLiteral("Add"));
    addTypeButton->setObjectName(QStringLiteral("addType"));
    // Return in the field adds nothing: only the button does.
    addTypeButton->setAutoDefault(false);
    connect(addTypeButton, &QPushButton::clicked, this, &PrivacySettingsView::addType);
    typeEntry->addWidget(newType);
    typeEntry->addWidget(addTypeButton);
    types->addLayout(typeEntry);

    // A section with no header.
    QVBoxLayout* search = addSection();
    auto* fuzzySearch = new QCheckBox(QStringLiteral("Fuzzy search"));
    fuzzySearch->setObjectName(QStringLiteral("fuzzySearchEnabled"));
    bind(fuzzySearch, &Preferences::fuzzySearchEnabled);
    search->addWidget(new Explained(
        fuzzySearch,
        QStringLiteral("Lets the letters you type be spread out, so brdlo finds "
                       "brindlo-notes.txt. Off means your query has to appear as one unbroken "
                       "run.")));

    // Fills both lists from the stored settings once; later fills come from the store's change
    // signal through showPreferences.
    refresh();
}

QString PrivacySettingsView::appName(const QString& id) const {
    // Falls back to the raw id when applications.application finds no entry for it.
    if (const auto application = applications.application(id)) {
        return application->name;
    }
    return id;
}

QString PrivacySettingsView::trimmedOfWhitespace(const QString& text) {
    // Walks in from both ends. Because begin stops at end, a string of only tabs and spaces yields
    // an empty string; for example "\t text/rtf " (11 characters) gives begin 2 and end 10, so
    // mid(2, 8) is "text/rtf".
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespace(text[begin])) {
        ++begin;
    }
    while (end > begin && isWhitespace(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

void PrivacySettingsView::refresh() {
    const Preferences& p = store.preferences();
    // Comparing with the set last shown skips the rebuild when only other settings changed, so a
    // checkbox toggle does not tear down the rows.
    if (p.ignoredAppBundleIDs != shownApps) {
        rebuildApps();
    }
    if (p.ignoredPasteboardTypes != shownTypes) {
        rebuildTypes();
    }
    // Runs whether or not a list was rebuilt, so the buttons match the current selection and entry
    // text.
    updateButtons();
}

void PrivacySettingsView::rebuildApps() {
    shownApps = store.preferences().ignoredAppBundleIDs;
    // Without the blocker, clear() would emit itemSelectionChanged and empty selectedApps, and
    // every setSelected below would then be false.
    const QSignalBlocker blockList(appList);
    appList->clear();
    for (const QString& id : sorted(shownApps)) {
        auto* item = new QListWidgetItem(appList);
        item->setData(Qt::UserRole, id);
        // For accessibility and keyboard search; the row widget draws it.
        item->setData(Qt::AccessibleTextRole, appName(id));
        QWidget* row = appRow(appName(id), id);
        item->setSizeHint(row->sizeHint());
        appList->setItemWidget(item, row);
        // Restores the selection by id, so rows selected before a change stay selected after it.
        item->setSelected(selectedApps.contains(id));
    }
}

void PrivacySettingsView::rebuildTypes() {
    shownTypes = store.preferences().ignoredPasteboardTypes;
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = typeRows->takeAt(0)) {
        // The clicked minus button may be inside this row, still in its signal.
        if (QWidget* row = item->widget()) {
            // Hiding and unparenting take the row off screen at once. deleteLater waits until
            // control returns to the event loop, after the clicked signal that led here has
            // finished.
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        // Frees only the layout item; the widget is handled above.
        delete item;
    }
    for (const QString& type : sorted(shownTypes)) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(type);
        label->setTextFormat(Qt::PlainText);
        label->setFont(UIStyle::monospacedFont(11));
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeType"));
        remove->setAutoRaise(true);
        remove->setIcon(SymbolImage::icon(QStringLiteral("minus.circle")));
        remove->setAccessibleName(QStringLiteral("Stop ignoring ") + type);
        remove->setToolTip(remove->accessibleName());
        // The type is captured by value because the button outlives this loop variable. A click
        // stores the change, and the change signal then calls rebuildTypes while this lambda is
        // still running.
        connect(remove, &QToolButton::clicked, this, [this, type] {
            change(store, [&type](Preferences& p) { p.ignoredPasteboardTypes.remove(type); });
        });
        layout->addWidget(label);
        layout->addStretch();
        layout->addWidget(remove);
        typeRows->addWidget(row);
    }
}

void PrivacySettingsView::updateButtons() {
    removeButton->setEnabled(!selectedApps.isEmpty());
    // Uses the same trimming as addType, so Add is enabled exactly when addType would store
    // something.
    addTypeButton->setEnabled(!trimmedOfWhitespace(newType->text()).isEmpty());
}

void PrivacySettingsView::addType() {
    const QString type = trimmedOfWhitespace(newType->text());
    // Repeats the test so that nothing empty is stored, whatever calls addType.
    if (type.isEmpty()) {
        return;
    }
    // Inserting a type that is already in the set leaves the set unchanged, but the store is still
    // written.
    change(store, [&type](Preferences& p) { p.ignoredPasteboardTypes.insert(type); });
    // Cleared after the change; textChanged then disables Add again.
    newType->clear();
}

void PrivacySettingsView::addApp() {
    // A modal dialog over the settings window; anything but Accepted adds nothing.
    AppChooser chooser(applications, window());
    if (chooser.exec() != QDialog::Accepted) {
        return;
    }
    // Each id is a separate change, so the store is written once per id. An id already ignored
    // leaves the set as it was.
    for (const QString& id : chooser.chosenIDs()) {
        change(store, [&id](Preferences& p) { p.ignoredAppBundleIDs.insert(id); });
    }
}

} // namespace brindlo
