#include "BrindloPlatformX11/X11Workspace.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11RunningApplication.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>

namespace brindlo {

namespace {

// A desktop-file id as a window announces it: the bare id, or at times a file name or path.
QString desktopFileID(QString announced) {
    if (announced.contains(u'/')) {
        announced = QFileInfo(announced).fileName();
    }
    if (announced.endsWith(QLatin1String(".desktop"))) {
        announced.chop(8);
    }
    return announced;
}

} // namespace

X11Workspace::X11Workspace()
    : connectsItself(qtX11Connection() != nullptr), folders(DesktopEntryIndex::standardFolders()) {}

X11Workspace::X11Workspace(xcb_connection_t* connection, QStringList applicationFolders)
    : given(connection), folders(std::move(applicationFolders)) {}

X11Workspace::~X11Workspace() {
    if (connectsItself && connected && connected->connection) {
        xcb_disconnect(connected->connection);
    }
}

X11Workspace::Display X11Workspace::displayOver(xcb_connection_t* connection) {
    Display display;
    if (!connection || xcb_connection_has_error(connection)) {
        return display;
    }
    display.connection = connection;
    if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data) {
        display.root = screen->root;
    }
    // One round trip for the three.
    const auto [active, gtk, kde] = X11WindowProperty::atoms(
        connection, {"_NET_ACTIVE_WINDOW", "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"});
    display.netActiveWindow = active;
    display.gtkApplicationID = gtk;
    display.kdeDesktopFile = kde;
    return display;
}

const X11Workspace::Display* X11Workspace::display() const {
    if (!connected) {
        if (given) {
            connected = displayOver(given);
        } else if (connectsItself) {
            // Qt's display: $DISPLAY, its first screen is the one whose root is asked.
            xcb_connection_t* own = xcb_connect(nullptr, nullptr);
            connected = displayOver(own);
            if (!connected->connection) {
                // A failed connection is released all the same.
                xcb_disconnect(own);
            }
        } else {
            return nullptr;
        }
    }
    return connected->connection && connected->root != XCB_WINDOW_NONE ? &*connected : nullptr;
}

std::shared_ptr<RunningApplication> X11Workspace::frontmostApplication() const {
    const Display* const display = this->display();
    if (!display) {
        return nullptr;
    }
    // No EWMH window manager, or the desktop itself in front: no application is.
    const std::optional<xcb_window_t> active =
        X11WindowProperty::window(display->connection, display->root, display->netActiveWindow);
    if (!active || *active == XCB_WINDOW_NONE) {
        return nullptr;
    }
    Identity identity = identify(*display, *active);
    // Raised over Qt's connection, in order with what Qt does to its own windows meanwhile.
    // Atoms and windows are the server's, the same on every connection.
    xcb_connection_t* const raisesOver = connectsItself ? qtX11Connection() : display->connection;
    return std::make_shared<X11RunningApplication>(
        raisesOver, display->root, *active, display->netActiveWindow,
        std::move(identity.bundleIdentifier), std::move(identity.name));
}

X11Workspace::Identity X11Workspace::identify(const Display& display, xcb_window_t window) const {
    xcb_connection_t* const connection = display.connection;
    // The three questions go out together: one round trip, not three, while a copy waits.
    const xcb_get_property_cookie_t askedClass =
        X11WindowProperty::ask(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const xcb_get_property_cookie_t askedGtk =
        X11WindowProperty::ask(connection, window, display.gtkApplicationID);
    const xcb_get_property_cookie_t askedKde =
        X11WindowProperty::ask(connection, window, display.kdeDesktopFile);
    // WM_CLASS holds the instance and the class, each ended by a NUL.
    QString windowClass;
    QString instance;
    if (const std::optional<QByteArray> wmClass =
            X11WindowProperty::take(connection, askedClass, XCB_ATOM_STRING)) {
        const QList<QByteArray> parts = wmClass->split('\0');
        instance = QString::fromLatin1(parts.value(0));
        windowClass = QString::fromLatin1(parts.value(1));
    }
    const std::optional<QString> announcedGtk = X11WindowProperty::takeText(connection, askedGtk);
    const std::optional<QString> announcedKde = X11WindowProperty::takeText(connection, askedKde);

    std::optional<QString> id;
    for (const std::optional<QString>& announced : {announcedGtk, announcedKde}) {
        if (announced) {
            if (QString candidate = desktopFileID(*announced); !candidate.isEmpty()) {
                id = entries().idMatching(candidate).value_or(std::move(candidate));
                break;
            }
        }
    }
    // The id an application chooser stores is an entry's id: name the window by an entry
    // wherever one matches what it says.
    for (const auto& find :
         {&DesktopEntryIndex::idForWindowClass, &DesktopEntryIndex::idMatching}) {
        for (const QString* name : {&windowClass, &instance}) {
            if (!id && !name->isEmpty()) {
                id = (entries().*find)(*name);
            }
        }
    }
    if (!id && !windowClass.isEmpty()) {
        id = windowClass;
    }

    Identity identity{id, std::nullopt};
    if (id) {
        if (const DesktopEntry* entry = entries().entry(*id)) {
            identity.name = entry->localizedName(QLocale::system().name());
        }
    }
    if (!identity.name && !windowClass.isEmpty()) {
        identity.name = windowClass;
    }
    return identity;
}

const DesktopEntryIndex& X11Workspace::entries() const {
    if (!index) {
        index = DesktopEntryIndex::build(folders);
    }
    return *index;
}

} // namespace brindlo
