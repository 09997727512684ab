// Frames of a tile cache driven by the input: scenery and sprite layers with any rectangles,
// clips, opacities, inks and opaque claims are added, removed, recoloured, moved, scrolled
// and invalidated the way a card tells its cache, between frames that change the budget,
// the tile size, the viewport or flush everything.
//
// After every frame of a valid cache: the bytes in use stay within the budget and equal the
// tiles holding pixels; every id of the command list is an active tile; no renderer ran
// twice; and the composite equals that of a cache built from scratch for the same layers.
// The window is a surface that keeps its pixels and its content generation (the cache skips
// the cells it still shows) beside a mirror of unknown generation that is written whole: they
// must always be equal, through frames, composites of parts of the window and writes by
// someone else (both spoiled alike, the kept one told). The same input is run a second time
// with every frame worked out whole: while both caches are valid with the largest budget
// (nothing evicted, so both hold the same tiles), each frame's command list, its tiles read
// as their cells and layer ranges, is the same in both runs.
//
// After every step the heap, as the allocator counts it, holds no more for the cache than
// its budget, the two kept shares beside it (the render bitmap, the compositor's blocks) and
// bookkeeping: everything the fuzzer itself keeps is made inside a WorldScope and counted
// apart by the allocator's hooks.
#include "foundation/value.h"
#include "fuzz_allocation.h"

#include <sanitizer/allocator_interface.h>
#include "fuzz_check.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/tile_cache.h"
#include "../tests/graphics/tile_cache_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The blocks the fuzzer's own state holds, from the allocator's hooks: what is made inside a
// WorldScope is the world's until it is freed, wherever that happens.
struct WorldLedger {
    static constexpr size_t kSlots = 1 << 15;
    const volatile void *blocks[kSlots];
    size_t sizes[kSlots];
    size_t bytes;
    int depth;
};
WorldLedger s_world;
const volatile void *const kFreedSlot = reinterpret_cast<const volatile void *>(uintptr_t(1));

size_t WorldSlot(const volatile void *p) {
    return (uintptr_t(p) >> 4) & (WorldLedger::kSlots - 1);
}

void OnMalloc(const volatile void *p, size_t size) {
    if (s_world.depth == 0 || p == nullptr)
        return;
    for (size_t i = 0, k = WorldSlot(p); i < WorldLedger::kSlots; i++, k = (k + 1) & (WorldLedger::kSlots - 1))
        if (s_world.blocks[k] == nullptr || s_world.blocks[k] == kFreedSlot) {
            s_world.blocks[k] = p;
            s_world.sizes[k] = size;
            s_world.bytes += size;
            return;
        }
    __builtin_trap(); // the ledger is full
}

void OnFree(const volatile void *p) {
    if (p == nullptr)
        return;
    for (size_t i = 0, k = WorldSlot(p); i < WorldLedger::kSlots; i++, k = (k + 1) & (WorldLedger::kSlots - 1)) {
        if (s_world.blocks[k] == nullptr)
            return;
        if (s_world.blocks[k] == p) {
            s_world.blocks[k] = kFreedSlot;
            s_world.bytes -= s_world.sizes[k];
            return;
        }
    }
}

struct WorldScope {
    WorldScope() { s_world.depth++; }
    ~WorldScope() { s_world.depth--; }
};

// Bookkeeping beside the pixels: the grid's arrays, the layers and the command lists of this
// fuzzer's small windows (about 8 KiB seen over the corpus), and a share per tile record. A
// render bitmap and spare blocks kept without bounds stood 90 KiB above it.
constexpr size_t kBookkeeping = 48 * 1024;
constexpr size_t kBytesPerRecord = 64;

// QK_TILE_FUZZ_TRACE=1 prints each step and the first pixels that differ, to diagnose an input.
const bool kTrace = getenv("QK_TILE_FUZZ_TRACE") != nullptr;

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Small pictures keep the runs many: every frame composites twice and renders again.
    int32_t coordinate() { return int32_t(byte()) - 48; } // -48 .. 207
    int32_t extent() { return int32_t(byte()); }
    uint32_t color() {
        uint32_t c = 0;
        for (int i = 0; i < 4; i++)
            c = c << 8 | byte();
        return c;
    }

private:
    const uint8_t *m_data;
    size_t m_size, m_at = 0;
};

struct Layer {
    bool sprite;
    TileFill fill;         // scenery: window pixels; sprite: the layer's own
    QKTileCacheLayer desc; // id, rect, clip, opacity, ink, opaque
};

