// Layers of drawing contexts, drawn into offscreen pixels: plain layers against pixman
// compositing the same buffers, the nesting count of layers that need no buffer, the states
// a layer's end drops, and layers with bitmap effects.
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/context_internal.h"
#include "foundation/value.h"
#include "raster_test_support.h"

#include <pixman.h>

#include <cstring>

namespace {

// A context over pixels of its own, every word set to fill.
class Pixels {
public:
    Pixels(uint32_t width, uint32_t height, uint32_t fill) {
        m_bitmap = RasterMakeBitmap(width, height, fill);
        EXPECT_TRUE(QKGfxContextCreateWithPixels(width, height, width * 4, m_bitmap.pixels(), true, m_context));
    }
    ~Pixels() { QKGfxContextRelease(m_context); }
    QKGfxContextRef context() const { return m_context; }
    const QKRasterBitmap &bitmap() const { return m_bitmap; }
    uint32_t at(uint32_t x, uint32_t y) const { return RasterWord(m_bitmap, x, y); }

private:
    QKRasterBitmap m_bitmap;
    QKGfxContextRef m_context = nullptr;
};

void FillRect(QKGfxContextRef c, QKGfxRectangle r, float red, float green, float blue, float alpha) {
    QKGfxContextSetFillRGBAColor(c, red, green, blue, alpha);
    QKGfxContextAddRectangle(c, r);
    EXPECT_TRUE(QKGfxContextFill(c));
}

// pixman's composite of source (premultiplied words, width × height) at (x, y) into the
// bitmap, through a solid mask of alpha.
void PixmanComposite(const QKRasterBitmap &destination, const QKRasterBitmap &source, int x, int y, uint8_t alpha,
                     pixman_op_t op) {
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(destination.width()),
                                                   int(destination.height()),
                                                   static_cast<uint32_t *>(destination.pixels()),
                                                   int(destination.rowBytes()));
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(source.width()), int(source.height()),
                                                   static_cast<uint32_t *>(source.pixels()), int(source.rowBytes()));
    pixman_color_t mask_color = {0, 0, 0, uint16_t(alpha * 257)};
    pixman_image_t *mask = pixman_image_create_solid_fill(&mask_color);
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, x, y, int(source.width()), int(source.height()));
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

class GfxContextLayers : public ::testing::Test {
protected:
    void SetUp() override { QKGfxBlendModesInitialize(); }
    void TearDown() override { QKGfxBlendModesFinalize(); }
};

// An opaque red {0, 0, 10, 10} inside a layer at opacity 0.5: alpha 127 over the background,
// as pixman composites the same square.
TEST_F(GfxContextLayers, PlainLayerCompositesWithItsOpacity) {
    const struct {
        uint32_t background, expected;
    } cases[] = {{0xFFFFFFFF, 0xFFFF8080}, {0x00000000, 0x7F7F0000}, {0x80204060, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "background 0x" << std::hex << c.background);
        Pixels p(20, 20, c.background);
        QKGfxContextSetOpacity(p.context(), 0.5f);
        QKGfxContextBeginLayer(p.context(), false);
        FillRect(p.context(), {0, 0, 10, 10}, 1, 0, 0, 1);
        EXPECT_EQ(p.at(5, 5), c.background); // drawn into the buffer, not yet composited
        QKGfxContextEndLayer(p.context());
        EXPECT_TRUE(QKGfxContextIsValid(p.context()));
        if (c.expected != 0) {
            EXPECT_EQ(p.at(5, 5), c.expected);
        }
        QKRasterBitmap expected = RasterMakeBitmap(20, 20, c.background);
        PixmanComposite(expected, RasterMakeBitmap(10, 10, 0xFFFF0000), 0, 0, 127, PIXMAN_OP_OVER);
        EXPECT_TRUE(RasterSame(p.bitmap(), expected));
    }
}

