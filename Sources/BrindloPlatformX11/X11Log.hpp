#pragma once

#include <QLoggingCategory>

namespace brindlo {

/// "brindlo.x11": the X server, selections, grabs and the instance lock. Warnings show by default,
/// debug lines only when QT_LOGGING_RULES asks (e.g. "brindlo.x11.debug=true"). Never given
/// clipboard contents, window titles or file contents.
Q_DECLARE_LOGGING_CATEGORY(x11Log)

} // namespace brindlo
