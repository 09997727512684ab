/*
 * Checks the integer geometry helpers: rectangles, grid snapping, colour masks, hit tests on lines
 * and polygons, point lists read from text, and the outlines of ovals, arcs and rounded
 * rectangles. Most tests are tables of inputs and exact results, since rounding and edge rules
 * matter as much as the general shape. Functions that produce point lists hand back an array which
 * the test deallocates. The grid settings are globals, so the test that changes them puts the old
 * values back.
 */
#include "util/geometry.h"

#include "util/random_sort.h"
#include "util_test_support.h"

namespace {

// The casts allow plain int arguments, which braces would otherwise refuse to narrow. A negative
// width or height would wrap to a large unsigned value.
QKRectangle R(int x, int y, int w, int h) {
    return QKRectangle{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
}

::testing::AssertionResult SameRect(QKRectangle got, QKRectangle want) {
    if (got.x == want.x && got.y == want.y && got.width == want.width && got.height == want.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got {" << got.x << ", " << got.y << ", " << got.width << ", "
                                         << got.height << "} want {" << want.x << ", " << want.y << ", "
                                         << want.width << ", " << want.height << "}";
}

TEST(Geometry, ContainsExcludesRightAndBottomEdges) {
    // The rectangle starts at 10 and is 5 wide, so it covers 10 to 14; 15 is the first coordinate
    // outside.
    QKRectangle r = R(10, 10, 5, 5);
    EXPECT_FALSE(QKRectangleContainsPoint(r, 15, 12));
    EXPECT_FALSE(QKRectangleContainsPoint(r, 12, 15));
    EXPECT_TRUE(QKRectangleContainsPoint(r, 14, 14));
    EXPECT_TRUE(QKRectangleContainsPoint(r, 10, 10));
    EXPECT_FALSE(QKRectangleContainsPoint(r, 9, 10));
    // The first argument is the inner rectangle. Its right edge may meet the outer one, as 11 + 4
    // = 15 does, but 11 + 5 = 16 goes past it.
    EXPECT_TRUE(QKRectangleContainsRectangle(R(11, 11, 4, 4), r));
    EXPECT_FALSE(QKRectangleContainsRectangle(R(11, 11, 5, 4), r));
}

// Empty rectangles have rules of their own. An intersection with an empty operand returns that
// operand unchanged, position included, while a union ignores an empty first operand. Rectangles
// that lie apart intersect in a zero-sized rectangle, here at the origin of the second.
TEST(Geometry, RectangleArithmetic) {
    // In the plain union the right edge is max(-2, 7) = 7 and the bottom max(5, 7) = 7, so from
    // -5, 2 the size is 12 by 5. Insetting a width of 3 by 2 would give -1 and stops at 0. A
    // negative scale divides: -7 by 2 gives -3, cut toward zero.
    struct Case {
        const char *what;
        // A band is cut off only when it spans the full width or height of the first rectangle. In
        // the unrelated case the second covers just a corner part, and what remains would be no
        // rectangle, so the first is returned whole.
        QKRectangle got, want;
    } cases[] = {
        {"intersect apart", QKRectangleIntersect(R(0, 0, 10, 10), R(20, 20, 5, 5)), R(20, 20, 0, 0)},
        {"intersect overlap", QKRectangleIntersect(R(0, 0, 10, 10), R(5, 6, 10, 10)), R(5, 6, 5, 4)},
        {"intersect empty first", QKRectangleIntersect(R(3, 3, 0, 9), R(0, 0, 10, 10)), R(3, 3, 0, 9)},
        {"intersect empty second", QKRectangleIntersect(R(0, 0, 10, 10), R(7, 7, 4, 0)), R(7, 7, 4, 0)},
        {"union empty first", QKRectangleUnion(R(0, 0, 0, 10), R(5, 5, 2, 2)), R(5, 5, 2, 2)},
        {"union", QKRectangleUnion(R(-5, 2, 3, 3), R(5, 5, 2, 2)), R(-5, 2, 12, 5)},
        {"from points", QKRectangleFromPoints(5, 5, 2, 9), R(2, 5, 4, 5)},
        {"inset below zero", QKRectangleInset(R(0, 0, 3, 10), 2), R(2, 2, 0, 6)},
        {"inset negative grows", QKRectangleInset(R(5, 5, 3, 3), -2), R(3, 3, 7, 7)},
        {"center", QKRectangleCenterOn(R(0, 0, 100, 50), R(7, 7, 20, 11)), R(40, 19, 20, 11)},
        // (10 - 21) >> 1 rounds toward minus infinity: -6, not -5.
        {"center wider", QKRectangleCenterOn(R(0, 0, 10, 10), R(0, 0, 21, 21)), R(-6, -6, 21, 21)},
        {"move inside right", QKRectangleMoveInside(R(95, 0, 10, 10), 0, 0, 100, 100), R(90, 0, 10, 10)},
        {"move inside left edge wins", QKRectangleMoveInside(R(5, 5, 30, 30), 10, 10, 20, 20), R(10, 10, 30, 30)},
        {"clip left", QKRectangleClip(R(-5, 0, 10, 10), 0, 0, 100, 100), R(0, 0, 5, 10)},
        {"clip wholly left", QKRectangleClip(R(-50, 0, 10, 10), 0, 0, 100, 100), R(0, 0, 0, 10)},
        {"clip right", QKRectangleClip(R(95, 98, 10, 10), 0, 0, 100, 100), R(95, 98, 5, 2)},
        {"clip wholly right", QKRectangleClip(R(120, 0, 10, 10), 0, 0, 100, 100), R(120, 0, 0, 10)},
        {"scale up", QKRectangleScale(R(1, -2, 3, 4), 3), R(3, -6, 9, 12)},
        {"scale down truncates", QKRectangleScale(R(7, -7, 9, 5), -2), R(3, -3, 4, 2)},
        {"offset", QKRectangleOffset(R(1, 2, 3, 4), -5, 5), R(-4, 7, 3, 4)},
        {"band above", QKRectangleSubtractBand(R(0, 0, 10, 20), R(0, 12, 10, 8)), R(0, 0, 10, 12)},
        {"band below", QKRectangleSubtractBand(R(0, 10, 10, 20), R(0, 0, 10, 15)), R(0, 15, 10, 15)},
        {"band left", QKRectangleSubtractBand(R(0, 0, 20, 10), R(5, 0, 15, 10)), R(0, 0, 5, 10)},
        {"band right", QKRectangleSubtractBand(R(10, 0, 20, 10), R(0, 0, 14, 10)), R(14, 0, 16, 10)},
        {"band unrelated", QKRectangleSubtractBand(R(0, 0, 20, 10), R(5, 5, 15, 10)), R(0, 0, 20, 10)},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(SameRect(c.got, c.want)) << c.what;
}

TEST(Geometry, SnapToGrid) {
    // The grid settings are shared with other code in the process, so they are saved here and
    // restored at the end.
    bool grid = QKgrid;
    uint16_t size = QKgridsize;
    QKgrid = true;
    QKgridsize = 8;
    // Half the grid size is added before dividing: 13 + 4 = 17 gives 2 * 8 = 16, 11 + 4 = 15 gives
    // 8, and the midpoint 12 goes up to 16. For -13 the sum is -9, which divides to -1 and gives
    // -8, although -16 is nearer.
    EXPECT_EQ(QKSnapToGrid(13), 16);
    EXPECT_EQ(QKSnapToGrid(11), 8);
    EXPECT_EQ(QKSnapToGrid(12), 16);
    EXPECT_EQ(QKSnapToGrid(-13), -8); // truncating division
    QKgridsize = 0;
    EXPECT_EQ(QKSnapToGrid(13), 13); // no division by zero
    QKgrid = false;
    QKgridsize = 8;
    EXPECT_EQ(QKSnapToGrid(13), 13);
    QKgrid = grid;
    QKgridsize = size;
}

TEST(Geometry, MaskShiftAndWidth) {
    // The shift is the position of the lowest set bit, and the width is the length of the run of
    // ones that starts there. So 0x0F0F gives width 4, leaving out the upper run, and an empty
    // mask gives shift 32 and width 0.
    struct Case {
        uint32_t mask;
        uint16_t shift, width;
    } cases[] = {{0x00FF0000, 16, 8}, {0x0000F800, 11, 5}, {0x1F, 0, 5}, {0, 32, 0}, {0xFF000000, 24, 8}, {0x0F0F, 0, 4}};
    for (const Case &c : cases) {
        // The value 99 is no expected result, so an output left unwritten is noticed.
        uint16_t shift = 99, width = 99;
        QKMaskShiftAndWidth(c.mask, shift, width);
        EXPECT_EQ(shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(width, c.width) << std::hex << c.mask;
    }
}

TEST(Geometry, SegmentDistanceAndPolylineHits) {
    // Distances stay squared. Beside the segment only the perpendicular part counts, 3 * 3 = 9;
    // beyond an end the distance runs to that end point, so -3, 4 gives 9 + 16 = 25.
    EXPECT_DOUBLE_EQ(QKSegmentDistanceSquared(0, 0, 10, 0, 5, 3), 9);
    EXPECT_DOUBLE_EQ(QKSegmentDistanceSquared(0, 0, 10, 0, -3, 4), 25); // before the start
    EXPECT_DOUBLE_EQ(QKSegmentDistanceSquared(0, 0, 10, 0, 13, 4), 25); // past the end
    EXPECT_DOUBLE_EQ(QKSegmentDistanceSquared(2, 2, 2, 2, 5, 6), 25);   // a point
    QKPoint line[] = {{0, 0}, {100, 0}, {100, 100}};
    // Threshold for width 4: 2 * 2 + 16 = 20, strictly below.
    EXPECT_TRUE(QKPolylineHitTest(line, 3, 50, 4, 4));
    EXPECT_FALSE(QKPolylineHitTest(line, 3, 50, 5, 4)); // 25
    // The point is 4 to the right of the vertical segment, and 16 is below the threshold of 20.
    EXPECT_TRUE(QKPolylineHitTest(line, 3, 104, 50, 4));
    // A single point forms no segment, so nothing is hit even exactly on it.
    EXPECT_FALSE(QKPolylineHitTest(line, 1, 0, 0, 10));
}

TEST(Geometry, PolygonEvenOddRule) {
    // The closing segment must be listed: the test adds none of its own.
    QKPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_TRUE(QKPolygonContainsPoint(square, 5, 5, 5));
    EXPECT_FALSE(QKPolygonContainsPoint(square, 5, 15, 5));
    EXPECT_FALSE(QKPolygonContainsPoint(square, 5, -1, 5));
    QKPoint open[] = {{10, 10}, {0, 10}, {0, 0}, {10, 0}}; // the right edge left out
    EXPECT_FALSE(QKPolygonContainsPoint(open, 4, 5, 5)) << "no segment back to the first point";
    // A square with a square hole, as one outline.
    QKPoint ring[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}};
    EXPECT_TRUE(QKPolygonContainsPoint(ring, 10, 5, 5));
    // On the way out from 15, 15 a ray crosses the edge of the hole and then the outer edge. Two
    // crossings are an even number, so the point is outside.
    EXPECT_FALSE(QKPolygonContainsPoint(ring, 10, 15, 15));
    // Far coordinates do not wrap in 16 bits.
    QKPoint far[] = {{30000, -100}, {32000, -100}, {32000, 100}, {30000, 100}, {30000, -100}};
    EXPECT_TRUE(QKPolygonContainsPoint(far, 5, 31000, 0));
    // From -31000 to 32000 is a distance of 63000, more than the 32767 that a signed 16-bit
    // difference can hold.
    EXPECT_FALSE(QKPolygonContainsPoint(far, 5, -31000, 0));
    EXPECT_EQ(far[0].x, 30000) << "the list is left as it was";
}

TEST(Geometry, PointListOffsetLeavesMarkers) {
    // A marker is recognized by its exact value, -32768 in both coordinates, so the offset must
    // skip it while it moves the points on either side.
    QKPoint points[] = {{1, 2}, kQKPointMarker, {3, 4}};
    QKPointListOffset(points, 3, 10, -10);
    EXPECT_EQ(points[0].x, 11);
    EXPECT_EQ(points[0].y, -8);
    EXPECT_EQ(points[1].x, -32768);
    EXPECT_EQ(points[1].y, -32768);
    EXPECT_EQ(points[2].x, 13);
}

TEST(Geometry, StringToPoints) {
    // A false result does not mean that nothing was read. A blank line or a pair that cannot be
    // parsed leaves a marker in the list, and the points around it are kept. Fractions are
    // rounded, so 1.5 becomes 2 and 2.4 becomes 2. Empty text succeeds with no points.
    struct Case {
        const char *text;
        bool result;
        std::vector<std::pair<int, int>> points;
    } cases[] = {
        {"10,10,20,20", true, {{10, 10}, {20, 20}}},
        {"10,10\n20,20\n", true, {{10, 10}, {20, 20}}},
        {"10,10\n\n30,30", false, {{10, 10}, {-32768, -32768}, {30, 30}}},
        {"10,x", false, {{-32768, -32768}}},
        {"1.5,2.4", true, {{2, 2}}},
        {"-5,+7", true, {{-5, 7}}},
        {"", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKTestRef<QKString> s(QKTestMakeString(c.text));
        // With a null array and a count of 0 the function allocates the array itself. It is
        // deallocated below in the failing cases too.
        QKPoint *points = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(QKStringToPoints(points, count, s), c.result);
        ASSERT_EQ(count, c.points.size());
        for (uint32_t i = 0; i < count; i++) {
            EXPECT_EQ(points[i].x, c.points[i].first) << i;
            EXPECT_EQ(points[i].y, c.points[i].second) << i;
        }
        QKMemoryDeallocate(points);
    }
}

TEST(Geometry, StringToPointsReusesAndGrowsTheArray) {
    std::string text;
    for (int i = 0; i < 500; i++)
        text += std::to_string(i) + "," + std::to_string(-i) + "\n";
    QKTestRef<QKString> s(QKTestMakeString(text));
    QKPoint *points;
    ASSERT_TRUE(QKMemoryAllocate(2 * sizeof(QKPoint), points));
    // On entry the count tells how many points the array can hold, and on return how many were
    // read. Growing from 2 to 500 may move the array, so the pointer is passed by reference and
    // the updated one is deallocated.
    uint32_t count = 2;
    EXPECT_TRUE(QKStringToPoints(points, count, s));
    ASSERT_EQ(count, 500u);
    EXPECT_EQ(points[499].x, 499);
    EXPECT_EQ(points[499].y, -499);
    QKMemoryDeallocate(points);
}

TEST(Geometry, QuarterCircleTable) {
    // The table has an entry for each degree from 0 to 90, scaled to 32767. In x it follows the
    // sine and in y 32767 less the cosine: at 45 degrees these are 23169 and 32767 - 23169 = 9598.
    const QKPoint *t = QKQuarterCircleTable();
    EXPECT_EQ(t[0].x, 0);
    EXPECT_EQ(t[0].y, 0);
    EXPECT_EQ(t[45].x, 23169);
    EXPECT_EQ(t[45].y, 9598);
    EXPECT_EQ(t[90].x, 32767);
    EXPECT_EQ(t[90].y, 32767);
}

std::vector<std::pair<int, int>> Outline(QKRectangle rect, uint16_t radius, uint16_t start, uint16_t arc,
                                         uint16_t flags) {
    QKPoint *points = nullptr;
    // The count starts at -1, so if it were left unset the loop would copy nothing.
    int16_t count = -1;
    EXPECT_TRUE(QKOvalArcPoints(points, count, rect, radius, start, arc, flags));
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; i++)
        out.emplace_back(points[i].x, points[i].y);
    QKMemoryDeallocate(points);
    return out;
}

TEST(Geometry, OvalOutline) {
    // The radius of 1000 is far more than half of either side, so the corners meet and the outline
    // is a full oval. Start and arc both 0 ask for the whole outline. The last pixels are 100 and
    // 50, which puts the centre at 50, 25.
    auto oval = Outline(R(0, 0, 101, 51), 1000, 0, 0, 0);
    ASSERT_FALSE(oval.empty());
    EXPECT_LE(oval.size(), 360u);
    // Degree 0 is the rightmost point, and the outline begins there. The three searches below look
    // for the top, left and bottom points.
    EXPECT_EQ(oval[0], std::make_pair(100, 25));
    EXPECT_NE(std::find(oval.begin(), oval.end(), std::make_pair(50, 0)), oval.end());
    EXPECT_NE(std::find(oval.begin(), oval.end(), std::make_pair(0, 25)), oval.end());
    EXPECT_NE(std::find(oval.begin(), oval.end(), std::make_pair(50, 50)), oval.end());
    // Neighbouring degrees can round to the same pixel, which is why the outline may have fewer
    // than 360 points.
    for (size_t i = 1; i < oval.size(); i++)
        EXPECT_NE(oval[i], oval[i - 1]) << "consecutive duplicates are dropped";
    for (auto [x, y] : oval) {
        EXPECT_TRUE(x >= 0 && x <= 100 && y >= 0 && y <= 50) << x << "," << y;
    }
}

TEST(Geometry, ArcAndWedge) {
    // From 270 with an angle of 90: only the lower right quarter.
    auto arc = Outline(R(0, 0, 101, 51), 1000, 270, 90, 0);
    ASSERT_FALSE(arc.empty());
    for (auto [x, y] : arc)
        EXPECT_TRUE(x >= 50 && y >= 25) << x << "," << y;
    // Angles run counterclockwise with y growing downward, so 270 degrees is the bottom point, and
    // the arc goes from there to the right side.
    EXPECT_EQ(arc.front(), std::make_pair(50, 50));
    // Wrapping past 360 takes in the first degrees too.
    auto wrap = Outline(R(0, 0, 101, 51), 1000, 350, 20, 0);
    EXPECT_NE(std::find(wrap.begin(), wrap.end(), std::make_pair(100, 25)), wrap.end());
    // A wedge puts the centre where the arc is not.
    auto wedge = Outline(R(0, 0, 101, 51), 1000, 0, 90, kQKOvalArcFlagWedge);
    // The centre comes last and appears once: the many degrees outside the arc all fall on it, and
    // repeats are dropped.
    EXPECT_EQ(wedge.back(), std::make_pair(50, 25));
    EXPECT_EQ(std::count(wedge.begin(), wedge.end(), std::make_pair(50, 25)), 1);
}

TEST(Geometry, RoundedRectangleHasStraightEdges) {
    // Radius 5 inside 100 x 40: corners of radius 5, so the top edge runs from x 5 to 94.
    auto outline = Outline(R(0, 0, 100, 40), 5, 0, 0, 0);
    EXPECT_NE(std::find(outline.begin(), outline.end(), std::make_pair(94, 0)), outline.end());
    EXPECT_NE(std::find(outline.begin(), outline.end(), std::make_pair(5, 0)), outline.end());
    EXPECT_NE(std::find(outline.begin(), outline.end(), std::make_pair(99, 5)), outline.end());
    // A straight edge is given only by its two ends, 5 and 94, and drawing a line between
    // neighbouring points fills in the rest.
    EXPECT_EQ(std::find(outline.begin(), outline.end(), std::make_pair(50, 0)), outline.end())
        << "the middle of the straight edge is no outline point";
}

// The stack transform is tested with the stack (tests/objects/stack_test.cpp).

} // namespace
