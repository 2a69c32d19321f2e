/*
 * Carries one request over a local stream socket between a second start of the program and the
 * running one. The listening side is built by listen(), which binds under a staged name, makes the
 * file owner-only, and renames it into place. Its constructor then hands each readable moment to
 * acceptPending(), which passes every waiting client to serve(). serve() checks the peer's user
 * and the number of live connections, then reads up to one byte past the request and either
 * answers and emits settingsRequested() or closes. requestSettings() is the sending side: it keeps
 * connecting until the deadline, checks the listener's user, sends the request and waits for the
 * confirmation.
 */
#include "BrindloPlatformX11/InstanceChannel.hpp"

#include "BrindloPlatformX11/X11Log.hpp"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace brindlo {

namespace {

// The whole protocol: the client sends exactly these bytes and the server accepts nothing else,
// with no extra byte after the newline.
const QByteArray request = QByteArrayLiteral("open-settings\n");
const QByteArray confirmation = QByteArrayLiteral("ok\n");
// A client that says nothing in this time is let go.
constexpr std::chrono::seconds idleLimit(2);
// Connections served at once; more are closed as they come. Each one held costs a descriptor.
constexpr int connectionLimit = 16;
// Out of descriptors, the waiting connection is taken again after this pause instead of at once
// and for ever.
constexpr std::chrono::milliseconds acceptPause(100);
constexpr int backlog = 50;

// Reads errno when called, so it has to run before any other call that might change errno.
QString systemError(const char* what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

// The user the process at the other end of a local socket runs as.
std::optional<uid_t> peerUser(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // Credentials that cannot be read, or come back short, give nothing; callers compare that
    // nothing with getuid(), so such a peer is refused.
    if (descriptor < 0 ||
        ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

std::optional<sockaddr_un> socketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path filling all of sun_path is refused, so the zero-initialised address always keeps a
    // terminating zero byte.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return address;
}

// Closes its descriptor when it goes.
class Descriptor final {
public:
    explicit Descriptor(int descriptor) : descriptor(descriptor) {}
    ~Descriptor() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return descriptor; }
    // Hands ownership to the caller; the destructor then sees -1 and closes nothing.
    int release() { return std::exchange(descriptor, -1); }

private:
    int descriptor;
};

// Waits for `events` on `descriptor` until the deadline; false when it passed first.
bool await(int descriptor, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const qint64 left = deadline.remainingTime(); // -1: no deadline
        // Each poll waits at most 60 s and the loop repeats. For example, with 90 s left it waits
        // 60 s, then up to 30 s more.
        const int ready = ::poll(&entry, 1, left < 0 ? -1 : int(std::min<qint64>(left, 60000)));
        if (ready > 0) {
            return true;
        }
        // An interrupted poll is retried; any other failure counts as not ready.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // A capped wait that ran out before the deadline loops again.
        if (ready == 0 && deadline.hasExpired()) {
            return false;
        }
    }
}

// One connection being served: closed with it.
class Connection final : public QObject {
public:
    Connection(int descriptor, QObject* parent)
        : QObject(parent), descriptor(descriptor),
          readable(qintptr(descriptor), QSocketNotifier::Read) {}
    // The notifier is disabled before the close, so it never watches a closed descriptor number.
    ~Connection() override {
        readable.setEnabled(false);
        ::close(descriptor);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const int descriptor;
    QSocketNotifier readable;
    QByteArray received;
};

} // namespace

InstanceChannel::InstanceChannel(int listening, QByteArray path)
    : listening(listening), path(std::move(path)),
      incoming(std::make_unique<QSocketNotifier>(qintptr(listening), QSocketNotifier::Read)) {
    // Each time the listening socket becomes readable, acceptPending() takes every waiting
    // connection.
    connect(incoming.get(), &QSocketNotifier::activated, this, &InstanceChannel::acceptPending);
}

InstanceChannel::~InstanceChannel() {
    // The connections still served close with the object, after this.
    incoming->setEnabled(false);
    ::close(listening);
    ::unlink(path.constData());
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const QString& path, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    const QByteArray file = QFile::encodeName(path);
    // Made under another name and renamed into place once only this user may use it.
    const QByteArray staged = file + ".new";
    const std::optional<sockaddr_un> address = socketAddress(staged);
    // Both the final name and the staged name must fit in a socket address.
    if (!socketAddress(file) || !address) {
        return fail(path + QStringLiteral(": the path is too long for a local socket"));
    }
    // Non-blocking, so the accept loop ends with EAGAIN instead of blocking the main thread.
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return fail(systemError("socket"));
    }
    ::unlink(staged.constData());
    // Binding creates the socket file at the staged name. The unlink just before it clears a
    // leftover from an earlier failed attempt, which would otherwise make bind fail.
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        return fail(path + u' ' + systemError("bind"));
    }
    // Records the first call that failed. The message is built before the unlink, so it keeps that
    // call's errno.
    const char* step = nullptr;
    if (::chmod(staged.constData(), S_IRUSR | S_IWUSR) != 0) {
        step = "chmod";
    } else if (::listen(socket.get(), backlog) != 0) {
        step = "listen";
    } else if (::rename(staged.constData(), file.constData()) != 0) {
        // rename replaces whatever sits at the final path, such as an ended run's socket, in one
        // step.
        step = "rename";
    }
    if (step) {
        const QString why = path + u' ' + systemError(step);
        ::unlink(staged.constData());
        return fail(why);
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(socket.release(), file));
}

