#pragma once

#include "BrindloPlatform/FileManager.hpp"

#include <QHash>
#include <QStringList>

#include <optional>

namespace brindlo {

/// Files held in memory, with a Trash that may be told to fail. Each file set gets an identity
/// of its own, as a file written anew under the same name does.
class MemoryFileManager final : public FileManager {
public:
    ReadResult read(const QString& path, std::int64_t maxBytes) const override;
    TrashResult moveToTrash(const QString& path, const FileIdentity& expected) override;

    void setContents(const QString& path, const QByteArray& bytes);
    void remove(const QString& path) { files.remove(path); }
    bool exists(const QString& path) const { return files.contains(path); }
    /// The identity a read of the path gives; nothing when there is no such file.
    std::optional<FileIdentity> identity(const QString& path) const;
    /// The next moves to the Trash fail with this description; nothing lets them succeed again.
    void setTrashError(std::optional<QString> error) { trashError = std::move(error); }
    const QStringList& trashed() const { return trash; }

private:
    struct File {
        QByteArray bytes;
        FileIdentity identity;
    };

    QHash<QString, File> files;
    QStringList trash;
    std::optional<QString> trashError;
    std::uint64_t lastInode = 0;
};

} // namespace brindlo
