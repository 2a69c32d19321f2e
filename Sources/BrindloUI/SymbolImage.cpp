#include "BrindloUI/SymbolImage.hpp"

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
    static QHash<QString, QIcon> cache;
    const auto cached = cache.constFind(symbolName);
    if (cached != cache.cend()) {
        return *cached;
    }
    loadResources();
    QIcon found;
    const QString themeName = themeIconName(symbolName);
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName)) {
        found = QIcon::fromTheme(themeName);
    } else if (QFile::exists(resourcePath(symbolName))) {
        found = QIcon(resourcePath(symbolName));
    }
    cache.insert(symbolName, found);
    return found;
}

QPixmap SymbolImage::pixmap(const QString& symbolName, QSize size, const QColor& color,
                            qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(symbolName)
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
    // Theme icons may be in colour; the interface shows every symbol as a one-colour shape.
    QPixmap shape = source.pixmap(size, devicePixelRatio);
    QPixmap tinted(shape.size());
    tinted.setDevicePixelRatio(shape.devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    // Few names, sizes and colours occur; the cache stays small.
    cache.insert(key, tinted);
    return tinted;
}

} // namespace brindlo
