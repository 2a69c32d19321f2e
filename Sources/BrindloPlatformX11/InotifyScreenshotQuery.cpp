#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"

#include "BrindloCore/ImageCompleteness.hpp"
#include "BrindloPlatformX11/ScreenshotFileName.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlo {

namespace {

// IN_MODIFY tells that a file waiting to settle is being written again; IN_CREATE of a folder
// that a folder appeared inside.
constexpr std::uint32_t folderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t parentEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

Timestamp fromStatx(const struct statx_timestamp& time) {
    return {double(time.tv_sec) + double(time.tv_nsec) / 1e9};
}

/// The file's status without following a link; nothing when it is gone.
std::optional<struct stat> status(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

std::int64_t nanoseconds(const struct timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

/// Whether the regular file at the path starts and ends as a whole PNG or JPEG does; only its
/// first and last bytes are read.
bool endsWhole(const QString& path) {
    const int file = ::open(QFile::encodeName(path).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        return false;
    }
    struct stat info {};
    QByteArray head(8, '\0');
    QByteArray tail(ImageCompleteness::pngEndLength, '\0');
    bool read = false;
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= tail.size()) {
        read = ::pread(file, head.data(), size_t(head.size()), 0) == head.size() &&
               ::pread(file, tail.data(), size_t(tail.size()), info.st_size - tail.size()) ==
                   tail.size();
    }
    ::close(file);
    return read && ImageCompleteness::endsWhole(head, tail);
}

} // namespace

InotifyScreenshotQuery::InotifyScreenshotQuery(std::chrono::milliseconds settleTime,
                                               std::chrono::milliseconds incompleteRecheck)
    : settleTime(settleTime), incompleteRecheck(incompleteRecheck) {}

InotifyScreenshotQuery::~InotifyScreenshotQuery() {
    stop();
}

std::optional<Timestamp> InotifyScreenshotQuery::creationDate(const QString& path) {
    struct statx info {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME,
                &info) != 0) {
        return std::nullopt;
    }
    if ((info.stx_mask & STATX_BTIME) != 0) {
        return fromStatx(info.stx_btime);
    }
    if ((info.stx_mask & STATX_MTIME) != 0) {
        return fromStatx(info.stx_mtime);
    }
    return std::nullopt;
}

bool InotifyScreenshotQuery::start(const QString& scope, const Predicate& predicate) {
    const QString cleanScope = QDir::cleanPath(QDir(scope).absolutePath());
    const bool appeared = madeFolders.contains(cleanScope);
    stop();
    folder = cleanScope;
    matchesImages = predicate.captureTypes.contains(QStringLiteral("selection"));
    descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { readEvents(); });
    settleTimer = std::make_unique<QTimer>();
    settleTimer->setSingleShot(true);
    QObject::connect(settleTimer.get(), &QTimer::timeout, settleTimer.get(), [this] { settle(); });

    arm();
    if (folderWatch < 0 && parentWatch < 0) {
        stop();
        return false;
    }
    // The first gathering: what is in the folder already.
    if (folderWatch >= 0) {
        gather(appeared);
    }
    // Announced from the event loop, as a live query does, never from inside start().
    const int run = generation;
    QTimer::singleShot(0, notifier.get(), [this, run] {
        if (run == generation) {
            announce(onGatheringFinished);
        }
    });
    return true;
}

void InotifyScreenshotQuery::stop() {
    ++generation;
    notifier.reset();
    settleTimer.reset();
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    folderWatch = -1;
    parentWatch = -1;
    settling.clear();
    results.clear();
    updatePending = false;
    folderMovedIn = false;
    madeFolders.clear();
}

