#pragma once

#include "BrindloCore/KeyCombo.hpp"

#include <QWidget>

#include <functional>

namespace brindlo {

/// The welcome window's content: what the summon shortcut is, where Brindlo lives, that concealed
/// passwords are skipped, and the one permission pasting needs.
class FirstRunView final : public QWidget {
    Q_OBJECT

public:
    /// The size at the interface font the window was laid out for; larger with a larger font.
    static constexpr int width = 460;
    static constexpr int height = 420;

    FirstRunView(const KeyCombo& shortcut, std::function<void()> onDismiss,
                 QWidget* parent = nullptr);

private:
    QWidget* row(const QString& symbol, const QString& title, const QString& detail);

    std::function<void()> onDismiss;
};

} // namespace brindlo
