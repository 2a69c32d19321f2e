/*
 * Watches the tray selection of the DISPLAY's screen through XFixes and posts a callback on each
 * change of owner. The Filter constructor sets everything up: it confirms the XFixes version,
 * selects selection events on the root window and installs itself as Qt's native event filter. If
 * any step fails, it returns before installing the filter, so the callback never runs.
 * `nativeEventFilter` picks out SelectionNotify events for the tray atom. X11TrayWatch only owns
 * the Filter; destroying it removes the filter.
 */
#include "BrindloPlatformX11/X11TrayWatch.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11TrayPanel.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace brindlo {

class X11TrayWatch::Filter final : public QAbstractNativeEventFilter {
public:
    explicit Filter(std::function<void()> changed) : changed(std::move(changed)) {
        xcb_connection_t* connection = qtX11Connection();
        if (!connection) {
            return;
        }
        const xcb_query_extension_reply_t* xfixes =
            xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present) {
            return;
        }
        // Selection input is refused until the client said which version it speaks; Qt has, on
        // its connection, but saying it again costs one round trip.
        const XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
        tray = X11TrayPanel::selection(connection);
        if (!version || tray == XCB_ATOM_NONE) {
            return;
        }
        // XFixes event codes are numbered from the extension's first_event, which the server
        // assigns per connection.
        notifyEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        // The root window of the connection's first screen.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_xfixes_select_selection_input(
            connection, root, tray,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // Flushes so the request reaches the server now instead of waiting for Qt's next request.
        xcb_flush(connection);
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->installNativeEventFilter(this);
        }
    }
    // Removal is required because the application would otherwise keep calling a destroyed filter.
    ~Filter() override {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The high bit marks events sent with SendEvent; masking it off lets those match too.
        if ((event->response_type & 0x7f) != notifyEvent) {
            return false;
        }
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == tray) {
            // Qt docks its icon, or forgets the tray, from the same change: let it go first.
            QTimer::singleShot(0, &context, changed);
        }
        // Returns false so that Qt still handles every event itself.
        return false;
    }

private:
    std::function<void()> changed;
    // Gives the queued calls a receiver whose lifetime is the Filter's.
    QObject context;
    xcb_atom_t tray = XCB_ATOM_NONE;
    // None until the selection is watched: no event type is 0.
    std::uint8_t notifyEvent = 0;
};

X11TrayWatch::X11TrayWatch(std::function<void()> changed)
    : filter(std::make_unique<Filter>(std::move(changed))) {}

X11TrayWatch::~X11TrayWatch() = default;

} // namespace brindlo
