// The engine's graphics context drawn into offscreen pixels and compared with values worked
// out here: the inset rules of rectangles, clips on device pixels under a fractional scale,
// nine-part images, inks against pixman, the foreground's high bytes and bad input.
#include "graphics/graphics_context.h"

#include "foundation/value.h"
#include "graphics/gfx/gfx.h"
#include "objects/graphics_host.h"
#include "objects/pattern_list.h"
#include "text/fonts/font.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Premultiplied words with a graphics-layer context and an engine context over them.
struct Canvas {
    uint32_t width, height;
    std::vector<uint32_t> words;
    QKGfxContextRef gfx = nullptr;
    QKGraphicsContext *dc = nullptr;
    Canvas(uint32_t w, uint32_t h, uint32_t fill = 0, std::function<void(QKGfxContextRef)> prepare = nullptr)
        : width(w), height(h), words(size_t(w) * h, fill) {
        EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, words.data(), true, gfx));
        if (prepare)
            prepare(gfx);
        dc = new QKGraphicsContext(gfx);
    }
    ~Canvas() {
        delete dc;
        QKGfxContextRelease(gfx);
    }
    uint32_t at(uint32_t x, uint32_t y) const { return words[size_t(y) * width + x]; }
};

QKColor Rgb(uint16_t r, uint16_t g, uint16_t b) { return QKColor{0, r, g, b, 0}; }

constexpr uint32_t kRed = 0xFFFF0000;

// Centres of pixels in [lo, hi): a centre on the near edge is in, on the far edge out.
bool Covers(double lo, double hi, uint32_t i) { return i + 0.5 >= lo && i + 0.5 < hi; }

std::string Picture(const Canvas &c, const std::function<bool(uint32_t, uint32_t)> &expected) {
    std::string out;
    for (uint32_t y = 0; y < c.height; y++) {
        for (uint32_t x = 0; x < c.width; x++) {
            bool got = c.at(x, y) == kRed, want = expected(x, y);
            out += got == want ? (got ? '#' : '.') : (got ? '+' : '-');
        }
        out += '\n';
    }
    return out;
}

class GraphicsContext : public ::testing::Test {
protected:
    void SetUp() override { QKGfxInitialize(); }
    void TearDown() override { QKGfxFinalize(); }
};

// Fills and strokes of {4, 5, 12, 9} without antialiasing. A stroke of the inset rectangle
// covers its outline widened by half the width each way (square corners: mitred joins);
// width 0 is the one-pixel line through the centres of the rectangle's edge pixels.
TEST_F(GraphicsContext, RectanglesFollowTheInsetRules) {
    struct Case {
        bool stroke, inside;
        uint16_t width;
        double d; // the inset the rule gives
    };
    const Case cases[] = {
        {false, false, 0, 0}, {false, true, 0, 0.5}, {false, false, 1, 0}, {false, true, 1, 0.5},
        {false, false, 4, 0}, {false, true, 4, 2},   {true, false, 0, 0.5}, {true, true, 0, 0.5},
        {true, false, 1, 0},  {true, true, 1, 0.5},  {true, false, 4, 0},   {true, true, 4, 2},
    };
    const QKRectangle rect = {4, 5, 12, 9};
    for (const Case &c : cases) {
        Canvas canvas(24, 22);
        canvas.dc->setForeground(Rgb(0xFFFF, 0, 0));
        canvas.dc->setLineAttributes(c.width, kQKLineSolid, kQKCapButt, kQKJoinMiter);
        canvas.dc->setMiterLimit(10);
        if (c.stroke)
            canvas.dc->drawRect(rect, c.inside);
        else
            canvas.dc->fillRect(rect, c.inside);
        double x0 = rect.x + c.d, y0 = rect.y + c.d, x1 = rect.x + rect.width - c.d, y1 = rect.y + rect.height - c.d;
        double hw = c.width == 0 ? 0.5 : c.width / 2.0;
        auto expected = [&](uint32_t x, uint32_t y) {
            if (!c.stroke)
                return Covers(x0, x1, x) && Covers(y0, y1, y);
            bool outer = Covers(x0 - hw, x1 + hw, x) && Covers(y0 - hw, y1 + hw, y);
            bool inner = Covers(x0 + hw, x1 - hw, x) && Covers(y0 + hw, y1 - hw, y);
            return outer && !inner;
        };
        std::string picture = Picture(canvas, expected);
        EXPECT_EQ(picture.find_first_of("+-"), std::string::npos)
            << (c.stroke ? "stroke" : "fill") << " inside " << c.inside << " width " << c.width << "\n"
            << picture;
    }
}

