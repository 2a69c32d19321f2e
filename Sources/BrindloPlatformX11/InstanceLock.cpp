#include "BrindloPlatformX11/InstanceLock.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brindlo {

QString InstanceLock::defaultPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("dev.brindlo.Brindlo.lock"));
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
