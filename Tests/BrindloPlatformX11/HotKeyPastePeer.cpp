// Another X client for the hot-key and paste tests, driven by its arguments and reporting on
// stdout, one line per fact:
//   lineedit <title>        a line edit window: "window <id>", "active" on each activation,
//                           "text:<text>" on each change, "image <w>x<h>" when the paste key
//                           meets an image on the clipboard
//   grab-keyboard <title>   the same window, which also holds the keyboard grab: "grabbed"
//   grab-key <code> <mask>  holds a hot key as this program's hot-key system registers it:
//                           "registered" or "refused <status>"
//   outlive-app             registers the default summon key, ends the application, then the
//                           registry: "ended" and exit status 0
// Other modes run until the peer is killed.
#include "BrindloCore/KeyCombo.hpp"
#include "BrindloHotKey/HotKeyRegistry.hpp"
#include "BrindloPlatformX11/X11HotKeySystem.hpp"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class ReportingLineEdit final : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Paste)) {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasImage()) {
                const QImage image = qvariant_cast<QImage>(data->imageData());
                say(QStringLiteral("image %1x%2").arg(image.width()).arg(image.height()));
            }
        }
        QLineEdit::keyPressEvent(event);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            say(QStringLiteral("active"));
        }
        return QLineEdit::event(event);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QLatin1StringView(argv[1]) == QLatin1StringView("outlive-app")) {
        using brindlo::HotKeyRegistry;
        auto application = std::make_unique<QApplication>(argc, argv);
        {
            HotKeyRegistry registry(std::make_shared<brindlo::X11HotKeySystem>());
            registry.registerHotKey(brindlo::KeyCombo::defaultSummon(), [] {});
            application.reset();
            registry.unregisterAll();
            try {
                registry.registerHotKey(brindlo::KeyCombo::defaultSummon(), [] {});
                return 1;
            } catch (const HotKeyRegistry::RegistrationError& error) {
                if (error != HotKeyRegistry::RegistrationError::carbonRefused(
                                 brindlo::HotKeySystem::unavailableErr)) {
                    return 1;
                }
            }
        }
        say(QStringLiteral("ended"));
        return 0;
    }

    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);

    if (mode == QLatin1StringView("grab-key")) {
        brindlo::X11HotKeySystem system;
        const auto registration =
            system.registerHotKey(args.value(2).toUInt(), args.value(3).toUInt(), {1, 1});
        say(registration.reference ? QStringLiteral("registered")
                                   : QStringLiteral("refused %1").arg(registration.status));
        return app.exec();
    }

    ReportingLineEdit edit;
    edit.setWindowTitle(args.value(2));
    edit.resize(300, 40);
    QObject::connect(&edit, &QLineEdit::textChanged,
                     [](const QString& text) { say(QStringLiteral("text:") + text); });
    edit.show();
    say(QStringLiteral("window %1").arg(edit.winId()));

    QTimer grabber;
    if (mode == QLatin1StringView("grab-keyboard")) {
        // The grab needs a viewable window; try until the window manager has mapped it.
        QObject::connect(&grabber, &QTimer::timeout, [&] {
            if (edit.windowHandle()->setKeyboardGrabEnabled(true)) {
                grabber.stop();
                say(QStringLiteral("grabbed"));
            }
        });
        grabber.start(10);
    }
    return app.exec();
}
