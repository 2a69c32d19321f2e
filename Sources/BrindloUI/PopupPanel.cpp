#include "BrindloUI/PopupPanel.hpp"

#include "BrindloUI/PopupView.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

namespace brindlo {

std::shared_ptr<PopupWindowSystem>& PopupPanel::windowSystem() {
    static std::shared_ptr<PopupWindowSystem> installed;
    return installed;
}

void PopupPanel::useWindowSystem(std::shared_ptr<PopupWindowSystem> system) {
    windowSystem() = std::move(system);
}

PopupPanel::PopupPanel(PopupView* contentView)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      view(contentView) {
    setWindowTitle(QStringLiteral("Brindlo"));
    // Without a compositor a translucent window shows black corners; a mask cuts them instead.
    translucent = windowSystem() && windowSystem()->isCompositorRunning();
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    view->setTranslucent(translucent);
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    resize(defaultSize);
    // Qt may report the focus moving elsewhere without deactivating the window's widgets (when
    // it still held the focus from before a quick hide and show).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // The rows' context menus are windows of their own, opened over the panel.
        const bool ownMenu = focused && (focused->type() == Qt::Popup ||
                                         focused->transientParent() == windowHandle());
        if (isVisible() && focused != windowHandle() && !ownMenu) {
            emit resignedKey();
        }
    });
}

PopupPanel::~PopupPanel() {
    qApp->removeEventFilter(this);
}

bool PopupPanel::offer(QKeyEvent* event) {
    if (!onKeyDown) {
        return false;
    }
    const auto press = KeyPress::from(*event);
    return press && onKeyDown(*press);
}

bool PopupPanel::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl combinations go to the popup's commands before the focused widget, which keeps the
    // ones the commands decline (select all, copy, paste, cut, undo).
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        watched == QApplication::focusWidget() && watched != this &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->modifiers().testFlag(Qt::ControlModifier) && offer(keyEvent)) {
            keyEvent->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopupPanel::keyPressEvent(QKeyEvent* event) {
    if (offer(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PopupPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        emit resignedKey();
    }
    return QWidget::event(event);
}

void PopupPanel::showEvent(QShowEvent* event) {
    // Only while shown: an application's event filter sees every event of the main thread,
    // each copy's included, and the keys it looks for reach a shown panel only.
    qApp->installEventFilter(this);
    if (windowSystem()) {
        windowSystem()->setSkipTaskbarAndPager(winId());
    }
    QWidget::showEvent(event);
}

void PopupPanel::hideEvent(QHideEvent* event) {
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void PopupPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!translucent) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), PopupView::cornerRadius, PopupView::cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void PopupPanel::closeEvent(QCloseEvent* event) {
    // Never closed: the window stays built for the next show.
    event->ignore();
    hide();
}

} // namespace brindlo
