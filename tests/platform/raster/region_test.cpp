/*
 * Tests region set operations, iteration order, offsets and, above all, the mapping of a region
 * through a matrix. Mapped regions are checked against two independent models: one maps every
 * pixel centre back into the source rectangles, the other scans the forward-mapped quadrilaterals
 * row by row and unions the result in bands. Both models use half-open edges and pixel centres, so
 * their regions must equal the mapping exactly. The remaining tests cover clipped mapping, failing
 * allocations, coordinates beyond 32 bits, non-finite matrices and very large shapes.
 */
#include "platform/raster/region.h"
#include "raster_test_support.h"

#include "foundation/value.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Collects the rectangles in the order iterate delivers them, which the tests compare by index.
// The vector travels through the untyped context pointer, and returning true asks for the next
// rectangle.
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
        // The expected lists are split into horizontal bands wherever the covered columns change.
        // For the union, rows 0-5 hold only the first square, rows 5-10 both shapes joined as 0 to
        // 14, and rows 10-12 only the second rectangle.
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
        // A wrong count must stop the test here, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(got.size(), c.rects.size());
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_TRUE(Same(got[i], c.rects[i])) << i;
    }
}

TEST(RasterRegion, BoundsOffsetAndEmptiness) {
    QKRasterRegion r;
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(Same(r.bounds(), {0, 0, 0, 0}));
    // A rectangle of zero width is accepted and gives an empty region; it is not an error.
    ASSERT_TRUE(r.setRect({5, 5, 5, 9}));
    EXPECT_TRUE(r.isEmpty());
    ASSERT_TRUE(r.setRect({0, 0, 2, 2}));
    ASSERT_TRUE(r.op(QKRasterIRect{10, 10, 12, 13}, kQKRasterRegionUnion));
    EXPECT_FALSE(r.isRect());
    EXPECT_TRUE(Same(r.bounds(), {0, 0, 12, 13}));
    ASSERT_TRUE(r.offset(-3, 4));
    EXPECT_TRUE(Same(r.bounds(), {-3, 4, 9, 17}));
    EXPECT_TRUE(r.contains(-3, 4));
    // The first rectangle now spans x from -3 to -1, and its right edge is exclusive, so x = -1 is
    // already outside.
    EXPECT_FALSE(r.contains(-1, 4));
    // An edge pushed past 32 bits is refused and nothing moves.
    EXPECT_FALSE(r.offset(INT32_MAX - 5, 0));
    // The right edge 9 would have become INT32_MAX + 4, while the left edge -3 would still have
    // fitted, so one edge out of range is enough to refuse the whole move.
    EXPECT_TRUE(Same(r.bounds(), {-3, 4, 9, 17}));
    QKRasterRegion copy;
    ASSERT_TRUE(copy.setRegion(r));
    EXPECT_TRUE(copy.equals(r));
    copy.setEmpty();
    EXPECT_TRUE(copy.isEmpty());
}

TEST(RasterRegion, IterationIsBandedAndStopsWhenAsked) {
    QKRasterRegion r;
    // The right-hand rectangle goes in before the left one, so the expected order below can only
    // come from sorting by row and then by column, not from insertion order.
    ASSERT_TRUE(r.setRect({20, 0, 30, 4}));
    ASSERT_TRUE(r.op(QKRasterIRect{0, 0, 10, 4}, kQKRasterRegionUnion));
    ASSERT_TRUE(r.op(QKRasterIRect{5, 8, 6, 9}, kQKRasterRegionUnion));
    std::vector<QKRasterIRect> got = Rects(r);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(Same(got[0], {0, 0, 10, 4}));
    EXPECT_TRUE(Same(got[1], {20, 0, 30, 4}));
    EXPECT_TRUE(Same(got[2], {5, 8, 6, 9}));
    // A callback returning false ends the walk after that rectangle, and iterate passes the false
    // on.
    int visits = 0;
    EXPECT_FALSE(r.iterate(
        [](void *context, const QKRasterIRect &) {
            ++*static_cast<int *>(context);
            return false;
        },
        &visits));
    EXPECT_EQ(visits, 1);
    QKRasterRegion empty;
    // With no rectangles the callback is never asked, so even one that would refuse leaves the
    // result true.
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
            // The half added to x and y makes the pixel's centre the sample point, matching the
            // rule the mapping follows.
            QKRasterMatrixMapPoint(inverse, x + 0.5, y + 0.5, u, v);
            int count = 0;
            const pixman_box32_t *b = region.rectangles(count);
            // The lower edges count as inside and the upper ones as outside, so a centre on an
            // edge shared by two rectangles belongs to just one of them. One hit settles the
            // pixel, hence the break.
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
        // Rounding the mapped bounds outwards gives the model every pixel whose centre could fall
        // inside. The model costs a step per pixel and rectangle, which is why the shapes here are
        // small.
        QKRasterIRect bounds = QKRasterRectRoundOut(b);
        QKRasterRegion model;
        BruteForce(*c.region, c.m, bounds, model);
        // Guards against a comparison that passes only because both regions are empty.
        EXPECT_FALSE(model.isEmpty());
        EXPECT_TRUE(mapped.equals(model)) << Rects(mapped).size() << " rectangles against " << Rects(model).size();
    }
    // A 45-degree square is a diamond: its bounding box's corners are not in it.
    QKRasterRegion diamond;
    ASSERT_TRUE(QKRasterRegionMap(square, cases[0].m, diamond));
    // The diamond spans about 26.2 to 54.4 across and 3.1 to 31.4 down, so the middle of its
    // bounds is inside while the top left corner is far from any edge.
    QKRasterIRect db = diamond.bounds();
    EXPECT_FALSE(diamond.contains(db.left, db.top));
    EXPECT_TRUE(diamond.contains((db.left + db.right) / 2, (db.top + db.bottom) / 2));
}

