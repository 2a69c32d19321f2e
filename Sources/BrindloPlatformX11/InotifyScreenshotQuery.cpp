#include "BrindloPlatformX11/InotifyScreenshotQuery.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlo {

namespace {

bool isImageFile(const QString& path) {
    static const QMimeDatabase database;
    return database.mimeTypeForFile(path).name().startsWith(QLatin1StringView("image/"));
}

Timestamp fromStatx(const struct statx_timestamp& time) {
    return {double(time.tv_sec) + double(time.tv_nsec) / 1e9};
}

} // namespace

InotifyScreenshotQuery::InotifyScreenshotQuery() = default;

InotifyScreenshotQuery::~InotifyScreenshotQuery() {
    stop();
}

std::optional<Timestamp> InotifyScreenshotQuery::creationDate(const QString& path) {
    struct statx info {};
    const QByteArray native = QFile::encodeName(path);
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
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
    if (::inotify_add_watch(descriptor, native.constData(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        ::close(descriptor);
        descriptor = -1;
        return false;
    }
    notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { readEvents(); });

    // The first gathering: what is in the folder already.
    if (matchesImages) {
        const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& entry : entries) {
            add(entry.absoluteFilePath());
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
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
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
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(descriptor, buffer.data(), buffer.size());
        if (length <= 0) {
            break; // EAGAIN: drained
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event =
                reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->len == 0 || (event->mask & IN_ISDIR) != 0) {
                continue;
            }
            const QString name = QFile::decodeName(event->name);
            if (matchesImages) {
                add(QDir(folder).filePath(name));
                changed = true;
            }
        }
    }
    if (!changed) {
        return;
    }
    if (disabled > 0) {
        updatePending = true;
        return;
    }
    announce(onUpdate);
}

void InotifyScreenshotQuery::add(const QString& path) {
    // Only regular files: opening a FIFO or a device named like an image would block.
    if (!QFileInfo(path).isFile() || !isImageFile(path)) {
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

void InotifyScreenshotQuery::announce(const std::function<void()>& callback) {
    if (descriptor >= 0 && callback) {
        const auto call = callback;
        call();
    }
}

} // namespace brindlo
