/*
 * Builds and paints one result row of the popup. highlightedTitle cuts the item's title to a
 * number of graphemes, adds an ellipsis and replaces direction controls, then turns the search
 * result's scalar match ranges into UTF-16 runs widened to whole graphemes. paint draws the
 * selection, the thumbnail or kind symbol, the badge and pin from the right edge inward, and
 * between them the one-line title with those runs emphasised and, when known, the source
 * application below it.
 */
#include "BrindloUI/PopupRow.hpp"

#include "BrindloCore/Preferences.hpp"
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brindlo {

namespace {

// UTF-16 offsets of the grapheme boundaries of a text, 0 and its size included.
QList<qsizetype> graphemeBoundaries(const QString& text) {
    QList<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) {
        boundaries.append(finder.position());
    }
    if (boundaries.last() != text.size()) {
        boundaries.append(text.size());
    }
    return boundaries;
}

qsizetype graphemeCount(const QString& text) {
    // Boundaries minus one: "e" plus U+0301 then "x", three UTF-16 units, gives {0, 2, 3} and so 2
    // characters.
    return text.isEmpty() ? 0 : graphemeBoundaries(text).size() - 1;
}

// UTF-16 offset of a scalar position; the size for positions at or past the end.
qsizetype utf16Offset(const QString& text, qsizetype scalar) {
    qsizetype offset = 0;
    // A valid surrogate pair counts as one scalar of two units, any other unit, a lone surrogate
    // too, as one: for "a", an astral emoji, "b", scalar 2 lands at offset 3.
    for (qsizetype seen = 0; seen < scalar && offset < text.size(); ++seen) {
        offset += (text[offset].isHighSurrogate() && offset + 1 < text.size() &&
                   text[offset + 1].isLowSurrogate())
                      ? 2
                      : 1;
    }
    return offset;
}

qsizetype scalarCount(const QString& text) {
    return text.toUcs4().size();
}

} // namespace

// Works in two passes of grapheme boundaries: the first, on the full title, finds where to cut;
// the second, on the text as shown after the cut, ellipsis and replacements, places the emphasis.
PopupRow::Title PopupRow::highlightedTitle(const SearchResult& result, qsizetype titleLength) {
    QString text = result.item.title.isEmpty() ? QStringLiteral("(empty)") : result.item.title;
    {
        const QList<qsizetype> boundaries = graphemeBoundaries(text);
        const qsizetype characters = boundaries.size() - 1;
        // A negative titleLength keeps the whole title. With titleLength 3, "abcdef" has 6
        // characters and becomes "abc" plus U+2026; with 0 only the ellipsis is left.
        if (characters > titleLength && titleLength >= 0) {
            text = text.left(boundaries[titleLength]) + QChar(0x2026);
        }
    }
    // Each replacement is one unit for one, so the UTF-16 offsets of the cut text are kept.
    text = withVisibleDirectionControls(std::move(text));
    Title title{text, {}};
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    const qsizetype characters = boundaries.size() - 1;
    const qsizetype scalars = scalarCount(text);
    for (const ScalarRange& range : result.titleRanges) {
        // Ranges count scalars of the displayed text, so one whose end lies past the cut title is
        // dropped whole, not shortened; negative or inverted ranges are dropped too.
        if (range.lowerBound < 0 || range.upperBound > scalars ||
            range.upperBound < range.lowerBound) {
            continue;
        }
        const qsizetype lower = utf16Offset(text, range.lowerBound);
        const qsizetype upper = utf16Offset(text, range.upperBound);
        // For "cafe" plus U+0301, boundaries {0,1,2,3,5}: scalars 3 to 4, the e alone, give start
        // 3 and length 1, so the run starts at 3 and spans 2 units, taking the accent too.
        const qsizetype start = graphemeCount(text.left(lower));
        const qsizetype length = graphemeCount(text.mid(lower, upper - lower));
        // Counting the prefix and the slice apart can overshoot when a range splits a grapheme:
        // scalars 4 to 5, the accent alone, give start 4 and length 1, past the 4 characters, and
        // the range is skipped.
        if (start + length > characters) {
            continue;
        }
        const qsizetype from = boundaries[start];
        title.emphasized.append({from, boundaries[start + length] - from});
    }
    return title;
}

