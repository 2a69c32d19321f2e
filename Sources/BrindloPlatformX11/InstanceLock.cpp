#include "BrindloPlatformX11/InstanceLock.hpp"

#include <QDir>
#include <QFile>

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

} // namespace

std::optional<QString> InstanceLock::runtimeFolder(QString* error) {
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray session = "/run/user/" + uid;
    if (isPrivateFolder(session)) {
        return QFile::decodeName(session);
    }
    const QByteArray fallback = "/tmp/brindlo-" + uid;
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
        }
        return std::nullopt;
    }
    // Another user may have made it first, or left it open: the lock would not be ours.
    if (!isPrivateFolder(fallback)) {
        if (error) {
            *error = QFile::decodeName(fallback) + QStringLiteral(" is not this user's alone");
        }
        return std::nullopt;
    }
    return QFile::decodeName(fallback);
}

QString InstanceLock::instanceName(const QString& display) {
    QString name = QStringLiteral("dev.brindlo.Brindlo");
    const qsizetype colon = display.lastIndexOf(u':');
    if (colon < 0) {
        return name;
    }
    QString host = display.left(colon);
    if (host == QLatin1String("unix")) {
        host.clear();
    }
    // The screen does not matter: one Brindlo serves every screen of a display.
    const QString number = display.mid(colon + 1).section(u'.', 0, 0);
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
