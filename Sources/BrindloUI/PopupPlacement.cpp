#include "BrindloUI/PopupPlacement.hpp"

#include "BrindloCore/PopupGeometry.hpp"
#include "BrindloUI/ScreenCoordinates.hpp"

#include <algorithm>

namespace brindlo {

QRect PopupPlacement::targetFrame(QSize size, QPoint mouse, const QList<QRect>& screenFrames,
                                  const QList<QRect>& visibleFrames, qsizetype mainScreen,
                                  PopupPosition position, const QRect& current,
                                  const QRect& trayIcon) {
    if (screenFrames.isEmpty() || visibleFrames.size() != screenFrames.size()) {
        return current;
    }
    const bool atTrayIcon = position == PopupPosition::belowMenuBarIcon && trayIcon.isValid();
    if (atTrayIcon) {
        // The screen of the icon, not of the mouse.
        mouse = trayIcon.center();
    }
    const QRectF mainFrame =
        screenFrames[std::clamp<qsizetype>(mainScreen, 0, screenFrames.size() - 1)];
    const QPointF point = ScreenCoordinates::toYUp(QPointF(mouse), mainFrame);
    QList<QRectF> frames;
    for (const QRect& frame : screenFrames) {
        frames.append(ScreenCoordinates::toYUp(QRectF(frame), mainFrame));
    }
    const qsizetype index =
        PopupGeometry::screenIndex(point, frames)
            .value_or(std::clamp<qsizetype>(mainScreen, 0, screenFrames.size() - 1));
    const QRectF visible = ScreenCoordinates::toYUp(QRectF(visibleFrames[index]), mainFrame);
    PopupGeometry::Anchor anchor = PopupGeometry::Anchor::center();
    switch (position) {
    case PopupPosition::atCursor:
        anchor = PopupGeometry::Anchor::topLeft(point);
        break;
    case PopupPosition::belowMenuBarIcon:
        anchor = PopupGeometry::Anchor::topLeft(ScreenCoordinates::toYUp(
            QPointF(nearTrayIcon(size, screenFrames[index], visibleFrames[index],
                                 atTrayIcon ? trayIcon : QRect())),
            mainFrame));
        break;
    case PopupPosition::screenCenter:
        break;
    }
    const QRectF frame = PopupGeometry::frame(QSizeF(size), anchor, visible);
    return ScreenCoordinates::fromYUp(frame, mainFrame).toRect();
}

QPoint PopupPlacement::nearTrayIcon(QSize size, const QRect& screen, const QRect& visible,
                                    const QRect& trayIcon) {
    if (trayIcon.isValid()) {
        // Right edges aligned; above an icon in the lower half of its screen, else below it.
        const int x = trayIcon.right() + 1 - size.width();
        const bool lower = trayIcon.center().y() > screen.center().y();
        return {x, lower ? trayIcon.top() - size.height() : trayIcon.bottom() + 1};
    }
    // The panel is where the work area leaves the widest strip of the screen; the tray is at
    // its end, so the window goes into that corner (the top right without a panel).
    const int top = visible.top() - screen.top();
    const int bottom = screen.bottom() - visible.bottom();
    const int left = visible.left() - screen.left();
    const int right = screen.right() - visible.right();
    const int rightX = visible.right() + 1 - size.width();
    if (bottom > 0 && bottom >= std::max({top, left, right})) {
        return {rightX, visible.bottom() + 1 - size.height()};
    }
    if (left > 0 && left > std::max(top, right)) {
        return visible.topLeft();
    }
    return {rightX, visible.top()};
}

} // namespace brindlo
