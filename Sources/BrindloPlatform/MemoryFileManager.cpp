#include "BrindloPlatform/MemoryFileManager.hpp"

namespace brindlo {

FileManager::ReadResult MemoryFileManager::read(const QString& path, std::int64_t maxBytes) const {
    const auto found = files.constFind(path);
    if (found == files.cend()) {
        return ReadRefusal::unreadable;
    }
    if (found->size() > maxBytes) {
        return ReadRefusal::tooLarge;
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
