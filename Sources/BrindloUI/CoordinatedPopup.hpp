#pragma once

#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/Preferences.hpp"
#include "BrindloUI/PopupNotice.hpp"

#include <QCoroTask>

namespace brindlo {

/// What the coordinator asks of the popup: show and hide it, keep it in step with the settings,
/// reload its list after the history changed.
class CoordinatedPopup {
public:
    CoordinatedPopup() = default;
    virtual ~CoordinatedPopup() = default;
    CoordinatedPopup(const CoordinatedPopup&) = delete;
    CoordinatedPopup& operator=(const CoordinatedPopup&) = delete;

    virtual void prewarm() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    /// Whether the popup's panel exists and is on screen.
    virtual bool isPanelVisible() const = 0;
    virtual QCoro::Task<void> reload() = 0;
    /// A copy the capture stored, new or merged into a stored item: the list follows it.
    virtual void itemStored(const ClipItem& item) = 0;
    virtual void setPreferences(const Preferences& preferences) = 0;
    /// Where the popup's notices go; none are told before a handler is set.
    virtual void setNoticeHandler(PopupNotice::Handler handler) = 0;
};

} // namespace brindlo