QString PopupRow::withVisibleDirectionControls(QString text) {
    for (QChar& unit : text) {
        const char16_t code = unit.unicode();
        if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) {
            unit = QChar(QChar::ReplacementCharacter);
        }
    }
    return text;
}

QString PopupRow::accessibilityLabel(const ClipItem& item) {
    QString label;
    if (item.isPinned) {
        label += QStringLiteral("Pinned. ");
    }
    label += rawValue(item.kind) + QStringLiteral(": ");
    label += item.title.isEmpty() ? QStringLiteral("(empty)") : item.title;
    if (item.sourceAppName) {
        label += QStringLiteral(" from ") + *item.sourceAppName;
    }
    return label;
}

// Row 0 shows digit 1 and row 8 digit 9; an empty text tells paint to draw no badge and keep no
// room for one.
QString PopupRow::badge(qsizetype index) {
    if (index < 0 || index > 8) {
        return {};
    }
    return KeyDisplay::text({VirtualKey::digits[index + 1], KeyModifiers::command()});
}

QString PopupRow::symbolName(ClipKind kind) {
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text.alignleft");
    case ClipKind::richText:
        return QStringLiteral("textformat");
    case ClipKind::image:
        return QStringLiteral("photo");
    case ClipKind::fileURLs:
        return QStringLiteral("doc");
    }
    return {};
}

int PopupRow::height(double previewHeight) {
    // Asked for every row at each layout of the list: the fonts are measured once.
    static const double text = QFontMetricsF(UIStyle::systemFont(13)).height() + 2 +
                               QFontMetricsF(UIStyle::systemFont(11)).height();
    // The larger of the usable preview height and two text lines, rounded up, plus padding above
    // and below: a preview of 40 against lines of 31 gives 40 + 12 = 52. The source line counts
    // even for rows without one, so all rows are one height.
    return int(std::ceil(std::max(Preferences::usableImagePreviewHeight(previewHeight), text))) +
           2 * verticalPadding;
}

