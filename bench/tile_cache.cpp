// A stack window's update through its tile cache (tile size 32, budget 32 MiB, the software
// compositor) against drawing the same layers straight into one bitmap of the card's size.
// The card: 60 scenery controls (filled, stroked and rounded rectangles, every seventh
// translucent) over an opaque background, and 4 sprites. Rows:
//   cold       flush, then a frame that renders every tile, and the composite of the card;
//   unchanged  a frame with nothing changed, and the composite of the card into the surface
//              the last composite left (it keeps its pixels: the cells are skipped);
//   expose     the same into a surface whose pixels something else wrote since (its
//              content generation changed): every cell is written again;
//   floor      what the cold frame cannot do without: the direct drawing, one copy of the
//              card's pixels into tile-sized blocks and one copy of those into the surface;
//   change     one 40 × 20 control recoloured: its tiles dropped, the frame, the composite
//              of its rectangle, against the layers drawn clipped to that rectangle; on the
//              1024 × 768 card and on a 2048 × 1536 card with the same controls spread out;
//   heap       the heap bytes the cache holds after 1,000 frames with flushes, compacts and
//              limit changes, against the limit plus its stated constant (not a time).
// Both sides' pixels are checked equal (cold frame, then after a change) before timing.
//
//   build/bench/bench/bench_tile_cache [--benchmark_repetitions=N]
#include "bench/bench_support.h"

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <vector>

#include "foundation/foundation.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/tile_cache.h"
#include "../tests/graphics/tile_cache_support.h"

namespace {

enum Shape : uint8_t { kFilled, kStroked, kRounded };

struct Control {
    QKGfxIntegerRectangle rect;
    uint32_t color; // straight alpha
    Shape shape;
    QKTileCacheLayer desc;
};

void DrawControl(const Control &c, QKGfxContextRef gfx, float dx = 0, float dy = 0) {
    QKGfxContextSetFillRGBAColor(gfx, float((c.color >> 16) & 0xFF) / 255.0f, float((c.color >> 8) & 0xFF) / 255.0f,
                                 float(c.color & 0xFF) / 255.0f, float(c.color >> 24) / 255.0f);
    QKGfxContextSetStrokeRGBAColor(gfx, float((c.color >> 16) & 0xFF) / 255.0f, float((c.color >> 8) & 0xFF) / 255.0f,
                                   float(c.color & 0xFF) / 255.0f, float(c.color >> 24) / 255.0f);
    QKGfxRectangle r = {float(c.rect.x) + dx, float(c.rect.y) + dy, float(c.rect.width), float(c.rect.height)};
    switch (c.shape) {
    case kFilled:
        QKGfxContextAddRectangle(gfx, r);
        QKGfxContextFill(gfx);
        break;
    case kStroked:
        QKGfxContextAddRectangle(gfx, {r.x + 1, r.y + 1, r.width - 2, r.height - 2});
        QKGfxContextStroke(gfx);
        break;
    case kRounded:
        QKGfxContextAddRoundedRectangle(gfx, r, 6, 6);
        QKGfxContextFill(gfx);
        break;
    }
}

bool RenderControl(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &) {
    DrawControl(*static_cast<Control *>(context), gfx);
    return true;
}

// A sprite draws in its own pixels: its rectangle's origin is (0, 0).
bool RenderSprite(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &) {
    const Control &c = *static_cast<Control *>(context);
    DrawControl(c, gfx, float(-c.rect.x), float(-c.rect.y));
    return true;
}

struct Card {
    int32_t width, height;
    std::vector<Control> scenery; // front to back, the background last
    std::vector<Control> sprites;
    size_t changed; // index into scenery of the 40 × 20 control that changes

