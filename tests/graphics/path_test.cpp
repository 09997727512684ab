// Paths (validity, freezing, builders) and regions (operations, iteration, mapping).
#include "graphics/gfx/path.h"

#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Drives reference-counted paths and integer regions through their free functions, then looks into
// the kit objects behind them for verbs, points, bounds and boxes. NewPath and NewRegion hand a
// test an object that it must release or destroy itself, while Bounds and Rects turn results into
// plain values that can be compared. Path tests follow reference counts and the mutable and valid
// states; region tests compare exact rectangle lists. Tests of failed allocation arm
// QKMemoryArmFailure just before the call and disarm it afterwards, because the setting belongs to
// no object and would reach later calls.
QKGfxPathRef NewPath() {
    QKGfxPathRef path = nullptr;
    EXPECT_TRUE(QKGfxPathCreate(path));
    return path;
}

QKRasterRect Bounds(QKGfxPathRef path) { return path->path.bounds(); }

TEST(GfxPath, CopyOfAMutablePathIsAFrozenSnapshot) {
    QKGfxPathRef path = NewPath();
    EXPECT_TRUE(QKGfxPathIsValid(path));
    EXPECT_TRUE(QKGfxPathIsMutable(path));
    // Adds a move and a line, the two verbs that the counts below are measured against.
    QKGfxPathAddLine(path, 1, 2, 3, 4);
    QKGfxPathRef copy = nullptr;
    ASSERT_TRUE(QKGfxPathCopy(path, copy));
    EXPECT_NE(copy, path);
    EXPECT_FALSE(QKGfxPathIsMutable(copy));
    QKGfxPathLineTo(copy, 10, 10); // refused: the copy becomes invalid and stays as it was
    EXPECT_FALSE(QKGfxPathIsValid(copy));
    EXPECT_EQ(copy->path.verbCount(), 2u);
    // A second builder call on the copy, now both immutable and invalid, must leave the two verbs
    // alone as well.
    QKGfxPathMoveTo(copy, 0, 0);
    EXPECT_EQ(copy->path.verbCount(), 2u);
    // Refusing the edit marks just the copy; the source it was taken from stays mutable and valid.
    EXPECT_TRUE(QKGfxPathIsMutable(path));
    EXPECT_TRUE(QKGfxPathIsValid(path));

    // An immutable path copies as itself.
    QKGfxPathRef again = nullptr;
    // The copy is invalid by this point and is still shared as itself, so a successful copy says
    // nothing about validity.
    ASSERT_TRUE(QKGfxPathCopy(copy, again));
    EXPECT_EQ(again, copy);
    EXPECT_EQ(copy->references, 2u);
    // Both names hold the same object with a count of 2, so it takes two releases to let it go.
    QKGfxPathRelease(again);
    QKGfxPathRelease(copy);

    QKGfxPathRef editable = nullptr;
    ASSERT_TRUE(QKGfxPathMutableCopy(path, editable));
    EXPECT_TRUE(QKGfxPathIsMutable(editable));
    // The mutable copy has its own contents: the line makes three verbs here while the source
    // keeps two.
    QKGfxPathLineTo(editable, 5, 5);
    EXPECT_EQ(editable->path.verbCount(), 3u);
    EXPECT_EQ(path->path.verbCount(), 2u);
    QKGfxPathRelease(editable);
    QKGfxPathRelease(path);
}

