/*
 * Defines the store's logging category, with warnings and above enabled.
 */
#include "BrindloStore/StoreLog.hpp"

namespace brindlo {

Q_LOGGING_CATEGORY(storeLog, "brindlo.store", QtWarningMsg)

} // namespace brindlo
