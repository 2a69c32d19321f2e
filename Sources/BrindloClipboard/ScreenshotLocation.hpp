#pragma once

#include <QString>

namespace brindlo::ScreenshotLocation {

/// The folder screenshots are saved in: the Pictures folder's "Screenshots" when it exists, else
/// the Desktop folder, else ~/Desktop. Read anew at each call.
QString current();

} // namespace brindlo::ScreenshotLocation
