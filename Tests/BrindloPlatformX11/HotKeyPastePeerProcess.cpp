/*
 * Starts a peer program as a child process and turns its standard output into a list of whole
 * lines, which the query methods read and the wait methods poll. Lines arrive only while an event
 * loop runs, so a test must wait through waitForLine or waitForExitCode before it reads them.
 */
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"
#include "Support/Patience.hpp"

#include <QTest>

namespace brindlo {

HotKeyPastePeerProcess::HotKeyPastePeerProcess(const QStringList& arguments)
    : HotKeyPastePeerProcess(QStringLiteral(BRINDLO_HOTKEY_PASTE_PEER), arguments) {}

HotKeyPastePeerProcess::HotKeyPastePeerProcess(const QString& program,
                                               const QStringList& arguments) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output can arrive in pieces, so bytes after the last newline stay in pending until the rest
    // of their line comes. For example, reads of "win" and then "dow 5\nte" store one line,
    // "window 5", and keep "te".
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
        pending += process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            output.push_back(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });
    process.start(program, arguments);
}

HotKeyPastePeerProcess::~HotKeyPastePeerProcess() {
    kill();
}

bool HotKeyPastePeerProcess::waitForLine(const QString& line, qsizetype after) {
    return QTest::qWaitFor([&] { return output.indexOf(line, after) >= 0; }, test::patienceMs);
}

quint32 HotKeyPastePeerProcess::windowId() const {
    for (const QString& line : output) {
        if (line.startsWith(QLatin1StringView("window "))) {
            return line.mid(7).toUInt();
        }
    }
    return 0;
}

QStringList HotKeyPastePeerProcess::texts() const {
    QStringList result;
    for (const QString& line : output) {
        if (line.startsWith(QLatin1StringView("text:"))) {
            result.push_back(line.mid(5));
        }
    }
    return result;
}

std::optional<int> HotKeyPastePeerProcess::waitForExitCode() {
    // A timeout, a crash or a kill all give no exit code, so a test can tell a clean status 0 from
    // a peer that died.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; },
                         test::patienceMs) ||
        process.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process.exitCode();
}

void HotKeyPastePeerProcess::kill() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace brindlo
