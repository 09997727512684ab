// Engine regions: unions of random rectangles against pixman's regions, the 16-bit edges,
// none treated as empty, and both forms of the transformed copy.
#include "graphics/region.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Compares engine regions with pixman's 32-bit regions point by point, and checks null regions,
// 16-bit limits and transformed copies. Collect is the iteration callback that appends to the
// vector behind its context pointer, Rects runs it over a region, and Contains asks of that list
// what pixman answers for its peer. Regions that a test creates or receives as a transformed copy
// are destroyed by that test.
bool Collect(void *context, const QKRectangle &r) {
    static_cast<std::vector<QKRectangle> *>(context)->push_back(r);
    return true;
}

std::vector<QKRectangle> Rects(QKRegion region) {
    std::vector<QKRectangle> rects;
    QKRegionIterateRects(region, Collect, &rects);
    return rects;
}

bool Contains(const std::vector<QKRectangle> &rects, int x, int y) {
    // Far edges are exclusive. The 16-bit fields are promoted to int before the sum, so -32768 +
    // 65535 gives 32767 without wrapping.
    for (const QKRectangle &r : rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
            return true;
    return false;
}

TEST(Region, UnionsMatchPixman) {
    std::mt19937 random(21);
    for (int trial = 0; trial < 40; trial++) {
        QKRegion a = nullptr, b = nullptr, both = nullptr;
        ASSERT_TRUE(QKRegionCreate(a) && QKRegionCreate(b) && QKRegionCreate(both));
        pixman_region32_t peer;
        pixman_region32_init(&peer);
        for (int n = 0; n < 12; n++) {
            // The remainder is cast to int before subtracting because the generator's values are
            // unsigned. Widths and heights may be 0, which must add nothing on either side.
            QKRectangle r = {int16_t(int(random() % 90) - 20), int16_t(int(random() % 70) - 10),
                             uint16_t(random() % 40), uint16_t(random() % 30)};
            // Rectangles alternate between a and b while the peer receives all twelve, so the peer
            // is the expected union of the two.
            QKRegionAddRect(n % 2 == 0 ? a : b, r);
            pixman_region32_union_rect(&peer, &peer, r.x, r.y, r.width, r.height);
        }
        ASSERT_TRUE(QKRegionSetToUnion(both, a, b));
        const pixman_box32_t *e = pixman_region32_extents(&peer);
        QKRectangle bounds = QKRegionGetBounds(both);
        EXPECT_EQ(bounds.x, e->x1);
        EXPECT_EQ(bounds.y, e->y1);
        EXPECT_EQ(bounds.width, e->x2 - e->x1);
        EXPECT_EQ(bounds.height, e->y2 - e->y1);
        std::vector<QKRectangle> rects = Rects(both);
        // Far edges reach at most 69 + 39 = 108 across and 59 + 29 = 88 down, so the window takes
        // in every rectangle with a margin of empty points around it.
        for (int y = -25; y < 110; y++)
            for (int x = -25; x < 135; x++)
                ASSERT_EQ(Contains(rects, x, y), bool(pixman_region32_contains_point(&peer, x, y, nullptr)))
                    << trial << " " << x << "," << y;
        // Uniting in place must divide the area into as many rectangles as the union written to a
        // third region.
        EXPECT_TRUE(QKRegionAddRegion(a, b));
        EXPECT_EQ(Rects(a).size(), rects.size());
        pixman_region32_fini(&peer);
        QKRegionDestroy(a);
        QKRegionDestroy(b);
        QKRegionDestroy(both);
    }
}

TEST(Region, NoneIsEmpty) {
    QKRegion region = nullptr;
    EXPECT_TRUE(QKRegionIsEmpty(nullptr));
    EXPECT_FALSE(QKRegionSetEmpty(nullptr));
    // These two calls return nothing to check; it is enough that they accept a null region and
    // come back.
    QKRegionSetRect(nullptr, {0, 0, 5, 5});
    QKRegionAddRect(nullptr, {0, 0, 5, 5});
    QKRectangle bounds = QKRegionGetBounds(nullptr);
    EXPECT_EQ(bounds.width, 0);
    EXPECT_TRUE(Rects(nullptr).empty());
    QKRegion copy = nullptr;
    EXPECT_FALSE(QKRegionCopyWithTransform(nullptr, {1, 0, 0, 1, 0, 0}, copy));
    ASSERT_TRUE(QKRegionCreate(region));
    EXPECT_TRUE(QKRegionIsEmpty(region));
    EXPECT_TRUE(Rects(region).empty());
    EXPECT_FALSE(QKRegionAddRegion(region, nullptr));
    EXPECT_FALSE(QKRegionAddRegion(nullptr, region));
    EXPECT_FALSE(QKRegionSetToUnion(nullptr, region, region));
    QKRegionSetRect(region, {2, 3, 4, 5});
    EXPECT_FALSE(QKRegionIsEmpty(region));
    EXPECT_TRUE(QKRegionSetEmpty(region));
    EXPECT_TRUE(QKRegionIsEmpty(region));
    QKRegionDestroy(region);
    QKRegionDestroy(nullptr);
}

// Extreme 16-bit rectangles widen without wrapping; iteration stops when the callback says so.
TEST(Region, SixteenBitEdges) {
    QKRegion region = nullptr;
    ASSERT_TRUE(QKRegionCreate(region));
    QKRegionSetRect(region, {-32768, -32768, 65535, 10});
    QKRectangle bounds = QKRegionGetBounds(region);
    EXPECT_EQ(bounds.x, -32768);
    EXPECT_EQ(bounds.width, 65535);
    EXPECT_EQ(bounds.height, 10);
    // A second, separate rectangle gives iteration something left to visit, so a count of 1 proves
    // that it stopped early.
    QKRegionAddRect(region, {0, 100, 1, 1});
    int calls = 0;
    QKRegionIterateRects(
        region, [](void *context, const QKRectangle &) { return ++*static_cast<int *>(context) < 1; }, &calls);
    EXPECT_EQ(calls, 1);
    QKRegionDestroy(region);
}

TEST(Region, CopyWithTransform) {
    QKRegion region = nullptr;
    ASSERT_TRUE(QKRegionCreate(region));
    QKRegionAddRect(region, {0, 0, 10, 10});
    QKRegionAddRect(region, {30, 0, 10, 10});
    // Scale and offset: each rectangle by itself.
    QKRegion scaled = nullptr;
    // x becomes 2x + 5 and y becomes y + 7: 0 to 10 turns into 5 to 25, and the rectangle at 30
    // starts at 65.
    ASSERT_TRUE(QKRegionCopyWithTransform(region, {2, 0, 0, 1, 5, 7}, scaled));
    std::vector<QKRectangle> rects = Rects(scaled);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, 5);
    EXPECT_EQ(rects[0].y, 7);
    EXPECT_EQ(rects[0].width, 20);
    EXPECT_EQ(rects[1].x, 65);
    EXPECT_EQ(rects[1].height, 10);
    // A 45° rotation: one rectangle covering both, edges rounded outwards.
    const float h = float(std::sqrt(0.5));
    QKRegion rotated = nullptr;
    ASSERT_TRUE(QKRegionCopyWithTransform(region, {h, h, -h, h, 0, 0}, rotated));
    rects = Rects(rotated);
    ASSERT_EQ(rects.size(), 1u);
    // Corners (0,10) → x = −7.07 and (40,0) → x = 28.28; (0,0) → y = 0, (40,10) → y = 35.36.
    EXPECT_EQ(rects[0].x, -8);
    EXPECT_EQ(rects[0].y, 0);
    // Near edges take the floor and far edges the ceiling: -7.07 goes to -8 and 28.28 to 29.
    EXPECT_EQ(rects[0].x + rects[0].width, 29);
    EXPECT_EQ(rects[0].y + rects[0].height, 36);
    QKRegion empty = nullptr, copy = nullptr;
    ASSERT_TRUE(QKRegionCreate(empty));
    // Even when rotated, an empty region gives a successful, empty copy and not a box around
    // nothing.
    ASSERT_TRUE(QKRegionCopyWithTransform(empty, {h, h, -h, h, 0, 0}, copy));
    EXPECT_TRUE(QKRegionIsEmpty(copy));
    for (QKRegion r : {region, scaled, rotated, empty, copy})
        QKRegionDestroy(r);
}

} // namespace
