#include "BrindloPlatformX11/LocalFileManager.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlo {

namespace {

/// Closes the descriptor when the read ends, whichever way.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

FileIdentity identityOf(const struct stat& info) {
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

int openWithoutFollowing(const QString& path) {
    // Opening a FIFO does not wait for a writer.
    return ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

FileManager::TrashFailed failure(int error) {
    return {qt_error_string(error)};
}

/// A folder of the Trash: made private when missing; an existing one must be a folder, not a link.
bool makeFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

/// The Trash for a file on the given device: the home Trash when it sits on that device, else
/// the `.Trash-<uid>` folder at the top of the file's own mount, so the move stays a rename.
std::optional<QString> trashFor(const QString& path, dev_t device) {
    QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty()) {
        home = QDir::home().filePath(QStringLiteral(".local/share"));
    }
    if (!QDir().mkpath(home)) {
        return std::nullopt;
    }
    const QString homeTrash = QDir(home).filePath(QStringLiteral("Trash"));
    struct stat info {};
    if (::stat(QFile::encodeName(home).constData(), &info) == 0 && info.st_dev == device) {
        return homeTrash;
    }
    const QString top = QStorageInfo(QFileInfo(path).absolutePath()).rootPath();
    if (top.isEmpty()) {
        return std::nullopt;
    }
    const QString mountTrash = QDir(top).filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    if (!makeFolder(mountTrash)) {
        return std::nullopt;
    }
    if (::lstat(QFile::encodeName(mountTrash).constData(), &info) != 0 ||
        info.st_uid != ::getuid()) {
        errno = EACCES;
        return std::nullopt;
    }
    return mountTrash;
}

/// Writes the whole text and flushes it to the disk; false with errno set when any step fails.
bool writeDurably(int descriptor, const QByteArray& text) {
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t wrote =
            ::write(descriptor, text.constData() + done, size_t(text.size() - done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += wrote;
    }
    return ::fsync(descriptor) == 0;
}

void syncFolder(const QString& path) {
    const Descriptor folder(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
}

/// The name the file takes in the Trash: its own, or with a number when that is taken.
QString trashName(const QFileInfo& file, int attempt) {
    if (attempt == 0) {
        return file.fileName();
    }
    const QString suffix = file.suffix();
    const QString base = suffix.isEmpty() ? file.fileName() : file.completeBaseName();
    return suffix.isEmpty() ? QStringLiteral("%1 %2").arg(base).arg(attempt + 1)
                            : QStringLiteral("%1 %2.%3").arg(base).arg(attempt + 1).arg(suffix);
}

} // namespace

FileManager::ReadResult LocalFileManager::read(const QString& path, std::int64_t maxBytes) const {
    const Descriptor file(openWithoutFollowing(path));
    if (file.get() < 0) {
        return errno == ELOOP ? ReadRefusal::notARegularFile : ReadRefusal::unreadable;
    }
    struct stat before {};
    if (::fstat(file.get(), &before) != 0) {
        return ReadRefusal::unreadable;
    }
    if (!S_ISREG(before.st_mode)) {
        return ReadRefusal::notARegularFile;
    }
    if (before.st_size > maxBytes) {
        return ReadRefusal::tooLarge;
    }
    QByteArray bytes(qsizetype(before.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return ReadRefusal::unreadable; // an error, or the file shrank
        }
        done += got;
    }
    // A file written to while it was read is not taken half-old, half-new.
    struct stat after {};
    if (::fstat(file.get(), &after) != 0 || identityOf(before) != identityOf(after)) {
        return ReadRefusal::unreadable;
    }
    return Contents{bytes, identityOf(before)};
}

FileManager::TrashResult LocalFileManager::moveToTrash(const QString& path,
                                                       const FileIdentity& expected) {
    // The freedesktop Trash: the record of where the file was is written and on the disk before
    // the file moves, so a full disk never leaves a trashed file that cannot be put back.
    const QFileInfo file(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    struct stat info {};
    if (::lstat(QFile::encodeName(file.filePath()).constData(), &info) != 0) {
        return failure(errno);
    }
    if (identityOf(info) != expected) {
        return Replaced{}; // a link put in its place too
    }
    // The Trash of a link's target may sit on another file system; only regular files move.
    if (!S_ISREG(info.st_mode)) {
        return TrashFailed{QStringLiteral("Not a regular file")};
    }
    const std::optional<QString> trash = trashFor(file.filePath(), info.st_dev);
    const QString infoFolder = trash ? QDir(*trash).filePath(QStringLiteral("info")) : QString();
    const QString filesFolder = trash ? QDir(*trash).filePath(QStringLiteral("files")) : QString();
    if (!trash || !makeFolder(*trash) || !makeFolder(infoFolder) || !makeFolder(filesFolder)) {
        return failure(errno);
    }
    const QByteArray record =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(file.filePath(), "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() +
        "\n";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = trashName(file, attempt);
        const QString recordPath = QDir(infoFolder).filePath(name + QStringLiteral(".trashinfo"));
        const QString target = QDir(filesFolder).filePath(name);
        const QByteArray nativeRecord = QFile::encodeName(recordPath);
        // O_EXCL claims the name against another program trashing a file of the same name.
        const int descriptor = ::open(nativeRecord.constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return failure(errno);
        }
        const bool written = writeDurably(descriptor, record);
        const int writeError = errno;
        const bool closed = ::close(descriptor) == 0;
        const int closeError = errno;
        if (!written || !closed) {
            ::unlink(nativeRecord.constData());
            return failure(written ? closeError : writeError);
        }
        syncFolder(infoFolder);
        // Right before the move: the path must still name the file that was read.
        const Descriptor current(openWithoutFollowing(file.filePath()));
        struct stat now {};
        if (current.get() < 0 || ::fstat(current.get(), &now) != 0) {
            const int error = errno;
            ::unlink(nativeRecord.constData());
            if (error == ELOOP) {
                return Replaced{}; // a link took its place
            }
            return failure(error);
        }
        if (!S_ISREG(now.st_mode) || identityOf(now) != expected) {
            ::unlink(nativeRecord.constData());
            return Replaced{};
        }
        const QByteArray from = QFile::encodeName(file.filePath());
        const QByteArray to = QFile::encodeName(target);
        int moved =
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) { // a file system without it
            struct stat taken {};
            moved = ::lstat(to.constData(), &taken) == 0
                        ? (errno = EEXIST, -1)
                        : ::rename(from.constData(), to.constData());
        }
        if (moved != 0) {
            const int error = errno;
            ::unlink(nativeRecord.constData());
            if (error == EEXIST) {
                continue; // a file without a record holds the name
            }
            return failure(error);
        }
        return Trashed{};
    }
    return failure(EEXIST);
}

} // namespace brindlo