void InstanceChannel::acceptPending() {
    // Accepts until the backlog is empty; EAGAIN then ends the loop.
    for (;;) {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client >= 0) {
            serve(client);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        // The waiting connection would make the notifier fire again at once. It is paused for
        // acceptPause (100 ms) and then re-enabled.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            qCWarning(x11Log, "the instance socket cannot take a connection now: %s",
                      std::strerror(errno));
            incoming->setEnabled(false);
            QTimer::singleShot(acceptPause, this, [this] { incoming->setEnabled(true); });
        }
        // EAGAIN and any other error wait for the next activation.
        return;
    }
}

void InstanceChannel::serve(int client) {
    // An unreadable peer logs -1 as its user.
    if (const std::optional<uid_t> user = peerUser(client); user != ::getuid()) {
        qCWarning(x11Log, "refused a connection to the instance socket from user %lld",
                  user ? static_cast<long long>(*user) : -1LL);
        ::close(client);
        return;
    }
    // served counts live connections, so a 17th connection at once is closed. overflowing keeps
    // the warning to one per run of overflows, until a connection is accepted again.
    if (served >= connectionLimit) {
        if (!overflowing) {
            qCWarning(x11Log,
                      "more than %d connections to the instance socket at once: closing the "
                      "excess",
                      connectionLimit);
        }
        overflowing = true;
        ::close(client);
        return;
    }
    ++served;
    overflowing = false;
    auto* connection = new Connection(client, this);
    // Every way a connection ends goes through its deletion, so this keeps served exact.
    connect(connection, &QObject::destroyed, this, [this] { --served; });
    // The timer belongs to the connection and dies with it. It fires 2 s after the accept even if
    // part of the request has arrived.
    QTimer::singleShot(idleLimit, connection, [connection] {
        qCDebug(x11Log, "closed an instance connection that sent nothing");
        connection->readable.setEnabled(false);
        connection->deleteLater();
    });
    connect(&connection->readable, &QSocketNotifier::activated, connection, [this, connection] {
        // Nothing but the one request, read no further than one byte past its length.
        std::array<char, 64> bytes{};
        // Asks for at most the request's length plus one. A fresh connection asks for 15 bytes;
        // after 10 received it asks for 5. One byte past the request is enough to reveal trailing
        // data.
        const std::size_t wanted =
            std::min(bytes.size(), std::size_t(request.size() + 1 - connection->received.size()));
        const ssize_t count = ::recv(connection->descriptor, bytes.data(), wanted, 0);
        // A wakeup with nothing to read, or an interrupted read, waits for the next one.
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        const auto close = [connection] {
            connection->readable.setEnabled(false);
            connection->deleteLater();
        };
        // Zero means the peer closed; a negative count is a read error.
        if (count <= 0) {
            close();
            return;
        }
        connection->received.append(bytes.data(), qsizetype(count));
        const QByteArray& received = connection->received;
        // What arrived must be a prefix of the request and no longer than it, so
        // "open-settings\nx" is refused.
        if (!request.startsWith(received.left(request.size())) ||
            received.size() > request.size()) {
            qCWarning(x11Log, "refused an instance connection that sent something other "
                              "than a request for the settings");
            close();
            return;
        }
        // Only part of the request has come: wait for more.
        if (received.size() < request.size()) {
            return;
        }
        // A few bytes into an empty socket: they go at once.
        [[maybe_unused]] const ssize_t sent =
            ::send(connection->descriptor, confirmation.constData(),
                   std::size_t(confirmation.size()), MSG_NOSIGNAL);
        // deleteLater keeps the connection alive until control returns to the event loop, past the
        // emit below.
        close();
        qCDebug(x11Log, "a second start asked for the settings window");
        emit settingsRequested();
    });
}

bool InstanceChannel::requestSettings(const QString& path, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    const std::optional<sockaddr_un> address = socketAddress(QFile::encodeName(path));
    if (!address) {
        return false;
    }
    // The running Brindlo may have replaced an ended run's socket a moment ago, or close a
    // connection while it is busy with too many: ask again until the time is up.
    for (;; QThread::msleep(50)) {
        const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (socket.get() < 0) {
            return false;
        }
        // Refused, missing or with a full backlog: not listening yet, or busy.
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                      sizeof *address) != 0) {
            if (deadline.hasExpired()) {
                return false;
            }
            continue;
        }
        // A listener of another user gets no request and no retry.
        if (peerUser(socket.get()) != ::getuid()) {
            return false;
        }
        if (!await(socket.get(), POLLOUT, deadline) ||
            ::send(socket.get(), request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) !=
                request.size()) {
            if (deadline.hasExpired()) {
                return false;
            }
            continue;
        }
        QByteArray answer;
        // Reads until the confirmation's length is reached, the peer closes, or the deadline
        // passes.
        while (answer.size() < confirmation.size() && await(socket.get(), POLLIN, deadline)) {
            std::array<char, 8> bytes{};
            const ssize_t count =
                ::recv(socket.get(), bytes.data(),
                       std::min(bytes.size(), std::size_t(confirmation.size() - answer.size())), 0);
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            answer.append(bytes.data(), qsizetype(count));
        }
        if (answer == confirmation) {
            return true;
        }
        // An empty answer, as from a connection closed for overflow, is tried again. Any wrong or
        // partial answer ends at once.
        if (deadline.hasExpired() || !answer.isEmpty()) {
            return false;
        }
    }
}

} // namespace brindlo
