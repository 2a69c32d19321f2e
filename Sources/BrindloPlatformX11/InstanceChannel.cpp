#include "BrindloPlatformX11/InstanceChannel.hpp"

#include "BrindloPlatformX11/X11Log.hpp"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace brindlo {

namespace {

const QByteArray request = QByteArrayLiteral("open-settings\n");
const QByteArray confirmation = QByteArrayLiteral("ok\n");
// A client that says nothing in this time is let go.
constexpr std::chrono::seconds idleLimit(2);
// Connections served at once; more are closed as they come. Each one held costs a descriptor, and
// the server stops listening for good once it cannot accept for want of one.
constexpr int connectionLimit = 16;

// The user the process at the other end of a local socket runs as.
std::optional<uid_t> peerUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool isSameUser(qintptr descriptor) {
    return peerUser(descriptor) == ::getuid();
}

} // namespace

QString InstanceChannel::pathFor(const QString& lockPath) {
    QString path = lockPath;
    if (path.endsWith(QLatin1String(".lock"))) {
        path.chop(5);
    }
    return path + QStringLiteral(".socket");
}

std::unique_ptr<InstanceChannel> InstanceChannel::listen(const QString& path, QString* error) {
    std::unique_ptr<InstanceChannel> channel(new InstanceChannel);
    channel->server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!channel->server.listen(path)) {
        if (error) {
            *error = channel->server.errorString();
        }
        return nullptr;
    }
    connect(&channel->server, &QLocalServer::newConnection, channel.get(), &InstanceChannel::serve);
    return channel;
}

void InstanceChannel::serve() {
    while (QLocalSocket* client = server.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (const std::optional<uid_t> user = peerUser(client->socketDescriptor());
            user != ::getuid()) {
            qCWarning(x11Log, "refused a connection to the instance socket from user %lld",
                      user ? static_cast<long long>(*user) : -1LL);
            client->abort();
            client->deleteLater();
            continue;
        }
        if (served >= connectionLimit) {
            if (!overflowing) {
                qCWarning(x11Log,
                          "more than %d connections to the instance socket at once: closing "
                          "the excess",
                          connectionLimit);
            }
            overflowing = true;
            client->abort();
            client->deleteLater();
            continue;
        }
        ++served;
        overflowing = false;
        connect(client, &QLocalSocket::disconnected, this, [this] { --served; });
        QTimer::singleShot(idleLimit, client, [client] {
            qCDebug(x11Log, "closed an instance connection that sent nothing");
            client->abort();
        });
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // Nothing but the one request, read no further than its length.
            const QByteArray received = client->peek(request.size() + 1);
            if (!request.startsWith(received.left(request.size())) ||
                received.size() > request.size()) {
                qCWarning(x11Log, "refused an instance connection that sent something other "
                                  "than a request for the settings");
                client->abort();
                return;
            }
            if (received.size() < request.size()) {
                return;
            }
            client->read(request.size());
            client->write(confirmation);
            client->disconnectFromServer();
            qCDebug(x11Log, "a second start asked for the settings window");
            emit settingsRequested();
        });
    }
}

bool InstanceChannel::requestSettings(const QString& path, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    // The running Brindlo may hold its lock before it listens, or close a connection while it
    // is busy with too many: ask again until the time is up.
    for (;; QThread::msleep(50)) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            if (deadline.hasExpired()) {
                return false;
            }
            continue;
        }
        if (!isSameUser(socket.socketDescriptor())) {
            return false;
        }
        socket.write(request);
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
            if (deadline.hasExpired()) {
                return false;
            }
            continue;
        }
        QByteArray answer;
        while (answer.size() < confirmation.size() &&
               socket.waitForReadyRead(int(deadline.remainingTime()))) {
            answer += socket.read(confirmation.size() - answer.size());
        }
        if (answer == confirmation) {
            return true;
        }
        if (deadline.hasExpired() || !answer.isEmpty()) {
            return false;
        }
    }
}

} // namespace brindlo