    Card(int32_t w, int32_t h) : width(w), height(h) {
        uint32_t seed = 2024;
        auto next = [&seed](uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        // Positions on the 1024 × 768 layout, spread over the card's size.
        float sx = float(w) / 1024.0f, sy = float(h) / 768.0f;
        for (int i = 0; i < 60; i++) {
            Control c = {};
            int32_t cw = 40 + int32_t(next(160)), ch = 20 + int32_t(next(100));
            c.rect = {int32_t(float(next(1024 - 200)) * sx), int32_t(float(next(768 - 120)) * sy), cw, ch};
            c.color = 0xFF000000u | next(0x1000000);
            if (i % 7 == 3)
                c.color = (c.color & 0xFFFFFF) | 0x80000000u;
            c.shape = Shape(i % 3);
            scenery.push_back(c);
        }
        changed = 17;
        scenery[changed].rect = {int32_t(507 * sx), int32_t(301 * sy), 40, 20};
        scenery[changed].shape = kFilled;
        scenery[changed].color = 0xFF336699u;
        Control back = {{0, 0, w, h}, 0xFFEEEEEEu, kFilled, {}};
        scenery.push_back(back);
        for (int i = 0; i < 4; i++) {
            Control s = {};
            s.rect = {int32_t(float(100 + 200 * i) * sx), int32_t(float(600 - 120 * i) * sy), 90, 60};
            s.color = 0xC0000000u | next(0x1000000);
            s.shape = kRounded;
            sprites.push_back(s);
        }
        for (Control &c : scenery) {
            c.desc = {0, c.rect, &c == &scenery.back(), c.rect, 255, 29, RenderControl, &c};
            c.desc.paints_every_pixel = c.desc.opaque; // the background's opaque fill
        }
        for (Control &s : sprites)
            s.desc = {0, s.rect, false, s.rect, 255, 29, RenderSprite, &s};
    }

    // Front to back: two sprites, the controls, two sprites among them.
    void frame(QKTileCache &cache) {
        cache.beginFrame();
        cache.renderSprite(sprites[0].desc);
        cache.renderSprite(sprites[1].desc);
        for (size_t i = 0; i < scenery.size(); i++) {
            if (i == 30) {
                cache.renderSprite(sprites[2].desc);
                cache.renderSprite(sprites[3].desc);
            }
            cache.renderScenery(scenery[i].desc);
        }
        cache.endFrame();
    }

    // The same layers, back to front, into pixels (clipped when a clip is given).
    void direct(QKGfxContextRef gfx, const QKGfxIntegerRectangle *clip) {
        QKGfxContextSave(gfx);
        if (clip != nullptr)
            QKGfxContextClipToRect(gfx, {float(clip->x), float(clip->y), float(clip->width), float(clip->height)});
        for (size_t i = scenery.size(); i-- > 0;) {
            DrawControl(scenery[i], gfx);
            if (i == 30) {
                DrawControl(sprites[3], gfx);
                DrawControl(sprites[2], gfx);
            }
        }
        DrawControl(sprites[1], gfx);
        DrawControl(sprites[0], gfx);
        QKGfxContextRestore(gfx);
    }

    void change() {
        Control &c = scenery[changed];
        c.color ^= 0x00FFFFFFu;
    }
};

struct Bench {
    Card card;
    QKTileCache *cache = nullptr;
    TileBufferSurface window;
    std::vector<uint32_t> pixels;
    QKGfxContextRef direct = nullptr;
    QKGfxRegionRef whole = nullptr, dirty = nullptr;

