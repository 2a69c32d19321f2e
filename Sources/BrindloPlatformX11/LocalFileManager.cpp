#include "BrindloPlatformX11/LocalFileManager.hpp"

#include <QFile>
#include <QFileInfo>

namespace brindlo {

std::optional<QByteArray> LocalFileManager::contents(const QString& path) const {
    // A FIFO or a device would block the read, or never end it.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> LocalFileManager::moveToTrash(const QString& path) {
    QFile file(path);
    if (!file.moveToTrash()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace brindlo
