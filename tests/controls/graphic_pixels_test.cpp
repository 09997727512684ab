// A graphic's pixels through the engine's graphics context against cairo drawing the same
// geometry with the same attributes on the same surface: a stroked polyline with round
// joins and caps, a filled polygon with its outline, a line with its arrowhead, a
// regular polygon and an evenodd fill of two runs. Channels may differ by a small
// tolerance.
#include "objects/object_test_support.h"

#include "controls/graphic.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Test points stay at or below 110 and the arrow tip at 97, so the ink fits inside the 120 pixel
// side. A row is 120 x 4 = 480 bytes, the stride both drawing calls are given.
constexpr uint32_t kSide = 120;
// Antialiased edges may differ by a few levels (the context's rasteriser places a thin
// horizontal stroke about 1/30 pixel from cairo's); a misplaced edge differs by a half or
// more of the colour's range.
constexpr int kTolerance = 12;

// Rows run top to bottom, the pixel at x, y being words[y * kSide + x]. Both sides start from
// opaque white, so partly covered edges blend with the same background and an untouched pixel
// still equals 0xFFFFFFFF.
struct Pixels {
    std::vector<uint32_t> words = std::vector<uint32_t>(size_t(kSide) * kSide, 0xFFFFFFFF);
};

Pixels Engine(QKGraphic &g) {
    Pixels out;
    QKGfxInitialize();
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(kSide, kSide, kSide * 4, out.words.data(), true, gfx));
    {
        // The context draws straight into out.words. The inner block ends dc's life before gfx,
        // which it was built on, is released.
        QKGraphicsContext dc(gfx);
        g.drawGraphic(dc, g.getRect(), true, false);
    }
    QKGfxContextRelease(gfx);
    return out;
}

// The surface borrows out.words rather than copying it, so the vector must not be resized while
// the surface lives. The flush completes any pending drawing into that memory before the words are
// read.
Pixels Cairo(const std::function<void(cairo_t *)> &draw) {
    Pixels out;
    cairo_surface_t *surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(out.words.data()),
                                                                   CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
    cairo_t *cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return out;
}

// The largest channel difference, and how many pixels differ at all.
int Compare(const Pixels &a, const Pixels &b, int &r_differing) {
    int worst = 0;
    r_differing = 0;
    for (size_t i = 0; i < a.words.size(); i++) {
        if (a.words[i] == b.words[i])
            continue;
        r_differing++;
        // Alpha is compared as well as the three colours. The bytes become signed ints before
        // subtracting, so the order of the images doesn't matter: 0xFF808080 against 0xFF8A8080
        // gives 138 - 128 = 10, within the tolerance.
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int(a.words[i] >> shift & 255) - int(b.words[i] >> shift & 255)));
    }
    return worst;
}

// The box of the differing pixels, for the failure message.
std::string Where(const Pixels &a, const Pixels &b) {
    // The limits start inverted so the first differing pixel sets all four. Equal images leave
    // them as they are and read "120,120 to -1,-1".
    int x0 = kSide, y0 = kSide, x1 = -1, y1 = -1;
    for (uint32_t y = 0; y < kSide; y++)
        for (uint32_t x = 0; x < kSide; x++)
            if (a.words[y * kSide + x] != b.words[y * kSide + x])
                x0 = std::min<int>(x0, x), y0 = std::min<int>(y0, y), x1 = std::max<int>(x1, x), y1 = std::max<int>(y1, y);
    return " in " + std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," + std::to_string(y1);
}

// Counts faintly tinted edge pixels as well as solid ones, since it tests only for a word other
// than white.
int Ink(const Pixels &p) {
    int n = 0;
    for (uint32_t w : p.words)
        n += w != 0xFFFFFFFF;
    return n;
}