// The mapping as it was first written, kept as the oracle of the one-pass sweep: every
// quadrilateral met by every 64-row band, each band's rows unioned into the result.
bool MapBandByBandUnion(const QKRasterRegion &region, const QKRasterMatrix &m, QKRasterRegion &out) {
    out.setEmpty();
    int count = 0;
    const pixman_box32_t *boxes = region.rectangles(count);
    struct Quad {
        double x[4], y[4], top, bottom;
    };
    std::vector<Quad> quads(static_cast<size_t>(count));
    double top = INFINITY, bottom = -INFINITY, left = INFINITY, right = -INFINITY;
    for (int i = 0; i < count; i++) {
        const pixman_box32_t &b = boxes[i];
        // The corners are listed in order round the rectangle, so each entry and the next, with
        // the last joined to the first, form one edge of the mapped quadrilateral.
        double xs[4] = {double(b.x1), double(b.x2), double(b.x2), double(b.x1)};
        double ys[4] = {double(b.y1), double(b.y1), double(b.y2), double(b.y2)};
        Quad &q = quads[size_t(i)];
        q.top = INFINITY;
        q.bottom = -INFINITY;
        for (int k = 0; k < 4; k++) {
            QKRasterMatrixMapPoint(m, xs[k], ys[k], q.x[k], q.y[k]);
            q.top = std::min(q.top, q.y[k]);
            q.bottom = std::max(q.bottom, q.y[k]);
            left = std::min(left, q.x[k]);
            right = std::max(right, q.x[k]);
        }
        top = std::min(top, q.top);
        bottom = std::max(bottom, q.bottom);
    }
    // The outermost columns of all the quadrilaterals together; the spans below are clamped to
    // them.
    int64_t min_x = int64_t(std::floor(left)), max_x = int64_t(std::ceil(right));
    for (int64_t y0 = int64_t(std::floor(top)); y0 < int64_t(std::ceil(bottom)); y0 += 64) {
        std::vector<pixman_box32_t> spans;
        for (const Quad &q : quads) {
            // Limits the quadrilateral to its rows within this band. A tall one is met again by
            // each further band it reaches.
            int64_t from = std::max(y0, int64_t(std::floor(q.top))), to = std::min(y0 + 64, int64_t(std::ceil(q.bottom)));
            for (int64_t y = from; y < to; y++) {
                double yc = double(y) + 0.5, lo = INFINITY, hi = -INFINITY;
                // Rounding from and to outwards can include rows whose centre misses the
                // quadrilateral; those are dropped here.
                if (yc < q.top || yc >= q.bottom)
                    continue;
                for (int i = 0; i < 4; i++) {
                    int j = (i + 1) & 3;
                    // An edge is crossed only when its ends lie on different sides of the row's
                    // centre. This also skips horizontal edges, so the division below never has a
                    // zero divisor.
                    if ((yc < q.y[i]) == (yc < q.y[j]))
                        continue;
                    double x = q.x[i] + (yc - q.y[i]) * (q.x[j] - q.x[i]) / (q.y[j] - q.y[i]);
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
                if (!(lo < hi))
                    continue;
                // ceil(v - 0.5) is the first pixel whose centre is at or past v. With lo = 2.3 and
                // hi = 5.5 this gives a = 2 and b = 5, covering the centres 2.5, 3.5 and 4.5; the
                // centre 5.5 lies on the right edge and stays out.
                int64_t a = std::max(int64_t(std::ceil(lo - 0.5)), min_x);
                int64_t b = std::min(int64_t(std::ceil(hi - 0.5)), max_x);
                if (a < b)
                    spans.push_back({int32_t(a), int32_t(y), int32_t(b), int32_t(y + 1)});
            }
        }
        // Bands that fall in a gap between distant rectangles have nothing to add.
        if (spans.empty())
            continue;
        QKRasterRegion piece;
        // The pixman region inside piece is released first because init_rects initialises it anew.
        // The spans may overlap where quadrilaterals meet; pixman sorts and merges them.
        pixman_region32_fini(piece.pixman());
        if (!pixman_region32_init_rects(piece.pixman(), spans.data(), int(spans.size())))
            return false;
        if (!out.op(piece, kQKRasterRegionUnion))
            return false;
    }
    return true;
}

// Shapes whose rectangles overlap once mapped, share rows across bands, stand apart by
// many bands or are one row each, through rotations, skews and mirrors; and the same
// mapping limited to bounds inside, across, around and outside it.
TEST(RasterRegion, RotatedMappingMatchesTheBandByBandUnion) {
    QKRasterRegion block, comb, stairs, apart;
    ASSERT_TRUE(block.setRect({-7, 3, 150, 170}));
    // Twelve vertical teeth of growing length, crossed or followed by twelve horizontal bars of
    // growing width, so many mapped pieces share rows and overlap.
    for (int32_t i = 0; i < 12; i++) {
        ASSERT_TRUE(comb.op(QKRasterIRect{i * 13, 0, i * 13 + 6, 90 + i * 7}, kQKRasterRegionUnion));
        ASSERT_TRUE(comb.op(QKRasterIRect{0, 100 + i * 11, 40 + i * 9, 104 + i * 11}, kQKRasterRegionUnion));
    }
    // Each row differs from the one before in at least one edge, so no two rows merge into a
    // taller rectangle: row 16 spans 5 to 41 and row 17 spans 5 to 25.
    for (int32_t i = 0; i < 300; i++)
        ASSERT_TRUE(stairs.op(QKRasterIRect{i / 3, i, i / 3 + 20 + i % 17, i + 1}, kQKRasterRegionUnion));
    ASSERT_TRUE(apart.setRect({0, 0, 30, 5}));
    ASSERT_TRUE(apart.op(QKRasterIRect{10, 700, 14, 702}, kQKRasterRegionUnion));
    ASSERT_TRUE(apart.op(QKRasterIRect{-40, 1500, 90, 1530}, kQKRasterRegionUnion));
    const double rad = kRasterPi / 180;
    auto rotation = [rad](double degrees, float tx, float ty) {
        float c = float(std::cos(degrees * rad)), s = float(std::sin(degrees * rad));
        return RasterAffine(c, -s, tx, s, c, ty);
    };
    const QKRasterRegion *shapes[] = {&block, &comb, &stairs, &apart};
    // The angles 89 and 180.5 leave edges almost parallel to the axes. The last matrix has
    // determinant 2.5 * -3 = -7.5, so it mirrors the shape and its corners run round the other
    // way.
    const QKRasterMatrix matrices[] = {
        rotation(30, 0, 0),   rotation(45, 40.3f, 3.1f),  rotation(-17, -5.5f, 9.25f), rotation(89, 2, 2),
        rotation(180.5, 0, 0), RasterAffine(1.31f, 0.413f, 0.217f, 0.093f, 0.907f, 0.731f),
        RasterAffine(-0.817f, 0.293f, 3.11f, -0.613f, -1.087f, 2.03f), RasterAffine(2.5f, 0, 0, 0.75f, -3, 1),
    };
    for (size_t s = 0; s < std::size(shapes); s++)
        for (size_t k = 0; k < std::size(matrices); k++) {
            SCOPED_TRACE(testing::Message() << "shape " << s << " matrix " << k);
            QKRasterRegion mapped, model;
            ASSERT_TRUE(QKRasterRegionMap(*shapes[s], matrices[k], mapped));
            ASSERT_TRUE(MapBandByBandUnion(*shapes[s], matrices[k], model));
            ASSERT_FALSE(model.isEmpty());
            EXPECT_TRUE(mapped.equals(model)) << Rects(mapped).size() << " rectangles against " << Rects(model).size();
            QKRasterIRect b = model.bounds();
            int32_t w = b.right - b.left, h = b.bottom - b.top;
            // In order: well inside the mapped shape, across its left and bottom sides, one pixel
            // beyond it all round, a column one pixel wide and 65 rows tall, touching the
            // exclusive right edge without sharing a pixel, and empty.
            const QKRasterIRect clips[] = {
                {b.left + w / 4, b.top + h / 3, b.right - w / 5, b.bottom - h / 4},
                {b.left - 100, b.top + h / 2, b.left + w / 2, b.bottom + 100},
                {b.left - 1, b.top - 1, b.right + 1, b.bottom + 1},
                {b.left + 3, b.top + 5, b.left + 4, b.top + 70},
                {b.right, b.top, b.right + 50, b.bottom},
                {0, 0, 0, 0},
            };
            for (const QKRasterIRect &clip : clips) {
                SCOPED_TRACE(testing::Message() << "bounds " << clip.left << " " << clip.top << " " << clip.right << " "
                                                << clip.bottom);
                QKRasterRegion inside, expected;
                ASSERT_TRUE(QKRasterRegionMapInside(*shapes[s], matrices[k], clip, inside));
                // The clipped mapping must equal the full one cut down afterwards, so a clip may
                // not change which pixels are chosen along a slanted edge.
                ASSERT_TRUE(expected.setRegion(model));
                ASSERT_TRUE(expected.op(clip, kQKRasterRegionIntersect));
                // pixman keeps the extents' corner of an intersection that came out empty.
                EXPECT_TRUE(inside.equals(expected) || (inside.isEmpty() && expected.isEmpty()));
            }
        }
    // Limited or not, a mapping past 32 bits fails as a whole.
    QKRasterRegion huge, out;
    // The far corner maps to x = 30000 * 100000 + 20000 * 100000 = 5,000,000,000, beyond the
    // 32-bit maximum of 2,147,483,647. The clip of 10 by 10 would fit easily, yet the call still
    // has to fail.
    ASSERT_TRUE(huge.setRect({0, 0, 100000, 100000}));
    EXPECT_FALSE(QKRasterRegionMapInside(huge, RasterAffine(30000, 20000, 0, -20000, 30000, 0), {0, 0, 10, 10}, out));
    EXPECT_TRUE(out.isEmpty());
}

// Each allocation of a mapping failing in turn: the mapping either fails empty or, when
// what failed was only the result's reservation (grown row by row instead) or the giving
// back of its spare, makes the same region.
TEST(RasterRegion, RotatedMappingSurvivesEachAllocationFailing) {
    QKRasterRegion stairs, model;
    for (int32_t i = 0; i < 1200; i++)
        ASSERT_TRUE(stairs.op(QKRasterIRect{i / 3, i, i / 3 + 20 + i % 17, i + 1}, kQKRasterRegionUnion));
    const float c = float(std::cos(kRasterPi / 6)), s = float(std::sin(kRasterPi / 6));
    const QKRasterMatrix m = RasterAffine(c, -s, 0, s, c, 0);
    // The model is built before any failure is armed, so it is complete for every round.
    ASSERT_TRUE(MapBandByBandUnion(stairs, m, model));
    ASSERT_GT(Rects(model).size(), 1024u); // past the first growths of a block of 256
    int survived = 0;
    // The rounds fail a later allocation each time and end with the first one in which no failure
    // fired, which means that n has passed the last allocation of the mapping.
    bool fired = true;
    for (uint32_t n = 1; fired; n++) {
        SCOPED_TRACE(n);
        QKRasterRegion out;
        // Starting from a region that is not empty proves that a failed mapping clears its output
        // and does not merely leave it alone.
        ASSERT_TRUE(out.setRect({0, 0, 1, 1}));
        QKMemoryArmFailure(n, false);
        bool ok = QKRasterRegionMap(stairs, m, out);
        fired = QKMemoryFailureFired();
        // Disarmed before the checks, whose own allocations must not be made to fail.
        QKMemoryArmFailure(0, false);
        if (ok) {
            EXPECT_TRUE(out.equals(model));
            // Adds one only when an allocation failed and the mapping still succeeded; the final
            // round, with no failure, adds nothing.
            survived += fired;
        } else {
            // A mapping that fails without an injected failure is a genuine error.
            EXPECT_TRUE(fired);
            EXPECT_TRUE(out.isEmpty());
            EXPECT_EQ(QKErrorFetch(), kQKErrorOutOfMemory);
        }
    }
    // At least one allocation must be dispensable, otherwise the path that recovers from a failed
    // one was not exercised.
    EXPECT_GE(survived, 1);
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
            // With these entries the square's x reaches 0.5 * 100000 + 0.5 * 100000 + 3 = 100003,
            // well within range, so the one replaced entry is the sole reason for refusal.
            float m[6] = {0.5f, 0.5f, 3, -0.5f, 0.5f, 4};
            m[entry] = bad;
            // Filled again for each entry, since the previous refusal left it empty.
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
    // Row 28284 is about the widest of the diamond, and x = 0 is its middle.
    EXPECT_TRUE(out.contains(0, 28284));
    // Near the top the diamond is narrow: at row 1000 it reaches only about 1000 pixels to either
    // side, so x = -28000 is outside although it lies within the bounds.
    EXPECT_FALSE(out.contains(-28000, 1000));
}

} // namespace
