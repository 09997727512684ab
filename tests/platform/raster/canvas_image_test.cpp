// Image drawing through the canvas: the pixel copy on the grid, filtered and sub-rectangle
// draws against cairo, 8-bit images as the coverage of a paint, nine-part drawing, device
// bitmaps, modes that cairo applies unbounded, and masks against pixman.
#include "platform/raster/mask.h"

#include "foundation/value.h"
#include "canvas_test_support.h"

#include <cstring>
#include <vector>

namespace {

// Two premultiplied colours, one of them translucent, in cells of one pixel.
QKRasterBitmap Checkerboard(uint32_t w, uint32_t h) {
    QKRasterBitmap b = RasterMakeBitmap(w, h, 0);
    // Cells alternate with the parity of x + y: (0, 0) gets the translucent word and (1, 0) the
    // opaque one. In 0x80402000 no channel exceeds the alpha 0x80, which a premultiplied word
    // requires.
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            RasterWord(b, x, y) = (x + y) % 2 ? 0xFF2060C0 : 0x80402000;
    return b;
}

// Each pixel s placed at (x + dx, y + dy), composited source over after scaling by alpha.
QKRasterBitmap PlacedOver(const QKRasterBitmap &background, const QKRasterBitmap &image, int32_t dx, int32_t dy,
                          uint32_t alpha = 255) {
    // The blend runs on a copy, so the caller's background stays as it was.
    QKRasterBitmap e = RasterCopyOf(background);
    for (uint32_t y = 0; y < image.height(); y++)
        for (uint32_t x = 0; x < image.width(); x++) {
            // Signed 64-bit sums let dx and dy be negative: x = 0 with dx = -2 gives -2 and is
            // skipped below, where a 32-bit unsigned sum would wrap to a huge column.
            int64_t tx = int64_t(x) + dx, ty = int64_t(y) + dy;
            if (tx < 0 || ty < 0 || tx >= e.width() || ty >= e.height())
                continue;
            uint32_t &d = RasterWord(e, uint32_t(tx), uint32_t(ty));
            // Scaling comes before the blend, so a lower alpha weakens the image's colour and
            // alpha together and lets more of the background through.
            d = QKRasterSourceOver(d, QKRasterScale(image.getPixel32(x, y), alpha));
        }
    return e;
}

// The 10 x 10 board goes into a 10 x 10 destination, and the whole-pixel translation moves it to
// (5 + 3, 5 + 2) = (8, 7). Destination pixel centres then fall on source pixel centres, so there
// is nothing to interpolate and the four filter values must give the same exact words, even with
// antialiasing on.
TEST(RasterCanvasImage, UnscaledOnTheGridIsAPlainCopyWhateverTheFilter) {
    QKRasterBitmap board = Checkerboard(10, 10);
    for (int filter = 0; filter <= 3; filter++)
        for (uint32_t alpha : {255u, 128u}) {
            RasterTestCanvas c(24, 24, 0xFF808080);
            c->translate(3, 2);
            QKRasterPaint paint;
            // Red, green and blue are zero here, yet the expected picture has no black in it: for
            // a 32-bit image the paint colour contributes just its alpha.
            paint.color = alpha << 24;
            paint.filter = QKRasterFilter(filter);
            paint.antialias = true;
            ASSERT_TRUE(c->drawBitmapRect(board, nullptr, {5, 5, 15, 15}, &paint));
            EXPECT_TRUE(RasterSame(c.bitmap, PlacedOver(RasterMakeBitmap(24, 24, 0xFF808080), board, 8, 7, alpha)))
                << "filter " << filter << " alpha " << alpha;
        }
}

// cairo filling the destination with the image as a padded pattern: the reference for
// filtered draws.
QKRasterBitmap CairoImageDraw(const QKRasterBitmap &background, const QKRasterBitmap &image,
                              const QKRasterIRect &source, const QKRasterRect &dst, cairo_filter_t filter,
                              bool antialias, double tx, double ty) {
    RasterCairoOracle o(background);
    QKRasterCairoSurface src;
    // The surface is opened on the source rectangle and the matrix below carries no source offset,
    // so pattern (0, 0) stands for the rectangle's top left corner.
    EXPECT_TRUE(src.open(image, source, false));
    cairo_translate(o.cr, tx, ty);
    cairo_pattern_t *p = cairo_pattern_create_for_surface(src.surface());
    cairo_matrix_t m;
    // Scale from source pixels to user units. Source {2, 1, 8, 7} drawn into {2.5, 3, 17.5, 21}
    // gives 15 / 6 = 2.5 across and 18 / 6 = 3 down. An empty source rectangle would divide by
    // zero, so callers must pass one with an area.
    double sx = (dst.right - dst.left) / double(source.right - source.left);
    double sy = (dst.bottom - dst.top) / double(source.bottom - source.top);
    cairo_matrix_init(&m, sx, 0, 0, sy, dst.left, dst.top);
    // cairo's pattern matrix runs from user space to pattern space, the opposite of the
    // image-to-destination matrix just built. Without the inversion an enlarged draw would come
    // out shrunk.
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, filter);
    // Padding repeats the border pixels, so a filter that reaches past the edge blends with image
    // colour. With cairo's default extend for surfaces it would blend with transparent pixels and
    // fade the border.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // cairo fixes the pattern to the transformation in force when the source is set, so the
    // translation above has to come first for the image and the rectangle to move together.
    cairo_set_source(o.cr, p);
    cairo_set_antialias(o.cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(o.cr, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
    cairo_fill(o.cr);
    // The context took its own reference when the source was set; this drops the creator's.
    cairo_pattern_destroy(p);
    o.finish();
    return RasterCopyOf(o.bitmap);
}

// The half-pixel translation puts the first destination at 5.5 to 25.5 on the device, so with
// antialiasing its left and right columns are half covered. The last two cases scale differently
// in x and y; the fourth stretches 2 source rows over 29.5 units, 14.75 times.
TEST(RasterCanvasImage, ScaledDrawsMatchCairoAndFilterTwoIsNotNearest) {
    QKRasterBitmap board = Checkerboard(10, 10);
    struct Case {
        QKRasterFilter filter;
        cairo_filter_t cairo;
        bool antialias;
        QKRasterRect dst;
        QKRasterIRect source;
    } cases[] = {
        {kQKRasterFilterGood, CAIRO_FILTER_GOOD, true, {5, 5, 25, 25}, {0, 0, 10, 10}},
        {kQKRasterFilterNearest, CAIRO_FILTER_NEAREST, false, {5, 5, 25, 25}, {0, 0, 10, 10}},
        {kQKRasterFilterBilinear, CAIRO_FILTER_BILINEAR, false, {2.5f, 3, 17.5f, 21}, {2, 1, 8, 7}},
        {kQKRasterFilterBest, CAIRO_FILTER_BEST, true, {1.25f, 0.5f, 9.75f, 30}, {3, 3, 10, 5}},
    };
    for (const Case &k : cases) {
        RasterTestCanvas c(32, 32, 0xFFFFFFFF);
        c->translate(0.5f, 0);
        QKRasterPaint paint;
        paint.filter = k.filter;
        paint.antialias = k.antialias;
        QKRasterRect src = {float(k.source.left), float(k.source.top), float(k.source.right),
                            float(k.source.bottom)};
        ASSERT_TRUE(c->drawBitmapRect(board, &src, k.dst, &paint));
        // The reference gets the untranslated destination plus the shift of 0.5 as a translation
        // of its own, mirroring how the canvas was set up.
        QKRasterBitmap expected =
            CairoImageDraw(RasterMakeBitmap(32, 32, 0xFFFFFFFF), board, k.source, k.dst, k.cairo, k.antialias, 0.5, 0);
        EXPECT_TRUE(RasterSame(c.bitmap, expected, 1)) << "filter " << int(k.filter);
        // Matching cairo's good filter would prove little if that filter gave the same picture as
        // nearest, so this case also asks for a clear difference from a nearest draw.
        if (k.filter == kQKRasterFilterGood) {
            QKRasterBitmap nearest = CairoImageDraw(RasterMakeBitmap(32, 32, 0xFFFFFFFF), board, k.source, k.dst,
                                                    CAIRO_FILTER_NEAREST, false, 0.5, 0);
            EXPECT_TRUE(RasterDiffer(c.bitmap, nearest, 8));
        }
    }
}

TEST(RasterCanvasImage, SourceRectangleBlocksUnderNearestScaling) {
    QKRasterBitmap image = RasterPattern(9, 7, 3, true);
    RasterTestCanvas c(12, 10, 0);
    QKRasterRect src = {2, 1, 7, 5};
    QKRasterPaint paint;
    // The filter is left at the paint's default, so the hard blocks expected below also pin that
    // default to one that does not blend.
    paint.antialias = false;
    ASSERT_TRUE(c->drawBitmapRect(image, &src, {1, 1, 11, 9}, &paint));
    QKRasterBitmap expected = RasterMakeBitmap(12, 10, 0);
    // 5 x 4 source pixels fill 10 x 8 destination pixels, so each becomes a 2 x 2 block.
    // Destination (4, 6) reads column 2 + 3 / 2 = 3 and row 1 + 5 / 2 = 3 by integer division. The
    // frame of one pixel around the destination stays transparent, which catches a draw that
    // spills over.
    for (uint32_t y = 1; y < 9; y++)
        for (uint32_t x = 1; x < 11; x++)
            RasterWord(expected, x, y) = image.getPixel32(2 + (x - 1) / 2, 1 + (y - 1) / 2);
    EXPECT_TRUE(RasterSame(c.bitmap, expected));
}

// A shader whose words tell their device position: a gradient the test can compute.
class RampShader : public QKRasterShader {
public:
    // The span is computed from the position passed in, with no state kept between calls, so the
    // result does not depend on how the canvas splits a row into spans.
    void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) override {
        for (int32_t i = 0; i < count; i++)
            span[i] = Word(x + i, y);
    }
    // Alpha runs from 0x80 to 0xFF, and taking red and green modulo a + 1 keeps them at or below
    // alpha, as premultiplied words need. Word(3, 4) has a = 0x80 + 16 = 0x90, red 24, green 32
    // and blue 72, that is 0x90182048.
    static uint32_t Word(int32_t x, int32_t y) {
        uint32_t a = 0x80 + uint32_t(x * 4 + y) % 0x80;
        return a << 24 | (uint32_t(x * 8) % (a + 1)) << 16 | (uint32_t(y * 8) % (a + 1)) << 8 | (a / 2);
    }
};

// Wrapping at 256 spreads the bytes over the range: (6, 0) gives 246 and (7, 0) gives 287 - 256 =
// 31. (0, 0) is zero, so a pixel without coverage is tested too.
QKRasterBitmap CoverageImage(uint32_t w, uint32_t h) {
    QKRasterBitmap m = RasterMakeMask(w, h, 0);
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            m.row(y)[x] = uint8_t((x * 41 + y * 23) % 256);
    return m;
}

TEST(RasterCanvasImage, EightBitImageIsTheCoverageOfTheWholePaint) {
    QKRasterBitmap coverage = CoverageImage(13, 9);
    // A gradient-like shader: its words scaled by the coverage.
    {
        RasterTestCanvas c(20, 16, 0);
        c->translate(2, 3);
        QKRasterPaint paint;
        paint.antialias = false;
        RampShader *ramp = new RampShader;
        paint.setShader(ramp);
        // The draw uses the shader after this release, so the paint must hold a reference of its
        // own.
        ramp->release();
        // The destination is 13 x 9, the size of the coverage, and the translation by (2, 3) puts
        // it at (3, 4). The shader works in device positions, so the expected words are taken at
        // (x + 3, y + 4) and not counted from the image's corner.
        ASSERT_TRUE(c->drawBitmapRect(coverage, nullptr, {1, 1, 14, 10}, &paint));
        QKRasterBitmap expected = RasterMakeBitmap(20, 16, 0);
        for (uint32_t y = 0; y < 9; y++)
            for (uint32_t x = 0; x < 13; x++)
                RasterWord(expected, x + 3, y + 4) =
                    QKRasterScale(RampShader::Word(int32_t(x + 3), int32_t(y + 4)), coverage.row(y)[x]);
        EXPECT_TRUE(RasterSame(c.bitmap, expected));
    }
    // A colour over a picture, against pixman's masked composite.
    {
        QKRasterBitmap start = RasterPattern(20, 16, 5);
        RasterTestCanvas c(20, 16, 0);
        // The raw copy relies on both bitmaps having the same size and row layout, here 20 x 16
        // words.
        std::memcpy(c.bitmap.pixels(), start.pixels(), start.byteCount());
        QKRasterPaint paint = RasterSolid(0xC0FF8040, false);
        ASSERT_TRUE(c->drawBitmapRect(coverage, nullptr, {4, 2, 17, 11}, &paint));
        QKRasterBitmap expected = RasterCopyOf(start);
        // pixman takes row strides in multiples of 4 bytes, so the 13-byte rows go into a mask
        // with rows of 16. Copying row by row keeps the two strides independent.
        QKRasterBitmap mask = RasterMakeMask(13, 9, 0, 16);
        for (uint32_t y = 0; y < 9; y++)
            std::memcpy(mask.row(y), coverage.row(y), 13);
        // The paint colour is unpremultiplied while pixman blends premultiplied values, hence the
        // conversion. The destination image wraps expected, so the composite is written straight
        // into that bitmap.
        pixman_image_t *d = RasterPixman32(expected), *s = RasterPixmanSolid(QKRasterPremultiply(0xC0FF8040));
        // pixman borrows these bits and does not free them, so mask has to stay alive until the
        // image is released.
        pixman_image_t *m = pixman_image_create_bits(PIXMAN_a8, 13, 9, reinterpret_cast<uint32_t *>(mask.pixels()), 16);
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 4, 2, 13, 9);
        pixman_image_unref(d);
        pixman_image_unref(s);
        pixman_image_unref(m);
        EXPECT_TRUE(RasterSame(c.bitmap, expected));
    }
}