class GraphicPixels : public ObjectWorld {
protected:
    // The expected drawings use slot 0 for strokes and the arrowhead, slot 1 for fills. The 16-bit
    // 0x8080 is the 8-bit 0x80 repeated, matching the 128 / 255.0 given to cairo.
    static void colors(QKGraphic &g) {
        g.setColorSlot(0, QKColor{0xFF000080, 0, 0, 0x8080, 0}, nullptr);
        g.setColorSlot(1, QKColor{0xFFFF8000, 0xFFFF, 0x8080, 0, 0}, nullptr);
    }
    // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
    static void points(QKGraphic &g, std::vector<QKPoint> p) {
        QKExecutionContext ctx;
        ASSERT_TRUE(g.setPointsProperty(ctx, uint32_t(p.size()), p.data()));
    }
    // Break points split the list into separate runs. The offset matters beyond the tolerance: a
    // fill's left edge at 10.5 covers half of pixel column 10, at 10.25 three quarters of it.
    static void path(cairo_t *cr, const std::vector<QKPoint> &p, double offset, bool close) {
        for (size_t i = 0; i < p.size(); i++) {
            if (QKGraphicIsBreak(p[i]))
                continue;
            // The test for index 0 comes first so that p[i - 1] is never read before the start;
            // the closing test below guards p[i + 1] at the end in the same way.
            bool first = i == 0 || QKGraphicIsBreak(p[i - 1]);
            first ? cairo_move_to(cr, p[i].x + offset, p[i].y + offset) : cairo_line_to(cr, p[i].x + offset, p[i].y + offset);
            if (close && (i + 1 == p.size() || QKGraphicIsBreak(p[i + 1])))
                cairo_close_path(cr);
        }
    }
    void expectClose(const Pixels &ours, const Pixels &theirs, const char *what) {
        int differing = 0;
        int worst = Compare(ours, theirs, differing);
        EXPECT_LE(worst, kTolerance) << what << ": " << differing << " pixels differ" << Where(ours, theirs);
        // Two blank canvases would agree perfectly, so the engine's image must also hold more than
        // 50 inked pixels.
        EXPECT_GT(Ink(ours), 50) << what << ": something was drawn";
    }
};

// The graphic's cap and join are left unset, so this also pins a new curve's defaults as round.
TEST_F(GraphicPixels, AStrokedCurveWithRoundJoinsAndCaps) {
    QKGraphic g;
    QKExecutionContext ctx;
    colors(g);
    g.setStyleProperty(ctx, kQKGraphicCurve);
    g.setLineSizeProperty(ctx, 5);
    std::vector<QKPoint> p = {{10, 10}, {60, 30}, {100, 100}, {20, 90}};
    points(g, p);
    Pixels theirs = Cairo([&](cairo_t *cr) {
        cairo_set_line_width(cr, 5);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_source_rgb(cr, 0, 0, 128 / 255.0);
        path(cr, p, 0.5, false);
        cairo_stroke(cr);
    });
    expectClose(Engine(g), theirs, "curve");
}

TEST_F(GraphicPixels, AFilledPolygonAndItsOutline) {
    QKGraphic g;
    QKExecutionContext ctx;
    colors(g);
    g.setStyleProperty(ctx, kQKGraphicPolygon);
    g.setFilled(ctx, true);
    g.setJoinStyleProperty(ctx, kQKGraphicJoinBevel);
    std::vector<QKPoint> p = {{10, 10}, {100, 20}, {60, 100}, {10, 10}};
    points(g, p);
    Pixels theirs = Cairo([&](cairo_t *cr) {
        // The fill goes first and the outline over it; the other way round, orange would cover the
        // inner half of the outline.
        cairo_set_source_rgb(cr, 1, 128 / 255.0, 0);
        path(cr, p, 0.25, true);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        cairo_set_source_rgb(cr, 0, 0, 128 / 255.0);
        path(cr, p, 0.5, true);
        cairo_stroke(cr);
    });
    expectClose(Engine(g), theirs, "polygon");
}

