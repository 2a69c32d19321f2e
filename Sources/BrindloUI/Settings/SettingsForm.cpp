#include "BrindloUI/Settings/SettingsForm.hpp"

#include "BrindloUI/Settings/KeyRecorderView.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace brindlo {

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    sections = new QVBoxLayout(content);
    sections->setContentsMargins(10, 8, 10, 8);
    sections->setSpacing(10);
    sections->addStretch();
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QVBoxLayout* SettingsForm::addSection(const QString& header) {
    auto* section = new QGroupBox(header);
    auto* rows = new QVBoxLayout(section);
    rows->setSpacing(10);
    // Before the closing stretch.
    sections->insertWidget(sections->count() - 1, section);
    return rows;
}

QWidget* SettingsForm::labelledRow(const QString& title, QWidget* content) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(content);
    // A picker is named by its title; a recorder names itself by its keys.
    QWidget* picker = content;
    if (auto* slider = content->findChild<QSlider*>()) {
        picker = slider;
    }
    if (!qobject_cast<KeyRecorderView*>(picker)) {
        picker->setAccessibleName(title);
    }
    layout->addWidget(label);
    layout->addStretch();
    layout->addWidget(content);
    return row;
}

QLabel* SettingsForm::footnote(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(UIStyle::footnote());
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, UIStyle::secondary(colors));
    label->setPalette(colors);
    return label;
}

} // namespace brindlo