TEST(RasterCanvasImage, NinePartOfNineColoursGivesNineUniformAreas) {
    // 3 x 3 cells of 2 pixels (the centre 3 wide), each its own colour.
    const uint32_t colors[9] = {0xFF110000, 0xFF220000, 0xFF330000, 0xFF004400, 0xFF005500,
                                0xFF006600, 0xFF000077, 0xFF000088, 0xFF000099};
    // Cell i runs from entry i up to, but not including, entry i + 1. The inner borders 2 and 5
    // must agree with the centre {2, 2, 5, 5} passed to the draw; changing one without the other
    // would put two colours into one part.
    const uint32_t xs[4] = {0, 2, 5, 7}, ys[4] = {0, 2, 5, 7};
    QKRasterBitmap image = RasterMakeBitmap(7, 7, 0);
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            for (uint32_t y = ys[r]; y < ys[r + 1]; y++)
                for (uint32_t x = xs[col]; x < xs[col + 1]; x++)
                    RasterWord(image, x, y) = colors[r * 3 + col];
    struct Case {
        QKRasterRect dst;
        int filter;
        bool antialias;
    } cases[] = {{{3, 4, 27, 20}, 0, false}, {{3, 4, 27, 20}, 2, true}, {{1, 2, 30, 13}, 1, false}};
    for (const Case &k : cases) {
        RasterTestCanvas c(32, 24, 0);
        QKRasterPaint paint;
        // The cases with filters 1 and 2 expect the same hard borders as filter 0. That holds only
        // if sampling in one part never reaches the next, as any bleed would blend two colours.
        paint.filter = QKRasterFilter(k.filter);
        paint.antialias = k.antialias;
        ASSERT_TRUE(c->drawBitmapNine(image, {2, 2, 5, 5}, k.dst, &paint));
        // Corners keep their 2 pixels; edges and centre stretch.
        int32_t dxs[4] = {int32_t(k.dst.left), int32_t(k.dst.left) + 2, int32_t(k.dst.right) - 2,
                          int32_t(k.dst.right)};
        int32_t dys[4] = {int32_t(k.dst.top), int32_t(k.dst.top) + 2, int32_t(k.dst.bottom) - 2,
                          int32_t(k.dst.bottom)};
        // For {3, 4, 27, 20} the columns split at 3, 5, 25 and 27 and the rows at 4, 6, 18 and 20,
        // so the 3 x 3 centre grows to 20 x 12 pixels. The integer casts above lose nothing
        // because the cases use whole numbers.
        QKRasterBitmap expected = RasterMakeBitmap(32, 24, 0);
        for (int r = 0; r < 3; r++)
            for (int col = 0; col < 3; col++)
                for (int32_t y = dys[r]; y < dys[r + 1]; y++)
                    for (int32_t x = dxs[col]; x < dxs[col + 1]; x++)
                        RasterWord(expected, uint32_t(x), uint32_t(y)) = colors[r * 3 + col];
        EXPECT_TRUE(RasterSame(c.bitmap, expected)) << "filter " << k.filter;
    }
}

