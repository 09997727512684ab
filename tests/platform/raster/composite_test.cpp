// The native route against pixman doing the same composite, and the general route's
// coverage mixing against the formula, on the same pixels.
#include "platform/raster/cairo_surface.h"
#include "platform/raster/draw.h"
#include "platform/raster/pixel.h"
#include "raster_test_support.h"

#include <pixman.h>

#include <cstring>

namespace {

// Each test draws with the kit into one bitmap and computes the expected pixels in a copy taken
// beforehand, then compares whole words. For the cairo-style operators the expectation comes from
// pixman; for a custom combine it is worked out per channel from a coverage mask that cairo
// renders. Rectangles on whole pixels keep coverage out of the operator tests, while an oval at
// fractional coordinates brings in partly covered edges. The copy must be made before drawing,
// since both sides start from the same destination.
const uint32_t kWidth = 16, kHeight = 12;

// Premultiplied destination words of many alphas and colours.
QKRasterBitmap Destination(QKRasterAlphaType alpha = kQKRasterAlphaPremultiplied) {
    QKRasterBitmap b = RasterMakeBitmap(kWidth, kHeight, 0, alpha);
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            uint32_t a = (x * 37 + y * 53) % 256;
            if (alpha == kQKRasterAlphaOpaque)
                a = 255;
            // Taking the remainder by a + 1 keeps every channel within alpha, so the words are
            // valid premultiplied ones. Pixel (2, 1) has alpha 127 and channels 29, 23 and 35,
            // giving 0x7F1D1723. In an opaque bitmap a is 255 and the channels can use the full
            // range.
            uint32_t r = (x * 11 + y * 7) % (a + 1), g = (x * 5 + y * 13) % (a + 1), bl = (x * 3 + y * 29) % (a + 1);
            RasterWord(b, x, y) = a << 24 | r << 16 | g << 8 | bl;
        }
    return b;
}

QKRasterBitmap Copy(const QKRasterBitmap &b) {
    QKRasterBitmap c;
    // The row stride is kept along with the size, because the copy below is given nothing but a
    // pointer to the source pixels.
    EXPECT_TRUE(c.configure(b.format(), b.alphaType(), b.width(), b.height(), b.rowBytes()));
    EXPECT_TRUE(c.copyPixelsIntoData(b.pixels()));
    return c;
}

pixman_op_t PixmanOp(QKRasterOperator op) {
    // Entries stand in the order of the operator enumeration, which serves as the index with no
    // range check. An operator added to the enumeration needs its entry at the same position here.
    static const pixman_op_t ops[kQKRasterOperatorCount] = {
        PIXMAN_OP_CLEAR,        PIXMAN_OP_OVER,         PIXMAN_OP_IN,         PIXMAN_OP_OUT,
        PIXMAN_OP_ATOP,         PIXMAN_OP_OVER_REVERSE, PIXMAN_OP_IN_REVERSE, PIXMAN_OP_OUT_REVERSE,
        PIXMAN_OP_ATOP_REVERSE, PIXMAN_OP_XOR,          PIXMAN_OP_ADD,        PIXMAN_OP_SCREEN,
        PIXMAN_OP_OVERLAY,      PIXMAN_OP_DARKEN,       PIXMAN_OP_LIGHTEN,    PIXMAN_OP_COLOR_DODGE,
        PIXMAN_OP_COLOR_BURN,   PIXMAN_OP_SOFT_LIGHT,   PIXMAN_OP_HARD_LIGHT, PIXMAN_OP_DIFFERENCE,
        PIXMAN_OP_EXCLUSION,
    };
    return ops[op];
}

pixman_image_t *PixmanOver(const QKRasterBitmap &b) {
    // No pixels are copied: compositing into this image changes the bitmap, which must stay alive
    // until the image is unreferenced. An opaque bitmap is presented without an alpha channel, so
    // pixman reads it as fully opaque whatever its top byte holds.
    return pixman_image_create_bits(b.isOpaque() ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, int(b.width()), int(b.height()),
                                    reinterpret_cast<uint32_t *>(b.pixels()), int(b.rowBytes()));
}

