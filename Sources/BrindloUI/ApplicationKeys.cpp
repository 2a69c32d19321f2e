#include "BrindloUI/ApplicationKeys.hpp"

#include "BrindloUI/Settings/KeyRecorderView.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace brindlo {

ApplicationKeys::ApplicationKeys(std::function<void()> openSettings, std::function<void()> quit,
                                 QObject* parent)
    : QObject(parent), openSettings(std::move(openSettings)), quit(std::move(quit)) {}

bool ApplicationKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeyCombination combination = key->keyCombination();
    const bool settings = combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Comma);
    const bool quitting = combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Q);
    if (!settings && !quitting) {
        return false;
    }
    // A recorder that is armed takes any combination as the new shortcut; an alert waits for
    // its answer.
    if (const auto* recorder = qobject_cast<KeyRecorderView*>(QApplication::focusWidget());
        recorder && recorder->isRecording()) {
        return false;
    }
    if (QApplication::activeModalWidget()) {
        return false;
    }
    // The tray menu closes as it does after a click on the entry.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    // Copies: either may end the window the key went to, or everything.
    const auto action = settings ? openSettings : quit;
    if (action) {
        action();
    }
    return true;
}

} // namespace brindlo