// Under a scale of 1.5 the clip's far edges land between device pixels: they are widened
// to whole pixels, so what is drawn inside is covered fully to the pixel edge; and the
// context is antialiased whatever the quality says.
TEST_F(GraphicsContext, ClipsLieOnDevicePixelsUnderAFractionalScale) {
    Canvas canvas(40, 40, 0, [](QKGfxContextRef g) { QKGfxContextScale(g, 1.5f, 1.5f); });
    canvas.dc->setQuality(kQKQualityNormal);
    canvas.dc->setForeground(Rgb(0xFFFF, 0, 0));
    canvas.dc->save();
    canvas.dc->setClip({3, 3, 5, 5}); // device 4.5 .. 12: pixels 4 to 11
    canvas.dc->fillRect({0, 0, 30, 30}, false);
    QKRectangle clip = canvas.dc->getClip();
    canvas.dc->restore();
    for (uint32_t y = 0; y < 20; y++)
        for (uint32_t x = 0; x < 20; x++) {
            bool in = x >= 4 && x < 12 && y >= 4 && y < 12;
            ASSERT_EQ(canvas.at(x, y), in ? kRed : 0u) << x << "," << y;
        }
    // The device clip 4 .. 12 back in user space is 2.67 .. 8, enclosed by 2 .. 8.
    EXPECT_EQ(clip.x, 2);
    EXPECT_EQ(clip.y, 2);
    EXPECT_EQ(clip.width, 6);
    EXPECT_EQ(clip.height, 6);

    // {20, 1, 2, 2}: device 30 .. 33 across, 1.5 .. 4.5 down: rows 1 and 4 half covered.
    canvas.dc->fillRect({20, 1, 2, 2}, false);
    uint32_t half = canvas.at(31, 1) >> 24;
    EXPECT_GT(half, 0x60u);
    EXPECT_LT(half, 0xA0u) << "antialiased although the quality asked for none";
    EXPECT_EQ(canvas.at(31, 2), kRed);
}

// A clip outside the current one leaves an empty clip.
TEST_F(GraphicsContext, AClipOutsideTheClipIsEmpty) {
    Canvas canvas(20, 20);
    canvas.dc->clipToRect({0, 0, 5, 5});
    canvas.dc->clipToRect({10, 10, 5, 5});
    QKRectangle clip = canvas.dc->getClip();
    EXPECT_EQ(clip.width, 0);
    EXPECT_EQ(clip.height, 0);
}

// Nine parts at whole scales with filter 0: each of the nine source rectangles lands in its
// destination rectangle by nearest sampling, corners at their own size, edges stretched.
TEST_F(GraphicsContext, NinePartImagesStretchTheEdgesAndTheCentre) {
    struct Case {
        uint32_t iw, ih;
        QKGfxRectangle center;
        float a, d; // transform scales
        float scale; // the descriptor's x and y scale
        int16_t dx, dy;
        uint32_t block; // pixels repeat in blocks this wide: a sample halfway between two is either
    };
    const Case cases[] = {
        {6, 6, {2, 2, 2, 2}, 3, 2, 0, 3, 4, 1},
        {8, 6, {1, 2, 5, 1}, 2, 4, 1, 0, 0, 1},
        // At twice the density (centre {2, 2, 4, 4} in the image's pixels) device pixels
        // sample halfway between two image pixels, of one block.
        {8, 8, {1, 1, 2, 2}, 2, 2, 2, 5, 2, 2},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> pixels(size_t(c.iw) * c.ih);
        for (uint32_t y = 0; y < c.ih; y++)
            for (uint32_t x = 0; x < c.iw; x++)
                pixels[y * c.iw + x] = 0xFF000000u | (x / c.block * 16 + 8) << 16 | (y / c.block * 16 + 8) << 8 | 0x55;
        QKGfxImageRef image = nullptr;
        ASSERT_TRUE(QKGfxImageCreateWithRaster({kQKGfxRasterFormatPremultiplied, c.iw, c.ih, c.iw * 4, pixels.data()},
                                               image));
        Canvas canvas(48, 48);
        QKImageDescriptor desc = {};
        desc.flags = kQKImageDescriptorHasTransform | kQKImageDescriptorHasCenter;
        desc.transform = {c.a, 0, 0, c.d, 0, 0};
        desc.center = c.center;
        desc.filter = 0;
        desc.x_scale = desc.y_scale = c.scale;
        desc.image = image;
        canvas.dc->drawImage(desc, 0, 0, uint16_t(c.iw), uint16_t(c.ih), c.dx, c.dy);

        // The model, in the image's pixels, then down by the scale about the destination.
        float s = c.scale == 0 ? 1 : c.scale;
        double cx = c.center.x * s, cy = c.center.y * s, cw = c.center.width * s, ch = c.center.height * s;
        double left = cx, top = cy, right = c.iw - (cx + cw), bottom = c.ih - (cy + ch);
        double W = c.iw * c.a, H = c.ih * c.d;
        double sc[4] = {0, left, c.iw - right, double(c.iw)}, sr[4] = {0, top, c.ih - bottom, double(c.ih)};
        double dcx[4] = {0, left, W - right, W}, dcy[4] = {0, top, H - bottom, H};
        std::vector<uint32_t> expected(size_t(48) * 48, 0);
        for (int j = 0; j < 3; j++)
            for (int i = 0; i < 3; i++) {
                double ex0 = c.dx + dcx[i] / s, ex1 = c.dx + dcx[i + 1] / s;
                double ey0 = c.dy + dcy[j] / s, ey1 = c.dy + dcy[j + 1] / s;
                for (uint32_t y = 0; y < 48; y++)
                    for (uint32_t x = 0; x < 48; x++) {
                        if (!Covers(ex0, ex1, x) || !Covers(ey0, ey1, y))
                            continue;
                        uint32_t u = uint32_t(sc[i] + (x + 0.5 - ex0) * (sc[i + 1] - sc[i]) / (ex1 - ex0));
                        uint32_t v = uint32_t(sr[j] + (y + 0.5 - ey0) * (sr[j + 1] - sr[j]) / (ey1 - ey0));
                        expected[y * 48 + x] = pixels[v * c.iw + u];
                    }
            }
        for (uint32_t y = 0; y < 48; y++)
            for (uint32_t x = 0; x < 48; x++)
                ASSERT_EQ(canvas.at(x, y), expected[y * 48 + x])
                    << "case " << (&c - cases) << " at " << x << "," << y;
        QKGfxImageRelease(image);
    }
}

