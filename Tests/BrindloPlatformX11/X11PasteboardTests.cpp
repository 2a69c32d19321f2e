// The X11 pasteboard against real clipboard owners: xclip and CapturePeer processes.
#include "BrindloPlatformX11/CaptureX11Support.hpp"
#include "BrindloPlatformX11/TypeIdentifiers.hpp"
#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringEncoder>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace brindlo {
namespace {

using test::Peer;
using test::pngBytes;
using test::waitUntil;
using test::xclipCopy;
using test::xclipPaste;

using namespace test::uti;

// Waits until an owner change after `before` has been counted.
bool changedSince(const X11Pasteboard& board, std::int64_t before) {
    return waitUntil([&] { return board.changeCount() != before; });
}

bool copyWithXclip(const X11Pasteboard& board, const QByteArray& bytes,
                   const QString& target = {}) {
    const std::int64_t before = board.changeCount();
    xclipCopy(bytes, target);
    return changedSince(board, before);
}

TEST(X11PasteboardTests, CountsEveryNewOwnerAndEveryNewContent) {
    X11Pasteboard board;
    const std::int64_t start = board.changeCount();
    ASSERT_TRUE(copyWithXclip(board, "same"));
    const std::int64_t first = board.changeCount();
    // The same text again is a new owner all the same.
    ASSERT_TRUE(copyWithXclip(board, "same"));
    EXPECT_NE(board.changeCount(), first);
    EXPECT_NE(board.changeCount(), start);

    std::int64_t beforeExit = 0;
    {
        const std::int64_t beforePeer = board.changeCount();
        const Peer peer({QStringLiteral("own"), QStringLiteral("text/plain=peer")});
        ASSERT_TRUE(peer.isReady());
        ASSERT_TRUE(changedSince(board, beforePeer));
        EXPECT_EQ(board.types(), QStringList{utf8Text});
        beforeExit = board.changeCount();
    }
    // The owner went away, and its copy with it.
    ASSERT_TRUE(changedSince(board, beforeExit));
    EXPECT_TRUE(board.types().isEmpty());
}

TEST(X11PasteboardTests, QtsOwnFieldsReadEachNewCopy) {
    // What Brindlo's own text fields paste is the copy now, though Qt learns of it on its own
    // thread, after the pasteboard.
    X11Pasteboard board;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto qtSees = [&](const QString& text, bool image) {
        return waitUntil([&] {
            return clipboard->text() == text && clipboard->mimeData()->hasImage() == image;
        });
    };
    ASSERT_TRUE(copyWithXclip(board, "first text"));
    EXPECT_TRUE(qtSees(QStringLiteral("first text"), false));
    ASSERT_TRUE(copyWithXclip(board, pngBytes(2, 2), QStringLiteral("image/png")));
    EXPECT_TRUE(qtSees(QString(), true));
    ASSERT_TRUE(copyWithXclip(board, "second text"));
    EXPECT_TRUE(qtSees(QStringLiteral("second text"), false));
}

TEST(X11PasteboardTests, MapsEachOfferedTargetToItsIdentifier) {
    struct Case {
        QString target;
        QStringList identifiers;
    };
    const QList<Case> cases{
        {{}, {utf8Text}}, // xclip's own choice: UTF8_STRING
        {QStringLiteral("STRING"), {utf8Text}},
        {QStringLiteral("text/plain;charset=utf-8"), {utf8Text}},
        {QStringLiteral("text/html"), {html}},
        {QStringLiteral("text/rtf"), {QStringLiteral("public.rtf")}},
        {QStringLiteral("application/rtf"), {QStringLiteral("public.rtf")}},
        {QStringLiteral("image/png"), {png}},
        {QStringLiteral("image/jpeg"), {QStringLiteral("public.jpeg")}},
        {QStringLiteral("text/uri-list"), {fileURL}},
        {QStringLiteral("x-special/gnome-copied-files"), {fileURL}},
        {QStringLiteral("text/x-moz-url"), {url}},
        {QStringLiteral("_NETSCAPE_URL"), {url}},
        {QStringLiteral("x-kde-passwordManagerHint"), {concealed}},
        {QStringLiteral("application/x-brindlo-test"),
         {QStringLiteral("application/x-brindlo-test")}},
    };
    X11Pasteboard board;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ASSERT_TRUE(copyWithXclip(board, "x", c.target));
        EXPECT_EQ(board.types(), c.identifiers);
    }
}

