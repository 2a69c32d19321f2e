/*
 * Turns symbol names into images. It uses the current theme's icon named by themeIconName when the
 * theme has it, else an SVG bundled under :/Symbols. pixmap renders a symbol at a size, recolours
 * only bundled drawings, and keeps results in QPixmapCache under a key that includes the theme
 * name, so entries from a previous theme are not found. trayIcon takes the shape from the theme's
 * symbolic variant or the bundled drawing and paints it in the tray's colours at several sizes,
 * tinted or outlined.
 */
#include "BrindloUI/SymbolImage.hpp"

#include "BrindloCore/Brindlo.hpp"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>

namespace brindlo {

namespace {

QString resourcePath(const QString& symbolName) {
    return QStringLiteral(":/Symbols/%1.svg").arg(symbolName);
}

// The desktop's icon theme has an icon for the symbol, which is then used in its place.
bool fromTheme(const QString& symbolName) {
    const QString themeName = SymbolImage::themeIconName(symbolName);
    // An empty name, meaning the table has no entry, never reaches the theme lookup.
    return !themeName.isEmpty() && QIcon::hasThemeIcon(themeName);
}

// Brindlo's drawing of a symbol in one colour.
QPixmap tinted(const QPixmap& shape, const QColor& color) {
    QPixmap result(shape.size());
    // The ratio is carried over so the tinted copy draws at the same logical size as the shape.
    result.setDevicePixelRatio(shape.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, shape);
    // SourceIn keeps each pixel's coverage from the shape and takes its colour from the fill, so
    // every opaque or partly opaque pixel becomes `color` at its own alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    painter.end();
    return result;
}

// The drawing in `fill`, ringed one device pixel wide in `outline`.
QPixmap outlined(const QPixmap& shape, const QColor& fill, const QColor& outline) {
    const qreal ratio = shape.devicePixelRatio();
    QPixmap ring = tinted(shape, outline);
    QPixmap body = tinted(shape, fill);
    // At ratio 1, like the new result, both copies are drawn pixel for pixel. The one-step offsets
    // below are therefore device pixels, and the ratio is set back at the end.
    ring.setDevicePixelRatio(1.0);
    body.setDevicePixelRatio(1.0);
    QPixmap result(shape.size());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The ring copy is drawn at the eight neighbouring offsets, spreading one pixel beyond the
    // shape on every side. The body is drawn last, on top of it.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) {
                painter.drawPixmap(dx, dy, ring);
            }
        }
    }
    painter.drawPixmap(0, 0, body);
    painter.end();
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

QString SymbolImage::themeIconName(const QString& symbolName) {
    // Names absent from the table give an empty string. Callers treat that as having no theme
    // icon.
    static const QHash<QString, QString> names{
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("paperclip"), QStringLiteral("mail-attachment")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard")},
        {QStringLiteral("lock.shield"), QStringLiteral("security-high")},
        {QStringLiteral("gearshape"), QStringLiteral("preferences-system")},
        {QStringLiteral("paintbrush"), QStringLiteral("preferences-desktop-theme")},
    };
    return names.value(symbolName);
}

QStringList SymbolImage::bundledSymbolNames() {
    QStringList names;
    const auto files = QDir(QStringLiteral(":/Symbols")).entryList({QStringLiteral("*.svg")});
    for (const QString& file : files) {
        // Drops the ".svg" suffix, e.g. "magnifyingglass.svg" becomes "magnifyingglass".
        names.append(file.chopped(4));
    }
    return names;
}

QIcon SymbolImage::icon(const QString& symbolName) {
    // Looked up on every call: a desktop may switch icon themes while Brindlo runs, and the theme
    // lookup keeps its own cache.
    if (fromTheme(symbolName)) {
        return QIcon::fromTheme(themeIconName(symbolName));
    }
    if (QFile::exists(resourcePath(symbolName))) {
        return QIcon(resourcePath(symbolName));
    }
    // A name with neither a theme icon nor a bundled drawing gives a null icon.
    return {};
}

QPixmap SymbolImage::pixmap(const QString& symbolName, QSize size, const QColor& color,
                            qreal devicePixelRatio) {
    const QString key = QStringLiteral("brindlo-symbol|%1|%2|%3x%4|%5|%6")
                            .arg(QIcon::themeName(), symbolName)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    QPixmap result;
    // A hit skips the theme and file lookups entirely.
    if (QPixmapCache::find(key, &result)) {
        return result;
    }
    const QIcon source = icon(symbolName);
    // Nothing is cached for an unknown name or an empty size, so a later call tries again.
    if (source.isNull() || size.isEmpty()) {
        return {};
    }
    const QPixmap shape = source.pixmap(size, devicePixelRatio);
    // fromTheme is asked again, so a theme icon is kept as drawn and only a bundled drawing is
    // tinted.
    result = fromTheme(symbolName) ? shape : tinted(shape, color);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon SymbolImage::trayIcon(const QString& symbolName, const TrayGlyphColors& colors) {
    // A symbolic icon is one shape in one colour, the theme's own, which need not suit the
    // panel: its shape is drawn in the panel's colours as Brindlo's drawing is.
    const QString themeName = themeIconName(symbolName);
    // For example "edit-find" becomes "edit-find-symbolic". The empty-name check below keeps
    // "-symbolic" alone from being looked up.
    const QString symbolic = themeName + QStringLiteral("-symbolic");
    QIcon shapes;
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(symbolic)) {
        shapes = QIcon::fromTheme(symbolic);
    } else if (QFile::exists(resourcePath(symbolName))) {
        shapes = QIcon(resourcePath(symbolName));
    } else {
        return {};
    }
    QIcon icon;
    // The sizes trays ask for, at single and double density.
    for (const int side : {16, 22, 24, 32, 48}) {
        for (const qreal ratio : {1.0, 2.0}) {
            // A size the source cannot render gives a null pixmap and is skipped. Each remaining
            // one is added, and QIcon picks among them by the size and ratio asked for.
            const QPixmap shape = shapes.pixmap(QSize(side, side), ratio);
            if (shape.isNull()) {
                continue;
            }
            // TrayGlyphColors::choose sets an outline only when the panel's colour is unknown.
            icon.addPixmap(colors.outline ? outlined(shape, colors.fill, *colors.outline)
                                          : tinted(shape, colors.fill));
        }
    }
    return icon;
}

QIcon SymbolImage::applicationIcon() {
    // Falls back to the built-in SVG when the theme has no icon under the bundle identifier.
    return QIcon::fromTheme(Brindlo::bundleIdentifier,
                            QIcon(QStringLiteral(":/Brindlo/dev.brindlo.Brindlo.svg")));
}

} // namespace brindlo
