#pragma once

#include <QWidget>

class QToolButton;

namespace brindlo {

class KeyCap;
class PopupSearchField;

/// The popup's top row: a magnifying glass, the search field and, at its end, either the button
/// that clears the query or the key that focuses the field.
class PopupSearchBar final : public QWidget {
    Q_OBJECT
public:
    explicit PopupSearchBar(QWidget* parent = nullptr);

    PopupSearchField* field() const { return searchField; }
    /// The clear button while there is a query; the focus key while the list has the keyboard.
    void showTrailing(bool searching, bool searchFocused);

signals:
    void clearClicked();

private:
    PopupSearchField* searchField = nullptr;
    QToolButton* clearButton = nullptr;
    KeyCap* focusHint = nullptr;
};

} // namespace brindlo