TEST(RasterCanvasImage, DeviceBitmapIgnoresTheMatrixButKeepsTheClip) {
    QKRasterBitmap image = RasterPattern(6, 5, 9);
    RasterTestCanvas c(16, 12, 0xFF000000);
    // This scale and rotation would enlarge and slant the image if the draw applied them. The clip
    // rectangle and the position (3, 4) are given in device pixels as well.
    c->scale(3, 2);
    c->rotate(10);
    ASSERT_TRUE(c->clipDeviceRect({0, 0, 7, 12}, kQKRasterClipIntersect));
    ASSERT_TRUE(c->drawDeviceBitmap(image, 3, 4, nullptr));
    QKRasterBitmap expected = PlacedOver(RasterMakeBitmap(16, 12, 0xFF000000), image, 3, 4);
    // The image covers columns 3 to 8 and the clip ends before 7, so columns 7 and 8 of the
    // expected picture go back to the background.
    for (uint32_t y = 0; y < 12; y++)
        for (uint32_t x = 7; x < 16; x++)
            RasterWord(expected, x, y) = 0xFF000000;
    EXPECT_TRUE(RasterSame(c.bitmap, expected));
}

// Images composited with modes cairo applies unbounded change only their own rectangle;
// inside it they equal pixman's composite, and a per-pixel combine goes its own way.
TEST(RasterCanvasImage, ModesChangeOnlyTheImageRectangle) {
    QKRasterBitmap image = RasterPattern(5, 4, 2);
    for (QKRasterOperator op : {kQKRasterOperatorSourceIn, kQKRasterOperatorSourceOut,
                                kQKRasterOperatorDestinationIn, kQKRasterOperatorDestinationAtop,
                                kQKRasterOperatorXor, kQKRasterOperatorScreen}) {
        QKRasterBitmap start = RasterPattern(12, 10, 7);
        RasterTestCanvas c(12, 10);
        std::memcpy(c.bitmap.pixels(), start.pixels(), start.byteCount());
        QKRasterPaint paint;
        paint.antialias = false;
        QKRasterTransferMode *mode = RasterOperatorMode(op);
        paint.setMode(mode);
        mode->release();
        c->translate(2, 0);
        ASSERT_TRUE(c->drawBitmapRect(image, nullptr, {1, 3, 6, 7}, &paint));
        QKRasterBitmap expected = RasterCopyOf(start);
        pixman_image_t *d = RasterPixman32(expected), *s = RasterPixman32(image);
        // The composite is limited to 5 x 4 pixels at (3, 3), which is {1, 3, 6, 7} moved right by
        // the translation of 2. Outside it expected keeps the start pattern, so a source-in that
        // cleared the surroundings would show up as a difference.
        pixman_image_composite32(RasterPixmanOp(op), s, nullptr, d, 0, 0, 0, 0, 3, 3, 5, 4);
        pixman_image_unref(d);
        pixman_image_unref(s);
        EXPECT_TRUE(RasterSame(c.bitmap, expected, 1)) << "operator " << int(op);
    }
    QKRasterBitmap start = RasterPattern(12, 10, 7);
    RasterTestCanvas c(12, 10);
    std::memcpy(c.bitmap.pixels(), start.pixels(), start.byteCount());
    QKRasterPaint paint;
    paint.antialias = false;
    // This reference is kept after setMode, unlike in the loop above, because the expected picture
    // calls combine on the same object. It is released once those calls are done.
    RasterScrambleMode *mode = new RasterScrambleMode;
    paint.setMode(mode);
    ASSERT_TRUE(c->drawBitmapRect(image, nullptr, {3, 3, 8, 7}, &paint));
    QKRasterBitmap expected = RasterCopyOf(start);
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 5; x++) {
            uint32_t &d = RasterWord(expected, x + 3, y + 3);
            // The destination goes first and the image pixel second; swapping them would change
            // the result of a mode that is not symmetric.
            d = mode->combine(d, image.getPixel32(x, y));
        }
    mode->release();
    EXPECT_TRUE(RasterSame(c.bitmap, expected));
}

