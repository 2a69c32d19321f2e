#pragma once

#include <QString>

#include <optional>

namespace brindlo {

/// What a paste meets: possible, or refused and why.
enum class PasteAvailability { ready, accessibilityNotGranted, secureInputActive };

/// True only for `ready`.
bool canPaste(PasteAvailability availability);
/// The text the popup shows after a refusal; absent for `ready`.
std::optional<QString> userFacingReason(PasteAvailability availability);

} // namespace brindlo