TEST(GfxPath, CopyAndRelease) {
    // The sole owner's path is frozen in place.
    QKGfxPathRef path = NewPath();
    QKGfxPathAddRectangle(path, 0, 0, 4, 4);
    QKGfxPathRef copy = nullptr;
    // The call consumes the caller's reference. Since path and copy are one object with a count of
    // 1, path must not be released separately.
    ASSERT_TRUE(QKGfxPathCopyAndRelease(path, copy));
    EXPECT_EQ(copy, path);
    EXPECT_FALSE(QKGfxPathIsMutable(copy));
    EXPECT_EQ(copy->references, 1u);
    // An immutable path is handed over as it is.
    QKGfxPathRef same = nullptr;
    ASSERT_TRUE(QKGfxPathCopyAndRelease(copy, same));
    EXPECT_EQ(same, copy);
    EXPECT_EQ(same->references, 1u);
    // The one release for the whole chain path, copy, same: ownership moved along it without the
    // count ever rising.
    QKGfxPathRelease(same);

    // A shared mutable path is snapshotted and one reference dropped.
    QKGfxPathRef shared = NewPath();
    QKGfxPathAddRectangle(shared, 0, 0, 4, 4);
    QKGfxPathRetain(shared);
    // The count goes from 2 to 1. The remaining owner may still edit its path, so that path cannot
    // be frozen in place and a separate snapshot is made.
    ASSERT_TRUE(QKGfxPathCopyAndRelease(shared, copy));
    EXPECT_NE(copy, shared);
    EXPECT_EQ(shared->references, 1u);
    EXPECT_TRUE(QKGfxPathIsMutable(shared));
    EXPECT_EQ(copy->path.verbCount(), shared->path.verbCount());
    QKGfxPathRelease(copy);

    // The mutable copy releases the original only once made.
    QKGfxPathRetain(shared);
    // Makes the copy fail. Both references must survive, because a caller that gets false still
    // owns the one it offered.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKGfxPathMutableCopyAndRelease(shared, copy));
    // Disarmed before the same call is tried again, which this time has to succeed and drop the
    // count from 2 to 1.
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(shared->references, 2u);
    ASSERT_TRUE(QKGfxPathMutableCopyAndRelease(shared, copy));
    EXPECT_EQ(shared->references, 1u);
    QKGfxPathRelease(copy);
    QKGfxPathRelease(shared);

    QKMemoryArmFailure(1, false);
    QKGfxPathRef none = nullptr;
    EXPECT_FALSE(QKGfxPathCreate(none));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(QKGfxPathIsValid(nullptr));
    EXPECT_FALSE(QKGfxPathIsMutable(nullptr));
    // Nothing can be checked after a builder call on null; the test passes if the call simply
    // returns.
    QKGfxPathLineTo(nullptr, 1, 1);
}

