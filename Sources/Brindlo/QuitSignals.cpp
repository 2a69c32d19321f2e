#include "Brindlo/QuitSignals.hpp"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace brindlo {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop; -1 while no QuitSignals lives.
int socketEnds[2] = {-1, -1};
volatile std::sig_atomic_t quitting = 0;

extern "C" void onQuitSignal(int signal) {
    if (quitting != 0) {
        // The quit already under way hangs (a stuck write, a peer that never answers): the user
        // asked twice, so the process ends now, as the signal's default does.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    quitting = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(socketEnds[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit(std::move(quit)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, socketEnds) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    notifier = std::make_unique<QSocketNotifier>(socketEnds[1], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::received);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            throw std::system_error(errno, std::generic_category(), "sigaction");
        }
    }
}

QuitSignals::~QuitSignals() {
    for (const int signal : handledSignals) {
        std::signal(signal, SIG_DFL);
    }
    notifier.reset();
    ::close(socketEnds[0]);
    ::close(socketEnds[1]);
    socketEnds[0] = socketEnds[1] = -1;
}

void QuitSignals::received() {
    char bytes[16];
    while (::read(socketEnds[1], bytes, sizeof bytes) > 0) {
    }
    quit();
}

} // namespace brindlo
