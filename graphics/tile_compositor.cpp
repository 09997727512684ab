// The software compositor of the tile cache: tiles are plain premultiplied pixels, and each
// layer is combined into the surface's locked pixels with the opaque-destination combiner of
// its ink. It keeps no snapshot entries, so the cache cannot snapshot through it.
#include "graphics/tile_cache.h"

#include "foundation/foundation.h"
#include "graphics/compositing/ink_kernels.h"

#include <algorithm>
#include <cstring>

namespace {

// Four words, for copies and fills a store at a time.
typedef uint32_t QKTileWords __attribute__((vector_size(16)));

constexpr uint32_t kInkSrcCopy = 3;
constexpr uint32_t kInkBlendSrcOver = 29;
// A tile's pixels follow a header whose first word says whether every pixel is opaque: such
// a tile over any destination at full opacity with a source-over ink is a plain copy.
constexpr size_t kTileHeader = 16;
static_assert(kTileHeader >= sizeof(uint32_t) * 2 + sizeof(void *), "the header holds a spare block's link");

struct SoftwareCompositor {
    QKTileCache *cache;
    int32_t tile_size;
    QKGfxIntegerRectangle locked;
    QKGfxRaster raster;
    QKGfxIntegerRectangle clip;
    QKSurfaceCombiner combiner;
    uint32_t ink;
    uint32_t opacity;
    uint32_t *solid_row;
    uint32_t solid_row_color;
    // Blocks of freed tiles, linked through their headers, for the next tiles of the same
    // size: a cold frame frees and makes hundreds of them, and the allocator's own work on
    // each cost more than copying the pixels. They are memory beside the cache's budget, so
    // they are kept only up to the cache's kept share of it (and never more than
    // kSpareLimit), and all given back when the cache flushes, compacts or lowers its limit.
    uint8_t *spare;
    uint32_t spare_count;
    int32_t spare_size;
};

constexpr uint32_t kSpareLimit = 1024;

void FreeSpares(SoftwareCompositor &c) {
    while (c.spare != nullptr) {
        uint8_t *next = nullptr;
        memcpy(&next, c.spare + sizeof(uint32_t) * 2, sizeof next);
        QKMemoryDeallocate(c.spare);
        c.spare = next;
    }
    c.spare_count = 0;
}

size_t BlockBytes(int32_t size) {
    return kTileHeader + size_t(size) * size_t(size) * 4;
}

// How many freed blocks of this size may wait for later tiles.
uint32_t SpareRoom(const SoftwareCompositor &c, int32_t size) {
    size_t share = c.cache != nullptr ? c.cache->getKeptShare() : 0;
    return uint32_t(std::min<size_t>(kSpareLimit, share / BlockBytes(size)));
}

QKGfxIntegerRectangle Intersect(const QKGfxIntegerRectangle &a, const QKGfxIntegerRectangle &b) {
    int64_t x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0 || x1 <= x0 || y1 <= y0)
        return {0, 0, 0, 0};
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

uint32_t *Destination(const SoftwareCompositor &c, int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(c.raster.pixels) +
                                        size_t(y - c.locked.y) * c.raster.stride + size_t(x - c.locked.x) * 4);
}

void Flushed(void *context) {
    FreeSpares(*static_cast<SoftwareCompositor *>(context));
}

void Cleanup(void *context) {
    SoftwareCompositor *c = static_cast<SoftwareCompositor *>(context);
    FreeSpares(*c);
    QKMemoryDeallocate(c->solid_row);
    QKMemoryDelete(c);
}

uint8_t *TakeBlock(SoftwareCompositor &c, int32_t size) {
    uint8_t *block = nullptr;
    if (c.spare != nullptr && c.spare_size == size) {
        block = c.spare;
        memcpy(&c.spare, block + sizeof(uint32_t) * 2, sizeof c.spare);
        c.spare_count--;
    } else if (!QKMemoryAllocate(BlockBytes(size), block)) {
        return nullptr;
    }
    return block;
}