// The verbs and last point of each builder (kit rectangles and ovals are clockwise).
TEST(GfxPath, Builders) {
    const QKGfxPoint triangle[3] = {{0, 0}, {4, 0}, {0, 3}};
    const struct {
        const char *name;
        // A lambda without captures converts to a plain function pointer, so the triangle comes in
        // as an argument; builders that don't need it leave it unnamed.
        void (*build)(QKGfxPathRef, const QKGfxPoint *);
        // Edges as left, top, right, bottom, not a size. The ellipse centred on 10,10 that is 4
        // wide and 2 high spans 8 to 12 and 9 to 11.
        QKRasterRect bounds;
        // An empty list means that the verbs are not compared, as for the rounded rectangle, where
        // just the bounds are checked.
        std::vector<QKRasterPathVerb> verbs;
    } cases[] = {
        {"ellipse", [](QKGfxPathRef p, const QKGfxPoint *) { QKGfxPathAddEllipse(p, 10, 10, 4, 2); },
         {8, 9, 12, 11},
         {kQKRasterPathMove, kQKRasterPathCubic, kQKRasterPathCubic, kQKRasterPathCubic, kQKRasterPathCubic,
          kQKRasterPathClose}},
        {"sector", [](QKGfxPathRef p, const QKGfxPoint *) { QKGfxPathAddSector(p, 10, 10, 20, 20, 45, 0, 90); },
         {10, 10, 20, 20},
         {kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathCubic, kQKRasterPathClose}},
        {"arc", [](QKGfxPathRef p, const QKGfxPoint *) { QKGfxPathAddArc(p, 0, 0, 2, 2, 0, 0, 180); },
         {-1, 0, 1, 1},
         {kQKRasterPathMove, kQKRasterPathCubic, kQKRasterPathCubic}},
        {"segment",
         [](QKGfxPathRef p, const QKGfxPoint *) {
             // With a current point in place the segment is joined to it by a line: one move is
             // expected, not two, and the bounds stretch up to -1,-5.
             QKGfxPathMoveTo(p, -1, -5);
             QKGfxPathAddSegment(p, 0, 0, 2, 2, 0, 0, 90);
         },
         {-1, -5, 1, 1},
         {kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathCubic, kQKRasterPathClose}},
        {"polygon", [](QKGfxPathRef p, const QKGfxPoint *t) { QKGfxPathAddPolygon(p, t, 3); },
         {0, 0, 4, 3},
         {kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathLine, kQKRasterPathClose}},
        {"polyline", [](QKGfxPathRef p, const QKGfxPoint *t) { QKGfxPathAddPolyline(p, t, 3); },
         {0, 0, 4, 3},
         {kQKRasterPathMove, kQKRasterPathLine, kQKRasterPathLine}},
        {"curves",
         [](QKGfxPathRef p, const QKGfxPoint *) {
             QKGfxPathMoveTo(p, 0, 0);
             // The bounds take in control points, not just the curve. This curve rises no further
             // than y = 1, yet the expected bottom is the control point's 2; the top of -1 comes
             // from the cubic's first control point.
             QKGfxPathQuadraticTo(p, 1, 2, 3, 0);
             QKGfxPathCubicTo(p, 4, -1, 5, 1, 6, 0);
             QKGfxPathArcTo(p, 1, 1, 0, false, true, 9, 9); // adds nothing
             QKGfxPathCloseSubpath(p);
         },
         {0, -1, 6, 2},
         {kQKRasterPathMove, kQKRasterPathQuad, kQKRasterPathCubic, kQKRasterPathClose}},
        {"rounded", [](QKGfxPathRef p, const QKGfxPoint *) { QKGfxPathAddRoundedRectangle(p, 1, 2, 10, 8, 2, 3); },
         {1, 2, 11, 10},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QKGfxPathRef path = NewPath();
        c.build(path, triangle);
        EXPECT_TRUE(QKGfxPathIsValid(path));
        QKRasterRect b = Bounds(path);
        // Arc points are computed with rounding, so the edges are compared within a small
        // tolerance instead of exactly.
        EXPECT_NEAR(b.left, c.bounds.left, 1e-5);
        EXPECT_NEAR(b.top, c.bounds.top, 1e-5);
        EXPECT_NEAR(b.right, c.bounds.right, 1e-5);
        EXPECT_NEAR(b.bottom, c.bounds.bottom, 1e-5);
        if (!c.verbs.empty()) {
            // Copying the verbs into a vector compares length and order together.
            EXPECT_EQ(std::vector<QKRasterPathVerb>(path->path.verbs(), path->path.verbs() + path->path.verbCount()),
                      c.verbs);
        }
        QKGfxPathRelease(path);
    }
}

TEST(GfxPath, SectorStartsAtTheCentreAndSweepsClockwise) {
    QKGfxPathRef path = NewPath();
    QKGfxPathAddSector(path, 10, 10, 20, 20, 0, 0, 90);
    const QKRasterPoint *p = path->path.points();
    // Five points: the centre, the end of the line, then two control points and the end of the
    // cubic. It asserts, so that the indexing below stays within the array.
    ASSERT_EQ(path->path.pointCount(), 5u);
    // The centre is passed straight through without trigonometry and can be compared exactly,
    // unlike the arc's ends.
    EXPECT_EQ(p[0].x, 10.0f);
    EXPECT_EQ(p[0].y, 10.0f);
    EXPECT_NEAR(p[1].x, 20, 1e-5); // the arc's start at 0 degrees
    EXPECT_NEAR(p[1].y, 10, 1e-5);
    EXPECT_NEAR(p[4].x, 10, 1e-5); // its end at 90 degrees, below the centre
    EXPECT_NEAR(p[4].y, 20, 1e-5);
    QKGfxPathRelease(path);
}

TEST(GfxPath, AddPathAndFailures) {
    QKGfxPathRef path = NewPath(), other = NewPath();
    QKGfxPathAddRectangle(other, 0, 0, 1, 1);
    EXPECT_TRUE(QKGfxPathAddPath(path, other));
    EXPECT_EQ(path->path.verbCount(), other->path.verbCount());
    // The result argument is a reference that already holds a path. Other is used and released
    // further down, so a call that cleared or replaced it would upset the rest of the test.
    QKGfxPathThicken(path, nullptr, other); // produce nothing, leave the result alone
    QKGfxPathRef result = nullptr;
    EXPECT_FALSE(QKGfxPathFlatten(path, 0.5f, result));
    EXPECT_FALSE(QKGfxPathSimplify(path, result));
    EXPECT_FALSE(QKGfxPathThicken(path, nullptr, result));
    EXPECT_EQ(result, nullptr);

    // An invalid other invalidates the target.
    QKGfxPathRef frozen = nullptr, target = NewPath();
    ASSERT_TRUE(QKGfxPathCopy(other, frozen));
    // Editing the frozen copy is done on purpose: it is the way to get an invalid path for the
    // next call.
    QKGfxPathLineTo(frozen, 1, 1);
    EXPECT_FALSE(QKGfxPathAddPath(target, frozen));
    EXPECT_FALSE(QKGfxPathIsValid(target));
    EXPECT_TRUE(QKGfxPathAddPath(target, other)); // an invalid target: true, unchanged
    // True from an add is therefore no proof that anything was appended; a caller has to ask for
    // validity as well.
    EXPECT_TRUE(target->path.isEmpty());
    QKGfxPathRelease(target);

    // An immutable target is refused.
    QKGfxPathRef frozen2 = nullptr;
    ASSERT_TRUE(QKGfxPathCopy(other, frozen2));
    // Here the source is fine and the target is at fault. The call returns false and the target
    // loses its validity, just as with a refused line.
    EXPECT_FALSE(QKGfxPathAddPath(frozen2, other));
    EXPECT_FALSE(QKGfxPathIsValid(frozen2));
    QKGfxPathRelease(frozen2);

    // Running out of memory in a builder marks the sequence invalid and keeps the contents.
    QKGfxPathRef small = NewPath();
    const QKGfxPoint points[40] = {};
    QKMemoryArmFailure(1, true);
    QKGfxPathAddPolygon(small, points, 40);
    QKMemoryArmFailure(0, false);
    EXPECT_FALSE(QKGfxPathIsValid(small));
    // Not even the polygon's opening move may remain, so a failed builder call leaves no
    // half-built contour behind.
    EXPECT_TRUE(small->path.isEmpty());
    QKGfxPathRelease(small);
    QKGfxPathRelease(frozen);
    QKGfxPathRelease(other);
    QKGfxPathRelease(path);
}

// Regions.

QKGfxRegionRef NewRegion(std::initializer_list<QKGfxIntegerRectangle> rects) {
    QKGfxRegionRef region = nullptr;
    EXPECT_TRUE(QKGfxRegionCreate(region));
    // Rectangles are united one at a time, so the stored boxes can differ from the list passed in:
    // touching ones may join and others are split into rows.
    for (const auto &r : rects)
        EXPECT_TRUE(QKGfxRegionAddRect(region, r));
    return region;
}

std::vector<std::vector<int32_t>> Rects(QKGfxRegionRef region) {
    std::vector<std::vector<int32_t>> out;
    // Gathers x, y, width and height in iteration order, which makes comparisons sensitive to
    // order and to how the area is divided. The vector travels through the context pointer because
    // the callback cannot capture it.
    QKGfxRegionIterateRects(
        region,
        [](void *context, const QKGfxIntegerRectangle &r) {
            static_cast<std::vector<std::vector<int32_t>> *>(context)->push_back({r.x, r.y, r.width, r.height});
            return true;
        },
        &out);
    return out;
}

typedef std::vector<std::vector<int32_t>> RectList;

TEST(GfxRegion, Operations) {
    QKGfxRegionRef a = NewRegion({{0, 0, 10, 10}, {20, 0, 5, 5}});
    // Boxes are kept in horizontal bands. The 5-high rectangle cuts the 10-high one at y = 5: the
    // upper band has two boxes, the lower has one.
    EXPECT_EQ(Rects(a), (RectList{{0, 0, 10, 5}, {20, 0, 5, 5}, {0, 5, 10, 5}}));
    QKGfxIntegerRectangle b = QKGfxRegionGetBounds(a);
    EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.width, b.height}), std::vector<int32_t>({0, 0, 25, 10}));

    QKGfxRegionRef copy = nullptr;
    ASSERT_TRUE(QKGfxRegionCopy(a, copy));
    // The clip covers x 5 to 25 and y 2 to 4, which leaves 5 to 10 and 20 to 25 of the upper band.
    EXPECT_TRUE(QKGfxRegionIntersectRect(copy, {5, 2, 20, 2}));
    EXPECT_EQ(Rects(copy), (RectList{{5, 2, 5, 2}, {20, 2, 5, 2}}));
    EXPECT_TRUE(QKGfxRegionOffset(copy, -5, 1));
    EXPECT_EQ(Rects(copy), (RectList{{0, 3, 5, 2}, {15, 3, 5, 2}}));
    // The moved copy covers x 0 to 5 and 15 to 20. The second box merely touches the box of a that
    // starts at 20, so one rectangle is left.
    EXPECT_TRUE(QKGfxRegionIntersectRegion(a, copy));
    EXPECT_EQ(Rects(a), (RectList{{0, 3, 5, 2}}));
    // What is left of a lies inside copy, so the union has to equal copy exactly.
    EXPECT_TRUE(QKGfxRegionAddRegion(a, copy));
    EXPECT_EQ(Rects(a), Rects(copy));
    EXPECT_TRUE(QKGfxRegionSetRect(a, {1, 1, 2, 2}));
    EXPECT_EQ(Rects(a), (RectList{{1, 1, 2, 2}}));
    EXPECT_TRUE(QKGfxRegionSetRegion(a, copy));
    EXPECT_EQ(Rects(a), Rects(copy));
    EXPECT_TRUE(QKGfxRegionSetEmpty(a));
    EXPECT_TRUE(QKGfxRegionIsEmpty(a));
    EXPECT_TRUE(QKGfxRegionSetRect(a, {0, 0, 0, 5})); // an empty rectangle
    EXPECT_TRUE(QKGfxRegionIsEmpty(a));
    // Far edges past 32 bits saturate rather than wrap.
    EXPECT_TRUE(QKGfxRegionSetRect(a, {INT32_MAX - 1, 0, 100, 1}));
    // The far edge would be INT32_MAX + 99; held at INT32_MAX it leaves a width of 1.
    EXPECT_EQ(Rects(a), (RectList{{INT32_MAX - 1, 0, 1, 1}}));

    // Null regions.
    b = QKGfxRegionGetBounds(nullptr);
    EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.width, b.height}), std::vector<int32_t>({0, 0, 0, 0}));
    EXPECT_TRUE(QKGfxRegionIsEmpty(nullptr));
    EXPECT_FALSE(QKGfxRegionAddRect(nullptr, {0, 0, 1, 1}));
    EXPECT_FALSE(QKGfxRegionAddRegion(a, nullptr));
    // The callback is null too, so a null region has to be turned away before anything is called.
    EXPECT_FALSE(QKGfxRegionIterateRects(nullptr, nullptr, nullptr));
    QKGfxRegionDestroy(nullptr);
    QKGfxRegionDestroy(copy);
    QKGfxRegionDestroy(a);
}

