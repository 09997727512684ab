// The graphic's geometry against graphic_geometry_model.py (the rules' integer arithmetic,
// run at build time over a seeded table): regular vertices, the rectangle of point lists
// with line size, caps, joins, miter limits, arrows and markers, its inner rectangle, and
// resizes from the snapshot. Then the hit test, run closing, gradient rescaling and the
// 16-bit limits.
#include "objects/object_test_support.h"

#include "controls/graphic.h"
#include "controls/graphic_edit_tool.h"
#include "controls/graphic_gradient.h"
#include "runtime/globals.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

struct RegularRow {
    int x, y, w, h, sides, angle;
    Points vertices;
};

struct OuterRow {
    int style, line, cap, join;
    double miter;
    int start, end, arrow, marker_line;
    Points markers, points;
    int rect[4], inner[4];
};

struct ResizeRow {
    int style, line, cap, join;
    double miter;
    int start, end, arrow, marker_line;
    Points points;
    int new_rect[4];
    Points moved;
};

#include "graphic_geometry_model.inc"

std::vector<QKPoint> ToPoints(const Points &list) {
    std::vector<QKPoint> out;
    for (const auto &p : list)
        out.push_back({int16_t(p.first), int16_t(p.second)});
    return out;
}

Points Of(const QKPoint *p, uint32_t n) {
    Points out;
    for (uint32_t i = 0; i < n; i++)
        out.emplace_back(p[i].x, p[i].y);
    return out;
}

std::vector<int> RectOf(const QKRectangle &r) {
    return {r.x, r.y, r.width, r.height};
}

template <typename Row> void Configure(QKGraphic &g, const Row &row, const Points &markers) {
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, row.style);
    g.setLineSizeProperty(ctx, row.line);
    g.setCapStyleProperty(ctx, row.cap);
    g.setJoinStyleProperty(ctx, row.join);
    g.setMiterLimitProperty(ctx, row.miter);
    g.setStartArrow(ctx, row.start != 0);
    g.setEndArrow(ctx, row.end != 0);
    g.setArrowSizeProperty(ctx, row.arrow);
    g.setMarkerLineSizeProperty(ctx, row.marker_line);
    if (!markers.empty()) {
        std::vector<QKPoint> m = ToPoints(markers);
        ASSERT_TRUE(g.setMarkerPointsProperty(ctx, uint32_t(m.size()), m.data()));
    }
    std::vector<QKPoint> p = ToPoints(row.points);
    ASSERT_TRUE(g.setPointsProperty(ctx, uint32_t(p.size()), p.data()));
}

class GraphicGeometry : public ObjectWorld {};

TEST_F(GraphicGeometry, RegularVerticesMatchTheModel) {
    for (const RegularRow &row : kRegularRows) {
        QKGraphic g;
        QKExecutionContext ctx;
        g.setPolySides(ctx, row.sides);
        g.setAngleProperty(ctx, row.angle);
        std::vector<QKPoint> out(size_t(row.sides) + 1);
        g.computeRegularPoints({int16_t(row.x), int16_t(row.y), uint16_t(row.w), uint16_t(row.h)}, out.data());
        EXPECT_EQ(Of(out.data(), uint32_t(out.size())), row.vertices)
            << row.x << "," << row.y << " " << row.w << "x" << row.h << " sides " << row.sides << " angle " << row.angle;
    }
}

TEST_F(GraphicGeometry, ThePointListsRectangleAndItsInverseMatchTheModel) {
    for (const OuterRow &row : kOuterRows) {
        QKGraphic g;
        Configure(g, row, row.markers);
        std::string trace = "style " + std::to_string(row.style) + " line " + std::to_string(row.line) + " cap " +
                            std::to_string(row.cap) + " join " + std::to_string(row.join) + " miter " +
                            std::to_string(row.miter) + " arrows " + std::to_string(row.start) +
                            std::to_string(row.end) + " size " + std::to_string(row.arrow) + " markers " +
                            std::to_string(row.markers.size());
        EXPECT_EQ(RectOf(g.getRect()), std::vector<int>(row.rect, row.rect + 4)) << trace;
        EXPECT_EQ(RectOf(g.getInnerRect(g.getRect())), std::vector<int>(row.inner, row.inner + 4)) << trace;
    }
}

TEST_F(GraphicGeometry, ResizingScalesFromTheSnapshotAsTheModelDoes) {
    for (const ResizeRow &row : kResizeRows) {
        QKGraphic g;
        Configure(g, row, {});
        g.setRect({int16_t(row.new_rect[0]), int16_t(row.new_rect[1]), uint16_t(row.new_rect[2]),
                   uint16_t(row.new_rect[3])});
        EXPECT_EQ(Of(g.getPoints(), g.getPointCount()), row.moved) << "style " << row.style << " line " << row.line;
    }
}

