/*
 * Builds the Shortcuts tab: a key recorder for the global summon shortcut, one recorder per popup
 * action, a note listing bare keys, and a reset button. Each recorder's onCapture writes its combo
 * into Preferences through change(). refresh runs on every store change and puts the stored combos
 * back into every recorder. The recorders are not bound controls, so refresh is the only path from
 * the store to them.
 */
#include "BrindloUI/Settings/ShortcutsSettingsView.hpp"

#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/Settings/Explained.hpp"
#include "BrindloUI/Settings/KeyRecorderView.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindlo {

namespace {

// Sized from the interface font, so the key text keeps its room as the font grows.
KeyRecorderView* recorder(const QString& name, bool requiresModifier) {
    auto* view = new KeyRecorderView;
    view->setObjectName(name);
    view->setRequiresModifier(requiresModifier);
    view->setFixedSize(UIStyle::scaledToFont(120), UIStyle::scaledToFont(24));
    return view;
}

// The bare keys that work besides the ones set above, from the same table the popup reads.
QString singleKeysNote() {
    QStringList parts;
    // Actions with no bare keys are left out. For example, keys A and B for an action named Copy
    // give "A or B: copy", and the parts are joined with semicolons.
    for (const PopupAction action : allCases<PopupAction>()) {
        QStringList keys;
        for (const std::uint16_t key : PopupActions::shortcutModeKeys(action)) {
            // An empty modifier set, because these are bare keys.
            keys.append(KeyDisplay::text(KeyCombo{key, {}}));
        }
        if (!keys.isEmpty()) {
            parts.append(keys.join(QStringLiteral(" or ")) + QStringLiteral(": ") +
                         PopupActions::displayName(action).toLower());
        }
    }
    return QStringLiteral("Also with the list focused — ") + parts.join(QStringLiteral("; ")) +
           QLatin1Char('.');
}

} // namespace

ShortcutsSettingsView::ShortcutsSettingsView(PreferencesStore& store, QWidget* parent)
    : SettingsForm(store, parent) {
    QVBoxLayout* global = addSection(QStringLiteral("Global"));
    // The global shortcut is recorded with requiresModifier on; the popup recorders below have it
    // off.
    summon = recorder(QStringLiteral("summonHotKey"), true);
    summon->onCapture = [this](const KeyCombo& combo) {
        change(this->store, [&combo](Preferences& p) { p.summonHotKey = combo; });
    };
    global->addWidget(labelledRow(QStringLiteral("Show clipboard history"), summon));
    global->addWidget(footnote(
        QStringLiteral("If another program already uses this shortcut, the tray menu says so. "
                       "Pick a different one here.")));

    QVBoxLayout* popup = addSection(QStringLiteral("In the popup"));
    popup->addWidget(footnote(
        QStringLiteral("These apply while the popup is open. They can be single keys, because the "
                       "list holds the keyboard — except while you are typing in the search "
                       "field, where a letter has to be a letter.")));
    for (const PopupAction action : allCases<PopupAction>()) {
        // The action's raw value names the recorder object.
        KeyRecorderView* view = recorder(rawValue(action), false);
        // An entry is stored even when it equals the command's default; only the reset
        // removes entries.
        view->onCapture = [this, action](const KeyCombo& combo) {
            change(this->store, [&](Preferences& p) { p.popupShortcuts[action] = combo; });
        };
        // Kept so refresh can reach each action's recorder.
        commands.emplace(action, view);
        popup->addWidget(labelledRow(PopupActions::displayName(action), view));
    }
    popup->addWidget(footnote(singleKeysNote()));

    QVBoxLayout* reset = addSection();
    auto* button = new QPushButton(QStringLiteral("Reset Shortcuts to Defaults"));
    button->setObjectName(QStringLiteral("resetShortcuts"));
    // Reset goes to the store directly rather than through change().
    connect(button, &QPushButton::clicked, this, [this] { this->store.resetShortcuts(); });
    auto* buttonRow = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(button);
    buttonLayout->addStretch();
    reset->addWidget(new Explained(
        buttonRow,
        QStringLiteral("Restores every shortcut above. Your other settings are left alone.")));

    // Fills the recorders once at construction; later fills come through showPreferences.
    refresh();
}

void ShortcutsSettingsView::refresh() {
    const Preferences& p = store.preferences();
    summon->setCombo(p.summonHotKey);
    for (const auto& [action, view] : commands) {
        // Every recorder is set on every change, not only the one whose combo changed.
        view->setCombo(p.combo(action));
    }
}

} // namespace brindlo
