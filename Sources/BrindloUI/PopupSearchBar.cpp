/*
 * Builds the popup's top bar as one horizontal row and switches its trailing widget. The clear
 * button's click is passed on as clearClicked, and showTrailing, which the owner calls whenever
 * the query or the search focus changes, decides which trailing widget is visible.
 */
#include "BrindloUI/PopupSearchBar.hpp"

#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"
#include "BrindloUI/HiddenFromAccessibility.hpp"
#include "BrindloUI/KeyCap.hpp"
#include "BrindloUI/PopupSearchField.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace brindlo {

PopupSearchBar::PopupSearchBar(QWidget* parent) : QWidget(parent) {
    const QPalette& colors = palette();
    auto row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);

    auto glass = new QLabel(this);
    glass->setPixmap(SymbolImage::pixmap(QStringLiteral("magnifyingglass"), QSize(12, 12),
                                         UIStyle::secondary(colors), devicePixelRatioF()));
    glass->setFixedSize(12, 12);
    row->addWidget(glass);

    searchField = new PopupSearchField(this);
    searchField->setPlaceholderText(QStringLiteral("Search"));
    searchField->setAccessibleName(QStringLiteral("Search"));
    searchField->setFont(UIStyle::systemFont(13));
    QPalette fieldPalette = searchField->palette();
    // A transparent base lets the bar's own background show through the field.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    searchField->setPalette(fieldPalette);
    searchField->setAutoFillBackground(false);
    // Stretch 1: the field takes all spare width.
    row->addWidget(searchField, 1);

    clearButton = new QToolButton(this);
    clearButton->setAutoRaise(true);
    // Clicking the button never takes the keyboard from whichever widget has it.
    clearButton->setFocusPolicy(Qt::NoFocus);
    clearButton->setIcon(
        QIcon(SymbolImage::pixmap(QStringLiteral("xmark.circle.fill"), QSize(14, 14),
                                  UIStyle::tertiary(colors), devicePixelRatioF())));
    clearButton->setIconSize(QSize(14, 14));
    clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    clearButton->setAccessibleName(QStringLiteral("Clear search"));
    clearButton->setCursor(Qt::ArrowCursor);
    connect(clearButton, &QToolButton::clicked, this, &PopupSearchBar::clearClicked);
    row->addWidget(clearButton);

    focusHint = new KeyCap(KeyDisplay::text({VirtualKey::f, KeyModifiers::command()}), this);
    HiddenFromAccessibility::hide(focusHint);
    row->addWidget(focusHint);
}

void PopupSearchBar::showTrailing(bool searching, bool searchFocused) {
    // A non-empty query shows only the clear button; an empty query with the field unfocused shows
    // the key cap; an empty query in a focused field shows neither.
    clearButton->setVisible(searching);
    focusHint->setVisible(!searching && !searchFocused);
}

} // namespace brindlo
