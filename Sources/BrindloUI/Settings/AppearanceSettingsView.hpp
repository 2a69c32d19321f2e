#pragma once

#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloUI/Settings/SettingsForm.hpp"

#include <cstdint>

class QComboBox;
class QLabel;
class QSlider;

namespace brindlo {

/// The Appearance tab: the menu-bar icon, where the popup opens, how much of an item's text the
/// list shows and how tall thumbnails are.
class AppearanceSettingsView final : public SettingsForm {
    Q_OBJECT

public:
    /// The sliders move in hundredths: as good as continuous at their widths.
    static constexpr int sliderStepsPerUnit = 100;

    explicit AppearanceSettingsView(PreferencesStore& store, QWidget* parent = nullptr);

private:
    void refresh();
    /// The value texts under the sliders, also for a slider in the middle of a drag.
    void showValues(std::int64_t titleDisplayLength, double imagePreviewHeight);

    PreferencesStore& store;
    QComboBox* menuBarIcon;
    QComboBox* popupPosition;
    QSlider* titleLength;
    QLabel* titleLengthValue;
    QSlider* previewHeight;
    QLabel* previewHeightValue;
};

} // namespace brindlo
