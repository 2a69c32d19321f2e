#pragma once

#include "BrindloCore/PreferencesStore.hpp"

#include <QComboBox>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace brindlo {

/// The layout every settings tab shares: sections, some with a header, one under the other,
/// inside a scrolling area, 8 pixels of space above and below. Also keeps controls and the
/// settings fields they edit in step, both ways.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(PreferencesStore& store, QWidget* parent = nullptr);

    /// A new section at the bottom; its rows go into the returned layout.
    QVBoxLayout* addSection(const QString& header = {});

    /// The content's own minimum width beside a vertical scroll bar; the height scrolls.
    QSize minimumSizeHint() const override;

    /// A title on the leading side and the content on the trailing side.
    static QWidget* labelledRow(const QString& title, QWidget* content);
    /// A note in the footnote font and the secondary colour, wrapping.
    static QLabel* footnote(const QString& text);

    /// Stores the edits still in progress, as leaving their fields would.
    void finishEditing();

    /// Writes the whole settings value back with the change `edit` makes to a copy.
    template <typename Edit>
    static void change(PreferencesStore& store, Edit&& edit) {
        Preferences preferences = store.preferences();
        edit(preferences);
        store.setPreferences(preferences);
    }

protected:
    /// Each toggle stores `field`.
    void bind(QCheckBox* box, bool Preferences::*field);
    /// Each pick stores `field`; the picker's items carry the values as their data.
    template <typename Enum>
    void bind(QComboBox* picker, Enum Preferences::*field) {
        connect(picker, &QComboBox::activated, this, [this, picker, field] {
            const auto value = static_cast<Enum>(picker->currentData().toInt());
            change(store, [&](Preferences& p) { p.*field = value; });
        });
        bindShown(picker, [picker, field](const Preferences& p) {
            picker->setCurrentIndex(picker->findData(static_cast<int>(p.*field)));
        });
    }
    /// The slider spans `range` in whole steps and stores `field` where it is released;
    /// `valueText` shows the value followed by `unit`, also during a drag.
    template <typename Value, typename Range>
    void bind(QSlider* slider, QLabel* valueText, const QString& unit, Value Preferences::*field,
              Range range);
    /// The field stores `field` once the user is done: when it is left, Return pressed or the
    /// window closed (`finishEditing`); steps alone store nothing. An edit in progress is not
    /// overwritten.
    void bind(QSpinBox* field, std::int64_t Preferences::*value, Preferences::IntRange range);

    /// What a tab shows beyond its bound controls; runs after them on every change.
    virtual void refresh() {}
    /// Shows the stored settings in every bound control, then `refresh`.
    void showPreferences();

    PreferencesStore& store;

private:
    void bindShown(QWidget* control, std::function<void(const Preferences&)> show);

    QVBoxLayout* sections;
    std::vector<std::pair<QWidget*, std::function<void(const Preferences&)>>> shown;
    std::vector<std::function<void()>> commits; // of the fields that store once done
};

} // namespace brindlo
