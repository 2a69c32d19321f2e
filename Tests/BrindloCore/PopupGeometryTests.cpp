/*
 * Checks PopupGeometry::frame, which places a popup inside a visible frame, and screenIndex, which
 * picks the screen for a point. Frames are compared by exact edges rather than fuzzily.
 */
#include "BrindloCore/PopupGeometry.hpp"

#include <gtest/gtest.h>

#include <array>

using namespace brindlo;
using namespace brindlo::PopupGeometry;

namespace {

// QRectF's own == is fuzzy; frames must come out exact.
std::array<qreal, 4> edges(const QRectF& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

TEST(PopupGeometryTest, FramesFitInsideTheVisibleFrame) {
    const QRectF visible(0, 25, 1440, 875);
    const QSizeF popup(420, 480);
    // Centered: x = (1440 − 420) / 2 = 510 and y = 25 + (875 − 480) / 2 = 222.5. An anchor near
    // the right edge is pulled in so the popup ends at 1440 − 8, giving x = 1012.
    EXPECT_EQ(edges(frame(popup, Anchor::center(), visible)), edges({510, 222.5, 420, 480}));
    EXPECT_EQ(edges(frame(popup, Anchor::topLeft({1400, 500}), visible)),
              edges({1012, 33, 420, 480}));
    // An 8-point margin on each side shrinks a 420 by 480 popup to 300 − 16 = 284 each way.
    EXPECT_EQ(edges(frame(popup, Anchor::center(), QRectF(0, 0, 300, 300))),
              edges({8, 8, 284, 284}));
    const QRectF narrow = frame(popup, Anchor::topLeft({50, 500}), QRectF(100, 0, 10, 900));
    // A 10-wide frame minus 16 of margin leaves a width clamped to 0, placed at 100 + 8.
    EXPECT_EQ(narrow.width(), 0);
    EXPECT_EQ(narrow.x(), 108);
}

TEST(PopupGeometryTest, ScreenIndexPrefersContainmentThenNearest) {
    const QList<QRectF> two{QRectF(0, 0, 100, 100), QRectF(100, 0, 100, 100)};
    EXPECT_EQ(screenIndex({100, 50}, two), 1); // shared edge belongs to the right one
    EXPECT_EQ(screenIndex({100, 50}, {QRectF(0, 0, 100, 100)}),
              0); // max edge outside, still nearest
    EXPECT_EQ(screenIndex({-10, 50}, two), 0);
    EXPECT_EQ(screenIndex({250, 50}, two), 1);
    const QList<QRectF> apart{QRectF(0, 0, 100, 100), QRectF(200, 0, 100, 100)};
    EXPECT_EQ(screenIndex({150, 50}, apart), 0); // equally far: the first wins
    EXPECT_EQ(screenIndex({0, 0}, {}), std::nullopt);
    EXPECT_EQ(Anchor::topLeft({1, 2}), Anchor::topLeft({1, 2}));
    // Anchor equality is exact: a difference far below QRectF's fuzzy tolerance still counts as
    // unequal.
    EXPECT_NE(Anchor::topLeft({1000, 2}), Anchor::topLeft({1000.0000000001, 2}));
    EXPECT_NE(Anchor::topLeft({0, 2}), Anchor::topLeft({1e-13, 2}));
    EXPECT_NE(Anchor::topLeft({1, 2}), Anchor::center());
}
