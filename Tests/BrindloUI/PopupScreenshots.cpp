// Shows the real popup on the current X display in the states the README pictures, and saves a
// screenshot of each: popup-screenshots OUTPUT-FOLDER [SUFFIX] [STATE...]
#include "Support/Await.hpp"
#include "Support/ClipItems.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloPlatformX11/X11PopupWindow.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace brindlo;

namespace {

// Builds an in-memory history of text and image clips and opens the real popup through
// PopupController with the X11 window system. It then drives the view model into each requested
// state and grabs the screen around the panel into popup-STATE-SUFFIX.png. picture makes synthetic
// PNG bytes, add inserts items with fixed times and pins, and save waits before grabbing. States
// are handled in the order given, and the exit code is 0 only when every state was shown and
// saved.
QByteArray picture(QColor from, QColor to, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient runs diagonally from the top-left to the bottom-right corner. The translucent
    // circle sits at one third of the width, with a radius of a quarter of the height: for 1600 x
    // 1000 that is centre (533, 500) and radius 250.
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(size.width() / 3, size.height() / 2), size.height() / 4,
                        size.height() / 4);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded to PNG in memory, so the store receives the same bytes a copied image would carry.
    image.save(&buffer, "PNG");
    return bytes;
}

void add(InMemoryClipboardStore& store, const QString& title, double time, const QString& app,
         bool pinned = false, ClipKind kind = ClipKind::text, const QByteArray& bytes = {}) {
    // Creation times are 1.7e9 plus the given offset, so later add calls produce newer items. The
    // title doubles as the content hash, which keeps each item distinct because every title here
    // differs.
    ClipItem item =
        test::makeItem(title, {.kind = kind, .created = 1.7e9 + time, .contentHash = title});
    if (!app.isEmpty()) {
        item.sourceAppName = app;
    }
    // The payload is the picture bytes when given, otherwise the title as UTF-8. It is typed as
    // PNG for images and as plain UTF-8 text for everything else.
    const QString uti = kind == ClipKind::image ? PasteboardUTI::png : PasteboardUTI::utf8PlainText;
    const ClipItem stored = test::await(store.insert(
        item, {test::inlinePayload(item, bytes.isEmpty() ? title.toUtf8() : bytes, uti)}));
    if (pinned) {
        test::await(store.setPinned(true, stored.id));
        // The pin time reuses the item's creation time, so pins are timestamped in the same order
        // they were added.
        test::await(store.setPinnedAt(Timestamp{1.7e9 + time}, stored.id));
    }
}

void settle(int milliseconds) {
    QTest::qWait(milliseconds);
}

