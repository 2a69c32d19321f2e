#pragma once

#include "BrindloPlatform/HotKeySystem.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace brindlo {

/// Hot keys that live and die with the object, pressed from code; for tests and headless runs.
/// A combination is refused while it is registered here already or claimed by "another client".
class MemoryHotKeySystem final : public HotKeySystem {
public:
    struct Entry {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID hotKeyID;
    };

    Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                HotKeyID hotKeyID) override;
    Status unregisterHotKey(HotKeyRef reference) override;
    Installation installEventHandler(EventHandler handler, void* userData) override;
    Status removeEventHandler(EventHandlerRef reference) override;

    /// Another client takes the combination, or gives it back.
    void claimByAnotherClient(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseByAnotherClient(std::uint32_t keyCode, std::uint32_t modifiers);
    /// The next registration answers with `status` and no reference (noErr included).
    void failNextRegistration(Status status) { nextRegistrationFailure = status; }
    /// The next handler installation answers with `status` and no reference (noErr included).
    void failNextHandlerInstallation(Status status) { nextInstallationFailure = status; }

    /// The user presses a combination: the installed handlers see an event carrying the hot key
    /// registered for it, in installation order until one handles it. Nothing when the combination
    /// is not registered here or no handler is installed; otherwise the last handler's status.
    std::optional<Status> press(std::uint32_t keyCode, std::uint32_t modifiers);
    /// Hands an arbitrary event to the installed handlers, as `press` does.
    std::optional<Status> deliver(const HotKeyEvent* event);

    /// The registered hot keys, in registration order.
    std::vector<Entry> registrations() const;
    int installedHandlerCount() const { return static_cast<int>(handlers.size()); }
    int handlerInstallationCount() const { return installations; }
    int registrationAttemptCount() const { return registrationAttempts; }

private:
    struct Handler {
        EventHandler function = nullptr;
        void* userData = nullptr;
    };

    std::map<HotKeyRef, Entry> hotKeys;
    std::map<EventHandlerRef, Handler> handlers;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> claimedElsewhere;
    std::optional<Status> nextRegistrationFailure;
    std::optional<Status> nextInstallationFailure;
    std::uint64_t nextReference = 1;
    int installations = 0;
    int registrationAttempts = 0;
};

} // namespace brindlo
