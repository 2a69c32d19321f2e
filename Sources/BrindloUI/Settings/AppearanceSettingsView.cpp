#include "BrindloUI/Settings/AppearanceSettingsView.hpp"

#include "BrindloUI/Settings/Explained.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace brindlo {

namespace {

constexpr double titleLengthLower = 20.0;
constexpr double titleLengthUpper = 200.0;

// Toward zero, and 0 for what is not a finite number.
std::int64_t truncated(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(std::trunc(value), -9.0e18, 9.0e18));
}

int sliderPosition(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int>(
        std::clamp(std::round(value * AppearanceSettingsView::sliderStepsPerUnit), -1.0e9, 1.0e9));
}

double sliderValue(int position) {
    return static_cast<double>(position) / AppearanceSettingsView::sliderStepsPerUnit;
}

QSlider* slider(double lower, double upper) {
    auto* control = new QSlider(Qt::Horizontal);
    control->setRange(sliderPosition(lower), sliderPosition(upper));
    control->setSingleStep(AppearanceSettingsView::sliderStepsPerUnit);
    control->setPageStep(10 * AppearanceSettingsView::sliderStepsPerUnit);
    control->setMinimumWidth(200);
    // A drag is stored once, on release: every value on the way would reach the popup.
    control->setTracking(false);
    return control;
}

QLabel* valueText() {
    auto* label = new QLabel;
    label->setFont(UIStyle::caption());
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, UIStyle::secondary(colors));
    label->setPalette(colors);
    return label;
}

// A slider above its value text.
QWidget* sliderStack(QSlider* control, QLabel* value) {
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(control);
    layout->addWidget(value);
    return stack;
}

} // namespace

AppearanceSettingsView::AppearanceSettingsView(PreferencesStore& store, QWidget* parent)
    : SettingsForm(parent), store(store) {
    QVBoxLayout* first = addSection();

    menuBarIcon = new QComboBox;
    menuBarIcon->setObjectName(QStringLiteral("menuBarIconStyle"));
    for (const MenuBarIconStyle style : allCases<MenuBarIconStyle>()) {
        menuBarIcon->addItem(SymbolImage::icon(MenuBarIconStyles::symbolName(style)),
                             MenuBarIconStyles::displayName(style), static_cast<int>(style));
    }
    connect(menuBarIcon, &QComboBox::activated, this, [this] {
        const auto value = static_cast<MenuBarIconStyle>(menuBarIcon->currentData().toInt());
        change(this->store, [value](Preferences& p) { p.menuBarIconStyle = value; });
    });
    first->addWidget(
        new Explained(labelledRow(QStringLiteral("Tray icon"), menuBarIcon),
                      QStringLiteral("Which glyph Brindlo shows in the system tray.")));

    popupPosition = new QComboBox;
    popupPosition->setObjectName(QStringLiteral("popupPosition"));
    popupPosition->addItem(QStringLiteral("At the pointer"),
                           static_cast<int>(PopupPosition::atCursor));
    popupPosition->addItem(QStringLiteral("Near the tray icon"),
                           static_cast<int>(PopupPosition::belowMenuBarIcon));
    popupPosition->addItem(QStringLiteral("Centered on screen"),
                           static_cast<int>(PopupPosition::screenCenter));
    connect(popupPosition, &QComboBox::activated, this, [this] {
        const auto value = static_cast<PopupPosition>(popupPosition->currentData().toInt());
        change(this->store, [value](Preferences& p) { p.popupPosition = value; });
    });
    first->addWidget(new Explained(
        labelledRow(QStringLiteral("Show the popup"), popupPosition),
        QStringLiteral("Where the window appears when you summon it. It never opens off-screen, "
                       "and follows you to whichever display you are working on.")));

    QVBoxLayout* second = addSection();

    titleLength = slider(titleLengthLower, titleLengthUpper);
    titleLength->setObjectName(QStringLiteral("titleDisplayLength"));
    titleLengthValue = valueText();
    titleLengthValue->setObjectName(QStringLiteral("titleDisplayLengthValue"));
    connect(titleLength, &QSlider::valueChanged, this, [this](int position) {
        const std::int64_t value = truncated(sliderValue(position));
        change(this->store, [value](Preferences& p) { p.titleDisplayLength = value; });
    });
    connect(titleLength, &QSlider::sliderMoved, this, [this](int position) {
        showValues(truncated(sliderValue(position)), sliderValue(previewHeight->value()));
    });
    second->addWidget(new Explained(
        labelledRow(QStringLiteral("Item text length"), sliderStack(titleLength, titleLengthValue)),
        QStringLiteral("How much of each item the list shows. Display only: the whole text is "
                       "always stored, and searching always looks at all of it.")));

    previewHeight = slider(Preferences::imagePreviewHeightRange.lowerBound,
                           Preferences::imagePreviewHeightRange.upperBound);
    previewHeight->setObjectName(QStringLiteral("imagePreviewHeight"));
    previewHeightValue = valueText();
    previewHeightValue->setObjectName(QStringLiteral("imagePreviewHeightValue"));
    connect(previewHeight, &QSlider::valueChanged, this, [this](int position) {
        const double value = sliderValue(position);
        change(this->store, [value](Preferences& p) { p.imagePreviewHeight = value; });
    });
    connect(previewHeight, &QSlider::sliderMoved, this, [this](int position) {
        showValues(truncated(sliderValue(titleLength->value())), sliderValue(position));
    });
    second->addWidget(new Explained(labelledRow(QStringLiteral("Image preview height"),
                                                sliderStack(previewHeight, previewHeightValue)),
                                    QStringLiteral("How tall thumbnails are in the Images list.")));

    connect(&store, &PreferencesStore::preferencesChanged, this, &AppearanceSettingsView::refresh);
    refresh();
}

void AppearanceSettingsView::refresh() {
    const Preferences& p = store.preferences();
    const QSignalBlocker blockIcon(menuBarIcon);
    const QSignalBlocker blockPosition(popupPosition);
    const QSignalBlocker blockLength(titleLength);
    const QSignalBlocker blockHeight(previewHeight);
    menuBarIcon->setCurrentIndex(menuBarIcon->findData(static_cast<int>(p.menuBarIconStyle)));
    popupPosition->setCurrentIndex(popupPosition->findData(static_cast<int>(p.popupPosition)));
    // A slider in the middle of a drag keeps its fraction while it still means the stored value.
    if (truncated(sliderValue(titleLength->value())) != p.titleDisplayLength) {
        titleLength->setValue(sliderPosition(static_cast<double>(p.titleDisplayLength)));
    }
    if (sliderValue(previewHeight->value()) != p.imagePreviewHeight) {
        previewHeight->setValue(sliderPosition(p.imagePreviewHeight));
    }
    showValues(p.titleDisplayLength, p.imagePreviewHeight);
}

void AppearanceSettingsView::showValues(std::int64_t titleDisplayLength,
                                        double imagePreviewHeight) {
    titleLengthValue->setText(QString::number(titleDisplayLength) + QStringLiteral(" characters"));
    previewHeightValue->setText(QString::number(truncated(imagePreviewHeight)) +
                                QStringLiteral(" px"));
}

} // namespace brindlo
