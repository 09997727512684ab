// The canvas: matrix operations, the clip stack (replace, intersect, restore, replay) and
// path drawing under both, against cairo doing the same clip and fill.
#include "canvas_test_support.h"

#include <cmath>
#include <vector>

namespace {

using Canvas = RasterTestCanvas;

// Each test draws through a small canvas and compares the result with numbers worked out by hand,
// with a bitmap built pixel by pixel, or with cairo drawing the same thing. The tables of cases
// run every row on a fresh canvas, so no matrix or clip leaks from one row to the next. Matrix
// calls act on what is drawn or clipped after them, whereas the device clips take pixel
// coordinates and ignore the matrix. Where cairo is the reference, its context must be finished
// before the two bitmaps are compared.
QKRasterPaint Solid(uint32_t color, bool antialias = true) { return RasterSolid(color, antialias); }

// Every pixel inside the rectangle is inside, every other outside.
QKRasterBitmap Expected(uint32_t w, uint32_t h, uint32_t outside, uint32_t inside, const QKRasterIRect &r) {
    // Rectangles are half open: right and bottom are the first column and row left out. The loops
    // clamp to the bitmap, so a rectangle may reach past it, and an empty one leaves the whole
    // picture in the outside colour.
    QKRasterBitmap b = RasterMakeBitmap(w, h, outside);
    for (int32_t y = std::max(r.top, 0); y < std::min<int32_t>(r.bottom, int32_t(h)); y++)
        for (int32_t x = std::max(r.left, 0); x < std::min<int32_t>(r.right, int32_t(w)); x++)
            RasterWord(b, uint32_t(x), uint32_t(y)) = inside;
    return b;
}

void MapPoint(const QKRasterMatrix &m, double x, double y, double &rx, double &ry) {
    QKRasterMatrixMapPoint(m, x, y, rx, ry);
}

TEST(RasterCanvas, MatrixOperationsApplyTheNewTransformFirst) {
    struct Case {
        const char *name;
        void (*apply)(QKRasterCanvas &);
        // The point (x, y) goes in and (ex, ey) is expected out. With translate(10, 20) then
        // scale(2, 3), the point (1, 1) is scaled to (2, 3) and then moved to (12, 23). In the
        // other order it is moved to (11, 21) first and scaled to (22, 63).
        double x, y, ex, ey;
    } cases[] = {
        {"translate then scale", [](QKRasterCanvas &c) { c.translate(10, 20); c.scale(2, 3); }, 1, 1, 12, 23},
        {"scale then translate", [](QKRasterCanvas &c) { c.scale(2, 3); c.translate(10, 20); }, 1, 1, 22, 63},
        {"rotate 90 (y down)", [](QKRasterCanvas &c) { c.rotate(90); }, 1, 0, 0, 1},
        {"translate, rotate 180", [](QKRasterCanvas &c) { c.translate(5, 5); c.rotate(180); }, 1, 2, 4, 3},
        {"set replaces", [](QKRasterCanvas &c) {
             c.translate(100, 100);
             QKRasterMatrix m = RasterAffine(1, 0, 3, 0, 1, 4);
             c.setMatrix(m);
         }, 1, 1, 4, 5},
        {"reset", [](QKRasterCanvas &c) { c.scale(9, 9); c.resetMatrix(); }, 7, 8, 7, 8},
        {"concat skew", [](QKRasterCanvas &c) { c.translate(1, 0); c.concat(RasterAffine(1, 2, 0, 0, 1, 0)); }, 1, 1, 4, 1},
    };
    for (const Case &k : cases) {
        Canvas c(4, 4);
        k.apply(*c.canvas);
        double x, y;
        MapPoint(c->totalMatrix(), k.x, k.y, x, y);
        // The tolerance is for the rotations, whose sines and cosines need not come out as exact
        // whole numbers.
        EXPECT_NEAR(x, k.ex, 1e-5) << k.name;
        EXPECT_NEAR(y, k.ey, 1e-5) << k.name;
    }
}

TEST(RasterCanvas, RestoreBringsBackMatrixAndClipAndStopsAtTheBase) {
    Canvas c(20, 20);
    // Nothing has been saved yet, so restore must report failure rather than drop the base state.
    EXPECT_FALSE(c->restore());
    // This translation comes before the first save and so belongs to the base: both restores must
    // leave it in place.
    c->translate(3, 3);
    ASSERT_TRUE(c->save());
    c->scale(2, 2);
    ASSERT_TRUE(c->clipDeviceRect({2, 2, 6, 6}, kQKRasterClipIntersect));
    ASSERT_TRUE(c->save());
    // The new rectangle does not touch {2, 2, 6, 6}, so an intersect here would leave nothing.
    // Bounds of 10 to 12 show that replace ignored the clip set before it.
    ASSERT_TRUE(c->clipDeviceRect({10, 10, 12, 12}, kQKRasterClipReplace));
    EXPECT_EQ(c->saveCount(), 2u);
    QKRasterIRect b = c->deviceClipBounds();
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.right, 12);
    ASSERT_TRUE(c->restore());
    b = c->deviceClipBounds();
    EXPECT_EQ(b.left, 2);
    EXPECT_EQ(b.bottom, 6);
    ASSERT_TRUE(c->restore());
    b = c->deviceClipBounds();
    EXPECT_EQ(b.right, 20);
    EXPECT_EQ(b.bottom, 20);
    double x, y;
    // Only the base translation is left, giving 1 + 3 = 4. If the scale had survived, the result
    // would be 2 * 1 + 3 = 5.
    MapPoint(c->totalMatrix(), 1, 1, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(c->saveCount(), 0u);
}

// Clip sequences, then a fill of the whole canvas: only the clip in force is painted.
TEST(RasterCanvas, ReplaceAndIntersectGiveTheClipInForce) {
    struct Step {
        QKRasterIRect rect;
        QKRasterClipOp op;
        // When set, a save is made before this step's clip, so that a later restore can undo the
        // clip.
        bool save;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        // Restores made after all the steps; it must not exceed the number of steps that save.
        int restores;
        // The clip in device pixels, already cut to the 16 by 16 canvas: {-5, -5, 3, 30} becomes
        // {0, 0, 3, 16}. An empty rectangle means that nothing may be painted.
        QKRasterIRect expected;
    } cases[] = {
        {"intersect two", {{{2, 2, 12, 12}, kQKRasterClipIntersect, false}, {{6, 0, 16, 8}, kQKRasterClipIntersect, false}}, 0, {6, 2, 12, 8}},
        {"replace after intersect", {{{2, 2, 12, 12}, kQKRasterClipIntersect, false}, {{6, 0, 16, 8}, kQKRasterClipIntersect, false}, {{0, 10, 4, 16}, kQKRasterClipReplace, false}}, 0, {0, 10, 4, 16}},
        {"replace at a level, intersect after", {{{2, 2, 12, 12}, kQKRasterClipIntersect, false}, {{0, 0, 8, 8}, kQKRasterClipReplace, true}, {{4, 4, 20, 20}, kQKRasterClipIntersect, false}}, 0, {4, 4, 8, 8}},
        {"restore undoes the replace", {{{2, 2, 12, 12}, kQKRasterClipIntersect, false}, {{0, 0, 8, 8}, kQKRasterClipReplace, true}}, 1, {2, 2, 12, 12}},
        {"replace outside the device", {{{-5, -5, 3, 30}, kQKRasterClipReplace, false}}, 0, {0, 0, 3, 16}},
        {"disjoint gives nothing", {{{0, 0, 4, 4}, kQKRasterClipIntersect, false}, {{8, 8, 12, 12}, kQKRasterClipIntersect, false}}, 0, {0, 0, 0, 0}},
    };
    for (const Case &k : cases) {
        Canvas c(16, 16, 0xFFFFFFFF);
        for (const Step &s : k.steps) {
            if (s.save) {
                ASSERT_TRUE(c->save());
            }
            ASSERT_TRUE(c->clipDeviceRect(s.rect, s.op));
        }
        for (int i = 0; i < k.restores; i++)
            ASSERT_TRUE(c->restore());
        QKRasterIRect b = c->deviceClipBounds();
        // For an empty clip only the emptiness is checked, not which coordinates the bounds
        // report.
        if (QKRasterIRectIsEmpty(k.expected))
            EXPECT_TRUE(c->isClipEmpty()) << k.name;
        else
            EXPECT_TRUE(b.left == k.expected.left && b.top == k.expected.top && b.right == k.expected.right &&
                        b.bottom == k.expected.bottom)
                << k.name << ": " << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        // Painting must succeed under an empty clip too, and then leave every pixel white.
        ASSERT_TRUE(c->drawPaint(Solid(0xFFFF0000)));
        EXPECT_TRUE(RasterSame(c.bitmap, Expected(16, 16, 0xFFFFFFFF, 0xFFFF0000, k.expected))) << k.name;
    }
}

using CairoOracle = RasterCairoOracle;

TEST(RasterCanvas, PathAndRegionClipsMatchCairoClipping) {
    for (bool antialias : {true, false}) {
        // An ellipse clip under a matrix, intersected with a region of two rectangles.
        Canvas c(40, 30, 0xFF204060);
        c->translate(20, 15);
        c->scale(2, 1);
        QKRasterPath ellipse;
        // The oval spans -8 to 8 by -11 to 11. Scaled by (2, 1) and moved by (20, 15) it covers 4
        // to 36 by 4 to 26 on the device, which is the ellipse of radii 16 and 11 given to cairo
        // below.
        ASSERT_TRUE(ellipse.addOval(-8, -11, 16, 22));
        ASSERT_TRUE(c->clipPath(ellipse, kQKRasterClipIntersect, antialias));
        QKRasterRegion region;
        ASSERT_TRUE(region.setRect({0, 0, 25, 12}));
        // The two rectangles meet at row 12 and are offset sideways. Their common bounding box is
        // the whole canvas, so the bounds checked below stay those of the ellipse and only the
        // pixels show the region's steps.
        ASSERT_TRUE(region.op(QKRasterIRect{10, 12, 40, 30}, kQKRasterRegionUnion));
        ASSERT_TRUE(c->clipDeviceRegion(region, kQKRasterClipIntersect));
        QKRasterIRect b = c->deviceClipBounds();
        EXPECT_EQ(b.left, 4);
        EXPECT_EQ(b.top, 4);
        EXPECT_EQ(b.right, 36);
        EXPECT_EQ(b.bottom, 26);
        // The clip was fixed in device space when it was set, so dropping the matrix must not move
        // or unscale it.
        c->resetMatrix();
        ASSERT_TRUE(c->drawPaint(Solid(0x80FF8000)));

        CairoOracle o(40, 30, 0xFF204060);
        // cairo_clip uses the antialias mode in force when it is called, so the mode has to be set
        // before the ellipse is clipped.
        cairo_set_antialias(o.cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        RasterCairoEllipse(o.cr, 20, 15, 16, 11);
        cairo_clip(o.cr);
        cairo_rectangle(o.cr, 0, 0, 25, 12);
        // The last two numbers are width and height, so this is the region's {10, 12, 40, 30}.
        // Both rectangles go into one path because clipping to them one after the other would
        // intersect them instead of joining them.
        cairo_rectangle(o.cr, 10, 12, 30, 18);
        cairo_clip(o.cr);
        o.fillRect(0, 0, 40, 30, 0x80FF8000, true);
        o.finish();
        EXPECT_TRUE(RasterSame(c.bitmap, o.bitmap, 1)) << "antialias " << antialias;
    }
}

TEST(RasterCanvas, AntialiasedPathDrawnUnderAPathClipMatchesCairo) {
    Canvas c(32, 32, 0xFFFFFFFF);
    QKRasterPath clip;
    ASSERT_TRUE(clip.addOval(2, 2, 28, 28));
    ASSERT_TRUE(c->clipPath(clip, kQKRasterClipIntersect, true));
    ASSERT_TRUE(c->save());
    // The clip was set before the rotation and stays upright; only the bar turns, about the canvas
    // origin. Its far end lies beyond the circle, so the clip's soft edge cuts through it.
    c->rotate(30);
    QKRasterPath bar;
    ASSERT_TRUE(bar.addRect(4, -4, 40, 8));
    ASSERT_TRUE(c->drawPath(bar, Solid(0xFF0000FF)));
    ASSERT_TRUE(c->restore());

    CairoOracle o(32, 32, 0xFFFFFFFF);
    RasterCairoEllipse(o.cr, 16, 16, 14, 14);
    cairo_clip(o.cr);
    // cairo takes radians where the canvas takes degrees. Both turn from the x axis towards the y
    // axis, which points down.
    cairo_rotate(o.cr, 30 * kRasterPi / 180);
    o.fillRect(4, -4, 40, 8, 0xFF0000FF, true);
    o.finish();
    EXPECT_TRUE(RasterSame(c.bitmap, o.bitmap, 1));
}

TEST(RasterCanvas, ClipBoundsAreRoundedOutFromTheElements) {
    struct Case {
        QKRasterRect rect;
        float scale;
        // The scaled rectangle rounded outwards and cut to the canvas: {1.25, 2, 3, 3.75} times 4
        // is {5, 8, 12, 15}. The aliased clip must give the same bounds, even though an edge at
        // 3.2 misses the centre of pixel 3 at 3.5 and the bound is still 4.
        QKRasterIRect expected;
    } cases[] = {
        {{0.5f, 0.5f, 3.2f, 3.2f}, 1, {0, 0, 4, 4}},
        {{1, 1, 3, 3}, 2, {2, 2, 6, 6}},
        {{1.25f, 2, 3, 3.75f}, 4, {5, 8, 12, 15}},
        {{-10, -10, 100, 3.5f}, 1, {0, 0, 20, 4}},
    };
    for (const Case &k : cases)
        for (bool antialias : {true, false}) {
            Canvas c(20, 20);
            c->scale(k.scale, k.scale);
            ASSERT_TRUE(c->clipRect(k.rect, kQKRasterClipIntersect, antialias));
            QKRasterIRect b = c->deviceClipBounds();
            EXPECT_TRUE(b.left == k.expected.left && b.top == k.expected.top && b.right == k.expected.right &&
                        b.bottom == k.expected.bottom)
                << b.left << "," << b.top << "," << b.right << "," << b.bottom;
        }
}

TEST(RasterCanvas, StippledFillKeepsOddCellsFromTheShapeBounds) {
    struct Case {
        QKRasterRect rect;
        // The origin of the checkerboard: the left and top of the rectangle rounded down, so 1.5
        // gives 1.
        int32_t x0, y0;
    } cases[] = {{{0, 0, 4, 4}, 0, 0}, {{3, 2, 5, 4}, 3, 2}, {{1.5f, 1, 6, 3}, 1, 1}};
    for (const Case &k : cases) {
        Canvas c(10, 8);
        QKRasterPath path;
        ASSERT_TRUE(path.addRect(k.rect.left, k.rect.top, k.rect.right - k.rect.left, k.rect.bottom - k.rect.top));
        QKRasterPaint paint = Solid(0xFF000000, false);
        paint.maskFilter = kQKRasterMaskFilterStipple;
        ASSERT_TRUE(c->drawPath(path, paint));
        QKRasterIRect covered = QKRasterRectRoundOut({k.rect.left, k.rect.top, k.rect.right, k.rect.bottom});
        QKRasterBitmap expected = RasterMakeBitmap(10, 8, 0);
        for (int32_t y = covered.top; y < covered.bottom; y++)
            for (int32_t x = covered.left; x < covered.right; x++) {
                // Aliased coverage: pixel centres inside (a centre on the left or top edge
                // counts).
                bool inside = x + 0.5f >= k.rect.left && x + 0.5f < k.rect.right && y + 0.5f >= k.rect.top &&
                              y + 0.5f < k.rect.bottom;
                // Cells an odd number of steps from the origin are kept, so the corner cell itself
                // stays empty. The loops start at the origin, which keeps the sum from going
                // negative and the remainder at 0 or 1.
                if (inside && ((x - k.x0) + (y - k.y0)) % 2 == 1)
                    RasterWord(expected, uint32_t(x), uint32_t(y)) = 0xFF000000;
            }
        EXPECT_TRUE(RasterSame(c.bitmap, expected));
    }
    // The picture the graphics layer relies on.
    Canvas c(6, 6);
    QKRasterPath path;
    ASSERT_TRUE(path.addRect(0, 0, 4, 4));
    QKRasterPaint paint = Solid(0xFF000000, true);
    paint.maskFilter = kQKRasterMaskFilterStipple;
    ASSERT_TRUE(c->drawPath(path, paint));
    EXPECT_EQ(RasterWord(c.bitmap, 0, 0), 0u);
    EXPECT_EQ(RasterWord(c.bitmap, 1, 1), 0u);
    EXPECT_EQ(RasterWord(c.bitmap, 1, 0), 0xFF000000u);
    EXPECT_EQ(RasterWord(c.bitmap, 2, 1), 0xFF000000u);
}

TEST(RasterCanvas, CanvasOnlyOverThirtyTwoBitPixels) {
    QKRasterCanvas *canvas = nullptr;
    QKRasterBitmap none;
    EXPECT_FALSE(QKRasterCanvas::create(none, canvas));
    QKRasterBitmap mask = RasterMakeMask(4, 4, 0);
    EXPECT_FALSE(QKRasterCanvas::create(mask, canvas));
    QKRasterBitmap wide;
    // The bitmap itself must be valid and have its pixels, so that the refusal below comes from
    // the canvas and its size, not from a missing buffer.
    ASSERT_TRUE(wide.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, 40000, 1));
    ASSERT_TRUE(wide.allocatePixels());
    EXPECT_FALSE(QKRasterCanvas::create(wide, canvas));
    EXPECT_EQ(canvas, nullptr);
}

} // namespace
