/*
 * Checks rectangle edges, containment and overlap, where the minimum edges belong to the rectangle
 * and the maximum edges do not. That half-open rule lets neighbouring tiles cover an area without
 * sharing points.
 */
#include "platform/core/rect.h"

#include <gtest/gtest.h>

namespace nl {
namespace {

TEST(RectTest, EdgesCentreAndSize) {
    Rect r{10, 20, 100, 50};
    EXPECT_EQ(r.xMin(), 10);
    EXPECT_EQ(r.xMax(), 110);
    EXPECT_EQ(r.yMin(), 20);
    EXPECT_EQ(r.yMax(), 70);
    EXPECT_EQ(r.center(), Vector2(60, 45));
    EXPECT_EQ(r.size(), Vector2(100, 50));
    EXPECT_EQ(Rect::MinMaxRect(10, 20, 110, 70), r);
}

TEST(RectTest, ContainsIsHalfOpen) {
    struct Case {
        Rect rect;
        Vector2 point;
        bool inside;
    };
    // {10, 10, -10, -10} spans 0 to 10 on both axes, and its maximum edge is still excluded. A
    // zero-sized rectangle contains nothing, not even its own corner.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5}, true},       {{0, 0, 10, 10}, {0, 0}, true},
        {{0, 0, 10, 10}, {10, 5}, false},     {{0, 0, 10, 10}, {5, 10}, false},
        {{0, 0, 10, 10}, {-0.01f, 5}, false}, {{10, 10, -10, -10}, {5, 5}, true},
        {{10, 10, -10, -10}, {10, 5}, false}, {{0, 0, 0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rect.Contains(c.point), c.inside) << c.rect << " " << c.point;
    // Tiles sharing an edge never both claim a point on it.
    Rect left{0, 0, 5, 10}, right{5, 0, 5, 10};
    EXPECT_FALSE(left.Contains({5, 3}));
    EXPECT_TRUE(right.Contains({5, 3}));
    EXPECT_FALSE(left.Overlaps(right));
    // The shared area is the 1 by 1 corner from (4, 9) to (5, 10).
    EXPECT_TRUE(left.Overlaps(Rect{4, 9, 2, 2}));
}

}  // namespace
}  // namespace nl
