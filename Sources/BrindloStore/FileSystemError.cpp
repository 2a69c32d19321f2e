/*
 * Builds the people-readable text of a failed file-system call and keeps the path apart for
 * `path()`.
 */
#include "BrindloStore/FileSystemError.hpp"

#include <system_error>

namespace brindlo {

// For example, action "create the folder", path "/d" and reason "R" give "Cannot create the folder
// “/d”: R".
FileSystemError::FileSystemError(const QString& action, const QString& path, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot %1 “%2”: %3").arg(action, path, reason).toStdString()),
      filePath(path) {}

FileSystemError FileSystemError::fromErrno(const QString& action, const QString& path,
                                           int errorNumber) {
    // Turns the errno value into words through the generic error category.
    return {action, path, QString::fromStdString(std::generic_category().message(errorNumber))};
}

} // namespace brindlo
