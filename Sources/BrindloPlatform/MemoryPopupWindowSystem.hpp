#pragma once

#include "BrindloPlatform/PopupWindowSystem.hpp"

#include <QList>

namespace brindlo {

/// A window system in memory: a compositor when told so; records the windows kept out of
/// taskbars.
class MemoryPopupWindowSystem final : public PopupWindowSystem {
public:
    MemoryPopupWindowSystem() = default;
    ~MemoryPopupWindowSystem() override;

    void setSkipTaskbarAndPager(WId window) override { skippedWindows.append(window); }
    bool isCompositorRunning() const override { return compositor; }

    bool compositor = false;
    QList<WId> skippedWindows;
};

} // namespace brindlo
