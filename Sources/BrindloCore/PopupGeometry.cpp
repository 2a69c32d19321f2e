/*
 * Places the popup on screen and finds which screen a point belongs to. frame first shrinks the
 * wanted size to the space inside the margin on both sides, then picks an origin from the anchor,
 * then clamps that origin so the whole frame stays inside the margin. screenIndex prefers a screen
 * that holds the point and otherwise takes the nearest one by squared distance to its edges.
 */
#include "BrindloCore/PopupGeometry.hpp"

#include <algorithm>

namespace brindlo::PopupGeometry {

namespace {

// QRectF is y-down in name only; here top() is the minimum y and bottom() the maximum y.
double minX(const QRectF& r) {
    return r.x();
}
double maxX(const QRectF& r) {
    return r.x() + r.width();
}
double minY(const QRectF& r) {
    return r.y();
}
double maxY(const QRectF& r) {
    return r.y() + r.height();
}

QPointF clamp(QPointF origin, QSizeF size, const QRectF& within) {
    const double m = screenMargin;
    // The inner max keeps the upper bound at or above the lower one; e.g. within x 0 to 1000, a
    // width of 400 and an origin of 900 give min(900, 592) = 592.
    const double x = std::min(std::max(origin.x(), minX(within) + m),
                              std::max(maxX(within) - m - size.width(), minX(within) + m));
    const double y = std::min(std::max(origin.y(), minY(within) + m),
                              std::max(maxY(within) - m - size.height(), minY(within) + m));
    return {x, y};
}

bool contains(const QRectF& r, QPointF p) {
    // Half-open bounds put a point on the shared edge of two adjacent screens in just one of them.
    return p.x() >= minX(r) && p.x() < maxX(r) && p.y() >= minY(r) && p.y() < maxY(r);
}

} // namespace

QRectF frame(QSizeF size, const Anchor& anchor, const QRectF& visibleFrame) {
    const double m = screenMargin;
    // Shrinks to the space inside both margins and never below zero; e.g. a 1000-wide request on a
    // 600-wide frame gives 584.
    const double width = std::max(0.0, std::min(size.width(), visibleFrame.width() - 2 * m));
    const double height = std::max(0.0, std::min(size.height(), visibleFrame.height() - 2 * m));
    QPointF origin;
    if (const auto* topLeft = std::get_if<Anchor::TopLeft>(&anchor.value)) {
        // With y pointing up, the top-left point lies at the top, so the bottom-left origin is one
        // height below it.
        origin = {topLeft->point.x(), topLeft->point.y() - height};
    } else {
        // The size already fits inside the margins, so for a frame at least twice the margin
        // across this centred origin passes the clamp unchanged.
        origin = {minX(visibleFrame) + visibleFrame.width() * 0.5 - width * 0.5,
                  minY(visibleFrame) + visibleFrame.height() * 0.5 - height * 0.5};
    }
    return {clamp(origin, {width, height}, visibleFrame), QSizeF(width, height)};
}

std::optional<qsizetype> screenIndex(QPointF point, const QList<QRectF>& screenFrames) {
    if (screenFrames.isEmpty()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < screenFrames.size(); ++i) {
        if (contains(screenFrames[i], point)) {
            return i;
        }
    }
    // No screen holds the point, so take the nearest: dx and dy are the gaps to the rectangle,
    // zero on any axis the point already spans.
    qsizetype best = 0;
    double bestDistance = 0;
    for (qsizetype i = 0; i < screenFrames.size(); ++i) {
        const QRectF& r = screenFrames[i];
        const double dx = std::max({0.0, minX(r) - point.x(), point.x() - maxX(r)});
        const double dy = std::max({0.0, minY(r) - point.y(), point.y() - maxY(r)});
        const double distance = dx * dx + dy * dy;
        // Index 0 seeds the best; strict less-than keeps the earlier screen on a tie.
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace brindlo::PopupGeometry
