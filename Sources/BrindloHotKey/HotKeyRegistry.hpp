#pragma once

#include "BrindloCore/KeyCombo.hpp"
#include "BrindloPlatform/HotKeySystem.hpp"

#include <QHash>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace brindlo {

/// System-wide hot keys: each combination is registered under the signature "BRDL" and an id of
/// its own; one event handler runs the action registered under a pressed hot key's id. Used on the
/// main thread; the destructor may run on any thread.
class HotKeyRegistry final {
public:
    using Status = HotKeySystem::Status;
    using Action = std::function<void()>;

    /// The caller's handle for `unregister`.
    struct Token {
        std::uint32_t id = 0;
        friend bool operator==(const Token&, const Token&) = default;
    };

    class RegistrationError final : public std::exception {
    public:
        enum class Kind { carbonRefused, handlerInstallationFailed, comboNeedsModifiers };

        /// The system did not register the hot key.
        static RegistrationError carbonRefused(Status status) {
            return {Kind::carbonRefused, status};
        }
        /// The system did not install the event handler.
        static RegistrationError handlerInstallationFailed(Status status) {
            return {Kind::handlerInstallationFailed, status};
        }
        static RegistrationError comboNeedsModifiers() {
            return {Kind::comboNeedsModifiers, std::nullopt};
        }

        Kind kind() const { return errorKind; }
        /// The system's status; absent for `comboNeedsModifiers`.
        std::optional<Status> status() const { return systemStatus; }
        const char* what() const noexcept override;

        friend bool operator==(const RegistrationError& a, const RegistrationError& b) {
            return a.errorKind == b.errorKind && a.systemStatus == b.systemStatus;
        }

    private:
        RegistrationError(Kind kind, std::optional<Status> status)
            : errorKind(kind), systemStatus(status) {}

        Kind errorKind;
        std::optional<Status> systemStatus;
    };

    /// "BRDL", the first character in the most significant byte.
    static std::uint32_t signature();

    /// Nothing is installed or registered until the first registration.
    explicit HotKeyRegistry(std::shared_ptr<HotKeySystem> system);
    /// Unregisters every hot key, then removes the event handler.
    ~HotKeyRegistry();
    HotKeyRegistry(const HotKeyRegistry&) = delete;
    HotKeyRegistry& operator=(const HotKeyRegistry&) = delete;

    /// Registers `combo` with an action run on the main thread at each press; throws
    /// RegistrationError. Ids start at 1 and are never reused, also when the system refuses.
    Token registerHotKey(const KeyCombo& combo, Action action);
    /// A token that is not registered is ignored.
    void unregister(Token token);
    /// Removes every registration; the event handler stays installed.
    void unregisterAll();
    int registeredCount() const { return static_cast<int>(handlers.size()); }

    /// The event handler the system calls for each hot-key-pressed event; `userData` is the
    /// registry.
    static Status handleEvent(const HotKeySystem::HotKeyEvent* event, void* userData);

private:
    class CarbonResources;

    void installEventHandlerIfNeeded();
    void dispatch(std::uint32_t id);

    std::shared_ptr<HotKeySystem> system;
    std::unordered_map<std::uint32_t, Action> handlers;
    std::unique_ptr<CarbonResources> carbon;
    std::uint32_t nextID = 1;
};

inline size_t qHash(HotKeyRegistry::Token token, size_t seed = 0) {
    return ::qHash(token.id, seed);
}

} // namespace brindlo
