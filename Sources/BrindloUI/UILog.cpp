/*
 * Defines the brindlo.ui category, showing warnings and above by default.
 */
#include "BrindloUI/UILog.hpp"

namespace brindlo {

Q_LOGGING_CATEGORY(uiLog, "brindlo.ui", QtWarningMsg)

} // namespace brindlo
