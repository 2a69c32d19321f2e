/*
 * Derives the interface's colours from a palette by fading the text or highlight colour, and its
 * fonts from the desktop's font. Fonts are scaled by their size's ratio to bodySize, so text
 * styles keep their proportions whatever size the desktop font has.
 */
#include "BrindloUI/UIStyle.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>

#include <algorithm>

namespace brindlo {

namespace {

QColor withOpacity(QColor color, qreal opacity) {
    // Multiplies the existing alpha, so an already translucent colour fades further: alpha 0.5 at
    // 0.6 gives 0.3.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

QColor UIStyle::primary(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

QColor UIStyle::secondary(const QPalette& palette) {
    return withOpacity(primary(palette), 0.6);
}

QColor UIStyle::tertiary(const QPalette& palette) {
    return withOpacity(primary(palette), 0.4);
}

QColor UIStyle::quaternary(const QPalette& palette) {
    return withOpacity(primary(palette), 0.1);
}

QColor UIStyle::separator(const QPalette& palette) {
    return withOpacity(primary(palette), 0.18);
}

QColor UIStyle::selectionFill(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::Highlight), 0.3);
}

QColor UIStyle::accent(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

QColor UIStyle::material(const QPalette& palette, bool translucent) {
    return withOpacity(palette.color(QPalette::Window), translucent ? 0.94 : 1.0);
}

qreal UIStyle::fontScale() {
    constexpr qreal laidOutFor = 12; // pixels
    // A 16-pixel desktop font gives 16 / 12 ≈ 1.33. An 11-pixel one gives 0.92, raised to 1.
    return std::max(1.0, QFontInfo(QApplication::font()).pixelSize() / laidOutFor);
}

QFont UIStyle::systemFont(qreal size, QFont::Weight weight) {
    return scaled(QApplication::font(), size, weight);
}

QFont UIStyle::monospacedFont(qreal size, QFont::Weight weight) {
    return scaled(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

QFont UIStyle::scaled(QFont font, qreal size, QFont::Weight weight) {
    // The body size is the desktop's own; the other styles keep their proportion to it.
    const QFont desktop = QApplication::font();
    // Example: footnote() asks for 10, a factor of 10 / 13 ≈ 0.77, so a 10-point desktop font
    // gives about 7.7 points.
    const qreal factor = size / bodySize;
    // A font set in pixels reports no point size; its pixel size is scaled instead and kept at
    // least 1.
    if (desktop.pointSizeF() > 0) {
        font.setPointSizeF(desktop.pointSizeF() * factor);
    } else {
        font.setPixelSize(std::max(1, qRound(desktop.pixelSize() * factor)));
    }
    font.setWeight(weight);
    return font;
}

QLabel* UIStyle::label(const QString& text, const QFont& font, const QColor& color,
                       QWidget* parent) {
    auto label = new QLabel(text, parent);
    label->setFont(font);
    // Starts from the label's own palette, so only the text colour changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace brindlo
