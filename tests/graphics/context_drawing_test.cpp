// Drawing through contexts into offscreen pixels, compared word for word: fills and strokes
// against cairo drawing the same shape (the kit hands cairo the work, so the pixels must be
// the same), the stipple, paints, and the image-drawing core's filtering decision.
#include "graphics/gfx/context.h"

#include "graphics/gfx/gfx.h"
#include "raster_test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A pixel buffer with no padding between rows, so the stride is the width times 4. Both the kit's
// result and the expected picture are held this way, which lets them be compared directly.
struct Words {
    uint32_t width, height;
    std::vector<uint32_t> words;
    Words(uint32_t w, uint32_t h, uint32_t fill) : width(w), height(h), words(size_t(w) * h, fill) {}
    uint32_t at(uint32_t x, uint32_t y) const { return words[size_t(y) * width + x]; }
    uint32_t &at(uint32_t x, uint32_t y) { return words[size_t(y) * width + x]; }
    // Describes the words as premultiplied 32-bit pixels for the comparison helpers. The check is
    // an EXPECT because an ASSERT can only be used in functions that return void.
    QKRasterBitmap bitmap() {
        QKRasterBitmap b;
        EXPECT_TRUE(b.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, width, height));
        b.wrapPixels(words.data());
        return b;
    }
};

// A context over its own words.
struct Target : Words {
    // Stays null if creation fails.
    QKGfxContextRef context = nullptr;
    // The base is constructed first, so the words have their final address when the context
    // receives it. They must not be resized afterwards, as the context draws straight into them
    // and the tests read them without a flush.
    Target(uint32_t w, uint32_t h, uint32_t fill = 0) : Words(w, h, fill) {
        EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, words.data(), true, context));
    }
    // This body runs before the base destroys the words, so the context never outlives its pixels.
    ~Target() { QKGfxContextRelease(context); }
};

// cairo drawing into words of the same size from the same start.
Words Cairo(uint32_t width, uint32_t height, uint32_t fill, const std::function<void(cairo_t *)> &draw) {
    // CAIRO_FORMAT_ARGB32 is a premultiplied native-endian word with alpha on top, the same layout
    // as the kit's words, so no conversion is needed before comparing.
    Words out(width, height, fill);
    cairo_surface_t *surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(out.words.data()), CAIRO_FORMAT_ARGB32, int(width), int(height),
        int(width * 4));
    cairo_t *cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    // Pending drawing has to reach the words before they are returned, and the surface that points
    // at them has to be gone before the caller owns them.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return out;
}

::testing::AssertionResult Same(Words &actual, Words &expected) {
    return RasterSame(actual.bitmap(), expected.bitmap());
}

// Builds a premultiplied image from a function of column and row. The words belong to the caller,
// and the tests here keep them in scope until the image is released.
QKGfxImageRef MakeImage(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)> &pixel,
                        std::vector<uint32_t> &r_words) {
    r_words.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            r_words[size_t(y) * width + x] = pixel(x, y);
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(
        QKGfxImageCreateWithRaster({kQKGfxRasterFormatPremultiplied, width, height, width * 4, r_words.data()}, image));
    return image;
}

// White where column plus row is odd. Neighbours differ in both directions, so filtering or a
// shift by one pixel shows up at once.
uint32_t Checker(uint32_t x, uint32_t y) { return (x + y) % 2 != 0 ? 0xFFFFFFFF : 0xFF000000; }

// Initialises and finalises the kit around each test. Objects local to a test body are destroyed
// before TearDown, so the contexts held by a Target are released while the kit is still up.
class GfxContextDrawing : public ::testing::Test {
protected:
    void SetUp() override { QKGfxInitialize(); }
    void TearDown() override { QKGfxFinalize(); }
};

// Stippled fills keep full coverage where row plus column, counted from the shape's
// bounds, is odd.
TEST_F(GfxContextDrawing, StippledFill) {
    struct Case {
        QKGfxRectangle shape;
    } cases[] = {{{0, 0, 4, 4}}, {{1, 0, 4, 4}}, {{2, 3, 5, 2}}};
    for (const Case &c : cases) {
        Target t(8, 8);
        QKGfxContextSetFillPaintStyle(t.context, kQKGfxPaintStyleStippled);
        QKGfxContextAddRectangle(t.context, c.shape);
        ASSERT_TRUE(QKGfxContextFill(t.context));
        Words expected(8, 8, 0);
        // The shapes have whole coordinates, so the casts lose nothing.
        int32_t left = int32_t(c.shape.x), top = int32_t(c.shape.y);
        // For the shape at column 1, row 0, pixel (1, 0) has offset 0 and stays clear while (2, 0)
        // is painted: the pattern moves with the shape, not with the context. The paint is opaque
        // black because no fill colour was set.
        for (int32_t y = top; y < top + int32_t(c.shape.height); y++)
            for (int32_t x = left; x < left + int32_t(c.shape.width); x++)
                if ((x - left + y - top) % 2 != 0)
                    expected.at(x, y) = 0xFF000000;
        EXPECT_TRUE(Same(t, expected)) << c.shape.x << ", " << c.shape.y;
    }
    // The same pattern once more with literal pixels, so the rule does not rest on the loop above
    // alone.
    Target t(4, 4);
    QKGfxContextSetFillPaintStyle(t.context, kQKGfxPaintStyleStippled);
    QKGfxContextAddRectangle(t.context, {0, 0, 4, 4});
    ASSERT_TRUE(QKGfxContextFill(t.context));
    EXPECT_EQ(t.at(0, 0), 0u);
    EXPECT_EQ(t.at(1, 1), 0u);
    EXPECT_EQ(t.at(1, 0), 0xFF000000u);
    EXPECT_EQ(t.at(2, 1), 0xFF000000u);
}

