/*
 * Decides whether a paste may go ahead and which popup text a refusal gets; `ready` is the one
 * value that pastes and the one without text.
 */
#include "BrindloPaste/PasteAvailability.hpp"

namespace brindlo {

bool canPaste(PasteAvailability availability) {
    return availability == PasteAvailability::ready;
}

std::optional<QString> userFacingReason(PasteAvailability availability) {
    switch (availability) {
    case PasteAvailability::ready:
        return std::nullopt;
    case PasteAvailability::accessibilityNotGranted:
        return QStringLiteral("Brindlo can't type into other apps on this display. The item is on "
                              "the clipboard: paste it with Shift+Insert.");
    case PasteAvailability::secureInputActive:
        return QStringLiteral("Copied. Another program holds the keyboard, such as a password "
                              "prompt \u2014 paste it with Shift+Insert.");
    }
    // Reached only for a value outside the three enumerators, which gets no text.
    return std::nullopt;
}

} // namespace brindlo
