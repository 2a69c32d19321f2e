#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace brindlo {

/// Turns SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C) into a normal quit: the handler
/// only writes to a socket pair, whose reading end the event loop watches, so the quit runs on
/// the main thread like the menu's. A second signal while that quit is under way ends the
/// process at once. One per process.
class QuitSignals final : public QObject {
    Q_OBJECT

public:
    /// Installs the handlers; `quit` runs on the calling thread's event loop at the first signal.
    /// Throws std::system_error when the socket pair or a handler cannot be set up.
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    ~QuitSignals() override; // the default handlers again

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void received();

    std::function<void()> quit;
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace brindlo
