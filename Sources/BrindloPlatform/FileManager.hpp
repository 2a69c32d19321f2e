#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindlo {

/// Reads whole files and moves files to the Trash.
class FileManager {
public:
    FileManager() = default;
    virtual ~FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    /// The file's bytes; nothing when it cannot be read.
    virtual std::optional<QByteArray> contents(const QString& path) const = 0;
    /// Moves the file to the Trash; the system's description of the failure, or nothing.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;
};

} // namespace brindlo
