/*
 * Builds paths and inspects the verbs and points they store, since contour direction, implied
 * moves and the splitting of arcs all show there. Shapes are checked by geometry, such as the sign
 * of an area or the distance from an ellipse, and quadratics by reading back what cairo received.
 * Two further tests cover a path whose growth fails and the effect of the fill type on drawn
 * pixels.
 */
#include "platform/raster/draw.h"
#include "platform/raster/path.h"
#include "raster_test_support.h"

#include "foundation/value.h"

#include <cairo.h>
#include <cmath>
#include <vector>

namespace {

// Twice the signed area of the polygon through every point (controls included): positive
// for a clockwise contour on the screen, y pointing down.
double SignedArea(const QKRasterPath &path) {
    // The modulo joins the last point back to the first. For the 10 by 4 rectangle the terms are
    // 0, 40, 40 and 0, giving 80. With curves the control points inflate the value, so only its
    // sign is meaningful.
    double area = 0;
    uint32_t n = path.pointCount();
    for (uint32_t i = 0; i < n; i++) {
        QKRasterPoint a = path.points()[i], b = path.points()[(i + 1) % n];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area;
}

std::vector<QKRasterPathVerb> Verbs(const QKRasterPath &path) {
    return std::vector<QKRasterPathVerb>(path.verbs(), path.verbs() + path.verbCount());
}

// The last two arguments are a width and a height, so the far corner is (1 + 10, 2 + 5) = (11, 7).
// Closing adds a verb but no fifth point.
TEST(RasterPath, RectangleIsClockwiseFromTheTopLeft) {
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(1, 2, 10, 5));
    EXPECT_EQ(Verbs(path), (std::vector<QKRasterPathVerb>{kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathLine,
                                                          kQKRasterPathLine, kQKRasterPathClose}));
    const float expected[4][2] = {{1, 2}, {11, 2}, {11, 7}, {1, 7}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(path.points()[i].x, expected[i][0]);
        EXPECT_EQ(path.points()[i].y, expected[i][1]);
    }
}

TEST(RasterPath, ClosedShapesRunClockwise) {
    for (int shape = 0; shape < 3; shape++) {
        QKRasterPath path;
        if (shape == 0)
            ASSERT_TRUE(path.addRect(0, 0, 10, 4));
        else if (shape == 1)
            ASSERT_TRUE(path.addOval(0, 0, 10, 4));
        else
            ASSERT_TRUE(path.addRoundRect(0, 0, 10, 4, 3, 1));
        EXPECT_GT(SignedArea(path), 0) << "shape " << shape;
        EXPECT_EQ(path.verbs()[path.verbCount() - 1], kQKRasterPathClose);
    }
}

// Each cubic of an arc covers at most 90 degrees and stays on the ellipse.
TEST(RasterPath, ArcsAreCubicsOfAtMostNinetyDegrees) {
    // The number of pieces is the size of the sweep divided by 90, rounded up: 300 gives 4 and
    // -200 gives 3. A sweep of 720 is held to one full turn, and a sweep of 0 still yields one
    // cubic.
    struct Case {
        float start, sweep;
        uint32_t pieces;
    } cases[] = {{10, 300, 4}, {0, 90, 1}, {45, -200, 3}, {0, 91, 2}, {30, 720, 4}, {0, 0, 1}};
    // Half the size and the centre of the box passed to addArc: 100 by 40 with its corner at (10,
    // 10).
    const double rx = 50, ry = 20, cx = 60, cy = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " sweep " << c.sweep);
        QKRasterPath path;
        ASSERT_TRUE(path.addArc(10, 10, 100, 40, c.start, c.sweep));
        ASSERT_EQ(path.verbCount(), c.pieces + 1);
        EXPECT_EQ(path.verbs()[0], kQKRasterPathMove);
        const QKRasterPoint *p = path.points();
        // Dividing by the radii first turns the ellipse into a unit circle, so the angle can be
        // compared with the start angle directly. The remainder brings the start into the range
        // from -180 to 180 that atan2 gives.
        double previous = std::atan2((p[0].y - cy) / ry, (p[0].x - cx) / rx);
        EXPECT_NEAR(previous * 180 / kRasterPi, std::remainder(c.start, 360.0), 1e-3);
        for (uint32_t i = 0; i < c.pieces; i++) {
            EXPECT_EQ(path.verbs()[i + 1], kQKRasterPathCubic);
            // The move stores one point and each cubic three, so q[-1] is the end of the previous
            // piece, or the move for the first one.
            const QKRasterPoint *q = p + 1 + i * 3;
            QKRasterPoint p0 = q[-1];
            double angle = std::atan2((q[2].y - cy) / ry, (q[2].x - cx) / rx);
            // Taking the remainder removes the jump of a full turn where atan2 passes from 180 to
            // -180 degrees, which would otherwise look like a huge piece.
            double turn = std::fabs(std::remainder(angle - previous, 2 * kRasterPi)) * 180 / kRasterPi;
            EXPECT_LE(turn, 90.0001);
            previous = angle;
            // The curve's midpoint lies on the ellipse.
            double mx = (p0.x + 3.0 * q[0].x + 3.0 * q[1].x + q[2].x) / 8,
                   my = (p0.y + 3.0 * q[0].y + 3.0 * q[1].y + q[2].y) / 8;
            double e = std::hypot((mx - cx) / rx, (my - cy) / ry);
            EXPECT_NEAR(e, 1, 3e-4);
        }
    }
}