TEST(X11PasteboardTests, ListsTypesInTheOwnersOrderWithoutAskingForData) {
    const QString log = test::writeTemporaryFile(QStringLiteral("order.log"), {});
    const QString image = test::writeTemporaryFile(QStringLiteral("order.png"), pngBytes(4, 3));
    X11Pasteboard board;
    const std::int64_t before = board.changeCount();
    const Peer peer(
        {QStringLiteral("own"), QStringLiteral("--log"), log, QStringLiteral("text/html=<b>pw</b>"),
         QStringLiteral("x-kde-passwordManagerHint=secret"), QStringLiteral("text/plain=pw"),
         QStringLiteral("application/x-foo=1"), QStringLiteral("image/png=@") + image});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(changedSince(board, before));

    const QStringList expected{html, concealed, utf8Text, QStringLiteral("application/x-foo"), png};
    EXPECT_EQ(board.types(), expected);
    EXPECT_EQ(board.types(), expected);
    // Let the owner log whatever reached it.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    const QStringList requests = test::readLines(log);
    EXPECT_TRUE(requests.contains(QStringLiteral("targets")));
    for (const QString& request : requests) {
        EXPECT_FALSE(request.startsWith(QLatin1String("data"))) << request.toStdString();
    }
}

TEST(X11PasteboardTests, ReadsTheBytesOfEachType) {
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QByteArray mozURL = utf16(QStringLiteral("http://example.org/p\nA title"));
    const QByteArray image = pngBytes(7, 5);
    struct Case {
        QString target;
        QByteArray offered;
        QString identifier;
        QByteArray expected;
    };
    const QList<Case> cases{
        {{},
         "h\xc3\xa9llo \xe2\x9c\x93 w\xc3\xb6rld",
         utf8Text,
         "h\xc3\xa9llo \xe2\x9c\x93 w\xc3\xb6rld"},
        // Bytes that are not UTF-8 stay as they are: what they mean is decided later.
        {{}, "h\xffi\xc3", utf8Text, "h\xffi\xc3"},
        // STRING is Latin-1; it comes out as UTF-8.
        {QStringLiteral("STRING"), "caf\xe9", utf8Text, "caf\xc3\xa9"},
        {QStringLiteral("text/html"), "<p>hi</p>", html, "<p>hi</p>"},
        {QStringLiteral("image/png"), image, png, image},
        {QStringLiteral("text/x-moz-url"), mozURL, url, "http://example.org/p"},
        {QStringLiteral("_NETSCAPE_URL"), "http://example.org/q\nTitle", url,
         "http://example.org/q"},
    };
    X11Pasteboard board;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ASSERT_TRUE(copyWithXclip(board, c.offered, c.target));
        EXPECT_EQ(board.data(c.identifier), c.expected);
        EXPECT_EQ(board.data(QStringLiteral("public.rtf")), std::nullopt);
        EXPECT_TRUE(board.fileURLs().isEmpty());
    }
}

TEST(X11PasteboardTests, ReadsLargeCopiesInIncrements) {
    X11Pasteboard board;
    for (const qsizetype size : {qsizetype(5) << 20, qsizetype(40) << 20}) {
        QByteArray large(size, '\0');
        for (qsizetype i = 0; i < size; ++i) {
            large[i] = char(i * 7 % 251);
        }
        ASSERT_TRUE(copyWithXclip(board, large, QStringLiteral("image/png")));
        QElapsedTimer timer;
        timer.start();
        const std::optional<QByteArray> read = board.data(png);
        std::cout << (size >> 20) << " MiB read in " << timer.elapsed() << " ms\n";
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == large);
    }
}

