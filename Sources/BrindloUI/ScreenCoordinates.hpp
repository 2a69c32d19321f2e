#pragma once

#include <QPointF>
#include <QRectF>

namespace brindlo::ScreenCoordinates {

// The popup's geometry works with y pointing up from the bottom edge of the main screen; Qt's
// global coordinates point down from the top of the virtual desktop. These are the only
// conversions between the two. `mainScreen` is the main screen's frame in Qt's coordinates.

QPointF toYUp(QPointF qtPoint, const QRectF& mainScreen);
QRectF toYUp(const QRectF& qtRect, const QRectF& mainScreen);
QRectF fromYUp(const QRectF& rect, const QRectF& mainScreen);

} // namespace brindlo::ScreenCoordinates
