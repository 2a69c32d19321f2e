#pragma once

#include <QtGui/qwindowdefs.h>

namespace brindlo::X11PopupWindow {

/// Keeps an unmapped window out of taskbars and pagers. Some window managers drop the state on
/// unmap, so call it before every show. Does nothing without an X connection.
void setSkipTaskbarAndPager(WId window);

/// Whether a compositing manager runs on the default screen (it owns _NET_WM_CM_S<n>), so
/// translucent windows show what is behind them.
bool isCompositorRunning();

} // namespace brindlo::X11PopupWindow
