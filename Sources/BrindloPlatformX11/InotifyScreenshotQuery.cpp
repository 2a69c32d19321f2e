#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"

#include "BrindloPlatformX11/ScreenshotFileName.hpp"

#include <QDir>
#include <QFile>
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

} // namespace

InotifyScreenshotQuery::InotifyScreenshotQuery(std::chrono::milliseconds settleTime)
    : settleTime(settleTime) {}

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
    stop();
    folder = scope;
    matchesImages = predicate.captureTypes.contains(QStringLiteral("selection"));
    descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const QByteArray native = QFile::encodeName(folder);
    // IN_MODIFY tells that a file waiting to settle is being written again.
    if (::inotify_add_watch(descriptor, native.constData(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_ONLYDIR) < 0) {
        ::close(descriptor);
        descriptor = -1;
        return false;
    }
    notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { readEvents(); });
    settleTimer = std::make_unique<QTimer>();
    settleTimer->setSingleShot(true);
    QObject::connect(settleTimer.get(), &QTimer::timeout, settleTimer.get(), [this] { settle(); });

    // The first gathering: what is in the folder already.
    if (matchesImages) {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks);
        for (const QString& name : names) {
            if (ScreenshotFileName::matches(name)) {
                add(QDir(folder).filePath(name));
            }
        }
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
    settling.clear();
    results.clear();
    updatePending = false;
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
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.data(), buffer.size());
        if (length <= 0) {
            break; // EAGAIN: drained
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event =
                reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            if (!matchesImages || event->len == 0 || (event->mask & IN_ISDIR) != 0) {
                continue;
            }
            const QString name = QFile::decodeName(event->name);
            // Any other file, a tool's temporary one too, is never examined.
            if (!ScreenshotFileName::matches(name)) {
                continue;
            }
            if ((event->mask & IN_MODIFY) != 0) {
                if (const auto found = settling.find(name); found != settling.end()) {
                    found->due = QDeadlineTimer(settleTime);
                }
                continue;
            }
            noteWritten(name);
        }
    }
    settle();
}

void InotifyScreenshotQuery::noteWritten(const QString& name) {
    Settling& entry = settling[name];
    entry.due = QDeadlineTimer(settleTime);
    if (const std::optional<struct stat> info = status(QDir(folder).filePath(name))) {
        entry.size = info->st_size;
        entry.modified = nanoseconds(info->st_mtim);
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
        it = settling.erase(it);
        add(path);
        changed = true;
    }
    if (!settling.isEmpty() && settleTimer) {
        qint64 wait = settleTime.count();
        for (const Settling& entry : std::as_const(settling)) {
            wait = std::min(wait, entry.due.remainingTime());
        }
        settleTimer->start(int(std::max<qint64>(wait, 0)));
    }
    if (changed) {
        announceChange();
    }
}

void InotifyScreenshotQuery::add(const QString& path) {
    // Only regular files: a link may lead anywhere, and a FIFO or a device would block a read.
    const std::optional<struct stat> info = status(path);
    if (!info || !S_ISREG(info->st_mode)) {
        return;
    }
    Result entry{path, creationDate(path)};
    // A file written again keeps one entry, with its latest dates.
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