void PopupRow::paint(QPainter& painter, const QRect& rect, const State& state,
                     const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const ClipItem& item = state.result.item;
    if (state.isSelected) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect), cornerRadius, cornerRadius);
        painter.fillPath(background, UIStyle::selectionFill(palette));
    }
    const QRect content =
        rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const int preview =
        int(std::lround(Preferences::usableImagePreviewHeight(state.previewHeight)));
    // The icon is a square the side of the rounded usable preview height, at the content's left,
    // centred vertically with a one-pixel nudge down.
    const QRect icon(content.left(), content.center().y() - preview / 2 + 1, preview, preview);

    if (item.kind == ClipKind::image && state.thumbnail && !state.thumbnail->isNull()) {
        // Fitted inside the icon square and centred: a 200 by 100 thumbnail in a 40 square is
        // drawn 40 by 20.
        const QSize fitted = state.thumbnail->size().scaled(icon.size(), Qt::KeepAspectRatio);
        const QRect target(icon.center().x() - fitted.width() / 2 + 1,
                           icon.center().y() - fitted.height() / 2 + 1, fitted.width(),
                           fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(QRectF(target), 3, 3);
        painter.save();
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *state.thumbnail);
        painter.restore();
    } else {
        // Symbols are drawn at the size of a title glyph, 16 pixels at most.
        const int glyph = std::min(preview, 16);
        const QPixmap symbol =
            SymbolImage::pixmap(symbolName(item.kind), QSize(glyph, glyph),
                                UIStyle::secondary(palette), painter.device()->devicePixelRatioF());
        painter.drawPixmap(icon.center().x() - glyph / 2 + 1, icon.center().y() - glyph / 2 + 1,
                           symbol);
    }

    // Trailing parts, from the right edge: the badge, then the pin.
    int right = content.right() + 1;
    const QString badgeText = badge(state.index);
    if (!badgeText.isEmpty()) {
        const QFont font = UIStyle::monospacedFont(10);
        const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(badgeText)));
        painter.setFont(font);
        painter.setPen(UIStyle::tertiary(palette));
        painter.drawText(QRect(right - width, content.top(), width, content.height()),
                         Qt::AlignVCenter | Qt::AlignRight, badgeText);
        right -= width + spacing;
    }
    if (item.isPinned) {
        constexpr int pin = 10;
        const QPixmap symbol =
            SymbolImage::pixmap(QStringLiteral("pin.fill"), QSize(pin, pin),
                                UIStyle::secondary(palette), painter.device()->devicePixelRatioF());
        painter.drawPixmap(right - pin, content.center().y() - pin / 2 + 1, symbol);
        right -= pin + spacing;
    }
    // The flexible spacer keeps at least 4 pixels before the trailing parts.
    right -= 4 - spacing;

    const int left = icon.right() + 1 + spacing;
    const int textWidth = std::max(0, right - left);
    const QFont titleFont = UIStyle::systemFont(13);
    const QFont sourceFont = UIStyle::systemFont(11);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF sourceMetrics(sourceFont);
    const bool hasSource = item.sourceAppName.has_value();
    // Title and source line, with a 2-pixel gap, are centred together in the content; without a
    // source the title alone is centred.
    const double textHeight =
        titleMetrics.height() + (hasSource ? 2 + sourceMetrics.height() : 0.0);
    double y = content.top() + (content.height() - textHeight) / 2;

    const Title title = highlightedTitle(state.result, state.titleLength);
    // One line, cut at the end; emphasis only where the cut text still holds it.
    QString line = title.text;
    // Line breaks and tabs become one space each, one unit for one, so the emphasis offsets still
    // fit the line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QString elided = titleMetrics.elidedText(line, Qt::ElideRight, textWidth);
    // For a cut line, kept is its length less the final ellipsis Qt adds: "hello world" elided to
    // "hello w" plus the ellipsis keeps 7 units, and a run over "world", 6 to 11, is shortened to
    // 6 to 7.
    const qsizetype kept = elided == line ? line.size() : std::max<qsizetype>(0, elided.size() - 1);
    QList<QTextLayout::FormatRange> formats;
    for (const Emphasis& run : title.emphasized) {
        const qsizetype end = std::min(run.start + run.length, kept);
        if (run.start >= end) {
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = int(run.start);
        range.length = int(end - run.start);
        range.format.setFontWeight(QFont::Bold);
        range.format.setForeground(UIStyle::accent(palette));
        formats.append(range);
    }
    QTextLayout layout(elided, titleFont, painter.device());
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid()) {
        textLine.setLineWidth(textWidth);
    }
    layout.endLayout();
    painter.setPen(UIStyle::primary(palette));
    painter.save();
    // The emphasis is bold while elidedText measured the regular font, so the laid-out line can
    // outgrow textWidth; the clip, within any clip already set, keeps it off the badge and pin.
    painter.setClipRect(QRect(left, content.top(), textWidth, content.height()), Qt::IntersectClip);
    layout.draw(&painter, QPointF(left, y));
    painter.restore();
    y += titleMetrics.height() + 2;

    if (hasSource) {
        painter.setFont(sourceFont);
        painter.setPen(state.isSelected ? UIStyle::secondary(palette) : UIStyle::tertiary(palette));
        const QString source = sourceMetrics.elidedText(
            withVisibleDirectionControls(*item.sourceAppName), Qt::ElideRight, textWidth);
        painter.drawText(QRectF(left, y, textWidth, sourceMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, source);
    }
    painter.restore();
}

} // namespace brindlo
