/*
 * Defines the brindlo.x11 logging category; warnings and above show by default.
 */
#include "BrindloPlatformX11/X11Log.hpp"

namespace brindlo {

Q_LOGGING_CATEGORY(x11Log, "brindlo.x11", QtWarningMsg)

} // namespace brindlo
