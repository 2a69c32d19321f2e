#include "BrindloPlatformX11/InstanceLock.hpp"

#include "BrindloPlatformX11/X11Log.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlo {

namespace {

// A folder (not a link to one) owned by this user that nobody else may enter.
bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The host part of a display name names this machine: the X server is the local one.
bool isLocalHost(const QString& host) {
    if (host.isEmpty() || host == QLatin1String("unix") || host == QLatin1String("localhost") ||
        host.startsWith(QLatin1String("localhost."))) {
        return true;
    }
    // An address literal: the loopback network, in IPv4 or IPv6 form.
    const QByteArray latin = host.toLatin1();
    if (in_addr v4{}; ::inet_aton(latin.constData(), &v4) != 0) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    if (in6_addr v6{}; ::inet_pton(AF_INET6, latin.constData(), &v6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            return v6.s6_addr[12] == 127;
        }
        return IN6_IS_ADDR_LOOPBACK(&v6);
    }
    const QString own = QSysInfo::machineHostName().toLower();
    return !own.isEmpty() &&
           (host == own || host == own.section(u'.', 0, 0) || own == host.section(u'.', 0, 0));
}

const char* const channelPropertyName = "_BRINDLO_INSTANCE_SOCKET";
const char* const windowName = "Brindlo";
constexpr std::uint32_t maxChannelBytes = 4096;

// The time of the next change of a property of `window`, as Qt's event loop brings it: Qt's
// connection reads events on a thread of its own, so they cannot be waited for here directly.
class ServerTime final : public QAbstractNativeEventFilter {
public:
    explicit ServerTime(xcb_window_t window) : window(window) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->installNativeEventFilter(this);
        }
    }
    ~ServerTime() override {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
        }
    }
    ServerTime(const ServerTime&) = delete;
    ServerTime& operator=(const ServerTime&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || time) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
            return false;
        }
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != window) {
            return false;
        }
        time = notify->time;
        loop.quit();
        return true;
    }

    // The time, or CurrentTime when it did not come in `timeout`; the claim is made under a
    // grab, where that still gives one owner.
    xcb_timestamp_t wait(std::chrono::milliseconds timeout) {
        if (!time) {
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(timeout);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!time) {
            qCWarning(x11Log, "the X server sent no time for the instance selection");
        }
        return time.value_or(XCB_CURRENT_TIME);
    }

private:
    const xcb_window_t window;
    QEventLoop loop;
    std::optional<xcb_timestamp_t> time;
};

} // namespace

std::optional<QString> InstanceLock::runtimeFolder(QString* error) {
    const QByteArray session = "/run/user/" + QByteArray::number(::getuid());
    if (isPrivateFolder(session)) {
        return QFile::decodeName(session);
    }
    // Not $XDG_RUNTIME_DIR: a start from an environment with another one, or none, would miss
    // the running Brindlo and start a second on the same server and history.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) {
        setError(error, QStringLiteral("there is no private runtime folder and no cache folder"));
        return std::nullopt;
    }
    const QString folder = QDir(cache).filePath(QStringLiteral("brindlo"));
    QDir().mkpath(cache);
    if (!makePrivateFolder(folder, error)) {
        return std::nullopt;
    }
    return folder;
}

bool InstanceLock::makePrivateFolder(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, path + QStringLiteral(": ") + systemError(errno));
        return false;
    }
    // Looked at through a descriptor, so that what is checked is what gets repaired.
    const int descriptor =
        ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        const int code = errno;
        setError(error, code == ELOOP || code == ENOTDIR
                            ? path + QStringLiteral(" is not a folder")
                            : path + QStringLiteral(": ") + systemError(code));
        return false;
    }
    struct stat info {};
    bool usable = ::fstat(descriptor, &info) == 0;
    if (!usable) {
        setError(error, path + QStringLiteral(": ") + systemError(errno));
    } else if (info.st_uid != ::getuid()) {
        // Somebody else made it first: whatever is in it would not be ours.
        setError(error, path + QStringLiteral(" belongs to another user"));
        usable = false;
    } else if ((info.st_mode & 077) != 0) {
        usable = ::fchmod(descriptor, 0700) == 0;
        if (usable) {
            qCWarning(x11Log, "made the instance folder private again (it was mode %o)",
                      unsigned(info.st_mode & 0777));
        } else {
            setError(error, path + QStringLiteral(": ") + systemError(errno));
        }
    }
    ::close(descriptor);
    return usable;
}

QString InstanceLock::instanceName(const QString& display) {
    QString name = QStringLiteral("dev.brindlo.Brindlo");
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon < 0) {
        return name;
    }
    QString host = display.left(colon).toLower();
    // "tcp/host:0", "inet6/host:0", "unix/host:0": the transport does not change the server.
    if (const qsizetype slash = host.indexOf(u'/'); slash >= 0) {
        const QString transport = host.left(slash);
        if (transport == QLatin1String("unix") || transport == QLatin1String("local")) {
            host.clear();
        } else if (transport == QLatin1String("tcp") || transport == QLatin1String("inet") ||
                   transport == QLatin1String("inet6")) {
            host = host.mid(slash + 1);
        }
    }
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    if (isLocalHost(host)) {
        host.clear();
    }
    // The screen does not matter: one Brindlo serves every screen of a server.
    QString number = display.mid(colon + 1).section(u'.', 0, 0);
    bool isNumber = false;
    if (const uint value = number.toUInt(&isNumber); isNumber) {
        number = QString::number(value);
    }
    QString suffix = host.isEmpty() ? number : host + u'_' + number;
    for (QChar& c : suffix) {
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f) {
            c = u'_';
        }
    }
    return name + u'-' + suffix;
}