// A frame's command list as it runs, tiles given by what they hold rather than by id.
std::vector<uint64_t> Decode(const QKTileCache &cache) {
    std::vector<uint64_t> out;
    uint32_t count = 0;
    const uint16_t *words = cache.getCommands(count);
    bool open = false;
    for (uint32_t i = count; i > 0;) {
        uint16_t word = words[--i];
        if (word == 0) {
            if (!open) {
                CHECK(i >= 13);
                out.push_back(0xF000000000000000ull);
                for (int k = 0; k < 13; k++)
                    out.push_back(words[--i]);
            } else {
                out.push_back(0xE000000000000000ull);
            }
            open = !open;
            continue;
        }
        const QKTileCacheTile *t = cache.getTile(word);
        CHECK(t != nullptr);
        out.push_back(uint64_t(t->column) | uint64_t(t->row) << 8 | uint64_t(t->first) << 16 |
                      uint64_t(t->last) << 32 | uint64_t(t->opacity) << 48);
    }
    return out;
}

struct FrameRecord {
    bool comparable;
    std::vector<uint64_t> commands;
};

struct World {
    std::vector<FrameRecord> *frames = nullptr; // what each frame's list was
    std::vector<Layer> layers; // front to back; the back-most is the opaque background
    uint32_t tile_size = 32;
    uint32_t budget = 1 << 20;
    QKGfxIntegerRectangle viewport = {0, 0, 160, 120};
    // The window: kept (its generation tracked) and its mirror (none), the viewport's size.
    std::unique_ptr<TileBufferSurface> kept, mirror;
    void makeWindow() {
        WorldScope world;
        int32_t width = viewport.width > 0 ? std::min(viewport.width, 1024) : 1;
        int32_t height = viewport.height > 0 ? std::min(viewport.height, 1024) : 1;
        kept = std::make_unique<TileBufferSurface>(width, height, 0xFF5A5A5Au);
        kept->track_generation = true;
        mirror = std::make_unique<TileBufferSurface>(width, height, 0xFF5A5A5Au);
    }
};

// Composites the rectangle into the kept window and its mirror; they must agree.
void CompositeWindow(QKTileCache &cache, World &w, const QKGfxIntegerRectangle &rect) {
    QKGfxRegionRef region = nullptr;
    if (!QKGfxRegionCreate(region))
        return;
    QKGfxRegionSetRect(region, rect);
    bool a = cache.composite(w.kept.get(), region);
    bool b = cache.composite(w.mirror.get(), region);
    QKGfxRegionDestroy(region);
    CHECK(a == b);
    if (kTrace && w.kept->words != w.mirror->words)
        for (size_t i = 0, shown = 0; i < w.kept->words.size() && shown < 8; i++)
            if (w.kept->words[i] != w.mirror->words[i]) {
                fprintf(stderr, "  window pixel %d,%d: kept %08x mirror %08x\n", int(i % size_t(w.kept->width)),
                        int(i / size_t(w.kept->width)), w.kept->words[i], w.mirror->words[i]);
                shown++;
            }
    CHECK(w.kept->words == w.mirror->words);
}

constexpr size_t kMaxLayers = 14;

// A layer is handed over as opaque only where the claim is true (its pixels cover its
// rectangle at full alpha): a false claim hides layers by whatever falls under the cells it
// covers, which follows a sprite's grid, and no rebuilt cache could match it.
bool TrulyOpaque(const Layer &l) {
    if ((l.fill.color >> 24) != 0xFF)
        return false;
    QKGfxIntegerRectangle own = l.sprite ? QKGfxIntegerRectangle{0, 0, l.desc.rect.width, l.desc.rect.height}
                                         : l.desc.rect;
    const QKGfxIntegerRectangle &f = l.fill.rect;
    return f.x <= own.x && f.y <= own.y && int64_t(f.x) + f.width >= int64_t(own.x) + own.width &&
           int64_t(f.y) + f.height >= int64_t(own.y) + own.height;
}

void Submit(QKTileCache &cache, std::vector<Layer> &layers, bool keep_ids) {
    cache.beginFrame();
    for (Layer &l : layers) {
        QKTileCacheLayer desc = l.desc;
        desc.opaque = desc.opaque && TrulyOpaque(l);
        // A true claim is also one the caller can vouch for pixel by pixel.
        desc.paints_every_pixel = desc.opaque && !l.sprite;
        if (!keep_ids)
            desc.id = 0;
        desc.context = &l.fill;
        if (l.sprite)
            cache.renderSprite(desc);
        else
            cache.renderScenery(desc);
        if (keep_ids)
            l.desc.id = desc.id;
    }
    cache.endFrame();
}