// Strokes are what cairo gives for the same path, width and attributes; an antialiased
// width of exactly 1 is drawn as 1.01.
TEST_F(GfxContextDrawing, StrokesMatchCairo) {
    // Pairs the kit's style numbers with cairo's: join 0, 1, 2 are bevel, round, miter, and cap 0,
    // 1, 2 are butt, round, square. Unknown numbers fall back to bevel and butt. Only the
    // antialiased width 1 is widened; the aliased one stays 1.
    struct Case {
        const char *name;
        float width;
        bool antialias;
        uint32_t join, cap;
        double cairo_width;
        cairo_line_join_t cairo_join;
        cairo_line_cap_t cairo_cap;
    } cases[] = {
        {"hairline, antialiased", 1, true, 0, 0, 1.01, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_BUTT},
        {"hairline, aliased", 1, false, 0, 0, 1, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_BUTT},
        {"width 2", 2, true, 0, 0, 2, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_BUTT},
        {"round join and cap", 5, true, 1, 1, 5, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND},
        {"miter join, square cap", 5, true, 2, 2, 5, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_SQUARE},
        {"unknown styles", 5, true, 9, 9, 5, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_BUTT},
    };
    // The line doubles back at sharp angles and has fractional coordinates, so differing joins,
    // caps or rounding change pixels.
    const QKGfxPoint points[] = {{4.5f, 4}, {30, 10.25f}, {8, 26}, {28, 28}};
    for (const Case &c : cases) {
        Target t(36, 36);
        QKGfxContextSetShouldAntialias(t.context, c.antialias);
        QKGfxContextSetStrokeWidth(t.context, c.width);
        QKGfxContextSetStrokeJoinStyle(t.context, c.join);
        QKGfxContextSetStrokeCapStyle(t.context, c.cap);
        QKGfxContextSetStrokeMiterLimit(t.context, 10);
        // Blue 0.5 × 255 = 127.5 is truncated to 127, which is why cairo is given 127 / 255 and
        // not 0.5.
        QKGfxContextSetStrokeRGBAColor(t.context, 0, 0, 0.5f, 1);
        QKGfxContextAddPolyline(t.context, points, 4);
        ASSERT_TRUE(QKGfxContextStroke(t.context)) << c.name;
        // A successful stroke uses up the path, so the next drawing starts without one.
        EXPECT_EQ(t.context->path, nullptr);
        Words expected = Cairo(36, 36, 0, [&](cairo_t *cr) {
            cairo_set_antialias(cr, c.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_set_line_width(cr, c.cairo_width);
            cairo_set_line_join(cr, c.cairo_join);
            cairo_set_line_cap(cr, c.cairo_cap);
            // Set on both sides, so the result does not depend on either library's default limit.
            cairo_set_miter_limit(cr, 10);
            cairo_set_source_rgb(cr, 0, 0, 127 / 255.0);
            cairo_move_to(cr, points[0].x, points[0].y);
            for (int i = 1; i < 4; i++)
                cairo_line_to(cr, points[i].x, points[i].y);
            cairo_stroke(cr);
        });
        EXPECT_TRUE(Same(t, expected)) << c.name;
    }
}

// The join and the miter limit reach the stroke: cairo draws an axis-aligned line as boxes
// only with miter joins and a limit of at least the square root of 2, and the ends differ.
TEST_F(GfxContextDrawing, AxisAlignedStrokeFollowsJoinAndMiterLimit) {
    // The same miter join appears with a limit below and above the square root of 2, so the last
    // two cases take different routes in cairo although the line has no corner to join.
    struct Case {
        uint32_t join;
        float limit;
        cairo_line_join_t cairo_join;
    } cases[] = {{0, 0, CAIRO_LINE_JOIN_BEVEL}, {2, 0, CAIRO_LINE_JOIN_MITER}, {2, 4, CAIRO_LINE_JOIN_MITER}};
    for (const Case &c : cases) {
        Target t(16, 24);
        QKGfxContextSetShouldAntialias(t.context, true);
        QKGfxContextSetStrokeWidth(t.context, 1);
        QKGfxContextSetStrokeJoinStyle(t.context, c.join);
        QKGfxContextSetStrokeMiterLimit(t.context, c.limit);
        QKGfxContextAddLine(t.context, {8.5f, 2.25f}, {8.5f, 20.75f});
        ASSERT_TRUE(QKGfxContextStroke(t.context));
        Words expected = Cairo(16, 24, 0, [&](cairo_t *cr) {
            // An antialiased width of 1 is widened here too. No antialias mode is set for cairo,
            // because its default already matches the kit with antialiasing on.
            cairo_set_line_width(cr, 1.01);
            cairo_set_line_join(cr, c.cairo_join);
            cairo_set_miter_limit(cr, c.limit);
            cairo_move_to(cr, 8.5, 2.25);
            cairo_line_to(cr, 8.5, 20.75);
            cairo_stroke(cr);
        });
        EXPECT_TRUE(Same(t, expected)) << c.join << " " << c.limit;
    }
}

TEST_F(GfxContextDrawing, DashedStrokeMatchesCairo) {
    Target t(40, 10);
    // An odd number of lengths swaps dashes and gaps on the second pass: 4 on, 2 off, 1 on, 4 off,
    // 2 on, 1 off, a period of 14. The phase of 1.5 leaves 2.5 of the first dash at the start of
    // the line.
    const float lengths[] = {4, 2, 1};
    QKGfxContextSetStrokeDashes(t.context, 1.5f, lengths, 3);
    QKGfxContextSetStrokeWidth(t.context, 3);
    QKGfxContextAddLine(t.context, {2, 5}, {38, 5});
    ASSERT_TRUE(QKGfxContextStroke(t.context));
    Words expected = Cairo(40, 10, 0, [](cairo_t *cr) {
        const double dashes[] = {4, 2, 1};
        // The target sets neither antialiasing nor a join, so this also fixes the defaults of a
        // new context: aliased, with bevel joins. Cairo's own defaults differ and have to be
        // overridden.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_dash(cr, dashes, 3, 1.5);
        cairo_set_line_width(cr, 3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        cairo_move_to(cr, 2, 5);
        cairo_line_to(cr, 38, 5);
        cairo_stroke(cr);
    });
    EXPECT_TRUE(Same(t, expected));
}

TEST_F(GfxContextDrawing, FillsFollowTheFillRuleAndAntialias) {
    struct Case {
        uint32_t rule;
        bool antialias;
    } cases[] = {{0, false}, {1, false}, {0, true}, {1, true}};
    for (const Case &c : cases) {
        Target t(20, 20);
        QKGfxContextSetFillRule(t.context, c.rule);
        QKGfxContextSetShouldAntialias(t.context, c.antialias);
        // Alpha 0.5 becomes 127, and full red premultiplied by it is 127 too, hence 0x7F7F0000.
        QKGfxContextSetFillRGBAColor(t.context, 1, 0, 0, 0.5f);
        QKGfxContextAddRectangle(t.context, {1.5f, 1.5f, 17, 17});
        // Both rectangles run the same way round, so the inner area is wound twice: it is filled
        // under the winding rule (0) and left empty under even-odd (1).
        QKGfxContextAddRectangle(t.context, {5.25f, 5.25f, 8, 8});
        ASSERT_TRUE(QKGfxContextFill(t.context));
        Words expected = Cairo(20, 20, 0, [&](cairo_t *cr) {
            cairo_set_antialias(cr, c.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            cairo_set_fill_rule(cr, c.rule == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            // The kit premultiplies exactly: red 0x7F at alpha 0x7F.
            cairo_set_source_rgba(cr, 1, 0, 0, 127 / 255.0);
            cairo_rectangle(cr, 1.5, 1.5, 17, 17);
            cairo_rectangle(cr, 5.25, 5.25, 8, 8);
            cairo_fill(cr);
        });
        EXPECT_TRUE(Same(t, expected)) << c.rule << " " << c.antialias;
        // Pixel (9, 9) is well inside the inner rectangle, which spans 5.25 to 13.25. Under the
        // winding rule it has the plain colour: the two rectangles are one fill, not two layers
        // blended.
        EXPECT_EQ(t.at(9, 9), c.rule == 1 ? 0u : 0x7F7F0000u);
    }
}

TEST_F(GfxContextDrawing, DotCoversAQuarterPixelSquare) {
    Target t(8, 8);
    QKGfxContextSetShouldAntialias(t.context, true);
    // The dot covers only a sixteenth of its pixel, a trace that shows up as partial coverage when
    // antialiasing is on.
    QKGfxContextAddDot(t.context, {3, 4});
    ASSERT_TRUE(QKGfxContextFill(t.context));
    Words expected = Cairo(8, 8, 0, [](cairo_t *cr) {
        cairo_rectangle(cr, 3, 4, 0.25, 0.25);
        cairo_fill(cr);
    });
    EXPECT_TRUE(Same(t, expected));
    // Without this, two empty pictures would also compare equal.
    EXPECT_NE(t.at(3, 4), 0u);
}

// The context's opacity reaches image drawing only; fills use the colour as it is.
TEST_F(GfxContextDrawing, OpacityReachesImagesNotFills) {
    std::vector<uint32_t> pixels;
    QKGfxImageRef red = MakeImage(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; }, pixels);
    Target t(8, 4);
    // Set before both drawings, so the fill has every chance to pick it up. The fill takes columns
    // 0 to 3 and the image columns 4 to 7, and they do not overlap.
    QKGfxContextSetOpacity(t.context, 0.5f);
    QKGfxContextSetFillRGBAColor(t.context, 1, 0, 0, 1);
    QKGfxContextAddRectangle(t.context, {0, 0, 4, 4});
    ASSERT_TRUE(QKGfxContextFill(t.context));
    QKGfxContextDrawImage(t.context, red, {4, 0, 4, 4}, 0);
    EXPECT_TRUE(QKGfxContextIsValid(t.context));
    EXPECT_EQ(t.at(1, 1), 0xFFFF0000u);
    // alpha = 0.5 × 255 truncated
    EXPECT_EQ(t.at(5, 1), 0x7F7F0000u);
    QKGfxImageRelease(red);
}

// Blend modes reach fills through their transfer modes; the ones cairo would apply
// outside the shape change only the shape.
TEST_F(GfxContextDrawing, BlendModesOfFills) {
    // Pairs the kit's blend mode numbers with the cairo operators they must act as.
    struct Case {
        uint32_t mode;
        cairo_operator_t op;
    } cases[] = {{10, CAIRO_OPERATOR_XOR},     {14, CAIRO_OPERATOR_SCREEN}, {16, CAIRO_OPERATOR_DARKEN},
                 {3, CAIRO_OPERATOR_IN},       {0, CAIRO_OPERATOR_CLEAR},   {6, CAIRO_OPERATOR_DEST_OVER}};
    for (const Case &c : cases) {
        // The background is half transparent, so operators that weigh the destination's alpha give
        // results that differ from a plain overwrite.
        Target t(12, 12, 0x80204060);
        QKGfxContextSetBlendMode(t.context, c.mode);
        QKGfxContextSetFillRGBAColor(t.context, 0, 1, 0, 1);
        QKGfxContextAddRectangle(t.context, {2, 3, 6, 5});
        ASSERT_TRUE(QKGfxContextFill(t.context)) << c.mode;
        Words expected = Cairo(12, 12, 0x80204060, [&](cairo_t *cr) {
            // Clipping to the shape and then painting is what confines an operator such as IN,
            // which cairo otherwise applies outside the filled shape too, clearing the rest of the
            // surface.
            cairo_rectangle(cr, 2, 3, 6, 5);
            cairo_clip(cr);
            cairo_set_operator(cr, c.op);
            cairo_set_source_rgb(cr, 0, 1, 0);
            cairo_paint(cr);
        });
        EXPECT_TRUE(Same(t, expected)) << c.mode;
    }
}

// An image landing on the device grid at its own size is copied whatever filter is asked;
// scaled, it is filtered at the asked level.
TEST_F(GfxContextDrawing, ImageFilteringDecision) {
    std::vector<uint32_t> pixels;
    QKGfxImageRef checker = MakeImage(10, 10, Checker, pixels);
    // The decision depends on the size in device pixels after the context's transform. A
    // destination of 5 under a scale of 2 is 10 pixels for a 10-pixel image, so it is copied. A
    // size of 10.2 rounds to 10 and is copied as well, while 10.6 rounds to 11 and is filtered.
    // Filter 0 is nearest neighbour even when enlarging.
    struct Case {
        const char *name;
        QKGfxAffineTransform transform;
        QKGfxRectangle destination;
        uint32_t filter;
        bool nearest; // the result is the nearest-neighbour mapping
    } cases[] = {
        {"translated, high", QKGfxAffineTransformMakeTranslation(3, 2), {5, 5, 10, 10}, 3, true},
        {"translated, medium", QKGfxAffineTransformMakeTranslation(3, 2), {5, 5, 10, 10}, 2, true},
        {"fractional translation, medium", QKGfxAffineTransformMakeTranslation(0.3f, 0.2f), {5, 5, 10, 10}, 2, true},
        {"scale back to size, high", QKGfxAffineTransformMakeScale(2, 2), {1, 2, 5, 5}, 3, true},
        {"scaled, rounding to its size", QKGfxAffineTransformMakeIdentity(), {5, 5, 10.2f, 10.2f}, 2, true},
        {"scaled, rounding past its size", QKGfxAffineTransformMakeIdentity(), {5, 5, 10.6f, 10.6f}, 2, false},
        {"enlarged, none", QKGfxAffineTransformMakeTranslation(3, 2), {5, 5, 20, 20}, 0, true},
        {"enlarged, medium", QKGfxAffineTransformMakeTranslation(3, 2), {5, 5, 20, 20}, 2, false},
        {"enlarged, high", QKGfxAffineTransformMakeIdentity(), {5, 5, 20, 20}, 3, false},
    };
    for (const Case &c : cases) {
        Target t(40, 40);
        QKGfxContextConcatTransform(t.context, c.transform);
        QKGfxContextDrawImage(t.context, checker, c.destination, c.filter);
        ASSERT_TRUE(QKGfxContextIsValid(t.context)) << c.name;
        // Nearest neighbour: each device pixel centre mapped back into the image.
        Words expected(40, 40, 0);
        // The second transform acts first: image to destination rectangle, then the context's
        // transform to the device. In the case scaled back to size, column x goes to x / 2 + 1 and
        // then to x + 2.
        QKGfxAffineTransform to_device = QKGfxAffineTransformConcat(
            c.transform, QKGfxAffineTransformFromRectangles({0, 0, 10, 10}, c.destination));
        QKGfxAffineTransform back = QKGfxAffineTransformInvert(to_device);
        for (uint32_t y = 0; y < 40; y++)
            for (uint32_t x = 0; x < 40; x++) {
                // The centre is used because a pixel's corner can fall exactly on a border between
                // image pixels. With a destination of 10.2, device column 14 maps to 9.5 / 1.02 =
                // 9.3, image column 9, and column 15 to 10.3, outside, so the result is still a
                // plain copy.
                QKGfxPoint p = QKGfxPointApplyAffineTransform({x + 0.5f, y + 0.5f}, back);
                // Negative coordinates are ruled out before the cast, which truncates towards zero
                // and would otherwise bring -0.5 into column 0.
                if (p.x >= 0 && p.y >= 0 && p.x < 10 && p.y < 10)
                    expected.at(x, y) = Checker(uint32_t(p.x), uint32_t(p.y));
            }
        // For filtered cases only a difference from nearest neighbour is required; the exact
        // filtered values are not fixed here.
        if (c.nearest)
            EXPECT_TRUE(Same(t, expected)) << c.name;
        else
            EXPECT_TRUE(RasterDiffer(t.bitmap(), expected.bitmap(), 0)) << c.name;
    }
    QKGfxImageRelease(checker);
}

// Off the grid, levels 0 and 1 draw aliased edges and levels 2 and 3 antialiased ones.
TEST_F(GfxContextDrawing, ImageEdgesFollowTheFilterLevel) {
    std::vector<uint32_t> pixels;
    QKGfxImageRef image = MakeImage(8, 8, [](uint32_t, uint32_t) { return 0xFF3080C0u; }, pixels);
    for (uint32_t filter = 0; filter < 4; filter++) {
        Target t(24, 24);
        // The turned square lies across the pixel grid, so its edges cut through pixels and the
        // aliasing choice becomes visible.
        QKGfxContextTranslate(t.context, 12, 2);
        QKGfxContextRotate(t.context, 30);
        QKGfxContextDrawImage(t.context, image, {0, 0, 12, 12}, filter);
        ASSERT_TRUE(QKGfxContextIsValid(t.context));
        uint32_t partial = 0, opaque = 0;
        // The image is opaque, so a pixel with alpha strictly between 0 and 255 can only come from
        // an antialiased edge.
        for (uint32_t w : t.words) {
            partial += (w >> 24) != 0 && (w >> 24) != 0xFF;
            opaque += (w >> 24) == 0xFF;
        }
        // The square covers about 144 pixels; this makes sure it was drawn at all, since an empty
        // target would have no partial pixels either.
        EXPECT_GT(opaque, 50u) << filter;
        EXPECT_EQ(partial != 0, filter >= 2) << filter;
    }
    QKGfxImageRelease(image);
}

// Images meet the destination through the blend mode's transfer mode.
TEST_F(GfxContextDrawing, ImageBlendModes) {
    std::vector<uint32_t> pixels;
    // The left half is opaque green and the right half half-transparent blue, so each operator is
    // tried with both kinds of source alpha.
    QKGfxImageRef image =
        MakeImage(4, 4, [](uint32_t x, uint32_t) { return x < 2 ? 0xFF00FF00u : 0x80000080u; }, pixels);
    struct Case {
        uint32_t mode;
        cairo_operator_t op;
    } cases[] = {{10, CAIRO_OPERATOR_XOR}, {14, CAIRO_OPERATOR_SCREEN}, {8, CAIRO_OPERATOR_DEST_OUT}};
    for (const Case &c : cases) {
        Target t(8, 8, 0x80402000);
        QKGfxContextSetBlendMode(t.context, c.mode);
        QKGfxContextDrawImage(t.context, image, {2, 2, 4, 4}, 0);
        ASSERT_TRUE(QKGfxContextIsValid(t.context));
        Words expected = Cairo(8, 8, 0x80402000, [&](cairo_t *cr) {
            // Cairo reads the very words the image was made from, with rows of 4 pixels × 4 bytes
            // = 16.
            cairo_surface_t *source = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char *>(pixels.data()), CAIRO_FORMAT_ARGB32, 4, 4, 16);
            // The clip keeps the operator within the image's rectangle, the same limit the kit has
            // to observe.
            cairo_rectangle(cr, 2, 2, 4, 4);
            cairo_clip(cr);
            cairo_set_operator(cr, c.op);
            // The offset puts the source's origin at the destination's corner; without it the clip
            // would show the wrong part of the image.
            cairo_set_source_surface(cr, source, 2, 2);
            cairo_paint(cr);
            // The context holds its own reference to the source, so this only drops the one made
            // here.
            cairo_surface_destroy(source);
        });
        EXPECT_TRUE(Same(t, expected)) << c.mode;
    }
    QKGfxImageRelease(image);
}

TEST_F(GfxContextDrawing, ImageSourceRectangle) {
    std::vector<uint32_t> pixels;
    // Each pixel stores its column in blue and its row in green, so a wrong offset can be read
    // from the result.
    QKGfxImageRef image = MakeImage(8, 8, [](uint32_t x, uint32_t y) { return 0xFF000000u | y << 8 | x; }, pixels);
    Target t(6, 6);
    // The first rectangle is the part of the image, the second its place in the context. Both are
    // 4 × 2, so high filtering (3) must not alter the pixels.
    QKGfxContextDrawImageSourceRect(t.context, image, {2, 3, 4, 2}, {1, 1, 4, 2}, 3);
    ASSERT_TRUE(QKGfxContextIsValid(t.context));
    Words expected(6, 6, 0);
    // The target's pixel (1, 1) takes image pixel (2, 3), which is 0xFF000302; everything outside
    // the 4 × 2 area stays clear.
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 4; x++)
            expected.at(1 + x, 1 + y) = 0xFF000000u | (3 + y) << 8 | (2 + x);
    EXPECT_TRUE(Same(t, expected));
    QKGfxImageRelease(image);
}

// A nine-colour source stretched around its centre gives nine uniform areas; the centre
// rectangle is rounded inwards.
TEST_F(GfxContextDrawing, NinePartImage) {
    const uint32_t colors[9] = {0xFF110000, 0xFF220000, 0xFF330000, 0xFF004400, 0xFF005500,
                                0xFF006600, 0xFF000077, 0xFF000088, 0xFF000099};
    // Two-pixel corners and edges around a two-pixel centre: 6 × 6.
    std::vector<uint32_t> pixels;
    QKGfxImageRef image =
        MakeImage(6, 6, [&](uint32_t x, uint32_t y) { return colors[(y / 2) * 3 + x / 2]; }, pixels);
    // The second rectangle spans 1.5 to 4.25 across and 1.25 to 4.15 down. Rounded inwards both
    // become 2 to 4, so it has to give the same picture as the first.
    const QKGfxRectangle centers[] = {{2, 2, 2, 2}, {1.5f, 1.25f, 2.75f, 2.9f}};
    for (const QKGfxRectangle &center : centers) {
        Target t(20, 16);
        QKGfxContextDrawImageWithCenterRect(t.context, image, center, {0, 0, 20, 16}, 0);
        ASSERT_TRUE(QKGfxContextIsValid(t.context));
        Words expected(20, 16, 0);
        for (uint32_t y = 0; y < 16; y++)
            for (uint32_t x = 0; x < 20; x++) {
                // Corners keep their two pixels, so the right column begins at 20 - 2 = 18 and the
                // bottom row at 16 - 2 = 14; the centre stretches from 2 × 2 to 16 × 12.
                uint32_t column = x < 2 ? 0 : x < 18 ? 1 : 2, row = y < 2 ? 0 : y < 14 ? 1 : 2;
                expected.at(x, y) = colors[row * 3 + column];
            }
        EXPECT_TRUE(Same(t, expected)) << center.x;
    }
    QKGfxImageRelease(image);
}

// An 8-bit image is coverage of the fill paint.
TEST_F(GfxContextDrawing, MaskImageModulatesTheFill) {
    std::vector<uint8_t> coverage(16);
    // Sixteen even steps from 0 to 15 × 17 = 255, so both no coverage and full coverage are
    // included.
    for (uint32_t i = 0; i < 16; i++)
        coverage[i] = uint8_t(i * 17);
    QKGfxImageRef mask = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster({kQKGfxRasterFormatAlpha, 4, 4, 4, coverage.data()}, mask));
    Target t(4, 4);
    QKGfxContextSetFillRGBAColor(t.context, 1, 0, 0, 1);
    // Set to show that it has no effect here: the expected pixels carry the whole coverage, unlike
    // those of a colour image, which opacity does scale.
    QKGfxContextSetOpacity(t.context, 0.25f);
    QKGfxContextDrawImage(t.context, mask, {0, 0, 4, 4}, 0);
    ASSERT_TRUE(QKGfxContextIsValid(t.context));
    Words expected(4, 4, 0);
    // Opaque red scaled by the coverage byte has that byte in both alpha and red, as the pixels
    // are premultiplied.
    for (uint32_t i = 0; i < 16; i++)
        expected.words[i] = coverage[i] << 24 | coverage[i] << 16;
    EXPECT_TRUE(Same(t, expected));
    QKGfxImageRelease(mask);
}