// ---------------------------------------------------------------------------------------
// Masks.

TEST(RasterMask, ImageSizeIsCheckedBeforeAllocating) {
    struct Case {
        QKRasterIRect bounds;
        uint32_t row_bytes;
        bool ok;
        // Product of row_bytes and height, with the last row counted in full: {2, 2, 7, 5} at 8
        // bytes gives 8 * 3 = 24. Rows shorter than the width and empty bounds are refused. In the
        // two extreme cases the size needs 64 bits, so with a 32-bit size_t the call must fail and
        // this field is not read.
        size_t size;
    } cases[] = {
        {{0, 0, 5, 3}, 5, true, 15},
        {{2, 2, 7, 5}, 8, true, 24},
        {{0, 0, 5, 3}, 4, false, 0},
        {{3, 3, 3, 9}, 4, false, 0},
        {{INT32_MIN, 0, INT32_MAX, 2}, UINT32_MAX, sizeof(size_t) > 4, size_t(UINT32_MAX) * 2},
        {{0, INT32_MIN, 1, INT32_MAX}, UINT32_MAX, sizeof(size_t) > 4, size_t(UINT32_MAX) * size_t(UINT32_MAX)},
    };
    // Bounds from INT32_MIN to INT32_MAX are 4294967295 across, more than a signed 32-bit
    // subtraction can hold. The largest size, that number squared, still fits in 64 bits.
    for (const Case &k : cases) {
        QKRasterMask mask = {nullptr, k.bounds, k.row_bytes};
        size_t size = 0;
        EXPECT_EQ(QKRasterMaskComputeImageSize(mask, size), k.ok) << k.row_bytes;
        if (k.ok) {
            EXPECT_EQ(size, k.size);
        }
    }
    // Row bytes of 0 leave the choice to the allocator: the bounds are 3 wide and 2 high, so it
    // stores 3 and provides 6 bytes cleared to zero.
    QKRasterMask mask = {nullptr, {1, 1, 4, 3}, 0};
    ASSERT_TRUE(QKRasterMaskAllocate(mask));
    EXPECT_EQ(mask.rowBytes, 3u);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(mask.image[i], 0);
    QKRasterMaskRelease(mask);
    EXPECT_EQ(mask.image, nullptr);
    QKRasterMask failing = {nullptr, {0, 0, 8, 8}, 0};
    // The failure is armed for the one allocation and reset right after, so that later tests do
    // not meet it. A failed call has to leave the image pointer null, with nothing to release.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKRasterMaskAllocate(failing));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(failing.image, nullptr);
}