std::vector<uint32_t> Composite(QKTileCache &cache, const QKGfxIntegerRectangle &viewport) {
    TileBufferSurface surface(viewport.width, viewport.height, 0xFF5A5A5Au);
    QKGfxRegionRef region = nullptr;
    if (!QKGfxRegionCreate(region))
        return {};
    QKGfxRegionSetRect(region, {0, 0, viewport.width, viewport.height});
    bool ok = cache.composite(&surface, region);
    QKGfxRegionDestroy(region);
    CHECK(ok);
    return surface.words;
}

// Walks a list from its head, every record once; answers the ids in order.
std::vector<uint16_t> Walk(const QKTileCache &cache, uint16_t head) {
    std::vector<uint16_t> ids;
    for (uint16_t id = head; id != 0;) {
        const QKTileCacheTile *t = cache.getTile(id);
        CHECK(t != nullptr);
        ids.push_back(id);
        CHECK(ids.size() <= cache.getTileRecordCount());
        id = t->next;
    }
    return ids;
}

void CheckFrame(QKTileCache &cache, World &w) {
    for (const Layer &l : w.layers)
        CHECK(l.fill.calls <= 1);
    if (!cache.isValid())
        return;
    CHECK(cache.getBytesInUse() <= cache.getCacheLimit());
    uint32_t records = cache.getTileRecordCount();
    std::vector<uint8_t> where(records + 1, 0); // 1 active, 2 stale
    uint64_t bytes = 0;
    uint32_t size = cache.getTileSize();
    for (int list = 1; list <= 2; list++)
        for (uint16_t id : Walk(cache, list == 1 ? cache.getActiveHead() : cache.getStaleHead())) {
            CHECK(where[id] == 0);
            where[id] = uint8_t(list);
            const QKTileCacheTile *t = cache.getTile(id);
            if (!t->solid && t->content != 0)
                bytes += uint64_t(size) * size * 4;
        }
    CHECK(bytes == cache.getBytesInUse());
    uint32_t count = 0;
    const uint16_t *words = cache.getCommands(count);
    // The command list as it runs, back to front, its sprite headers skipped.
    bool open = false;
    for (uint32_t i = count; i > 0;) {
        uint16_t word = words[--i];
        if (word == 0) {
            if (!open) {
                CHECK(i >= 13);
                i -= 13;
            }
            open = !open;
            continue;
        }
        CHECK(word < where.size() && where[word] == 1);
    }
    CHECK(!open);

    // A cache built from scratch for the same layers composites the same pixels.
    QKTileCache *fresh = nullptr;
    if (!QKTileCacheCreate(size, cache.getCacheLimit(), fresh))
        return;
    fresh->setCompositorType(kQKTileCacheCompositorSoftware);
    fresh->setViewport(w.viewport);
    std::vector<Layer> copy = w.layers;
    Submit(*fresh, copy, false);
    if (fresh->isValid() && w.viewport.width > 0 && w.viewport.height > 0) {
        std::vector<uint32_t> kept = Composite(cache, w.viewport), rebuilt = Composite(*fresh, w.viewport);
        if (kTrace && kept != rebuilt)
            for (size_t i = 0, shown = 0; i < kept.size() && shown < 8; i++)
                if (kept[i] != rebuilt[i]) {
                    fprintf(stderr, "  pixel %d,%d: kept %08x rebuilt %08x\n", int(i % size_t(w.viewport.width)),
                            int(i / size_t(w.viewport.width)), kept[i], rebuilt[i]);
                    shown++;
                }
        CHECK(kept == rebuilt);
    }
    QKTileCacheDestroy(fresh);
    if (w.viewport.width > 0 && w.viewport.height > 0)
        CompositeWindow(cache, w, {0, 0, w.viewport.width, w.viewport.height});
}

QKGfxIntegerRectangle Rect(Reader &r) {
    return {r.coordinate(), r.coordinate(), r.extent(), r.extent()};
}

// The id of the first scenery layer behind position p that the cache knows.
uint32_t SceneryIdBehind(const World &w, size_t p) {
    for (size_t i = p; i < w.layers.size(); i++)
        if (!w.layers[i].sprite && w.layers[i].desc.id != 0)
            return w.layers[i].desc.id;
    return 0;
}

