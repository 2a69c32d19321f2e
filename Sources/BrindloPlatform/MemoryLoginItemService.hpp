#pragma once

#include "BrindloPlatform/LoginItemService.hpp"

#include <optional>

namespace brindlo {

/// A login-item list that lives and dies with the object; for tests and headless runs.
/// Registering enables, unregistering forgets, unless a failure is planted.
class MemoryLoginItemService final : public LoginItemService {
public:
    Status status() const override { return current; }
    void registerApplication() override;
    void unregisterApplication() override;

    /// Sets the state the service reports, as the system or the user would change it.
    void setStatus(Status status) { current = status; }
    /// Every later registration or removal fails with this description, leaving the state alone;
    /// nothing clears the planted failure.
    void failWith(std::optional<QString> description) { failure = std::move(description); }

    int registerCalls() const { return registers; }
    int unregisterCalls() const { return unregisters; }

private:
    Status current = Status::notRegistered;
    std::optional<QString> failure;
    int registers = 0;
    int unregisters = 0;
};

} // namespace brindlo
