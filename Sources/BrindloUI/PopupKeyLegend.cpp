/*
 * Lays out a row of key-hint widgets followed by the item count, hiding trailing hints that do not
 * fit and fading hints that need the list's keyboard. setHints rebuilds each hint as its own
 * widget holding key caps, a label, an opacity effect and an animation. fitHints runs after every
 * rebuild, resize and count change. setSearchFocused drives the opacities through the stored
 * animations.
 */
#include "BrindloUI/PopupKeyLegend.hpp"

#include "BrindloUI/HiddenFromAccessibility.hpp"
#include "BrindloUI/ItemCount.hpp"
#include "BrindloUI/KeyCap.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>

namespace brindlo {

namespace {

// The length of each hint's fade when setSearchFocused animates.
constexpr int fadeMilliseconds = 150;

} // namespace

PopupKeyLegend::PopupKeyLegend(QWidget* parent) : QWidget(parent) {
    auto row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(12);
    hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(12);
    row->addLayout(hintRow);
    itemCount = UIStyle::label({}, UIStyle::systemFont(11), UIStyle::tertiary(palette()), this);
    // The count is read whole; hints that do not fit beside it give way instead (large fonts).
    itemCount->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    itemCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    HiddenFromAccessibility::hide(itemCount);
    row->addWidget(itemCount, 1);
}

void PopupKeyLegend::setHints(const QList<PopupViewModel::ShortcutHint>& entries,
                              bool searchFocused) {
    // Deleting a hint widget also deletes its key caps, label, effect and animation, which all
    // have it as parent.
    for (const Hint& hint : std::as_const(hints)) {
        delete hint.widget;
    }
    hints.clear();
    QStringList accessible;
    for (const auto& entry : entries) {
        auto widget = new QWidget(this);
        auto row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        for (const QString& key : entry.keys) {
            row->addWidget(new KeyCap(key, widget));
        }
        row->addWidget(UIStyle::label(entry.label, UIStyle::systemFont(11),
                                      UIStyle::secondary(palette()), widget));
        widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
        // Parented to the hint widget, so it is destroyed with the hint; it animates the effect's
        // opacity property.
        auto animation = new QPropertyAnimation(effect, "opacity", widget);
        animation->setDuration(fadeMilliseconds);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        hintRow->addWidget(widget);
        hints.append({widget, entry.needsListFocus, animation});
        accessible.append(entry.keys.join(QLatin1Char(' ')) + QLatin1Char(' ') + entry.label);
    }
    setAccessibleName(accessible.join(QStringLiteral(", ")));
    // Sets the starting opacities without animation, so new hints appear at once in the right
    // state.
    setSearchFocused(searchFocused, false);
    fitHints();
}

QSize PopupKeyLegend::minimumSizeHint() const {
    const QMargins margins = layout()->contentsMargins();
    // Only the count's width is counted, so the layout may shrink the legend until fitHints has
    // hidden every hint.
    return {margins.left() + itemCount->sizeHint().width() + margins.right(),
            QWidget::minimumSizeHint().height()};
}

void PopupKeyLegend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHints();
}

void PopupKeyLegend::fitHints() {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = hintRow->spacing();
    // Example: a width of 300, less 20 pixels of margins and a count 60 wide, leaves 220. Hints 90
    // and 80 wide with spacing 12 take 102 and 92, leaving 26, so a third hint 40 wide no longer
    // fits.
    int room = width() - margins.left() - margins.right() - itemCount->sizeHint().width();
    bool fits = true;
    for (const Hint& hint : std::as_const(hints)) {
        room -= hint.widget->sizeHint().width() + spacing;
        // Once one hint fails to fit, fits stays false, so every later hint is hidden even if it
        // is narrower.
        fits = fits && room >= 0;
        hint.widget->setVisible(fits);
    }
}

void PopupKeyLegend::setSearchFocused(bool searchFocused, bool animated) {
    for (const Hint& hint : std::as_const(hints)) {
        const qreal target = hint.needsListFocus && searchFocused ? dimmedOpacity : 1.0;
        auto effect = static_cast<QGraphicsOpacityEffect*>(hint.widget->graphicsEffect());
        // Stopping first keeps a fade that is still running from overwriting the new target.
        hint.animation->stop();
        if (!animated) {
            effect->setOpacity(target);
            continue;
        }
        // Starts from the current opacity, so a fade reversed halfway continues from where it is
        // rather than jumping.
        hint.animation->setStartValue(effect->opacity());
        hint.animation->setEndValue(target);
        hint.animation->start();
    }
}

void PopupKeyLegend::setItemCount(qsizetype count) {
    const QString text = ItemCount::text(count);
    if (text == itemCount->text()) {
        return; // the same count after most copies: the hints fit as they did
    }
    itemCount->setText(text);
    fitHints();
}

QList<qreal> PopupKeyLegend::hintOpacities() const {
    QList<qreal> opacities;
    for (const Hint& hint : hints) {
        opacities.append(
            static_cast<QGraphicsOpacityEffect*>(hint.widget->graphicsEffect())->opacity());
    }
    return opacities;
}

} // namespace brindlo
