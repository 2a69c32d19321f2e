#include "Brindlo/AppDelegate.hpp"
#include "Brindlo/QuitSignals.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloPlatformX11/InstanceChannel.hpp"
#include "BrindloPlatformX11/InstanceLock.hpp"
#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11Log.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// Every name is one of the command-line options Qt's application object takes for itself.
bool onlyQtOptions(const QStringList& names) {
    static const QStringList qtOptions = {
        QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"), QStringLiteral("plugin"),
        QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
        QStringLiteral("reverse"),       QStringLiteral("session"),
        QStringLiteral("display"),       QStringLiteral("geometry"),
        QStringLiteral("title"),         QStringLiteral("icon"),
        QStringLiteral("name"),          QStringLiteral("style"),
        QStringLiteral("stylesheet"),    QStringLiteral("widgetcount"),
        QStringLiteral("nograb"),        QStringLiteral("dograb"),
        QStringLiteral("sync"),          QStringLiteral("visual"),
        QStringLiteral("testability"),   QStringLiteral("qdevicepixelratio"),
    };
    return !names.isEmpty() && std::all_of(names.begin(), names.end(), [](const QString& name) {
        return qtOptions.contains(name);
    });
}

} // namespace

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

    // Single-dash words are whole options, as Qt's own ("-platform", "-display") are.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    // The command line is dealt with before a running Brindlo is asked anything.
    std::optional<QApplication> application;
    // Without arguments there is nothing to answer, and a first application object would only
    // delay the start.
    if (argc > 1) {
        // --help, --version and mistakes answer before anything starts or any file is touched.
        const QCoreApplication probe(argc, argv);
        const bool understood = parser.parse(QCoreApplication::arguments());
        if (understood && parser.isSet(QStringLiteral("help"))) {
            parser.showHelp(0);
        }
        if (understood && parser.isSet(QStringLiteral("version"))) {
            parser.showVersion();
        }
        if (!understood && !onlyQtOptions(parser.unknownOptionNames())) {
            std::fputs(qPrintable(parser.errorText() + u'\n'), stderr);
            return 1;
        }
    }
    // Qt's own options are taken out by the application, which --help-all lists too.
    application.emplace(argc, argv);
    parser.process(*application); // exits on an error or a request for help

    // Before anything else: a second Brindlo leaves the clipboard, history and hot keys alone,
    // and asks the running one to show its settings (reachable without a tray). The X server
    // decides, over the connection Qt opened anyway.
    xcb_connection_t* const x11 = qtX11Connection();
    std::unique_ptr<InstanceLock> lock;
    // The running one may end meanwhile, freeing the selection: then this one is taken.
    for (int attempt = 0; !lock; ++attempt) {
        xcb_window_t owner = XCB_WINDOW_NONE;
        QString error;
        lock = InstanceLock::acquire(x11, &owner, &error);
        if (lock) {
            break;
        }
        if (owner == XCB_WINDOW_NONE) {
            qCWarning(x11Log).noquote() << error + QStringLiteral("; this one exits.");
            return 1;
        }
        const QDeadlineTimer deadline(std::chrono::seconds(5));
        const InstanceLock::Channel channel = InstanceLock::channelOf(
            x11, owner, std::chrono::milliseconds(deadline.remainingTime()));
        switch (channel.kind) {
        case InstanceLock::Channel::Kind::listening:
            if (InstanceChannel::requestSettings(
                    channel.path, std::chrono::milliseconds(deadline.remainingTime()))) {
                qCWarning(x11Log, "Brindlo is already running; its settings window is open.");
                return 0;
            }
            qCWarning(x11Log, "Brindlo is already running and did not answer; this one exits.");
            return 1;
        case InstanceLock::Channel::Kind::unreachable:
            qCWarning(x11Log, "Brindlo is already running, and has no socket a second start "
                              "could ask it over; this one exits.");
            return 1;
        case InstanceLock::Channel::Kind::unknown:
            qCWarning(x11Log, "Brindlo is already running and did not say where it can be "
                              "asked; this one exits.");
            return 1;
        case InstanceLock::Channel::Kind::gone:
            if (attempt == 2) {
                qCWarning(x11Log, "Brindlo was starting and ending meanwhile; this one exits.");
                return 1;
            }
            break;
        }
    }

    QGuiApplication::setDesktopFileName(Brindlo::bundleIdentifier);
    // Lives in the tray: closing the welcome or settings window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // Quits as the menu does. Declared before the delegate so that a second signal still ends a
    // slow shutdown.
    AppDelegate* running = nullptr;
    const QuitSignals quitSignals([&running] {
        if (running) {
            running->coordinator().quit();
        } else {
            QCoreApplication::exit(0);
        }
    });
    AppDelegate delegate;
    running = &delegate;
    // Copies are read from here on; everything else waits for the event loop.
    delegate.startCapture();
    std::unique_ptr<InstanceChannel> channel;
    QTimer::singleShot(0, &delegate, [&] {
        delegate.applicationDidFinishLaunching();
        // Requests are taken once there is a running application to show settings for.
        QString error;
        const std::optional<QString> path = InstanceLock::socketPath(&error);
        if (path) {
            channel = InstanceChannel::listen(*path, &error);
        }
        if (!channel) {
            // Said on the window too, so that a second start need not wait to learn it.
            lock->publishChannel({});
            qCWarning(x11Log).noquote() << "a second start cannot reach this one:" << error;
            return;
        }
        lock->publishChannel(*path);
        QObject::connect(channel.get(), &InstanceChannel::settingsRequested, &delegate,
                         [&delegate] { delegate.coordinator().openSettings(); });
    });
    return QApplication::exec();
}