TEST(RasterPath, QuadraticsReachCairoAsTheCubicsThatTraceThem) {
    QKRasterPath path;
    ASSERT_TRUE(path.moveTo(3, 4));
    ASSERT_TRUE(path.quadTo(20, 1, 9, 17));
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    cairo_t *cr = cairo_create(s);
    QKRasterPathEmitToCairo(path, cr);
    cairo_path_t *copy = cairo_copy_path(cr);
    ASSERT_EQ(copy->status, CAIRO_STATUS_SUCCESS);
    // A move takes two entries, a header and a point, and a curve takes four, a header and three
    // points. Any extra segment would change the total.
    ASSERT_EQ(copy->num_data, 2 + 4);
    EXPECT_EQ(copy->data[0].header.type, CAIRO_PATH_MOVE_TO);
    EXPECT_EQ(copy->data[2].header.type, CAIRO_PATH_CURVE_TO);
    // Skips the move's two entries and the curve's header. The pointer refers into the copied
    // path, so that must not be destroyed before the loop ends.
    const cairo_path_data_t *c = copy->data + 3;
    // Steps of 0.125 are exact in binary, so the loop reaches t = 1 and compares both end points
    // too.
    for (double t = 0; t <= 1; t += 0.125) {
        double u = 1 - t;
        double qx = u * u * 3 + 2 * u * t * 20 + t * t * 9, qy = u * u * 4 + 2 * u * t * 1 + t * t * 17;
        double cxv =
            u * u * u * 3 + 3 * u * u * t * c[0].point.x + 3 * u * t * t * c[1].point.x + t * t * t * c[2].point.x;
        double cyv =
            u * u * u * 4 + 3 * u * u * t * c[0].point.y + 3 * u * t * t * c[1].point.y + t * t * t * c[2].point.y;
        // cairo keeps 24.8 fixed-point coordinates.
        EXPECT_NEAR(cxv, qx, 1.0 / 256) << t;
        EXPECT_NEAR(cyv, qy, 1.0 / 256) << t;
    }
    cairo_path_destroy(copy);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// A line on an empty path first inserts a move to (0, 0). A line after a close inserts a move to
// (1, 2), where the closed contour began, which is why the expected list holds three moves though
// the test asks for one.
TEST(RasterPath, SegmentsAfterACloseStartAtTheContourStart) {
    QKRasterPath path;
    ASSERT_TRUE(path.lineTo(5, 5));
    ASSERT_TRUE(path.moveTo(1, 2));
    ASSERT_TRUE(path.lineTo(4, 2));
    ASSERT_TRUE(path.close());
    ASSERT_TRUE(path.lineTo(4, 8));
    EXPECT_EQ(Verbs(path),
              (std::vector<QKRasterPathVerb>{kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathMove, kQKRasterPathLine,
                                             kQKRasterPathClose, kQKRasterPathMove, kQKRasterPathLine}));
    EXPECT_EQ(path.points()[0].x, 0);
    EXPECT_EQ(path.points()[4].x, 1);
    EXPECT_EQ(path.points()[4].y, 2);
}

// The bounds reach x = 10 and y = -5, which are coordinates of the first control point. The matrix
// maps (x, y) to (100 - y, x), so that point lands on (105, 10).
TEST(RasterPath, AddPathMapsPointsAndBoundsIncludeControls) {
    QKRasterPath a, b;
    ASSERT_TRUE(a.moveTo(0, 0));
    ASSERT_TRUE(a.cubicTo(10, -5, -3, 8, 4, 4));
    QKRasterRect r = a.bounds();
    EXPECT_EQ(r.left, -3);
    EXPECT_EQ(r.top, -5);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 8);
    ASSERT_TRUE(b.addPath(a, RasterAffine(0, -1, 100, 1, 0, 0)));
    ASSERT_EQ(b.pointCount(), 4u);
    EXPECT_EQ(b.points()[1].x, 105);
    EXPECT_EQ(b.points()[1].y, 10);
    // A path added to itself doubles.
    ASSERT_TRUE(a.addPath(a));
    EXPECT_EQ(a.verbCount(), 4u);
    // An empty path has bounds to report too, with a right edge of 0.
    EXPECT_EQ(QKRasterPath().bounds().right, 0);
}

