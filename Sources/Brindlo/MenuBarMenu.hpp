#pragma once

#include "BrindloUI/AppCoordinator.hpp"

#include <QMenu>

namespace brindlo {

/// The tray menu's entries, built anew from the coordinator's state each time the menu opens.
class MenuBarMenu final {
public:
    MenuBarMenu() = delete;

    static void populate(QMenu& menu, AppCoordinator& coordinator);
};

} // namespace brindlo