void WriteHeader(uint8_t *block, int32_t size, uint32_t all) {
    uint32_t opaque = (all >> 24) == 0xFF ? 1 : 0;
    memcpy(block, &opaque, sizeof opaque);
    uint32_t size_word = uint32_t(size);
    memcpy(block + sizeof(uint32_t), &size_word, sizeof size_word);
}

// Whether every word of the square equals its first. The rows are compared four at a time
// and the differences reduced once per four rows, so that a square with detail stops early
// and a square of one colour is read once with nothing written.
template <int N> bool OneColour(const uint8_t *source, uint32_t stride, uint32_t first) {
    QKTileWords f = {first, first, first, first};
    for (int y = 0; y < N; y += 4) {
        QKTileWords diff = {0, 0, 0, 0};
        for (int k = 0; k < 4; k++, source += stride)
            for (int x = 0; x < N; x += 4) {
                QKTileWords words;
                memcpy(&words, source + size_t(x) * 4, sizeof words);
                diff |= words ^ f;
            }
        if ((diff[0] | diff[1] | diff[2] | diff[3]) != 0)
            return false;
    }
    return true;
}

bool OneColour(const uint8_t *source, uint32_t stride, int32_t size, uint32_t first) {
    switch (size) {
    case 16:
        return OneColour<16>(source, stride, first);
    case 32:
        return OneColour<32>(source, stride, first);
    case 64:
        return OneColour<64>(source, stride, first);
    default:
        for (int32_t y = 0; y < size; y++, source += stride) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(source);
            for (int32_t x = 0; x < size; x++)
                if (row[x] != first)
                    return false;
        }
        return true;
    }
}

// A whole tile of a usual size copied four words at a time, the AND kept in a vector over
// every row and reduced once at the end (a reduction per row cost as much as the row's copy).
template <int N> uint32_t CopyTileAnd(uint32_t *destination, const uint8_t *source, uint32_t stride) {
    QKTileWords b = {~0u, ~0u, ~0u, ~0u};
    for (int y = 0; y < N; y++, source += stride, destination += N) {
        for (int x = 0; x < N; x += 4) {
            QKTileWords words;
            memcpy(&words, source + size_t(x) * 4, sizeof words);
            memcpy(destination + x, &words, sizeof words);
            b &= words;
        }
    }
    return b[0] & b[1] & b[2] & b[3];
}

uint32_t CopyTileAnd(uint32_t *destination, const uint8_t *source, uint32_t stride, int32_t size) {
    switch (size) {
    case 16:
        return CopyTileAnd<16>(destination, source, stride);
    case 32:
        return CopyTileAnd<32>(destination, source, stride);
    case 64:
        return CopyTileAnd<64>(destination, source, stride);
    default: {
        uint32_t all = 0xFFFFFFFFu;
        for (int32_t y = 0; y < size; y++, source += stride, destination += size) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(source);
            for (int32_t x = 0; x < size; x++) {
                destination[x] = row[x];
                all &= row[x];
            }
        }
        return all;
    }
    }
}

// A square of one colour is answered without a copy (no handle, its OR and AND both the
// colour): most squares of a card are, and their blocks would only be written and given
// back. Any other square is copied with the AND of its words taken on the way; its OR is
// only known to differ from the AND.
bool AllocateTileScanned(void *context, int32_t size, const void *pixels, uint32_t stride, void *&r_handle,
                         uint32_t &r_or, uint32_t &r_and) {
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    const uint8_t *source = static_cast<const uint8_t *>(pixels);
    uint32_t first = 0;
    memcpy(&first, source, sizeof first);
    if (OneColour(source, stride, size, first)) {
        r_handle = nullptr;
        r_or = r_and = first;
        return true;
    }
    uint8_t *block = TakeBlock(c, size);
    if (block == nullptr)
        return false;
    uint32_t *copy = reinterpret_cast<uint32_t *>(block + kTileHeader);
    uint32_t all = CopyTileAnd(copy, source, stride, size);
    WriteHeader(block, size, all);
    r_handle = copy;
    r_and = all;
    r_or = ~all; // differs from the AND: the words differ
    return true;
}