// Raster pixels drawn in place; an unpremultiplied raster is premultiplied first.
TEST_F(GfxContextDrawing, DrawPixels) {
    // Includes an opaque pixel and a white one with alpha 0, which must turn into 0 when
    // premultiplied.
    uint32_t words[4] = {0x80FF0000, 0xFF00FF00, 0x00FFFFFF, 0x400000FF};
    Target t(2, 2);
    QKGfxContextDrawPixels(t.context, {kQKGfxRasterFormatUnpremultiplied, 2, 2, 8, words}, {0, 0, 2, 2}, 0);
    ASSERT_TRUE(QKGfxContextIsValid(t.context));
    // The target starts transparent, so drawing over it leaves exactly the premultiplied source.
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(t.words[i], QKGfxColorPremultiply(words[i])) << i;
    // The premultiplying must not happen in the caller's words.
    EXPECT_EQ(words[0], 0x80FF0000u);
    // Rows of 4 bytes cannot hold 2 pixels, so the raster is refused. Nothing is returned to the
    // caller; the failure shows only as an invalid context, and that is why this call comes last.
    QKGfxContextDrawPixels(t.context, {kQKGfxRasterFormatPremultiplied, 2, 2, 4, words}, {0, 0, 2, 2}, 0);
    EXPECT_FALSE(QKGfxContextIsValid(t.context));
}

