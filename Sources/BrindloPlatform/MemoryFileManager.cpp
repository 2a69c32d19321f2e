#include "BrindloPlatform/MemoryFileManager.hpp"

namespace brindlo {

std::optional<QByteArray> MemoryFileManager::contents(const QString& path) const {
    const auto found = files.constFind(path);
    if (found == files.cend()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<QString> MemoryFileManager::moveToTrash(const QString& path) {
    if (trashError) {
        return trashError;
    }
    if (!files.remove(path)) {
        return QStringLiteral("No such file or directory");
    }
    trash.append(path);
    return std::nullopt;
}

} // namespace brindlo
