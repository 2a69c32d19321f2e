/*
 * Draws a fixed-size key label. The size hint measures the label in the cap font, and the paint
 * pass fills a rounded rectangle, strokes a thin border and centres the text in that same font, so
 * the measured size and the drawn text agree.
 */
#include "BrindloUI/KeyCap.hpp"

#include "BrindloUI/UIStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brindlo {

namespace {

QFont capFont() {
    return UIStyle::systemFont(10, QFont::Medium);
}

} // namespace

// The fixed size policy keeps layouts from stretching or squeezing the cap away from its sizeHint.
KeyCap::KeyCap(const QString& label, QWidget* parent) : QWidget(parent), text(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeyCap::sizeHint() const {
    const QFontMetricsF metrics(capFont());
    // Narrow labels get at least 13 wide, plus 4 on each side; for example, an advance of 7 gives
    // 13 + 8 = 21, and an advance of 20 gives 28.
    const double width = std::max(13.0, metrics.horizontalAdvance(text)) + 2 * 4;
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height())) + 2 * 2);
}

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The quarter-pixel inset keeps the 0.5-wide border, which is stroked centred on the path,
    // inside the widget instead of half clipped at its edges.
    const QRectF cap = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(cap, 4, 4);
    painter.fillPath(path, UIStyle::quaternary(palette()));
    painter.setPen(QPen(UIStyle::separator(palette()), 0.5));
    painter.drawPath(path);
    painter.setFont(capFont());
    painter.setPen(UIStyle::secondary(palette()));
    painter.drawText(rect(), Qt::AlignCenter, text);
}

} // namespace brindlo