// A pattern's filter is used only when its pixels do not land on the device grid.
TEST_F(GfxContextDrawing, PatternFilterOnlyOffTheGrid) {
    std::vector<uint32_t> pixels;
    QKGfxImageRef tile = MakeImage(2, 2, Checker, pixels);
    // What counts is the pattern's transform together with the context's: a scale of 3 in either
    // one takes the pixels off the grid, while translations, even fractional ones, keep nearest
    // neighbour.
    struct Case {
        const char *name;
        QKGfxAffineTransform context_transform, pattern_transform;
        bool nearest;
    } cases[] = {
        {"translated", QKGfxAffineTransformMakeTranslation(1.3f, 0.2f), QKGfxAffineTransformMakeTranslation(0, 3), true},
        {"scaled pattern", QKGfxAffineTransformMakeIdentity(), QKGfxAffineTransformMakeScale(3, 3), false},
        {"scaled context", QKGfxAffineTransformMakeScale(3, 3), QKGfxAffineTransformMakeIdentity(), false},
    };
    for (const Case &c : cases) {
        Target t(12, 12);
        QKGfxContextConcatTransform(t.context, c.context_transform);
        QKGfxContextSetFillPattern(t.context, tile, c.pattern_transform, 3);
        // Large enough to cover every pixel centre of the target under each of the three context
        // transforms, so no edge of the shape enters the comparison.
        QKGfxContextAddRectangle(t.context, {-1, -1, 20, 20});
        ASSERT_TRUE(QKGfxContextFill(t.context)) << c.name;
        // The pattern's transform acts first and the context's second, so the inverse leads from a
        // device pixel back to the tile.
        QKGfxAffineTransform back = QKGfxAffineTransformInvert(
            QKGfxAffineTransformConcat(c.context_transform, c.pattern_transform));
        Words expected(12, 12, 0);
        for (uint32_t y = 0; y < 12; y++)
            for (uint32_t x = 0; x < 12; x++) {
                QKGfxPoint p = QKGfxPointApplyAffineTransform({x + 0.5f, y + 0.5f}, back);
                // The tile repeats in all directions, so coordinates may be negative. Adding 1000
                // makes them positive before the unsigned cast, and as 1000 is even the checker
                // keeps its parity.
                expected.at(x, y) = Checker(uint32_t(std::floor(p.x) + 1000), uint32_t(std::floor(p.y) + 1000));
            }
        if (c.nearest)
            EXPECT_TRUE(Same(t, expected)) << c.name;
        else
            EXPECT_TRUE(RasterDiffer(t.bitmap(), expected.bitmap(), 0)) << c.name;
    }
    QKGfxImageRelease(tile);
}