// The first resize makes the snapshot; later ones scale from it, so that a shape shrunk to
// nothing and grown again comes back.
TEST_F(GraphicGeometry, RepeatedResizesScaleFromTheFirstSnapshot) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicLine);
    g.setLineSizeProperty(ctx, 0);
    std::vector<QKPoint> p = {{10, 10}, {10, 110}};
    ASSERT_TRUE(g.setPointsProperty(ctx, 2, p.data()));
    QKRectangle start = g.getRect();
    g.setRect({start.x, start.y, 3, 3});
    g.setRect(start);
    EXPECT_EQ(Of(g.getPoints(), 2), (Points{{10, 10}, {10, 110}})) << "vertical and its length restored";
    // Only the height changes (a line of size 0 has no width): it stays vertical.
    g.setRect({0, 0, 0, 200});
    EXPECT_EQ(g.getPoints()[0].x, g.getPoints()[1].x) << "still vertical";
    EXPECT_EQ(g.getPoints()[1].y - g.getPoints()[0].y, 200);
    // A pure move moves the points and keeps the snapshot.
    g.setRect({50, 50, 0, 200});
    EXPECT_EQ(g.getPoints()[0].x, 50);
    EXPECT_TRUE(g.hasResizeSnapshot());
    // Setting the points drops it.
    ASSERT_TRUE(g.setPointsProperty(ctx, 2, p.data()));
    EXPECT_FALSE(g.hasResizeSnapshot());
}

TEST_F(GraphicGeometry, TheSpecifiedCornerCases) {
    QKExecutionContext ctx;
    // A line of line size 5 with an end arrow of size 3 grows by 11 on every side.
    QKGraphic line;
    line.setStyleProperty(ctx, kQKGraphicLine);
    line.setLineSizeProperty(ctx, 5);
    line.setEndArrow(ctx, true);
    std::vector<QKPoint> p = {{100, 100}, {200, 150}};
    ASSERT_TRUE(line.setPointsProperty(ctx, 2, p.data()));
    EXPECT_EQ(RectOf(line.getRect()), (std::vector<int>{89, 89, 122, 72}));
    // Regular 4 sides at {0, 0, 100, 100}.
    QKGraphic regular;
    regular.setRect({0, 0, 100, 100});
    regular.setStyleProperty(ctx, kQKGraphicRegular);
    uint16_t n = 0;
    const QKPoint *v = regular.getRegularPoints(n);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Of(v, n), (Points{{99, 50}, {50, 99}, {1, 50}, {50, 1}, {99, 50}}));
    // The cache lives until a change that moves it.
    regular.setAngleProperty(ctx, 90);
    EXPECT_EQ(regular.getComputedCount(), 0);
}

TEST_F(GraphicGeometry, HitsByStyle) {
    struct Case {
        const char *what;
        int32_t style;
        bool filled;
        QKRectangle rect;
        int16_t px, py;
        bool hits;
    } cases[] = {
        {"middle of an unfilled rectangle", kQKGraphicRectangle, false, {0, 0, 100, 100}, 50, 50, false},
        {"on its edge", kQKGraphicRectangle, false, {0, 0, 100, 100}, 0, 50, true},
        {"just inside the edge's width", kQKGraphicRectangle, false, {0, 0, 100, 100}, 99, 50, true},
        {"one in from it", kQKGraphicRectangle, false, {0, 0, 100, 100}, 1, 50, false},
        {"middle of a filled rectangle", kQKGraphicRectangle, true, {0, 0, 100, 100}, 50, 50, true},
        {"an oval 4 wide anywhere", kQKGraphicOval, false, {0, 0, 4, 50}, 1, 25, true},
        {"inside an unfilled oval", kQKGraphicOval, false, {0, 0, 100, 100}, 50, 50, false},
        {"on an oval's ring", kQKGraphicOval, false, {0, 0, 100, 100}, 50, 1, true},
        {"a corner outside the oval", kQKGraphicOval, false, {0, 0, 100, 100}, 2, 2, false},
        {"inside a filled oval", kQKGraphicOval, true, {0, 0, 100, 100}, 50, 50, true},
        {"outside the rectangle", kQKGraphicRectangle, true, {0, 0, 100, 100}, 150, 50, false},
    };
    for (const Case &c : cases) {
        QKGraphic g;
        QKExecutionContext ctx;
        g.setRect(c.rect);
        g.setStyleProperty(ctx, c.style);
        g.setFilled(ctx, c.filled);
        EXPECT_EQ(g.hitsRect({c.px, c.py, 1, 1}), c.hits) << c.what;
    }
    // A probe wider than 2 pixels that meets the rectangle always hits.
    QKGraphic g;
    g.setRect({0, 0, 100, 100});
    EXPECT_TRUE(g.hitsRect({40, 40, 5, 5}));
    // A line hits near its segment, not beside it, and never across a break.
    QKGraphic line;
    QKExecutionContext ctx;
    line.setStyleProperty(ctx, kQKGraphicLine);
    std::vector<QKPoint> p = {{0, 0}, {100, 0}, {kQKGraphicBreak, kQKGraphicBreak}, {0, 100}, {100, 100}};
    ASSERT_TRUE(line.setPointsProperty(ctx, uint32_t(p.size()), p.data()));
    EXPECT_TRUE(line.hitsRect({50, 1, 1, 1}));
    EXPECT_FALSE(line.hitsRect({50, 5, 1, 1}));
    EXPECT_FALSE(line.hitsRect({50, 50, 1, 1})) << "the break joins nothing";
}

