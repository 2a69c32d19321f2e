/*
 * Registers system-wide hot keys with a HotKeySystem and runs the matching action when one is
 * pressed. The first registerHotKey installs the single event handler with the registry as its
 * userData. Each registration takes a fresh id, registers the combination under (signature, id),
 * and on success keeps the system reference in the locked CarbonResources and the action in
 * `handlers`. The system then calls handleEvent, which turns userData back into the registry and
 * hands the id to dispatch. unregister, unregisterAll and the destructor take references out
 * before giving them back to the system, so a reference is released through only one of them.
 */
#include "BrindloHotKey/HotKeyRegistry.hpp"

#include "BrindloHotKey/HotKeyLog.hpp"
#include "BrindloHotKey/KeyComboX11.hpp"
#include "BrindloHotKey/KeyDisplay.hpp"

#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace brindlo {

/// The system references behind a lock: the destructor may run on whatever thread lets the
/// registry go. The lock is never held while calling into the system.
class HotKeyRegistry::CarbonResources {
public:
    // Returns a copy taken under the lock; installEventHandlerIfNeeded installs only when this is
    // empty.
    std::optional<HotKeySystem::EventHandlerRef> eventHandler() {
        const std::lock_guard guard(lock);
        return handlerRef;
    }
    void setEventHandler(HotKeySystem::EventHandlerRef reference) {
        const std::lock_guard guard(lock);
        handlerRef = reference;
    }
    void store(HotKeySystem::HotKeyRef reference, std::uint32_t id) {
        const std::lock_guard guard(lock);
        hotKeyRefs.insert_or_assign(id, reference);
    }
    // Reading and erasing under one lock hands each stored reference out at most once, so two
    // callers never both release it.
    std::optional<HotKeySystem::HotKeyRef> take(std::uint32_t id) {
        const std::lock_guard guard(lock);
        const auto it = hotKeyRefs.find(id);
        if (it == hotKeyRefs.end()) {
            return std::nullopt;
        }
        const HotKeySystem::HotKeyRef reference = it->second;
        hotKeyRefs.erase(it);
        return reference;
    }
    // A copy of the ids, so unregisterAll can take each one and call the system without holding
    // the lock.
    std::vector<std::uint32_t> ids() {
        const std::lock_guard guard(lock);
        std::vector<std::uint32_t> snapshot;
        snapshot.reserve(hotKeyRefs.size());
        for (const auto& entry : hotKeyRefs) {
            snapshot.push_back(entry.first);
        }
        return snapshot;
    }
    // The swap and exchange empty the shared state in one locked step; the system calls follow
    // outside the lock. Hot keys go before the handler, and a second teardown finds nothing to
    // release.
    void teardown(HotKeySystem& system) {
        std::unordered_map<std::uint32_t, HotKeySystem::HotKeyRef> references;
        std::optional<HotKeySystem::EventHandlerRef> handler;
        {
            const std::lock_guard guard(lock);
            references.swap(hotKeyRefs);
            handler = std::exchange(handlerRef, std::nullopt);
        }
        for (const auto& entry : references) {
            system.unregisterHotKey(entry.second);
        }
        if (handler) {
            system.removeEventHandler(*handler);
        }
    }

private:
    std::mutex lock;
    std::unordered_map<std::uint32_t, HotKeySystem::HotKeyRef> hotKeyRefs;
    std::optional<HotKeySystem::EventHandlerRef> handlerRef;
};

// The switch has no default; a Kind outside the three enumerators gets the generic text.
const char* HotKeyRegistry::RegistrationError::what() const noexcept {
    switch (errorKind) {
    case Kind::carbonRefused:
        return "hot key refused by the system";
    case Kind::handlerInstallationFailed:
        return "hot-key event handler not installed";
    case Kind::comboNeedsModifiers:
        return "hot key needs a modifier";
    }
    return "hot-key registration failed";
}

// Each step shifts the value left by 8 and ORs in the next character, so after four steps 'B' sits
// in the top byte and 'L' in the lowest. The static lambda runs once.
std::uint32_t HotKeyRegistry::signature() {
    static const std::uint32_t code = [] {
        std::uint32_t value = 0;
        for (const char c : {'B', 'R', 'D', 'L'}) {
            value = (value << 8) | static_cast<unsigned char>(c);
        }
        return value;
    }();
    return code;
}

