/*
 * Shows the welcome window and records that it was shown in the defaults. presentIfNeeded sets the
 * flag and then calls present. present brings back a window it still holds, or builds a new view
 * whose dismiss callback clears the guarded pointer and schedules the window's deletion.
 */
#include "BrindloUI/FirstRunPresenter.hpp"

#include "BrindloCore/Brindlo.hpp"
#include "BrindloUI/FirstRunView.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/WindowPlacement.hpp"

#include <QTimer>

#include <memory>

namespace brindlo {

FirstRunPresenter::FirstRunPresenter(UserDefaults& defaults) : store(defaults) {}

FirstRunPresenter::~FirstRunPresenter() {
    // QPointer's data() is null once the window has been deleted, and deleting null does nothing.
    delete welcome.data();
}

void FirstRunPresenter::presentIfNeeded(const KeyCombo& shortcut) {
    if (hasRunBefore()) {
        return;
    }
    // The flag is stored before the window appears, so a launch that ends before the user
    // dismisses it still counts as the first run.
    store.setBoolean(true, flagKey);
    present(shortcut);
}

void FirstRunPresenter::present(const KeyCombo& shortcut) {
    // A window closed with its title-bar button is only hidden, so the guarded pointer still holds
    // it and it is shown again instead of being rebuilt.
    if (welcome) {
        welcome->show();
        welcome->raise();
        welcome->activateWindow();
        return;
    }
    // The presenter outlives its window, so the dismissal only needs to know the window is gone.
    auto keep = std::make_shared<QPointer<QWidget>>();
    auto* view = new FirstRunView(shortcut, [this, keep] {
        if (QWidget* window = *keep) {
            // Clears the member only while it still points at this window.
            if (welcome == window) {
                welcome = nullptr;
            }
            window->close();
            // deleteLater rather than delete, because this runs inside a signal from the view's
            // own button or shortcut.
            window->deleteLater();
        }
    });
    view->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
    view->setWindowTitle(windowTitle);
    view->setWindowIcon(SymbolImage::applicationIcon());
    *keep = view;
    welcome = view;

    WindowPlacement::centre(view);
    view->show();
    view->raise();
    view->activateWindow();
}

} // namespace brindlo
