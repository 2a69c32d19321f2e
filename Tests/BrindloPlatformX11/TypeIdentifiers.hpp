#pragma once

// The type identifiers the X11 clipboard tests speak of.

#include <QString>

namespace brindlo::test::uti {

inline const QString utf8Text = QStringLiteral("public.utf8-plain-text");
inline const QString html = QStringLiteral("public.html");
inline const QString png = QStringLiteral("public.png");
inline const QString fileURL = QStringLiteral("public.file-url");
inline const QString url = QStringLiteral("public.url");
inline const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");

} // namespace brindlo::test::uti
