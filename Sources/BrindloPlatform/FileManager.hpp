#pragma once

#include "BrindloPlatform/FileIdentity.hpp"

#include <QByteArray>
#include <QString>

#include <cstdint>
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
    /// A file's bytes, and which file and version they were read from.
    struct Contents {
        QByteArray bytes;
        FileIdentity identity;
        friend bool operator==(const Contents&, const Contents&) = default;
    };
    using ReadResult = std::variant<Contents, ReadRefusal>;

    struct Trashed {
        friend bool operator==(const Trashed&, const Trashed&) = default;
    };
    /// The path names another file, or another version of it, than the one expected: left alone.
    struct Replaced {
        friend bool operator==(const Replaced&, const Replaced&) = default;
    };
    struct TrashFailed {
        QString reason; // the system's description
        friend bool operator==(const TrashFailed&, const TrashFailed&) = default;
    };
    using TrashResult = std::variant<Trashed, Replaced, TrashFailed>;

    FileManager() = default;
    virtual ~FileManager() = default;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    /// The bytes of the regular file at the path, without following a link, when it holds at
    /// most `maxBytes`; never reads more than that.
    virtual ReadResult read(const QString& path, std::int64_t maxBytes) const = 0;
    /// Moves the regular file at the path (not what a link points to) to the Trash, only while the
    /// path still names the file and version `expected` (as a read gave it).
    virtual TrashResult moveToTrash(const QString& path, const FileIdentity& expected) = 0;
};

} // namespace brindlo
