/*
 * Keeps payload bytes as owner-only files in a "blobs" folder under a root folder. Each file is
 * written through a staged temporary file that is synced and then renamed over the payload's path,
 * so a reader finds either the old file or the new one, never a partial one. prepare has to run
 * first so that both folders exist at 0700. write combines stage and publish and removes the
 * staged file when publishing fails. Paths from outside go through absolutePath, and removeOrphans
 * sweeps unreferenced entries through open descriptors without following links.
 */
#include "BrindloStore/BlobStore.hpp"

#include "BrindloCore/StoreError.hpp"
#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/FileSystemError.hpp"
#include "BrindloStore/StoreLog.hpp"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace brindlo {

namespace {

// These modes are applied with chmod after creation as well, so the result does not depend on the
// process umask.
constexpr mode_t ownerOnlyFolder = 0700;
constexpr mode_t ownerOnlyFile = 0600;

// The deleter for fdopendir results: closedir also closes the descriptor that fdopendir took over.
struct DirectoryClose {
    void operator()(DIR* directory) const { closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryClose>;

// stat follows links, so a link to an existing target counts as existing and a dangling link does
// not.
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
    // Walks up from the path and collects the ancestors that are missing, outermost first. For
    // example, "/a/b/c" with only "/a" present gives ["/a/b", "/a/b/c"].
    QStringList missing;
    for (QString folder = path; !folder.isEmpty() && !exists(QFile::encodeName(folder));) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // At the top of the path QFileInfo returns the folder itself ("/" or "."), and without
        // this check the loop would never end.
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        // EEXIST is tolerated when the folder appeared after the check above; its mode is still
        // set below.
        if (::mkdir(QFile::encodeName(folder).constData(), ownerOnlyFolder) != 0 &&
            errno != EEXIST) {
            throw FileSystemError::fromErrno("create the folder", folder, errno);
        }
        setMode(folder, ownerOnlyFolder); // mkdir's mode passes through the umask
    }
}

// The names in a folder, without "." and ".."; nothing (with errno set) when listing fails.
std::optional<QList<QByteArray>> entryNames(DIR* directory) {
    QList<QByteArray> names;
    for (;;) {
        // readdir returns null both at the end and on an error, and only a nonzero errno tells the
        // two apart.
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            if (errno != 0) {
                return std::nullopt;
            }
            return names;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(name);
        }
    }
}

// Removes an entry of the folder open as `parent`, a folder with everything in it, relative to
// open descriptors so that no link is followed on the way. Failures are ignored.
void removeEntry(int parent, const QByteArray& name, int depth = 0) {
    constexpr int deepest = 64;
    // Unlinking with no flag removes a file or a link itself. EISDIR or EPERM suggests a folder,
    // which is descended into. Any other error, or a depth of 64, leaves the entry in place.
    if (::unlinkat(parent, name.constData(), 0) == 0 || (errno != EISDIR && errno != EPERM) ||
        depth >= deepest) {
        return;
    }
    // O_NOFOLLOW makes the open fail if the entry is a link, so a link is never entered.
    const int descriptor =
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    const Directory folder(::fdopendir(descriptor));
    // When fdopendir fails the descriptor is still owned here; on success the Directory closes it.
    if (!folder) {
        ::close(descriptor);
        return;
    }
    // If listing fails, the folder removal below is still tried, and it fails harmlessly when the
    // folder is not empty.
    if (const auto names = entryNames(folder.get())) {
        for (const QByteArray& inner : *names) {
            // Children are removed relative to the opened folder's descriptor, not to a path that
            // could be swapped in the meantime.
            removeEntry(::dirfd(folder.get()), inner, depth + 1);
        }
    }
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

} // namespace

BlobStore::BlobStore(QString root) : rootPath(std::move(root)) {}

void BlobStore::prepare() const {
    // The root comes before "blobs" so that the inner folder is made last. A folder that already
    // exists is narrowed to 0700 even if it was wider.
    for (const QString& folder : {rootPath, rootPath + '/' + folderName}) {
        if (exists(QFile::encodeName(folder))) {
            setMode(folder, ownerOnlyFolder);
        } else {
            createFolder(folder);
        }
    }
}

QString BlobStore::write(const QByteArray& bytes, const QUuid& payloadID) const {
    const QString staged = stage(bytes, payloadID);
    // When publishing fails, the staged file is removed so that nothing is left behind. Its path
    // is relative, hence the root prefix.
    try {
        return publish(staged, payloadID);
    } catch (...) {
        QFile::remove(rootPath + '/' + staged);
        throw;
    }
}

