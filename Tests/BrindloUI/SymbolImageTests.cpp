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

// Each name here must be among SymbolImage::bundledSymbolNames() and must give a non-null icon.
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
    // Only fully opaque pixels count, so anti-aliased edge pixels with partial alpha are left out;
    // rgb() drops the alpha, and the set keeps each colour once.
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

// An icon theme made for one test, with one icon, in use while it lives.
class OneIconTheme {
public:
    // Writes an index.theme with one scalable directory (Size 48, usable from 8 to 512) and the
    // SVG as iconName.svg inside it, then points Qt's icon lookup at that folder and the "Colours"
    // theme. A failed open is reported, but construction goes on.
    OneIconTheme(const QString& iconName, const QByteArray& svg) {
        const QString folder = themes.filePath(QStringLiteral("Colours/scalable/apps"));
        // mkpath creates "Colours", "scalable" and "apps" in one call.
        QDir().mkpath(folder);
        QFile index(themes.filePath(QStringLiteral("Colours/index.theme")));
        EXPECT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Colours\nDirectories=scalable/apps\n\n[scalable/apps]\n"
                    "Size=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        index.close();
        QFile file(folder + QLatin1Char('/') + iconName + QStringLiteral(".svg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(svg);
        file.close();
        // The search path and theme name are set only after both files are written, so Qt finds a
        // complete theme.
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("Colours"));
    }
    // Puts back the search paths and theme name saved when the object was built. The temporary
    // folder is removed afterwards, when its member is destroyed.
    ~OneIconTheme() {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(theme);
    }
    // Copying is deleted so the saved settings are restored once, by one object.
    OneIconTheme(const OneIconTheme&) = delete;
    OneIconTheme& operator=(const OneIconTheme&) = delete;

private:
    QTemporaryDir themes;
    // These default member initialisers run before the constructor body, so they hold the settings
    // from before the test theme was switched on.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
};

// The theme has no icon called "paintbrush", yet its "preferences-desktop-theme" drawing comes
// back for that symbol, in its own red and blue and not tinted the asked green.
TEST(SymbolImageTest, AThemesIconIsShownInItsOwnColours) {
    // A theme whose "preferences-desktop-theme" is a red square with a blue centre.
    QSet<QRgb> colours;
    {
        // The theme lives only inside this block, so the search paths and theme name are restored
        // before the colours are checked.
        const OneIconTheme colourful(
            QStringLiteral("preferences-desktop-theme"),
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
            R"(<rect width="16" height="16" fill="#ff0000"/>)"
            R"(<rect x="4" y="4" width="8" height="8" fill="#0000ff"/></svg>)");
        // The colours are gathered inside the block because the pixmap must be drawn while the
        // test theme is still in use.
        colours = opaqueColours(
            SymbolImage::pixmap(QStringLiteral("paintbrush"), {16, 16}, Qt::green).toImage());
    }
    EXPECT_TRUE(colours.contains(QColor(Qt::red).rgb()));
    EXPECT_TRUE(colours.contains(QColor(Qt::blue).rgb()));
    EXPECT_FALSE(colours.contains(QColor(Qt::green).rgb()));
}

// For the tray, the theme's symbolic icon is used but painted over in the glyph colour, for both a
// light and a dark fill.
TEST(SymbolImageTest, AThemesSymbolicTrayIconTakesTheGlyphsColours) {
    // A symbolic paperclip in the theme's own dark grey, as themes draw them: a square, a shape
    // Brindlo's drawing does not have.
    const OneIconTheme symbolic(QStringLiteral("mail-attachment-symbolic"),
                                R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                                R"(<rect width="16" height="16" fill="#2e3436"/></svg>)");
    for (const QColor fill : {QColor(238, 238, 236), QColor(0x20, 0x20, 0x20)}) {
        const QImage image = SymbolImage::trayIcon(QStringLiteral("paperclip"), {fill, {}})
                                 .pixmap(QSize(22, 22))
                                 .toImage();
        // Every opaque pixel has the fill colour: the theme's own dark grey is replaced entirely.
        EXPECT_EQ(opaqueColours(image), QSet<QRgb>{fill.rgb()});
        // The pixel at (1, 1) lies in the theme's square, where Brindlo's own drawing leaves
        // nothing, so a fill there shows the theme icon was used.
        EXPECT_EQ(image.pixelColor(1, 1).rgba(), fill.rgba()) << "the theme's shape";
    }
}

TEST(SymbolImageTest, EveryUsedNameHasADrawingOfItsOwn) {
    const QStringList bundled = SymbolImage::bundledSymbolNames();
    for (const char* name : usedNames) {
        EXPECT_TRUE(bundled.contains(QLatin1String(name))) << name;
        EXPECT_FALSE(SymbolImage::icon(QLatin1String(name)).isNull()) << name;
    }
    // An unknown name gives a null icon and a null pixmap rather than a fallback drawing.
    EXPECT_TRUE(SymbolImage::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(SymbolImage::pixmap(QStringLiteral("no.such.symbol"), {16, 16}, Qt::red).isNull());
}

TEST(SymbolImageTest, PixmapsAreOneColourShapesOfTheAskedSize) {
    // A 24x24 request at device pixel ratio 2.0 must give 48x48 device pixels.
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
    // Demands more than 100 opaque pixels, so a blank or nearly empty pixmap fails even though its
    // few pixels have the right colour.
    EXPECT_GT(painted, 100);
}

TEST(SymbolImageTest, TheTrayGlyphIsDrawnInItsColoursWithTheOutlineAroundIt) {
    for (const QColor fill : {QColor(Qt::black), QColor(238, 238, 236)}) {
        // An empty second colour means no outline, so only the fill colour may appear.
        const QIcon icon = SymbolImage::trayIcon(QStringLiteral("paperclip"), {fill, {}});
        ASSERT_FALSE(icon.isNull());
        const QSet<QRgb> colours = opaqueColours(icon.pixmap(QSize(22, 22)).toImage());
        EXPECT_EQ(colours, QSet<QRgb>{fill.rgb()});
    }
    const QColor fill(Qt::black);
    const QColor ring(Qt::white);
    const QImage plain = SymbolImage::trayIcon(QStringLiteral("paperclip"), {fill, {}})
                             .pixmap(QSize(48, 48))
                             .toImage();
    const QImage outlined = SymbolImage::trayIcon(QStringLiteral("paperclip"), {fill, ring})
                                .pixmap(QSize(48, 48))
                                .toImage();
    ASSERT_EQ(plain.size(), outlined.size());
    // Counts pixels that are transparent in the plain glyph but at least half opaque in the
    // outlined one, with the ring's red value. Red alone tells them apart here, since the ring is
    // white and the fill black.
    int ringPixels = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // The glyph itself is unchanged; the outline only adds around it.
            if (plain.pixelColor(x, y).alpha() == 255) {
                EXPECT_EQ(outlined.pixelColor(x, y).rgb(), fill.rgb()) << x << "," << y;
            } else if (plain.pixelColor(x, y).alpha() == 0 &&
                       outlined.pixelColor(x, y).alpha() >= 128 &&
                       outlined.pixelColor(x, y).red() == ring.red()) {
                ++ringPixels;
            }
        }
    }
    EXPECT_GT(ringPixels, 20);
}

TEST(SymbolImageTest, TheTrayGlyphTakesThePanelsColoursWhereTheyAreKnown) {
    // The glyph colours 0x202020 and 0xf0f0f0 are the ones choose() is expected to switch to when
    // the palette's text colour would not stand out against the panel.
    QPalette light;
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QPalette dark;
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    const QColor darkGlyph(0x20, 0x20, 0x20);
    const QColor lightGlyph(0xf0, 0xf0, 0xf0);
    const QColor tray(0x33, 0x99, 0xff);
    // Cases in order of precedence: a known tray foreground wins outright; then a known panel
    // keeps or swaps the text colour; with no panel, the text colour gets an outline in the
    // opposite glyph colour. For example, text 0x101010 on a 0x202020 panel becomes 0xf0f0f0.
    const struct {
        const char* name;
        std::optional<QColor> trayForeground;
        std::optional<QColor> panel;
        QPalette palette;
        TrayGlyphColors expected;
    } cases[] = {
        {"the tray's colour wins", tray, QColor(0x20, 0x20, 0x20), light, {tray, {}}},
        {"dark text on a light panel",
         {},
         QColor(0xee, 0xee, 0xee),
         light,
         {light.color(QPalette::WindowText), {}}},
        {"dark text on a dark panel turns light",
         {},
         QColor(0x20, 0x20, 0x20),
         light,
         {lightGlyph, {}}},
        {"light text on a light panel turns dark",
         {},
         QColor(0xee, 0xee, 0xee),
         dark,
         {darkGlyph, {}}},
        {"light text on a dark panel",
         {},
         QColor(0x20, 0x20, 0x20),
         dark,
         {dark.color(QPalette::WindowText), {}}},
        {"unknown panel, dark text: a light outline",
         {},
         {},
         light,
         {light.color(QPalette::WindowText), lightGlyph}},
        {"unknown panel, light text: a dark outline",
         {},
         {},
         dark,
         {dark.color(QPalette::WindowText), darkGlyph}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrayGlyphColors::choose(c.trayForeground, c.panel, c.palette), c.expected)
            << c.name;
    }
}

TEST(SymbolImageTest, BrindlosOwnIconIsBuiltIn) {
    // The icon must not be null and must also render a 32x32 pixmap, so it really has drawable
    // content.
    EXPECT_FALSE(SymbolImage::applicationIcon().isNull());
    EXPECT_FALSE(SymbolImage::applicationIcon().pixmap(QSize(32, 32)).isNull());
}

} // namespace
} // namespace brindlo