// A source offset of (0, 0) draws the whole image, however small the source size; another
// offset clips to the destination.
TEST_F(GraphicsContext, DrawImageClipsOnlyWithASourceOffset) {
    std::vector<uint32_t> pixels(16, kRed);
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster({kQKGfxRasterFormatPremultiplied, 4, 4, 16, pixels.data()}, image));
    QKImageDescriptor desc = {};
    desc.image = image;
    Canvas whole(12, 12);
    whole.dc->drawImage(desc, 0, 0, 1, 1, 2, 2);
    Canvas part(12, 12);
    part.dc->drawImage(desc, 1, 1, 2, 2, 5, 5); // the image's top left lands at (4, 4)
    for (uint32_t y = 0; y < 12; y++)
        for (uint32_t x = 0; x < 12; x++) {
            EXPECT_EQ(whole.at(x, y), x >= 2 && x < 6 && y >= 2 && y < 6 ? kRed : 0u) << x << "," << y;
            EXPECT_EQ(part.at(x, y), x >= 5 && x < 7 && y >= 5 && y < 7 ? kRed : 0u) << x << "," << y;
        }
    QKGfxImageRelease(image);
}

// Every ink that the raster kit draws itself, as an opaque fill over known premultiplied
// pixels, against pixman's operator on the same pixels. Inks above the table draw source
// over. The per-pixel legacy inks are the kernels' (not compared here).
TEST_F(GraphicsContext, InksDrawAsPixmansOperators) {
    struct Ink {
        uint32_t ink;
        pixman_op_t op;
    };
    const Ink inks[] = {
        {3, PIXMAN_OP_OVER},           {16, PIXMAN_OP_OVER},          {17, PIXMAN_OP_OVER},
        {26, PIXMAN_OP_CLEAR},         {29, PIXMAN_OP_OVER},          {30, PIXMAN_OP_OVER_REVERSE},
        {31, PIXMAN_OP_IN},            {32, PIXMAN_OP_IN_REVERSE},    {33, PIXMAN_OP_OUT},
        {34, PIXMAN_OP_OUT_REVERSE},   {35, PIXMAN_OP_ATOP},          {36, PIXMAN_OP_ATOP_REVERSE},
        {37, PIXMAN_OP_XOR},           {38, PIXMAN_OP_ADD},           {40, PIXMAN_OP_SCREEN},
        {41, PIXMAN_OP_OVERLAY},       {42, PIXMAN_OP_DARKEN},        {43, PIXMAN_OP_LIGHTEN},
        {44, PIXMAN_OP_COLOR_DODGE},   {45, PIXMAN_OP_COLOR_BURN},    {46, PIXMAN_OP_HARD_LIGHT},
        {47, PIXMAN_OP_SOFT_LIGHT},    {48, PIXMAN_OP_DIFFERENCE},    {49, PIXMAN_OP_EXCLUSION},
        {50, PIXMAN_OP_OVER},          {128, PIXMAN_OP_OVER},         {255, PIXMAN_OP_OVER},
    };
    const uint32_t W = 16, H = 16;
    std::vector<uint32_t> background(W * H);
    for (uint32_t i = 0; i < W * H; i++) {
        uint32_t a = (i * 37) % 256, r = (i * 11) % (a + 1), g = (i * 53) % (a + 1), b = (i * 7) % (a + 1);
        background[i] = a << 24 | r << 16 | g << 8 | b;
    }
    for (const Ink &k : inks) {
        Canvas canvas(W, H);
        canvas.words = background;
        canvas.dc->setInk(uint8_t(k.ink));
        canvas.dc->setOpacity(255);
        canvas.dc->setForeground(Rgb(0x3300, 0x9900, 0xCC00));
        canvas.dc->fillRect({0, 0, uint16_t(W), uint16_t(H)}, false);

        std::vector<uint32_t> peer = background;
        pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, peer.data(), W * 4);
        pixman_color_t color = {0x3333, 0x9999, 0xCCCC, 0xFFFF};
        pixman_image_t *src = pixman_image_create_solid_fill(&color);
        pixman_image_composite32(k.op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, W, H);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        EXPECT_EQ(canvas.dc->getInk(), k.ink);
        for (uint32_t i = 0; i < W * H; i++)
            if (canvas.words[i] != peer[i]) {
                ADD_FAILURE() << "ink " << k.ink << " at " << i << ": " << std::hex << canvas.words[i] << " pixman "
                              << peer[i] << " over " << background[i];
                break;
            }
    }
}

