// The named symbols: every name the interface uses has a drawing, drawn in the asked colour.
#include "BrindloUI/SymbolImage.hpp"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

const char* const usedNames[] = {
    "magnifyingglass",
    "xmark.circle.fill",
    "pin.fill",
    "text.alignleft",
    "textformat",
    "photo",
    "doc",
    "doc.on.clipboard",
    "paperclip",
    "tray.full",
    "minus.circle",
    "keyboard",
    "lock.shield",
    "hand.raised",
    "rectangle.bottomthird.inset.filled",
    "gearshape",
    "paintbrush",
};

// The colours of the opaque pixels of a picture.
QSet<QRgb> opaqueColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 255) {
                colours.insert(image.pixelColor(x, y).rgb());
            }
        }
    }
    return colours;
}

TEST(SymbolImageTest, AThemesIconIsShownInItsOwnColours) {
    // A theme whose "preferences-desktop-theme" is a red square with a blue centre.
    QTemporaryDir themes;
    const QString folder = themes.filePath(QStringLiteral("Colours/scalable/apps"));
    QDir().mkpath(folder);
    QFile index(themes.filePath(QStringLiteral("Colours/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Colours\nDirectories=scalable/apps\n\n[scalable/apps]\n"
                "Size=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QFile svg(folder + QStringLiteral("/preferences-desktop-theme.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
              R"(<rect width="16" height="16" fill="#ff0000"/>)"
              R"(<rect x="4" y="4" width="8" height="8" fill="#0000ff"/></svg>)");
    svg.close();
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("Colours"));

    const QSet<QRgb> colours = opaqueColours(
        SymbolImage::pixmap(QStringLiteral("paintbrush"), {16, 16}, Qt::green).toImage());
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    EXPECT_TRUE(colours.contains(QColor(Qt::red).rgb()));
    EXPECT_TRUE(colours.contains(QColor(Qt::blue).rgb()));
    EXPECT_FALSE(colours.contains(QColor(Qt::green).rgb()));
}

TEST(SymbolImageTest, EveryUsedNameHasADrawingOfItsOwn) {
    const QStringList bundled = SymbolImage::bundledSymbolNames();
    for (const char* name : usedNames) {
        EXPECT_TRUE(bundled.contains(QLatin1String(name))) << name;
        EXPECT_FALSE(SymbolImage::icon(QLatin1String(name)).isNull()) << name;
    }
    EXPECT_TRUE(SymbolImage::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(SymbolImage::pixmap(QStringLiteral("no.such.symbol"), {16, 16}, Qt::red).isNull());
}

TEST(SymbolImageTest, PixmapsAreOneColourShapesOfTheAskedSize) {
    const QPixmap pixmap =
        SymbolImage::pixmap(QStringLiteral("pin.fill"), {24, 24}, QColor(200, 10, 20), 2.0);
    const QImage image = pixmap.toImage();
    EXPECT_EQ(image.size(), QSize(48, 48));
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ++painted;
                EXPECT_EQ(pixel.rgb(), QColor(200, 10, 20).rgb());
            }
        }
    }
    EXPECT_GT(painted, 100);
}

TEST(SymbolImageTest, TheTrayGlyphIsDrawnInThePalettesTextColour) {
    for (const QColor text : {QColor(Qt::black), QColor(238, 238, 236)}) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, text);
        const QIcon icon = SymbolImage::trayIcon(QStringLiteral("paperclip"), palette);
        ASSERT_FALSE(icon.isNull());
        const QSet<QRgb> colours = opaqueColours(icon.pixmap(QSize(22, 22)).toImage());
        EXPECT_EQ(colours, QSet<QRgb>{text.rgb()});
    }
}

TEST(SymbolImageTest, BrindlosOwnIconIsBuiltIn) {
    EXPECT_FALSE(SymbolImage::applicationIcon().isNull());
    EXPECT_FALSE(SymbolImage::applicationIcon().pixmap(QSize(32, 32)).isNull());
}

} // namespace
} // namespace brindlo
