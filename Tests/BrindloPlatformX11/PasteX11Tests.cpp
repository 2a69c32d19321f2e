// Synthesized paste on a real X server: clipboard text typed into another process's line edit,
// held modifiers, activation of an inactive target, a vanished target and a keyboard grab; an
// item written as activation writes it, pasted into a terminal, a Qt and a GTK field.
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/PasteboardWriter.hpp"
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"
#include "BrindloPlatformX11/X11RunningApplication.hpp"
#include "BrindloPlatformX11/X11SyntheticInput.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"
#include "Support/Patience.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace brindlo {
namespace {

const QString clipText = QStringLiteral("pasted \u00FCber \u2713");

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << qPrintable(arguments.join(QLatin1Char(' ')));
}

class PasteX11Test : public testing::Test {
protected:
    std::shared_ptr<X11SyntheticInput> input = std::make_shared<X11SyntheticInput>();
    Paster paster{input};

    void SetUp() override {
        QGuiApplication::clipboard()->setText(clipText);
        ASSERT_FALSE(input->isSecureInputActive());
    }
    X11Workspace workspace;

    // A line edit in another process, in front and with the focus.
    std::unique_ptr<HotKeyPastePeerProcess> startTarget(const QString& title) {
        auto peer = std::make_unique<HotKeyPastePeerProcess>(QStringList{"lineedit", title});
        EXPECT_TRUE(peer->waitForLine("active"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return frontWindow() == peer->windowId(); }, test::patienceMs));
        return peer;
    }
    // The frontmost application, as the popup remembers it when it opens.
    std::shared_ptr<RunningApplication> front() { return workspace.frontmostApplication(); }
    xcb_window_t frontWindow() {
        const auto application = std::dynamic_pointer_cast<X11RunningApplication>(front());
        return application ? application->window() : xcb_window_t(XCB_WINDOW_NONE);
    }
};

TEST_F(PasteX11Test, TrustedOnAnX11SessionWithXTest) {
    EXPECT_TRUE(input->isProcessTrusted());
    EXPECT_TRUE(paster.requestAccessibilityPermission());
    EXPECT_EQ(paster.availability(), PasteAvailability::ready);
}

TEST_F(PasteX11Test, PastesTheClipboardIntoAnotherProcess) {
    const auto peer = startTarget("target");
    const auto target = front();
    ASSERT_TRUE(target && target->isActive());
    EXPECT_EQ(QCoro::waitFor(paster.paste(target)), PasteAvailability::ready);
    EXPECT_TRUE(peer->waitForLine("text:" + clipText));
}

TEST_F(PasteX11Test, HeldShiftIsLiftedAroundTheKeystrokeAndPressedAgain) {
    const auto peer = startTarget("target");
    xdotool({"keydown", "shift"});
    const PasteAvailability result = QCoro::waitFor(paster.paste(front()));
    const bool pasted = peer->waitForLine("text:" + clipText);
    // Shift is down again: a plain key now types upper case.
    xdotool({"key", "a"});
    const bool shifted = peer->waitForLine("text:" + clipText + "A");
    xdotool({"keyup", "shift"});
    EXPECT_EQ(result, PasteAvailability::ready);
    EXPECT_TRUE(pasted);
    EXPECT_TRUE(shifted);
}

TEST_F(PasteX11Test, InactiveTargetIsActivatedThenWaitedForThenPastedInto) {
    const auto target = startTarget("target");
    const auto application = front();
    const auto other = startTarget("other");
    ASSERT_TRUE(application && !application->isActive());
    const qsizetype before = target->lines().size();

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(QCoro::waitFor(paster.paste(application)), PasteAvailability::ready);
    EXPECT_GE(clock.elapsed(), 60);
    ASSERT_TRUE(target->waitForLine("text:" + clipText, before));
    // The window was active before the text came.
    EXPECT_LT(target->lines().indexOf("active", before),
              target->lines().indexOf("text:" + clipText, before));
    EXPECT_TRUE(other->texts().isEmpty());
}

