#pragma once

#include "BrindloPlatform/ClipboardHandover.hpp"

#include <xcb/xcb.h>

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace brindlo {

/// The desktop's clipboard manager on X11: owns the CLIPBOARD_MANAGER selection, where it is
/// free, on a connection of its own, and answers the SAVE_TARGETS conversion a program asks for
/// as it quits (Qt and GTK programs do) once the request handler says whether the copy is kept;
/// a handler that has not answered in `answerTime` counts as a no. Takes the selection from no
/// other manager, and stops when another takes it. Main thread only.
class X11ClipboardManager final : public ClipboardHandover {
public:
    explicit X11ClipboardManager(
        std::chrono::milliseconds answerTime = std::chrono::milliseconds(3000));
    ~X11ClipboardManager() override;

    bool isActive() const override { return active; }

private:
    struct Request {
        xcb_window_t requestor;
        xcb_atom_t selection;
        xcb_atom_t target;
        xcb_atom_t property;
        xcb_timestamp_t time;
    };

    xcb_timestamp_t serverTime();
    /// Gives the selection up, once the server has taken note of it.
    void giveUp();
    void drain();
    void handleRequest(const Request& asked);
    void reply(const Request& asked, bool success);

    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t managerSelection = XCB_ATOM_NONE;
    xcb_atom_t saveTargets = XCB_ATOM_NONE;
    xcb_atom_t targets = XCB_ATOM_NONE;
    xcb_atom_t timestamp = XCB_ATOM_NONE;
    xcb_atom_t nullAtom = XCB_ATOM_NONE;
    xcb_atom_t timeProperty = XCB_ATOM_NONE;
    xcb_timestamp_t acquired = XCB_CURRENT_TIME;
    bool active = false;
    std::chrono::milliseconds answerTime;
    std::unique_ptr<QSocketNotifier> notifier;
    /// Answers given after this manager is gone reach nobody; timers die with it too.
    std::unique_ptr<QObject> context;
    std::shared_ptr<X11ClipboardManager*> self;
};

} // namespace brindlo