// pixman's solid source of the premultiplied word.
pixman_image_t *PixmanSolid(uint32_t premultiplied) {
    // pixman wants 16-bit channels in the order red, green, blue, alpha, so the word's top byte
    // comes last. The factor 257 repeats the byte, as 0x40 gives 0x4040, and maps 255 to the full
    // 65535.
    pixman_color_t c = {uint16_t(((premultiplied >> 16) & 0xFF) * 257), uint16_t(((premultiplied >> 8) & 0xFF) * 257),
                        uint16_t((premultiplied & 0xFF) * 257), uint16_t((premultiplied >> 24) * 257)};
    return pixman_image_create_solid_fill(&c);
}

void ForceOpaque(const QKRasterBitmap &b) {
    // The top byte of an x8r8g8b8 pixel has no meaning to pixman, but the tests compare whole
    // words. Setting it to 255 gives the value that the kit is expected to store in opaque
    // bitmaps.
    for (uint32_t y = 0; y < b.height(); y++)
        for (uint32_t x = 0; x < b.width(); x++)
            RasterWord(b, x, y) |= 0xFF000000;
}

QKRasterTransferMode *Mode(QKRasterOperator op) {
    QKRasterTransferMode *mode = nullptr;
    // The caller receives a reference and has to release it once a paint has taken the mode.
    EXPECT_TRUE(QKRasterTransferMode::createWithOperator(op, mode));
    return mode;
}

// An opaque colour, two translucent ones and one with alpha 0. The last premultiplies to 0, yet
// still matters: operators such as clear or source-in change the destination even under an empty
// source.
const uint32_t kColors[] = {0xFFC08040, 0x80FF2000, 0x4010E0A0, 0x00FFFFFF};
// This covers 9 by 7 pixels with a margin on every side, so paint that spills outside the
// rectangle shows up in the comparison.
const QKRasterIRect kRect = {3, 2, 12, 9};

TEST(RasterComposite, SolidFillsOfAlignedRectanglesMatchPixman) {
    for (QKRasterAlphaType alpha : {kQKRasterAlphaPremultiplied, kQKRasterAlphaOpaque})
        for (int o = 0; o < kQKRasterOperatorCount; o++)
            for (uint32_t color : kColors) {
                QKRasterOperator op = QKRasterOperator(o);
                SCOPED_TRACE(testing::Message() << "operator " << o << " colour 0x" << std::hex << color
                                                << (alpha == kQKRasterAlphaOpaque ? " opaque" : ""));
                QKRasterBitmap actual = Destination(alpha), expected = Copy(actual);
                QKRasterPaint paint;
                paint.color = color;
                QKRasterTransferMode *mode = Mode(op);
                paint.setMode(mode);
                // The paint holds its own reference after setMode, so the test's one can go before
                // the drawing.
                mode->release();
                QKRasterPath path;
                ASSERT_TRUE(path.addRect(float(kRect.left), float(kRect.top), float(kRect.right - kRect.left),
                                         float(kRect.bottom - kRect.top)));
                // The clip is larger than the bitmap, so the bitmap's own edges are the limit. The
                // rectangle lies on whole pixels, so each pixel is either fully covered or
                // untouched and no edge blending enters the comparison.
                ASSERT_TRUE(QKRasterDrawPath(actual, path, RasterIdentity(), {0, 0, 100, 100}, paint));

                pixman_image_t *dst = PixmanOver(expected), *src = PixmanSolid(QKRasterPremultiply(color));
                // The offsets are for source, mask and destination, in that order, followed by
                // width and height. A solid source looks the same everywhere, so its offset can
                // stay 0.
                pixman_image_composite32(PixmanOp(op), src, nullptr, dst, 0, 0, 0, 0, kRect.left, kRect.top,
                                         kRect.right - kRect.left, kRect.bottom - kRect.top);
                pixman_image_unref(src);
                pixman_image_unref(dst);
                if (alpha == kQKRasterAlphaOpaque)
                    ForceOpaque(expected);
                EXPECT_TRUE(RasterSame(actual, expected));
            }
}

