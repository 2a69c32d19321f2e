#pragma once

#include "BrindloUI/Settings/TraylessCommands.hpp"

#include <QWidget>

namespace brindlo {

/// The tray menu's commands at the foot of the settings window, shown only while no tray is.
class TraylessCommandBar final : public QWidget {
    Q_OBJECT

public:
    explicit TraylessCommandBar(TraylessCommands commands, QWidget* parent = nullptr);

    /// Shows the bar when there is no tray now, hides it when there is.
    void refresh();

private:
    TraylessCommands commands;
};

} // namespace brindlo
