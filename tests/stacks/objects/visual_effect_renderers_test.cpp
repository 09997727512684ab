// The effect renderers into memory surfaces: the dissolve against pixman's OVER with the
// same constant opacity, and the renderers' behaviour at the edges (missing pictures, empty
// areas, kinds without frames). The geometry of every kind is checked against its numpy
// model (tests/stacks/model).
#include "test_support.h"

#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/image.h"
#include "script/visual_effect.h"
#include "stacks/stack_surface.h"
#include "stacks/visual_effect_renderers.h"

#include <pixman.h>

#include <vector>

namespace {

constexpr uint32_t kW = 40, kH = 30, kMargin = 2;
constexpr uint32_t kSurfaceW = kW + 2 * kMargin, kSurfaceH = kH + 2 * kMargin;
constexpr uint32_t kBackground = 0xFF112233;
const QKRectangle kArea = {int16_t(kMargin), int16_t(kMargin), uint16_t(kW), uint16_t(kH)};

// Opaque pictures whose every pixel differs from its neighbours.
std::vector<uint32_t> Pattern(uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    for (uint32_t y = 0; y < kH; y++)
        for (uint32_t x = 0; x < kW; x++)
            pixels[y * kW + x] = 0xFF000000u | ((x * 6 + seed) & 255) << 16 | ((y * 8 + seed * 3) & 255) << 8 |
                                 ((x * y + seed) & 255);
    return pixels;
}

QKGfxImageRef Image(std::vector<uint32_t> &pixels) {
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, kW, kH, kW * 4, pixels.data()};
    QKGfxImageRef image = nullptr;
    EXPECT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    return image;
}

QKVisualEffect Effect(uint32_t kind, uint32_t direction) {
    return QKVisualEffect{nullptr, nullptr, nullptr, nullptr, kind, direction, 32, kQKEffectImageCard};
}

class EffectRenderers : public testing::Test {
protected:
    void SetUp() override {
        QKGfxBlendModesInitialize();
        from_pixels = Pattern(7);
        to_pixels = Pattern(101);
        from = Image(from_pixels);
        to = Image(to_pixels);
    }
    void TearDown() override {
        QKGfxImageRelease(from);
        QKGfxImageRelease(to);
        QKGfxBlendModesFinalize();
    }
    // One frame over the background, as 32-bit words.
    std::vector<uint32_t> frame(const QKVisualEffect &effect, QKGfxImageRef a, QKGfxImageRef b, uint32_t e,
                                uint32_t d, QKRectangle area = kArea) {
        std::vector<uint32_t> pixels(size_t(kSurfaceW) * kSurfaceH, kBackground);
        QKStackMemorySurface surface(pixels.data(), kSurfaceW, kSurfaceH, kSurfaceW * 4, false);
        EXPECT_TRUE(surface.lock());
        QKVisualEffectRenderFrame(surface, a, b, effect, area, e, d);
        surface.unlock();
        for (uint32_t &p : pixels)
            p |= 0xFF000000u;
        return pixels;
    }
    std::vector<uint32_t> background() const {
        return std::vector<uint32_t>(size_t(kSurfaceW) * kSurfaceH, kBackground);
    }

    std::vector<uint32_t> from_pixels, to_pixels;
    QKGfxImageRef from = nullptr, to = nullptr;
};

// What pixman makes of "from" copied into the area and "to" composited over it with a
// solid mask of the opacity.
std::vector<uint32_t> PixmanDissolve(std::vector<uint32_t> from, std::vector<uint32_t> to, uint8_t opacity) {
    std::vector<uint32_t> pixels(size_t(kSurfaceW) * kSurfaceH, kBackground);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, int(kSurfaceW), int(kSurfaceH), pixels.data(),
                                                   int(kSurfaceW * 4));
    pixman_image_t *a = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kW), int(kH), from.data(), int(kW * 4));
    pixman_image_t *b = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(kW), int(kH), to.data(), int(kW * 4));
    pixman_color_t alpha = {0, 0, 0, uint16_t(opacity * 0x101)};
    pixman_image_t *mask = pixman_image_create_solid_fill(&alpha);
    pixman_image_composite32(PIXMAN_OP_SRC, a, nullptr, dst, 0, 0, 0, 0, int(kMargin), int(kMargin), int(kW), int(kH));
    pixman_image_composite32(PIXMAN_OP_OVER, b, mask, dst, 0, 0, 0, 0, int(kMargin), int(kMargin), int(kW), int(kH));
    for (pixman_image_t *image : {dst, a, b, mask})
        pixman_image_unref(image);
    for (uint32_t &p : pixels)
        p |= 0xFF000000u;
    return pixels;
}

TEST_F(EffectRenderers, ADissolveIsPixmansOverAtTheElapsedShareOfFullOpacity) {
    const struct {
        uint32_t e, d;
        uint8_t opacity;
    } cases[] = {{0, 1332, 0}, {1, 1332, 0}, {6, 1332, 1}, {333, 1332, 63}, {666, 1332, 127}, {1000, 1332, 191},
                 {1331, 1332, 254}, {1332, 1332, 255}, {2, 3, 170}};
    for (const auto &c : cases)
        EXPECT_EQ(frame(Effect(kQKEffectDissolve, 0), from, to, c.e, c.d),
                  PixmanDissolve(from_pixels, to_pixels, c.opacity))
            << "e " << c.e << " of " << c.d;
}