// A small premultiplied tile for pattern fills.
QKRasterBitmap Tile() {
    QKRasterBitmap t = RasterMakeBitmap(3, 2, 0);
    // The words run row by row, so index 4 lands at column 1, row 1. Channels never exceed alpha,
    // and the set includes both a fully transparent and a fully opaque word.
    const uint32_t words[6] = {0xFF102030, 0x80400000, 0x00000000, 0xC0C0C0C0, 0x20102010, 0xFFFFFFFF};
    for (uint32_t i = 0; i < 6; i++)
        RasterWord(t, i % 3, i / 3) = words[i];
    return t;
}

TEST(RasterComposite, RepeatingPatternFillsMatchPixman) {
    QKRasterBitmap tile = Tile();
    for (int o = 0; o < kQKRasterOperatorCount; o++)
        for (uint32_t alpha : {255u, 0x80u}) {
            QKRasterOperator op = QKRasterOperator(o);
            SCOPED_TRACE(testing::Message() << "operator " << o << " alpha " << alpha);
            QKRasterBitmap actual = Destination(), expected = Copy(actual);
            QKRasterShader *shader = nullptr;
            // The pattern starts one column and one row into the tile.
            ASSERT_TRUE(QKRasterBitmapShader::create(tile, 0, RasterAffine(1, 0, -1, 0, 1, -1), shader));
            QKRasterPaint paint;
            // With a shader set, the paint's colour contributes its alpha alone, so the colour
            // bits are left at 0.
            paint.color = alpha << 24;
            paint.setShader(shader);
            shader->release();
            QKRasterTransferMode *mode = Mode(op);
            paint.setMode(mode);
            mode->release();
            QKRasterPath path;
            ASSERT_TRUE(path.addRect(float(kRect.left), float(kRect.top), float(kRect.right - kRect.left),
                                     float(kRect.bottom - kRect.top)));
            ASSERT_TRUE(QKRasterDrawPath(actual, path, RasterIdentity(), {0, 0, 100, 100}, paint));

            pixman_image_t *dst = PixmanOver(expected), *src = PixmanOver(tile);
            pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
            pixman_color_t a = {0, 0, 0, uint16_t(alpha * 257)};
            // Full alpha would multiply by one, so no mask is needed and the pattern can be
            // composited in a single step.
            pixman_image_t *mask = alpha == 255 ? nullptr : pixman_image_create_solid_fill(&a);
            if (mask != nullptr) {
                // The kit scales the pattern by the alpha first (a group), then composites.
                QKRasterBitmap scaled = RasterMakeBitmap(kWidth, kHeight, 0);
                pixman_image_t *s = PixmanOver(scaled);
                // The source operator overwrites the temporary with pattern times alpha, rounded
                // to 8 bits. Passing the mask straight to the real operator could round
                // differently from the two steps.
                pixman_image_composite32(PIXMAN_OP_SRC, src, mask, s, kRect.left + 1, kRect.top + 1, 0, 0, kRect.left,
                                         kRect.top, kRect.right - kRect.left, kRect.bottom - kRect.top);
                // The temporary already holds the shifted pattern at device positions, so it is
                // read at the rectangle's own corner without the extra 1.
                pixman_image_composite32(PixmanOp(op), s, nullptr, dst, kRect.left, kRect.top, 0, 0, kRect.left,
                                         kRect.top, kRect.right - kRect.left, kRect.bottom - kRect.top);
                pixman_image_unref(s);
                pixman_image_unref(mask);
            } else {
                // The shader's matrix moves the pattern by -1 in both directions, so device pixel
                // (3, 2) reads tile position (4, 3). Repeating every 3 columns and 2 rows, that is
                // column 1, row 1 of the tile.
                pixman_image_composite32(PixmanOp(op), src, nullptr, dst, kRect.left + 1, kRect.top + 1, 0, 0,
                                         kRect.left, kRect.top, kRect.right - kRect.left, kRect.bottom - kRect.top);
            }
            pixman_image_unref(src);
            pixman_image_unref(dst);
            EXPECT_TRUE(RasterSame(actual, expected));
        }
}