void Step(Reader &r, QKTileCache &cache, World &w) {
    uint8_t op = r.byte();
    size_t n = w.layers.size() - 1; // the background stays
    size_t pick = n == 0 ? 0 : r.byte() % n;
    Layer *l = n == 0 ? nullptr : &w.layers[pick];
    if (kTrace) {
        fprintf(stderr, "op %d pick %zu; layers:", op % 16, pick);
        for (const Layer &k : w.layers)
            fprintf(stderr, " [%s id %u rect %d,%d,%d,%d clip %d,%d,%d,%d fill %d,%d,%d,%d %08x o%u i%u%s]",
                    k.sprite ? "sprite" : "scenery", k.desc.id, k.desc.rect.x, k.desc.rect.y, k.desc.rect.width,
                    k.desc.rect.height, k.desc.clip.x, k.desc.clip.y, k.desc.clip.width, k.desc.clip.height,
                    k.fill.rect.x, k.fill.rect.y, k.fill.rect.width, k.fill.rect.height, k.fill.color,
                    k.desc.opacity, k.desc.ink, k.desc.opaque ? " opaque" : "");
        fprintf(stderr, "\n");
    }
    switch (op % 16) {
    case 0:
    case 1: { // a new layer
        if (n + 1 >= kMaxLayers)
            break;
        Layer added = {};
        added.sprite = op % 2 == 1;
        QKGfxIntegerRectangle rect = Rect(r);
        added.fill.color = r.color();
        added.fill.dots = (r.byte() & 1) != 0;
        added.desc.rect = rect;
        added.desc.clip = (r.byte() & 1) != 0 ? rect : Rect(r);
        added.desc.opaque = (r.byte() & 3) == 0;
        added.desc.opacity = r.byte();
        if (r.byte() & 1)
            added.desc.opacity = 255;
        added.desc.ink = r.byte() % 50;
        added.desc.renderer = TileFillRender;
        if (added.sprite) {
            added.fill.rect = {r.coordinate() / 4, r.coordinate() / 4, rect.width, rect.height};
        } else {
            added.fill.rect = rect;
        }
        // A dot every 16 pixels costs a fill each: only small layers carry them.
        added.fill.dots = added.fill.dots && rect.width <= 96 && rect.height <= 96;
        size_t at = n == 0 ? 0 : r.byte() % (n + 1);
        if (!added.sprite)
            cache.insertScenery(SceneryIdBehind(w, at), rect);
        WorldScope world;
        w.layers.insert(w.layers.begin() + long(at), added);
        // Room for the renderer's record of this frame's call (at most one).
        w.layers[at].fill.bounds.reserve(4);
        break;
    }
    case 2: // removed
        if (l == nullptr)
            break;
        if (l->sprite)
            cache.flushSprite(l->desc.id);
        else
            cache.updateScenery(l->desc.id, l->desc.rect);
        w.layers.erase(w.layers.begin() + long(pick));
        break;
    case 3: // recoloured
        if (l == nullptr)
            break;
        l->fill.color = r.color();
        if (l->sprite)
            cache.updateSprite(l->desc.id, l->fill.rect);
        else
            cache.updateScenery(l->desc.id, l->desc.rect);
        break;
    case 4: { // moved or resized
        if (l == nullptr)
            break;
        QKGfxIntegerRectangle rect = Rect(r);
        if (l->sprite) {
            l->desc.rect = rect;
            if (r.byte() & 1)
                l->desc.clip = Rect(r);
        } else {
            // A layer the cache has not numbered yet is new wherever it goes (a card's new
            // control shares the id of the one above it for this).
            if (l->desc.id != 0)
                cache.reshapeScenery(l->desc.id, l->desc.rect, rect);
            else
                cache.insertScenery(SceneryIdBehind(w, pick + 1), rect);
            l->desc.rect = l->desc.clip = l->fill.rect = rect;
        }
        break;
    }
    case 5: { // a sprite's content scrolled
        if (l == nullptr || !l->sprite)
            break;
        int32_t dx = int8_t(r.byte()), dy = int8_t(r.byte());
        if (r.byte() & 1)
            dx *= 64, dy *= 64;
        // Where the cache ignores it (not valid, flushed, a new sprite) nothing of the
        // sprite is kept, so the content moves in any case.
        cache.scrollSprite(l->desc.id, dx, dy);
        l->fill.rect.x += dx;
        l->fill.rect.y += dy;
        break;
    }
    case 6: // compositing settings of a sprite: nothing to tell the cache
        if (l == nullptr || !l->sprite)
            break;
        l->desc.opacity = r.byte();
        l->desc.ink = r.byte() % 50;
        break;
    case 7:
        if (l == nullptr)
            break;
        l->desc.opaque = !l->desc.opaque;
        // Ranges follow the claim by themselves; a card would update the layer too.
        if (!l->sprite && (r.byte() & 1))
            cache.updateScenery(l->desc.id, l->desc.rect);
        break;
    case 8: {
        static const uint32_t budgets[] = {0, 4096, 32 * 32 * 4 * 3, 1 << 16, 1 << 18, 1 << 20, 32 << 20};
        w.budget = budgets[r.byte() % 7];
        cache.setCacheLimit(w.budget);
        break;
    }
    case 9: {
        static const uint32_t sizes[] = {16, 32, 64, 128, 256, 32, 16, 48};
        w.tile_size = sizes[r.byte() % 8];
        cache.setTileSize(w.tile_size);
        break;
    }
    case 10: {
        QKGfxIntegerRectangle v = {r.coordinate() / 8, r.coordinate() / 8, r.extent() + 8, r.extent() + 8};
        if (r.byte() == 0xFF)
            v.width = 4097 * 2; // more than 256 cells at 16 and at 32
        Layer &back = w.layers.back();
        cache.reshapeScenery(back.desc.id, back.desc.rect, v);
        w.viewport = v;
        cache.setViewport(v);
        w.makeWindow();
        back.desc.rect = back.desc.clip = back.fill.rect = v;
        break;
    }
    case 11:
        cache.flush();
        break;
    case 12:
        cache.compact();
        break;
    case 13: { // someone else draws into the window
        QKGfxIntegerRectangle rect = Rect(r);
        uint32_t color = r.color();
        for (TileBufferSurface *s : {w.kept.get(), w.mirror.get()})
            for (int32_t y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, s->height); y++)
                for (int32_t x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, s->width); x++)
                    s->words[size_t(y) * size_t(s->width) + size_t(x)] = color;
        w.kept->touch();
        break;
    }
    case 14: // a part of the window composited (an expose of part of it)
        if (cache.isValid() && w.viewport.width > 0 && w.viewport.height > 0)
            CompositeWindow(cache, w, Rect(r));
        break;
    default: { // a frame
        if (!cache.isValid())
            cache.flush();
        for (Layer &layer : w.layers) {
            layer.fill.calls = 0;
            layer.fill.bounds.clear();
        }
        Submit(cache, w.layers, true);
        if (w.frames != nullptr) {
            WorldScope world;
            w.frames->push_back(FrameRecord{cache.isValid() && w.budget == (32u << 20), Decode(cache)});
        }
        CheckFrame(cache, w);
        break;
    }
    }
}


