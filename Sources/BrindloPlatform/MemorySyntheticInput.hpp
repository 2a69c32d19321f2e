/*
 * Declares synthetic input that answers from two public flags and only stores keystrokes, with
 * counters so tests can check how often each query ran.
 */
#pragma once

#include "BrindloPlatform/SyntheticInput.hpp"

#include <vector>

namespace brindlo {

/// Synthesized input that only records what was posted; for tests and headless runs.
class MemorySyntheticInput final : public SyntheticInput {
public:
    struct Keystroke {
        std::uint16_t keyCode = 0;
        KeyModifiers modifiers;
        // Defaulted equality lets a test compare postedKeystrokes with an expected list directly.
        friend bool operator==(const Keystroke&, const Keystroke&) = default;
    };

    bool isProcessTrusted() override;
    bool isProcessTrustedWithPrompt() override;
    bool isSecureInputActive() override;
    void postKeystroke(std::uint16_t keyCode, KeyModifiers modifiers) override;

    // Both trust queries read it, so a change takes effect at the next query.
    bool trusted = true;
    bool secureInput = false;

    const std::vector<Keystroke>& postedKeystrokes() const { return posted; }
    int trustQueryCount() const { return trustQueries; }
    int promptCount() const { return prompts; }
    int secureInputQueryCount() const { return secureInputQueries; }

private:
    // Kept in posting order; nothing clears it.
    std::vector<Keystroke> posted;
    int trustQueries = 0;
    int prompts = 0;
    int secureInputQueries = 0;
};

} // namespace brindlo
