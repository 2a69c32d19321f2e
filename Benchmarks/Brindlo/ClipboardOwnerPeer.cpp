// A Qt application as the clipboard owner for the copy benchmarks: every line on its standard
// input becomes a copy of that text, made with QClipboard::setText as Qt applications copy.
#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>

#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (length <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, std::size_t(length));
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
            QGuiApplication::clipboard()->setText(
                QString::fromUtf8(pending.data(), qsizetype(end)));
            pending.erase(0, end + 1);
        }
    });
    return QApplication::exec();
}