void Run(const uint8_t *data, size_t size, bool incremental, std::vector<FrameRecord> &frames) {
    size_t base = __sanitizer_get_current_allocated_bytes() - s_world.bytes;
    Reader r(data, size);
    World w;
    w.frames = &frames;
    QKTileCache *cache = nullptr;
    if (!QKTileCacheCreate(w.tile_size, w.budget, cache))
        return;
    cache->setIncrementalFrames(incremental);
    cache->setCompositorType(kQKTileCacheCompositorSoftware);
    cache->setViewport(w.viewport);
    Layer background = {};
    background.fill.rect = w.viewport;
    background.fill.color = 0xFF000000u;
    background.desc = {0, w.viewport, true, w.viewport, 255, 29, TileFillRender, nullptr};
    {
        WorldScope world;
        w.layers.reserve(kMaxLayers + 1);
        w.layers.push_back(background);
        w.layers.back().fill.bounds.reserve(4);
    }
    w.makeWindow();
    for (int steps = 0; r.more() && steps < 64; steps++) {
        Step(r, *cache, w);
        size_t now = __sanitizer_get_current_allocated_bytes();
        size_t held = now > base + s_world.bytes ? now - base - s_world.bytes : 0;
        size_t bound = size_t(cache->getCacheLimit()) + 2 * size_t(cache->getKeptShare()) + kBookkeeping +
                       kBytesPerRecord * cache->getTileRecordCount();
        if (kTrace)
            fprintf(stderr, "  heap held by the cache %zu, bound %zu\n", held, bound);
        CHECK(held <= bound);
    }
    QKTileCacheDestroy(cache);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool initialised = false;
    if (!initialised) {
        QKGfxInitialize();
        __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        // The drawing library's own first-use state is made now, not counted as the cache's.
        std::vector<FrameRecord> warm;
        const uint8_t frame[] = {15};
        Run(frame, sizeof frame, true, warm);
        initialised = true;
    }
    std::vector<FrameRecord> kept, whole;
    Run(data, size, true, kept);
    Run(data, size, false, whole);
    CHECK(kept.size() == whole.size());
    for (size_t i = 0; i < kept.size(); i++) {
        if (!kept[i].comparable || !whole[i].comparable)
            break; // from here the two runs may hold different tiles
        if (kTrace && kept[i].commands != whole[i].commands)
            fprintf(stderr, "frame %zu: the incremental list differs\n", i);
        CHECK(kept[i].commands == whole[i].commands);
    }
    return 0;
}
