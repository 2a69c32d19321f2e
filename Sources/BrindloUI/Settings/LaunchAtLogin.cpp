/*
 * Turns the login-item setting on or off through a LoginItemService, and words a failure for the
 * user. The sentence is chosen from the service's status after the failure, and the error text is
 * quoted only when that status adds nothing.
 */
#include "BrindloUI/Settings/LaunchAtLogin.hpp"

namespace brindlo {

void LaunchAtLogin::setEnabled(LoginItemService& service, bool enabled) {
    if (enabled) {
        service.registerApplication();
        return;
    }
    // Switching off while nothing is registered returns early, so unregisterApplication is only
    // called for a registered item.
    if (service.status() == LoginItemService::Status::notRegistered) {
        return;
    }
    service.unregisterApplication();
}

QString LaunchAtLogin::explain(const LoginItemService& service, const std::exception& error) {
    switch (service.status()) {
    case LoginItemService::Status::notFound:
        return QStringLiteral("Brindlo couldn't add itself to your autostart programs. Check "
                              "that its program file and your autostart folder are in place, "
                              "and try again.");
    case LoginItemService::Status::requiresApproval:
        return QStringLiteral("Switched off in your desktop's startup settings. Turn Brindlo on "
                              "again there.");
    case LoginItemService::Status::notRegistered:
    case LoginItemService::Status::enabled:
        break;
    }
    return QStringLiteral("Couldn't change this setting: ") + QString::fromStdString(error.what());
}

} // namespace brindlo
