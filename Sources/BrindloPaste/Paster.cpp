#include "BrindloPaste/Paster.hpp"

#include "BrindloCore/VirtualKey.hpp"

#include <QCoroTimer>
#include <QTimer>

#include <utility>

namespace brindlo {

namespace {

// Suspends the calling task on a precise timer, leaving the thread free.
QCoro::Task<> pause(std::chrono::milliseconds duration) {
    QTimer wait;
    wait.setTimerType(Qt::PreciseTimer);
    wait.setSingleShot(true);
    wait.start(duration);
    co_await wait;
}

} // namespace

Paster::Paster(std::shared_ptr<SyntheticInput> system, Check isAccessibilityTrusted,
               Check isSecureInputActive, Poster postKeyEvent)
    : system(std::move(system)), isAccessibilityTrusted(std::move(isAccessibilityTrusted)),
      isSecureInputActive(std::move(isSecureInputActive)), postKeyEvent(std::move(postKeyEvent)) {
    // The defaults hold the system themselves, so they stay valid however long they are copied.
    if (!this->isAccessibilityTrusted) {
        this->isAccessibilityTrusted = [input = this->system] { return input->isProcessTrusted(); };
    }
    if (!this->isSecureInputActive) {
        this->isSecureInputActive = [input = this->system] { return input->isSecureInputActive(); };
    }
    if (!this->postKeyEvent) {
        // Shift+Insert pastes the clipboard in text fields and the primary selection (which the
        // writer fills too) in terminals, where Ctrl+V pastes nothing; Insert is on every layout.
        this->postKeyEvent = [input = this->system] {
            input->postKeystroke(VirtualKey::help, KeyModifiers::shift());
        };
    }
}

PasteAvailability Paster::availability() const {
    if (isSecureInputActive()) {
        return PasteAvailability::secureInputActive;
    }
    if (!isAccessibilityTrusted()) {
        return PasteAvailability::accessibilityNotGranted;
    }
    return PasteAvailability::ready;
}

QCoro::Task<PasteAvailability> Paster::paste(std::shared_ptr<RunningApplication> target) const {
    if (isSecureInputActive()) {
        co_return PasteAvailability::secureInputActive;
    }
    if (!isAccessibilityTrusted()) {
        co_return PasteAvailability::accessibilityNotGranted;
    }
    // Held by the frame: the paster may be gone when the wait ends.
    const Poster post = postKeyEvent;
    if (target && !target->isActive()) {
        target->activate();
        co_await pause(activationDelay);
        // Activation goes through the window manager; a keystroke sent before the target is in
        // front would land nowhere. One that never comes in front is pasted into all the same.
        for (auto waited = std::chrono::milliseconds(0);
             waited < activationGrace && !target->isActive(); waited += activationPoll) {
            co_await pause(activationPoll);
        }
    }
    post();
    co_return PasteAvailability::ready;
}

bool Paster::requestAccessibilityPermission() const {
    return system->isProcessTrustedWithPrompt();
}

} // namespace brindlo
