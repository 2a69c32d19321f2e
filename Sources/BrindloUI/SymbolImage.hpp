#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace brindlo {

/// The named symbols of the interface ("magnifyingglass", "pin.fill", ...): the desktop icon
/// theme's matching freedesktop icon when it has one, else Brindlo's own drawing.
class SymbolImage final {
public:
    SymbolImage() = delete;

    /// Looked up once per name and kept; a null icon for a name Brindlo has no drawing for.
    static QIcon icon(const QString& symbolName);

    /// The symbol drawn in one colour, as the interface shows symbols, at a size in
    /// device-independent pixels for a screen of the given pixel ratio.
    static QPixmap pixmap(const QString& symbolName, QSize size, const QColor& color,
                          qreal devicePixelRatio = 1.0);

    /// The freedesktop icon name tried first for a symbol; empty when none fits.
    static QString themeIconName(const QString& symbolName);

    /// Every symbol name Brindlo ships a drawing for.
    static QStringList bundledSymbolNames();
};

} // namespace brindlo
