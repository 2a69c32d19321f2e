#include "BrindloUI/HiddenFromAccessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace brindlo {

namespace {

constexpr const char* marker = "brindloHiddenFromAccessibility";

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && HiddenFromAccessibility::isHidden(widget)) {
        return new HiddenAccessible(widget);
    }
    return nullptr;
}

} // namespace

void HiddenFromAccessibility::hide(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(marker, true);
    // The widget may already have its ordinary accessible object (a label makes one as its
    // text is set while assistive technology listens); it gives way to ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<HiddenAccessible*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

bool HiddenFromAccessibility::isHidden(const QWidget* widget) {
    return widget->property(marker).toBool();
}

} // namespace brindlo
