#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace brindlo {

/// How a second start reaches the running Brindlo: a local socket in a folder of this user's alone,
/// published on the instance lock's window, that carries one request (open the settings window) and
/// nothing else. Peers of another user are turned away on both ends, and connections beyond a few
/// at once are closed as they come, so that a flood cannot stop it listening. Main thread only.
///
/// Plain Unix sockets rather than Qt's local sockets: Qt Network and the nine libraries it loads
/// would be loaded before the first copy is read.
class InstanceChannel final : public QObject {
    Q_OBJECT

public:
    /// Listens at `path`, replacing a socket an ended run left there (the caller holds the instance
    /// lock).
    /// None when the socket cannot be made; `error` then says why.
    static std::unique_ptr<InstanceChannel> listen(const QString& path, QString* error = nullptr);
    /// Asks the Brindlo listening at `path` to open its settings window, waiting up to `timeout`
    /// (it may still be starting, or busy); true once it confirmed.
    static bool requestSettings(const QString& path, std::chrono::milliseconds timeout);

    ~InstanceChannel() override;

signals:
    void settingsRequested();

private:
    InstanceChannel(int listening, QByteArray path);
    void acceptPending();
    void serve(int client);

    int listening = -1;
    QByteArray path; // removed again at the end, as the lock holder owns it
    std::unique_ptr<QSocketNotifier> incoming;
    int served = 0;
    bool overflowing = false;
};

} // namespace brindlo
