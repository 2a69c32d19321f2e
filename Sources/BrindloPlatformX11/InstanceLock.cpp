#include "BrindloPlatformX11/InstanceLock.hpp"

#include "BrindloPlatformX11/X11Log.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

std::optional<QString> InstanceLock::defaultPath(QString* error) {
    const std::optional<QString> folder = runtimeFolder(error);
    if (!folder) {
        return std::nullopt;
    }
    return QDir(*folder).filePath(instanceName(qEnvironmentVariable("DISPLAY")) +
                                  QStringLiteral(".lock"));
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const int descriptor = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (error) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
        }
        return nullptr;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(descriptor);
        if (error) {
            *error = code == EWOULDBLOCK ? QStringLiteral("Brindlo is already running")
                                         : QString::fromLocal8Bit(std::strerror(code));
        }
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(descriptor));
}

InstanceLock::~InstanceLock() {
    ::close(descriptor);
}

} // namespace brindlo