std::optional<QString> InstanceLock::socketPath(QString* error) {
    const std::optional<QString> folder = runtimeFolder(error);
    if (!folder) {
        return std::nullopt;
    }
    return QDir(*folder).filePath(instanceName(qEnvironmentVariable("DISPLAY")) +
                                  QStringLiteral(".socket"));
}

QByteArray InstanceLock::selectionName() {
    return "_BRINDLO_INSTANCE_U" + QByteArray::number(qulonglong(::getuid()));
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(xcb_connection_t* connection,
                                                    xcb_window_t* owner, QString* error) {
    if (owner) {
        *owner = XCB_WINDOW_NONE;
    }
    if (!connection || xcb_connection_has_error(connection)) {
        setError(error, QStringLiteral("there is no X server to ask"));
        return nullptr;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) {
        setError(error, QStringLiteral("the X server has no screen"));
        return nullptr;
    }
    const QByteArray selectionText = selectionName();
    const xcb_intern_atom_cookie_t askedSelection =
        X11WindowProperty::askAtom(connection, selectionText.constData());
    const xcb_intern_atom_cookie_t askedChannel =
        X11WindowProperty::askAtom(connection, channelPropertyName);
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Its name is set with the atoms asked: the change's notification carries the server time
    // the selection is claimed with, in the same round trip.
    ServerTime time(window);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, std::uint32_t(std::strlen(windowName)), windowName);
    xcb_flush(connection);
    const xcb_atom_t selection = X11WindowProperty::takeAtom(connection, askedSelection);
    const xcb_atom_t channelProperty = X11WindowProperty::takeAtom(connection, askedChannel);
    const xcb_timestamp_t claimTime = time.wait(std::chrono::seconds(2));
    const auto fail = [&](const QString& why) {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
        setError(error, why);
        return nullptr;
    };
    if (selection == XCB_ATOM_NONE || channelProperty == XCB_ATOM_NONE) {
        return fail(QStringLiteral("the X server did not name the instance selection"));
    }

    // Looked at and taken under a grab: two starts at once cannot both see it free and take it
    // one after the other.
    xcb_grab_server(connection);
    XcbReply<xcb_get_selection_owner_reply_t> current(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!current || current->owner != XCB_WINDOW_NONE) {
        xcb_ungrab_server(connection);
        if (owner && current) {
            *owner = current->owner;
        }
        return fail(current ? QStringLiteral("Brindlo is already running")
                            : QStringLiteral("the X server did not answer"));
    }
    xcb_set_selection_owner(connection, window, selection, claimTime);
    const xcb_get_selection_owner_cookie_t askedAgain =
        xcb_get_selection_owner(connection, selection);
    xcb_ungrab_server(connection);
    // A time older than the selection's last change is ignored by the server.
    current.reset(xcb_get_selection_owner_reply(connection, askedAgain, nullptr));
    if (!current || current->owner != window) {
        if (owner && current) {
            *owner = current->owner;
        }
        return fail(QStringLiteral("the instance selection could not be taken"));
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(connection, window, channelProperty));
}

InstanceLock::Channel InstanceLock::channelOf(xcb_connection_t* connection, xcb_window_t owner,
                                              std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    if (!connection || owner == XCB_WINDOW_NONE) {
        return {Channel::Kind::gone, {}};
    }
    const xcb_atom_t property = X11WindowProperty::atom(connection, channelPropertyName);
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    for (;; QThread::msleep(20)) {
        xcb_generic_error_t* failure = nullptr;
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, owner, property, XCB_ATOM_STRING,
                                                    0, maxChannelBytes / 4),
                                   &failure));
        const XcbReply<xcb_generic_error_t> error(failure);
        if (error || !reply) {
            // The window went with its owner.
            return {Channel::Kind::gone, {}};
        }
        if (reply->type == XCB_ATOM_STRING && reply->format == 8 && reply->bytes_after == 0) {
            const int length = xcb_get_property_value_length(reply.get());
            if (length == 0) {
                return {Channel::Kind::unreachable, {}};
            }
            return {Channel::Kind::listening,
                    QFile::decodeName(QByteArray(
                        static_cast<const char*>(xcb_get_property_value(reply.get())), length))};
        }
        // Not yet published: the owner is still starting.
        if (deadline.hasExpired()) {
            return {};
        }
    }
}

void InstanceLock::publishChannel(const QString& socketPath) {
    const QByteArray path = QFile::encodeName(socketPath);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, channelProperty, XCB_ATOM_STRING,
                        8, std::uint32_t(path.size()), path.constData());
    xcb_flush(connection);
}

InstanceLock::~InstanceLock() {
    if (!xcb_connection_has_error(connection)) {
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }
}

} // namespace brindlo