TEST(X11PasteboardTests, ReadsFileURLsFromEitherFileListFormat) {
    const QList<QUrl> files{QUrl(QStringLiteral("file:///tmp/a%20b.txt")),
                            QUrl(QStringLiteral("file:///tmp/c.txt"))};
    X11Pasteboard board;

    const QByteArray uriList = "file:///tmp/a%20b.txt\r\n# a comment\r\nfile:///tmp/c.txt\r\n";
    ASSERT_TRUE(copyWithXclip(board, uriList, QStringLiteral("text/uri-list")));
    EXPECT_EQ(board.fileURLs(), files);
    EXPECT_EQ(board.fileURLs().constFirst().toLocalFile(), QStringLiteral("/tmp/a b.txt"));
    EXPECT_EQ(board.types(), QStringList{fileURL});
    EXPECT_EQ(board.data(fileURL), uriList);

    ASSERT_TRUE(copyWithXclip(board, "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt",
                              QStringLiteral("x-special/gnome-copied-files")));
    EXPECT_EQ(board.fileURLs(), files);
}

TEST(X11PasteboardTests, AFileListOfLinksOrRemoteFilesIsNoFileList) {
    // Before its data is read a file list counts as files; once read, links and remote files
    // change the type it stands for.
    struct Case {
        QString target;
        QByteArray offered;
        QStringList typesAfter;
        std::optional<QByteArray> url;
    };
    const QList<Case> cases{
        {QStringLiteral("text/uri-list"),
         "https://example.org/a?b=c\r\n",
         {url},
         "https://example.org/a?b=c"},
        {QStringLiteral("text/uri-list"),
         "file:///tmp/a.txt\r\nhttp://example.org/\r\n",
         {url},
         "file:///tmp/a.txt"},
        {QStringLiteral("x-special/gnome-copied-files"),
         "copy\nsftp://host/home/a.txt",
         {QStringLiteral("x-special/gnome-copied-files")},
         std::nullopt},
    };
    X11Pasteboard board;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.toStdString());
        ASSERT_TRUE(copyWithXclip(board, c.offered, c.target));
        EXPECT_EQ(board.types(), QStringList{fileURL});
        EXPECT_TRUE(board.fileURLs().isEmpty());
        EXPECT_EQ(board.types(), c.typesAfter);
        EXPECT_EQ(board.data(url), c.url);
    }
}

TEST(X11PasteboardTests, ASilentOwnerCostsOneTimeoutPerChange) {
    const QString log = test::writeTemporaryFile(QStringLiteral("silent.log"), {});
    const QString image = test::writeTemporaryFile(QStringLiteral("silent.png"), pngBytes(2, 2));
    X11Pasteboard board;
    const std::int64_t before = board.changeCount();
    const Peer peer({QStringLiteral("own"), QStringLiteral("--silent"), QStringLiteral("--log"),
                     log, QStringLiteral("text/plain=secret"), QStringLiteral("text/html=<i>s</i>"),
                     QStringLiteral("text/uri-list=file:///tmp/s"),
                     QStringLiteral("image/png=@") + image});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(changedSince(board, before));

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(board.types().isEmpty());
    const qint64 firstRead = timer.elapsed();
    std::cout << "silent owner: the first read of the change blocked " << firstRead << " ms\n";
    // One budget of 5 s, not two; answers "at once" below are those that wait for no budget,
    // with room for a loaded machine.
    EXPECT_GE(firstRead, 4500);
    EXPECT_LT(firstRead, 9000);

    // The monitor's two retries and every question of the reader answer at once.
    timer.restart();
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_TRUE(board.types().isEmpty());
        for (const QString& type : {utf8Text, html, png, fileURL}) {
            EXPECT_EQ(board.data(type), std::nullopt);
        }
        EXPECT_TRUE(board.fileURLs().isEmpty());
    }
    const qint64 retries = timer.elapsed();
    std::cout << "silent owner: three more reads of the same change took " << retries << " ms\n";
    EXPECT_LT(retries, 2500);

    // The next owner is read as usual.
    ASSERT_TRUE(copyWithXclip(board, "next"));
    timer.restart();
    EXPECT_EQ(board.types(), QStringList{utf8Text});
    EXPECT_EQ(board.data(utf8Text), QByteArray("next"));
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST(X11PasteboardTests, AnOwnerThatNeverDeliversDataCostsOneTimeoutPerChange) {
    X11Pasteboard board;
    const std::int64_t before = board.changeCount();
    const Peer peer({QStringLiteral("own"), QStringLiteral("--hang-on-data"),
                     QStringLiteral("text/plain=a"), QStringLiteral("text/html=<b>a</b>"),
                     QStringLiteral("text/uri-list=file:///tmp/a")});
    ASSERT_TRUE(peer.isReady());
    ASSERT_TRUE(changedSince(board, before));

    QElapsedTimer timer;
    timer.start();
    // Qt offers its URI lists as text/x-moz-url too.
    EXPECT_EQ(board.types(), (QStringList{utf8Text, html, fileURL, url}));
    const qint64 types = timer.elapsed();
    EXPECT_LT(types, 2500);

    timer.restart();
    EXPECT_EQ(board.data(utf8Text), std::nullopt);
    const qint64 firstData = timer.elapsed();
    std::cout << "owner without data: the first data request blocked " << firstData << " ms\n";
    // The change's budget of 5 s, of which the list of types took its share.
    EXPECT_GE(types + firstData, 4500);

    timer.restart();
    EXPECT_EQ(board.data(html), std::nullopt);
    EXPECT_TRUE(board.fileURLs().isEmpty());
    EXPECT_EQ(board.types().size(), 4);
    EXPECT_LT(timer.elapsed(), 2500);
}

