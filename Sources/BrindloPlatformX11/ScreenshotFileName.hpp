#pragma once

#include <QString>

namespace brindlo::ScreenshotFileName {

/// Whether a file name is one a common Linux screenshot tool gives its captures: GNOME's
/// "Screenshot from <date> <time>" (and its common translations), Spectacle's, Xfce's,
/// Flameshot's and scrot's, as PNG or JPEG. Hidden names and temporary suffixes never match.
bool matches(const QString& name);

} // namespace brindlo::ScreenshotFileName
