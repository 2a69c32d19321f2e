#pragma once

#include <QProcess>
#include <QStringList>

#include <optional>

namespace brindlo {

/// The HotKeyPastePeer program running as another X client; collects the lines it prints.
class HotKeyPastePeerProcess final {
public:
    explicit HotKeyPastePeerProcess(const QStringList& arguments);
    /// Another peer program that reports the same way.
    HotKeyPastePeerProcess(const QString& program, const QStringList& arguments);
    ~HotKeyPastePeerProcess();
    HotKeyPastePeerProcess(const HotKeyPastePeerProcess&) = delete;
    HotKeyPastePeerProcess& operator=(const HotKeyPastePeerProcess&) = delete;

    /// Runs the event loop until the peer printed `line` (again, after `after` lines), or gives up.
    bool waitForLine(const QString& line, qsizetype after = 0);
    /// The id printed as "window <id>"; 0 before that.
    quint32 windowId() const;
    /// The "text:" lines without their prefix.
    QStringList texts() const;
    const QStringList& lines() const { return output; }
    /// Waits for the peer to end by itself; its exit status, or none when it does not.
    std::optional<int> waitForExitCode();
    /// Ends the peer and waits until it has gone.
    void kill();

private:
    QProcess process;
    QByteArray pending;
    QStringList output;
};

} // namespace brindlo
