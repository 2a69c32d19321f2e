#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include "BrindloUI/TrayGlyphColors.hpp"

namespace brindlo {

/// The named symbols of the interface ("magnifyingglass", "pin.fill", ...): the desktop icon
/// theme's matching freedesktop icon when it has one, else Brindlo's own drawing.
class SymbolImage final {
public:
    SymbolImage() = delete;

    /// A null icon for a name Brindlo has no drawing for.
    static QIcon icon(const QString& symbolName);

    /// The symbol at a size in device-independent pixels for a screen of the given pixel ratio:
    /// Brindlo's own one-colour drawings in the given colour, a theme's icon as the theme drew it
    /// (recolouring a theme's full-colour icon would leave a solid blob). Kept in QPixmapCache.
    static QPixmap pixmap(const QString& symbolName, QSize size, const QColor& color,
                          qreal devicePixelRatio = 1.0);

    /// The tray's glyph in `colors`, outlined when they carry an outline: the shape of the icon
    /// theme's symbolic icon for the symbol where it has one, else Brindlo's drawing.
    static QIcon trayIcon(const QString& symbolName, const TrayGlyphColors& colors);

    /// Brindlo's own icon, for every window and alert: the installed one from the icon theme,
    /// else the built-in copy.
    static QIcon applicationIcon();

    /// The freedesktop icon name tried first for a symbol; empty when none fits.
    static QString themeIconName(const QString& symbolName);

    /// Every symbol name Brindlo ships a drawing for.
    static QStringList bundledSymbolNames();
};

} // namespace brindlo
