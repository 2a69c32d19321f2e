#include "BrindloPlatformX11/LocalFileManager.hpp"

#include <QFile>

#include <cerrno>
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

bool sameVersion(const struct stat& before, const struct stat& after) {
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

} // namespace

FileManager::ReadResult LocalFileManager::read(const QString& path, std::int64_t maxBytes) const {
    const QByteArray native = QFile::encodeName(path);
    // No link is followed, and opening a FIFO does not wait for a writer.
    const Descriptor file(
        ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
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
    if (::fstat(file.get(), &after) != 0 || !sameVersion(before, after)) {
        return ReadRefusal::unreadable;
    }
    return bytes;
}

std::optional<QString> LocalFileManager::moveToTrash(const QString& path) {
    // The Trash of a link's target may sit on another file system; only regular files move.
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0) {
        return qt_error_string(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("Not a regular file");
    }
    QFile file(path);
    if (!file.moveToTrash()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace brindlo
