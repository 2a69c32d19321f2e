#pragma once

#include "Support/Patience.hpp"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace brindlo::test {

/// Runs the event loop until `condition` holds or `timeout` has passed; the condition's last
/// value.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(patienceMs));

struct ProcessResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

/// Runs a program to its end while this process's event loop keeps running, so that it can
/// answer clipboard requests the program makes of it.
ProcessResult run(const QString& program, const QStringList& arguments,
                  const QByteArray& input = {},
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// Copies bytes to CLIPBOARD with xclip under one target (xclip's own choice when empty);
/// xclip stays behind as the owner.
void xclipCopy(const QByteArray& bytes, const QString& target = {},
               const QString& selection = QStringLiteral("clipboard"));
/// Copies a file's bytes the same way.
void xclipCopyFile(const QString& path, const QString& target);
/// What `xclip -o -t target` prints for CLIPBOARD.
QByteArray xclipPaste(const QString& target,
                      const QString& selection = QStringLiteral("clipboard"));

/// A CapturePeer (or another peer program's) process, ended when this goes.
class Peer final {
public:
    /// Starts the peer and waits for its "ready" line.
    explicit Peer(const QStringList& arguments);
    Peer(const QString& program, const QStringList& arguments);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool isReady() const { return ready; }
    bool isRunning() const { return process->state() != QProcess::NotRunning; }
    /// The words after "ready".
    const QString& readyDetail() const { return detail; }

private:
    std::unique_ptr<QProcess> process;
    bool ready = false;
    QString detail;
};

/// A file in the test's temporary folder holding `bytes`; its path.
QString writeTemporaryFile(const QString& name, const QByteArray& bytes);

/// A PNG of one colour at the given pixel size.
QByteArray pngBytes(int width, int height);
/// The lines of a text file; empty when it does not exist.
QStringList readLines(const QString& path);

} // namespace brindlo::test
