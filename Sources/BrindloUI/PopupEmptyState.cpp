/*
 * Builds a vertical stack of symbol, headline and message, held in the middle of the widget by
 * equal stretches above and below, and fills it from a PopupResultList::EmptyState. setState also
 * picks the message's alignment from the width the caller passes, so it needs calling again when
 * that width changes.
 */
#include "BrindloUI/PopupEmptyState.hpp"

#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace brindlo {

namespace {

// Serves both as the layout's margin on every side and, in setState, to work out the message's
// room, so the two stay in step.
constexpr int margin = 16;

} // namespace

PopupEmptyState::PopupEmptyState(QWidget* parent) : QWidget(parent) {
    const QPalette& colors = palette();
    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(6);
    layout->addStretch(1);
    symbol = new QLabel(this);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    headline = UIStyle::label({}, UIStyle::headline(), UIStyle::primary(colors), this);
    headline->setAlignment(Qt::AlignCenter);
    layout->addWidget(headline, 0, Qt::AlignHCenter);
    message = UIStyle::label({}, UIStyle::subheadline(), UIStyle::secondary(colors), this);
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addStretch(1);
}

void PopupEmptyState::setState(const PopupResultList::EmptyState& state, int width) {
    symbol->setPixmap(SymbolImage::pixmap(state.symbolName, QSize(28, 28),
                                          UIStyle::tertiary(palette()), devicePixelRatioF()));
    headline->setText(state.headline);
    message->setText(state.message);
    // A message that wraps is centred line by line only for a search; a single line sits in the
    // middle of the centred stack either way.
    const int room = width - 2 * margin;
    // Example: with a width of 300 the message has 268 pixels. A message measuring 250 fits on one
    // line and is centred even when centersMessage is false.
    const bool oneLine = QFontMetrics(message->font()).horizontalAdvance(state.message) <= room;
    message->setAlignment(state.centersMessage || oneLine ? Qt::AlignHCenter | Qt::AlignTop
                                                          : Qt::AlignLeft | Qt::AlignTop);
}

} // namespace brindlo
