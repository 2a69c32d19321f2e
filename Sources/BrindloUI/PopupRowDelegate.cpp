/*
 * Lays out and paints each element of the result list: an optional section header, its row, and
 * the list's padding and spacing around them. sizeHint and rowRect must add the same offsets, top
 * padding only for the first element and header height plus spacing where a section header exists,
 * or the painted row would drift from its element. paint fills the header band above the row, then
 * hands PopupRow::paint a state taken from the view model and the thumbnail provider.
 */
#include "BrindloUI/PopupRowDelegate.hpp"

#include "BrindloUI/PopupResultList.hpp"
#include "BrindloUI/PopupResultModel.hpp"
#include "BrindloUI/PopupRow.hpp"
#include "BrindloUI/PopupViewModel.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace brindlo {

namespace {

QFont headerFont() {
    return UIStyle::systemFont(10, QFont::DemiBold);
}

} // namespace

PopupRowDelegate::PopupRowDelegate(PopupResultModel* results, QObject* parent)
    : QStyledItemDelegate(parent), results(results) {}

int PopupRowDelegate::headerHeight() {
    // 6 pixels above the header text and 2 below, measured once.
    static const int height = 6 + QFontMetrics(headerFont()).height() + 2;
    return height;
}

QRect PopupRowDelegate::rowRect(const QRect& elementRect, const QModelIndex& index) const {
    const PopupViewModel& model = *results->viewModel();
    int top = elementRect.top() + (index.row() == 0 ? listPadding : 0);
    if (PopupResultList::sectionHeader(model, index.row())) {
        top += headerHeight() + elementSpacing;
    }
    return QRect(elementRect.left() + listPadding, top, elementRect.width() - 2 * listPadding,
                 PopupRow::height(model.imagePreviewHeight()));
}

QSize PopupRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const PopupViewModel& model = *results->viewModel();
    int height = PopupRow::height(model.imagePreviewHeight());
    if (PopupResultList::sectionHeader(model, index.row())) {
        height += headerHeight() + elementSpacing;
    }
    height += index.row() == 0 ? listPadding : 0;
    // The last element gets the bottom padding, the others the spacing: with rows of 52 and no
    // headers, three elements are 60, 54 and 58 high, and a single one 64.
    height += index.row() == results->rowCount() - 1 ? listPadding : elementSpacing;
    return QSize(option.rect.width(), height);
}

void PopupRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    PopupViewModel& model = *results->viewModel();
    if (index.row() >= model.results().size()) {
        return;
    }
    const QPalette& palette = option.palette;
    const QRect row = rowRect(option.rect, index);
    if (const auto header = PopupResultList::sectionHeader(model, index.row())) {
        painter->save();
        painter->setFont(headerFont());
        painter->setPen(UIStyle::tertiary(palette));
        const QRect area(option.rect.left() + listPadding + 8,
                         row.top() - elementSpacing - headerHeight() + 6,
                         option.rect.width() - 2 * listPadding - 16, headerHeight() - 8);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, header->toUpper());
        painter->restore();
    }
    PopupRow::State state;
    state.result = model.results()[index.row()];
    state.index = index.row();
    state.isSelected = (option.state & QStyle::State_Selected) != 0;
    state.titleLength = model.titleDisplayLength();
    state.previewHeight = model.imagePreviewHeight();
    // The thumbnail may still be missing; PopupRow then draws the kind's symbol.
    state.thumbnail = results->thumbnail(state.result.item);
    PopupRow::paint(*painter, row, state, palette);
}

} // namespace brindlo
