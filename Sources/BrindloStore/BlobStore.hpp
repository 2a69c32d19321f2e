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

    /// Throws StoreError::blobUnavailable with `relativePath` when the file cannot be read.
    QByteArray read(const QString& relativePath) const;

    /// Removes every entry of "blobs" whose relative path is not referenced and returns how many
    /// there were, failed removals included. Throws FileSystemError when the folder cannot be
    /// listed.
    std::int64_t removeOrphans(const QSet<QString>& referenced) const;

    /// The file's path, or nothing when the relative path would leave the data folder (absolute,
    /// empty, or with a ".." segment): paths come from database rows and callers.
    std::optional<QString> absolutePath(const QString& relativePath) const;
    static QString relativePath(const QUuid& payloadID);

private:
    QString rootPath;
};

} // namespace brindlo
