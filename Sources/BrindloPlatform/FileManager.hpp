#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace brindlo {

/// Reads files up to a size and moves files to the Trash.
class FileManager {
public:
    /// Why a file was not read.
    enum class ReadRefusal {
        unreadable,      // missing, not permitted, or changed while it was read
        notARegularFile, // a link, a folder, a FIFO or a device: never opened for reading
        tooLarge,        // more bytes than allowed: nothing was read
    };
    using ReadResult = std::variant<QByteArray, ReadRefusal>;

    FileManager() = default;
    virtual ~FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    /// The bytes of the regular file at the path, without following a link, when it holds at
    /// most `maxBytes`; never reads more than that.
    virtual ReadResult read(const QString& path, std::int64_t maxBytes) const = 0;
    /// Moves the regular file at the path (not what a link points to) to the Trash; the system's
    /// description of the failure, or nothing.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;
};

} // namespace brindlo
