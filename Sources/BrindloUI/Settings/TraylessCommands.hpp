#pragma once

#include "BrindloUI/TrayPresence.hpp"

#include <QPointer>

#include <functional>

namespace brindlo {

/// What the tray menu offers and the settings window does not, for the settings window to offer
/// while no tray shows that menu. Each may be empty.
struct TraylessCommands {
    std::function<bool()> trayAvailable;
    /// When set, an open window offers the commands, or stops offering them, as a tray goes or
    /// comes; else only when it is next presented.
    QPointer<TrayPresence> trayPresence;
    std::function<void()> clearHistory;
    /// Asks for confirmation itself, as the tray menu's entry does.
    std::function<void()> clearEverything;
    std::function<void()> quit;
};

} // namespace brindlo
