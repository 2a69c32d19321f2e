#include "BrindloUI/SymbolImage.hpp"

#include "BrindloCore/Brindlo.hpp"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>

// Outside any namespace: the macro declares the resource's initializer function.
static void initSymbolResources() {
    Q_INIT_RESOURCE(Symbols);
}

namespace brindlo {

namespace {

QString resourcePath(const QString& symbolName) {
    return QStringLiteral(":/Symbols/%1.svg").arg(symbolName);
}

// The desktop's icon theme has an icon for the symbol, which is then used in its place.
bool fromTheme(const QString& symbolName) {
    const QString themeName = SymbolImage::themeIconName(symbolName);
    return !themeName.isEmpty() && QIcon::hasThemeIcon(themeName);
}

// Brindlo's drawing of a symbol in one colour.
QPixmap tinted(const QPixmap& shape, const QColor& color) {
    QPixmap result(shape.size());
    result.setDevicePixelRatio(shape.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    painter.end();
    return result;
}

void loadResources() {
    // A static library's resources register only when asked to.
    static const bool loaded = [] {
        initSymbolResources();
        return true;
    }();
    (void)loaded;
}

} // namespace

QString SymbolImage::themeIconName(const QString& symbolName) {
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
    loadResources();
    QStringList names;
    const auto files = QDir(QStringLiteral(":/Symbols")).entryList({QStringLiteral("*.svg")});
    for (const QString& file : files) {
        names.append(file.chopped(4));
    }
    return names;
}

QIcon SymbolImage::icon(const QString& symbolName) {
    // Per icon theme: a desktop may switch themes while Brindlo runs.
    static QHash<QString, QIcon> cache;
    const QString key = QIcon::themeName() + QLatin1Char('|') + symbolName;
    const auto cached = cache.constFind(key);
    if (cached != cache.cend()) {
        return *cached;
    }
    loadResources();
    QIcon found;
    if (fromTheme(symbolName)) {
        found = QIcon::fromTheme(themeIconName(symbolName));
    } else if (QFile::exists(resourcePath(symbolName))) {
        found = QIcon(resourcePath(symbolName));
    }
    cache.insert(key, found);
    return found;
}

QPixmap SymbolImage::pixmap(const QString& symbolName, QSize size, const QColor& color,
                            qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6")
                            .arg(QIcon::themeName(), symbolName)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    const auto cached = cache.constFind(key);
    if (cached != cache.cend()) {
        return *cached;
    }
    const QIcon source = icon(symbolName);
    if (source.isNull() || size.isEmpty()) {
        return {};
    }
    const QPixmap shape = source.pixmap(size, devicePixelRatio);
    const QPixmap result = fromTheme(symbolName) ? shape : tinted(shape, color);
    // Few names, sizes and colours occur; the cache stays small.
    cache.insert(key, result);
    return result;
}

QIcon SymbolImage::trayIcon(const QString& symbolName, const QPalette& palette) {
    const QString themeName = themeIconName(symbolName);
    const QString symbolic = themeName + QStringLiteral("-symbolic");
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(symbolic)) {
        return QIcon::fromTheme(symbolic);
    }
    loadResources();
    if (!QFile::exists(resourcePath(symbolName))) {
        return {};
    }
    const QIcon own(resourcePath(symbolName));
    QIcon icon;
    // The sizes trays ask for, at single and double density.
    for (const int side : {16, 22, 24, 32, 48}) {
        for (const qreal ratio : {1.0, 2.0}) {
            icon.addPixmap(
                tinted(own.pixmap(QSize(side, side), ratio), palette.color(QPalette::WindowText)));
        }
    }
    return icon;
}

QIcon SymbolImage::applicationIcon() {
    loadResources();
    return QIcon::fromTheme(Brindlo::bundleIdentifier,
                            QIcon(QStringLiteral(":/Brindlo/dev.brindlo.Brindlo.svg")));
}

} // namespace brindlo
