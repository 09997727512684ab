// Drawing a graphic's points with the mouse: a line's end snapped and constrained by Shift to
// the nearest of `slices` directions, a curve collecting the pointer's path up to the
// display's maximum, a polygon adding a point a press and ending on its first point or on a
// double-click release without its rubber-band point.
#include "objects/object_test_support.h"

#include "controls/graphic.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

Points Of(const QKGraphic &g) {
    Points out;
    for (uint32_t i = 0; i < g.getPointCount(); i++)
        out.emplace_back(g.getPoints()[i].x, g.getPoints()[i].y);
    return out;
}

// The Windows display's maximum.
class ManyPointsDisplay : public QKDisplay {
public:
    uint16_t getMaxPoints() override { return 3500; }
};

class GraphicMouse : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        base_display = QKdisplay;
        QKdisplay = &display;
        saved_grid = QKgrid, saved_size = QKgridsize, saved_slices = QKslices, saved_tool = QKtool;
        QKtool = 9;
    }
    void TearDown() override {
        QKgrid = saved_grid, QKgridsize = saved_size, QKslices = saved_slices, QKtool = saved_tool;
        QKmodifierstate = 0;
        QKdisplay = base_display;
        ObjectWorld::TearDown();
    }
    // A graphic of the style being created at the origin, as the graphic tool starts one.
    static void creating(QKGraphic &g, int32_t style) {
        QKExecutionContext ctx;
        g.setStyleProperty(ctx, style);
        g.setRect({0, 0, 8, 8});
        g.setState(true, kQKControlStateCreating);
    }
    ManyPointsDisplay display;
    QKDisplay *base_display = nullptr;
    bool saved_grid = false;
    uint16_t saved_size = 0, saved_slices = 0;
    uint32_t saved_tool = 0;
};

TEST_F(GraphicMouse, ShiftConstrainsALinesEndToTheNearestSlice) {
    struct Case {
        bool grid;
        uint16_t shift;
        int16_t x, y;
        Points expected;
    } cases[] = {
        {false, 1, 10, 3, {{0, 0}, {9, 3}}},
        {true, 1, 10, 3, {{0, 0}, {11, 4}}},
        {false, 0, 10, 3, {{0, 0}, {10, 3}}},
        {true, 0, 10, 3, {{0, 0}, {12, 4}}},
        {false, 1, -10, 1, {{0, 0}, {-10, 0}}},
    };
    for (const Case &c : cases) {
        QKgrid = c.grid, QKgridsize = 4, QKslices = 16;
        QKmodifierstate = c.shift;
        QKGraphic g;
        creating(g, kQKGraphicLine);
        EXPECT_TRUE(g.mouseMove(c.x, c.y));
        EXPECT_TRUE(g.getStateBits(kQKGraphicStateCreatingPoints));
        EXPECT_EQ(Of(g), c.expected) << "grid " << c.grid << " shift " << c.shift;
    }
}

TEST_F(GraphicMouse, ACurveCollectsThePointerUpToTheMaximum) {
    QKgrid = true, QKgridsize = 4;
    QKGraphic g;
    creating(g, kQKGraphicCurve);
    g.mouseMove(3, 5);
    g.mouseMove(7, 9);
    EXPECT_EQ(Of(g), (Points{{3, 5}, {7, 9}})) << "a curve's points are not snapped";
    uint16_t max = 3500;
    for (uint32_t i = 0; i < uint32_t(max) + 10; i++)
        g.mouseMove(int16_t(i % 200), int16_t(i / 200));
    EXPECT_EQ(g.getPointCount(), max);
    // The rectangle follows the points.
    EXPECT_GT(g.getRect().width, 150);
}

TEST_F(GraphicMouse, APolygonEndsOnADoubleClickWithoutItsRubberBand) {
    QKgrid = false;
    QKGraphic g;
    creating(g, kQKGraphicPolygon);
    g.mouseMove(20, 0);
    EXPECT_EQ(QKcreatinggraphic, &g);
    EXPECT_TRUE(g.mouseDown(1));
    g.mouseMove(20, 20);
    EXPECT_TRUE(g.mouseUp(1)) << "a release while creating is ignored";
    EXPECT_TRUE(g.getStateBits(kQKGraphicStateCreatingPoints));
    EXPECT_TRUE(g.mouseDown(1));
    g.mouseMove(5, 30);
    EXPECT_EQ(Of(g), (Points{{0, 0}, {20, 0}, {20, 20}, {5, 30}}));
    EXPECT_TRUE(g.mouseDoubleUp(1));
    EXPECT_FALSE(g.getStateBits(kQKGraphicStateCreatingPoints));
    EXPECT_EQ(QKcreatinggraphic, nullptr);
    EXPECT_EQ(Of(g), (Points{{0, 0}, {20, 0}, {20, 20}})) << "the rubber-band point is dropped";
}

TEST_F(GraphicMouse, APolygonEndsOnAPressAtItsFirstPoint) {
    QKgrid = false;
    QKGraphic g;
    creating(g, kQKGraphicPolygon);
    g.mouseMove(30, 0);
    g.mouseDown(1);
    g.mouseMove(30, 30);
    g.mouseDown(1);
    g.mouseMove(0, 0);
    EXPECT_TRUE(g.mouseDown(1));
    EXPECT_FALSE(g.getStateBits(kQKGraphicStateCreatingPoints));
    EXPECT_EQ(Of(g), (Points{{0, 0}, {30, 0}, {30, 30}, {0, 0}}));
}

// A script that replaces the points while a polygon is being drawn leaves a list of its own
// size: the next press adds no point past it.
TEST_F(GraphicMouse, PointsSetMidCreationBoundTheNextPress) {
    QKgrid = false;
    QKGraphic g;
    creating(g, kQKGraphicPolygon);
    g.mouseMove(20, 0);
    QKExecutionContext ctx;
    std::vector<QKPoint> two = {{1, 1}, {2, 2}};
    ASSERT_TRUE(g.setPointsProperty(ctx, 2, two.data()));
    EXPECT_TRUE(g.mouseDown(1));
    g.mouseMove(7, 7);
    EXPECT_EQ(Of(g), (Points{{1, 1}, {7, 7}}));
    EXPECT_TRUE(g.mouseDoubleUp(1));
    EXPECT_EQ(g.getPointCount(), 1);
}

} // namespace
