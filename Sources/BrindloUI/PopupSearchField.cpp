/*
 * Borderless line edit that offers each key press to onKey before editing and reports focus
 * changes made inside its window, not those from window activation.
 */
#include "BrindloUI/PopupSearchField.hpp"

#include <QFocusEvent>
#include <QKeyEvent>

namespace brindlo {

PopupSearchField::PopupSearchField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void PopupSearchField::keyPressEvent(QKeyEvent* event) {
    // A handler answering true consumes the key; QLineEdit never sees it.
    if (onKey && onKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PopupSearchField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Focus given back by window activation is not reported.
    if (onFocusChange && event->reason() != Qt::ActiveWindowFocusReason) {
        onFocusChange(true);
    }
}

void PopupSearchField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The window losing the keyboard keeps the field as its focus widget.
    if (onFocusChange && event->reason() != Qt::ActiveWindowFocusReason &&
        event->reason() != Qt::PopupFocusReason) {
        onFocusChange(false);
    }
}

} // namespace brindlo