// The shape's coverage as cairo gives it over the whole bitmap (filled, or stroked 2.5 wide).
QKRasterBitmap Coverage(const QKRasterPath &path, bool antialias, bool stroke = false) {
    // The stride of 16 equals kWidth and must agree with the one given to cairo below, which needs
    // a multiple of four for this format. A different kWidth means changing both.
    QKRasterBitmap mask = RasterMakeMask(kWidth, kHeight, 0, 16);
    cairo_surface_t *s = cairo_image_surface_create_for_data(static_cast<unsigned char *>(mask.pixels()),
                                                             CAIRO_FORMAT_A8, int(kWidth), int(kHeight), 16);
    cairo_t *cr = cairo_create(s);
    // The path is emitted without a transform, so the mask lines up only with drawings made under
    // the identity matrix.
    QKRasterPathEmitToCairo(path, cr);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    if (stroke) {
        // This has to equal the strokeWidth set on the paint in the stroke test, or mask and
        // drawing would disagree.
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    } else {
        // A new context paints in opaque black, so the alpha written to the mask is the coverage
        // itself, from 0 to 255.
        cairo_fill(cr);
    }
    // The context and surface are let go before the mask is returned, so all drawing has reached
    // its pixels by then.
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return mask;
}

QKRasterPath &Circle(QKRasterPath &path) {
    // The fractional position and size make many edge pixels partly covered. The shape spans 2.3
    // to 13.2 by 1.6 to 10.3, leaving room inside the 16 by 12 bitmap for a stroke 2.5 wide.
    EXPECT_TRUE(path.addOval(2.3f, 1.6f, 10.9f, 8.7f));
    return path;
}

// A combine whose every channel depends on both words, unlike any operator.
class ScrambleMode : public QKRasterTransferMode {
public:
    // The destination word comes first. The multiplication and the carries of the addition let low
    // bits affect higher channels, so mixing up the arguments or combining channel by channel
    // gives other words.
    uint32_t combine(uint32_t d, uint32_t s) const override { return (d ^ (s * 2654435761u)) + 0x01030507; }
};

TEST(RasterComposite, GeneralRouteMixesTheCombineByCoverage) {
    for (bool stroke : {false, true}) {
        SCOPED_TRACE(stroke ? "stroke" : "fill");
        QKRasterPath path;
        Circle(path);
        QKRasterBitmap coverage = Coverage(path, true, stroke);
        bool partial = false;
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++)
                partial |= coverage.getPixel8(x, y) != 0 && coverage.getPixel8(x, y) != 255;
        // Without a partly covered pixel the mixing formula would reduce to picking one of two
        // values, and the test would prove little.
        ASSERT_TRUE(partial);
        // One mode serves all the colours and also computes the expected words, so the test keeps
        // its reference until the loop over colours has ended.
        ScrambleMode *mode = new ScrambleMode;
        for (uint32_t color : kColors) {
            SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << color);
            QKRasterBitmap actual = Destination(), expected = Copy(actual);
            QKRasterPaint paint;
            paint.color = color;
            paint.setMode(mode);
            if (stroke) {
                paint.style = kQKRasterPaintStroke;
                paint.strokeWidth = 2.5f;
            }
            ASSERT_TRUE(QKRasterDrawPath(actual, path, RasterIdentity(), {0, 0, 100, 100}, paint));
            uint32_t s = QKRasterPremultiply(color);
            for (uint32_t y = 0; y < kHeight; y++)
                for (uint32_t x = 0; x < kWidth; x++) {
                    uint32_t c = coverage.getPixel8(x, y), d = RasterWord(expected, x, y);
                    uint32_t k = mode->combine(d, s), mixed = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        // Each channel is weighted on its own. A combined value of 200 over a
                        // destination of 100 at coverage 51 gives (200 * 51 + 100 * 204) / 255 =
                        // 120. Coverage 0 returns the destination and 255 the combined value, and
                        // no result exceeds 255, so nothing spills into the next channel.
                        uint32_t kc = (k >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                        mixed |= QKRasterDiv255(kc * c + dc * (255 - c)) << shift;
                    }
                    // Overwriting in place is fine here because each pixel depends on no other.
                    RasterWord(expected, x, y) = mixed;
                }
            EXPECT_TRUE(RasterSame(actual, expected));
        }
        mode->release();
    }
}

