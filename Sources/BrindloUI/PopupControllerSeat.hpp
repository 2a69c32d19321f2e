/*
 * Adapts a PopupController to the CoordinatedPopup interface. It owns the controller and passes
 * each call straight through. It renames isVisible to isPanelVisible and installs the notice
 * handler by assigning the controller's onNotice.
 */
#pragma once

#include "BrindloUI/CoordinatedPopup.hpp"
#include "BrindloUI/PopupController.hpp"

#include <memory>

namespace brindlo {

/// Seats the popup controller where the coordinator expects its popup.
class PopupControllerSeat final : public CoordinatedPopup {
public:
    explicit PopupControllerSeat(std::unique_ptr<PopupController> controller)
        : popup(std::move(controller)) {}

    void prewarm() override { popup->prewarm(); }
    void show() override { popup->show(); }
    void hide() override { popup->hide(); }
    bool isPanelVisible() const override { return popup->isVisible(); }
    QCoro::Task<void> reload() override { return popup->reload(); }
    void itemStored(const ClipItem& item) override { popup->itemStored(item); }
    void setPreferences(const Preferences& preferences) override {
        popup->setPreferences(preferences);
    }
    void setNoticeHandler(PopupNotice::Handler handler) override {
        popup->onNotice = std::move(handler);
    }

    // Gives direct access to the owned controller. The reference is valid only while this seat
    // lives, and every method here dereferences the controller without a null check.
    PopupController& controller() const { return *popup; }

private:
    std::unique_ptr<PopupController> popup;
};

} // namespace brindlo
