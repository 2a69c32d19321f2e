/*
 * Gives every settings tab a scrolling column of group-box sections, and keeps controls and
 * Preferences fields in step. Each bind connects the control's user signal to change(), which
 * writes a modified copy of the whole Preferences to the store, and registers a show function
 * through bindShown. On preferencesChanged, showPreferences runs every show function with that
 * control's signals blocked, so showing a value never writes it back, and then calls the tab's
 * refresh. Spin boxes store only when editing finishes, and their pending commits are kept so
 * finishEditing can store them all.
 */
#include "BrindloUI/Settings/SettingsForm.hpp"

#include "BrindloUI/Settings/KeyRecorderView.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brindlo {

namespace {

// Toward zero, and 0 for what is not a finite number.
std::int64_t truncated(double value) {
    // NaN or an infinity would make the cast undefined, so these show as 0. The clamp keeps huge
    // finite values inside the int64 range; for example 1e20 shows as 9000000000000000000.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -9.0e18, 9.0e18));
}

// The nearest whole step; `otherwise` for what is not a number.
int sliderPosition(double value, int otherwise) {
    // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::isnan(value) ? otherwise : static_cast<int>(std::round(value));
}

} // namespace

SettingsForm::SettingsForm(PreferencesStore& store, QWidget* parent)
    : QWidget(parent), store(store) {
    // The content is resized to the scroll area's width and never scrolls sideways; only the
    // height scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    sections = new QVBoxLayout(content);
    sections->setContentsMargins(10, 8, 10, 8);
    sections->setSpacing(10);
    // The trailing stretch keeps the sections packed at the top; addSection inserts each new
    // section before it.
    sections->addStretch();
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Every store change, whatever its source, reshows every bound control of this tab.
    connect(&store, &PreferencesStore::preferencesChanged, this, &SettingsForm::showPreferences);
}

QSize SettingsForm::minimumSizeHint() const {
    // Adds the scroll bar's width so the content keeps its minimum width when a vertical bar
    // appears. The height is QWidget's own, so the tab may be shorter than its content.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return {sections->parentWidget()->minimumSizeHint().width() + scrollBar,
            QWidget::minimumSizeHint().height()};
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
    // When the content wraps a slider, the slider gets the accessible name rather than its
    // container.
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

void SettingsForm::bind(QCheckBox* box, bool Preferences::*field) {
    // Only user toggles store anything, because show calls run with signals blocked; otherwise
    // setChecked would loop back into change().
    connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change(store, [&](Preferences& p) { p.*field = on; }); });
    bindShown(box, [box, field](const Preferences& p) { box->setChecked(p.*field); });
}

template <typename Value, typename Range>
void SettingsForm::bind(QSlider* slider, QLabel* valueText, const QString& unit,
                        Value Preferences::*field, Range range) {
    // The bounds are cast to int because a slider holds whole numbers, so a double field stores
    // the whole value where the slider is released.
    slider->setRange(static_cast<int>(range.lowerBound), static_cast<int>(range.upperBound));
    // A drag is stored once, on release: every value on the way would reach the popup.
    slider->setTracking(false);
    connect(slider, &QSlider::valueChanged, this,
            [this, field](int value) { change(store, [&](Preferences& p) { p.*field = value; }); });
    connect(slider, &QSlider::sliderMoved, valueText,
            [valueText, unit](int value) { valueText->setText(QString::number(value) + unit); });
    bindShown(slider, [slider, valueText, unit, field](const Preferences& p) {
        // The slider is placed from the clamped field, and at its minimum when that is NaN. The
        // label is built from the stored value without clamping.
        slider->setValue(sliderPosition(Preferences::clamped(p).*field, slider->minimum()));
        valueText->setText(QString::number(truncated(p.*field)) + unit);
    });
}

// The template is defined only in this file, so other files can use just these two forms: int64
// fields with IntRange and double fields with DoubleRange.
template void SettingsForm::bind(QSlider*, QLabel*, const QString&, std::int64_t Preferences::*,
                                 Preferences::IntRange);
template void SettingsForm::bind(QSlider*, QLabel*, const QString&, double Preferences::*,
                                 Preferences::DoubleRange);

void SettingsForm::bind(QSpinBox* box, std::int64_t Preferences::*field,
                        Preferences::IntRange range) {
    box->setRange(static_cast<int>(range.lowerBound), static_cast<int>(range.upperBound));
    // A typed number counts once it is complete: "500" typed digit by digit would store 5 on
    // the way.
    box->setKeyboardTracking(false);
    // The flag is shared by commit, the valueChanged handler and the show function, so it lives in
    // a shared_ptr copied into each lambda.
    auto editing = std::make_shared<bool>(false);
    const auto commit = [this, box, editing, field] {
        // Without an edit since the last commit nothing is stored, so an editingFinished after no
        // change, or a later finishEditing, does nothing.
        if (!*editing) {
            return;
        }
        *editing = false;
        const std::int64_t value = box->value();
        // An unchanged value skips the store write, so leaving a field untouched does not notify
        // every tab.
        if (value != store.preferences().*field) {
            change(store, [&](Preferences& p) { p.*field = value; });
        }
    };
    // Only user edits reach this handler, because values set by the show function arrive with
    // signals blocked.
    connect(box, &QSpinBox::valueChanged, this, [editing] { *editing = true; });
    connect(box, &QSpinBox::editingFinished, this, commit);
    // Kept so that finishEditing can commit this field, for example when the window hides.
    commits.push_back(commit);
    bindShown(box, [box, editing, field](const Preferences& p) {
        if (!*editing) { // an edit in progress is kept
            box->setValue(static_cast<int>(Preferences::clamped(p).*field));
        }
    });
}

void SettingsForm::finishEditing() {
    // Each commit stores only when its own field was edited.
    for (const auto& commit : commits) {
        commit();
    }
}

void SettingsForm::bindShown(QWidget* control, std::function<void(const Preferences&)> show) {
    // The first show is blocked like the later ones, so filling a control never stores its value
    // again.
    const QSignalBlocker block(control);
    show(store.preferences());
    shown.emplace_back(control, std::move(show));
}

void SettingsForm::showPreferences() {
    const Preferences& p = store.preferences();
    for (const auto& [control, show] : shown) {
        const QSignalBlocker block(control);
        show(p);
    }
    // Runs after all bound controls, so a tab's refresh sees them already updated.
    refresh();
}

} // namespace brindlo
