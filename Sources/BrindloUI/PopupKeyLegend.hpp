#pragma once

#include "BrindloUI/PopupViewModel.hpp"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPropertyAnimation;

namespace brindlo {

/// The popup's bottom row: the shortcut hints, dimmed while the search field has the keyboard
/// where they need the list's, and the number of items in the category.
class PopupKeyLegend final : public QWidget {
    Q_OBJECT
public:
    /// How far a hint fades while it does not apply.
    static constexpr qreal dimmedOpacity = 0.35;

    explicit PopupKeyLegend(QWidget* parent = nullptr);

    /// Replaces the hints; the accessible name reads them out.
    void setHints(const QList<PopupViewModel::ShortcutHint>& entries, bool searchFocused);
    /// Fades the hints that need the list's keyboard in or out.
    void setSearchFocused(bool searchFocused, bool animated);
    void setItemCount(qsizetype count);
    /// The current opacity of each hint, in order.
    QList<qreal> hintOpacities() const;

    /// As narrow as the item count: hints that do not fit are left out, not squeezed.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Shows the hints from the first on as far as they fit beside the whole item count.
    void fitHints();

    QHBoxLayout* hintRow = nullptr;
    QLabel* itemCount = nullptr;
    struct Hint {
        QWidget* widget;
        bool needsListFocus;
        QPropertyAnimation* animation;
    };
    QList<Hint> hints;
};

} // namespace brindlo