TEST_F(PasteX11Test, VanishedTargetIsNoErrorAndTheFocusedWindowGetsTheText) {
    auto gone = startTarget("gone");
    const auto application = front();
    gone->kill();
    const auto focused = startTarget("focused");
    EXPECT_EQ(QCoro::waitFor(paster.paste(application)), PasteAvailability::ready);
    EXPECT_TRUE(focused->waitForLine("text:" + clipText));
}

TEST_F(PasteX11Test, KeyboardGrabOfAnotherClientRefusesAndPostsNothing) {
    HotKeyPastePeerProcess grabber({"grab-keyboard", "grabber"});
    ASSERT_TRUE(grabber.waitForLine("grabbed"));
    EXPECT_TRUE(input->isSecureInputActive());
    EXPECT_EQ(paster.availability(), PasteAvailability::secureInputActive);
    EXPECT_EQ(QCoro::waitFor(paster.paste(nullptr)), PasteAvailability::secureInputActive);
    // The grabber gets every key: had the paste posted, the text would come before the marker.
    xdotool({"key", "x"});
    ASSERT_TRUE(grabber.waitForLine("text:x"));
    EXPECT_EQ(grabber.texts(), QStringList{"x"});

    grabber.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !input->isSecureInputActive(); }, test::patienceMs));
}

// What activating an item does before the keystroke: the writer puts it on the clipboard.
class PasteItemX11Test : public PasteX11Test {
protected:
    std::shared_ptr<X11Pasteboard> pasteboard = std::make_shared<X11Pasteboard>();
    PasteboardWriter writer{pasteboard};

    void writeText(const QString& text) {
        ASSERT_TRUE(writer.write({{PasteboardUTI::utf8PlainText, text.toUtf8()}}, ClipKind::text));
    }
    // The front window once it is the one whose class names `client`.
    bool waitForFront(const QString& client) {
        return QTest::qWaitFor(
            [&] {
                const auto application = front();
                return application && application->bundleIdentifier().value_or(QString()).contains(
                                          client, Qt::CaseInsensitive);
            },
            test::patienceMs);
    }
    // An xterm in front whose input goes, as it arrives, to the file at `received`.
    static void startTerminal(QProcess& terminal, const QString& received) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        terminal.setProcessEnvironment(environment);
        // Appending, so that the file can be emptied between cases.
        terminal.start("xterm", {"-u8", "-title", "terminal-target", "-e", "sh", "-c",
                                 "stty -icanon -echo && exec cat >> \"$0\"", received});
    }
    // Types keys while the event loop runs, to hand a pasting client the selection.
    static void type(const QString& keys) {
        QProcess typing;
        typing.start(QStringLiteral("xdotool"), {"type", keys});
        ASSERT_TRUE(QTest::qWaitFor([&] { return typing.state() == QProcess::NotRunning; },
                                    test::patienceMs));
        ASSERT_EQ(typing.exitCode(), 0);
    }
    // A paste is answered later than keys typed after it, so "exactly once" is judged after two
    // markers: the first typed once the paste was posted, the second once text and first marker
    // have both arrived; a second paste would have been posted before either.
    static bool pastedOnce(const std::function<QString()>& text) {
        const auto has = [&](const QString& marker) {
            return QTest::qWaitFor(
                [&] { return text().contains(clipText) && text().contains(marker); },
                test::patienceMs);
        };
        type("#");
        if (!has("#")) {
            return false;
        }
        type("!");
        return has("!") && text().count(clipText) == 1;
    }
};

TEST_F(PasteItemX11Test, ActivatedTextArrivesExactlyOnceInQtAndGtkFields) {
    writeText(clipText);
    struct Client {
        const char* name;
        QString program;
        QStringList arguments;
    };
    const Client clients[] = {
        {"Qt line edit", QStringLiteral(BRINDLO_HOTKEY_PASTE_PEER), {"lineedit", "qt-target"}},
        {"GTK entry",
         QStringLiteral("/usr/bin/python3"),
         {QStringLiteral(BRINDLO_GTK_ENTRY_PEER), "gtk-target"}},
    };
    for (const Client& client : clients) {
        SCOPED_TRACE(client.name);
        HotKeyPastePeerProcess peer(client.program, client.arguments);
        ASSERT_TRUE(peer.waitForLine("active"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return frontWindow() == peer.windowId(); }, test::patienceMs));
        EXPECT_EQ(QCoro::waitFor(paster.paste(front())), PasteAvailability::ready);
        EXPECT_TRUE(pastedOnce([&] { return peer.texts().value(peer.texts().size() - 1); }))
            << qPrintable(peer.lines().join('|'));
    }
}