TEST(X11PasteboardTests, WritesDeclaredTypesInOrderForOtherClients) {
    const QByteArray text = "Gr\xc3\xbc\xc3\x9f"
                            "e \xe2\x9c\x93";
    const QByteArray markup = "<p>Gr\xc3\xbc\xc3\x9f"
                              "e</p>";
    const QByteArray image = pngBytes(3, 2);
    X11Pasteboard board;
    const std::int64_t before = board.changeCount();

    board.clearContents();
    board.declareTypes({utf8Text, html, png});
    EXPECT_TRUE(board.setData(text, utf8Text));
    EXPECT_TRUE(board.setData(markup, html));
    EXPECT_TRUE(board.setData(image, png));
    EXPECT_FALSE(board.setData("{\\rtf1}", QStringLiteral("public.rtf")));
    // The count shows the write as soon as it is done.
    EXPECT_NE(board.changeCount(), before);

    const QStringList targets =
        QString::fromLatin1(xclipPaste(QStringLiteral("TARGETS"))).split(u'\n', Qt::SkipEmptyParts);
    const auto position = [&](const char* target) {
        return targets.indexOf(QLatin1String(target));
    };
    EXPECT_EQ(position("text/plain"), 0) << targets.join(u' ').toStdString();
    EXPECT_GE(position("UTF8_STRING"), 0);
    EXPECT_GE(position("text/plain;charset=utf-8"), 0);
    EXPECT_LT(position("text/plain;charset=utf-8"), position("text/html"));
    EXPECT_LT(position("text/html"), position("image/png"));
    EXPECT_EQ(position("text/rtf"), -1);

    EXPECT_EQ(xclipPaste(QStringLiteral("UTF8_STRING")), text);
    EXPECT_EQ(xclipPaste(QStringLiteral("text/plain;charset=utf-8")), text);
    EXPECT_EQ(xclipPaste(QStringLiteral("text/html")), markup);
    EXPECT_EQ(xclipPaste(QStringLiteral("image/png")), image);

    // Reading our own write needs no round trip through the server.
    EXPECT_EQ(board.types(), (QStringList{utf8Text, html, png}));
    EXPECT_EQ(board.data(png), image);
    EXPECT_EQ(board.data(utf8Text), text);
}