HotKeyRegistry::HotKeyRegistry(std::shared_ptr<HotKeySystem> system)
    : system(std::move(system)), carbon(std::make_unique<CarbonResources>()) {}

HotKeyRegistry::~HotKeyRegistry() {
    carbon->teardown(*system);
}

// The modifier check throws before anything is installed. The id is consumed before the system
// answers, so a refusal still uses one up: the first call gets 1 and leaves nextID at 2, and after
// a refusal the next call gets 2.
HotKeyRegistry::Token HotKeyRegistry::registerHotKey(const KeyCombo& combo, Action action) {
    if (combo.modifiers.isEmpty()) {
        throw RegistrationError::comboNeedsModifiers();
    }
    installEventHandlerIfNeeded();
    // Ids are never reused; once they run out nothing more can be registered.
    if (nextID == std::numeric_limits<std::uint32_t>::max()) {
        throw RegistrationError::carbonRefused(HotKeySystem::paramErr);
    }
    const std::uint32_t id = nextID++;
    const auto registration =
        system->registerHotKey(combo.keyCode, carbonFlags(combo.modifiers), {signature(), id});
    // A noErr status without a reference counts as a refusal too; nothing is stored.
    if (registration.status != HotKeySystem::noErr || !registration.reference) {
        qCWarning(hotKeyLog, "the global shortcut %s was refused: %s",
                  qUtf8Printable(KeyDisplay::text(combo)),
                  registration.status == HotKeySystem::hotKeyExistsErr
                      ? "another application holds it"
                      : "the system does not take it");
        throw RegistrationError::carbonRefused(registration.status);
    }
    qCDebug(hotKeyLog, "registered the global shortcut %s",
            qUtf8Printable(KeyDisplay::text(combo)));
    // The reference and the action are stored only after the system accepted the combination.
    carbon->store(*registration.reference, id);
    handlers.insert_or_assign(id, std::move(action));
    return Token{id};
}

// For an unknown token the erase does nothing and take finds nothing, so the system is not called.
void HotKeyRegistry::unregister(Token token) {
    handlers.erase(token.id);
    if (const auto reference = carbon->take(token.id)) {
        system->unregisterHotKey(*reference);
    }
}

// The event handler stays installed, so the next registration reuses it without installing again.
void HotKeyRegistry::unregisterAll() {
    handlers.clear();
    for (const std::uint32_t id : carbon->ids()) {
        if (const auto reference = carbon->take(id)) {
            system->unregisterHotKey(*reference);
        }
    }
}

// A null event or registry is not handled. An unreadable id passes on its read status, or
// not-handled when that status is noErr. A readable id is reported handled even when dispatch
// finds no action for it.
HotKeyRegistry::Status HotKeyRegistry::handleEvent(const HotKeySystem::HotKeyEvent* event,
                                                   void* userData) {
    if (event == nullptr || userData == nullptr) {
        return HotKeySystem::eventNotHandledErr;
    }
    if (!event->hotKeyID) {
        return event->readStatus != HotKeySystem::noErr ? event->readStatus
                                                        : HotKeySystem::eventNotHandledErr;
    }
    static_cast<HotKeyRegistry*>(userData)->dispatch(event->hotKeyID->id);
    return HotKeySystem::noErr;
}

// Passes `this` as userData, which is what handleEvent casts back. A failed install throws and
// stores nothing, so the next registration tries again.
void HotKeyRegistry::installEventHandlerIfNeeded() {
    if (carbon->eventHandler()) {
        return;
    }
    const auto installation = system->installEventHandler(&HotKeyRegistry::handleEvent, this);
    if (installation.status != HotKeySystem::noErr || !installation.reference) {
        qCWarning(hotKeyLog, "global shortcuts are unavailable (status %d)",
                  int(installation.status));
        throw RegistrationError::handlerInstallationFailed(installation.status);
    }
    carbon->setEventHandler(*installation.reference);
}

// Ids with no action, unregistered or never registered, are ignored, and so is an empty action.
void HotKeyRegistry::dispatch(std::uint32_t id) {
    const auto it = handlers.find(id);
    if (it == handlers.end()) {
        return;
    }
    // A copy: the action may unregister itself while it runs.
    const Action action = it->second;
    if (action) {
        action();
    }
}

} // namespace brindlo
