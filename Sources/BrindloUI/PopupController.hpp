#pragma once

#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloCore/ClipboardStoring.hpp"
#include "BrindloCore/PopupAction.hpp"
#include "BrindloCore/Preferences.hpp"
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatform/MemoryPressureSource.hpp"
#include "BrindloPlatform/RunningApplication.hpp"
#include "BrindloPlatform/Workspace.hpp"
#include "BrindloUI/CoordinatedPopup.hpp"
#include "BrindloUI/KeyPress.hpp"
#include "BrindloUI/PopupItemActions.hpp"
#include "BrindloUI/PopupKeyMap.hpp"
#include "BrindloUI/PopupListFeed.hpp"
#include "BrindloUI/PopupNotice.hpp"
#include "BrindloUI/PopupThumbnails.hpp"
#include "BrindloUI/PopupViewModel.hpp"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brindlo {

class PopupPanel;

/// Owns the popup: builds its window once, shows it on the screen under the mouse, hides it
/// when it loses the keyboard (but takes it back once from a window of ours the window manager
/// activates late), keeps the view model in step with the settings and reloads the list from
/// the store. Handles the popup's keys and its operations on single items.
/// Main thread only.
class PopupController final : public QObject, public CoordinatedPopup {
    Q_OBJECT
public:
    /// `pasteboard` is the general clipboard the writer puts items back on; `workspace` tells
    /// which application is in front when the popup opens; `pressure` lets the thumbnail cache
    /// empty itself (none when null).
    PopupController(std::shared_ptr<ClipboardStoring> store, Preferences preferences, Paster paster,
                    std::shared_ptr<Pasteboard> pasteboard, std::shared_ptr<Workspace> workspace,
                    std::shared_ptr<MemoryPressureSource> pressure = nullptr,
                    QObject* parent = nullptr);
    ~PopupController() override;

    PopupViewModel* model() const { return viewModel.get(); }
    const std::shared_ptr<ClipboardStoring>& store() const { return clipStore; }
    /// None until prewarm() built it; then the same window for the controller's life.
    PopupPanel* panel() const { return popupPanel.get(); }
    const Preferences& preferences() const;
    /// Every assignment, an equal one too, re-applies the settings to the model.
    void setPreferences(const Preferences& preferences) override;

    /// Builds the window and its view once and renders them off-screen.
    void prewarm() override;
    void show() override;
    void hide() override;
    void toggle();
    bool isVisible() const;
    bool isPanelVisible() const override { return isVisible(); }
    /// Loads the whole history into the model; an empty list when the store fails.
    QCoro::Task<> reload() override;
    /// Puts a copy the capture stored (new, or merged into a stored item) into the model without
    /// reading the history, and takes out what the trim after it removed.
    void itemStored(const ClipItem& item) override;

    /// The popup's key handling: true when the key press was a popup command.
    bool handle(const KeyPress& event);

    // Operations on single items.
    void activate(const ClipItem& item);
    void togglePin(const ClipItem& item);
    void deleteItem(const ClipItem& item);
    void movePin(const ClipItem& item, int step);
    QCoro::Task<std::optional<QImage>> thumbnail(ClipItem item);
    /// The tray icon's place on the screen, empty while the tray reports none.
    std::function<QRect()> trayIconGeometry;

    /// The application in front when the popup was last shown.
    const std::shared_ptr<RunningApplication>& pasteTarget() const { return target; }

    /// Told of failed item operations, unreadable history and refused pastes, which also go to
    /// the popup's status line.
    PopupNotice::Handler onNotice;
    void setNoticeHandler(PopupNotice::Handler handler) override { onNotice = std::move(handler); }

    /// How long after a summon the popup takes the keyboard back from a window of ours that
    /// was showing already, which the window manager activated late.
    static constexpr std::chrono::milliseconds lateActivationWindow{2000};

private:
    void applyPreferencesToModel();
    QRect targetFrame() const;
    void installDismissObserver();
    void keyResigned();
    void ensureKeyboardFocus();

    bool apply(const PopupKeyCommand& command);
    bool perform(PopupAction action);
    bool perform(PopupAction action, const ClipItem& item);
    void tell(const PopupNotice& notice);

    std::unique_ptr<PopupViewModel> viewModel;
    std::shared_ptr<PopupThumbnails> thumbnails;
    std::unique_ptr<PopupListFeed> feed;
    std::unique_ptr<PopupItemActions> actions;
    Preferences settings;
    std::shared_ptr<ClipboardStoring> clipStore;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<PopupPanel> popupPanel;
    QMetaObject::Connection resignObserver;
    // Each show counts one up; a look at a lost keyboard queued for this show, else 0.
    quint64 showCount = 0;
    quint64 resignQueuedFor = 0;
    QElapsedTimer shownAt;
    QList<QPointer<QWindow>> windowsShownBefore;
    bool tookKeyboardBack = false;
    std::shared_ptr<RunningApplication> target;
};

} // namespace brindlo