TEST(RasterMask, StippleKeepsOddCellsWithCoverage) {
    // A mask whose bounds start at (3, 2), counted from (1, 1).
    uint8_t image[4 * 3] = {0, 10, 255, 1, 200, 0, 30, 40, 7, 7, 7, 0};
    QKRasterMask mask = {image, {3, 2, 7, 5}, 4};
    // The stipple rewrites the bytes in place, which is why the check below keeps its own copy of
    // the old values.
    QKRasterMaskStipple(mask, 1, 1);
    for (int32_t y = 0; y < 3; y++)
        for (int32_t x = 0; x < 4; x++) {
            static const uint8_t before[12] = {0, 10, 255, 1, 200, 0, 30, 40, 7, 7, 7, 0};
            // Mask cell (2, 0) lies at (5, 2), and 4 + 1 = 5 is odd, so its 255 stays. Cell (1, 0)
            // gives 3 + 1 = 4 and loses its coverage of 10. Cell (0, 0) is odd but has no
            // coverage, so it stays 0.
            bool odd = ((x + 3 - 1) + (y + 2 - 1)) % 2 == 1;
            EXPECT_EQ(image[y * 4 + x], odd && before[y * 4 + x] != 0 ? 255 : 0) << x << "," << y;
        }
}

TEST(RasterMask, DrawnAtItsBoundsScalingThePaintLikePixman) {
    struct Case {
        QKRasterIRect bounds;
        uint32_t row_bytes;
        uint32_t color;
    } cases[] = {
        {{2, 3, 9, 8}, 7, 0xFFFF0000},
        {{-2, 1, 5, 6}, 9, 0x80208040},
        {{10, 6, 16, 12}, 6, 0x40FFFFFF}, // partly outside the canvas
    };
    for (const Case &k : cases) {
        uint32_t w = uint32_t(k.bounds.right - k.bounds.left), h = uint32_t(k.bounds.bottom - k.bounds.top);
        // Bytes between the width and row_bytes keep 0xEE. The second case has rows of 9 bytes for
        // 7 pixels, so a draw that ignored the stride would pick up this filler as coverage and
        // fail the comparison.
        std::vector<uint8_t> image(size_t(k.row_bytes) * h, 0xEE);
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++)
                image[y * k.row_bytes + x] = uint8_t((x * 67 + y * 29 + 5) % 256);
        QKRasterMask mask = {image.data(), k.bounds, k.row_bytes};
        QKRasterBitmap start = RasterPattern(14, 10, 4);
        RasterTestCanvas c(14, 10);
        std::memcpy(c.bitmap.pixels(), start.pixels(), start.byteCount());
        c->scale(2, 2); // the mask is in device pixels
        ASSERT_TRUE(c->drawMask(mask, RasterSolid(k.color)));

        QKRasterBitmap expected = RasterCopyOf(start);
        // Rounds the row up to a multiple of 4 bytes for pixman: widths 7 and 6 both become 8.
        QKRasterBitmap padded = RasterMakeMask(w, h, 0, (w + 3) / 4 * 4);
        for (uint32_t y = 0; y < h; y++)
            std::memcpy(padded.row(y), image.data() + y * k.row_bytes, w);
        pixman_image_t *d = RasterPixman32(expected), *s = RasterPixmanSolid(QKRasterPremultiply(k.color));
        pixman_image_t *m = pixman_image_create_bits(PIXMAN_a8, int(w), int(h),
                                                     reinterpret_cast<uint32_t *>(padded.pixels()),
                                                     int(padded.rowBytes()));
        // The position is passed unchanged, even at -2: pixman cuts the composite to the
        // destination, which leaves 5 of the 7 columns in the second case and 4 x 4 pixels in the
        // third.
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, k.bounds.left, k.bounds.top, int(w), int(h));
        pixman_image_unref(d);
        pixman_image_unref(s);
        pixman_image_unref(m);
        EXPECT_TRUE(RasterSame(c.bitmap, expected)) << k.bounds.left << "," << k.bounds.top;
    }
}