void InotifyScreenshotQuery::arm() {
    if (parentWatch >= 0) {
        ::inotify_rm_watch(descriptor, parentWatch);
        parentWatch = -1;
    }
    // A few rounds: a folder on the way may appear or go while the watches are set.
    for (int round = 0; round < 8 && folderWatch < 0; ++round) {
        folderWatch =
            ::inotify_add_watch(descriptor, QFile::encodeName(folder).constData(), folderEvents);
        if (folderWatch >= 0) {
            return;
        }
        QString parent = QFileInfo(folder).path();
        QString below = folder; // the folder on the way that the parent waits for
        while (!QFileInfo(parent).isDir() && parent != below) {
            below = parent;
            parent = QFileInfo(parent).path();
        }
        if (parent == below) {
            return; // nothing on the way exists, not even the root
        }
        parentWatch =
            ::inotify_add_watch(descriptor, QFile::encodeName(parent).constData(), parentEvents);
        if (parentWatch >= 0 && !QFileInfo(below).isDir()) {
            return; // set before the folder on the way appears: its creation will be seen
        }
        if (parentWatch >= 0) {
            ::inotify_rm_watch(descriptor, parentWatch);
            parentWatch = -1;
        }
    }
}

void InotifyScreenshotQuery::gather(bool appeared) {
    if (!matchesImages) {
        return;
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!ScreenshotFileName::matches(name)) {
            continue;
        }
        // A file may be half written: it waits as a new one does. In a folder just made, every
        // file is new and may still be being written.
        const QString path = QDir(folder).filePath(name);
        if (appeared || !endsWhole(path)) {
            noteWritten(name);
            settling[name].foundAtStart = !appeared;
        } else {
            add(path, true);
        }
    }
    if (!settling.isEmpty()) {
        settle();
    }
}

void InotifyScreenshotQuery::enableUpdates() {
    if (disabled > 0) {
        --disabled;
    }
    if (disabled == 0 && updatePending) {
        updatePending = false;
        const int run = generation;
        QTimer::singleShot(0, notifier.get(), [this, run] {
            if (run == generation) {
                announce(onUpdate);
            }
        });
    }
}

void InotifyScreenshotQuery::readEvents() {
    alignas(struct inotify_event) std::array<char, 16384> buffer{};
    bool foldersChanged = false;
    bool rearm = false;
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.data(), buffer.size());
        if (length <= 0) {
            break; // EAGAIN: drained
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event =
                reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->wd < 0) {
                continue; // the queue overflowed
            }
            if (event->wd == parentWatch) {
                rearm = true; // something on the way to the folder appeared, or went
                if ((event->mask & IN_ISDIR) != 0 && (event->mask & IN_MOVED_TO) != 0) {
                    folderMovedIn = true;
                }
                continue;
            }
            if (event->wd != folderWatch) {
                continue; // a watch given up on
            }
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
                // Gone, or moved where its name no longer leads: wait for the name again.
                ::inotify_rm_watch(descriptor, folderWatch);
                folderWatch = -1;
                settling.clear();
                rearm = true;
                foldersChanged = true;
                continue;
            }
            if ((event->mask & IN_ISDIR) != 0) {
                foldersChanged = foldersChanged || (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                if (event->len > 0) {
                    const QString made = QDir(folder).filePath(QFile::decodeName(event->name));
                    if ((event->mask & IN_CREATE) != 0) {
                        madeFolders.insert(made);
                    } else {
                        madeFolders.remove(made); // moved in, with what it held before
                    }
                }
                continue;
            }
            if (!matchesImages || event->len == 0 || (event->mask & IN_CREATE) != 0) {
                continue;
            }
            const QString name = QFile::decodeName(event->name);
            // Any other file, a tool's temporary one too, is never examined.
            if (!ScreenshotFileName::matches(name)) {
                continue;
            }
            if ((event->mask & IN_MODIFY) != 0) {
                noteModified(name);
                continue;
            }
            noteWritten(name);
        }
    }
    if (rearm) {
        arm();
        if (folderWatch >= 0) {
            // Made again, perhaps with screenshots already saved in it; moved in, with what it
            // held before.
            gather(!folderMovedIn);
            if (!folderMovedIn) {
                // Made with it, as `mkdir -p` makes Pictures/Screenshots: as new as it is.
                const QStringList inside =
                    QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
                for (const QString& name : inside) {
                    madeFolders.insert(QDir(folder).filePath(name));
                }
            }
            foldersChanged = true;
        }
        folderMovedIn = false; // only what these events made counts
    }
    settle();
    if (foldersChanged) {
        // From the event loop: the caller may well restart the query, and with it this notifier.
        const int run = generation;
        QTimer::singleShot(0, notifier.get(), [this, run] {
            if (run == generation) {
                announce(onFoldersChanged);
            }
        });
    }
}

