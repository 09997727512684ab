// What a graphic asks of the drawing context, through the call-log context: the steps in
// order (quality, opacity and ink, the layer, fill, stroke, markers, border, handles), the
// layer forced by a stroke gradient and by a fill gradient on a printing context, the
// isolated and sprite forms, dashes, arrowheads and the butt cap of non-antialiased arrows,
// runs and the one path of an antialiased fill rule.
#include "objects/object_test_support.h"
#include "support/call_log_context.h"

#include "controls/graphic.h"
#include "controls/graphic_gradient.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Also logs caps and joins.
class CapLog : public QKCallLogContext {
public:
    using QKCallLogContext::QKCallLogContext;
    void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override {
        QKCallLogContext::setLineAttributes(width, style, cap, join);
        calls.back() += " cap " + std::to_string(cap) + " join " + std::to_string(join);
    }
};

// The calls of the given kinds, in order.
std::vector<std::string> Only(const std::vector<std::string> &calls, std::initializer_list<const char *> kinds) {
    std::vector<std::string> out;
    for (const std::string &c : calls)
        for (const char *k : kinds)
            if (c.rfind(k, 0) == 0) {
                out.push_back(c);
                break;
            }
    return out;
}

bool Has(const std::vector<std::string> &calls, const std::string &prefix) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
}

class GraphicDrawing : public ObjectWorld {
protected:
    static void setKey(QKGraphic &g, bool stroke, const char *key, const char *value) {
        QKExecutionContext ctx;
        QKNameRef name = Name(key);
        QKExecValue v = {};
        v.stringref = Str(value);
        v.kind = kQKExecValueKindString;
        EXPECT_TRUE(g.setGradient(ctx, stroke, name, v));
        QKValueRelease(v.stringref);
        QKValueRelease(name);
    }
    static void points(QKGraphic &g, std::vector<QKPoint> p) {
        QKExecutionContext ctx;
        ASSERT_TRUE(g.setPointsProperty(ctx, uint32_t(p.size()), p.data()));
    }
};

