#pragma once

#include "BrindloCore/KeyModifiers.hpp"

#include <cstdint>

namespace brindlo {

/// The system's synthesized keyboard input: whether this process may post keystrokes, whether
/// secure keyboard input forbids it right now, and posting one. Used on the main thread.
class SyntheticInput {
public:
    SyntheticInput() = default;
    virtual ~SyntheticInput() = default;
    SyntheticInput(const SyntheticInput&) = delete;
    SyntheticInput& operator=(const SyntheticInput&) = delete;

    /// Whether the process holds the grant to post keystrokes.
    virtual bool isProcessTrusted() = 0;
    /// The same question, raising the system's prompt for the grant when it is missing and the
    /// system has one.
    virtual bool isProcessTrustedWithPrompt() = 0;
    /// Whether secure keyboard input is on, so posted keys would reach the wrong place.
    virtual bool isSecureInputActive() = 0;
    /// One key-down and one key-up of a virtual key code, with exactly `modifiers` in effect and
    /// no other; fails silently.
    virtual void postKeystroke(std::uint16_t keyCode, KeyModifiers modifiers) = 0;
};

} // namespace brindlo
