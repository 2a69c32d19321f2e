#pragma once

#include "BrindloPlatform/FileManager.hpp"

#include <QHash>
#include <QStringList>

namespace brindlo {

/// Files held in memory, with a Trash that may be told to fail.
class MemoryFileManager final : public FileManager {
public:
    ReadResult read(const QString& path, std::int64_t maxBytes) const override;
    std::optional<QString> moveToTrash(const QString& path) override;

    void setContents(const QString& path, const QByteArray& bytes) { files.insert(path, bytes); }
    void remove(const QString& path) { files.remove(path); }
    bool exists(const QString& path) const { return files.contains(path); }
    /// The next moves to the Trash fail with this description; nothing lets them succeed again.
    void setTrashError(std::optional<QString> error) { trashError = std::move(error); }
    const QStringList& trashed() const { return trash; }

private:
    QHash<QString, QByteArray> files;
    QStringList trash;
    std::optional<QString> trashError;
};

} // namespace brindlo
