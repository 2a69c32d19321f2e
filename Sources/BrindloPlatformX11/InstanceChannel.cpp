#include "BrindloPlatformX11/InstanceChannel.hpp"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace brindlo {

namespace {

const QByteArray request = QByteArrayLiteral("open-settings\n");
const QByteArray confirmation = QByteArrayLiteral("ok\n");
// A client that says nothing in this time is let go.
constexpr std::chrono::seconds idleLimit(2);

// The process at the other end of a local socket runs as this user.
bool isSameUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return descriptor >= 0 &&
           ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::getuid();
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
        if (!isSameUser(client->socketDescriptor())) {
            client->abort();
            continue;
        }
        QTimer::singleShot(idleLimit, client, [client] { client->abort(); });
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // Nothing but the one request, read no further than its length.
            const QByteArray received = client->peek(request.size() + 1);
            if (!request.startsWith(received.left(request.size())) ||
                received.size() > request.size()) {
                client->abort();
                return;
            }
            if (received.size() < request.size()) {
                return;
            }
            client->read(request.size());
            client->write(confirmation);
            client->disconnectFromServer();
            emit settingsRequested();
        });
    }
}

bool InstanceChannel::requestSettings(const QString& path, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The running Brindlo may hold its lock before it listens.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            break;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    if (!isSameUser(socket.socketDescriptor())) {
        return false;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) {
        return false;
    }
    QByteArray answer;
    while (answer.size() < confirmation.size() &&
           socket.waitForReadyRead(int(deadline.remainingTime()))) {
        answer += socket.read(confirmation.size() - answer.size());
    }
    return answer == confirmation;
}

} // namespace brindlo