// Kinds that have no frames leave the surface as it was; so does an empty area.
TEST_F(EffectRenderers, KindsWithoutFramesAndEmptyAreasDrawNothing) {
    for (uint32_t kind : {0u, uint32_t(kQKEffectPlain), uint32_t(kQKEffectPlatform), 15u, 26u, 29u, 1000u})
        for (uint32_t e : {0u, 300u, 666u})
            EXPECT_EQ(frame(Effect(kind, kQKEffectLeft), from, to, e, 666), background()) << "kind " << kind;
    for (uint32_t kind = 0; kind < 50; kind++) {
        EXPECT_EQ(frame(Effect(kind, kQKEffectLeft), from, to, 300, 666, {2, 2, 0, 30}), background()) << kind;
        EXPECT_EQ(frame(Effect(kind, kQKEffectLeft), from, to, 300, 666, {2, 2, 40, 0}), background()) << kind;
    }
}

// A frame without one picture draws what the other gives; neither crashes at any elapsed
// time, and a duration of 0 counts as 1 (elapsed cut to it).
TEST_F(EffectRenderers, MissingPicturesAreLeftOut) {
    const uint32_t kinds[] = {kQKEffectBarnDoor, kQKEffectCheckerboard, kQKEffectDissolve, kQKEffectIris,
                              kQKEffectPush,     kQKEffectReveal,       kQKEffectScroll,   kQKEffectShrink,
                              kQKEffectStretch,  kQKEffectVenetian,     kQKEffectWipe,     kQKEffectZoom};
    for (uint32_t kind : kinds)
        for (uint32_t direction = 0; direction <= 13; direction++) {
            EXPECT_EQ(frame(Effect(kind, direction), nullptr, nullptr, 100, 666), background()) << kind;
            // With no target, the last frame shows nothing new; without the old picture
            // the first one shows nothing old.
            std::vector<uint32_t> only_old = frame(Effect(kind, direction), from, nullptr, 666, 666);
            std::vector<uint32_t> only_new = frame(Effect(kind, direction), nullptr, to, 0, 666);
            for (uint32_t y = 0; y < kH; y++)
                for (uint32_t x = 0; x < kW; x++) {
                    size_t at = size_t(y + kMargin) * kSurfaceW + x + kMargin;
                    uint32_t old_pixel = from_pixels[y * kW + x];
                    ASSERT_TRUE(only_old[at] == kBackground || only_old[at] == old_pixel) << kind << "," << direction;
                    ASSERT_TRUE(only_new[at] == kBackground || only_new[at] == to_pixels[y * kW + x])
                        << kind << "," << direction;
                }
            EXPECT_EQ(frame(Effect(kind, direction), from, to, 5, 0), frame(Effect(kind, direction), from, to, 1, 1))
                << kind;
        }
}

// The last frame of every kind with a target is the target, the first the old picture, and
// nothing falls outside the area, for every direction word.
TEST_F(EffectRenderers, TheEndsAreThePicturesAndTheAreaHoldsEveryFrame) {
    std::vector<uint32_t> old_frame = background(), new_frame = background();
    for (uint32_t y = 0; y < kH; y++)
        for (uint32_t x = 0; x < kW; x++) {
            old_frame[size_t(y + kMargin) * kSurfaceW + x + kMargin] = from_pixels[y * kW + x];
            new_frame[size_t(y + kMargin) * kSurfaceW + x + kMargin] = to_pixels[y * kW + x];
        }
    const uint32_t kinds[] = {kQKEffectBarnDoor, kQKEffectCheckerboard, kQKEffectDissolve, kQKEffectIris,
                              kQKEffectPush,     kQKEffectReveal,       kQKEffectScroll,   kQKEffectShrink,
                              kQKEffectStretch,  kQKEffectVenetian,     kQKEffectWipe,     kQKEffectZoom};
    for (uint32_t kind : kinds)
        for (uint32_t direction : {uint32_t(kQKEffectClose), uint32_t(kQKEffectOpen), uint32_t(kQKEffectIn),
                                   uint32_t(kQKEffectOut), uint32_t(kQKEffectDown), uint32_t(kQKEffectLeft),
                                   uint32_t(kQKEffectRight), uint32_t(kQKEffectUp), uint32_t(kQKEffectBottom),
                                   uint32_t(kQKEffectCenter), uint32_t(kQKEffectTop)}) {
            // Push, reveal, scroll and wipe move only along a side.
            bool sided = kind == kQKEffectPush || kind == kQKEffectReveal || kind == kQKEffectScroll ||
                         kind == kQKEffectWipe;
            bool side = direction >= kQKEffectDown && direction <= kQKEffectUp;
            std::vector<uint32_t> last = frame(Effect(kind, direction), from, to, 666, 666);
            std::vector<uint32_t> first = frame(Effect(kind, direction), from, to, 0, 666);
            if (!sided || side) {
                EXPECT_EQ(last, new_frame) << "kind " << kind << " direction " << direction;
                EXPECT_EQ(first, old_frame) << "kind " << kind << " direction " << direction;
            }
            for (uint32_t e = 0; e <= 666; e += 111) {
                std::vector<uint32_t> f = frame(Effect(kind, direction), from, to, e, 666);
                for (uint32_t y = 0; y < kSurfaceH; y++)
                    for (uint32_t x = 0; x < kSurfaceW; x++) {
                        bool inside = x >= kMargin && y >= kMargin && x < kMargin + kW && y < kMargin + kH;
                        if (!inside) {
                            ASSERT_EQ(f[y * kSurfaceW + x], kBackground)
                                << kind << "," << direction << " at " << x << "," << y;
                        }
                    }
            }
        }
}

} // namespace
