#include "Brindlo/AppDelegate.hpp"
#include "Brindlo/QuitSignals.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloPlatformX11/InstanceChannel.hpp"
#include "BrindloPlatformX11/InstanceLock.hpp"
#include "BrindloUI/SymbolImage.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <chrono>
#include <iostream>

int main(int argc, char** argv) {
    using namespace brindlo;

    QCoreApplication::setApplicationName(QStringLiteral("Brindlo"));
    QCoreApplication::setApplicationVersion(Brindlo::version);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Keeps a searchable history of everything you copy. Starting it again "
                       "while it runs opens its settings window."));
    parser.addHelpOption();
    parser.addVersionOption();

    std::unique_ptr<InstanceLock> lock;
    QString lockPath;
    {
        // --help and --version answer before anything starts or any file is touched; options
        // of Qt's own are looked at once the application has taken them out.
        const QCoreApplication probe(argc, argv);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("help"))) {
            parser.showHelp(0);
        }
        if (parser.isSet(QStringLiteral("version"))) {
            parser.showVersion();
        }

        // Before anything else: a second Brindlo leaves the clipboard, history and hot keys
        // alone, and asks the running one to show its settings (reachable without a tray).
        QString lockError;
        if (const std::optional<QString> path = InstanceLock::defaultPath(&lockError)) {
            lockPath = *path;
            lock = InstanceLock::acquire(lockPath, &lockError);
        }
        if (!lock) {
            if (!lockPath.isEmpty() &&
                InstanceChannel::requestSettings(InstanceChannel::pathFor(lockPath),
                                                 std::chrono::seconds(5))) {
                std::cerr << "brindlo: Brindlo is already running; its settings window is open.\n";
                return 0;
            }
            std::cerr << "brindlo: " << lockError.toStdString() << "; this one exits.\n";
            return 1;
        }
    }

    QApplication application(argc, argv);
    parser.process(application);
    QGuiApplication::setDesktopFileName(Brindlo::bundleIdentifier);
    QApplication::setWindowIcon(SymbolImage::applicationIcon());
    // Lives in the tray: closing the welcome or settings window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // exit(), as the quit key: the popup declines to close. Declared before the delegate so that
    // a second signal still ends a slow shutdown.
    const QuitSignals quitSignals([] { QCoreApplication::exit(0); });
    AppDelegate delegate;
    std::unique_ptr<InstanceChannel> channel;
    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching();
        // Requests are taken once there is a running application to show settings for.
        QString error;
        channel = InstanceChannel::listen(InstanceChannel::pathFor(lockPath), &error);
        if (!channel) {
            std::cerr << "brindlo: a second start cannot reach this one: " << error.toStdString()
                      << "\n";
            return;
        }
        QObject::connect(channel.get(), &InstanceChannel::settingsRequested, &delegate,
                         [&delegate] { delegate.coordinator().openSettings(); });
    });
    return QApplication::exec();
}