TEST_F(GraphicDrawing, AFilledRectangleRunsTheStepsInOrder) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setRect({10, 10, 50, 30});
    g.setFilled(ctx, true);
    g.setLineSizeProperty(ctx, 2);
    CapLog dc;
    g.draw(dc, g.getRect());
    std::vector<std::string> steps =
        Only(dc.calls, {"quality", "opacity", "ink", "beginLayer", "endLayer", "lineAttributes", "fillRect", "rect",
                        "miterLimit"});
    std::vector<std::string> expected = {
        "quality 1",
        "opacity 255",
        "ink 3",
        "beginLayer",
        "lineAttributes 2 0 cap 1 join 2",
        "fillRect 10 10 50 30 #c0c0c0 inside",
        "lineAttributes 0 0 cap 1 join 2",
        "lineAttributes 2 0 cap 1 join 1",
        "miterLimit 10",
        "rect 10 10 50 30 #000000 w2 solid",
        "lineAttributes 0 0 cap 1 join 2",
        "quality 0",
        "endLayer",
        "quality 0",
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(GraphicDrawing, GradientsForceTheLayerAsTheContextNeeds) {
    struct Case {
        const char *what;
        bool fill, stroke;
        uint32_t type;
        bool forced;
    } cases[] = {
        {"no gradient", false, false, kQKDrawingContextGraphics, false},
        {"a stroke gradient", false, true, kQKDrawingContextGraphics, true},
        {"a fill gradient on screen", true, false, kQKDrawingContextGraphics, false},
        {"a fill gradient when printing", true, false, kQKDrawingContextPrinting, true},
    };
    for (const Case &c : cases) {
        QKGraphic g;
        QKExecutionContext ctx;
        g.setRect({0, 0, 40, 40});
        g.setFilled(ctx, true);
        if (c.fill)
            setKey(g, false, "type", "radial");
        if (c.stroke)
            setKey(g, true, "type", "linear");
        CapLog dc(c.type);
        g.draw(dc, g.getRect());
        EXPECT_EQ(Has(dc.calls, "beginLayer force"), c.forced) << c.what;
        // The gradient is set around its own part and cleared after it.
        std::vector<std::string> gradients = Only(dc.calls, {"gradient"});
        size_t expected = (c.fill ? 2 : 0) + (c.stroke ? 2 : 0);
        EXPECT_EQ(gradients.size(), expected) << c.what;
    }
}

TEST_F(GraphicDrawing, IsolatedAndSpriteLeaveTheirPartsOut) {
    QKGraphic g;
    g.setRect({0, 0, 40, 40});
    g.setState(true, kQKObjectStateSelected);
    CapLog isolated, sprite;
    g.drawGraphic(isolated, g.getRect(), true, false);
    g.drawGraphic(sprite, g.getRect(), false, true);
    EXPECT_FALSE(Has(isolated.calls, "beginLayer"));
    EXPECT_FALSE(Has(isolated.calls, "endLayer"));
    EXPECT_FALSE(Has(isolated.calls, "opacity"));
    EXPECT_TRUE(Has(isolated.calls, "rect 0 0 40 40"));
    EXPECT_TRUE(Has(sprite.calls, "beginLayer"));
    // The caller applies opacity and ink to a sprite (the handles set their own later).
    auto layer = std::find(sprite.calls.begin(), sprite.calls.end(), "beginLayer");
    ASSERT_NE(layer, sprite.calls.end());
    std::vector<std::string> before(sprite.calls.begin(), layer);
    EXPECT_FALSE(Has(before, "opacity"));
    EXPECT_FALSE(Has(before, "ink"));
    // Handles only when not isolated.
    EXPECT_GT(sprite.calls.size(), isolated.calls.size());
}

TEST_F(GraphicDrawing, LinesTakeDashesArrowsAndTheirCaps) {
    for (bool antialiased : {true, false}) {
        QKGraphic g;
        QKExecutionContext ctx;
        g.setStyleProperty(ctx, kQKGraphicLine);
        g.setAntialiased(ctx, antialiased);
        g.setEndArrow(ctx, true);
        g.setLineSizeProperty(ctx, 8);
        int32_t dashes[] = {4, 2};
        ASSERT_TRUE(g.setDashesProperty(ctx, 2, dashes));
        points(g, {{0, 0}, {100, 0}});
        CapLog dc;
        g.draw(dc, g.getRect());
        std::vector<std::string> strokes = Only(dc.calls, {"dashes", "lineAttributes 8", "lines", "polygon"});
        ASSERT_EQ(strokes.size(), 4u) << antialiased;
        EXPECT_EQ(strokes[0], "dashes 0 4 2");
        // Round caps (2) plus 8 for the end arrow; butt without the arrow bits when jagged.
        EXPECT_EQ(strokes[1], antialiased ? "lineAttributes 8 1 cap 10 join 0" : "lineAttributes 8 1 cap 1 join 0");
        EXPECT_EQ(strokes[2].substr(0, 5), "lines");
        // The arrow reaches ((3 + 8) x 8) / 8 + 3 + 2 = 16 beyond the end, its back corners
        // at 135 degrees: trunc(16 cos 135) = -11.
        EXPECT_NE(strokes[3].find("116,0"), std::string::npos) << strokes[3];
        EXPECT_NE(strokes[3].find("89,11"), std::string::npos) << strokes[3];
        EXPECT_NE(strokes[3].find("89,-11"), std::string::npos) << strokes[3];
    }
}

TEST_F(GraphicDrawing, FillRulesFillOnePathWhenAntialiasedAndRunsOtherwise) {
    struct Case {
        bool antialiased;
        uint32_t rule;
        const char *expect;
        size_t polygons;
    } cases[] = {
        // Every point of the closed runs, the unfillable flat one included.
        {true, kQKGraphicFillEvenOdd, "fillPath 12 evenOdd", 0},
        {true, kQKGraphicFillNonZero, "fillPath 12", 0},
        {true, kQKGraphicFillNone, nullptr, 2},
        {false, kQKGraphicFillEvenOdd, nullptr, 2},
    };
    for (const Case &c : cases) {
        QKGraphic g;
        QKExecutionContext ctx;
        g.setStyleProperty(ctx, kQKGraphicPolygon);
        g.setAntialiased(ctx, c.antialiased);
        g.setFillRule(c.rule);
        g.setFilled(ctx, true);
        g.setLineSizeProperty(ctx, 0);
        // Two triangles and a flat run that is never filled.
        points(g, {{0, 0}, {50, 0}, {0, 50}, {kQKGraphicBreak, kQKGraphicBreak}, {60, 60}, {90, 60}, {60, 90},
                   {kQKGraphicBreak, kQKGraphicBreak}, {5, 5}, {5, 9}, {5, 30}});
        CapLog dc;
        g.draw(dc, g.getRect());
        if (c.expect != nullptr)
            EXPECT_EQ(Only(dc.calls, {"fillPath"}), std::vector<std::string>{c.expect});
        else
            EXPECT_FALSE(Has(dc.calls, "fillPath"));
        EXPECT_EQ(Only(dc.calls, {"polygon"}).size(), c.polygons);
    }
}

TEST_F(GraphicDrawing, MarkersFollowEveryPoint) {
    QKGraphic g;
    QKExecutionContext ctx;
    g.setStyleProperty(ctx, kQKGraphicPolygon);
    points(g, {{10, 10}, {40, 10}, {kQKGraphicBreak, kQKGraphicBreak}, {40, 40}});
    std::vector<QKPoint> marker = {{-2, -2}, {2, 2}};
    ASSERT_TRUE(g.setMarkerPointsProperty(ctx, 2, marker.data()));
    g.setLineSizeProperty(ctx, 0);
    CapLog dc;
    g.draw(dc, g.getRect());
    std::vector<std::string> lines = Only(dc.calls, {"lines"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("8,8 12,12"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("38,8 42,12"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("38,38 42,42"), std::string::npos) << lines[2];
    EXPECT_EQ(g.getMarkerPoints()[0].x, -2) << "the markers stay where they were";
}

} // namespace
