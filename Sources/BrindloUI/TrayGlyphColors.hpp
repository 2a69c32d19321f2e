#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

namespace brindlo {

/// The colours of the tray's glyph: one fill, and an outline where the panel's colour is unknown.
struct TrayGlyphColors {
    QColor fill;
    std::optional<QColor> outline;

    /// The tray's own foreground colour when it names one; else, when the panel's colour behind
    /// the icon is known, the palette's text colour if it stands out from it, its opposite if
    /// not; else the palette's text colour outlined in its opposite, readable on any panel.
    static TrayGlyphColors choose(const std::optional<QColor>& trayForeground,
                                  const std::optional<QColor>& panelBackground,
                                  const QPalette& palette);

    friend bool operator==(const TrayGlyphColors&, const TrayGlyphColors&) = default;
};

} // namespace brindlo
