/*
 * Paints and drives a field that records a key combination. A mouse press toggles recording. While
 * armed, event() claims ShortcutOverride for presses the field would take and sends key presses to
 * keyPressEvent ahead of QWidget's own handling. keyPressEvent turns the Qt event into a KeyPress
 * for handle, which disarms on Escape, refuses a bare key when a modifier is required, or stores
 * the combo and calls onCapture. Losing focus also disarms, and setRecording keeps the accessible
 * name and the painting in step with the armed state.
 */
#include "BrindloUI/Settings/KeyRecorderView.hpp"

#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace brindlo {

namespace {

const QString prompt = QStringLiteral("Press keys…");
const QString recordingLabel = QStringLiteral("Recording a shortcut. Press the keys you want.");

// Escape with the command flag set is not a cancel, so it goes on to be judged like any other
// press.
bool isCancel(const KeyPress& press) {
    return press.keyCode == VirtualKey::escape &&
           (press.modifierFlags & KeyPress::commandFlag) == 0;
}

} // namespace

KeyRecorderView::KeyRecorderView(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    updateAccessibleName();
}

void KeyRecorderView::setCombo(const KeyCombo& combo) {
    shown = combo;
    updateAccessibleName();
    update();
}

void KeyRecorderView::setRequiresModifier(bool required) {
    modifierRequired = required;
    update();
}

void KeyRecorderView::setRecording(bool value) {
    recording = value;
    updateAccessibleName();
    update();
}

void KeyRecorderView::updateAccessibleName() {
    setAccessibleName(recording ? recordingLabel : KeyDisplay::text(shown));
}

bool KeyRecorderView::accepts(const KeyPress& press) const {
    // A cancel always passes; otherwise a press is refused only when it has no modifiers and one
    // is required, e.g. a bare A while modifierRequired is true.
    return isCancel(press) || !(modifierRequired && press.modifiers().isEmpty());
}

bool KeyRecorderView::handle(const KeyPress& press) {
    if (isCancel(press)) {
        setRecording(false);
        return true;
    }
    if (!accepts(press)) {
        return false;
    }
    // Caps Lock, the numeric pad and the other flags take no part.
    shown = KeyCombo{press.keyCode, press.modifiers()};
    update();
    // onCapture is optional; without it the combo is still stored and shown.
    if (onCapture) {
        onCapture(shown);
    }
    // Disarmed only after onCapture runs, so the callback still sees the field armed.
    setRecording(false);
    return true;
}

bool KeyRecorderView::event(QEvent* event) {
    if (recording && event->type() == QEvent::ShortcutOverride) {
        // Ctrl+W and the like belong to the field while it is armed, not to a window shortcut.
        const std::optional<KeyPress> press = KeyPress::from(*static_cast<QKeyEvent*>(event));
        // Only presses the field would take are claimed; a refused bare key stays free for window
        // shortcuts.
        if (press && accepts(*press)) {
            event->accept();
            return true;
        }
    }
    if (recording && event->type() == QEvent::KeyPress) {
        // Ahead of QWidget's own handling, which would move the focus on Tab.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        // An ignored key falls through to QAbstractButton's usual handling.
        if (event->isAccepted()) {
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void KeyRecorderView::mousePressEvent(QMouseEvent* event) {
    // Focus comes first so the key presses that follow reach this field.
    setFocus(Qt::MouseFocusReason);
    // A second click on an armed field disarms it without recording anything.
    setRecording(!recording);
    event->accept();
}

void KeyRecorderView::mouseReleaseEvent(QMouseEvent* event) {
    // Accepted without QAbstractButton's handling, like the press, so the base class never treats
    // this as a button click.
    event->accept();
}

void KeyRecorderView::keyPressEvent(QKeyEvent* event) {
    if (recording) {
        if (const std::optional<KeyPress> press = KeyPress::from(*event); press && handle(*press)) {
            event->accept();
            return;
        }
    }
    // Refused or idle: the parent sees the key.
    event->ignore();
}

void KeyRecorderView::focusOutEvent(QFocusEvent* event) {
    // Moving the focus elsewhere ends recording, so a later stray key is not captured.
    setRecording(false);
    QAbstractButton::focusOutEvent(event);
}

QSize KeyRecorderView::sizeHint() const {
    return {UIStyle::scaledToFont(120), UIStyle::scaledToFont(24)};
}

void KeyRecorderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF bounds = rect();

    // Armed, the fill is the accent colour at 18% opacity; idle, it is the palette's button
    // colour.
    QColor fill = recording ? UIStyle::accent(colors) : colors.color(QPalette::Button);
    if (recording) {
        fill.setAlphaF(0.18);
    }
    QPainterPath background;
    background.addRoundedRect(bounds, 5, 5);
    painter.fillPath(background, fill);

    const qreal lineWidth = recording ? 2 : 1;
    painter.setPen(
        QPen(recording ? UIStyle::accent(colors) : UIStyle::separator(colors), lineWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the outline is not cut off at the widget's edge.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

    painter.setFont(UIStyle::systemFont(12));
    painter.setPen(recording ? UIStyle::secondary(colors) : UIStyle::primary(colors));
    painter.drawText(bounds, Qt::AlignCenter, recording ? prompt : KeyDisplay::text(shown));
}

} // namespace brindlo