TEST_F(GraphicGeometry, FillingClosesEachOpenRunAndKeepsATrailingBreak) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicPolygon);
    std::vector<QKPoint> p = {{0, 0}, {10, 0}, {10, 10}, {kQKGraphicBreak, kQKGraphicBreak},
                              {20, 20}, {30, 20}, {20, 20}, {kQKGraphicBreak, kQKGraphicBreak}};
    ASSERT_TRUE(g.setPointsProperty(ctx, uint32_t(p.size()), p.data()));
    g.setFilled(ctx, true);
    EXPECT_EQ(Of(g.getPoints(), g.getPointCount()),
              (Points{{0, 0}, {10, 0}, {10, 10}, {0, 0}, {kQKGraphicBreak, kQKGraphicBreak}, {20, 20}, {30, 20},
                      {20, 20}, {kQKGraphicBreak, kQKGraphicBreak}}));
    // A curve is never closed.
    QKGraphic curve;
    curve.setStyleProperty(ctx, kQKGraphicCurve);
    curve.setFilled(ctx, true);
    ASSERT_TRUE(curve.setPointsProperty(ctx, 3, p.data()));
    EXPECT_EQ(curve.getPointCount(), 3);
}

TEST_F(GraphicGeometry, ListsPastSixteenBitCountsAreRefusedAndChangeNothing) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicPolygon);
    std::vector<QKPoint> small = {{1, 1}, {5, 1}};
    ASSERT_TRUE(g.setPointsProperty(ctx, 2, small.data()));
    std::vector<QKPoint> big(65536, QKPoint{3, 3});
    EXPECT_FALSE(g.setPointsProperty(ctx, uint32_t(big.size()), big.data()));
    EXPECT_EQ(g.getPointCount(), 2);
    EXPECT_FALSE(g.setMarkerPointsProperty(ctx, uint32_t(big.size()), big.data()));
    EXPECT_EQ(g.getMarkerCount(), 0);
    std::vector<int32_t> dashes(65536, 1);
    EXPECT_FALSE(g.setDashesProperty(ctx, uint32_t(dashes.size()), dashes.data()));
    EXPECT_EQ(g.getDashCount(), 0);
    // 65535 open points of a filled polygon would need a closing point more.
    g.setFilled(ctx, true);
    ASSERT_EQ(g.getPointCount(), 3) << "closed";
    std::vector<QKPoint> full(65535);
    for (size_t i = 0; i < full.size(); i++)
        full[i] = {int16_t(i % 1000), int16_t(i / 1000)};
    EXPECT_FALSE(g.setPointsProperty(ctx, uint32_t(full.size()), full.data()));
    EXPECT_EQ(g.getPointCount(), 3);
    // 65535 sides would make 65536 vertices.
    g.setPolySides(ctx, 65535);
    EXPECT_EQ(g.getSides(), kQKGraphicMaxSides);
}

// Products of 16-bit values saturate instead of wrapping.
TEST_F(GraphicGeometry, LargeShapesSaturate) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicLine);
    g.setLineSizeProperty(ctx, 65535);
    g.setArrowSizeProperty(ctx, 65535);
    EXPECT_EQ(g.getArrowLength(), 65535);
    g.setLineSizeProperty(ctx, 1);
    g.setArrowSizeProperty(ctx, 3);
    std::vector<QKPoint> p = {{-32000, -32000}, {32000, 32000}};
    ASSERT_TRUE(g.setPointsProperty(ctx, 2, p.data()));
    g.setRect({-32768, -32768, 65535, 65535});
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_GE(g.getPoints()[i].x, -32768);
        EXPECT_LE(g.getPoints()[i].x, 32767);
    }
    EXPECT_LT(g.getPoints()[0].x, g.getPoints()[1].x) << "the order survives the scaling";
}

