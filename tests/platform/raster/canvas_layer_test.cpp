// Offscreen layers and save-layers: clip elements replayed into a layer, composites back
// against pixman with the same alpha and operator, and the save-layer against cairo's own
// group.
#include "canvas_test_support.h"

#include <cstring>

namespace {

TEST(RasterCanvasLayer, LayerTakesTheClipBoundsMatrixAndClipElements) {
    RasterTestCanvas parent(40, 30, 0xFFFFFFFF);
    QKRasterPath ellipse;
    ASSERT_TRUE(ellipse.addOval(4, 3, 30, 22));
    ASSERT_TRUE(parent->clipPath(ellipse, kQKRasterClipIntersect, true));
    ASSERT_TRUE(parent->clipDeviceRect({0, 0, 30, 30}, kQKRasterClipIntersect));
    parent->translate(5, 6);
    // The oval covers x 4 to 34 and y 3 to 25, and the device rectangle cuts its right side at 30.
    // The translation comes after the clips and does not move them, so the bounds stay {4, 3, 30,
    // 25}.
    QKRasterIRect bounds = parent->deviceClipBounds();
    EXPECT_EQ(bounds.left, 4);
    EXPECT_EQ(bounds.top, 3);
    EXPECT_EQ(bounds.right, 30);
    EXPECT_EQ(bounds.bottom, 25);
    QKRasterCanvas *layer = nullptr;
    ASSERT_TRUE(QKRasterCanvas::createLayer(*parent.canvas, bounds, true, layer));
    EXPECT_EQ(layer->originX(), 4);
    EXPECT_EQ(layer->originY(), 3);
    EXPECT_EQ(layer->bitmap().width(), 26u);
    EXPECT_EQ(layer->bitmap().height(), 22u);
    QKRasterIRect lb = layer->deviceClipBounds();
    EXPECT_TRUE(lb.left == 0 && lb.top == 0 && lb.right == 26 && lb.bottom == 22);
    // The parent maps (0, 0) to (5, 6). Taking off the layer origin (4, 3) leaves (1, 3), so the
    // same user coordinates land on the matching pixel of the smaller bitmap.
    double x, y;
    QKRasterMatrixMapPoint(layer->totalMatrix(), 0, 0, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 3);
    // The layer has to start transparent, or leftover words would be composited into the parent as
    // if they had been drawn.
    for (uint32_t yy = 0; yy < 22; yy++)
        for (uint32_t xx = 0; xx < 26; xx++)
            ASSERT_EQ(RasterWord(layer->bitmap(), xx, yy), 0u);
    ASSERT_TRUE(layer->drawPaint(RasterSolid(0xFFC00000)));
    ASSERT_TRUE(parent->drawLayer(*layer, 255, nullptr));

    // cairo: the layer filled under the ellipse without antialiasing, then painted back
    // under the parent's antialiased clip.
    QKRasterBitmap layer_pixels = RasterMakeBitmap(26, 22, 0);
    {
        RasterCairoOracle l(layer_pixels);
        cairo_set_antialias(l.cr, CAIRO_ANTIALIAS_NONE);
        // The parent's clip shapes, moved by minus the layer origin. Edge coverage is applied
        // once, when the layer goes back under the parent's clip; antialiasing here as well would
        // weaken a half-covered edge pixel to about a quarter.
        RasterCairoEllipse(l.cr, 19 - 4, 14 - 3, 15, 11);
        cairo_clip(l.cr);
        cairo_rectangle(l.cr, -4, -3, 30, 30);
        cairo_clip(l.cr);
        // The fill reaches far beyond the layer, so the clip alone gives it its shape.
        l.fillRect(-10, -10, 100, 100, 0xFFC00000, false);
        l.finish();
        layer_pixels = RasterCopyOf(l.bitmap);
    }
    EXPECT_TRUE(RasterSame(layer->bitmap(), layer_pixels));
    RasterCairoOracle o(40, 30, 0xFFFFFFFF);
    RasterCairoEllipse(o.cr, 19, 14, 15, 11);
    cairo_clip(o.cr);
    cairo_rectangle(o.cr, 0, 0, 30, 30);
    cairo_clip(o.cr);
    QKRasterCairoSurface ls;
    ASSERT_TRUE(ls.open(layer_pixels, {0, 0, 26, 22}, false));
    cairo_set_source_surface(o.cr, ls.surface(), 4, 3);
    cairo_paint(o.cr);
    o.finish();
    EXPECT_TRUE(RasterSame(parent.bitmap, o.bitmap, 1));
    layer->release();
}

TEST(RasterCanvasLayer, LayerWithoutClipElementsFillsItsWholeBitmap) {
    RasterTestCanvas parent(20, 20);
    QKRasterPath ellipse;
    ASSERT_TRUE(ellipse.addOval(0, 0, 20, 20));
    ASSERT_TRUE(parent->clipPath(ellipse, kQKRasterClipIntersect, true));
    QKRasterCanvas *layer = nullptr;
    // Passing false leaves the parent's clip out. The centre of pixel (2, 2) is about 10.6 away
    // from the circle's centre (10, 10), beyond the radius of 10, so an inherited clip would leave
    // that corner empty.
    ASSERT_TRUE(QKRasterCanvas::createLayer(*parent.canvas, {2, 2, 8, 8}, false, layer));
    ASSERT_TRUE(layer->drawPaint(RasterSolid(0xFF00FF00)));
    EXPECT_TRUE(RasterSame(layer->bitmap(), RasterMakeBitmap(6, 6, 0xFF00FF00)));
    layer->release();
}

// The composite back into the parent against pixman doing the same composite over the
// layer's rectangle: outside it nothing changes, whatever the operator.
TEST(RasterCanvasLayer, CompositeMatchesPixmanAndLeavesOutsidePixels) {
    const QKRasterIRect where = {3, 2, 12, 9};
    for (int o = 0; o < kQKRasterOperatorCount; o++)
        for (uint32_t alpha : {255u, 127u}) {
            QKRasterOperator op = QKRasterOperator(o);
            QKRasterBitmap start = RasterPattern(16, 12, 1);
            RasterTestCanvas parent(16, 12);
            std::memcpy(parent.bitmap.pixels(), start.pixels(), start.byteCount());
            QKRasterCanvas *layer = nullptr;
            ASSERT_TRUE(QKRasterCanvas::createLayer(*parent.canvas, where, true, layer));
            QKRasterBitmap content = RasterPattern(9, 7, 6);
            // Source over onto a transparent layer leaves the words of content unchanged, so
            // pixman can take content itself as the source below.
            ASSERT_TRUE(layer->drawDeviceBitmap(content, 0, 0, nullptr));
            QKRasterTransferMode *mode = RasterOperatorMode(op);
            ASSERT_TRUE(parent->drawLayer(*layer, uint8_t(alpha), mode));
            mode->release();

            QKRasterBitmap expected = RasterCopyOf(start);
            pixman_image_t *d = RasterPixman32(expected), *s = RasterPixman32(content);
            // The layer's alpha becomes a solid mask, of which pixman uses just the alpha channel.
            // At 255 a mask would change nothing, so none is made and the release below has to
            // check for null.
            pixman_image_t *m = alpha == 255 ? nullptr : RasterPixmanSolid(alpha << 24);
            pixman_image_composite32(RasterPixmanOp(op), s, m, d, 0, 0, 0, 0, where.left, where.top, 9, 7);
            pixman_image_unref(d);
            pixman_image_unref(s);
            if (m != nullptr)
                pixman_image_unref(m);
            // Operators numbered before Screen have to match exactly; from Screen on a difference
            // of 1 is let through. Reordering the enumeration would move that limit.
            EXPECT_TRUE(RasterSame(parent.bitmap, expected, op >= kQKRasterOperatorScreen ? 1 : 0))
                << "operator " << o << " alpha " << alpha;
            layer->release();
        }
}

TEST(RasterCanvasLayer, GeneralModeCompositesThroughItsCombine) {
    QKRasterBitmap start = RasterPattern(16, 12, 1);
    RasterTestCanvas parent(16, 12);
    std::memcpy(parent.bitmap.pixels(), start.pixels(), start.byteCount());
    QKRasterCanvas *layer = nullptr;
    ASSERT_TRUE(QKRasterCanvas::createLayer(*parent.canvas, {4, 1, 10, 11}, true, layer));
    QKRasterBitmap content = RasterPattern(6, 10, 8);
    ASSERT_TRUE(layer->drawDeviceBitmap(content, 0, 0, nullptr));
    RasterScrambleMode *mode = new RasterScrambleMode;
    ASSERT_TRUE(parent->drawLayer(*layer, 200, mode));
    QKRasterBitmap expected = RasterCopyOf(start);
    for (uint32_t y = 0; y < 10; y++)
        for (uint32_t x = 0; x < 6; x++) {
            uint32_t &d = RasterWord(expected, x + 4, y + 1);
            // The layer's alpha of 200 scales the pixel before combine sees it. A general mode
            // need not be linear in its source, so scaling the result afterwards could give other
            // words.
            d = mode->combine(d, QKRasterScale(content.getPixel32(x, y), 200));
        }
    mode->release();
    EXPECT_TRUE(RasterSame(parent.bitmap, expected));
    layer->release();
}

TEST(RasterCanvasLayer, HalfOpacityOfOpaqueRed) {
    struct Case {
        uint32_t background, expected;
    } cases[] = {{0xFFFFFFFF, 0xFFFF8080}, {0x00000000, 0x7F7F0000}};
    // Alpha 127 turns opaque red into 0x7F7F0000. White underneath keeps 255 - 127 = 128, so red
    // becomes 0x7F + 0x80 = 0xFF while green and blue are 0x80. A transparent background adds
    // nothing, so the scaled red stands as it is.
    for (const Case &k : cases) {
        RasterTestCanvas parent(12, 12, k.background);
        QKRasterCanvas *layer = nullptr;
        ASSERT_TRUE(QKRasterCanvas::createLayer(*parent.canvas, parent->deviceClipBounds(), true, layer));
        QKRasterPath square;
        ASSERT_TRUE(square.addRect(0, 0, 10, 10));
        ASSERT_TRUE(layer->drawPath(square, RasterSolid(0xFFFF0000)));
        ASSERT_TRUE(parent->drawLayer(*layer, 127, nullptr));
        EXPECT_EQ(RasterWord(parent.bitmap, 5, 5), k.expected);
        // (11, 11) lies outside the 10 x 10 square. The layer is transparent there, so compositing
        // its full area must leave the background word alone.
        EXPECT_EQ(RasterWord(parent.bitmap, 11, 11), k.background);
        layer->release();
    }
}

TEST(RasterCanvasLayer, LayerBuffersThatCannotBeMadeFail) {
    RasterTestCanvas parent(8, 8);
    QKRasterCanvas *layer = nullptr;
    // The three calls ask for a width of 0, a width of 40000 and a width too large for a signed
    // 32-bit integer. A refused call must leave layer null, so the test has nothing to release.
    EXPECT_FALSE(QKRasterCanvas::createLayer(*parent.canvas, {0, 0, 0, 5}, true, layer));
    EXPECT_FALSE(QKRasterCanvas::createLayer(*parent.canvas, {0, 0, 40000, 2}, true, layer));
    EXPECT_FALSE(QKRasterCanvas::createLayer(*parent.canvas, {INT32_MIN, 0, INT32_MAX, 2}, true, layer));
    EXPECT_EQ(layer, nullptr);
}

// The save-layer against cairo's group: push with colour and alpha, draw, pop to source,
// paint with the alpha; under a path clip. (cairo rasterises an antialiased clip of a
// translucent paint differently from that of a fill, so those edges are not compared.)
TEST(RasterCanvasLayer, SaveLayerMatchesCairosGroup) {
    for (uint32_t alpha : {255u, 128u, 40u}) {
        bool antialias = alpha == 255;
        QKRasterBitmap start = RasterPattern(30, 24, 3, true);
        RasterTestCanvas c(30, 24);
        std::memcpy(c.bitmap.pixels(), start.pixels(), start.byteCount());
        QKRasterPath clip;
        ASSERT_TRUE(clip.addOval(2, 1, 26, 22));
        ASSERT_TRUE(c->clipPath(clip, kQKRasterClipIntersect, antialias));
        ASSERT_TRUE(c->saveLayer(uint8_t(alpha), nullptr));
        QKRasterPath a, b;
        ASSERT_TRUE(a.addRect(0, 0, 20, 14));
        ASSERT_TRUE(b.addOval(8, 6, 20, 16));
        ASSERT_TRUE(c->drawPath(a, RasterSolid(0xFFFF0000)));
        ASSERT_TRUE(c->drawPath(b, RasterSolid(0xC00000FF)));
        // The restore composites the layer with its alpha and removes the level, so the canvas
        // bitmap holds the final picture from here on.
        ASSERT_TRUE(c->restore());
        EXPECT_EQ(c->saveCount(), 0u);

        RasterCairoOracle o(start);
        // The clip keeps the setting in force at cairo_clip. Antialiasing is then switched back on
        // for the shapes inside the group, whichever way the clip was made.
        cairo_set_antialias(o.cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        RasterCairoEllipse(o.cr, 15, 12, 13, 11);
        cairo_clip(o.cr);
        cairo_set_antialias(o.cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_push_group_with_content(o.cr, CAIRO_CONTENT_COLOR_ALPHA);
        o.fillRect(0, 0, 20, 14, 0xFFFF0000, true);
        RasterCairoEllipse(o.cr, 18, 14, 10, 8);
        o.source(0xC00000FF);
        cairo_fill(o.cr);
        cairo_pop_group_to_source(o.cr);
        // The canvas takes alpha as a byte and cairo as a fraction: 128 becomes 128 / 255, about
        // 0.502. It applies to the finished group, so the red does not show through the overlap
        // more than the blue's own alpha allows.
        cairo_paint_with_alpha(o.cr, alpha / 255.0);
        o.finish();
        EXPECT_TRUE(RasterSame(c.bitmap, o.bitmap, 1)) << "alpha " << alpha;
    }
}

TEST(RasterCanvasLayer, SaveLayerWithAnEmptyClipSavesWithoutABuffer) {
    RasterTestCanvas c(10, 10, 0xFF102030);
    ASSERT_TRUE(c->clipDeviceRect({20, 20, 30, 30}, kQKRasterClipIntersect));
    // The clip lies wholly outside the 10 x 10 canvas. The save must still succeed and add a
    // level, so that the restore below has one to remove; the fill in between also succeeds but
    // changes no pixel.
    ASSERT_TRUE(c->saveLayer(255, nullptr));
    EXPECT_EQ(c->saveCount(), 1u);
    ASSERT_TRUE(c->drawPaint(RasterSolid(0xFFFFFFFF)));
    ASSERT_TRUE(c->restore());
    EXPECT_TRUE(RasterSame(c.bitmap, RasterMakeBitmap(10, 10, 0xFF102030)));
}

// Black scaled by 128 is 0x80000000, and white keeps 127 of 255 under it, so pixel (1, 1) ends as
// 0xFF7F7F7F.
TEST(RasterCanvasLayer, NestedSaveLayersCompositeInOrder) {
    RasterTestCanvas c(8, 8, 0xFFFFFFFF);
    ASSERT_TRUE(c->saveLayer(128, nullptr));
    // Made after the first save, this clip confines the inner layer to columns 0 to 3, so column 6
    // stays white. The second restore undoes it.
    ASSERT_TRUE(c->clipDeviceRect({0, 0, 4, 8}, kQKRasterClipIntersect));
    ASSERT_TRUE(c->saveLayer(255, nullptr));
    ASSERT_TRUE(c->drawPaint(RasterSolid(0xFF000000)));
    ASSERT_TRUE(c->restore());
    ASSERT_TRUE(c->restore());
    // The inner layer lands in the outer one, which goes back at half strength.
    EXPECT_EQ(RasterWord(c.bitmap, 1, 1), QKRasterSourceOver(0xFFFFFFFF, QKRasterScale(0xFF000000, 128)));
    EXPECT_EQ(RasterWord(c.bitmap, 6, 1), 0xFFFFFFFFu);
    // The clip made inside the outer layer went with its level.
    QKRasterIRect b = c->deviceClipBounds();
    EXPECT_EQ(b.right, 8);
}

} // namespace