void InotifyScreenshotQuery::noteWritten(const QString& name) {
    Settling& entry = settling[name];
    entry.due = QDeadlineTimer(settleTime);
    entry.lookedAgain = false;
    entry.foundAtStart = false;
    if (const std::optional<struct stat> info = status(QDir(folder).filePath(name))) {
        entry.size = info->st_size;
        entry.modified = nanoseconds(info->st_mtim);
    }
}

void InotifyScreenshotQuery::noteModified(const QString& name) {
    if (const auto found = settling.find(name); found != settling.end()) {
        found->due = QDeadlineTimer(settleTime);
        found->lookedAgain = false;
    }
}

void InotifyScreenshotQuery::settle() {
    bool changed = false;
    for (auto it = settling.begin(); it != settling.end();) {
        if (!it->due.hasExpired()) {
            ++it;
            continue;
        }
        const QString path = QDir(folder).filePath(it.key());
        const std::optional<struct stat> info = status(path);
        if (!info || !S_ISREG(info->st_mode)) {
            it = settling.erase(it); // gone, or replaced by a link, a FIFO or a folder
            continue;
        }
        if (info->st_size != it->size || nanoseconds(info->st_mtim) != it->modified) {
            // Still being written: wait for it to hold still.
            it->size = info->st_size;
            it->modified = nanoseconds(info->st_mtim);
            it->due = QDeadlineTimer(settleTime);
            ++it;
            continue;
        }
        if (!endsWhole(path)) {
            // Its writer may come back for the rest: looked at once more after a pause, then
            // only when it changes.
            it->due = it->lookedAgain ? QDeadlineTimer(QDeadlineTimer::Forever)
                                      : QDeadlineTimer(incompleteRecheck);
            it->lookedAgain = true;
            ++it;
            continue;
        }
        const bool foundAtStart = it->foundAtStart;
        it = settling.erase(it);
        add(path, foundAtStart);
        changed = true;
    }
    std::optional<qint64> wait;
    for (const Settling& entry : std::as_const(settling)) {
        if (!entry.due.isForever()) {
            wait = std::min(wait.value_or(entry.due.remainingTime()), entry.due.remainingTime());
        }
    }
    if (wait && settleTimer) {
        settleTimer->start(int(std::max<qint64>(*wait, 0)));
    }
    if (changed) {
        announceChange();
    }
}

void InotifyScreenshotQuery::add(const QString& path, bool foundAtStart) {
    // Only regular files: a link may lead anywhere, and a FIFO or a device would block a read.
    const std::optional<struct stat> info = status(path);
    if (!info || !S_ISREG(info->st_mode)) {
        return;
    }
    Result entry{path, creationDate(path),
                 FileIdentity{std::uint64_t(info->st_dev), std::uint64_t(info->st_ino),
                              std::int64_t(info->st_size), nanoseconds(info->st_mtim)},
                 foundAtStart};
    // A file written again keeps one entry, with its latest dates and identity.
    for (Result& existing : results) {
        if (existing.path == path) {
            existing = entry;
            return;
        }
    }
    results.append(std::move(entry));
}

void InotifyScreenshotQuery::announceChange() {
    if (disabled > 0) {
        updatePending = true;
        return;
    }
    announce(onUpdate);
}

void InotifyScreenshotQuery::announce(const std::function<void()>& callback) {
    if (descriptor >= 0 && callback) {
        const auto call = callback;
        call();
    }
}

} // namespace brindlo