TEST_F(GraphicGeometry, GradientsMoveAndRescaleWithTheShape) {
    QKGraphic g;
    g.setRect({0, 0, 100, 100});
    QKExecutionContext ctx;
    QKNameRef key = Name("type");
    QKExecValue v = {};
    v.stringref = Str("linear");
    v.kind = kQKExecValueKindString;
    ASSERT_TRUE(g.setGradient(ctx, false, key, v));
    QKValueRelease(v.stringref);
    QKValueRelease(key);
    const QKGradientFill *f = g.getFillGradient();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->origin.x, 50);
    EXPECT_EQ(f->primary.x, 87);
    EXPECT_EQ(f->secondary.y, 87);
    g.setRect({10, 20, 100, 100});
    EXPECT_EQ(f->origin.x, 60);
    EXPECT_EQ(f->origin.y, 70);
    // A resize scales them about the inner rectangle (the line size's allowance inside).
    g.setRect({10, 20, 202, 52});
    QKRectangle inner = g.getInnerRect(g.getRect());
    EXPECT_EQ(f->origin.x, inner.x + (60 - 11) * inner.width / 98);
    EXPECT_EQ(f->origin.y, inner.y + (70 - 21) * inner.height / 98);
    // Back to the first size: back to the first points, from the remembered geometry.
    g.setRect({10, 20, 100, 100});
    EXPECT_EQ(f->origin.x, 60);
    EXPECT_EQ(f->primary.x, 97);
}

TEST_F(GraphicGeometry, EditToolsGrabDragAndSurviveARemovedGradient) {
    QKGraphic g;
    g.setRect({0, 0, 200, 200});
    QKExecutionContext ctx;
    QKNameRef key = Name("from");
    QKExecValue v = {};
    v.point_value = {50, 50};
    v.kind = kQKExecValueKindPoint;
    ASSERT_TRUE(g.setGradient(ctx, false, key, v));
    QKValueRelease(key);
    QKGradientFill *f = g.getFillGradient();
    f->primary = {100, 50};
    f->secondary = {50, 100};
    ASSERT_TRUE(g.setEditMode(ctx, kQKGraphicEditFillGradient));
    QKGraphicEditTool *tool = g.getEditTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->kind(), kQKGraphicEditFillGradient);
    EXPECT_TRUE(tool->mouseMove(100, 50)) << "hovering a handle";
    EXPECT_FALSE(tool->mouseMove(150, 150));
    // Turning the primary to straight up turns the secondary with it.
    QKmodifierstate = 0;
    ASSERT_TRUE(tool->mouseDown(100, 50));
    EXPECT_TRUE(tool->mouseMove(50, 0));
    EXPECT_EQ(f->secondary.x, 100);
    EXPECT_EQ(f->secondary.y, 50);
    EXPECT_TRUE(tool->mouseUp());
    EXPECT_FALSE(tool->mouseUp());
    // Origin without Shift slides all three.
    ASSERT_TRUE(tool->mouseDown(50, 50));
    tool->mouseMove(60, 55);
    EXPECT_EQ(f->origin.x, 60);
    EXPECT_EQ(f->primary.x, 60);
    EXPECT_EQ(f->secondary.x, 110);
    tool->mouseUp();
    // A script empties the gradient mid-drag: the tool lets go instead of writing freed memory.
    ASSERT_TRUE(tool->mouseDown(60, 5));
    QKExecValue none = {};
    ASSERT_TRUE(g.setGradient(ctx, false, kQKEmptyName, none));
    EXPECT_EQ(g.getFillGradient(), nullptr);
    EXPECT_EQ(g.getEditTool(), nullptr) << "the tool went with its gradient";

    // The polygon tool moves a closed run's first and last points together.
    QKGraphic poly;
    poly.setStyleProperty(ctx, kQKGraphicPolygon);
    std::vector<QKPoint> p = {{10, 10}, {90, 10}, {50, 80}, {10, 10}};
    ASSERT_TRUE(poly.setPointsProperty(ctx, 4, p.data()));
    ASSERT_TRUE(poly.setEditMode(ctx, kQKGraphicEditPolygon));
    QKGraphicEditTool *pt = poly.getEditTool();
    ASSERT_TRUE(pt->mouseDown(11, 11));
    pt->mouseMove(21, 31);
    EXPECT_EQ(Of(poly.getPoints(), poly.getPointCount()), (Points{{20, 30}, {90, 10}, {50, 80}, {20, 30}}));
    // A script shortens the list mid-drag: the index past the count is let go.
    std::vector<QKPoint> two = {{0, 0}, {5, 5}};
    ASSERT_TRUE(poly.setPointsProperty(ctx, 2, two.data()));
    EXPECT_FALSE(pt->mouseMove(40, 40));
    EXPECT_EQ(Of(poly.getPoints(), poly.getPointCount()), (Points{{0, 0}, {5, 5}}));
}

} // namespace
