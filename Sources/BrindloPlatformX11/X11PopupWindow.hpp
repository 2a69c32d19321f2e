#pragma once

#include "BrindloPlatform/PopupWindowSystem.hpp"

namespace brindlo {

/// The popup's window on X11, through Qt's X connection; does nothing without one.
class X11PopupWindow final : public PopupWindowSystem {
public:
    X11PopupWindow() = default;
    ~X11PopupWindow() override;

    /// Sets _NET_WM_STATE before the map: some window managers drop the state on unmap.
    void setSkipTaskbarAndPager(WId window) override;
    /// Whether a compositing manager owns _NET_WM_CM_S<n> of the default screen.
    bool isCompositorRunning() const override;
};

} // namespace brindlo