TEST(RasterPath, AFailedAllocationLeavesThePathAsItWas) {
    QKRasterPath path;
    ASSERT_TRUE(path.moveTo(1, 1));
    // 31 verbs: the next one outgrows the block of 32 (capacities double from 16).
    for (int i = 0; i < 30; i++)
        ASSERT_TRUE(path.lineTo(float(i), 2));
    uint32_t verbs = path.verbCount();
    // One arming covers both calls below, each of which must answer false. It is lifted before the
    // final count so that later tests can allocate.
    QKMemoryArmFailure(1, true);
    EXPECT_FALSE(path.lineTo(9, 9));
    EXPECT_FALSE(path.addOval(0, 0, 4, 4));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(path.verbCount(), verbs);
}

// Both rectangles run the same way, so a point in the inner one is wound twice: non-zero, hence
// filled under winding, but even, hence a hole under even-odd. Pixel (1, 1) lies in the outer
// rectangle alone and is filled under both.
TEST(RasterPath, FillTypeDecidesHoles) {
    for (QKRasterFillType fill : {kQKRasterFillWinding, kQKRasterFillEvenOdd}) {
        QKRasterBitmap target = RasterMakeBitmap(10, 10, 0);
        QKRasterPath path;
        ASSERT_TRUE(path.addRect(0, 0, 10, 10));
        ASSERT_TRUE(path.addRect(3, 3, 4, 4));
        path.setFillType(fill);
        QKRasterPaint paint;
        paint.antialias = false;
        ASSERT_TRUE(QKRasterDrawPath(target, path, RasterIdentity(), {0, 0, 10, 10}, paint));
        EXPECT_EQ(target.getPixel32(5, 5), fill == kQKRasterFillEvenOdd ? 0u : 0xFF000000u);
        EXPECT_EQ(target.getPixel32(1, 1), 0xFF000000u);
    }
}

} // namespace
