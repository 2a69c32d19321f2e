/*
 * Keeps hot-key registrations and event handlers in two maps keyed by references from one
 * increasing counter, so walking either map follows registration or installation order.
 * registerHotKey refuses a combination already held in hotKeys or listed in claimedElsewhere. A
 * planted failure is used up by the next call. press looks up the registered combination and hands
 * a HotKeyEvent to deliver, which calls the handlers in order until one answers something other
 * than eventNotHandledErr.
 */
#include "BrindloPlatform/MemoryHotKeySystem.hpp"

#include <algorithm>

namespace brindlo {

HotKeySystem::Registration MemoryHotKeySystem::registerHotKey(std::uint32_t keyCode,
                                                              std::uint32_t modifiers,
                                                              HotKeyID hotKeyID) {
    // Counted before any check, so planted failures and refusals also show in
    // registrationAttemptCount.
    ++registrationAttempts;
    if (nextRegistrationFailure) {
        const Status status = *std::exchange(nextRegistrationFailure, std::nullopt);
        return {status, std::nullopt};
    }
    const auto combination = std::pair{keyCode, modifiers};
    const bool takenHere = std::any_of(hotKeys.begin(), hotKeys.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.modifiers == modifiers;
    });
    // A refused combination takes no reference. For example, registering key 5 with modifiers 2
    // twice gives reference 1, then hotKeyExistsErr.
    if (takenHere || std::find(claimedElsewhere.begin(), claimedElsewhere.end(), combination) !=
                         claimedElsewhere.end()) {
        return {hotKeyExistsErr, std::nullopt};
    }
    const HotKeyRef reference = nextReference++;
    hotKeys.emplace(reference, Entry{keyCode, modifiers, hotKeyID});
    return {noErr, reference};
}

HotKeySystem::Status MemoryHotKeySystem::unregisterHotKey(HotKeyRef reference) {
    // Unknown or already removed references give paramErr; a removed combination can be registered
    // again.
    return hotKeys.erase(reference) == 1 ? noErr : paramErr;
}

HotKeySystem::Installation MemoryHotKeySystem::installEventHandler(EventHandler handler,
                                                                   void* userData) {
    if (nextInstallationFailure) {
        const Status status = *std::exchange(nextInstallationFailure, std::nullopt);
        return {status, std::nullopt};
    }
    if (handler == nullptr) {
        return {paramErr, std::nullopt};
    }
    const EventHandlerRef reference = nextReference++;
    handlers.emplace(reference, Handler{handler, userData});
    // Counts successful installations only; removals do not lower it.
    ++installations;
    return {noErr, reference};
}

HotKeySystem::Status MemoryHotKeySystem::removeEventHandler(EventHandlerRef reference) {
    return handlers.erase(reference) == 1 ? noErr : paramErr;
}

void MemoryHotKeySystem::claimByAnotherClient(std::uint32_t keyCode, std::uint32_t modifiers) {
    // Duplicates are kept, but one release erases every copy.
    claimedElsewhere.emplace_back(keyCode, modifiers);
}

void MemoryHotKeySystem::releaseByAnotherClient(std::uint32_t keyCode, std::uint32_t modifiers) {
    std::erase(claimedElsewhere, std::pair{keyCode, modifiers});
}

std::optional<HotKeySystem::Status> MemoryHotKeySystem::press(std::uint32_t keyCode,
                                                              std::uint32_t modifiers) {
    // Registration refuses duplicates, so at most one entry matches; claims by another client do
    // not stop a press.
    const auto it = std::find_if(hotKeys.begin(), hotKeys.end(), [&](const auto& entry) {
        return entry.second.keyCode == keyCode && entry.second.modifiers == modifiers;
    });
    if (it == hotKeys.end()) {
        return std::nullopt;
    }
    const HotKeyEvent event{it->second.hotKeyID, noErr};
    return deliver(&event);
}

std::optional<HotKeySystem::Status> MemoryHotKeySystem::deliver(const HotKeyEvent* event) {
    if (handlers.empty()) {
        return std::nullopt;
    }
    // A handler may remove handlers while it runs; walk a copy.
    const auto snapshot = handlers;
    // When every handler declines, the result is eventNotHandledErr rather than nothing.
    Status status = eventNotHandledErr;
    for (const auto& [reference, handler] : snapshot) {
        status = handler.function(event, handler.userData);
        if (status != eventNotHandledErr) {
            break;
        }
    }
    return status;
}

std::vector<MemoryHotKeySystem::Entry> MemoryHotKeySystem::registrations() const {
    std::vector<Entry> entries;
    entries.reserve(hotKeys.size());
    for (const auto& [reference, entry] : hotKeys) {
        entries.push_back(entry);
    }
    return entries;
}

} // namespace brindlo
