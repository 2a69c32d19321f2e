#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

namespace brindlo {

/// The one place where the interface's named styles meet the desktop's palette and fonts.
/// Font sizes are relative to the body size, which is the desktop's interface font: a larger
/// desktop font makes every text larger in proportion.
class UIStyle final {
public:
    UIStyle() = delete;

    /// The palette's text colour, and the same at decreasing opacity for less important text.
    static QColor primary(const QPalette& palette);
    static QColor secondary(const QPalette& palette);
    static QColor tertiary(const QPalette& palette);
    static QColor quaternary(const QPalette& palette);
    /// Thin lines between sections and around key caps.
    static QColor separator(const QPalette& palette);
    /// The fill of a selected row or tab: the palette's highlight, light enough to read text on.
    static QColor selectionFill(const QPalette& palette);
    /// Emphasised text: the palette's highlight.
    static QColor accent(const QPalette& palette);
    /// The window's background colour behind the translucent material.
    static QColor material(const QPalette& palette, bool translucent);

    /// The size the styles are given in that stands for the desktop font's own size.
    static constexpr qreal bodySize = 13;

    /// The desktop's interface font at a size relative to the body size, and a weight.
    static QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
    /// The desktop's fixed-width font at a size relative to the body size, and a weight.
    static QFont monospacedFont(qreal size, QFont::Weight weight = QFont::Normal);

    // Text styles.
    static QFont body() { return systemFont(13); }
    static QFont headline() { return systemFont(13, QFont::Bold); }
    static QFont subheadline() { return systemFont(11); }
    static QFont footnote() { return systemFont(10); }
    static QFont caption() { return systemFont(10); }

    /// How much taller the desktop's interface font is than the one the windows' fixed sizes
    /// were laid out for (9 points at 96 dots per inch); never below 1.
    static qreal fontScale();
    /// A fixed size in pixels for that font: grown with it, never shrunk.
    static int scaledToFont(int pixels) { return qRound(pixels * fontScale()); }

    /// A label in that font and text colour.
    static QLabel* label(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent);

private:
    static QFont scaled(QFont font, qreal size, QFont::Weight weight);
};

} // namespace brindlo
