#pragma once

#include "BrindloCore/PreferencesStore.hpp"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace brindlo {

/// The layout every settings tab shares: sections, some with a header, one under the other,
/// inside a scrolling area, 8 pixels of space above and below.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    /// A new section at the bottom; its rows go into the returned layout.
    QVBoxLayout* addSection(const QString& header = {});

    /// A title on the leading side and the content on the trailing side.
    static QWidget* labelledRow(const QString& title, QWidget* content);
    /// A note in the footnote font and the secondary colour, wrapping.
    static QLabel* footnote(const QString& text);

    /// Writes the whole settings value back with the change `edit` makes to a copy.
    template <typename Edit>
    static void change(PreferencesStore& store, Edit&& edit) {
        Preferences preferences = store.preferences();
        edit(preferences);
        store.setPreferences(preferences);
    }

private:
    QVBoxLayout* sections;
};

} // namespace brindlo