TEST(GfxRegion, IterationStopsAtTheFirstFalse) {
    QKGfxRegionRef region = NewRegion({{0, 0, 2, 2}, {10, 10, 2, 2}});
    int visits = 0;
    // The comma expression counts the visit and then returns false, so one visit shows that the
    // second rectangle was not reached.
    EXPECT_FALSE(QKGfxRegionIterateRects(
        region, [](void *context, const QKGfxIntegerRectangle &) { return ++*static_cast<int *>(context), false; },
        &visits));
    EXPECT_EQ(visits, 1);
    QKGfxRegionRef empty = NewRegion({});
    // True means that iteration was not stopped. With no rectangles this callback never gets to
    // return its false.
    EXPECT_TRUE(QKGfxRegionIterateRects(
        empty, [](void *, const QKGfxIntegerRectangle &) { return false; }, nullptr));
    QKGfxRegionDestroy(empty);
    QKGfxRegionDestroy(region);
}

struct MappingCase {
    const char *name;
    QKGfxAffineTransform t;
    RectList expected;
};

// Maps the region by each case's transform; the region is destroyed.
void ExpectMappings(QKGfxRegionRef region, std::initializer_list<MappingCase> cases) {
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QKGfxRegionRef mapped = nullptr;
        ASSERT_TRUE(QKGfxRegionCopyWithTransform(region, c.t, mapped));
        EXPECT_EQ(Rects(mapped), c.expected);
        QKGfxRegionDestroy(mapped);
    }
    QKGfxRegionDestroy(region);
}

