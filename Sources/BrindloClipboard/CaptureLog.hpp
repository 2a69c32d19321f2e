#pragma once

#include <QLoggingCategory>

namespace brindlo {

/// "brindlo.capture": what capture records, refuses or gives up on. Warnings show by default, debug
/// lines only when QT_LOGGING_RULES asks (e.g. "brindlo.capture.debug=true"). Never given clipboard
/// contents, window titles or file contents.
Q_DECLARE_LOGGING_CATEGORY(captureLog)

} // namespace brindlo