// 8-bit destinations take part as alpha-only words.
TEST(RasterComposite, GeneralRouteOnAnAlphaMask) {
    QKRasterPath path;
    Circle(path);
    QKRasterBitmap coverage = Coverage(path, true);
    // The stride of 17 leaves one spare byte per row, so code that steps by the width instead of
    // the stride would read the wrong pixels.
    QKRasterBitmap mask = RasterMakeMask(kWidth, kHeight, 0, 17);
    // Values of x * 16 + y differ for every pixel and reach at most 251, so they fit a byte and a
    // misplaced read is noticed.
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++)
            mask.row(y)[x] = uint8_t(x * 16 + y);
    QKRasterBitmap before = RasterMakeMask(kWidth, kHeight, 0, 17);
    // Both masks have the same stride, so one block copy, padding included, keeps the rows
    // aligned.
    std::memcpy(before.pixels(), mask.pixels(), mask.byteCount());
    ScrambleMode *mode = new ScrambleMode;
    QKRasterPaint paint;
    paint.color = 0x90FFFFFF;
    paint.setMode(mode);
    ASSERT_TRUE(QKRasterDrawPath(mask, path, RasterIdentity(), {0, 0, 100, 100}, paint));
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            // The stored byte becomes the alpha of a word whose colour channels are 0, the form in
            // which the combine sees an 8-bit destination.
            uint32_t c = coverage.getPixel8(x, y), d = uint32_t(before.getPixel8(x, y)) << 24;
            // Only the top byte of the combined word is kept, since the mask has nowhere to store
            // colour.
            uint32_t k = mode->combine(d, QKRasterPremultiply(paint.color)) >> 24;
            EXPECT_EQ(mask.getPixel8(x, y), c == 0 ? d >> 24 : QKRasterDiv255(k * c + (d >> 24) * (255 - c)))
                << x << "," << y;
        }
    mode->release();
}

// Spans of a custom shader under each cairo operator, against pixman compositing an image
// of the same words.
class WordShader : public QKRasterShader {
public:
    // The span runs to the right from (x, y) in device coordinates, one premultiplied word per
    // pixel.
    void shadeSpan(int32_t x, int32_t y, uint32_t *span, int32_t count) override {
        for (int32_t i = 0; i < count; i++)
            span[i] = Word(x + i, y);
    }
    static uint32_t Word(int32_t x, int32_t y) {
        // The colour channels are c, a - c and c / 2, none of which can exceed a, so the word is
        // validly premultiplied. Word(3, 2) has a = 169 and c = 11, giving 0xA90B9E05. Being
        // static, it also fills the reference image without a shader object.
        uint32_t a = uint32_t(x * 29 + y * 41) % 256, c = uint32_t(x * 3 + y) % (a + 1);
        return a << 24 | c << 16 | (a - c) << 8 | c / 2;
    }
};

TEST(RasterComposite, CustomShaderSpansUnderOperatorsMatchPixman) {
    QKRasterBitmap image = RasterMakeBitmap(kWidth, kHeight, 0);
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++)
            RasterWord(image, x, y) = WordShader::Word(int32_t(x), int32_t(y));
    for (int o = 0; o < kQKRasterOperatorCount; o++) {
        QKRasterOperator op = QKRasterOperator(o);
        SCOPED_TRACE(testing::Message() << "operator " << o);
        QKRasterBitmap actual = Destination(), expected = Copy(actual);
        QKRasterPaint paint;
        WordShader *shader = new WordShader;
        paint.setShader(shader);
        shader->release();
        QKRasterTransferMode *mode = Mode(op);
        paint.setMode(mode);
        mode->release();
        QKRasterPath path;
        ASSERT_TRUE(path.addRect(float(kRect.left), float(kRect.top), float(kRect.right - kRect.left),
                                 float(kRect.bottom - kRect.top)));
        ASSERT_TRUE(QKRasterDrawPath(actual, path, RasterIdentity(), {0, 0, 100, 100}, paint));
        pixman_image_t *dst = PixmanOver(expected), *src = PixmanOver(image);
        // Source and destination use the same offset, because the image holds the word of each
        // device pixel at that pixel's own position. A shader called with coordinates relative to
        // the rectangle would fail this.
        pixman_image_composite32(PixmanOp(op), src, nullptr, dst, kRect.left, kRect.top, 0, 0, kRect.left, kRect.top,
                                 kRect.right - kRect.left, kRect.bottom - kRect.top);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        EXPECT_TRUE(RasterSame(actual, expected));
    }
}

