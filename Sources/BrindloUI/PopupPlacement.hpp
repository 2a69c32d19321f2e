#pragma once

#include "BrindloCore/PopupPosition.hpp"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace brindlo {

/// Where the popup's window goes on the screens, as plain arithmetic over Qt's global
/// coordinates.
class PopupPlacement final {
public:
    /// Where the window goes for its size, the mouse position and the screens; `mainScreen` is
    /// the screens' index of the main one. Near the tray icon it goes beside the icon where the
    /// tray reports its place (`trayIcon`), else into the corner of the work area at the panel's
    /// edge. `current` when there are no usable screens.
    static QRect targetFrame(QSize size, QPoint mouse, const QList<QRect>& screenFrames,
                             const QList<QRect>& visibleFrames, qsizetype mainScreen,
                             PopupPosition position, const QRect& current,
                             const QRect& trayIcon = {});

private:
    // The top-left corner beside the tray icon, or in the work area's corner at the panel.
    static QPoint nearTrayIcon(QSize size, const QRect& screen, const QRect& visible,
                               const QRect& trayIcon);
};

} // namespace brindlo