bool AllocateTile(void *context, int32_t size, const void *pixels, uint32_t stride, void *&r_handle) {
    uint8_t *block = TakeBlock(*static_cast<SoftwareCompositor *>(context), size);
    if (block == nullptr)
        return false;
    uint32_t *copy = reinterpret_cast<uint32_t *>(block + kTileHeader);
    WriteHeader(block, size, CopyTileAnd(copy, static_cast<const uint8_t *>(pixels), stride, size));
    r_handle = copy;
    return true;
}

// The header: the opaque word, the tile size, then (while spare) the next spare block.
void DeallocateTile(void *context, void *handle) {
    if (handle == nullptr)
        return;
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    uint8_t *block = static_cast<uint8_t *>(handle) - kTileHeader;
    uint32_t size = 0;
    memcpy(&size, block + sizeof(uint32_t), sizeof size);
    if (c.spare_count != 0 && c.spare_size != int32_t(size))
        FreeSpares(c);
    if (c.spare_count >= SpareRoom(c, int32_t(size))) {
        QKMemoryDeallocate(block);
        return;
    }
    memcpy(block + sizeof(uint32_t) * 2, &c.spare, sizeof c.spare);
    c.spare = block;
    c.spare_size = int32_t(size);
    c.spare_count++;
}

// Rows of one tile are short, and a library call per row cost more than the copy: whole
// rows of the usual tile sizes are copied with a size the compiler knows.
template <int N> void CopyWords(uint32_t *destination, const uint32_t *source) {
    memcpy(destination, source, N * 4);
}

void CopyRow(uint32_t *destination, const uint32_t *source, int32_t width) {
    switch (width) {
    case 16:
        CopyWords<16>(destination, source);
        break;
    case 32:
        CopyWords<32>(destination, source);
        break;
    case 64:
        CopyWords<64>(destination, source);
        break;
    default:
        memcpy(destination, source, size_t(width) * 4);
        break;
    }
}

template <int N> void FillWords(uint32_t *destination, uint32_t color) {
    for (int i = 0; i < N; i++)
        destination[i] = color;
}

void FillRow(uint32_t *destination, uint32_t color, int32_t width) {
    switch (width) {
    case 16:
        FillWords<16>(destination, color);
        break;
    case 32:
        FillWords<32>(destination, color);
        break;
    default:
        for (int32_t x = 0; x < width; x++)
            destination[x] = color;
        break;
    }
}

bool IsOpaqueTile(const void *handle) {
    uint32_t opaque = 0;
    memcpy(&opaque, static_cast<const uint8_t *>(handle) - kTileHeader, sizeof opaque);
    return opaque != 0;
}

// The combiners of these inks at full opacity give an opaque source word unchanged.
bool CopiesOpaqueSource(const SoftwareCompositor &c) {
    return c.opacity == 255 && (c.ink == kInkSrcCopy || c.ink == kInkBlendSrcOver);
}

void ResetLayer(SoftwareCompositor &c) {
    c.clip = c.locked;
    c.opacity = 255;
    c.ink = kInkSrcCopy;
    c.combiner = QKSurfaceCombinersDstNoAlpha[kInkSrcCopy];
}

bool BeginFrame(void *context, QKTileCacheSurface *surface, QKGfxRegionRef region) {
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    if (surface == nullptr || region == nullptr)
        return false;
    QKGfxIntegerRectangle bounds = QKGfxRegionGetBounds(region);
    QKGfxRaster raster = {};
    QKGfxIntegerRectangle locked = {0, 0, 0, 0};
    if (bounds.width <= 0 || bounds.height <= 0 || !surface->lockPixels(bounds, raster, locked))
        return false;
    c.raster = raster;
    c.locked = locked;
    QKMemoryDeallocate(c.solid_row);
    c.solid_row = nullptr;
    c.solid_row_color = 0;
    c.tile_size = int32_t(c.cache->getTileSize());
    ResetLayer(c);
    return true;
}

bool EndFrame(void *context, QKTileCacheSurface *surface) {
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    if (surface != nullptr)
        surface->unlockPixels(c.locked, c.raster);
    return true;
}

