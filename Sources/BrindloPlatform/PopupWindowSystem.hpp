#pragma once

#include <QtGui/qwindowdefs.h>

namespace brindlo {

/// What the popup's window needs of the window system beyond Qt.
class PopupWindowSystem {
public:
    PopupWindowSystem() = default;
    virtual ~PopupWindowSystem() = default;
    PopupWindowSystem(const PopupWindowSystem&) = delete;
    PopupWindowSystem& operator=(const PopupWindowSystem&) = delete;

    /// Keeps an unmapped window out of taskbars and pagers; called before every show.
    virtual void setSkipTaskbarAndPager(WId window) = 0;
    /// Whether translucent windows show what is behind them.
    virtual bool isCompositorRunning() const = 0;
};

} // namespace brindlo
