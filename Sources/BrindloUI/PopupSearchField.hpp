#pragma once

#include <QLineEdit>

#include <functional>

namespace brindlo {

/// The popup's borderless search field. Its own key handlers run before the text editing; the
/// focus it gains or loses from the user is reported.
class PopupSearchField final : public QLineEdit {
    Q_OBJECT
public:
    explicit PopupSearchField(QWidget* parent = nullptr);

    /// Answers whether the field's handler consumed a key press.
    std::function<bool(QKeyEvent*)> onKey;
    /// The field gained (true) or lost (false) the keyboard focus within its window.
    std::function<void(bool)> onFocusChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace brindlo
