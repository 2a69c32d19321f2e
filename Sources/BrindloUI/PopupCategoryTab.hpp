#pragma once

#include "BrindloCore/ClipCategory.hpp"

#include <QAbstractButton>

namespace brindlo {

/// One category tab of the popup: the title, then the number of matching items.
class PopupCategoryTab final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PopupCategoryTab(ClipCategory category, QWidget* parent = nullptr);

    ClipCategory category() const { return tabCategory; }
    void setState(bool selected, qsizetype count);
    bool isSelectedTab() const { return selected; }
    qsizetype count() const { return number; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ClipCategory tabCategory;
    bool selected = false;
    qsizetype number = 0;
    bool stateShown = false;
};

} // namespace brindlo
