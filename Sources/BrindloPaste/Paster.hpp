#pragma once

#include "BrindloPaste/PasteAvailability.hpp"
#include "BrindloPlatform/RunningApplication.hpp"
#include "BrindloPlatform/SyntheticInput.hpp"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace brindlo {

/// Pastes the item already on the clipboard into an application by posting the paste keystroke,
/// unless secure input or a missing grant forbids it. Used on the main thread.
class Paster final {
public:
    using Check = std::function<bool()>;
    using Poster = std::function<void()>;

    /// How long an activated target gets to come to the front before the keystroke.
    static constexpr std::chrono::milliseconds activationDelay{60};
    /// Further time a target that is not yet in front gets, looked at every `activationPoll`:
    /// a window manager under load can take longer than `activationDelay`.
    static constexpr std::chrono::milliseconds activationGrace{240};
    static constexpr std::chrono::milliseconds activationPoll{10};

    /// Empty functions stand for the system's: its trust check, its secure-input check and the
    /// built-in poster (one Insert keystroke with the shift modifier only).
    explicit Paster(std::shared_ptr<SyntheticInput> system, Check isAccessibilityTrusted = {},
                    Check isSecureInputActive = {}, Poster postKeyEvent = {});

    /// What a paste would meet now; asks the checks, posts nothing.
    PasteAvailability availability() const;
    /// Refuses while secure input is on, then while the grant is missing; otherwise brings an
    /// inactive target to the front, waits `activationDelay` (and up to `activationGrace` more
    /// while the target is not yet in front) without blocking the thread, and posts the
    /// keystroke. `ready` means posted, not received.
    QCoro::Task<PasteAvailability> paste(std::shared_ptr<RunningApplication> target) const;
    /// The system's trust answer, raising its prompt for the grant where it has one. Does not
    /// use the replaceable trust check.
    bool requestAccessibilityPermission() const;

private:
    std::shared_ptr<SyntheticInput> system;
    Check isAccessibilityTrusted;
    Check isSecureInputActive;
    Poster postKeyEvent;
};

} // namespace brindlo
