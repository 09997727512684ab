// Frames of a tile cache with the software compositor, for the model comparison
// (tile_cache_model.py). Reads the text file named by its argument:
//   viewport W H
//   scenery X Y W H COLOUR [opaque]
//   sprite X Y W H COLOUR OPACITY INK CX CY CW CH
// one layer a line, front to back (colours 0xAARRGGBB, straight alpha). Each renderer fills
// its rectangle (a sprite its whole layer) with its colour. Runs a frame, a second frame that
// must reuse every tile, and composites the viewport over a surface of 0xFF000000 words.
// Writes, as little-endian 32-bit words: each layer's colour as the graphics layer stores it
// premultiplied (a 1 × 1 fill of a clear pixel), then W × H composited words.
#include "graphics/gfx/gfx.h"
#include "graphics/tile_cache.h"
#include "graphics/tile_cache_support.h"

#include <cstdio>
#include <cstring>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

struct Layer {
    TileFill fill;
    QKTileCacheLayer desc;
    bool sprite;
};

uint32_t Premultiplied(uint32_t color) {
    uint32_t word = 0;
    QKGfxContextRef gfx = nullptr;
    if (!QKGfxContextCreateWithPixels(1, 1, 4, &word, true, gfx))
        return 0xDEADBEEF;
    TileFillDraw(gfx, {0, 0, 1, 1}, color);
    QKGfxContextRelease(gfx);
    return word;
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE *in = argc == 2 ? fopen(argv[1], "rb") : nullptr; // binary: ftell must be exact
    if (in == nullptr)
        return 2;
    QKGfxInitialize();
    int width = 0, height = 0;
    if (fscanf(in, " viewport %d %d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 2048 ||
        height > 2048)
        return 2;
    std::vector<Layer> layers;
    char kind[16];
    while (fscanf(in, " %15s", kind) == 1) {
        Layer l = {};
        int x, y, w, h;
        unsigned color;
        if (fscanf(in, " %d %d %d %d %x", &x, &y, &w, &h, &color) != 5)
            return 2;
        l.fill.color = color;
        l.desc.rect = {x, y, w, h};
        l.desc.clip = l.desc.rect;
        l.desc.opacity = 255;
        l.desc.ink = 29;
        l.desc.renderer = TileFillRender;
        if (strcmp(kind, "sprite") == 0) {
            l.sprite = true;
            l.fill.rect = {0, 0, w, h};
            int cx, cy, cw, ch;
            unsigned opacity, ink;
            if (fscanf(in, " %u %u %d %d %d %d", &opacity, &ink, &cx, &cy, &cw, &ch) != 6)
                return 2;
            l.desc.opacity = opacity;
            l.desc.ink = ink;
            l.desc.clip = {cx, cy, cw, ch};
        } else {
            l.fill.rect = l.desc.rect;
            char word[16] = "";
            long at = ftell(in);
            if (fscanf(in, " %15s", word) == 1 && strcmp(word, "opaque") == 0)
                l.desc.opaque = true;
            else
                fseek(in, at, SEEK_SET);
        }
        layers.push_back(l);
    }
    QKTileCache *cache = nullptr;
    if (!QKTileCacheCreate(32, 0x2000000, cache))
        return 3;
    cache->setCompositorType(kQKTileCacheCompositorSoftware);
    cache->setViewport({0, 0, width, height});
    bool rendered_again = false;
    for (int round = 0; round < 2; round++) {
        for (Layer &l : layers)
            l.fill.calls = 0;
        cache->beginFrame();
        for (Layer &l : layers) {
            l.desc.context = &l.fill;
            if (l.sprite)
                cache->renderSprite(l.desc);
            else
                cache->renderScenery(l.desc);
        }
        cache->endFrame();
        for (const Layer &l : layers)
            rendered_again = rendered_again || (round == 1 && l.fill.calls != 0);
    }
    if (rendered_again || !cache->isValid()) {
        QKTileCacheDestroy(cache);
        return rendered_again ? 4 : 5;
    }
    TileBufferSurface surface(width, height, 0xFF000000u);
    QKGfxRegionRef region = nullptr;
    QKGfxRegionCreate(region);
    QKGfxRegionSetRect(region, {0, 0, width, height});
    bool ok = cache->composite(&surface, region);
    QKGfxRegionDestroy(region);
    QKTileCacheDestroy(cache);
    if (!ok)
        return 6;
    for (const Layer &l : layers) {
        uint32_t p = Premultiplied(l.fill.color);
        fwrite(&p, 4, 1, stdout);
    }
    fwrite(surface.words.data(), 4, surface.words.size(), stdout);
    QKGfxFinalize();
    return 0;
}