TEST_F(PasteItemX11Test, ActivatedTextArrivesExactlyOnceInATerminal) {
    // What reaches the terminal goes to a file at once, without waiting for a whole line.
    QTemporaryDir folder;
    const QString received = folder.filePath("line");
    QProcess terminal;
    startTerminal(terminal, received);
    ASSERT_TRUE(waitForFront("xterm"));
    writeText(clipText);
    EXPECT_EQ(QCoro::waitFor(paster.paste(front())), PasteAvailability::ready);
    EXPECT_TRUE(pastedOnce([&] {
        QFile file(received);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }));
}

TEST_F(PasteItemX11Test, AnItemWithoutTextLeavesNoOlderSelectionForATerminalToPaste) {
    // What an xterm leaves behind, long after it closed: xterm pastes it when the primary
    // selection gives no text.
    ASSERT_EQ(QProcess::execute("xprop", {"-root", "-format", "CUT_BUFFER0", "8s", "-set",
                                          "CUT_BUFFER0", "CUTBUFFER"}),
              0);
    QTemporaryDir folder;
    const QString received = folder.filePath("line");
    const auto receivedText = [&] {
        QFile file(received);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QProcess terminal;
    startTerminal(terminal, received);
    ASSERT_TRUE(waitForFront("xterm"));
    struct Case {
        const char* name;
        QList<PasteboardWriter::Representation> item;
        ClipKind kind;
    };
    const Case cases[] = {
        {"image", {{PasteboardUTI::png, "\x89PNG"}}, ClipKind::image},
        {"file list", {{PasteboardUTI::fileURL, "file:///tmp/a.txt"}}, ClipKind::fileURLs},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // Another client's selection, as a mouse selection leaves it; it quits once it loses it.
        QProcess selection;
        selection.start("sh", {"-c", "printf 'SENTINEL\\n' | xclip -selection primary -quiet"});
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QProcess reading;
                reading.start("xclip", {"-o", "-selection", "primary"});
                return reading.waitForFinished(5000) && reading.readAll() == "SENTINEL\n";
            },
            5000));
        ASSERT_TRUE(writer.write(item.item, item.kind));
        EXPECT_EQ(QCoro::waitFor(paster.paste(front())), PasteAvailability::ready);
        // A text pasted next arrives after whatever the first paste brought. xterm drops a paste
        // asked for while it still works on the one before: paste until the text is there.
        writeText(clipText);
        bool arrived = false;
        const QDeadlineTimer patience(test::patienceMs);
        while (!arrived && !patience.hasExpired()) {
            EXPECT_EQ(QCoro::waitFor(paster.paste(front())), PasteAvailability::ready);
            arrived = QTest::qWaitFor([&] { return receivedText().contains(clipText); }, 3000);
        }
        EXPECT_TRUE(arrived);
        EXPECT_FALSE(receivedText().contains("SENTINEL")) << qPrintable(receivedText());
        EXPECT_FALSE(receivedText().contains("CUTBUFFER")) << qPrintable(receivedText());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return selection.state() == QProcess::NotRunning; }, 5000));
        ASSERT_TRUE(QFile::resize(received, 0));
    }
}

TEST_F(PasteItemX11Test, ActivatedImagePastesIntoAQtTarget) {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    ASSERT_TRUE(writer.write({{PasteboardUTI::png, png}}, ClipKind::image));
    const auto peer = startTarget("image-target");
    EXPECT_EQ(QCoro::waitFor(paster.paste(front())), PasteAvailability::ready);
    EXPECT_TRUE(peer->waitForLine("image 7x5")) << qPrintable(peer->lines().join('|'));
}

} // namespace
} // namespace brindlo