TEST(X11PasteboardTests, OtherClientsAndQtsOwnFieldsReadWhatItWrote) {
    X11Pasteboard board;
    // Larger than one request may carry: it goes in increments.
    QByteArray image(33 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < image.size(); ++i) {
        image[i] = char(i * 7 % 251);
    }
    const QByteArray text = "Gr\xc3\xbc\xc3\x9f"
                            "e";
    board.clearContents();
    ASSERT_TRUE(board.declareTypes({utf8Text, png}));
    ASSERT_TRUE(board.setData(text, utf8Text));
    ASSERT_TRUE(board.setData(image, png));
    EXPECT_EQ(xclipPaste(QStringLiteral("image/png")), image);
    EXPECT_EQ(xclipPaste(QStringLiteral("TEXT")), text);
    EXPECT_EQ(xclipPaste(QStringLiteral("STRING")), QByteArray("Gr\xfc\xdf"
                                                               "e"));
    // Qt reads through the server on this thread: the answer must not wait for it.
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == text; }));

    // Another client takes the clipboard: nothing of ours is offered any more.
    xclipCopy("theirs");
    EXPECT_EQ(xclipPaste(QStringLiteral("UTF8_STRING")), QByteArray("theirs"));
    EXPECT_TRUE(waitUntil([&] { return !board.setData(text, utf8Text); }));
}

TEST(X11PasteboardTests, AWriteRunsNoOtherQueuedWork) {
    X11Pasteboard board;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        board.clearContents();
        ASSERT_TRUE(board.declareTypes({utf8Text}));
        ASSERT_TRUE(board.setSelectionText(QStringLiteral("ours")));
        // Other clients took both selections since; news of it waits among the events.
        xclipCopy("theirs");
        xclipCopy("theirs", {}, QStringLiteral("primary"));
        bool ran = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
        board.clearContents();
        EXPECT_TRUE(board.declareTypes({utf8Text}));
        EXPECT_TRUE(board.setData("ours again", utf8Text));
        EXPECT_TRUE(board.setSelectionWithoutText());
        EXPECT_FALSE(ran);
        EXPECT_TRUE(waitUntil([&] { return ran; }));
    }
}

TEST(X11PasteboardTests, CountsEveryDeclarationAsNewContent) {
    X11Pasteboard board;
    board.clearContents();
    board.declareTypes({utf8Text});
    ASSERT_TRUE(board.setData("first", utf8Text));
    const std::int64_t first = board.changeCount();

    // New types without a clear first: still a change the monitor must see.
    board.declareTypes({html});
    ASSERT_TRUE(board.setData("<b>second</b>", html));
    EXPECT_NE(board.changeCount(), first);
    EXPECT_EQ(board.types(), QStringList{html});
    EXPECT_EQ(xclipPaste(QStringLiteral("text/html")), QByteArray("<b>second</b>"));
}

