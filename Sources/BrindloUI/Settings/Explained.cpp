/*
 * Stacks a control over a wrapping caption label in a margin-free vertical layout, 4 px apart;
 * adding both to the layout reparents them to this widget.
 */
#include "BrindloUI/Settings/Explained.hpp"

#include "BrindloUI/UIStyle.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace brindlo {

Explained::Explained(QWidget* control, const QString& text, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(control);

    label = new QLabel(text);
    // Plain text keeps any markup-like characters in an explanation literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(UIStyle::caption());
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, UIStyle::secondary(colors));
    label->setPalette(colors);
    layout->addWidget(label);
}

} // namespace brindlo