// Dashes are the context's to render (the call-log test checks the graphic hands them on).
TEST_F(GraphicPixels, ALineWithItsArrowhead) {
    QKGraphic g;
    QKExecutionContext ctx;
    colors(g);
    g.setStyleProperty(ctx, kQKGraphicLine);
    g.setLineSizeProperty(ctx, 2);
    // A round cap would carry the 2 pixel line one pixel further left at its start. With the 0.5
    // offset the line spans y 59.5 to 61.5: row 60 solid, rows 59 and 61 half covered.
    g.setCapStyleProperty(ctx, kQKGraphicCapButt);
    g.setEndArrow(ctx, true);
    std::vector<QKPoint> p = {{10, 60}, {90, 60}};
    points(g, p);
    Pixels theirs = Cairo([&](cairo_t *cr) {
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_source_rgb(cr, 0, 0, 128 / 255.0);
        path(cr, p, 0.5, false);
        cairo_stroke(cr);
        // The arrow reaches ((3 + 8) x 2) / 8 + 5 = 7 beyond the end; back corners at
        // trunc(7 cos 135) = -4, trunc(7 sin 135) = 4.
        std::vector<QKPoint> tri = {{97, 60}, {86, 64}, {86, 56}};
        // The source colour is still the stroke's, so the head is expected in slot 0's colour,
        // filled and without an outline.
        path(cr, tri, 0.25, true);
        cairo_fill(cr);
    });
    expectClose(Engine(g), theirs, "line");
}

TEST_F(GraphicPixels, ARegularPolygonStrokesItsCachedVertices) {
    QKGraphic g;
    QKExecutionContext ctx;
    colors(g);
    g.setRect({10, 10, 100, 80});
    g.setStyleProperty(ctx, kQKGraphicRegular);
    g.setPolySides(ctx, 5);
    g.setLineSizeProperty(ctx, 3);
    std::vector<QKPoint> v(6);
    // Insetting by 1 leaves room for the 3 pixel stroke: a vertex at x = 11 is centred on 11.5 and
    // its ink starts at 10, the rectangle's left edge.
    QKRectangle r = QKRectangleInset(g.getRect(), 1);
    // The expected vertices come from the graphic itself, so the comparison checks how they are
    // stroked, not where they lie. Five sides get six slots; the path takes the first five and
    // closing it supplies the last edge.
    g.computeRegularPoints(r, v.data());
    Pixels theirs = Cairo([&](cairo_t *cr) {
        cairo_set_line_width(cr, 3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_source_rgb(cr, 0, 0, 128 / 255.0);
        path(cr, std::vector<QKPoint>(v.begin(), v.end() - 1), 0.5, true);
        cairo_stroke(cr);
    });
    expectClose(Engine(g), theirs, "regular");
}

TEST_F(GraphicPixels, AnEvenOddFillOfTwoRunsLeavesTheOverlapOpen) {
    QKGraphic g;
    QKExecutionContext ctx;
    colors(g);
    g.setStyleProperty(ctx, kQKGraphicPolygon);
    // With no outline, the fill's own edges are what gets compared.
    g.setLineSizeProperty(ctx, 0);
    g.setFillRuleProperty(ctx, kQKGraphicFillEvenOdd);
    g.setFilled(ctx, true);
    // Two squares, 10 to 80 and 40 to 110, overlap from 40 to 80. Both run in the same direction,
    // so a winding fill would paint the overlap; evenodd counts two crossings there and leaves it
    // open.
    std::vector<QKPoint> p = {{10, 10}, {80, 10}, {80, 80}, {10, 80}, {10, 10}, {kQKGraphicBreak, kQKGraphicBreak},
                              {40, 40}, {110, 40}, {110, 110}, {40, 110}, {40, 40}};
    points(g, p);
    Pixels ours = Engine(g);
    // The point 60,60 lies in both squares, while 20,20 below lies in the first alone and must be
    // painted.
    EXPECT_EQ(ours.words[size_t(60) * kSide + 60], 0xFFFFFFFFu) << "the overlap stays open";
    EXPECT_NE(ours.words[size_t(20) * kSide + 20], 0xFFFFFFFFu);
    Pixels theirs = Cairo([&](cairo_t *cr) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_source_rgb(cr, 1, 128 / 255.0, 0);
        path(cr, p, 0.5, true);
        cairo_fill(cr);
    });
    expectClose(ours, theirs, "evenodd");
}

} // namespace
