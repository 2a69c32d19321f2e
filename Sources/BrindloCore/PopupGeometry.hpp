#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <variant>

namespace brindlo::PopupGeometry {

// All values are screen coordinates in device-independent pixels with the y axis pointing up
// (origin bottom left).

/// Kept free inside every edge of the visible frame.
inline constexpr double screenMargin = 8.0;

/// Where the popup goes: its top-left corner at a point, or centred in the visible frame.
struct Anchor {
    struct TopLeft {
        QPointF point;
        // Exact: QPointF's own comparison is fuzzy and would equate nearby points.
        friend bool operator==(const TopLeft& a, const TopLeft& b) {
            return a.point.x() == b.point.x() && a.point.y() == b.point.y();
        }
    };
    struct Center {
        friend bool operator==(const Center&, const Center&) = default;
    };
    std::variant<TopLeft, Center> value;

    static Anchor topLeft(QPointF point) { return {TopLeft{point}}; }
    static Anchor center() { return {Center{}}; }
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

/// The popup's frame for the wanted size, fitted inside the visible frame less the margin.
QRectF frame(QSizeF size, const Anchor& anchor, const QRectF& visibleFrame);

/// The screen that contains the point (minimum edges inside, maximum edges outside), else the
/// nearest one; nothing for no screens.
std::optional<qsizetype> screenIndex(QPointF point, const QList<QRectF>& screenFrames);

} // namespace brindlo::PopupGeometry