// Fills without a path change nothing; a failed drawing keeps the path and invalidates.
TEST_F(GfxContextDrawing, FailuresAndThePath) {
    {
        // Drawing without a path returns false but is not an error that spoils the context.
        Target t(4, 4, 0x11223344);
        EXPECT_FALSE(QKGfxContextFill(t.context));
        EXPECT_FALSE(QKGfxContextStroke(t.context));
        EXPECT_FALSE(QKGfxContextFillAndStroke(t.context));
        EXPECT_TRUE(QKGfxContextIsValid(t.context));
    }
    {
        // The fill lands, the stroke of a width that is not finite fails: the path stays.
        Target t(4, 4);
        // Not a number is a width that only the stroke looks at, so the fill before it can still
        // succeed.
        QKGfxContextSetStrokeWidth(t.context, std::numeric_limits<float>::quiet_NaN());
        QKGfxContextAddRectangle(t.context, {0, 0, 2, 2});
        EXPECT_FALSE(QKGfxContextFillAndStroke(t.context));
        // The path survives a failure although half of the work was done, and the filled pixels
        // are not taken back.
        EXPECT_NE(t.context->path, nullptr);
        EXPECT_FALSE(QKGfxContextIsValid(t.context));
        EXPECT_EQ(t.at(1, 1), 0xFF000000u);
        EXPECT_EQ(t.at(2, 2), 0u);
    }
    {
        Target t(4, 4);
        QKGfxContextSetStrokeWidth(t.context, 1);
        // The stroke of width 1 around 0.5 to 2.5 reaches from 0 to 3, so pixel (2, 2) is the last
        // one painted and (3, 3) is outside.
        QKGfxContextAddRectangle(t.context, {0.5f, 0.5f, 2, 2});
        EXPECT_TRUE(QKGfxContextFillAndStroke(t.context));
        // Fill and stroke share one path, which is dropped only after both have succeeded.
        EXPECT_EQ(t.context->path, nullptr);
        EXPECT_EQ(t.at(2, 2), 0xFF000000u);
        EXPECT_EQ(t.at(3, 3), 0u);
    }
}

