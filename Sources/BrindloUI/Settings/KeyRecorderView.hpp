#pragma once

#include "BrindloCore/KeyCombo.hpp"
#include "BrindloUI/KeyPress.hpp"

#include <QAbstractButton>

#include <functional>

namespace brindlo {

/// A rounded field that shows a key combination; a click arms it and the next key press becomes
/// the new combination, reported through `onCapture`. It knows nothing of settings or hot keys.
/// A button to accessibility; its users give it a fixed size.
class KeyRecorderView final : public QAbstractButton {
    Q_OBJECT

public:
    explicit KeyRecorderView(QWidget* parent = nullptr);

    /// Called once with each recorded combination.
    std::function<void(const KeyCombo&)> onCapture;

    KeyCombo combo() const { return shown; }
    /// Shows another combination; an armed field stays armed.
    void setCombo(const KeyCombo& combo);
    bool requiresModifier() const { return modifierRequired; }
    /// When true, a key press without command, shift, option or control is refused.
    void setRequiresModifier(bool required);
    bool isRecording() const { return recording; }

    /// The key logic while armed: whether the press was consumed. Escape without command
    /// disarms; a bare key is refused where a modifier is required; anything else is recorded.
    bool handle(const KeyPress& press);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Whether `handle` would consume the press, without acting on it.
    bool accepts(const KeyPress& press) const;
    void setRecording(bool value);
    void updateAccessibleName();

    KeyCombo shown = KeyCombo::defaultSummon();
    bool modifierRequired = true;
    bool recording = false;
};

} // namespace brindlo
