#pragma once

#include <QLoggingCategory>

namespace brindlo {

/// "brindlo.store": the history database and its stored files. Warnings show by default, debug
/// lines only when QT_LOGGING_RULES asks (e.g. "brindlo.store.debug=true"). Never given clipboard
/// contents, window titles or file contents.
Q_DECLARE_LOGGING_CATEGORY(storeLog)

} // namespace brindlo
