// The named symbols: every name the interface uses has a drawing, drawn in the asked colour.
#include "BrindloUI/SymbolImage.hpp"

#include <QImage>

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

} // namespace
} // namespace brindlo
