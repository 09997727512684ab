#include "platform/raster/region.h"
#include "raster_test_support.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::vector<QKRasterIRect> Rects(const QKRasterRegion &region) {
    std::vector<QKRasterIRect> out;
    region.iterate(
        [](void *context, const QKRasterIRect &r) {
            static_cast<std::vector<QKRasterIRect> *>(context)->push_back(r);
            return true;
        },
        &out);
    return out;
}

bool Same(const QKRasterIRect &a, const QKRasterIRect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RasterRegion, OperationsOnTwoRectangles) {
    struct Case {
        QKRasterRegionOp op;
        std::vector<QKRasterIRect> rects;
    } cases[] = {
        {kQKRasterRegionUnion, {{0, 0, 10, 5}, {0, 5, 14, 10}, {4, 10, 14, 12}}},
        {kQKRasterRegionIntersect, {{4, 5, 10, 10}}},
        {kQKRasterRegionDifference, {{0, 0, 10, 5}, {0, 5, 4, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.op));
        QKRasterRegion a;
        ASSERT_TRUE(a.setRect({0, 0, 10, 10}));
        ASSERT_TRUE(a.op(QKRasterIRect{4, 5, 14, 12}, c.op));
        std::vector<QKRasterIRect> got = Rects(a);
        ASSERT_EQ(got.size(), c.rects.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_TRUE(Same(got[i], c.rects[i])) << i;
    }
}

TEST(RasterRegion, BoundsOffsetAndEmptiness) {
    QKRasterRegion r;
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(Same(r.bounds(), {0, 0, 0, 0}));
    ASSERT_TRUE(r.setRect({5, 5, 5, 9}));
    EXPECT_TRUE(r.isEmpty());
    ASSERT_TRUE(r.setRect({0, 0, 2, 2}));
    ASSERT_TRUE(r.op(QKRasterIRect{10, 10, 12, 13}, kQKRasterRegionUnion));
    EXPECT_FALSE(r.isRect());
    EXPECT_TRUE(Same(r.bounds(), {0, 0, 12, 13}));
    ASSERT_TRUE(r.offset(-3, 4));
    EXPECT_TRUE(Same(r.bounds(), {-3, 4, 9, 17}));
    EXPECT_TRUE(r.contains(-3, 4));
    EXPECT_FALSE(r.contains(-1, 4));
    // An edge pushed past 32 bits is refused and nothing moves.
    EXPECT_FALSE(r.offset(INT32_MAX - 5, 0));
    EXPECT_TRUE(Same(r.bounds(), {-3, 4, 9, 17}));
    QKRasterRegion copy;
    ASSERT_TRUE(copy.setRegion(r));
    EXPECT_TRUE(copy.equals(r));
    copy.setEmpty();
    EXPECT_TRUE(copy.isEmpty());
}

TEST(RasterRegion, IterationIsBandedAndStopsWhenAsked) {
    QKRasterRegion r;
    ASSERT_TRUE(r.setRect({20, 0, 30, 4}));
    ASSERT_TRUE(r.op(QKRasterIRect{0, 0, 10, 4}, kQKRasterRegionUnion));
    ASSERT_TRUE(r.op(QKRasterIRect{5, 8, 6, 9}, kQKRasterRegionUnion));
    std::vector<QKRasterIRect> got = Rects(r);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(Same(got[0], {0, 0, 10, 4}));
    EXPECT_TRUE(Same(got[1], {20, 0, 30, 4}));
    EXPECT_TRUE(Same(got[2], {5, 8, 6, 9}));
    int visits = 0;
    EXPECT_FALSE(r.iterate(
        [](void *context, const QKRasterIRect &) {
            ++*static_cast<int *>(context);
            return false;
        },
        &visits));
    EXPECT_EQ(visits, 1);
    QKRasterRegion empty;
    EXPECT_TRUE(empty.iterate([](void *, const QKRasterIRect &) { return false; }, nullptr));
}

// The model: a pixel belongs to the mapped region when its centre, mapped back, lies in one
// of the region's rectangles.
void BruteForce(const QKRasterRegion &region, const QKRasterMatrix &m, const QKRasterIRect &bounds,
                QKRasterRegion &out) {
    QKRasterMatrix inverse;
    EXPECT_TRUE(QKRasterMatrixInvert(m, inverse));
    for (int32_t y = bounds.top; y < bounds.bottom; y++)
        for (int32_t x = bounds.left; x < bounds.right; x++) {
            double u = 0, v = 0;
            QKRasterMatrixMapPoint(inverse, x + 0.5, y + 0.5, u, v);
            int count = 0;
            const pixman_box32_t *b = region.rectangles(count);
            for (int i = 0; i < count; i++)
                if (u >= b[i].x1 && u < b[i].x2 && v >= b[i].y1 && v < b[i].y2) {
                    EXPECT_TRUE(out.op(QKRasterIRect{x, y, x + 1, y + 1}, kQKRasterRegionUnion));
                    break;
                }
        }
}

TEST(RasterRegion, RotatedMappingCoversThePixelsOfTheMappedRectangles) {
    QKRasterRegion square, shape;
    ASSERT_TRUE(square.setRect({0, 0, 20, 20}));
    ASSERT_TRUE(shape.setRect({0, 0, 30, 6}));
    ASSERT_TRUE(shape.op(QKRasterIRect{0, 6, 7, 25}, kQKRasterRegionUnion));
    ASSERT_TRUE(shape.op(QKRasterIRect{12, 14, 19, 17}, kQKRasterRegionUnion));
    // Rows apart by several bands of the mapping, with nothing between them.
    QKRasterRegion apart;
    ASSERT_TRUE(apart.setRect({0, 0, 9, 4}));
    ASSERT_TRUE(apart.op(QKRasterIRect{3, 300, 8, 306}, kQKRasterRegionUnion));
    const double rad = kRasterPi / 180;
    struct Case {
        const QKRasterRegion *region;
        QKRasterMatrix m;
    } cases[] = {
        {&square, RasterAffine(float(std::cos(45 * rad)), float(-std::sin(45 * rad)), 40.3f, float(std::sin(45 * rad)),
                               float(std::cos(45 * rad)), 3.1f)},
        {&shape, RasterAffine(float(std::cos(30 * rad)), float(-std::sin(30 * rad)), 17, float(std::sin(30 * rad)),
                              float(std::cos(30 * rad)), -5)},
        // Skews with values that put no pixel centre exactly on an edge.
        {&shape, RasterAffine(1.31f, 0.413f, 0.217f, 0.093f, 0.907f, 0.731f)},
        {&shape, RasterAffine(-0.817f, 0.293f, 3.11f, -0.613f, -1.087f, 2.03f)},
        {&apart, RasterAffine(0.951f, -0.309f, 0.13f, 0.309f, 0.951f, 0.37f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "matrix " << c.m.values[0] << " " << c.m.values[1]);
        QKRasterRegion mapped;
        ASSERT_TRUE(QKRasterRegionMap(*c.region, c.m, mapped));
        QKRasterIRect rb = c.region->bounds();
        QKRasterRect b = QKRasterMatrixMapRect(c.m, {float(rb.left), float(rb.top), float(rb.right), float(rb.bottom)});
        QKRasterIRect bounds = QKRasterRectRoundOut(b);
        QKRasterRegion model;
        BruteForce(*c.region, c.m, bounds, model);
        EXPECT_FALSE(model.isEmpty());
        EXPECT_TRUE(mapped.equals(model)) << Rects(mapped).size() << " rectangles against " << Rects(model).size();
    }
    // A 45-degree square is a diamond: its bounding box's corners are not in it.
    QKRasterRegion diamond;
    ASSERT_TRUE(QKRasterRegionMap(square, cases[0].m, diamond));
    QKRasterIRect db = diamond.bounds();
    EXPECT_FALSE(diamond.contains(db.left, db.top));
    EXPECT_TRUE(diamond.contains((db.left + db.right) / 2, (db.top + db.bottom) / 2));
}

TEST(RasterRegion, MappingPastThirtyTwoBitsFailsEmpty) {
    QKRasterRegion r, out;
    ASSERT_TRUE(r.setRect({0, 0, 100000, 100000}));
    ASSERT_TRUE(out.setRect({0, 0, 1, 1}));
    EXPECT_FALSE(QKRasterRegionMap(r, RasterAffine(30000, 20000, 0, -20000, 30000, 0), out));
    EXPECT_TRUE(out.isEmpty());
    // A matrix that is not finite maps nowhere: refused, whichever entry it is.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf})
        for (int entry = 0; entry < 6; entry++) {
            float m[6] = {0.5f, 0.5f, 3, -0.5f, 0.5f, 4};
            m[entry] = bad;
            ASSERT_TRUE(out.setRect({0, 0, 1, 1}));
            EXPECT_FALSE(QKRasterRegionMap(r, RasterAffine(m[0], m[1], m[2], m[3], m[4], m[5]), out)) << entry;
            EXPECT_TRUE(out.isEmpty());
        }
}

// A large rotated region needs no buffer of its bounds: 40,000 pixels square turned by 45
// degrees spans 56,568.5 rows, mapped one band of rectangles at a time. The last row's
// centre lies 0.04 above the bottom corner, where no pixel centre is inside.
TEST(RasterRegion, LargeRotationsMapBandByBand) {
    QKRasterRegion r, out;
    ASSERT_TRUE(r.setRect({0, 0, 40000, 40000}));
    const double c = std::cos(kRasterPi / 4);
    ASSERT_TRUE(QKRasterRegionMap(r, RasterAffine(float(c), float(-c), 0, float(c), float(c), 0), out));
    QKRasterIRect b = out.bounds();
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.bottom, 56568);
    EXPECT_TRUE(out.contains(0, 28284));
    EXPECT_FALSE(out.contains(-28000, 1000));
}

} // namespace