// A layer that would change nothing, or that nothing of could show, is a nesting count:
// drawing reaches the pixels at once and the layer below stays current.
TEST_F(GfxContextLayers, LayersThatChangeNothingMakeNoBuffer) {
    const struct {
        const char *name;
        float opacity;
        uint32_t blend_mode;
        bool force, empty_clip, buffered;
    } cases[] = {
        {"opacity 1, source over", 1, 2, false, false, false},
        {"forced", 1, 2, true, false, true},
        {"opacity 0.5", 0.5f, 2, false, false, true},
        {"blend mode 12", 1, 12, false, false, true},
        {"empty clip, forced", 0.5f, 12, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pixels p(20, 20, 0);
        QKGfxContextRef ctx = p.context();
        if (c.empty_clip)
            QKGfxContextClipToRect(ctx, {30, 30, 5, 5});
        QKGfxContextSetOpacity(ctx, c.opacity);
        QKGfxContextSetBlendMode(ctx, c.blend_mode);
        QKGfxContextLayer *base = QKGfxContextGetLayer(ctx);
        QKGfxContextState *before = QKGfxContextGetState(ctx);
        QKGfxContextBeginLayer(ctx, c.force);
        EXPECT_EQ(QKGfxContextGetLayer(ctx) != base, c.buffered);
        EXPECT_EQ(base->nesting, c.buffered ? 0u : 1u);
        EXPECT_EQ(QKGfxContextGetState(ctx) != before, c.buffered);
        if (!c.empty_clip) {
            FillRect(ctx, {2, 2, 4, 4}, 0, 0, 1, 1);
            EXPECT_EQ(p.at(3, 3), c.buffered ? 0u : 0xFF0000FFu);
        }
        QKGfxContextEndLayer(ctx);
        EXPECT_EQ(QKGfxContextGetLayer(ctx), base);
        EXPECT_EQ(base->nesting, 0u);
        EXPECT_EQ(QKGfxContextGetState(ctx), before);
        EXPECT_FALSE(before->is_layer_mark);
        EXPECT_TRUE(QKGfxContextIsValid(ctx));
        // The base layer is never ended.
        QKGfxContextEndLayer(ctx);
        EXPECT_EQ(QKGfxContextGetLayer(ctx), base);
        EXPECT_TRUE(QKGfxContextIsValid(ctx));
    }
}

// Saves left open inside a layer are dropped by its end; a restore inside never pops the
// state the layer pushed.
TEST_F(GfxContextLayers, EndDropsTheStatesSavedInsideTheLayer) {
    Pixels p(20, 20, 0);
    QKGfxContextRef ctx = p.context();
    QKGfxContextSave(ctx);
    QKGfxContextSetOpacity(ctx, 0.5f);
    QKGfxContextSetFillRGBAColor(ctx, 0, 1, 0, 1);
    QKGfxContextState *before = QKGfxContextGetState(ctx);
    QKGfxContextBeginLayer(ctx, false);
    EXPECT_EQ(QKGfxContextGetState(ctx)->opacity, 1.0f); // drawing inside is plain
    QKGfxContextSave(ctx);
    QKGfxContextSave(ctx);
    QKGfxContextSetOpacity(ctx, 0.25f);
    QKGfxContextTranslate(ctx, 3, 3);
    QKGfxContextRestore(ctx);
    QKGfxContextRestore(ctx);
    QKGfxContextRestore(ctx); // at the layer's own state: it stays
    EXPECT_TRUE(QKGfxContextIsValid(ctx));
    QKGfxContextSave(ctx);
    QKGfxContextSetFillRGBAColor(ctx, 0, 0, 1, 1);
    QKGfxContextEndLayer(ctx);
    EXPECT_EQ(QKGfxContextGetState(ctx), before);
    EXPECT_EQ(QKGfxContextGetState(ctx)->opacity, 0.5f);
    EXPECT_EQ(QKGfxContextGetState(ctx)->fill_color, 0xFF00FF00u);
    EXPECT_FALSE(QKGfxContextGetState(ctx)->is_layer_mark);
    // The save before the layer is still there to restore, and then the base state.
    QKGfxContextRestore(ctx);
    EXPECT_TRUE(QKGfxContextIsValid(ctx));
    EXPECT_EQ(QKGfxContextGetState(ctx)->opacity, 1.0f);
    QKGfxContextRestore(ctx);
    EXPECT_FALSE(QKGfxContextIsValid(ctx));
}

// Nested plain layers at 0.5 each: the inner one composites into the outer's buffer, the
// outer into the pixels.
TEST_F(GfxContextLayers, NestedLayersCompositeInTurn) {
    Pixels p(16, 16, 0xFFFFFFFF);
    QKGfxContextRef ctx = p.context();
    QKGfxContextSetOpacity(ctx, 0.5f);
    QKGfxContextBeginLayer(ctx, false);
    QKGfxContextSetOpacity(ctx, 0.5f);
    QKGfxContextBeginLayer(ctx, false);
    FillRect(ctx, {0, 0, 8, 8}, 0, 0, 1, 1);
    QKGfxContextEndLayer(ctx);
    QKGfxContextEndLayer(ctx);
    ASSERT_TRUE(QKGfxContextIsValid(ctx));
    QKRasterBitmap inner = RasterMakeBitmap(16, 16, 0);
    PixmanComposite(inner, RasterMakeBitmap(8, 8, 0xFF0000FF), 0, 0, 127, PIXMAN_OP_OVER);
    QKRasterBitmap expected = RasterMakeBitmap(16, 16, 0xFFFFFFFF);
    PixmanComposite(expected, inner, 0, 0, 127, PIXMAN_OP_OVER);
    EXPECT_TRUE(RasterSame(p.bitmap(), expected));
}

// Source in (mode 3) would clear the whole clip in cairo; composited, it changes only the
// layer's own rectangle (the clip bounds when it began).
TEST_F(GfxContextLayers, UnboundedModeChangesOnlyTheLayersRectangle) {
    QKRasterBitmap background = RasterMakeBitmap(20, 20, 0);
    for (uint32_t y = 0; y < 20; y++)
        for (uint32_t x = 0; x < 20; x++)
            RasterWord(background, x, y) = (x + y) % 3 == 0 ? 0xFF102030 : 0x80404000;
    Pixels p(20, 20, 0);
    memcpy(p.bitmap().pixels(), background.pixels(), background.byteCount());
    QKGfxContextRef ctx = p.context();
    QKGfxContextClipToRect(ctx, {4, 4, 12, 12});
    QKGfxContextSetBlendMode(ctx, 3);
    QKGfxContextBeginLayer(ctx, false);
    FillRect(ctx, {6, 6, 5, 5}, 1, 0, 0, 1);
    QKGfxContextEndLayer(ctx);
    ASSERT_TRUE(QKGfxContextIsValid(ctx));
    QKRasterBitmap layer = RasterMakeBitmap(12, 12, 0);
    for (uint32_t y = 2; y < 7; y++)
        for (uint32_t x = 2; x < 7; x++)
            RasterWord(layer, x, y) = 0xFFFF0000;
    PixmanComposite(background, layer, 4, 4, 255, PIXMAN_OP_IN);
    EXPECT_TRUE(RasterSame(p.bitmap(), background));
}

// A layer with effects whose shape the clip misses and which has nothing to cast there.
TEST_F(GfxContextLayers, EffectsLayerWithNothingVisibleIsANestingCount) {
    Pixels p(20, 20, 0);
    QKGfxContextRef ctx = p.context();
    QKGfxLayerEffects effects = {};
    effects.flags = kQKGfxLayerEffectOuterGlow;
    effects.outer_glow = {0xFF0000FF, 2, 2, 0, 0};
    QKGfxContextLayer *base = QKGfxContextGetLayer(ctx);
    QKGfxContextBeginLayerWithEffects(ctx, {30, 30, 5, 5}, effects);
    EXPECT_EQ(QKGfxContextGetLayer(ctx), base);
    EXPECT_EQ(base->nesting, 1u);
    QKGfxContextEndLayer(ctx);
    EXPECT_EQ(base->nesting, 0u);
    EXPECT_TRUE(QKGfxContextIsValid(ctx));
}

QKGfxLayerEffects DropShadow(uint8_t knockout) {
    QKGfxLayerEffects e = {};
    e.flags = kQKGfxLayerEffectDropShadow;
    e.drop_shadow = {0xFF000000, 2, 0, 0, 5, 5, knockout};
    return e;
}

// A red square {10, 10, 10, 10} with a hard drop shadow offset by (5, 5): the square, then
// the shadow's exposed corner, then nothing.
TEST_F(GfxContextLayers, DropShadowOfSizeZeroIsAnOffsetCopy) {
    const struct {
        uint32_t x, y, expected;
    } probes[] = {{12, 12, 0xFFFF0000}, {17, 17, 0xFFFF0000}, {22, 22, 0xFF000000},
                  {24, 24, 0xFF000000}, {25, 25, 0},          {9, 9, 0},
                  {22, 12, 0},          {12, 22, 0},          {19, 24, 0xFF000000}};
    Pixels p(40, 40, 0);
    QKGfxContextBeginLayerWithEffects(p.context(), {10, 10, 10, 10}, DropShadow(0));
    FillRect(p.context(), {10, 10, 10, 10}, 1, 0, 0, 1);
    QKGfxContextEndLayer(p.context());
    ASSERT_TRUE(QKGfxContextIsValid(p.context()));
    for (const auto &probe : probes)
        EXPECT_EQ(p.at(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
}

// A hard inner shadow offset by (3, 3) darkens the square's pixels that the moved square no
// longer covers, over the square, and nothing outside it.
TEST_F(GfxContextLayers, InnerShadowOfSizeZeroDarkensTheUncoveredEdges) {
    const struct {
        uint32_t x, y, expected;
    } probes[] = {{11, 15, 0xFF000000}, {15, 11, 0xFF000000}, {12, 12, 0xFF000000}, {13, 13, 0xFFFF0000},
                  {19, 19, 0xFFFF0000}, {21, 21, 0},          {9, 15, 0}};
    Pixels p(40, 40, 0);
    QKGfxLayerEffects e = {};
    e.flags = kQKGfxLayerEffectInnerShadow;
    e.inner_shadow = {0xFF000000, 2, 0, 0, 3, 3, 0};
    QKGfxContextBeginLayerWithEffects(p.context(), {10, 10, 10, 10}, e);
    FillRect(p.context(), {10, 10, 10, 10}, 1, 0, 0, 1);
    QKGfxContextEndLayer(p.context());
    ASSERT_TRUE(QKGfxContextIsValid(p.context()));
    for (const auto &probe : probes)
        EXPECT_EQ(p.at(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
}

// Knockout removes the shadow only where it lies under the layer's own coverage: with a
// half-transparent square the two differ exactly there.
TEST_F(GfxContextLayers, KnockoutDropShadowIsWeakerOnlyUnderTheLayer) {
    Pixels plain(40, 40, 0), knockout(40, 40, 0);
    for (Pixels *p : {&plain, &knockout}) {
        QKGfxContextBeginLayerWithEffects(p->context(), {10, 10, 10, 10}, DropShadow(p == &knockout));
        FillRect(p->context(), {10, 10, 10, 10}, 1, 0, 0, 0.5f);
        QKGfxContextEndLayer(p->context());
        ASSERT_TRUE(QKGfxContextIsValid(p->context()));
    }
    for (uint32_t y = 0; y < 40; y++)
        for (uint32_t x = 0; x < 40; x++) {
            bool under = x >= 15 && x < 20 && y >= 15 && y < 20;
            uint32_t a = plain.at(x, y), b = knockout.at(x, y);
            if (under)
                EXPECT_LT(b >> 24, a >> 24) << x << ", " << y;
            else
                EXPECT_EQ(a, b) << x << ", " << y;
        }
    EXPECT_NE(plain.at(22, 22), 0u);
}

// At opacity 0.5 the shadow and the square are one picture composited at half strength: the
// square hides the shadow under it, as it does at full opacity.
TEST_F(GfxContextLayers, EffectsAtPartialOpacityCompositeAsOnePicture) {
    Pixels full(40, 40, 0), half(40, 40, 0);
    for (Pixels *p : {&full, &half}) {
        if (p == &half)
            QKGfxContextSetOpacity(p->context(), 0.5f);
        QKGfxContextBeginLayerWithEffects(p->context(), {10, 10, 10, 10}, DropShadow(0));
        FillRect(p->context(), {10, 10, 10, 10}, 1, 0, 0, 1);
        QKGfxContextEndLayer(p->context());
        ASSERT_TRUE(QKGfxContextIsValid(p->context()));
    }
    QKRasterBitmap expected = RasterMakeBitmap(40, 40, 0);
    PixmanComposite(expected, full.bitmap(), 0, 0, 127, PIXMAN_OP_OVER);
    EXPECT_TRUE(RasterSame(half.bitmap(), expected));
    EXPECT_EQ(half.at(17, 17), 0x7F7F0000u);
}

// The blue of an inner glow over a red square, at its edge and at its centre.
TEST_F(GfxContextLayers, InnerGlowComesFromTheEdgesOrTheCentre) {
    for (uint8_t source : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "source " << int(source));
        Pixels p(40, 40, 0);
        QKGfxLayerEffects e = {};
        e.flags = kQKGfxLayerEffectInnerGlow;
        e.inner_glow = {0xFF0000FF, 2, 4, 0, source};
        QKGfxContextBeginLayerWithEffects(p.context(), {10, 10, 20, 20}, e);
        FillRect(p.context(), {10, 10, 20, 20}, 1, 0, 0, 1);
        QKGfxContextEndLayer(p.context());
        ASSERT_TRUE(QKGfxContextIsValid(p.context()));
        uint32_t edge = p.at(10, 20) & 0xFF, centre = p.at(20, 20) & 0xFF;
        // The three box passes lose a little to truncation, so the blur inside stays just
        // under 255.
        if (source == 1) {
            EXPECT_GT(edge, 64u);
            EXPECT_LT(centre * 8, edge);
        } else {
            EXPECT_GT(centre, 240u);
            EXPECT_LT(edge, centre);
        }
        // Nothing outside the square either way.
        EXPECT_EQ(p.at(9, 20), 0u);
    }
}

// Overlay alpha 0x80 scales the coverage by 129/256: blue at 128 over the red square, as
// pixman composites the same.
TEST_F(GfxContextLayers, ColorOverlayAtHalfAlphaIsAboutHalfStrength) {
    Pixels p(20, 20, 0);
    QKGfxLayerEffects e = {};
    e.flags = kQKGfxLayerEffectColorOverlay;
    e.color_overlay = {0x800000FF, 2};
    QKGfxContextBeginLayerWithEffects(p.context(), {4, 4, 10, 10}, e);
    FillRect(p.context(), {4, 4, 10, 10}, 1, 0, 0, 1);
    QKGfxContextEndLayer(p.context());
    ASSERT_TRUE(QKGfxContextIsValid(p.context()));
    QKRasterBitmap expected = RasterMakeBitmap(20, 20, 0);
    PixmanComposite(expected, RasterMakeBitmap(10, 10, 0xFFFF0000), 4, 4, 255, PIXMAN_OP_OVER);
    PixmanComposite(expected, RasterMakeBitmap(10, 10, 0xFF0000FF), 4, 4, 128, PIXMAN_OP_OVER);
    EXPECT_TRUE(RasterSame(p.bitmap(), expected));
    uint32_t centre = p.at(8, 8);
    EXPECT_NEAR(double(centre & 0xFF), 127.5, 1.5);
    EXPECT_NEAR(double((centre >> 16) & 0xFF), 127.5, 1.5);
}

// A glow and a shadow under a mirroring transform reach as far as under the plain one (the
// mapped size is negative on the mirrored axis), and the mirrored offset keeps its sign.
TEST_F(GfxContextLayers, MirroringKeepsTheEffectSize) {
    QKGfxLayerEffects e = {};
    e.flags = kQKGfxLayerEffectOuterGlow | kQKGfxLayerEffectDropShadow;
    e.outer_glow = {0xFF0000FF, 2, 3, 0, 0};
    e.drop_shadow = {0xFF000000, 2, 2, 0, -4, 6, 0};
    Pixels plain(40, 40, 0), mirrored(40, 40, 0);
    QKGfxContextBeginLayerWithEffects(plain.context(), {10, 10, 10, 10}, e);
    FillRect(plain.context(), {10, 10, 10, 10}, 1, 0, 0, 1);
    QKGfxContextEndLayer(plain.context());
    // x → 40 − x: the square {20, 10, 10, 10} lands on the same device pixels, and a user
    // offset of +4 goes 4 pixels left.
    e.drop_shadow.x_offset = 4;
    QKGfxContextConcatTransform(mirrored.context(), {-1, 0, 0, 1, 40, 0});
    QKGfxContextBeginLayerWithEffects(mirrored.context(), {20, 10, 10, 10}, e);
    FillRect(mirrored.context(), {20, 10, 10, 10}, 1, 0, 0, 1);
    QKGfxContextEndLayer(mirrored.context());
    ASSERT_TRUE(QKGfxContextIsValid(plain.context()));
    ASSERT_TRUE(QKGfxContextIsValid(mirrored.context()));
    EXPECT_TRUE(RasterSame(mirrored.bitmap(), plain.bitmap()));
    EXPECT_NE(plain.at(8, 15) & 0xFF, 0u);  // the glow's blue, 2 pixels out
    EXPECT_NE(plain.at(7, 27), 0u);          // the shadow, down and to the left
    EXPECT_EQ(plain.at(2, 15), 0u);          // beyond either's reach
}

// Every allocation of a begin failing in turn: the context becomes invalid (and frees what
// the begin made when released); otherwise the layer is there to end.
TEST_F(GfxContextLayers, BeginAllocationFailuresInvalidateTheContext) {
    for (bool with_effects : {false, true}) {
        bool begun = false;
        for (uint32_t n = 1; !begun && n < 64; n++) {
            SCOPED_TRACE(testing::Message() << (with_effects ? "effects" : "plain") << ", allocation " << n);
            Pixels p(20, 20, 0);
            QKGfxContextRef ctx = p.context();
            QKGfxContextSetOpacity(ctx, 0.5f);
            QKGfxContextLayer *base = QKGfxContextGetLayer(ctx);
            QKMemoryArmFailure(n, false);
            if (with_effects)
                QKGfxContextBeginLayerWithEffects(ctx, {2, 2, 8, 8}, DropShadow(0));
            else
                QKGfxContextBeginLayer(ctx, false);
            bool fired = QKMemoryFailureFired();
            QKMemoryArmFailure(0, false);
            EXPECT_NE(QKGfxContextIsValid(ctx), fired);
            begun = !fired;
            if (begun) {
                EXPECT_NE(QKGfxContextGetLayer(ctx), base);
                QKGfxContextEndLayer(ctx);
                EXPECT_EQ(QKGfxContextGetLayer(ctx), base);
            }
        }
        EXPECT_TRUE(begun);
    }
}

// Every allocation of an end with effects failing in turn: the layer is always ended and
// freed; an effect whose masks cannot be made is left out, but the layer's own pixels are
// drawn whenever the context stays valid.
TEST_F(GfxContextLayers, EndAllocationFailuresLeaveEffectsUndrawn) {
    bool complete = false;
    uint32_t undrawn = 0;
    for (uint32_t n = 1; !complete && n < 64; n++) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        Pixels p(40, 40, 0);
        QKGfxContextRef ctx = p.context();
        QKGfxContextLayer *base = QKGfxContextGetLayer(ctx);
        QKGfxContextBeginLayerWithEffects(ctx, {10, 10, 10, 10}, DropShadow(0));
        FillRect(ctx, {10, 10, 10, 10}, 1, 0, 0, 1);
        QKMemoryArmFailure(n, false);
        QKGfxContextEndLayer(ctx);
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        complete = !fired;
        EXPECT_EQ(QKGfxContextGetLayer(ctx), base);
        if (QKGfxContextIsValid(ctx)) {
            EXPECT_EQ(p.at(12, 12), 0xFFFF0000u);
            if (p.at(22, 22) == 0)
                undrawn++;
        }
    }
    EXPECT_TRUE(complete);
    EXPECT_GT(undrawn, 0u); // some failure hit the shadow's masks
}

} // namespace