// Drawing reaches the image that shares the context's pixels, and never an unpremultiplied
// raster the context was made from.
TEST_F(GfxContextDrawing, SharedAndCopiedPixels) {
    uint32_t words[4] = {0x80FF0000, 0x80FF0000, 0x80FF0000, 0x80FF0000};
    QKGfxContextRef context = nullptr;
    // The words are not premultiplied, so the context cannot draw in them directly and works on
    // converted pixels of its own.
    ASSERT_TRUE(QKGfxContextCreateWithRaster({kQKGfxRasterFormatUnpremultiplied, 2, 2, 8, words}, context));
    QKGfxImageRef image = nullptr;
    // Taken before the fill on purpose: the later read has to see drawing done after the image was
    // made.
    ASSERT_TRUE(QKGfxContextCopyImage(context, image));
    uint32_t value = 0;
    ASSERT_TRUE(QKGfxImageGetPixel(image, 0, 0, value));
    // Red 0xFF at alpha 0x80 premultiplies to 0x80, which shows that the conversion took place.
    EXPECT_EQ(value, 0x80800000u);
    QKGfxContextAddRectangle(context, {0, 0, 2, 2});
    ASSERT_TRUE(QKGfxContextFill(context));
    ASSERT_TRUE(QKGfxImageGetPixel(image, 1, 1, value));
    EXPECT_EQ(value, 0xFF000000u);
    // The fill covered the whole context, so a write through to the caller's raster would show
    // here as black.
    EXPECT_EQ(words[3], 0x80FF0000u);
    QKGfxImageRelease(image);
    QKGfxContextRelease(context);
}