// The ink table in full: each ink's graphics-layer blend mode.
TEST_F(GraphicsContext, EachInkHasItsBlendMode) {
    const uint32_t modes[50] = {28, 29, 30, 2,  32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 2,
                                2,  44, 45, 46, 47, 48, 49, 50, 51, 0,  52, 53, 2,  6,  3,  7,  4,
                                8,  5,  9,  10, 12, 13, 14, 15, 16, 17, 18, 19, 21, 20, 22, 23};
    for (uint32_t ink = 0; ink < 256; ink++)
        EXPECT_EQ(QKGraphicsContextInkToBlendMode(ink), ink < 50 ? modes[ink] : 2u) << "ink " << ink;
    const uint32_t effect[16] = {2, 13, 14, 15, 16, 17, 18, 19, 21, 20, 22, 23, 24, 25, 26, 27};
    for (uint32_t m = 0; m < 16; m++)
        EXPECT_EQ(QKGraphicsContextEffectBlendMode(m | 0x70), effect[m]) << "effect mode " << m;
}

// Only the high byte of each channel reaches the pixels.
TEST_F(GraphicsContext, TheForegroundTakesTheHighBytes) {
    struct Case {
        uint16_t r, g, b;
        uint32_t word;
    };
    const Case cases[] = {
        {0x12FF, 0x3400, 0x56AB, 0xFF123456},
        {0x1200, 0x34FF, 0x5601, 0xFF123456},
        {0x00FF, 0xFF00, 0x8080, 0xFF00FF80},
    };
    for (const Case &c : cases) {
        Canvas canvas(4, 4);
        canvas.dc->setForeground(Rgb(c.r, c.g, c.b));
        canvas.dc->fillRect({0, 0, 4, 4}, false);
        EXPECT_EQ(canvas.at(2, 2), c.word) << std::hex << c.r << " " << c.g << " " << c.b;
    }
}

// The layer effects' record from the objects' words.
TEST_F(GraphicsContext, LayerEffectsTakeTheirFieldsFromThePackedWords) {
    QKBitmapEffectWords words[kQKBitmapEffectCount] = {};
    // Mode 8, size 10, spread 51, angle 90; distance 5 with the knockout bit.
    words[kQKBitmapEffectDropShadow] = {true, 0x80112233, 8u | 10u << 7 | 51u << 15 | 90u << 23, 5u | 1u << 15};
    // Angle 180, distance 7.
    words[kQKBitmapEffectInnerShadow] = {true, 0x40FFFFFF, 0u | 3u << 7 | 180u << 23, 7};
    words[kQKBitmapEffectInnerGlow] = {true, 0xFF00FF00, 9u | 4u << 7 | 255u << 15, 0};
    words[kQKBitmapEffectColorOverlay] = {true, 0xFF0000FF, 3u | 20u << 7, 0};
    QKGfxLayerEffects fx = QKGraphicsContextMakeLayerEffects(words);
    EXPECT_EQ(fx.flags, kQKGfxLayerEffectDropShadow | kQKGfxLayerEffectInnerShadow | kQKGfxLayerEffectInnerGlow |
                            kQKGfxLayerEffectColorOverlay);
    EXPECT_EQ(fx.drop_shadow.color, 0x80112233u);
    EXPECT_EQ(fx.drop_shadow.blend_mode, 21u);
    EXPECT_EQ(fx.drop_shadow.size, 10.0f);
    EXPECT_EQ(fx.drop_shadow.spread, 51.0f / 255);
    EXPECT_EQ(fx.drop_shadow.x_offset, 0.0f);
    EXPECT_EQ(fx.drop_shadow.y_offset, 5.0f);
    EXPECT_EQ(fx.drop_shadow.knockout, 1);
    EXPECT_EQ(fx.inner_shadow.x_offset, -7.0f);
    EXPECT_EQ(fx.inner_shadow.y_offset, 0.0f);
    EXPECT_EQ(fx.inner_shadow.knockout, 0);
    EXPECT_EQ(fx.inner_glow.blend_mode, 20u);
    EXPECT_EQ(fx.inner_glow.spread, 1.0f);
    EXPECT_EQ(fx.inner_glow.source, 1) << "bit 31 clear: from the edges";
    words[kQKBitmapEffectInnerGlow].packed |= 1u << 31;
    EXPECT_EQ(QKGraphicsContextMakeLayerEffects(words).inner_glow.source, 0);
    EXPECT_EQ(fx.color_overlay.color, 0xFF0000FFu);
    EXPECT_EQ(fx.color_overlay.blend_mode, 15u);
}