// Limited to device bounds, a mapping keeps exactly what the whole mapping has inside them,
// turned or not.
TEST(GfxRegion, MappingInsideBoundsIsTheWholeMappingClipped) {
    QKGfxRegionRef region = NewRegion({{-10, -10, 20, 20}, {30, 5, 40, 3}, {0, 60, 7, 90}});
    // The two rotations mix x and y, while the last transform only scales and shifts, so both
    // kinds of mapping are compared with the clipped whole.
    const QKGfxAffineTransform transforms[] = {QKGfxAffineTransformMakeRotation(30),
                                               QKGfxAffineTransformMakeRotation(-72), {2, 0, 0, 0.5f, 3, -4}};
    // Given as left, top, right, bottom. They cut through the mapped region, miss it entirely from
    // 500 on, or are empty.
    const QKRasterIRect bounds[] = {{-5, -5, 12, 30}, {0, 0, 1000, 1000}, {-100, -100, 100, 100}, {500, 500, 600, 600},
                                    {0, 0, 0, 0}};
    for (const QKGfxAffineTransform &t : transforms)
        for (const QKRasterIRect &b : bounds) {
            SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " inside " << b.left << " " << b.top << " "
                                            << b.right << " " << b.bottom);
            QKGfxRegionRef whole = nullptr, inside = nullptr;
            ASSERT_TRUE(QKGfxRegionCopyWithTransform(region, t, whole));
            ASSERT_TRUE(QKGfxRegionCopyWithTransformInside(region, t, b, inside));
            QKRasterRegion expected;
            ASSERT_TRUE(expected.setRegion(*QKGfxRegionGetKitRegion(whole)));
            ASSERT_TRUE(expected.op(b, kQKRasterRegionIntersect));
            // pixman keeps the extents' corner of an intersection that came out empty.
            const QKRasterRegion *kit = QKGfxRegionGetKitRegion(inside);
            EXPECT_TRUE(kit->equals(expected) || (kit->isEmpty() && expected.isEmpty()));
            // Keeps the comparison from passing on two empty regions. Source coordinates stay
            // within 150 and at most double in x, so nothing reaches 500; the other non-empty
            // bounds must catch something.
            EXPECT_EQ(Rects(inside).empty(), b.right <= b.left || b.left >= 500);
            QKGfxRegionDestroy(whole);
            QKGfxRegionDestroy(inside);
        }
    QKGfxRegionDestroy(region);
}