    Bench(int32_t w, int32_t h)
        : card(w, h), window(w, h), pixels(size_t(w) * size_t(h)) {
        window.track_generation = true;
        QKTileCacheCreate(32, 0x2000000, cache);
        cache->setCompositorType(kQKTileCacheCompositorSoftware);
        cache->setViewport({0, 0, w, h});
        QKGfxContextCreateWithPixels(uint32_t(w), uint32_t(h), uint32_t(w) * 4, pixels.data(), true, direct);
        QKGfxRegionCreate(whole);
        QKGfxRegionSetRect(whole, {0, 0, w, h});
        QKGfxRegionCreate(dirty);
        QKGfxRegionSetRect(dirty, card.scenery[card.changed].rect);
    }
    ~Bench() {
        QKTileCacheDestroy(cache);
        QKGfxContextRelease(direct);
        QKGfxRegionDestroy(whole);
        QKGfxRegionDestroy(dirty);
    }
    bool update(QKGfxRegionRef region) {
        card.frame(*cache);
        return cache->isValid() && cache->composite(&window, region);
    }
    void changeOnce() {
        card.change();
        const Control &c = card.scenery[card.changed];
        cache->updateScenery(c.desc.id, c.rect);
        update(dirty);
    }
    bool same() {
        std::fill(pixels.begin(), pixels.end(), 0u);
        card.direct(direct, nullptr);
        return pixels == window.words;
    }
};

void Cold(benchmark::State &state) {
    Bench b(1024, 768);
    if (!b.update(b.whole) || !b.same()) {
        state.SkipWithError("the cache's frame differs from the direct drawing");
        return;
    }
    QKBenchPair(
        state, {"cold frame of a 1024 x 768 card: render every tile, composite", "the layers drawn into one bitmap"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                b.cache->flush();
                b.update(b.whole);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.card.direct(b.direct, nullptr);
        });
}

void Unchanged(benchmark::State &state) {
    Bench b(1024, 768);
    b.update(b.whole);
    QKBenchPair(
        state, {"unchanged frame of a 1024 x 768 card: composite only", "the layers drawn into one bitmap"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.update(b.whole);
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.card.direct(b.direct, nullptr);
        });
}

void Expose(benchmark::State &state) {
    Bench b(1024, 768);
    b.update(b.whole);
    QKBenchPair(
        state,
        {"unchanged frame of a 1024 x 768 card, composited into a surface written since (a fresh expose)",
         "the layers drawn into one bitmap"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                b.window.touch();
                b.update(b.whole);
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.card.direct(b.direct, nullptr);
        });
}

// The copies a cold frame needs besides drawing: a tile keeps its own copy of its pixels,
// and the window's pixels are written once.
void Floor(benchmark::State &state) {
    Bench b(1024, 768);
    constexpr int32_t kSize = 32;
    int32_t columns = 1024 / kSize, rows = 768 / kSize;
    std::vector<uint32_t> tiles(size_t(1024) * 768);
    QKBenchPair(
        state,
        {"floor of the cold frame: the direct drawing, one copy into tile blocks, one copy into the surface",
         "the layers drawn into one bitmap"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++) {
                b.card.direct(b.direct, nullptr);
                uint32_t *block = tiles.data();
                for (int32_t r = 0; r < rows; r++)
                    for (int32_t c = 0; c < columns; c++, block += kSize * kSize)
                        for (int32_t y = 0; y < kSize; y++)
                            memcpy(block + y * kSize, &b.pixels[size_t(r * kSize + y) * 1024 + size_t(c * kSize)],
                                   kSize * 4);
                block = tiles.data();
                for (int32_t r = 0; r < rows; r++)
                    for (int32_t c = 0; c < columns; c++, block += kSize * kSize)
                        for (int32_t y = 0; y < kSize; y++)
                            memcpy(&b.window.words[size_t(r * kSize + y) * 1024 + size_t(c * kSize)],
                                   block + y * kSize, kSize * 4);
                benchmark::DoNotOptimize(b.window.words.data());
            }
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.card.direct(b.direct, nullptr);
        });
}

// The heap, as glibc counts it (blocks in use, from the heap and mapped).
size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the cache holds on the heap after 1,000 frames of the card, one control changed in
// each, with a flush every 50 frames, a compact every 70 and the limit moved between 32, 4
// and 8 MiB every 100 (4 MiB for the last hundred, as a stack that selects a compositor
// has), each before a frame, so that the last frame leaves its tiles: at most
// the limit, the two kept shares of it (the render bitmap, the compositor's spare blocks)
// and kHeapBookkeeping, the grid's and the tile records' arrays for this card.
constexpr size_t kHeapBookkeeping = 1 << 20;

void Heap(benchmark::State &state) {
    Bench b(1024, 768);
    QKTileCacheDestroy(b.cache);
    b.cache = nullptr;
    static const uint32_t limits[] = {32u << 20, 4u << 20, 8u << 20};
    size_t held = 0, bound = 0, peak = 0;
    for (auto _ : state) {
        size_t base = HeapInUse();
        QKTileCacheCreate(32, 4u << 20, b.cache);
        b.cache->setCompositorType(kQKTileCacheCompositorSoftware);
        b.cache->setViewport({0, 0, 1024, 768});
        for (Control &c : b.card.scenery)
            c.desc.id = 0;
        for (Control &c : b.card.sprites)
            c.desc.id = 0;
        peak = 0;
        for (int frame = 1; frame <= 1000; frame++) {
            if (frame % 50 == 25)
                b.cache->flush();
            if (frame % 70 == 35)
                b.cache->compact();
            if (frame % 100 == 0)
                b.cache->setCacheLimit(frame == 1000 ? 4u << 20 : limits[(frame / 100) % 3]);
            b.changeOnce();
            size_t now = HeapInUse() - base;
            size_t limit_now = b.cache->getCacheLimit();
            peak = std::max(peak, now > limit_now ? now - limit_now : 0);
        }
        held = HeapInUse() - base;
        bound = size_t(b.cache->getCacheLimit()) + 2 * size_t(b.cache->getKeptShare()) + kHeapBookkeeping;
        QKTileCacheDestroy(b.cache);
        b.cache = nullptr;
    }
    QKTileCacheCreate(32, 0x2000000, b.cache); // for the destructor
    // Bytes, not times: kept out of the ratio table's "engine" and "baseline".
    state.counters["heap_bytes"] = double(held);
    state.counters["bound_bytes"] = double(bound);
    state.counters["heap_of_bound"] = double(held) / double(bound);
    // The most any frame's heap stood above the limit of its time.
    state.counters["peak_beyond_limit"] = double(peak);
}

void Change(benchmark::State &state, int32_t width, int32_t height, const char *row) {
    Bench b(width, height);
    b.update(b.whole);
    b.changeOnce();
    if (!b.cache->isValid() || !b.same()) {
        state.SkipWithError("the changed frame differs from the direct drawing");
        return;
    }
    QKGfxIntegerRectangle clip = b.card.scenery[b.card.changed].rect;
    QKBenchPair(
        state, {row, "the layers drawn clipped to the control's rectangle"},
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.changeOnce();
        },
        [&](int64_t n) {
            for (int64_t k = 0; k < n; k++)
                b.card.direct(b.direct, &clip);
        });
}

void Change1024(benchmark::State &state) {
    Change(state, 1024, 768, "one 40 x 20 control changed on a 1024 x 768 card: frame, composite its rectangle");
}
void Change2048(benchmark::State &state) {
    Change(state, 2048, 1536, "one 40 x 20 control changed on a 2048 x 1536 card: frame, composite its rectangle");
}

QK_BENCH_ROW(Cold, "TileCacheCold/direct");
QK_BENCH_ROW(Unchanged, "TileCacheUnchanged/direct");
QK_BENCH_ROW(Expose, "TileCacheExpose/direct");
QK_BENCH_ROW(Floor, "TileCacheColdFloor/direct");
QK_BENCH_ROW(Change1024, "TileCacheChange1024/clipped");
QK_BENCH_ROW(Change2048, "TileCacheChange2048/clipped");
BENCHMARK(Heap)->Name("TileCacheHeap/bound")->Iterations(1);

bool Initialise() {
    if (!QKFoundationInitialize())
        return false;
    QKGfxInitialize();
    return true;
}

void Finalise() {
    QKGfxFinalize();
    QKFoundationFinalize();
}

} // namespace

int main(int argc, char **argv) { return QKBenchMain(argc, argv, Initialise, Finalise); }
