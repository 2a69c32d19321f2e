/*
 * Stands in for a disk by keeping a path-to-bytes-and-identity hash that acts as a FileManager.
 * setContents gives every write a fresh identity. read checks presence and then size. moveToTrash
 * checks the expected identity before the configured error, then removes the file and records its
 * path.
 */
#include "BrindloPlatform/MemoryFileManager.hpp"

namespace brindlo {

FileManager::ReadResult MemoryFileManager::read(const QString& path, std::int64_t maxBytes) const {
    const auto found = files.constFind(path);
    if (found == files.cend()) {
        return ReadRefusal::unreadable;
    }
    // A file exactly maxBytes long is read; one byte more is tooLarge.
    if (found->bytes.size() > maxBytes) {
        return ReadRefusal::tooLarge;
    }
    return Contents{found->bytes, found->identity};
}

FileManager::TrashResult MemoryFileManager::moveToTrash(const QString& path,
                                                        const FileIdentity& expected) {
    const auto found = files.constFind(path);
    // Replaced wins over a set trash error; a missing path is not Replaced but falls through to a
    // failure.
    if (found != files.cend() && found->identity != expected) {
        return Replaced{};
    }
    if (trashError) {
        return TrashFailed{*trashError};
    }
    if (found == files.cend()) {
        return TrashFailed{QStringLiteral("No such file or directory")};
    }
    files.erase(found);
    trash.append(path);
    return Trashed{};
}

void MemoryFileManager::setContents(const QString& path, const QByteArray& bytes) {
    // Two writes to one path give inodes 1 and 2 with matching modified times, so an identity read
    // before the second write makes moveToTrash answer Replaced.
    ++lastInode;
    files.insert(path, {bytes, {1, lastInode, bytes.size(), std::int64_t(lastInode)}});
}

std::optional<FileIdentity> MemoryFileManager::identity(const QString& path) const {
    const auto found = files.constFind(path);
    if (found == files.cend()) {
        return std::nullopt;
    }
    return found->identity;
}

} // namespace brindlo