TEST(X11PasteboardTests, WritesFileURLsAsAURIListAndAsCopiedFiles) {
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))};
    X11Pasteboard board;
    const std::int64_t before = board.changeCount();
    board.clearContents();
    EXPECT_TRUE(board.writeURLs(files));
    EXPECT_FALSE(board.writeURLs({}));
    EXPECT_NE(board.changeCount(), before);

    EXPECT_EQ(xclipPaste(QStringLiteral("text/uri-list")),
              QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n"));
    EXPECT_EQ(xclipPaste(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt"));
    EXPECT_EQ(board.types(), QStringList{fileURL});
    EXPECT_EQ(board.fileURLs(), files);
}

TEST(X11PasteboardTests, SeesAForeignCopyRightAfterItsOwnWrite) {
    // Qt itself may miss such a copy when it carries the timestamp of our write.
    X11Pasteboard board;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // In the application the event loop runs between a foreign copy and a write, which
        // the user starts; Qt takes the server time for its write from the events it handled.
        waitUntil([] { return false; }, std::chrono::milliseconds(20));
        board.clearContents();
        board.declareTypes({utf8Text});
        board.setData("ours", utf8Text);
        ASSERT_EQ(board.types(), QStringList{utf8Text});
        const QByteArray theirs = "theirs " + QByteArray::number(round);
        const bool asHTML = round % 2 == 1;
        ASSERT_TRUE(copyWithXclip(board, theirs, asHTML ? QStringLiteral("text/html") : QString()));
        EXPECT_EQ(board.types(), QStringList{asHTML ? html : utf8Text});
        EXPECT_EQ(board.data(asHTML ? html : utf8Text), theirs);
    }
}

TEST(X11PasteboardTests, ALateRefusalOfAnAbandonedRequestIsNotTheCurrentAnswer) {
    // The usual budget: the second owner's two slow answers must fit in it on a loaded machine.
    X11Pasteboard board;
    std::int64_t before = board.changeCount();
    // It refuses its data request only once it has lost the clipboard, long after we gave up.
    const Peer first(QStringLiteral(BRINDLO_SELECTION_PEER),
                     {QStringLiteral("--refuse-when-lost"), QStringLiteral("150"),
                      QStringLiteral("UTF8_STRING=first")});
    ASSERT_TRUE(first.isReady());
    ASSERT_TRUE(changedSince(board, before));
    ASSERT_EQ(board.types(), QStringList{utf8Text});
    EXPECT_EQ(board.data(utf8Text), std::nullopt);

    // The next owner answers slowly, so the refusal arrives while its answers are awaited.
    before = board.changeCount();
    const Peer second(QStringLiteral(BRINDLO_SELECTION_PEER),
                      {QStringLiteral("--answer-delay"), QStringLiteral("400"),
                       QStringLiteral("UTF8_STRING=second")});
    ASSERT_TRUE(second.isReady());
    ASSERT_TRUE(changedSince(board, before));
    EXPECT_EQ(board.types(), QStringList{utf8Text});
    EXPECT_EQ(board.data(utf8Text), QByteArray("second"));
}

TEST(X11PasteboardTests, AWriteRightAfterAForeignCopyTakesTheClipboardWithOneClaim) {
    X11Pasteboard board;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Qt's event loop does not run between the foreign copy and the write, so Qt has not
        // seen the copy's time.
        const std::int64_t beforeCopy = board.changeCount();
        xclipCopy("theirs " + QByteArray::number(round));
        for (int i = 0; i < 500 && board.changeCount() == beforeCopy; ++i) {
            QThread::msleep(2);
        }
        ASSERT_NE(board.changeCount(), beforeCopy);

        const QByteArray ours = "ours " + QByteArray::number(round);
        const std::int64_t beforeWrite = board.changeCount();
        board.clearContents();
        EXPECT_TRUE(board.declareTypes({utf8Text}));
        EXPECT_TRUE(board.setData(ours, utf8Text));
        // One claim: other clients never see an empty clipboard in between.
        EXPECT_EQ(board.changeCount(), beforeWrite + 1);
        EXPECT_EQ(xclipPaste(QStringLiteral("UTF8_STRING")), ours);
        EXPECT_EQ(board.data(utf8Text), ours);
    }
}

TEST(X11PasteboardTests, ASelectionWrittenBeforeQtHeardOfAnotherClientsKeepsItsText) {
    X11Pasteboard board;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const auto primaryOwner = [connection] {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        free(reply);
        return owner;
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(board.setSelectionText(QStringLiteral("older")));
        waitUntil([] { return false; }, std::chrono::milliseconds(20));
        const xcb_window_t ours = primaryOwner();

        // A mouse selection elsewhere, while Qt's event loop does not run: the news of it
        // waits among Qt's events when the next item is written.
        xclipCopy("theirs", {}, QStringLiteral("primary"));
        QElapsedTimer taken;
        taken.start();
        while (primaryOwner() == ours && taken.elapsed() < test::patienceMs) {
            QThread::msleep(2);
        }
        ASSERT_NE(primaryOwner(), ours);

        const QString text = QStringLiteral("newer ") + QString::number(round);
        EXPECT_TRUE(board.setSelectionText(text));
        EXPECT_EQ(xclipPaste(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")),
                  text.toUtf8());
    }
    xcb_disconnect(connection);
}

} // namespace
} // namespace brindlo