// Bad input draws nothing it should not and reads nothing beyond what it is given.
TEST_F(GraphicsContext, BadInputIsHarmless) {
    Canvas canvas(16, 16);
    QKGraphicsContext &dc = *canvas.dc;
    dc.setForeground(Rgb(0xFFFF, 0, 0));
    QKPoint one = {3, 4};
    dc.drawLines(&one, 0, false);
    dc.fillPolygon(&one, 0);
    dc.fillRects(nullptr, 0);
    dc.drawSegments(nullptr, 0);
    dc.drawArc({0, 0, 10, 10}, 0, 0, false);
    dc.setDashes(0, nullptr, 0);
    for (uint32_t w : canvas.words)
        ASSERT_EQ(w, 0u) << "counts of 0 draw nothing";

    dc.drawLines(&one, 1, false);
    EXPECT_EQ(canvas.at(3, 4) >> 24, 0xFFu) << "one point is a dot even at width 0";

    // No stops, kind 0 and none leave the colour painting.
    QKGradientStop stop = {0, 0xFF00FF00, 0xFF00FF00, 0};
    QKGradientFill empty = {kQKGradientLinear, 1, 0, {0, 0}, {16, 0}, {0, 16}, {}, &stop};
    QKGradientFill kindless = {kQKGradientNone, 1, 1, {0, 0}, {16, 0}, {0, 16}, {}, &stop};
    QKGradientFill unknown = {12, 1, 1, {0, 0}, {16, 0}, {0, 16}, {}, &stop};
    dc.setGradient(nullptr);
    dc.setGradient(&empty);
    dc.setGradient(&kindless);
    dc.setGradient(&unknown);
    dc.fillRect({-32768, -32768, 65535, 65535}, false);
    for (uint32_t w : canvas.words)
        ASSERT_EQ(w, kRed) << "the extreme rectangle covers everything in the colour";

    // A path whose cubic wants more points than were given reads zeros for the missing ones,
    // never past its block, and stops at its end byte.
    const uint8_t commands[] = {kQKPathMove, kQKPathLine, kQKPathCubic, kQKPathLine};
    const QKPathPoint points[] = {{0, 0}, {256 * 8, 0}};
    QKPath *path = QKPathCreate(commands, 4, points, 2);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->countPoints(), 6u);
    QKGfxPathRef converted = nullptr;
    ASSERT_TRUE(QKGraphicsContextConvertPath(*path, converted));
    EXPECT_EQ(converted->path.verbCount(), 4u);
    QKGfxPathRelease(converted);
    dc.drawPath(path);
    dc.fillPath(path, true);
    path->release();
    EXPECT_TRUE(QKGfxContextIsValid(canvas.gfx));
}

