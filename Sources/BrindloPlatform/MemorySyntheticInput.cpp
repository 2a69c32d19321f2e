/*
 * Answers the trust and secure-input questions from public flags, counting each query; prompting
 * is counted apart and never changes trusted. Posted keystrokes are appended in order.
 */
#include "BrindloPlatform/MemorySyntheticInput.hpp"

namespace brindlo {

bool MemorySyntheticInput::isProcessTrusted() {
    ++trustQueries;
    return trusted;
}

bool MemorySyntheticInput::isProcessTrustedWithPrompt() {
    ++prompts;
    return trusted;
}

bool MemorySyntheticInput::isSecureInputActive() {
    ++secureInputQueries;
    return secureInput;
}

void MemorySyntheticInput::postKeystroke(std::uint16_t keyCode, KeyModifiers modifiers) {
    posted.push_back({keyCode, modifiers});
}

} // namespace brindlo
