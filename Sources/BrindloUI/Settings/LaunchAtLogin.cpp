#include "BrindloUI/Settings/LaunchAtLogin.hpp"

namespace brindlo {

void LaunchAtLogin::setEnabled(LoginItemService& service, bool enabled) {
    if (enabled) {
        service.registerApplication();
        return;
    }
    if (service.status() == LoginItemService::Status::notRegistered) {
        return;
    }
    service.unregisterApplication();
}

QString LaunchAtLogin::explain(const LoginItemService& service, const std::exception& error) {
    switch (service.status()) {
    case LoginItemService::Status::notFound:
        return QStringLiteral("macOS couldn't register Brindlo. Move it to your Applications "
                              "folder and try again.");
    case LoginItemService::Status::requiresApproval:
        return QStringLiteral("Approval needed. Open System Settings → General → Login Items and "
                              "enable Brindlo.");
    case LoginItemService::Status::notRegistered:
    case LoginItemService::Status::enabled:
        break;
    }
    return QStringLiteral("Couldn't change this setting: ") + QString::fromStdString(error.what());
}

} // namespace brindlo
