/*
 * Maps each screen capture kind to the label shown to users; a value outside the enumeration
 * yields an empty string.
 */
#include "BrindloClipboard/ScreenCaptureType.hpp"

namespace brindlo::ScreenCaptureTypeNames {

QString displayName(ScreenCaptureType type) {
    switch (type) {
    case ScreenCaptureType::selection:
        return QStringLiteral("Region");
    case ScreenCaptureType::window:
        return QStringLiteral("Window");
    case ScreenCaptureType::display:
        return QStringLiteral("Full screen");
    }
    return {};
}

} // namespace brindlo::ScreenCaptureTypeNames