bool BeginLayer(void *context, const QKGfxIntegerRectangle &clip, uint32_t opacity, uint32_t ink) {
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    c.clip = Intersect(c.locked, clip);
    c.opacity = opacity > 255 ? 255 : opacity;
    c.ink = ink < kQKInkCount ? ink : kInkSrcCopy;
    c.combiner = QKSurfaceCombinersDstNoAlpha[c.ink];
    return true;
}

bool EndLayer(void *context) {
    ResetLayer(*static_cast<SoftwareCompositor *>(context));
    return true;
}

bool CompositeTile(void *context, int32_t x, int32_t y, void *handle) {
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    int32_t size = c.tile_size;
    QKGfxIntegerRectangle r = Intersect(QKGfxIntegerRectangle{x, y, size, size}, c.clip);
    if (r.width == 0)
        return true;
    const uint32_t *source =
        static_cast<const uint32_t *>(handle) + size_t(r.y - y) * size_t(size) + size_t(r.x - x);
    if (CopiesOpaqueSource(c) && IsOpaqueTile(handle)) {
        uint8_t *destination = reinterpret_cast<uint8_t *>(Destination(c, r.x, r.y));
        for (int32_t i = 0; i < r.height; i++)
            CopyRow(reinterpret_cast<uint32_t *>(destination + size_t(i) * c.raster.stride),
                    source + size_t(i) * size_t(size), r.width);
        return true;
    }
    c.combiner(Destination(c, r.x, r.y), int32_t(c.raster.stride), source, uint32_t(size) * 4, uint32_t(r.width),
               uint32_t(r.height), c.opacity);
    return true;
}

bool CompositeRect(void *context, int32_t x, int32_t y, uint32_t color) {
    SoftwareCompositor &c = *static_cast<SoftwareCompositor *>(context);
    int32_t size = c.tile_size;
    if (c.solid_row == nullptr) {
        if (!QKMemoryAllocate(size_t(size) * 4, c.solid_row))
            return false;
        // A new row holds no colour yet: fill it below whatever the colour is.
        c.solid_row_color = ~color;
    }
    if (c.solid_row_color != color) {
        for (int32_t i = 0; i < size; i++)
            c.solid_row[i] = color;
        c.solid_row_color = color;
    }
    QKGfxIntegerRectangle r = Intersect(QKGfxIntegerRectangle{x, y, size, size}, c.clip);
    if ((color >> 24) == 0xFF && CopiesOpaqueSource(c)) {
        uint8_t *row = reinterpret_cast<uint8_t *>(Destination(c, r.x, r.y));
        size_t stride = c.raster.stride;
        if (r.width == 32) {
            // The common whole tile: its rows stepped through, four words a store.
            QKTileWords words = {color, color, color, color};
            for (int32_t i = 0; i < r.height; i++, row += stride)
                for (int x = 0; x < 32; x += 4)
                    memcpy(row + size_t(x) * 4, &words, sizeof words);
            return true;
        }
        for (int32_t i = 0; i < r.height; i++, row += stride)
            FillRow(reinterpret_cast<uint32_t *>(row), color, r.width);
        return true;
    }
    for (int32_t i = 0; i < r.height; i++)
        c.combiner(Destination(c, r.x, r.y + i), int32_t(c.raster.stride), c.solid_row, uint32_t(size) * 4,
                   uint32_t(r.width), 1, c.opacity);
    return true;
}

} // namespace

bool QKTileCacheSoftwareCompositorConfigure(QKTileCache *cache, QKTileCacheCompositor &r_table) {
    SoftwareCompositor *c = nullptr;
    if (!QKMemoryNew(sizeof(SoftwareCompositor), c))
        return false;
    *c = SoftwareCompositor{};
    c->cache = cache;
    r_table.context = c;
    r_table.cleanup = Cleanup;
    r_table.flushed = Flushed;
    r_table.allocate_tile = AllocateTile;
    r_table.allocate_tile_scanned = AllocateTileScanned;
    r_table.deallocate_tile = DeallocateTile;
    r_table.begin_frame = BeginFrame;
    r_table.end_frame = EndFrame;
    r_table.begin_layer = BeginLayer;
    r_table.end_layer = EndLayer;
    r_table.composite_tile = CompositeTile;
    r_table.composite_rect = CompositeRect;
    return true;
}
