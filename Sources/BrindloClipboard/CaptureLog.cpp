/*
 * Defines the capture logging category, which shows warnings and worse by default.
 */
#include "BrindloClipboard/CaptureLog.hpp"

namespace brindlo {

// The last argument sets the lowest level shown when no logging rule says otherwise, so debug and
// info lines stay hidden unless they are turned on.
Q_LOGGING_CATEGORY(captureLog, "brindlo.capture", QtWarningMsg)

} // namespace brindlo
