#include "BrindloClipboard/ScreenCaptureType.hpp"

namespace brindlo::ScreenCaptureTypeNames {

QString displayName(ScreenCaptureType type) {
    switch (type) {
    case ScreenCaptureType::selection:
        return QStringLiteral("Selected region (⌘⇧4)");
    case ScreenCaptureType::window:
        return QStringLiteral("Window (⌘⇧4 then Space)");
    case ScreenCaptureType::display:
        return QStringLiteral("Full screen (⌘⇧3)");
    }
    return {};
}

} // namespace brindlo::ScreenCaptureTypeNames
