#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace brindlo {

/// Keeps a top-level window wholly on the screen it opens on, its window manager's frame
/// included: sized to fit there and moved back inside when it would reach past an edge.
class WindowPlacement final {
public:
    WindowPlacement() = delete;

    /// The room for the window's own area on its screen: the screen's free area less the
    /// frame (the frame the window has, else a title bar's and borders' worth of the font).
    static QSize room(const QWidget* window);

    /// Centres the window on its screen's free area (the screen under the pointer when it has
    /// not been shown yet), frame included, and from then on moves it back whenever it is shown
    /// or framed reaching past an edge.
    static void centre(QWidget* window);

    /// Only the moving back, for a window placed by others (the window manager, a parent).
    static void keepOnScreen(QWidget* window);
};

} // namespace brindlo
