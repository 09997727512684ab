// Layers of known colours for the tile cache's tests, its fuzzer and its benchmark: each
// renderer fills its rectangle (window pixels for scenery, the layer's own pixels for a
// sprite) and counts its calls; a memory surface over a word buffer.
#pragma once

#include "graphics/gfx/context.h"
#include "graphics/tile_cache.h"

#include <cstdint>
#include <vector>

struct TileFill {
    QKGfxIntegerRectangle rect;
    uint32_t color;   // 0xAARRGGBB, straight alpha
    bool dots = false; // one pixel of the inverse colour every 16 pixels: no tile is one colour
    bool fail = false;
    int calls = 0;
    std::vector<QKGfxIntegerRectangle> bounds;
};

inline void TileFillDraw(QKGfxContextRef gfx, const QKGfxIntegerRectangle &r, uint32_t color) {
    QKGfxContextSetFillRGBAColor(gfx, float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                                 float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
    QKGfxContextAddRectangle(gfx, QKGfxRectangle{float(r.x), float(r.y), float(r.width), float(r.height)});
    QKGfxContextFill(gfx);
}

inline void TileFillPaint(const TileFill &f, QKGfxContextRef gfx) {
    TileFillDraw(gfx, f.rect, f.color);
    if (f.dots)
        for (int32_t y = 0; y < f.rect.height; y += 16)
            for (int32_t x = 0; x < f.rect.width; x += 16)
                TileFillDraw(gfx, QKGfxIntegerRectangle{f.rect.x + x, f.rect.y + y, 1, 1},
                             (f.color & 0xFF000000u) | (~f.color & 0xFFFFFFu));
}

inline bool TileFillRender(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    TileFill &f = *static_cast<TileFill *>(context);
    f.calls++;
    f.bounds.push_back(bounds);
    if (f.fail)
        return false;
    TileFillPaint(f, gfx);
    return true;
}

// Pixels of the test's own, 32-bit premultiplied, all of them lockable.
class TileBufferSurface : public QKTileCacheSurface {
public:
    TileBufferSurface(int32_t width, int32_t height, uint32_t fill = 0)
        : width(width), height(height), words(size_t(width) * size_t(height), fill) {}
    bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) override {
        locks++;
        if (refuse)
            return false;
        int32_t x0 = rect.x > 0 ? rect.x : 0, y0 = rect.y > 0 ? rect.y : 0;
        int32_t x1 = rect.x + rect.width < width ? rect.x + rect.width : width;
        int32_t y1 = rect.y + rect.height < height ? rect.y + rect.height : height;
        if (x1 <= x0 || y1 <= y0)
            return false;
        r_area = {x0, y0, x1 - x0, y1 - y0};
        if (track_generation) {
            static uint64_t counter = 0;
            bool whole = x0 == rect.x && y0 == rect.y && x1 == rect.x + rect.width && y1 == rect.y + rect.height;
            generation = whole ? ++counter : 0;
        }
        r_raster = {kQKGfxRasterFormatPremultiplied, uint32_t(x1 - x0), uint32_t(y1 - y0), uint32_t(width) * 4,
                    words.data() + size_t(y0) * size_t(width) + size_t(x0)};
        return true;
    }
    void unlockPixels(QKGfxIntegerRectangle, QKGfxRaster &) override { unlocks++; }
    // Kept between composites only when the test says so; writing words directly must then
    // be followed by touch().
    uint64_t getContentGeneration() override { return track_generation ? generation : 0; }
    void touch() { generation = 0; }
    uint32_t at(int32_t x, int32_t y) const { return words[size_t(y) * size_t(width) + size_t(x)]; }

    int32_t width, height;
    std::vector<uint32_t> words;
    bool refuse = false;
    bool track_generation = false;
    uint64_t generation = 0;
    int locks = 0, unlocks = 0;
};