QString BlobStore::stage(const QByteArray& bytes, const QUuid& payloadID) const {
    // Beside the payload's file, so that moving it there is a rename within one folder.
    QTemporaryFile file(rootPath + '/' + relativePath(payloadID) + ".XXXXXX");
    // The file has to outlive this object so that it can be renamed. Cleanup on failure is done by
    // hand instead.
    file.setAutoRemove(false);
    if (!file.open()) {
        // The template is named because no file name exists yet.
        throw FileSystemError("write the file", file.fileTemplate(), file.errorString());
    }
    const QString path = file.fileName();
    // Closes and deletes the partial file and returns the error for the caller to throw, so every
    // failure below leaves nothing behind.
    const auto fail = [&](const QString& reason) {
        file.close();
        QFile::remove(path);
        return FileSystemError("write the file", path, reason);
    };
    // A short write or a failed flush counts as failure. The flush moves Qt's buffer to the
    // descriptor before fdatasync.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw fail(file.errorString());
    }
    if (::fdatasync(file.handle()) != 0) { // the bytes are on disk before a row names them
        throw fail(QString::fromStdString(std::generic_category().message(errno)));
    }
    file.close();
    try {
        setMode(path, ownerOnlyFile);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    // The result is relative, such as "blobs/<id>.blob." followed by the six characters
    // QTemporaryFile chose.
    return QString::fromLatin1(folderName) + '/' + QFileInfo(path).fileName();
}

QString BlobStore::publish(const QString& stagedPath, const QUuid& payloadID) const {
    const QString relative = relativePath(payloadID);
    const auto from = absolutePath(stagedPath);
    // The target comes from relativePath and is dereferenced without a check. The staged path,
    // which comes from callers, is checked below.
    const QString to = *absolutePath(relative);
    if (!from) {
        // A staged path that is not of the form "blobs/<name>" is refused with EINVAL.
        throw FileSystemError::fromErrno("move the file", stagedPath, EINVAL);
    }
    // Both paths are in the same folder, so rename replaces any existing file in one step.
    if (::rename(QFile::encodeName(*from).constData(), QFile::encodeName(to).constData()) != 0) {
        throw FileSystemError::fromErrno("move the file", *from, errno);
    }
    return relative;
}

QByteArray BlobStore::read(const QString& relativePath) const {
    const auto path = absolutePath(relativePath);
    if (!path) {
        // The message leaves the path out. The thrown error carries it.
        qCWarning(storeLog).noquote() << "a stored item names a file outside its folder";
        throw StoreError::blobUnavailable(relativePath);
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(storeLog).noquote()
            << "cannot open the stored file" << relativePath << "-" << file.errorString();
        throw StoreError::blobUnavailable(relativePath);
    }
    QByteArray bytes = file.readAll();
    // A failed readAll can return partial bytes, so the device's error state is checked
    // separately.
    if (file.error() != QFileDevice::NoError) {
        qCWarning(storeLog).noquote()
            << "cannot read the stored file" << relativePath << "-" << file.errorString();
        throw StoreError::blobUnavailable(relativePath);
    }
    return bytes;
}

std::int64_t BlobStore::removeOrphans(const QSet<QString>& referenced) const {
    const QString folder = rootPath + '/' + folderName;
    const QByteArray encodedFolder = QFile::encodeName(folder);
    struct stat status {};
    // A missing folder means nothing to sweep. lstat does not follow links, so a link in place of
    // "blobs" passes this check and then makes the open below fail with a thrown error.
    if (::lstat(encodedFolder.constData(), &status) != 0) {
        return 0;
    }
    // A link in place of the folder is not followed: what it points at is not ours to sweep.
    const int descriptor =
        ::open(encodedFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        throw FileSystemError::fromErrno("list the folder", folder, errno);
    }
    const Directory directory(::fdopendir(descriptor));
    if (!directory) {
        // errno is saved before close can change it.
        const int error = errno;
        ::close(descriptor);
        throw FileSystemError::fromErrno("list the folder", folder, error);
    }
    // The whole listing is collected before anything is removed, so removals cannot disturb
    // readdir.
    const std::optional<QList<QByteArray>> names = entryNames(directory.get());
    if (!names) {
        throw FileSystemError::fromErrno("list the folder", folder, errno);
    }

    std::int64_t count = 0;
    for (const QByteArray& name : *names) {
        // Names are compared in the relative form, such as "blobs/X.blob". A staged file that is
        // not in the set is swept too, so the set must name every file that is to stay.
        if (referenced.contains(QString::fromLatin1(folderName) + '/' + QFile::decodeName(name))) {
            continue;
        }
        removeEntry(::dirfd(directory.get()), name); // an entry that cannot go is still counted
        ++count;
    }
    return count;
}

// "blobs/a.blob" becomes root + "/blobs/a.blob". "other/a", "blobs/", "blobs/..", "blobs/a/b" and
// "blobs/../x" all give nothing.
std::optional<QString> BlobStore::absolutePath(const QString& relativePath) const {
    const QString prefix = QString::fromLatin1(folderName) + '/';
    if (!relativePath.startsWith(prefix)) {
        return std::nullopt;
    }
    const QStringView name = QStringView(relativePath).mid(prefix.size());
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
        name.contains(QChar(0))) {
        return std::nullopt;
    }
    return rootPath + '/' + relativePath;
}

QString BlobStore::relativePath(const QUuid& payloadID) {
    return QString::fromLatin1(folderName) + '/' + Uuid::canonicalText(payloadID) + ".blob";
}

} // namespace brindlo
