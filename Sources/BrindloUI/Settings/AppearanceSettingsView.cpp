/*
 * Builds the appearance settings tab on SettingsForm as two sections of explained rows: two combo
 * boxes first, then two sliders, each with a value caption under it. Each combo item carries its
 * enum case as int data. Each control is handed to SettingsForm's bind together with the
 * Preferences member it edits. The sliders also pass bind their caption label, a unit suffix and
 * the range Preferences declares for the field. The local helpers only build and style widgets and
 * keep no state between calls.
 */
#include "BrindloUI/Settings/AppearanceSettingsView.hpp"

#include "BrindloUI/AppCoordinator.hpp"
#include "BrindloUI/Settings/Explained.hpp"
#include "BrindloUI/SymbolImage.hpp"
#include "BrindloUI/UIStyle.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QVBoxLayout>

namespace brindlo {

namespace {

// Shared by both sliders: a page step of 10 makes a click on the track or Page Up/Down move in
// tens, and the minimum width grows with the interface font through scaledToFont.
QSlider* slider() {
    auto* control = new QSlider(Qt::Horizontal);
    control->setPageStep(10);
    control->setMinimumWidth(UIStyle::scaledToFont(200));
    return control;
}

// The palette is copied, changed and set back, so only this label's WindowText turns secondary;
// Explained styles its caption the same way.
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
    // No margins and 2 px spacing keep the slider and its caption tight enough to read as one
    // control inside the labelled row.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(control);
    layout->addWidget(value);
    return stack;
}

} // namespace

AppearanceSettingsView::AppearanceSettingsView(PreferencesStore& store, QWidget* parent)
    : SettingsForm(store, parent) {
    // First section: the two combo boxes that choose what the tray shows and where the popup
    // opens.
    QVBoxLayout* first = addSection();

    auto* menuBarIcon = new QComboBox;
    menuBarIcon->setObjectName(QStringLiteral("menuBarIconStyle"));
    // One item per case, in the order allCases yields them, each showing the style's symbol and
    // display name and carrying the case as int data.
    for (const MenuBarIconStyle style : allCases<MenuBarIconStyle>()) {
        menuBarIcon->addItem(SymbolImage::icon(MenuBarIconStyles::symbolName(style)),
                             MenuBarIconStyles::displayName(style), static_cast<int>(style));
    }
    bind(menuBarIcon, &Preferences::menuBarIconStyle);
    first->addWidget(
        new Explained(labelledRow(QStringLiteral("Tray icon"), menuBarIcon),
                      QStringLiteral("Which glyph Brindlo shows in the system tray.")));

    auto* popupPosition = new QComboBox;
    popupPosition->setObjectName(QStringLiteral("popupPosition"));
    // Each item stores its PopupPosition case as int data next to its label.
    popupPosition->addItem(QStringLiteral("At the pointer"),
                           static_cast<int>(PopupPosition::atCursor));
    popupPosition->addItem(QStringLiteral("Near the tray icon"),
                           static_cast<int>(PopupPosition::belowMenuBarIcon));
    popupPosition->addItem(QStringLiteral("Centered on screen"),
                           static_cast<int>(PopupPosition::screenCenter));
    bind(popupPosition, &Preferences::popupPosition);
    first->addWidget(new Explained(
        labelledRow(QStringLiteral("Show the popup"), popupPosition),
        QStringLiteral("Where the window appears when you summon it. It never opens off-screen, "
                       "and follows you to whichever display you are working on.")));

    // Second section: the two sliders, kept apart from the combo boxes above.
    QVBoxLayout* second = addSection();

    auto* titleLength = slider();
    titleLength->setObjectName(QStringLiteral("titleDisplayLength"));
    QLabel* titleLengthValue = valueText();
    titleLengthValue->setObjectName(QStringLiteral("titleDisplayLengthValue"));
    // bind receives the value label and the " characters" suffix together with the slider and
    // range, so the caption text is left to it.
    bind(titleLength, titleLengthValue, QStringLiteral(" characters"),
         &Preferences::titleDisplayLength, Preferences::titleDisplayLengthRange);
    // The search limit comes from AppCoordinator and goes through QLocale for digit grouping; a
    // limit of 10000, for example, reads 10,000 in an English locale.
    second->addWidget(new Explained(
        labelledRow(QStringLiteral("Item text length"), sliderStack(titleLength, titleLengthValue)),
        QStringLiteral("How much of each item the list shows. Display only: the whole text is "
                       "always stored, and searching looks at its first %1 characters.")
            .arg(QLocale().toString(AppCoordinator::searchTextCharacterLimit))));

    auto* previewHeight = slider();
    previewHeight->setObjectName(QStringLiteral("imagePreviewHeight"));
    QLabel* previewHeightValue = valueText();
    previewHeightValue->setObjectName(QStringLiteral("imagePreviewHeightValue"));
    // Same pattern as the text length slider, with a " px" suffix and the preview height range.
    bind(previewHeight, previewHeightValue, QStringLiteral(" px"), &Preferences::imagePreviewHeight,
         Preferences::imagePreviewHeightRange);
    second->addWidget(new Explained(labelledRow(QStringLiteral("Image preview height"),
                                                sliderStack(previewHeight, previewHeightValue)),
                                    QStringLiteral("How tall thumbnails are in the Images list.")));
}

} // namespace brindlo