TEST(RasterMask, DrawnUnderAPathClipAndStippled) {
    const uint32_t w = 10, h = 8;
    // A flat coverage of 0x90 cannot survive the stipple, which leaves 0 or 255. If the mask
    // filter were ignored, an even grey would show instead of the cells.
    std::vector<uint8_t> image(w * h, 0x90);
    QKRasterMask mask = {image.data(), {1, 1, 11, 9}, w};
    RasterTestCanvas c(12, 10, 0xFFFFFFFF);
    QKRasterPath clip;
    ASSERT_TRUE(clip.addOval(0, 0, 12, 10));
    ASSERT_TRUE(c->clipPath(clip, kQKRasterClipIntersect, false));
    QKRasterPaint paint = RasterSolid(0xFF000000);
    paint.maskFilter = kQKRasterMaskFilterStipple;
    ASSERT_TRUE(c->drawMask(mask, paint));

    RasterCairoOracle o(12, 10, 0xFFFFFFFF);
    // cairo gives a clip the antialiasing in force when cairo_clip is called, so it is switched
    // off first, to match the false passed to clipPath.
    cairo_set_antialias(o.cr, CAIRO_ANTIALIAS_NONE);
    RasterCairoEllipse(o.cr, 6, 5, 6, 5);
    cairo_clip(o.cr);
    QKRasterBitmap cells = RasterMakeMask(w, h, 0, 12);
    // Parity is counted from the mask's own corner here. With bounds starting at (1, 1) that
    // agrees with counting from the device origin, because 1 + 1 is even; moving the mask by one
    // pixel along one axis would make the two differ.
    for (uint32_t y = 0; y < h; y++)
        for (uint32_t x = 0; x < w; x++)
            cells.row(y)[x] = (x + y) % 2 ? 255 : 0;
    QKRasterCairoSurface ms;
    ASSERT_TRUE(ms.open(cells, {0, 0, int32_t(w), int32_t(h)}, false));
    o.source(0xFF000000);
    cairo_mask_surface(o.cr, ms.surface(), 1, 1);
    o.finish();
    EXPECT_TRUE(RasterSame(c.bitmap, o.bitmap));
}

} // namespace
