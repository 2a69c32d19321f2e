#include "Brindlo/AppDelegate.hpp"
#include "BrindloCore/Brindlo.hpp"
#include "BrindloPlatformX11/InstanceLock.hpp"
#include "BrindloUI/SymbolImage.hpp"

#include <QApplication>
#include <QTimer>

#include <iostream>

int main(int argc, char** argv) {
    using namespace brindlo;

    // Before anything else: a second Brindlo leaves the clipboard, history and hot keys alone.
    QString lockError;
    const auto lock = InstanceLock::acquire(InstanceLock::defaultPath(), &lockError);
    if (!lock) {
        std::cerr << "Brindlo: " << lockError.toStdString() << "; this one exits.\n";
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlo"));
    QApplication::setApplicationVersion(Brindlo::version);
    QGuiApplication::setDesktopFileName(Brindlo::bundleIdentifier);
    QApplication::setWindowIcon(SymbolImage::applicationIcon());
    // Lives in the tray: closing the welcome or settings window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}