TEST(GfxRegion, MappingWithoutRotationMapsEachRectangle) {
    // Edges round outwards box by box: 0 to 10 moved by 2.5 is 2.5 to 12.5 and becomes 2 to 13,
    // width 11. Halved in height, the lower band 5 to 10 becomes 2 to 5; the upper one already
    // fills up to 3, so 3 to 5 remains.
    ExpectMappings(NewRegion({{0, 0, 10, 10}, {20, 0, 5, 5}}),
                   {
                       {"translate", {1, 0, 0, 1, 2.5f, -1}, {{2, -1, 11, 5}, {22, -1, 6, 5}, {2, 4, 11, 5}}},
                       {"scale", {2, 0, 0, 0.5f, 0, 0}, {{0, 0, 20, 3}, {40, 0, 10, 3}, {0, 3, 20, 2}}},
                       // A mirror keeps the pixels, on the other side of the axis.
                       {"mirror", {-1, 0, 0, 1, 0, 0}, {{-25, 0, 5, 5}, {-10, 0, 10, 5}, {-10, 5, 10, 5}}},
                   });
}

// Two legal rectangles side by side join into one box wider than 2^31: its extent is not
// taken in 32 bits (the sanitizers stop the test otherwise), and the scaled copy is exact.
TEST(GfxRegion, MappingABoxWiderThanTheIntegerRange) {
    QKGfxRegionRef region = NewRegion({{-2000000000, 0, 2000000000, 4}, {0, 0, 2000000000, 4}});
    int count = 0;
    // Makes sure that the two rectangles did merge; as separate boxes of 2000000000 they would not
    // test the wide extent.
    QKGfxRegionGetKitRegion(region)->rectangles(count);
    EXPECT_EQ(count, 1) << "one box";
    // The joined box is 4000000000 wide. Halved, it fits again in 32 bits and must be exact; under
    // the identity, the reported width is held at INT32_MAX.
    ExpectMappings(region, {
                               {"half", {0.5f, 0, 0, 1, 0, 0}, {{-1000000000, 0, 2000000000, 4}}},
                               {"mirrored half", {-0.5f, 0, 0, 0.25f, 0, 0}, {{-1000000000, 0, 2000000000, 1}}},
                               // The far edge saturates at the end of the range.
                               {"identity", {1, 0, 0, 1, 0, 0}, {{-2000000000, 0, INT32_MAX, 4}}},
                           });
}

