#pragma once

#include <QLoggingCategory>

namespace brindlo {

/// "brindlo.hotkeys": global shortcuts registered, refused or lost. Warnings show by default, debug
/// lines only when QT_LOGGING_RULES asks (e.g. "brindlo.hotkeys.debug=true"). Never given clipboard
/// contents, window titles or file contents.
Q_DECLARE_LOGGING_CATEGORY(hotKeyLog)

} // namespace brindlo
