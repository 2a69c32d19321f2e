#pragma once

#include <QString>

#include <stdexcept>

namespace brindlo {

/// The system's list of applications started at login, as far as Brindlo registers itself in it.
class LoginItemService {
public:
    /// The four states the system reports for the application; the raw values are fixed.
    enum class Status {
        notRegistered = 0,
        enabled = 1,
        /// Registered, but switched off by the user in the desktop's own settings.
        requiresApproval = 2,
        /// The application itself cannot be located, so it cannot be registered.
        notFound = 3,
    };

    /// A refused registration or removal; `what()` is the system's own description.
    class Error : public std::runtime_error {
    public:
        explicit Error(const QString& description)
            : std::runtime_error(description.toStdString()) {}
        QString localizedDescription() const { return QString::fromStdString(what()); }
    };

    LoginItemService() = default;
    virtual ~LoginItemService() = default;
    LoginItemService(const LoginItemService&) = delete;
    LoginItemService& operator=(const LoginItemService&) = delete;

    virtual Status status() const = 0;
    /// Starts the application at every login from now on; throws `Error`.
    virtual void registerApplication() = 0;
    /// Stops starting it at login; throws `Error`.
    virtual void unregisterApplication() = 0;
};

} // namespace brindlo
