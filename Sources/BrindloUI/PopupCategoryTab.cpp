/*
 * Draws one category tab as a checkable button that never takes focus: the title, then the item
 * count, on a rounded fill when selected. setState is the one place the selected flag and count
 * change; it refreshes text, accessible name and checked state, then asks for a new size and a
 * repaint. sizeHint and paintEvent share the same 8 by 3 padding and 4-pixel gap.
 */
#include "BrindloUI/PopupCategoryTab.hpp"

#include "BrindloUI/ItemCount.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace brindlo {

namespace {

QFont titleFont(bool selected) {
    return UIStyle::systemFont(11, selected ? QFont::DemiBold : QFont::Normal);
}

QFont countFont() {
    return UIStyle::systemFont(10);
}

} // namespace

PopupCategoryTab::PopupCategoryTab(ClipCategory category, QWidget* parent)
    : QAbstractButton(parent), tabCategory(category) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // stateShown is still false at this point, so this first call always runs and gives the tab
    // its title and accessible name with a count of 0.
    setState(false, 0);
}

void PopupCategoryTab::setState(bool isSelected, qsizetype count) {
    // Every copy sets the tabs again, mostly to what they show already: no layout, repaint or
    // accessibility update for that.
    if (stateShown && isSelected == selected && count == number) {
        return;
    }
    stateShown = true;
    selected = isSelected;
    number = count;
    const QString title = ClipCategories::title(tabCategory);
    setText(title);
    // Assistive technology hears the count in words, for example "title, 1 item" or "title, 3
    // items", while the tab paints only the digits.
    setAccessibleName(title + QStringLiteral(", ") + ItemCount::text(count));
    setCheckable(true);
    setChecked(selected);
    updateGeometry();
    update();
}

QSize PopupCategoryTab::sizeHint() const {
    // Sized for the semibold title, so selecting a tab does not move its neighbours.
    const QFontMetricsF title(titleFont(true));
    const QFontMetricsF count(countFont());
    // For example, a 40-wide title, the 4 gap, a 12-wide count "12" and 8 padding on each side
    // give 72.
    const double width = title.horizontalAdvance(text()) + 4 +
                         count.horizontalAdvance(QString::number(number)) + 2 * 8;
    const double height = std::max(title.height(), count.height()) + 2 * 3;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PopupCategoryTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(background, UIStyle::selectionFill(palette()));
    }
    // This inset is the same padding that sizeHint adds, so the text fills exactly the width that
    // was measured.
    const QRect content = rect().adjusted(8, 3, -8, -3);
    const QFont title = titleFont(selected);
    painter.setFont(title);
    painter.setPen(UIStyle::primary(palette()));
    const double titleWidth = QFontMetricsF(title).horizontalAdvance(text());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(countFont());
    painter.setPen(UIStyle::secondary(palette()));
    // The count starts 4 past the title's width in the weight actually painted, which is narrower
    // than the semibold width sizeHint reserves when the tab is not selected.
    painter.drawText(content.adjusted(int(std::ceil(titleWidth)) + 4, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(number));
}

} // namespace brindlo
