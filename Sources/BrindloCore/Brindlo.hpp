#pragma once

#include <QString>

namespace brindlo::Brindlo {

inline const QString version = QStringLiteral("0.1.0");
inline const QString bundleIdentifier = QStringLiteral("dev.brindlo.Brindlo");

/// The data folder: the XDG data home with "Brindlo" appended. Computed on each call; not created.
QString supportDirectory();

} // namespace brindlo::Brindlo
