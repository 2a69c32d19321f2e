/*
 * Defines the screenshot log category; messages below warning level are off by default.
 */
#include "BrindloClipboard/ScreenshotLog.hpp"

namespace brindlo {

Q_LOGGING_CATEGORY(screenshotLog, "brindlo.screenshots", QtWarningMsg)

} // namespace brindlo
