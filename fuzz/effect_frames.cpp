// Visual-effect frames of any kind, direction, area, elapsed time and duration, from
// pictures of the area's size or of another: a frame never crashes, never draws outside its
// area.
//
// Input (little-endian): kind, direction (1 byte each); area width, height (uint16);
// elapsed, duration (uint32); picture width and height deltas (int8 each: 0 for the area's
// size).
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/image.h"
#include "script/visual_effect.h"
#include "stacks/stack_surface.h"
#include "stacks/visual_effect_renderers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#define CHECK(c)                                                                                   \
    do {                                                                                           \
        if (!(c))                                                                                  \
            __builtin_trap();                                                                      \
    } while (0)

namespace {

constexpr uint32_t kGuard = 0xFF5A5A5Au;
constexpr int32_t kMargin = 4;

template <typename T> T Read(const uint8_t *&p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

QKGfxImageRef Picture(uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0xFF000000u | uint32_t((i * 2654435761u + seed) & 0xFFFFFF);
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, pixels.data()};
    QKGfxImageRef image = nullptr;
    return QKGfxImageCreateWithRaster(raster, image) ? image : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    QKGfxInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 16)
        return 0;
    const uint8_t *p = data;
    QKVisualEffect effect = {};
    effect.kind = Read<uint8_t>(p);
    effect.direction = Read<uint8_t>(p);
    effect.speed = 32;
    effect.image = kQKEffectImageCard;
    uint16_t w = Read<uint16_t>(p), h = Read<uint16_t>(p);
    uint32_t e = Read<uint32_t>(p), d = Read<uint32_t>(p);
    int8_t dw = Read<int8_t>(p), dh = Read<int8_t>(p);
    // Keep the pictures and the surface small enough to draw many of them.
    if (uint64_t(w) * h > 1u << 16)
        return 0;
    // The surface: the area (or its first 300 × 300 pixels) inside a guard margin.
    int32_t surface_w = std::min<int32_t>(w, 300) + 2 * kMargin, surface_h = std::min<int32_t>(h, 300) + 2 * kMargin;
    std::vector<uint32_t> pixels(size_t(surface_w) * surface_h, kGuard);
    int32_t pw = int32_t(w) + dw, ph = int32_t(h) + dh;
    QKGfxImageRef from = pw > 0 && ph > 0 ? Picture(uint32_t(pw), uint32_t(ph), 7) : nullptr;
    QKGfxImageRef to = pw > 0 && ph > 0 ? Picture(uint32_t(pw), uint32_t(ph), 1234567) : nullptr;
    QKRectangle area = {int16_t(kMargin), int16_t(kMargin), w, h};
    QKStackMemorySurface surface(pixels.data(), uint32_t(surface_w), uint32_t(surface_h), uint32_t(surface_w) * 4,
                                 false);
    CHECK(surface.lock());
    QKVisualEffectRenderFrame(surface, from, to, effect, area, e, d);
    surface.unlock();
    for (int32_t row = 0; row < surface_h; row++)
        for (int32_t column = 0; column < surface_w; column++) {
            bool inside = column >= kMargin && row >= kMargin && column < kMargin + int32_t(w) &&
                          row < kMargin + int32_t(h);
            if (!inside)
                CHECK(pixels[size_t(row) * surface_w + column] == kGuard);
        }
    QKGfxImageRelease(from);
    QKGfxImageRelease(to);
    return 0;
}
