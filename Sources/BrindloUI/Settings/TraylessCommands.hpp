#pragma once

#include <functional>

namespace brindlo {

/// What the tray menu offers and the settings window does not, for the settings window to offer
/// while no tray shows that menu. Each may be empty.
struct TraylessCommands {
    std::function<bool()> trayAvailable;
    std::function<void()> clearHistory;
    /// Asks for confirmation itself, as the tray menu's entry does.
    std::function<void()> clearEverything;
    std::function<void()> quit;
};

} // namespace brindlo