// A gradient paints over the clip bounds in user space: the same gradient through a
// translated context and through a context whose drawing is translated by hand.
TEST_F(GfxContextDrawing, GradientFillUnderATransform) {
    // Blue at offset 0 runs to red at offset 1. The matrix stretches this unit length over 16
    // units.
    const float offsets[] = {0, 1};
    const QKGfxColor colors[] = {0xFF0000FF, 0xFFFF0000};
    Target moved(24, 8), plain(24, 8);
    // The translation has to move both the shape and the gradient. The plain target does the same
    // by hand, with 4 in the gradient's matrix and in the rectangle.
    QKGfxContextTranslate(moved.context, 4, 0);
    QKGfxContextSetFillGradient(moved.context, kQKGfxGradientLinear, offsets, colors, 2, false, false, 1,
                                {16, 0, 0, 16, 0, 0}, 0);
    QKGfxContextAddRectangle(moved.context, {0, 0, 16, 8});
    ASSERT_TRUE(QKGfxContextFill(moved.context));
    QKGfxContextSetFillGradient(plain.context, kQKGfxGradientLinear, offsets, colors, 2, false, false, 1,
                                {16, 0, 0, 16, 4, 0}, 0);
    QKGfxContextAddRectangle(plain.context, {4, 0, 16, 8});
    ASSERT_TRUE(QKGfxContextFill(plain.context));
    EXPECT_TRUE(Same(moved, plain));
    // Columns 5 and 18 are near the two ends of the shape, which spans 4 to 20. Their difference
    // rules out two equal but flat fills, and column 2 shows that the gradient stays inside the
    // shape.
    EXPECT_NE(moved.at(5, 4), moved.at(18, 4));
    EXPECT_EQ(moved.at(2, 4), 0u);
}

} // namespace
