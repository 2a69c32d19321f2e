#pragma once

#include <QStyledItemDelegate>

namespace brindlo {

class PopupResultModel;

/// Paints one element of the result list: its section header, if any, over its row. The list
/// keeps 6 pixels of padding around the rows and 2 between elements.
class PopupRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int listPadding = 6;
    static constexpr int elementSpacing = 2;

    explicit PopupRowDelegate(PopupResultModel* results, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// The row's own rectangle inside an element's rectangle (header and spacing left out).
    QRect rowRect(const QRect& elementRect, const QModelIndex& index) const;
    static int headerHeight();

private:
    PopupResultModel* results;
};

} // namespace brindlo
