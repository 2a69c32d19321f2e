/*
 * Defines the hotkeys logging category with warnings and above enabled by default.
 */
#include "BrindloHotKey/HotKeyLog.hpp"

namespace brindlo {

Q_LOGGING_CATEGORY(hotKeyLog, "brindlo.hotkeys", QtWarningMsg)

} // namespace brindlo
