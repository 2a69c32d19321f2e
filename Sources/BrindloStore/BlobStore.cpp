#include "BrindloStore/BlobStore.hpp"

#include "BrindloCore/StoreError.hpp"
#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/FileSystemError.hpp"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace brindlo {

namespace {

constexpr mode_t ownerOnlyFolder = 0700;
constexpr mode_t ownerOnlyFile = 0600;

struct DirectoryClose {
    void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryClose>;

bool exists(const QByteArray& path) {
    struct stat status {};
    return ::stat(path.constData(), &status) == 0;
}

void setMode(const QString& path, mode_t mode) {
    if (::chmod(QFile::encodeName(path).constData(), mode) != 0) {
        throw FileSystemError::fromErrno("set the permissions of", path, errno);
    }
}

// Creates the folder and its missing parents, each owner-only.
void createFolder(const QString& path) {
    QStringList missing;
    for (QString folder = path; !folder.isEmpty() && !exists(QFile::encodeName(folder));) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), ownerOnlyFolder) != 0 &&
            errno != EEXIST) {
            throw FileSystemError::fromErrno("create the folder", folder, errno);
        }
        setMode(folder, ownerOnlyFolder); // mkdir's mode passes through the umask
    }
}

} // namespace

BlobStore::BlobStore(QString root) : rootPath(std::move(root)) {}

void BlobStore::prepare() const {
    for (const QString& folder : {rootPath, rootPath + '/' + folderName}) {
        if (exists(QFile::encodeName(folder))) {
            setMode(folder, ownerOnlyFolder);
        } else {
            createFolder(folder);
        }
    }
}

QString BlobStore::write(const QByteArray& bytes, const QUuid& payloadID) const {
    const QString relative = relativePath(payloadID);
    const QString path = *absolutePath(relative);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileSystemError("write the file", path, file.errorString());
    }
    setMode(path, ownerOnlyFile);
    return relative;
}

QByteArray BlobStore::read(const QString& relativePath) const {
    const auto path = absolutePath(relativePath);
    if (!path) {
        throw StoreError::blobUnavailable(relativePath);
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StoreError::blobUnavailable(relativePath);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw StoreError::blobUnavailable(relativePath);
    }
    return bytes;
}

std::int64_t BlobStore::removeOrphans(const QSet<QString>& referenced) const {
    const QString folder = rootPath + '/' + folderName;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    if (!exists(encodedFolder)) {
        return 0;
    }
    const Directory directory(::opendir(encodedFolder.constData()));
    if (!directory) {
        throw FileSystemError::fromErrno("list the folder", folder, errno);
    }
    QList<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            if (errno != 0) {
                throw FileSystemError::fromErrno("list the folder", folder, errno);
            }
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(name);
        }
    }

    std::int64_t count = 0;
    for (const QByteArray& name : std::as_const(names)) {
        if (referenced.contains(QString::fromLatin1(folderName) + '/' + QFile::decodeName(name))) {
            continue;
        }
        std::error_code ignored; // an entry that cannot go is still counted
        std::filesystem::remove_all(
            std::filesystem::path((encodedFolder + '/' + name).toStdString()), ignored);
        ++count;
    }
    return count;
}

std::optional<QString> BlobStore::absolutePath(const QString& relativePath) const {
    const bool escapes = relativePath.isEmpty() || relativePath.startsWith(u'/') ||
                         relativePath.split(u'/').contains(QStringLiteral(".."));
    if (escapes) {
        return std::nullopt;
    }
    return rootPath + '/' + relativePath;
}

QString BlobStore::relativePath(const QUuid& payloadID) {
    return QString::fromLatin1(folderName) + '/' + Uuid::canonicalText(payloadID) + ".blob";
}

} // namespace brindlo