bool save(PopupController& controller, const QString& path) {
    // Waits for animations and repaints to finish before the grab.
    settle(400);
    // The frame is grown by 16 pixels on each side. grabWindow(0, …) copies that area of the whole
    // screen at absolute coordinates, not just the panel's own pixels.
    const QRect frame = controller.panel()->frameGeometry().adjusted(-16, -16, 16, 16);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Translucent under a compositor, as the application's popup.
    PopupPanel::useWindowSystem(std::make_shared<X11PopupWindow>());
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [SUFFIX] [STATE...]\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // The suffix is appended to every file name. Only "-dark" also changes the look.
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QStringList states;
    for (int i = 3; i < argc; ++i) {
        states.append(QString::fromLocal8Bit(argv[i]));
    }
    if (states.isEmpty()) {
        // Without explicit states, all five pictures are made in this order.
        states = {"text", "search", "images", "empty", "status"};
    }
    // "-dark": the pictures under a dark desktop palette.
    if (suffix == QLatin1String("-dark")) {
        // Fusion is set so the custom palette is used as given, whatever the desktop style.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 32));
        dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(55, 55, 58));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(53, 132, 228));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        QApplication::setPalette(dark);
    }

    auto store = std::make_shared<InMemoryClipboardStore>();
    // Thirteen items with time offsets 1 to 13; three are pinned, and the last pin is an image.
    add(*store, "ssh deploy@build-03.internal", 1, "Terminal", true);
    add(*store, "Meeting notes: roadmap review, Thursday 10:00", 2, "Notes", true);
    add(*store, "https://doc.qt.io/qt-6/qlistview.html", 3, "Firefox");
    add(*store, "git rebase main && cmake --build build -j4", 4, "Terminal");
    add(*store, "Invoice #4821 — paid in full", 5, "Thunderbird");
    add(*store, "SELECT id, title FROM items ORDER BY last_used_at DESC;", 6, "");
    add(*store, "Brindlo keeps your clipboard history close at hand", 7, "Text Editor");
    add(*store, "+49 30 1234 5678", 8, "Contacts");
    add(*store, "The quick brown fox jumps over the lazy dog", 9, "Text Editor");
    add(*store, "deploy checklist: build, migrate, restart, verify", 10, "Notes");
    add(*store, "Sunset over the bay", 11, "Image Viewer", false, ClipKind::image,
        picture(QColor(255, 140, 60), QColor(120, 40, 140), {1600, 1000}));
    add(*store, "Screenshot from 2026-12-14 09-12-03", 12, "Screenshot", false, ClipKind::image,
        picture(QColor(40, 120, 220), QColor(20, 200, 160), {1280, 800}));
    add(*store, "Diagram of the store", 13, "Drawing", true, ClipKind::image,
        picture(QColor(60, 60, 70), QColor(200, 200, 210), {900, 1200}));

    auto input = std::make_shared<MemorySyntheticInput>();
    PopupController controller(
        store, Preferences::defaults(), Paster(input), std::make_shared<MemoryPasteboard>(),
        std::make_shared<MemoryWorkspace>(), std::make_shared<MemoryMemoryPressureSource>());
    // The reload is awaited so the model holds the stored items before the first show.
    test::await(controller.reload());
    controller.prewarm();
    // A fixed pointer position keeps the popup in the same place on every run whenever its
    // placement follows the cursor.
    QCursor::setPos(200, 120);
    settle(100);

    // Each state writes to the model only after the panel is shown. "images" switches tabs, and
    // "status" shows the text for missing accessibility permission, or an empty message when no
    // reason is returned.
    const auto enter = [&controller](const QString& state) {
        PopupViewModel& model = *controller.model();
        if (state == "text") {
            model.setSelectedIndex(2);
        } else if (state == "search") {
            model.setSearchFocused(true);
            model.setQuery(QStringLiteral("dpl"));
        } else if (state == "images") {
            model.setCategory(ClipCategory::images);
            model.setSelectedIndex(1);
        } else if (state == "empty") {
            model.setSearchFocused(true);
            model.setQuery(QStringLiteral("kangaroo"));
        } else if (state == "status") {
            model.setSelectedIndex(2);
            model.setStatusMessage(
                userFacingReason(PasteAvailability::accessibilityNotGranted).value_or(QString()));
        }
    };

    bool ok = true;
    for (const QString& state : states) {
        // A deactivation left over from the previous state can hide the panel right after it
        // opens; show it again until it stays up for the picture.
        bool shown = false;
        // At most five attempts per state. A failed attempt resets the tab to text so the next
        // enter starts from the same place.
        for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
            controller.show();
            (void)QTest::qWaitForWindowActive(controller.panel());
            enter(state);
            settle(400);
            shown = controller.panel()->isVisible();
            if (!shown) {
                controller.model()->setCategory(ClipCategory::text);
            }
        }
        // save is skipped when the panel never stayed up. ok comes last, so an earlier failure
        // does not stop later states from being saved.
        ok = shown &&
             save(controller,
                  output.filePath(QStringLiteral("popup-%1%2.png").arg(state, suffix))) &&
             ok;
        controller.hide();
        // The query, selection and focus are left as the state set them; only the tab is put back
        // before the next state.
        controller.model()->setCategory(ClipCategory::text);
        settle(300);
    }
    return ok ? 0 : 1;
}
