/*
 * Builds the general settings tab on SettingsForm in three sections: history, paste and sort
 * controls, then two screenshot checkboxes, then launch at login. Most controls are tied to a
 * Preferences member through bind. Launch at login is instead driven by changeLaunchAtLogin, which
 * asks LoginItemService first and only then stores the preference. refresh derives the rest of the
 * view from the stored preferences and the last login error. It runs at the end of construction
 * and after every launch-at-login attempt.
 */
#include "BrindloUI/Settings/GeneralSettingsView.hpp"

#include "BrindloUI/ItemCount.hpp"
#include "BrindloUI/Settings/Explained.hpp"
#include "BrindloUI/Settings/LaunchAtLogin.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace brindlo {

GeneralSettingsView::GeneralSettingsView(PreferencesStore& store, LoginItemService& loginItems,
                                         QWidget* parent)
    : SettingsForm(store, parent), loginItems(loginItems) {
    QVBoxLayout* first = addSection();

    historyLimit = new QSpinBox;
    historyLimit->setObjectName(QStringLiteral("historyLimit"));
    historyLimit->setSingleStep(10);
    // A new size trims the history, and what it trims cannot come back: it counts only once
    // the user is done, and a wheel turned over the page scrolls past the field.
    bind(historyLimit, &Preferences::historyLimit, Preferences::historyLimitRange);
    // StrongFocus keeps the wheel from giving the field focus, and eventFilter uses the lack of
    // focus to divert wheel events.
    historyLimit->setFocusPolicy(Qt::StrongFocus);
    historyLimit->installEventFilter(this);
    // The suffix follows each new value, so the unit's noun matches the count; using the spin box
    // as context ends the connection along with it.
    connect(historyLimit, &QSpinBox::valueChanged, historyLimit,
            [this](int value) { historyLimit->setSuffix(ItemCount::noun(value)); });
    first->addWidget(new Explained(labelledRow(QStringLiteral("History size"), historyLimit),
                                   QStringLiteral("Pinned items are exempt and never count "
                                                  "towards this.")));

    pasteBehavior = new QComboBox;
    pasteBehavior->setObjectName(QStringLiteral("pasteBehavior"));
    pasteBehavior->addItem(QStringLiteral("Paste it for me"),
                           static_cast<int>(PasteBehavior::pasteDirectly));
    pasteBehavior->addItem(QStringLiteral("Just copy it"),
                           static_cast<int>(PasteBehavior::copyOnly));
    bind(pasteBehavior, &Preferences::pasteBehavior);
    first->addWidget(new Explained(
        labelledRow(QStringLiteral("When you pick an item"), pasteBehavior),
        QStringLiteral("Paste it for me puts the item on the clipboard and pastes it into the app "
                       "you were using. Just copy it stops at the clipboard, and you paste it "
                       "yourself.")));

    sortOrder = new QComboBox;
    sortOrder->setObjectName(QStringLiteral("sortOrder"));
    sortOrder->addItem(QStringLiteral("Last used"), static_cast<int>(HistorySortOrder::lastUsed));
    sortOrder->addItem(QStringLiteral("First copied"),
                       static_cast<int>(HistorySortOrder::firstCopied));
    bind(sortOrder, &Preferences::sortOrder);
    first->addWidget(new Explained(
        labelledRow(QStringLiteral("Sort history by"), sortOrder),
        QStringLiteral("Last used moves an item back to the top each time you paste it. First "
                       "copied keeps the original order, so reaching for something old does not "
                       "rearrange the list.")));

    QVBoxLayout* screenshots = addSection(QStringLiteral("Screenshots"));
    copyScreenshots = new QCheckBox(QStringLiteral("Copy new screenshots to the clipboard"));
    copyScreenshots->setObjectName(QStringLiteral("copyScreenshotsToClipboard"));
    bind(copyScreenshots, &Preferences::copyScreenshotsToClipboard);
    screenshots->addWidget(new Explained(
        copyScreenshots,
        QStringLiteral("Brindlo watches your screenshot folder, so a screenshot is on the "
                       "clipboard the moment it is saved. Only new files named like screenshots "
                       "count — other pictures there are left alone.")));
    moveScreenshots = new QCheckBox(QStringLiteral("Move the screenshot file to the Trash"));
    moveScreenshots->setObjectName(QStringLiteral("moveCopiedScreenshotsToTrash"));
    bind(moveScreenshots, &Preferences::moveCopiedScreenshotsToTrash);
    screenshots->addWidget(new Explained(
        moveScreenshots,
        QStringLiteral("The image is already on your clipboard, so this just stops the files "
                       "piling up in your screenshot folder. Always the Trash, never a permanent "
                       "delete.")));

    QVBoxLayout* last = addSection();
    launchAtLogin = new QCheckBox(QStringLiteral("Launch at login"));
    launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    // Not bound like the others: the change must first succeed through LoginItemService, so it
    // goes through changeLaunchAtLogin.
    connect(launchAtLogin, &QCheckBox::toggled, this, &GeneralSettingsView::changeLaunchAtLogin);
    last->addWidget(new Explained(
        launchAtLogin, QStringLiteral("Adds Brindlo to your desktop's autostart programs.")));
    // Starts empty and hidden; refresh shows it only while loginError holds text.
    launchAtLoginMessage = footnote({});
    launchAtLoginMessage->setObjectName(QStringLiteral("launchAtLoginError"));
    launchAtLoginMessage->hide();
    last->addWidget(launchAtLoginMessage);

    // Seeds the suffix, the trash checkbox's enabled state and the launch checkbox, which bind
    // does not cover.
    refresh();
}

// Returning true keeps the wheel from the spin box, and leaving the event ignored lets Qt offer it
// to the parents, so the page scrolls instead.
bool GeneralSettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == historyLimit && event->type() == QEvent::Wheel && !historyLimit->hasFocus()) {
        event->ignore();
        return true;
    }
    return SettingsForm::eventFilter(watched, event);
}

// Everything here is derived from the stored preferences and loginError, so it can run any number
// of times.
void GeneralSettingsView::refresh() {
    const Preferences& p = store.preferences();
    historyLimit->setSuffix(ItemCount::noun(historyLimit->value()));
    // Moving to the Trash only makes sense once a screenshot is copied, so it follows
    // copyScreenshotsToClipboard.
    moveScreenshots->setEnabled(p.copyScreenshotsToClipboard);
    // Blocks toggled while the box is set, so restoring the stored value does not call
    // changeLaunchAtLogin again.
    const QSignalBlocker blockLogin(launchAtLogin);
    launchAtLogin->setChecked(p.launchAtLogin);
    launchAtLoginMessage->setVisible(loginError.has_value());
    // An empty string when there is no error, so a stale message never lingers in the hidden
    // label.
    launchAtLoginMessage->setText(loginError.value_or(QString()));
}

// The system change comes first and the preference is stored only if it succeeds. For example,
// when the user ticks the box and setEnabled throws, loginError gets the explanation and refresh
// unticks the box back to the stored false and shows the message.
void GeneralSettingsView::changeLaunchAtLogin(bool enabled) {
    try {
        LaunchAtLogin::setEnabled(loginItems, enabled);
    } catch (const std::exception& error) {
        loginError = LaunchAtLogin::explain(loginItems, error);
        // The switch springs back to the stored setting.
        refresh();
        return;
    }
    // A success clears any earlier failure, so the next refresh hides the message.
    loginError.reset();
    // Only now is the new state recorded, so the stored setting never claims something the system
    // refused.
    change(store, [enabled](Preferences& p) { p.launchAtLogin = enabled; });
    refresh();
}

} // namespace brindlo