// A square turned by 45 degrees covers a diamond of pixels, not its bounding box.
TEST(GfxRegion, RotationCoversTheMappedPixels) {
    QKGfxRegionRef square = NewRegion({{-10, -10, 20, 20}});
    QKGfxRegionRef mapped = nullptr;
    ASSERT_TRUE(QKGfxRegionCopyWithTransform(square, QKGfxAffineTransformMakeRotation(45), mapped));
    QKGfxIntegerRectangle b = QKGfxRegionGetBounds(mapped);
    // Half the diagonal of the 20-wide square is 10√2, about 14.14, so the turned region must
    // reach at least 14 to both sides.
    EXPECT_LE(b.x, -14);
    EXPECT_GE(b.x + b.width, 14);
    const QKRasterRegion *kit = QKGfxRegionGetKitRegion(mapped);
    EXPECT_TRUE(kit->contains(0, 0));
    // The pixel's centre is 13.5,0.5, whose sum of 14 is just under 14.14. The centre of 10,10
    // sums to 21 and is well outside.
    EXPECT_TRUE(kit->contains(13, 0));
    EXPECT_TRUE(kit->contains(0, -14));
    EXPECT_FALSE(kit->contains(10, 10));
    EXPECT_FALSE(kit->contains(-10, -10));
    // Each pixel whose centre lies inside the diamond |x| + |y| < 10√2.
    int wrong = 0;
    for (int y = -16; y < 16; y++)
        for (int x = -16; x < 16; x++) {
            double d = std::fabs(x + 0.5) + std::fabs(y + 0.5);
            // The margin avoids judging centres on the very edge. Here the sums are whole numbers,
            // 14 or 15 next to 14.14, so no pixel is skipped.
            if (std::fabs(d - 10 * std::sqrt(2.0)) > 0.01 && kit->contains(x, y) != (d < 10 * std::sqrt(2.0)))
                wrong++;
        }
    EXPECT_EQ(wrong, 0);
    QKGfxRegionDestroy(mapped);

    // Turns that are not finite fail and hand nothing out.
    for (float bad : {NAN, INFINITY})
        EXPECT_FALSE(QKGfxRegionCopyWithTransform(square, {bad, 1, -1, 1, 0, 0}, mapped)) << bad;
    QKMemoryArmFailure(1, false);
    // The variable still holds the address of the region destroyed above, so it is cleared to make
    // the null check after the failed call meaningful.
    mapped = nullptr;
    EXPECT_FALSE(QKGfxRegionCopyWithTransform(square, QKGfxAffineTransformMakeRotation(45), mapped));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(mapped, nullptr);
    QKGfxRegionDestroy(square);
}

} // namespace
