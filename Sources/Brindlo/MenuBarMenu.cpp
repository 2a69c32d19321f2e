/*
 * Rebuilds the tray menu from scratch on each call: the coordinator's startup failure, history and
 * screenshot status lines when present, then the show-history command, the hot key's state,
 * settings, the two clear commands, the version and quit. Lines the user cannot pick are disabled
 * entries, and long ones become word-wrapped labels. Each command holds a QPointer to the
 * coordinator, so a click after the coordinator is gone does nothing.
 */
#include "Brindlo/MenuBarMenu.hpp"

#include "BrindloCore/Brindlo.hpp"
#include "BrindloUI/CommandTitles.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QWidgetAction>

namespace brindlo {

namespace {

// A longer line (a failure with its reason) wraps at this width instead of stretching the menu
// across the screen.
constexpr int textLineWidth = 440;
// Where the menu's entries start their text, past the room for icons.
constexpr int textLineIndent = 28;

/// A line of text the user cannot pick.
void addTextLine(QMenu& menu, const QString& text) {
    // The wrap width grows with the font, so the same text wraps at the same place whatever the
    // font size.
    const int lineWidth = UIStyle::scaledToFont(textLineWidth);
    // Text that fits stays an ordinary disabled action and keeps the menu's own look.
    if (menu.fontMetrics().horizontalAdvance(text) <= lineWidth) {
        QAction* line = menu.addAction(text);
        line->setEnabled(false);
        return;
    }
    // Once it is the action's default widget, the label belongs to the QWidgetAction, which in
    // turn is a child of the menu.
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setContentsMargins(textLineIndent, 3, 12, 3);
    // The fixed width is the wrap width plus the left (28) and right (12) margins, so the text
    // itself wraps at exactly the wrap width.
    label->setFixedWidth(lineWidth + textLineIndent + 12);
    label->setEnabled(false);
    auto* line = new QWidgetAction(&menu);
    line->setText(text); // what menus without widgets show, and screen readers read
    line->setDefaultWidget(label);
    line->setEnabled(false);
    menu.addAction(line);
}

} // namespace

void MenuBarMenu::populate(QMenu& menu, AppCoordinator& coordinator) {
    // Clearing first keeps repeated calls, one at every opening, from stacking duplicate entries.
    menu.clear();
    const QPointer<AppCoordinator> target(&coordinator);
    // Each call turns an AppCoordinator member-function pointer into a slot that checks the
    // pointer before calling it.
    const auto command = [target](void (AppCoordinator::*action)()) {
        return [target, action] {
            if (target) {
                (target.data()->*action)();
            }
        };
    };

    if (const auto& failure = coordinator.startupFailure()) {
        addTextLine(menu, *failure);
        menu.addSeparator();
    }
    if (const auto& status = coordinator.historyStatus()) {
        addTextLine(menu, *status);
        menu.addSeparator();
    }
    if (const auto& status = coordinator.screenshotStatus()) {
        addTextLine(menu, *status);
        menu.addSeparator();
    }
    menu.addAction(QObject::tr("Show Clipboard History"), &menu,
                   command(&AppCoordinator::showPopup));
    const AppCoordinator::HotKeyStatus& hotKey = coordinator.hotKeyStatus();
    // The notRegistered case adds no shortcut line.
    switch (hotKey.kind()) {
    case AppCoordinator::HotKeyStatus::Kind::registered:
        addTextLine(menu, QStringLiteral("Shortcut: ") + hotKey.display());
        break;
    case AppCoordinator::HotKeyStatus::Kind::failed:
        addTextLine(menu, hotKey.display() +
                              QStringLiteral(" is unavailable — another app may have claimed it"));
        break;
    case AppCoordinator::HotKeyStatus::Kind::notRegistered:
        break;
    }
    menu.addSeparator();
    QAction* settings =
        menu.addAction(QObject::tr("Settings…"), &menu, command(&AppCoordinator::openSettings));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu.addSeparator();
    menu.addAction(CommandTitles::clearHistory(), &menu, command(&AppCoordinator::clearHistory));
    menu.addAction(CommandTitles::clearEverything(), &menu,
                   command(&AppCoordinator::clearEverything));
    menu.addSeparator();
    addTextLine(menu, QStringLiteral("Brindlo ") + Brindlo::version);
    QAction* quit = menu.addAction(CommandTitles::quit(), &menu, command(&AppCoordinator::quit));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

} // namespace brindlo