// A tiled style without a pattern fills solid but is answered as asked.
TEST_F(GraphicsContext, StateReadsBackAsSet) {
    Canvas canvas(8, 8);
    QKGraphicsContext &dc = *canvas.dc;
    EXPECT_EQ(dc.getType(), kQKDrawingContextGraphics);
    QKSnapshotGraphicsContext snapshot(canvas.gfx);
    EXPECT_EQ(snapshot.getType(), kQKDrawingContextSnapshot);
    dc.setFillStyle(kQKFillTiled, nullptr, 3, 4);
    int16_t style, x, y;
    QKPattern *pattern;
    dc.getFillStyle(style, pattern, x, y);
    EXPECT_EQ(style, kQKFillTiled);
    EXPECT_EQ(pattern, nullptr);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    dc.setForeground(Rgb(0xFFFF, 0, 0));
    dc.fillRect({0, 0, 8, 8}, false);
    EXPECT_EQ(canvas.at(5, 5), kRed);

    dc.setLineAttributes(3, kQKLineOnOffDash, kQKCapRound | 8 | 4, kQKJoinMiter);
    uint16_t w, s, cap, join;
    dc.getLineAttributes(w, s, cap, join);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(s, kQKLineOnOffDash);
    EXPECT_EQ(cap, kQKCapRound) << "the flag bits are dropped";
    EXPECT_EQ(join, kQKJoinMiter);
    EXPECT_EQ(canvas.gfx->state->cap_style, kQKGfxCapStyleRound);
    EXPECT_EQ(canvas.gfx->state->join_style, kQKGfxJoinStyleMiter);
    EXPECT_EQ(canvas.gfx->state->stroke_width, 3.0f);
    EXPECT_EQ(dc.getMiterLimit(), 0.0);
    dc.setMiterLimit(2.5);
    EXPECT_EQ(dc.getMiterLimit(), 2.5);
    dc.setOpacity(77);
    EXPECT_EQ(dc.getOpacity(), 77);
    EXPECT_EQ(dc.getBackground().red, dc.getBlack().red) << "the background starts black";
    EXPECT_EQ(dc.getBackgroundColor().pixel & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(dc.getGray().pixel & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(dc.getDepth(), 32);
    EXPECT_TRUE(dc.changeOpaque(false));
    EXPECT_EQ(dc.getClipRegion(), nullptr);
}

// A linear gradient runs from the origin towards the primary point: along the row here, so
// the row's ends take the two stops' colours and a column is one colour.
TEST_F(GraphicsContext, AGradientFollowsItsControlPoints) {
    Canvas canvas(32, 4);
    canvas.dc->setForeground(Rgb(0, 0xFFFF, 0));
    QKGradientStop stops[] = {{0, 0xFFFF0000, 0xFFFF0000, 0}, {65535, 0xFF0000FF, 0xFF0000FF, 0}};
    QKGradientFill g = {kQKGradientLinear, 1, 2, {0, 0}, {32, 0}, {0, 32}, {}, stops};
    canvas.dc->setGradient(&g);
    canvas.dc->fillRect({0, 0, 32, 4}, false);
    uint32_t first = canvas.at(0, 0), last = canvas.at(31, 0);
    EXPECT_GE(first >> 16 & 255, 0xF0u) << std::hex << first;
    EXPECT_LE(first & 255, 0x10u) << std::hex << first;
    EXPECT_GE(last & 255, 0xF0u) << std::hex << last;
    EXPECT_LE(last >> 16 & 255, 0x10u) << std::hex << last;
    EXPECT_EQ(first >> 8 & 255, 0u) << "not the foreground's green";
    for (uint32_t x = 0; x < 32; x++)
        EXPECT_EQ(canvas.at(x, 3), canvas.at(x, 0)) << x;
}

// A tiled fill repeats the pattern from its origin: a 2 x 2 pattern with one red pixel at
// its top left, from (1, 0), puts red on odd columns of even rows.
TEST_F(GraphicsContext, ATiledPatternStartsAtItsOrigin) {
    QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
    uint32_t words[4] = {kRed, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
    QKImageBitmap bitmap = {2, 2, 8, words, false, false};
    QKPattern *pattern = nullptr;
    ASSERT_TRUE(QKPattern::create(bitmap, 1, 0, pattern));
    Canvas canvas(8, 6);
    canvas.dc->setFillStyle(kQKFillTiled, pattern, 1, 0);
    QKPatternRelease(pattern); // the context keeps its own reference
    canvas.dc->fillRect({0, 0, 8, 6}, false);
    for (uint32_t y = 0; y < 6; y++)
        for (uint32_t x = 0; x < 8; x++)
            ASSERT_EQ(canvas.at(x, y), x % 2 == 1 && y % 2 == 0 ? kRed : 0xFF0000FFu) << x << "," << y;
    int16_t style, ox, oy;
    QKPattern *held;
    canvas.dc->getFillStyle(style, held, ox, oy);
    EXPECT_NE(held, nullptr);
    EXPECT_EQ(ox, 1);
    canvas.dc->setFillStyle(kQKFillSolid, nullptr, 0, 0);
    canvas.dc->getFillStyle(style, held, ox, oy);
    EXPECT_EQ(held, nullptr) << "released with the style";
}

// Dashes: a zero length becomes 0.01, and nothing reaches the graphics layer while the line
// is solid.
TEST_F(GraphicsContext, DashesWaitForADashedLine) {
    Canvas canvas(8, 8);
    QKGraphicsContext &dc = *canvas.dc;
    const uint8_t lengths[] = {0, 4};
    dc.setDashes(1, lengths, 2);
    EXPECT_EQ(canvas.gfx->state->dashes, nullptr) << "solid: no dashes yet";
    dc.setLineAttributes(1, kQKLineOnOffDash, kQKCapButt, kQKJoinBevel);
    ASSERT_NE(canvas.gfx->state->dashes, nullptr);
    // Dash lengths as the graphics layer keeps them.
    QKGfxDashesRef d = canvas.gfx->state->dashes;
    ASSERT_EQ(d->count, 2u);
    EXPECT_EQ(d->lengths[0], 0.01f);
    EXPECT_EQ(d->lengths[1], 4.0f);
    EXPECT_EQ(d->phase, 1.0f);
    dc.setLineAttributes(1, kQKLineSolid, kQKCapButt, kQKJoinBevel);
    EXPECT_EQ(canvas.gfx->state->dashes, nullptr);
}

// Text runs through a host whose font measures 10.25 wide, 6 up and 2 down: with the image
// flag the box from the ascent to the descent, as wide as the whole pixels the run takes,
// is filled with the background colour first; the foreground is left as it was; the run
// itself is drawn with right-to-left and segmented only when they are 1.
struct TextHost {
    static inline std::vector<std::string> calls;
    static inline float width = 10.25f;
    static QKPattern *Retain(QKPattern *p) { return p; }
    static void Release(QKPattern *) {}
    static bool Lock(QKPattern *, const QKGfxAffineTransform &, QKGfxImageRef &, QKGfxAffineTransform &, uint32_t &,
                     bool &) {
        return false;
    }
    static void Unlock(bool, QKGfxImageRef) {}
    static void Measure(QKFont *, const QKString *, uint32_t start, uint32_t length, const QKGfxAffineTransform &,
                        float &r_width, int32_t &r_ascent, int32_t &r_descent) {
        calls.push_back("measure " + std::to_string(start) + " " + std::to_string(length));
        r_width = width, r_ascent = 6, r_descent = 2;
    }
    static void Draw(QKGfxContextRef, float x, int16_t y, const QKString *, uint32_t start, uint32_t length, QKFont *,
                     bool rtl, bool segmented) {
        calls.push_back("draw " + std::to_string(int(x * 4)) + " " + std::to_string(y) + " " + std::to_string(start) +
                        " " + std::to_string(length) + (rtl ? " rtl" : "") + (segmented ? " segmented" : ""));
    }
};

TEST_F(GraphicsContext, TextRunsFillTheirBoxWithTheBackground) {
    static const QKGraphicsContextHost host = {TextHost::Retain, TextHost::Release, TextHost::Lock,
                                               TextHost::Unlock,  TextHost::Measure, TextHost::Draw,   nullptr};
    QKGraphicsContextSetHost(&host);
    TextHost::calls.clear();
    QKFont face;
    QKFont *font = &face;
    Canvas canvas(24, 16);
    canvas.dc->setForeground(Rgb(0, 0, 0xFFFF));
    canvas.dc->setBackground(Rgb(0xFFFF, 0, 0));
    canvas.dc->drawTextRun(3.75f, 10, nullptr, 2, 5, font, true, 1, 2);
    canvas.dc->drawTextRun(1, 10, nullptr, 0, 1, font, false, 0, 1);
    QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
    EXPECT_EQ(TextHost::calls,
              (std::vector<std::string>{"measure 2 5", "draw 15 10 2 5 rtl", "draw 4 10 0 1 segmented"}));
    // The box: x from 3 for 11 pixels, y from 4 for 8.
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 24; x++)
            ASSERT_EQ(canvas.at(x, y), x >= 3 && x < 14 && y >= 4 && y < 12 ? kRed : 0u) << x << "," << y;
    canvas.dc->fillRect({20, 0, 2, 2}, false);
    EXPECT_EQ(canvas.at(20, 0), 0xFF0000FFu) << "the foreground came back";
}

// The box of a run at a huge or NaN x: a huge x is clamped to the 16-bit plane before it
// becomes an integer, a NaN one gets no box. The run is 32776 wide, so a box from -32768
// reaches the first 8 columns.
TEST_F(GraphicsContext, TextBoxesAtHugeOrNaNXAreClampedFirst) {
    static const QKGraphicsContextHost host = {TextHost::Retain, TextHost::Release, TextHost::Lock,
                                               TextHost::Unlock,  TextHost::Measure, TextHost::Draw,   nullptr};
    const struct {
        float x;
        uint32_t filled_columns;
    } cases[] = {
        {std::nanf(""), 0}, {1e30f, 0}, {40000.0f, 0}, {-1e30f, 8}, {-40000.0f, 8}, {-8.5f, 16},
    };
    QKGraphicsContextSetHost(&host);
    TextHost::width = 32776;
    QKFont face;
    for (const auto &c : cases) {
        TextHost::calls.clear();
        Canvas canvas(16, 16);
        canvas.dc->setBackground(Rgb(0xFFFF, 0, 0));
        canvas.dc->drawTextRun(c.x, 10, nullptr, 0, 3, &face, true, 0, 0);
        EXPECT_EQ(TextHost::calls.size(), 2u) << c.x << ": measured and drawn";
        for (uint32_t y = 0; y < 16; y++)
            for (uint32_t x = 0; x < 16; x++)
                ASSERT_EQ(canvas.at(x, y), x < c.filled_columns && y >= 4 && y < 12 ? kRed : 0u)
                    << c.x << " at " << x << "," << y;
        EXPECT_TRUE(QKGfxContextIsValid(canvas.gfx));
    }
    TextHost::width = 10.25f;
    QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
}

// Arrays that cannot be made: the dashes are dropped (the line draws solid), a gradient or
// a polyline does nothing, and the context stays usable.
TEST_F(GraphicsContext, FailedArraysLeaveTheOperationUndone) {
    Canvas canvas(16, 4);
    QKGraphicsContext &dc = *canvas.dc;
    dc.setForeground(Rgb(0xFFFF, 0, 0));
    dc.setLineAttributes(1, kQKLineOnOffDash, kQKCapButt, kQKJoinBevel);
    const uint8_t lengths[] = {2, 2};
    QKMemoryArmFailure(1, false);
    dc.setDashes(0, lengths, 2);
    EXPECT_TRUE(QKMemoryFailureFired());
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(canvas.gfx->state->dashes, nullptr) << "no dashes kept";
    dc.drawLine(0, 1, 15, 1);
    for (uint32_t x = 0; x < 15; x++)
        ASSERT_EQ(canvas.at(x, 1), kRed) << "solid at " << x;

    QKGradientStop stops[] = {{0, 0xFF00FF00, 0xFF00FF00, 0}, {65535, 0xFF00FF00, 0xFF00FF00, 0}};
    QKGradientFill g = {kQKGradientLinear, 1, 2, {0, 0}, {16, 0}, {0, 16}, {}, stops};
    QKMemoryArmFailure(1, false);
    dc.setGradient(&g);
    EXPECT_TRUE(QKMemoryFailureFired());
    QKMemoryArmFailure(0, false);
    dc.fillRect({0, 3, 16, 1}, false);
    EXPECT_EQ(canvas.at(5, 3), kRed) << "the colour still paints";

    const QKPoint points[] = {{0, 0}, {15, 0}};
    QKMemoryArmFailure(1, false);
    dc.drawLines(points, 2, false);
    EXPECT_TRUE(QKMemoryFailureFired());
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(canvas.at(5, 0), 0u) << "nothing drawn";
    EXPECT_TRUE(QKGfxContextIsValid(canvas.gfx));
}

} // namespace

namespace {

// Layers reach the graphics layer's: a layer begun at half opacity composites its opaque
// red once, at the end; a layer with effects (the objects' record has none yet) composites
// its pixels alone; a layer at full opacity needs no buffer and draws straight through.
TEST_F(GraphicsContext, LayersCompositeThroughTheGraphicsLayer) {
    {
        Canvas c(8, 8, 0xFFFFFFFF);
        c.dc->setOpacity(128);
        c.dc->beginLayer(false);
        c.dc->setOpacity(255);
        c.dc->setForeground(Rgb(0xFFFF, 0, 0));
        c.dc->fillRect(QKRectangle{0, 0, 4, 4}, false);
        EXPECT_EQ(c.at(1, 1), 0xFFFFFFFFu) << "drawn into the layer, not yet the target";
        c.dc->endLayer();
        EXPECT_EQ(c.at(1, 1), 0xFFFF7F7Fu);
        EXPECT_EQ(c.at(5, 5), 0xFFFFFFFFu);
        EXPECT_TRUE(QKGfxContextIsValid(c.gfx));
    }
    {
        Canvas c(8, 8, 0);
        EXPECT_TRUE(c.dc->beginLayerWithEffects(nullptr, QKRectangle{0, 0, 8, 8}));
        c.dc->setForeground(Rgb(0xFFFF, 0, 0));
        c.dc->fillRect(QKRectangle{2, 2, 2, 2}, false);
        c.dc->endLayer();
        EXPECT_EQ(c.at(2, 2), kRed);
        EXPECT_EQ(c.at(5, 5), 0u);
        EXPECT_TRUE(QKGfxContextIsValid(c.gfx));
    }
    {
        Canvas c(8, 8, 0);
        c.dc->beginLayer(false);
        c.dc->setForeground(Rgb(0xFFFF, 0, 0));
        c.dc->fillRect(QKRectangle{0, 0, 2, 2}, false);
        EXPECT_EQ(c.at(1, 1), kRed) << "no buffer at full opacity";
        c.dc->endLayer();
        EXPECT_EQ(c.at(1, 1), kRed);
    }
}

} // namespace

namespace {

struct EffectsHost {
    static void Words(const QKBitmapEffects *, QKBitmapEffectWords (&r_words)[kQKBitmapEffectCount]) {
        // A hard drop shadow three pixels to the right (angle 0, size 0, blend mode 0).
        r_words[kQKBitmapEffectDropShadow] = {true, 0xFF000000, 0, 3};
    }
};

// A layer with effects takes its effect words from the object model's host: the host's drop
// shadow reaches the layer, while a context without such a host draws the pixels alone.
TEST_F(GraphicsContext, LayerEffectsComeFromTheHostsWords) {
    static const QKGraphicsContextHost host = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               EffectsHost::Words};
    int record = 0;
    const QKBitmapEffects *effects = reinterpret_cast<const QKBitmapEffects *>(&record);
    for (bool with_host : {false, true}) {
        QKGraphicsContextSetHost(with_host ? &host : nullptr);
        Canvas c(12, 8, 0);
        EXPECT_TRUE(c.dc->beginLayerWithEffects(effects, QKRectangle{0, 0, 12, 8}));
        c.dc->setForeground(Rgb(0xFFFF, 0, 0));
        c.dc->fillRect(QKRectangle{2, 2, 2, 2}, false);
        c.dc->endLayer();
        EXPECT_EQ(c.at(3, 3), kRed) << with_host;
        EXPECT_EQ(c.at(5, 2), with_host ? 0xFF000000u : 0u) << with_host;
        EXPECT_EQ(c.at(8, 2), 0u) << with_host;
        EXPECT_TRUE(QKGfxContextIsValid(c.gfx));
    }
    QKGraphicsContextSetHost(&kQKObjectGraphicsHost);
}

} // namespace