TEST(RasterComposite, UnboundedOperatorsChangeOnlyTheShape) {
    QKRasterPath path;
    Circle(path);
    QKRasterBitmap coverage = Coverage(path, true);
    // In cairo these operators also affect the area outside the shape, where they clear or reduce
    // the destination. Here such pixels must stay as they were.
    for (QKRasterOperator op : {kQKRasterOperatorSourceIn, kQKRasterOperatorSourceOut, kQKRasterOperatorDestinationIn,
                                kQKRasterOperatorDestinationAtop}) {
        SCOPED_TRACE(testing::Message() << "operator " << int(op));
        QKRasterBitmap actual = Destination(), before = Copy(actual), full = Copy(actual);
        QKRasterPaint paint;
        paint.color = 0xC0804020;
        QKRasterTransferMode *mode = Mode(op);
        paint.setMode(mode);
        mode->release();
        ASSERT_TRUE(QKRasterDrawPath(actual, path, RasterIdentity(), {0, 0, 100, 100}, paint));
        pixman_image_t *dst = PixmanOver(full), *src = PixmanSolid(QKRasterPremultiply(paint.color));
        // The operator is applied to the whole bitmap with no shape at all, which gives the right
        // answer for any pixel that the oval covers completely.
        pixman_image_composite32(PixmanOp(op), src, nullptr, dst, 0, 0, 0, 0, 0, 0, int(kWidth), int(kHeight));
        pixman_image_unref(src);
        pixman_image_unref(dst);
        for (uint32_t y = 0; y < kHeight; y++)
            for (uint32_t x = 0; x < kWidth; x++) {
                uint32_t c = coverage.getPixel8(x, y);
                // Uncovered pixels must equal the original and fully covered ones pixman's result.
                // Partly covered edge pixels are not compared in this test.
                if (c == 0) {
                    EXPECT_EQ(RasterWord(actual, x, y), RasterWord(before, x, y)) << x << "," << y;
                } else if (c == 255) {
                    EXPECT_EQ(RasterWord(actual, x, y), RasterWord(full, x, y)) << x << "," << y;
                }
            }
    }
}

TEST(RasterComposite, OpaqueBitmapsReadAlpha255AfterAHalfTransparentFill) {
    for (bool general : {false, true}) {
        SCOPED_TRACE(general ? "general route" : "native route");
        QKRasterBitmap target = RasterMakeBitmap(4, 4, 0, kQKRasterAlphaOpaque);
        QKRasterPaint paint;
        paint.color = 0x80FF0000;
        // Both branches yield a new reference, so the single release below suits either one.
        QKRasterTransferMode *mode = general ? new ScrambleMode : Mode(kQKRasterOperatorSourceOver);
        paint.setMode(mode);
        mode->release();
        ASSERT_TRUE(QKRasterDrawPaint(target, {0, 0, 4, 4}, paint));
        for (uint32_t y = 0; y < 4; y++)
            for (uint32_t x = 0; x < 4; x++) {
                // The first check reads the stored word and the second goes through the bitmap's
                // accessor, so alpha must be 255 in memory as well as on reading.
                EXPECT_EQ(RasterWord(target, x, y) >> 24, 0xFFu);
                EXPECT_EQ(target.getPixel32(x, y) >> 24, 0xFFu);
            }
        // Only source-over has an easily stated colour: red 255 at alpha 128 over black is 128, or
        // 0x80. For the scrambling mode the alpha alone is checked.
        if (!general) {
            EXPECT_EQ(target.getPixel32(0, 0), 0xFF800000u);
        }
    }
}

} // namespace
