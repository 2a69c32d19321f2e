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
        return QStringLiteral(
            "Brindlo needs Accessibility permission to paste for you. Until then, "
            "items are copied to the clipboard and you can paste with \u2318V.");
    case PasteAvailability::secureInputActive:
        return QStringLiteral("Copied. macOS blocks automatic pasting while a password field is "
                              "active \u2014 press \u2318V to paste.");
    }
    return std::nullopt;
}

} // namespace brindlo
