#pragma once

#include <QLoggingCategory>

namespace brindlo {

/// "brindlo.ui": the popup, settings and welcome windows. Warnings show by default, debug lines
/// only when QT_LOGGING_RULES asks (e.g. "brindlo.ui.debug=true"). Never given clipboard contents,
/// window titles or file contents.
Q_DECLARE_LOGGING_CATEGORY(uiLog)

} // namespace brindlo
