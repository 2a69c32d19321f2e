#pragma once

#include <QString>

namespace brindlo::ScreenshotLocation {

/// The folder screenshots are saved in: the XDG Pictures folder's "Screenshots" when it exists,
/// else the Pictures folder itself; never the Desktop. Read anew at each call.
QString current();

} // namespace brindlo::ScreenshotLocation
