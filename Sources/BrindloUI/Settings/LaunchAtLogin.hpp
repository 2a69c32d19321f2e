#pragma once

#include "BrindloPlatform/LoginItemService.hpp"

#include <QString>

#include <exception>

namespace brindlo {

/// Registers Brindlo as a login item or removes it, and words a failure for the user.
class LaunchAtLogin final {
public:
    LaunchAtLogin() = delete;

    /// Throws the service's error. Switching off while not registered asks nothing more of it.
    static void setEnabled(LoginItemService& service, bool enabled);
    /// The sentence to show for a failed `setEnabled`, from the service's status after the failure.
    static QString explain(const LoginItemService& service, const std::exception& error);
};

} // namespace brindlo
