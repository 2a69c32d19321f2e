/*
 * Helpers for the X11 capture tests that drive other processes while keeping this process's Qt
 * event loop turning, so the test can answer clipboard requests while it waits. waitUntil is the
 * polling loop underneath: run waits on it for a child to exit, and Peer waits on it for the
 * child's first line. The xclip wrappers put bytes on a selection or read them back.
 * writeTemporaryFile and pngBytes build inputs, and readLines reads a peer's log.
 */
#include "BrindloPlatformX11/CaptureX11Support.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace brindlo::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // Each pass handles events for up to 5 ms and then sleeps 2 ms before checking again.
    while (!condition()) {
        if (timer.elapsed() >= timeout.count()) {
            // One last check after the timeout, so a condition that turned true during the final
            // pause still counts.
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

ProcessResult run(const QString& program, const QStringList& arguments, const QByteArray& input,
                  std::chrono::milliseconds timeout) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        // A program that cannot start yields the default result: finished false, exitCode -1 and
        // no output.
        return {};
    }
    process.write(input);
    // Closing stdin lets a program that reads to end of input, such as xclip -i, go on and finish.
    process.closeWriteChannel();
    ProcessResult result;
    // Polls instead of calling waitForFinished so that events keep being processed while the child
    // runs.
    result.finished = waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeout);
    if (!result.finished) {
        // A timed-out child is killed and reaped; the result keeps finished false and exitCode -1.
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    return result;
}

void xclipCopy(const QByteArray& bytes, const QString& target, const QString& selection) {
    QStringList arguments{QStringLiteral("-selection"), selection};
    if (!target.isEmpty()) {
        arguments << QStringLiteral("-t") << target;
    }
    arguments << QStringLiteral("-i");
    QProcess process;
    // xclip forks an owner that keeps running; it must not hold our pipes.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xclip"), arguments);
    process.waitForStarted();
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished();
}

// The path is passed to xclip as a file argument, so nothing goes through stdin; the null-device
// redirections still keep the forked owner off our pipes.
void xclipCopyFile(const QString& path, const QString& target) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("xclip"),
                  {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                   target, QStringLiteral("-i"), path});
    process.waitForFinished();
}

QByteArray xclipPaste(const QString& target, const QString& selection) {
    return run(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                         QStringLiteral("-o"), QStringLiteral("-t"), target})
        .output;
}

Peer::Peer(const QStringList& arguments) : Peer(QStringLiteral(BRINDLO_CAPTURE_PEER), arguments) {}

Peer::Peer(const QString& program, const QStringList& arguments)
    : process(std::make_unique<QProcess>()) {
    // The child's stderr goes straight to the test's own stderr, so only stdout is scanned for the
    // ready line.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    QByteArray line;
    // Accumulates stdout until a newline arrives or the child exits; ready is true only if that
    // text starts with "ready".
    ready = waitUntil([&] {
                line += process->readAllStandardOutput();
                return line.contains('\n') || process->state() == QProcess::NotRunning;
            }) &&
            line.startsWith("ready");
    // Drops the five letters of "ready": "ready 4194311\n" gives the detail "4194311".
    detail = QString::fromUtf8(line.mid(5).trimmed());
}

Peer::~Peer() {
    // Kills without asking, so a peer that never returns to its event loop still ends with the
    // test.
    process->kill();
    process->waitForFinished();
}

QString writeTemporaryFile(const QString& name, const QByteArray& bytes) {
    // Removed with everything in it when the test program ends.
    static const QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    // Truncate makes a second call with the same name replace the earlier contents.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
    return path;
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // SkipEmptyParts drops the empty piece after the final newline as well as any blank lines.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace brindlo::test
