#include "BrindloPlatformX11/X11TrayArrival.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11TrayPanel.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb.h>

namespace brindlo {

class X11TrayArrival::Filter final : public QAbstractNativeEventFilter {
public:
    explicit Filter(std::function<void()> arrived) : arrived(std::move(arrived)) {
        // Qt listens to the root window's structure events, where the announcement goes.
        if (xcb_connection_t* connection = qtX11Connection()) {
            manager = X11WindowProperty::atom(connection, "MANAGER");
            tray = X11TrayPanel::selection(connection);
        }
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->installNativeEventFilter(this);
        }
    }
    ~Filter() override {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || manager == XCB_ATOM_NONE) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* announcement = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (announcement->type == manager && announcement->format == 32 &&
            announcement->data.data32[1] == tray) {
            // Qt docks its icon from the same message: let it go first.
            QTimer::singleShot(0, &context, arrived);
        }
        return false;
    }

private:
    std::function<void()> arrived;
    QObject context;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t tray = XCB_ATOM_NONE;
};

X11TrayArrival::X11TrayArrival(std::function<void()> arrived)
    : filter(std::make_unique<Filter>(std::move(arrived))) {}

X11TrayArrival::~X11TrayArrival() = default;

} // namespace brindlo
