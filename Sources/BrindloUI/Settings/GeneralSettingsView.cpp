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
#include <QTimer>
#include <QVBoxLayout>

namespace brindlo {

namespace {

template <typename Value>
void select(QComboBox* picker, Value value) {
    picker->setCurrentIndex(picker->findData(static_cast<int>(value)));
}

} // namespace

GeneralSettingsView::GeneralSettingsView(PreferencesStore& store, LoginItemService& loginItems,
                                         QWidget* parent)
    : SettingsForm(parent), store(store), loginItems(loginItems) {
    QVBoxLayout* first = addSection();

    historyLimit = new QSpinBox;
    historyLimit->setObjectName(QStringLiteral("historyLimit"));
    historyLimit->setRange(static_cast<int>(Preferences::historyLimitRange.lowerBound),
                           static_cast<int>(Preferences::historyLimitRange.upperBound));
    historyLimit->setSingleStep(10);
    // A new size trims the history, so it counts only once the user is done: when the field
    // is left or Return pressed, or a short pause after the last step. A typed number counts
    // once it is complete ("500" typed digit by digit would trim to 5 items on the way), and a
    // wheel turned over the page scrolls past the field without changing it.
    historyLimit->setKeyboardTracking(false);
    historyLimit->setFocusPolicy(Qt::StrongFocus);
    historyLimit->installEventFilter(this);
    historyLimitPause = new QTimer(this);
    historyLimitPause->setSingleShot(true);
    historyLimitPause->setInterval(historyLimitCommitPause);
    connect(historyLimit, &QSpinBox::valueChanged, historyLimitPause, qOverload<>(&QTimer::start));
    connect(historyLimitPause, &QTimer::timeout, this, &GeneralSettingsView::commitHistoryLimit);
    connect(historyLimit, &QSpinBox::editingFinished, this,
            &GeneralSettingsView::commitHistoryLimit);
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
    connect(pasteBehavior, &QComboBox::activated, this, [this] {
        const auto value = static_cast<PasteBehavior>(pasteBehavior->currentData().toInt());
        change(this->store, [value](Preferences& p) { p.pasteBehavior = value; });
    });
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
    connect(sortOrder, &QComboBox::activated, this, [this] {
        const auto value = static_cast<HistorySortOrder>(sortOrder->currentData().toInt());
        change(this->store, [value](Preferences& p) { p.sortOrder = value; });
    });
    first->addWidget(new Explained(
        labelledRow(QStringLiteral("Sort history by"), sortOrder),
        QStringLiteral("Last used moves an item back to the top each time you paste it. First "
                       "copied keeps the original order, so reaching for something old does not "
                       "rearrange the list.")));

    QVBoxLayout* screenshots = addSection(QStringLiteral("Screenshots"));
    copyScreenshots = new QCheckBox(QStringLiteral("Copy new screenshots to the clipboard"));
    copyScreenshots->setObjectName(QStringLiteral("copyScreenshotsToClipboard"));
    connect(copyScreenshots, &QCheckBox::toggled, this, [this](bool on) {
        change(this->store, [on](Preferences& p) { p.copyScreenshotsToClipboard = on; });
    });
    screenshots->addWidget(new Explained(
        copyScreenshots,
        QStringLiteral("Brindlo watches your screenshot folder, so a screenshot is on the "
                       "clipboard the moment it is saved. Only new files named like screenshots "
                       "count — other pictures there are left alone.")));
    moveScreenshots = new QCheckBox(QStringLiteral("Move the screenshot file to the Trash"));
    moveScreenshots->setObjectName(QStringLiteral("moveCopiedScreenshotsToTrash"));
    connect(moveScreenshots, &QCheckBox::toggled, this, [this](bool on) {
        change(this->store, [on](Preferences& p) { p.moveCopiedScreenshotsToTrash = on; });
    });
    screenshots->addWidget(new Explained(
        moveScreenshots,
        QStringLiteral("The image is already on your clipboard, so this just stops the files "
                       "piling up in your screenshot folder. Always the Trash, never a permanent "
                       "delete.")));

    QVBoxLayout* last = addSection();
    launchAtLogin = new QCheckBox(QStringLiteral("Launch at login"));
    launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    connect(launchAtLogin, &QCheckBox::toggled, this, &GeneralSettingsView::changeLaunchAtLogin);
    last->addWidget(new Explained(
        launchAtLogin, QStringLiteral("Adds Brindlo to your desktop's autostart programs.")));
    launchAtLoginMessage = footnote({});
    launchAtLoginMessage->setObjectName(QStringLiteral("launchAtLoginError"));
    launchAtLoginMessage->hide();
    last->addWidget(launchAtLoginMessage);

    connect(&store, &PreferencesStore::preferencesChanged, this, &GeneralSettingsView::refresh);
    refresh();
}

bool GeneralSettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == historyLimit && event->type() == QEvent::Wheel && !historyLimit->hasFocus()) {
        event->ignore();
        return true;
    }
    return SettingsForm::eventFilter(watched, event);
}

void GeneralSettingsView::commitHistoryLimit() {
    historyLimitPause->stop();
    const std::int64_t value = historyLimit->value();
    if (value != store.preferences().historyLimit) {
        change(store, [value](Preferences& p) { p.historyLimit = value; });
    }
}

void GeneralSettingsView::refresh() {
    const Preferences& p = store.preferences();
    const QSignalBlocker blockLimit(historyLimit);
    const QSignalBlocker blockPaste(pasteBehavior);
    const QSignalBlocker blockSort(sortOrder);
    const QSignalBlocker blockCopy(copyScreenshots);
    const QSignalBlocker blockMove(moveScreenshots);
    const QSignalBlocker blockLogin(launchAtLogin);
    if (!historyLimitPause->isActive()) { // an edit in progress is kept
        historyLimit->setValue(
            static_cast<int>(std::clamp(p.historyLimit, Preferences::historyLimitRange.lowerBound,
                                        Preferences::historyLimitRange.upperBound)));
    }
    historyLimit->setSuffix(ItemCount::noun(historyLimit->value()));
    select(pasteBehavior, p.pasteBehavior);
    select(sortOrder, p.sortOrder);
    copyScreenshots->setChecked(p.copyScreenshotsToClipboard);
    moveScreenshots->setChecked(p.moveCopiedScreenshotsToTrash);
    moveScreenshots->setEnabled(p.copyScreenshotsToClipboard);
    launchAtLogin->setChecked(p.launchAtLogin);
    launchAtLoginMessage->setVisible(loginError.has_value());
    launchAtLoginMessage->setText(loginError.value_or(QString()));
}

void GeneralSettingsView::changeLaunchAtLogin(bool enabled) {
    try {
        LaunchAtLogin::setEnabled(loginItems, enabled);
    } catch (const std::exception& error) {
        loginError = LaunchAtLogin::explain(loginItems, error);
        // The switch springs back to the stored setting.
        refresh();
        return;
    }
    loginError.reset();
    change(store, [enabled](Preferences& p) { p.launchAtLogin = enabled; });
    refresh();
}

} // namespace brindlo
