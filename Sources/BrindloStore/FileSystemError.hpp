#pragma once

#include <QString>

#include <stdexcept>

namespace brindlo {

/// A failed file-system call, with the path and the system's reason in a text meant for people.
class FileSystemError final : public std::runtime_error {
public:
    /// `action` completes "Cannot …", e.g. "create the folder".
    FileSystemError(const QString& action, const QString& path, const QString& reason);
    /// The reason from errno.
    static FileSystemError fromErrno(const QString& action, const QString& path, int errorNumber);

    const QString& path() const { return filePath; }

private:
    QString filePath;
};

} // namespace brindlo
