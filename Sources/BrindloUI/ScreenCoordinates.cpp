/*
 * Converts between Qt's y-down global coordinates and y-up ones by reflecting across the main
 * screen's bottom edge.
 */
#include "BrindloUI/ScreenCoordinates.hpp"

namespace brindlo::ScreenCoordinates {

namespace {

double bottom(const QRectF& mainScreen) {
    return mainScreen.y() + mainScreen.height();
}

} // namespace

QPointF toYUp(QPointF qtPoint, const QRectF& mainScreen) {
    return {qtPoint.x(), bottom(mainScreen) - qtPoint.y()};
}

QRectF toYUp(const QRectF& qtRect, const QRectF& mainScreen) {
    // The y-up origin is the rect's bottom edge, so with mainScreen at y 0 and height 1080, a rect
    // at y 100 with height 50 gets y 1080 − 150 = 930.
    return {qtRect.x(), bottom(mainScreen) - (qtRect.y() + qtRect.height()), qtRect.width(),
            qtRect.height()};
}

QRectF fromYUp(const QRectF& rect, const QRectF& mainScreen) {
    // The same reflection undoes itself.
    return toYUp(rect, mainScreen);
}

} // namespace brindlo::ScreenCoordinates
