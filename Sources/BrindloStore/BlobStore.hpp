#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace brindlo {

/// Owner-only files for large payload bytes: "blobs/<payload id>.blob" under the data folder.
/// Paths given and returned are relative to the data folder, with "/" as the only separator.
class BlobStore final {
public:
    static constexpr const char* folderName = "blobs";

    explicit BlobStore(QString root);

    const QString& root() const { return rootPath; }

    /// Makes the data folder and its "blobs" folder exist at 0700 (also when they were wider);
    /// throws FileSystemError.
    void prepare() const;

    /// Writes the bytes atomically to the payload's file at 0600 and returns its relative path;
    /// throws FileSystemError.
    QString write(const QByteArray& bytes, const QUuid& payloadID) const;

    /// Writes the bytes to a new owner-only file of the blob folder with a name of its own and
    /// returns that file's relative path; the payload's own file is not touched. Throws
    /// FileSystemError, leaving nothing behind.
    QString stage(const QByteArray& bytes, const QUuid& payloadID) const;
    /// Moves a staged file to the payload's own path in one step, replacing any file there, and
    /// returns that path. Throws FileSystemError.
    QString publish(const QString& stagedPath, const QUuid& payloadID) const;

    /// Throws StoreError::blobUnavailable with `relativePath` when the file cannot be read.
    QByteArray read(const QString& relativePath) const;

    /// Removes every entry of "blobs" whose relative path is not referenced and returns how many
    /// there were, failed removals included. Never follows a link: a linked entry goes itself,
    /// and a "blobs" that is a link is not listed. Throws FileSystemError when the folder cannot
    /// be listed.
    std::int64_t removeOrphans(const QSet<QString>& referenced) const;

    /// The file's path for a relative path of the form this store writes, "blobs/" and one file
    /// name; nothing for any other (paths come from database rows and callers, and must not
    /// reach the database or anything outside the blob folder).
    std::optional<QString> absolutePath(const QString& relativePath) const;
    static QString relativePath(const QUuid& payloadID);

private:
    QString rootPath;
};

} // namespace brindlo
