#pragma once

#include <QString>

namespace brindlo::CommandTitles {

/// The application's commands as the tray menu names them, and every other place that offers them.
QString clearHistory();
QString clearEverything();
QString quit();

} // namespace brindlo::CommandTitles
