#pragma once

#include <QLoggingCategory>

namespace brindlo {

/// "brindlo.screenshots": screenshot files relayed, swept or trashed. Warnings show by default,
/// debug lines only when QT_LOGGING_RULES asks (e.g. "brindlo.screenshots.debug=true"). Never given
/// clipboard contents, window titles or file contents.
Q_DECLARE_LOGGING_CATEGORY(screenshotLog)

} // namespace brindlo
