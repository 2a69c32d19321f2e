#include "BrindloPlatformX11/PSIMemoryPressureSource.hpp"

#include <QSocketNotifier>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace brindlo {

namespace {

// Unprivileged triggers need a window that is a multiple of two seconds.
constexpr char trigger[] = "some 150000 2000000";

} // namespace

PSIMemoryPressureSource::PSIMemoryPressureSource(const QString& path) {
    const QByteArray file = path.toLocal8Bit();
    descriptor = ::open(file.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    // The terminating NUL belongs to the trigger text.
    if (::write(descriptor, trigger, std::strlen(trigger) + 1) < 0) {
        ::close(descriptor);
        descriptor = -1;
        return;
    }
    // The kernel reports a fired trigger as an exceptional condition (POLLPRI).
    notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Exception);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
        if (handler) {
            handler();
        }
    });
}

PSIMemoryPressureSource::~PSIMemoryPressureSource() {
    notifier.reset();
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

void PSIMemoryPressureSource::setHandler(Handler handler) {
    this->handler = std::move(handler);
}

} // namespace brindlo
