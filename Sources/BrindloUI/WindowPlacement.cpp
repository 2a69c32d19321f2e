#include "BrindloUI/WindowPlacement.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace brindlo {

namespace {

QScreen* screenOf(const QWidget* window) {
    if (window->isVisible()) {
        if (QScreen* screen = window->screen()) {
            return screen;
        }
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        return screen;
    }
    return QGuiApplication::primaryScreen();
}

// The frame around the window: the window manager's once it has framed the window, else a
// guess on the generous side.
QMargins frameOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (window->isVisible() && !known.isNull()) {
        return known;
    }
    const int line = window->fontMetrics().height();
    return {line / 2, line * 2, line / 2, line / 2};
}

// The frame's rectangle: a top-level window's position is its frame's, also where the window
// manager is still to put the frame there.
QRect outerOf(const QWidget* window) {
    const QMargins frame = frameOf(window);
    return {window->pos(), window->size().grownBy(frame)};
}

// Moves the window so its frame lies within the free area; the top-left corner wins where the
// window is larger.
void moveInside(QWidget* window) {
    const QScreen* screen = screenOf(window);
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    QRect outer = outerOf(window);
    if (area.contains(outer)) {
        return;
    }
    outer.moveRight(std::min(outer.right(), area.right()));
    outer.moveBottom(std::min(outer.bottom(), area.bottom()));
    outer.moveLeft(std::max(outer.left(), area.left()));
    outer.moveTop(std::max(outer.top(), area.top()));
    // move() on a top-level window places its frame.
    window->move(outer.topLeft());
}

const QString keeperName = QStringLiteral("brindlo-window-placement");

// Looks at the window as it is shown and until the window manager has framed and placed it;
// after that the user may put it where they like.
class Keeper final : public QObject {
public:
    explicit Keeper(QWidget* window) : QObject(window), window(window) {
        setObjectName(keeperName);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window) {
            return false;
        }
        if (event->type() == QEvent::Show) {
            settling = true;
            moves = 0;
        }
        if (settling && !queued &&
            (event->type() == QEvent::Show || event->type() == QEvent::Move ||
             event->type() == QEvent::Resize)) {
            queued = true;
            QTimer::singleShot(0, this, [this] {
                queued = false;
                if (!window->isVisible()) {
                    return;
                }
                // A few times at most: a window manager that insists has the last word.
                if (moves++ < 3) {
                    moveInside(window);
                }
                settling = window->frameGeometry() == window->geometry();
            });
        }
        return false;
    }

private:
    QWidget* window;
    bool settling = false;
    bool queued = false;
    int moves = 0;
};

} // namespace

QSize WindowPlacement::room(const QWidget* window) {
    const QScreen* screen = screenOf(window);
    if (!screen) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    return screen->availableGeometry().marginsRemoved(frameOf(window)).size();
}

void WindowPlacement::centre(QWidget* window) {
    if (const QScreen* screen = screenOf(window)) {
        QRect outer = outerOf(window);
        outer.moveCenter(screen->availableGeometry().center());
        window->move(outer.topLeft());
    }
    keepOnScreen(window);
}

void WindowPlacement::keepOnScreen(QWidget* window) {
    if (!window->findChild<QObject*>(keeperName, Qt::FindDirectChildrenOnly)) {
        new Keeper(window);
    }
    // A window not shown yet is left to be placed by Qt or the window manager.
    if (window->isVisible()) {
        moveInside(window);
    }
}

} // namespace brindlo
