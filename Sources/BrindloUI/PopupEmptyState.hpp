#pragma once

#include "BrindloUI/PopupResultList.hpp"

#include <QWidget>

class QLabel;

namespace brindlo {

/// What the popup shows in place of an empty list: a symbol, a headline and a message, centred.
class PopupEmptyState final : public QWidget {
    Q_OBJECT
public:
    explicit PopupEmptyState(QWidget* parent = nullptr);

    /// Shows the state at the width the popup gives it.
    void setState(const PopupResultList::EmptyState& state, int width);

private:
    QLabel* symbol = nullptr;
    QLabel* headline = nullptr;
    QLabel* message = nullptr;
};

} // namespace brindlo
