// The tile cache (see tile_cache.h).
//
// Records. Tile record 0 is never used, so that id 0 means "none" in lists, cells, maps and
// the command list. Every record with content is on exactly one of two lists: active (most
// recently used at the head) or stale (dropped, freed at the next frame's start); a record
// without content is on the free list. The part of the active list from the eviction cursor
// to the tail is what the current frame has not used; only those tiles are evicted.
//
// Scenery indices number the layers of a frame from 1 (front-most). A scenery tile holds the
// layers first..last drawn back to front; its indices are translated into the next frame's
// through the id map, so that a tile matches the frame cell whose pending range runs over
// the same layers.
//
// The command list is written front to back and run back to front:
//   tile id                       composite that tile
//   0, ids..., header (14 words)  a sprite layer; the header read backwards is
//                                 0, x offset (lo, hi), y offset (lo, hi), clip x, y,
//                                 width, height (lo, hi each), opacity << 8 | ink
#include "graphics/tile_cache.h"

#include "foundation/foundation.h"
#include "graphics/compositing/ink_kernels.h"
#include "runtime/image_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kSpriteCellLimit = 255; // map bounds never pass it; cells 0-254

int32_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        q--;
    return int32_t(std::max<int64_t>(std::min<int64_t>(q, INT32_MAX), INT32_MIN));
}

int32_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

bool IsEmpty(const QKGfxIntegerRectangle &r) {
    return r.width <= 0 || r.height <= 0;
}

QKGfxIntegerRectangle Intersect(const QKGfxIntegerRectangle &a, const QKGfxIntegerRectangle &b) {
    if (IsEmpty(a) || IsEmpty(b))
        return {0, 0, 0, 0};
    int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
    int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (x1 <= x0 || y1 <= y0)
        return {0, 0, 0, 0};
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

bool Meets(const QKGfxIntegerRectangle &a, const QKGfxIntegerRectangle &b) {
    return !IsEmpty(Intersect(a, b));
}

// Whether the ink's combiner changes a destination under a clear source (the Porter-Duff
// inks that keep the destination only where the source is): for such a layer a clear tile
// must be composited like any other, or what the layer does would follow where its tiles'
// edges fall. Read once from the combiners themselves.
bool InkTouchesClear(uint32_t ink) {
    static uint64_t touches = [] {
        uint64_t bits = 0;
        const uint32_t destinations[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF80C040u, 0xFF123456u};
        const uint32_t clear[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < kQKInkCount && i < 64; i++)
            for (uint32_t opacity : {255u, 128u}) {
                uint32_t d[4];
                memcpy(d, destinations, sizeof d);
                QKSurfaceCombinersDstNoAlpha[i](d, 16, clear, 16, 4, 1, opacity);
                if (memcmp(d, destinations, sizeof d) != 0)
                    bits |= uint64_t(1) << i;
            }
        return bits;
    }();
    return ink < 64 && ((touches >> ink) & 1) != 0;
}

bool ValidTileSize(uint32_t size) {
    return size >= 16 && size <= 256 && (size & (size - 1)) == 0;
}

template <typename T> bool Grow(T *&x_array, uint32_t &x_capacity, uint32_t needed, uint32_t first) {
    if (needed <= x_capacity)
        return true;
    uint64_t capacity = x_capacity == 0 ? first : x_capacity;
    while (capacity < needed)
        capacity *= 2;
    if (capacity > 0x10000000u)
        return false;
    T *grown = nullptr;
    if (!QKMemoryReallocateTyped(x_array, size_t(capacity) * sizeof(T), grown))
        return false;
    x_array = grown;
    x_capacity = uint32_t(capacity);
    return true;
}

} // namespace

QKTileCache::QKTileCache(uint32_t tile_size, uint32_t budget) : m_tile_size(tile_size), m_budget(budget) {
    if (!ValidTileSize(tile_size)) {
        m_tile_size = 32;
        invalidate();
    }
}

QKTileCache::~QKTileCache() {
    flush();
    compositorCleanup();
    if (m_cells != nullptr)
        for (uint32_t i = 0; i < m_columns * m_rows; i++)
            QKMemoryDeallocate(m_cells[i].ids);
    QKMemoryDeallocate(m_cells);
    QKMemoryDeallocate(m_sprites);
    QKMemoryDeallocate(m_tiles);
    QKMemoryDeallocate(m_commands);
    QKMemoryDeallocate(m_id_map);
    QKMemoryDeallocate(m_renderers);
    QKMemoryDeallocate(m_scenery_render);
    QKMemoryDeallocate(m_sprite_render);
    QKMemoryDeallocate(m_frame_cells);
    QKMemoryDeallocate(m_shown);
    QKMemoryDeallocate(m_layers);
    QKMemoryDeallocate(m_last_layers);
    QKMemoryDeallocate(m_last_commands);
    QKMemoryDeallocate(m_command_keys);
    QKMemoryDeallocate(m_last_keys);
    QKMemoryDeallocate(m_cover_stage);
    QKMemoryDeallocate(m_dirty);
    QKMemoryDeallocate(m_dirty_list);
    QKMemoryDeallocate(m_cell_words);
    QKMemoryDeallocate(m_run_slot);
    QKMemoryDeallocate(m_run_cells);
    QKMemoryDeallocate(m_blocks);
    QKImageBitmapDestroy(m_scratch);
}

void QKTileCache::setValid(bool valid) {
    if (valid)
        m_flags |= kFlagValid;
    else
        invalidate();
}

const QKTileCacheTile *QKTileCache::getTile(uint16_t id) const {
    return id != 0 && id < m_tile_count ? &m_tiles[id] : nullptr;
}

const QKTileCacheCell *QKTileCache::getCell(uint32_t column, uint32_t row) const {
    return column < m_columns && row < m_rows ? &m_cells[row * m_columns + column] : nullptr;
}

const QKTileCacheSprite *QKTileCache::getSprite(uint32_t id) const {
    return id != 0 && id <= m_sprite_count && m_sprites[id - 1].renderer != nullptr ? &m_sprites[id - 1] : nullptr;
}

QKTileCacheSprite *QKTileCache::sprite(uint32_t id) {
    return id != 0 && id <= m_sprite_count && m_sprites[id - 1].renderer != nullptr ? &m_sprites[id - 1] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Lists.

void QKTileCache::listRemove(List &list, uint16_t id) {
    QKTileCacheTile &t = m_tiles[id];
    if (t.previous != 0)
        m_tiles[t.previous].next = t.next;
    else
        list.head = t.next;
    if (t.next != 0)
        m_tiles[t.next].previous = t.previous;
    else
        list.tail = t.previous;
    t.next = t.previous = 0;
}

// The code a tile keeps of the list it is on: 1 active, 2 stale, 0 free.
uint8_t QKTileCache::listCode(const List &list) const {
    return &list == &m_active ? 1 : &list == &m_stale ? 2 : 0;
}

void QKTileCache::listPushHead(List &list, uint16_t id) {
    listInsertBefore(list, list.head, id);
}

// Before the tile `before` of the list, or at its tail when that is 0.
void QKTileCache::listInsertBefore(List &list, uint16_t before, uint16_t id) {
    if (before == 0) {
        listPushTail(list, id);
        return;
    }
    QKTileCacheTile &t = m_tiles[id];
    QKTileCacheTile &b = m_tiles[before];
    t.list = listCode(list);
    t.next = before;
    t.previous = b.previous;
    if (b.previous != 0)
        m_tiles[b.previous].next = id;
    else
        list.head = id;
    b.previous = id;
}

void QKTileCache::listPushTail(List &list, uint16_t id) {
    QKTileCacheTile &t = m_tiles[id];
    t.list = listCode(list);
    t.next = 0;
    t.previous = list.tail;
    if (list.tail != 0)
        m_tiles[list.tail].next = id;
    else
        list.head = id;
    list.tail = id;
}

// The tile is used by this frame: to the head, past the cursor when it was the cursor.
void QKTileCache::useTile(uint16_t id) {
    if (m_cursor == id)
        m_cursor = m_tiles[id].next;
    m_tiles_touched++;
    m_tiles[id].frame = m_frame_number;
    if (m_active.head == id)
        return;
    listRemove(m_active, id);
    listPushHead(m_active, id);
}

bool QKTileCache::newTile(uint16_t &r_id) {
    uint16_t id = 0;
    if (m_free.tail != 0) {
        id = m_free.tail;
        listRemove(m_free, id);
    } else {
        if (m_tile_count == 0)
            m_tile_count = 1; // record 0 stays unused
        if (m_tile_count >= m_tile_limit) {
            invalidate();
            return false;
        }
        if (!Grow(m_tiles, m_tile_capacity, m_tile_count + 1, 4)) {
            invalidate();
            return false;
        }
        id = uint16_t(m_tile_count++);
    }
    m_tiles[id] = QKTileCacheTile{};
    listPushHead(m_active, id);
    m_tiles_touched++;
    m_tiles[id].frame = m_frame_number;
    r_id = id;
    return true;
}

// ---------------------------------------------------------------------------------------
// Owners, dropping, eviction.

void QKTileCache::cellRemove(QKTileCacheCell &cell, uint16_t id) {
    for (uint32_t i = 0; i < cell.count; i++)
        if (cell.ids[i] == id) {
            memmove(cell.ids + i, cell.ids + i + 1, (cell.count - i - 1) * sizeof(uint16_t));
            cell.count--;
            return;
        }
}

bool QKTileCache::cellAppend(QKTileCacheCell &cell, uint16_t id) {
    // Capacity is the count rounded up to a power of two (at least 2).
    uint32_t capacity = cell.count <= 2 ? 2 : 1u << (32 - __builtin_clz(cell.count - 1));
    if (cell.ids == nullptr || cell.count == capacity) {
        uint32_t grown = cell.ids == nullptr ? 2 : capacity * 2;
        uint16_t *ids = nullptr;
        if (!QKMemoryReallocateTyped(cell.ids, grown * sizeof(uint16_t), ids))
            return false;
        cell.ids = ids;
    }
    cell.ids[cell.count++] = id;
    return true;
}

void QKTileCache::detachFromOwner(uint16_t id) {
    QKTileCacheTile &t = m_tiles[id];
    if (t.last == 0) {
        QKTileCacheSprite *s = sprite(t.first);
        if (s != nullptr && s->map != nullptr && t.column >= s->left && t.column < s->right && t.row >= s->top &&
            t.row < s->bottom) {
            uint16_t &entry = s->map[(t.row - s->top) * (s->right - s->left) + (t.column - s->left)];
            if (entry == id)
                entry = 0;
        }
    } else if (t.column < m_columns && t.row < m_rows) {
        cellRemove(m_cells[t.row * m_columns + t.column], id);
        markDirty(t.row * m_columns + t.column);
    }
}

void QKTileCache::markDirty(uint32_t cell) {
    if (cell < m_aux_cells && m_dirty[cell] == 0) {
        m_dirty[cell] = 1;
        m_dirty_list[m_dirty_count++] = cell;
    }
}

void QKTileCache::clearDirty() {
    for (uint32_t i = 0; i < m_dirty_count; i++)
        m_dirty[m_dirty_list[i]] = 0;
    m_dirty_count = 0;
}

void QKTileCache::releasePixels(QKTileCacheTile &tile) {
    if (!tile.solid && tile.content != 0) {
        if (m_compositor.deallocate_tile != nullptr)
            m_compositor.deallocate_tile(m_compositor.context, reinterpret_cast<void *>(tile.content));
        m_bytes_in_use -= m_tile_size * m_tile_size * 4;
    }
    tile.content = 0;
    tile.solid = 0;
}

void QKTileCache::dropTile(uint16_t id) {
    detachFromOwner(id);
    if (m_cursor == id)
        m_cursor = m_tiles[id].next;
    listRemove(m_active, id);
    listPushHead(m_stale, id);
}

void QKTileCache::freeTile(uint16_t id) {
    releasePixels(m_tiles[id]);
    listPushTail(m_free, id);
}

void QKTileCache::evictTail() {
    uint16_t id = m_active.tail;
    detachFromOwner(id);
    if (m_cursor == id)
        m_cursor = 0;
    listRemove(m_active, id);
    freeTile(id);
}

bool QKTileCache::makeRoom() {
    uint64_t need = uint64_t(m_tile_size) * m_tile_size * 4;
    while (uint64_t(m_bytes_in_use) + need > m_budget) {
        if (m_cursor == 0 || m_active.tail == 0) {
            invalidate();
            return false;
        }
        evictTail();
    }
    return true;
}

// The square is read in place from the rendered bitmap (its stride given): the compositor
// copies what it keeps, so no scratch copy is needed first. A compositor that reads the
// square's colours while it copies spares the cache its own pass: the copy comes first, and
// a square of one colour gives its block straight back.
bool QKTileCache::storeTile(uint16_t id, const uint32_t *pixels, uint32_t stride) {
    uint32_t size = m_tile_size;
    uint32_t any = 0, all = 0xFFFFFFFFu;
    void *handle = nullptr;
    bool copied = m_compositor.allocate_tile_scanned != nullptr;
    if (copied) {
        if (!m_compositor.allocate_tile_scanned(m_compositor.context, int32_t(size), pixels, stride, handle, any,
                                                all)) {
            invalidate();
            return false;
        }
    } else {
        for (uint32_t y = 0; y < size; y++) {
            const uint32_t *row = reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(pixels) +
                                                                     size_t(y) * stride);
            uint32_t a = 0, b = 0xFFFFFFFFu;
            for (uint32_t x = 0; x < size; x++) {
                a |= row[x];
                b &= row[x];
            }
            any |= a;
            all &= b;
        }
    }
    auto giveBack = [&] {
        if (handle != nullptr && m_compositor.deallocate_tile != nullptr)
            m_compositor.deallocate_tile(m_compositor.context, handle);
    };
    QKTileCacheTile &t = m_tiles[id];
    if (++m_serial == 0)
        m_serial = 1;
    t.serial = m_serial;
    if (any == all) {
        giveBack();
        t.solid = 1;
        t.content = any;
        t.opacity = uint8_t(any >> 24);
        return true;
    }
    if (!makeRoom()) {
        giveBack();
        return false;
    }
    QKTileCacheTile &tile = m_tiles[id];
    tile.opacity = (all >> 24) == 0xFF ? kQKTileOpaque : kQKTilePartial;
    if (!copied && m_compositor.allocate_tile != nullptr &&
        !m_compositor.allocate_tile(m_compositor.context, int32_t(size), pixels, stride, handle)) {
        invalidate();
        return false;
    }
    // Without a compositor nothing keeps pixels; the tile still counts, so that the budget
    // behaves the same whichever compositor is chosen.
    tile.solid = 0;
    tile.content = handle != nullptr ? reinterpret_cast<uintptr_t>(handle) : uintptr_t(1);
    m_bytes_in_use += size * size * 4;
    return true;
}

// ---------------------------------------------------------------------------------------
// Cells of rectangles (window coordinates; the viewport's origin is cell (0, 0)'s).

void QKTileCache::touchedCells(const QKGfxIntegerRectangle &rect, int32_t &r_left, int32_t &r_top, int32_t &r_right,
                               int32_t &r_bottom) const {
    int64_t s = m_tile_size;
    int64_t x = int64_t(rect.x) - m_viewport.x, y = int64_t(rect.y) - m_viewport.y;
    r_left = std::max(FloorDiv(x, s), 0);
    r_top = std::max(FloorDiv(y, s), 0);
    r_right = std::min<int64_t>(CeilDiv(x + std::max(rect.width, 0), s), m_columns);
    r_bottom = std::min<int64_t>(CeilDiv(y + std::max(rect.height, 0), s), m_rows);
    if (IsEmpty(rect))
        r_right = r_left, r_bottom = r_top;
}

void QKTileCache::coveredCells(const QKGfxIntegerRectangle &rect, int32_t &r_left, int32_t &r_top, int32_t &r_right,
                               int32_t &r_bottom) const {
    int64_t s = m_tile_size;
    int64_t x = int64_t(rect.x) - m_viewport.x, y = int64_t(rect.y) - m_viewport.y;
    r_left = std::max(CeilDiv(x, s), 0);
    r_top = std::max(CeilDiv(y, s), 0);
    r_right = std::min<int64_t>(FloorDiv(x + std::max(rect.width, 0), s), m_columns);
    r_bottom = std::min<int64_t>(FloorDiv(y + std::max(rect.height, 0), s), m_rows);
    if (IsEmpty(rect))
        r_right = r_left, r_bottom = r_top;
}

// Drops the scenery tiles under the rectangle whose range holds both front and back.
void QKTileCache::dropScenery(const QKGfxIntegerRectangle &rect, uint32_t front, uint32_t back) {
    int32_t left, top, right, bottom;
    touchedCells(rect, left, top, right, bottom);
    for (int32_t row = top; row < bottom; row++)
        for (int32_t column = left; column < right; column++) {
            QKTileCacheCell &cell = m_cells[row * m_columns + column];
            for (uint32_t i = cell.count; i-- > 0;) {
                const QKTileCacheTile &t = m_tiles[cell.ids[i]];
                if (t.first <= front && t.last >= back)
                    dropTile(cell.ids[i]);
            }
        }
}

void QKTileCache::insertScenery(uint32_t index, const QKGfxIntegerRectangle &rect) {
    if (!isValid() || index <= 1)
        return;
    dropScenery(rect, index - 1, index);
}

void QKTileCache::updateScenery(uint32_t index, const QKGfxIntegerRectangle &rect) {
    if (!isValid() || index == 0)
        return;
    dropScenery(rect, index, index);
}

void QKTileCache::reshapeScenery(uint32_t index, const QKGfxIntegerRectangle &old_rect,
                                 const QKGfxIntegerRectangle &new_rect) {
    if (!isValid() || index == 0)
        return;
    dropScenery(old_rect, index, index);
    dropScenery(new_rect, index, index + 1);
}

// ---------------------------------------------------------------------------------------
// Settings.

void QKTileCache::flush() {
    // A cell's array of the smallest size is kept for the tiles the next frame gives it (a
    // cold frame would otherwise make one for every cell again); larger ones go.
    if (m_cells != nullptr)
        for (uint32_t i = 0; i < m_columns * m_rows; i++) {
            QKTileCacheCell &cell = m_cells[i];
            if (cell.count > 2) {
                QKMemoryDeallocate(cell.ids);
                cell.ids = nullptr;
            }
            cell.count = 0;
        }
    for (uint32_t i = 0; i < m_sprite_count; i++) {
        QKMemoryDeallocate(m_sprites[i].map);
        m_sprites[i] = QKTileCacheSprite{};
    }
    for (uint32_t id = 1; id < m_tile_count; id++)
        releasePixels(m_tiles[id]);
    releaseKept();
    if (m_tile_count != 0) {
        memset(m_tiles, 0, sizeof(QKTileCacheTile) * m_tile_count);
        m_tile_count = 1;
    }
    m_bytes_in_use = 0;
    m_active = m_stale = m_free = List{0, 0};
    m_cursor = 0;
    m_command_count = 0;
    m_scenery_render_count = m_sprite_render_count = 0;
    forgetShown();
    m_blocks_valid = false;
    m_sprite_words = 0;
    m_last_complete = false;
    clearDirty();
    m_flags |= kFlagFlushed;
    // A refused setting (a tile size outside the range, a grid beyond 256 cells) keeps the
    // cache not valid until it changes.
    bool refused = !ValidTileSize(m_tile_size) || m_columns > 256 || m_rows > 256 || m_grid_refused;
    if (refused)
        invalidate();
    else
        m_flags |= kFlagValid;
}

void QKTileCache::deactivate() {
    flush();
    compositorCleanup();
    invalidate();
}

// The compositor's flushed entry also gives back the blocks it keeps for later tiles.
void QKTileCache::releaseKept() {
    QKImageBitmapDestroy(m_scratch);
    m_scratch = nullptr;
    if (m_compositor.flushed != nullptr)
        m_compositor.flushed(m_compositor.context);
}

void QKTileCache::compact() {
    while (m_cursor != 0 && m_active.tail != 0)
        evictTail();
    releaseKept();
}

void QKTileCache::setCacheLimit(uint32_t bytes) {
    bool lower = bytes < m_budget;
    m_budget = bytes;
    if (bytes < m_bytes_in_use)
        flush();
    else if (lower)
        releaseKept();
}

void QKTileCache::setTileSize(uint32_t size) {
    if (size == m_tile_size)
        return;
    flush();
    if (!ValidTileSize(size)) {
        invalidate();
        return;
    }
    m_tile_size = size;
    QKGfxIntegerRectangle viewport = m_viewport;
    setViewport(QKGfxIntegerRectangle{0, 0, 0, 0});
    setViewport(viewport);
}

bool QKTileCache::setGrid(const QKGfxIntegerRectangle &viewport) {
    uint32_t size = m_tile_size;
    uint32_t columns = viewport.width > 0 ? uint32_t(CeilDiv(viewport.width, size)) : 0;
    uint32_t rows = viewport.height > 0 ? uint32_t(CeilDiv(viewport.height, size)) : 0;
    if (columns == 0 || rows == 0)
        columns = rows = 0;
    // Cell numbers are 8 bits: a bigger grid would wrap them.
    bool refused = columns > 256 || rows > 256;
    QKTileCacheCell *cells = nullptr;
    if (!refused && columns != 0 && !QKMemoryNewArray(size_t(columns) * rows, sizeof(QKTileCacheCell), cells)) {
        invalidate();
        return false;
    }
    QKTileCacheFrameCell *frame = nullptr;
    if (!refused && columns != 0 && !QKMemoryNewArray(size_t(columns) * rows, sizeof(QKTileCacheFrameCell), frame)) {
        QKMemoryDeallocate(cells);
        invalidate();
        return false;
    }
    bool same_origin = viewport.x == m_viewport.x && viewport.y == m_viewport.y;
    uint32_t keep_columns = 0, keep_rows = 0;
    if (same_origin && !refused) {
        keep_columns = std::min<uint32_t>(m_viewport.width > 0 ? uint32_t(m_viewport.width) / size : 0, columns);
        keep_rows = std::min<uint32_t>(m_viewport.height > 0 ? uint32_t(m_viewport.height) / size : 0, rows);
    }
    for (uint32_t row = 0; row < m_rows; row++)
        for (uint32_t column = 0; column < m_columns; column++) {
            QKTileCacheCell &old = m_cells[row * m_columns + column];
            if (row < keep_rows && column < keep_columns) {
                cells[row * columns + column] = old;
                continue;
            }
            while (old.count != 0) {
                uint16_t id = old.ids[old.count - 1];
                dropTile(id); // removes it from old
            }
            QKMemoryDeallocate(old.ids);
        }
    QKMemoryDeallocate(m_cells);
    QKMemoryDeallocate(m_frame_cells);
    m_cells = cells;
    m_frame_cells = frame;
    m_columns = refused ? 0 : columns;
    m_rows = refused ? 0 : rows;
    m_viewport = viewport;
    m_grid_refused = refused;
    forgetShown();
    releaseCellArrays(); // remade for the new grid by the next frame
    if (refused)
        invalidate();
    return true;
}

void QKTileCache::setViewport(const QKGfxIntegerRectangle &viewport) {
    if (!isValid())
        flush();
    if (viewport.x == m_viewport.x && viewport.y == m_viewport.y && viewport.width == m_viewport.width &&
        viewport.height == m_viewport.height)
        return;
    // The old cells' tiles leave their owners while the old grid is still in place. A grid
    // that fits again ends an earlier refusal.
    bool was_refused = m_grid_refused;
    if (setGrid(viewport) && was_refused && !m_grid_refused && ValidTileSize(m_tile_size))
        m_flags |= kFlagValid;
}

void QKTileCache::compositorCleanup() {
    if (m_compositor.cleanup != nullptr)
        m_compositor.cleanup(m_compositor.context);
    m_compositor = QKTileCacheCompositor{};
}

void QKTileCache::setCompositorType(uint32_t type) {
    flush();
    m_compositor_type = type;
    compositorCleanup();
    if (type == kQKTileCacheCompositorSoftware && !QKTileCacheSoftwareCompositorConfigure(this, m_compositor)) {
        m_compositor = QKTileCacheCompositor{};
        invalidate();
    }
}

void QKTileCache::resetCompositor() {
    compositorCleanup();
    forgetShown();
    m_last_complete = false;
    if (m_compositor_type == kQKTileCacheCompositorSoftware &&
        !QKTileCacheSoftwareCompositorConfigure(this, m_compositor)) {
        m_compositor = QKTileCacheCompositor{};
        invalidate();
        return;
    }
    m_flags |= kFlagValid;
}

// ---------------------------------------------------------------------------------------
// Frames.

void QKTileCache::beginFrame() {
    if (!isValid())
        return;
    if (!isFlushed()) {
        uint32_t entries = m_scenery_count + 1;
        if (!Grow(m_id_map, m_id_map_capacity, entries, entries)) {
            invalidate();
            return;
        }
        memset(m_id_map, 0, entries * sizeof(uint16_t));
        m_id_map_count = entries;
    } else {
        m_id_map_count = 0;
    }
    while (m_stale.head != 0) {
        uint16_t id = m_stale.head;
        listRemove(m_stale, id);
        freeTile(id);
    }
    // The last frame's list stays for an incremental frame to keep what it can of it.
    std::swap(m_commands, m_last_commands);
    std::swap(m_command_keys, m_last_keys);
    std::swap(m_command_capacity, m_last_capacity);
    m_last_count = m_last_complete ? m_command_count : 0;
    m_last_blocks_valid = m_blocks_valid && m_last_complete;
    m_blocks_valid = false;
    m_command_count = 0;
    m_scenery_render_count = m_sprite_render_count = 0;
    m_scenery_count = 0;
    m_layer_count = 0;
    m_tiles_touched = 0;
    m_in_frame = true;
}

bool QKTileCache::pushCommand(uint16_t word) {
    if (m_command_count == m_command_capacity) {
        uint32_t capacity = m_command_capacity, keys_capacity = m_command_capacity;
        if (!Grow(m_commands, capacity, m_command_count + 1, 16) ||
            !Grow(m_command_keys, keys_capacity, m_command_count + 1, 16)) {
            invalidate();
            return false;
        }
        m_command_capacity = std::min(capacity, keys_capacity);
    }
    m_command_keys[m_command_count] = m_key;
    m_commands[m_command_count++] = word;
    if (m_key & (uint64_t(1) << 16))
        m_sprite_words++;
    return true;
}

bool QKTileCache::pushCommandWord32(uint32_t value) {
    return pushCommand(uint16_t(value >> 16)) && pushCommand(uint16_t(value));
}

bool QKTileCache::pushRender(uint16_t *&x_list, uint32_t &x_count, uint32_t &x_capacity, uint16_t id) {
    if (!Grow(x_list, x_capacity, x_count + 1, 2)) {
        invalidate();
        return false;
    }
    x_list[x_count++] = id;
    return true;
}

// The cell's pending range becomes a tile: the one of the last frame holding exactly these
// layers, or a new one to render.
void QKTileCache::flatten(uint32_t column, uint32_t row, bool opaque) {
    m_key = (uint64_t(m_stage) << 17) | (row << 8) | column;
    QKTileCacheFrameCell &f = m_frame_cells[row * m_columns + column];
    QKTileCacheCell &cell = m_cells[row * m_columns + column];
    uint16_t id = 0;
    if (f.first_id != 0 && f.last_id != 0)
        for (uint32_t i = 0; i < cell.count; i++) {
            const QKTileCacheTile &t = m_tiles[cell.ids[i]];
            if (t.first == f.first_id && t.last == f.last_id) {
                id = cell.ids[i];
                break;
            }
        }
    if (id != 0) {
        useTile(id);
    } else {
        if (!newTile(id))
            return;
        QKTileCacheTile &t = m_tiles[id];
        t.first = f.first;
        t.last = f.last;
        t.column = uint8_t(column);
        t.row = uint8_t(row);
        t.opacity = opaque ? kQKTileOpaque : kQKTilePartial;
        if (!pushRender(m_scenery_render, m_scenery_render_count, m_scenery_render_capacity, id))
            return;
    }
    uint8_t opacity = m_tiles[id].opacity;
    if (opacity != kQKTileTransparent) {
        if (!pushCommand(id))
            return;
        uint8_t &words = m_cell_words[row * m_columns + column];
        if (words != 255)
            words++;
    }
    // Flattened as opaque, the cell is covered whatever the kept tile's pixels turned out
    // to be: the frame that made the tile covered it on the layer's word, and every later
    // frame must hide the same layers behind it.
    if (opaque || opacity == kQKTileOpaque) {
        f = QKTileCacheFrameCell{0, kCovered, 0, 0};
        m_cover_stage[row * m_columns + column] = uint16_t(std::min<uint32_t>(m_stage, 0xFFFE));
    } else {
        f = QKTileCacheFrameCell{};
    }
}

bool QKTileCache::recordLayer(const QKTileCacheLayer &layer, uint32_t given, bool is_sprite) {
    if (!Grow(m_layers, m_layer_capacity, m_layer_count + 1, 16)) {
        invalidate();
        return false;
    }
    FrameLayer &l = m_layers[m_layer_count++];
    l.desc = layer;
    l.given = given;
    l.sprite = is_sprite;
    return true;
}

// The layer's index and renderer are taken now; what it does to the cells is worked out at
// the frame's end, when every layer is known (see endFrame).
void QKTileCache::renderScenery(QKTileCacheLayer &x_layer) {
    if (!isValid() || !m_in_frame)
        return;
    if (isFlushed())
        x_layer.id = 0;
    if (m_scenery_count >= 0xFFFE) {
        invalidate();
        return;
    }
    uint32_t n = ++m_scenery_count;
    if (!Grow(m_renderers, m_renderer_capacity, n + 1, 16)) {
        invalidate();
        return;
    }
    m_renderers[n] = Renderer{x_layer.renderer, x_layer.context, x_layer.rect, x_layer.paints_every_pixel};
    if (x_layer.id != 0 && x_layer.id < m_id_map_count)
        m_id_map[x_layer.id] = uint16_t(n);
    uint32_t given = x_layer.id;
    x_layer.id = n;
    recordLayer(x_layer, given, false);
}

// Visits the cells of [left, right) × [top, bottom) row by row: all of them, or in an
// incremental frame only those the frame must work out again.
template <typename F>
void QKTileCache::visitCells(int32_t left, int32_t top, int32_t right, int32_t bottom, F &&visit) {
    if (left >= right || top >= bottom)
        return;
    if (!m_restricted) {
        for (int32_t row = top; row < bottom && isValid(); row++)
            for (int32_t column = left; column < right && isValid(); column++)
                visit(column, row);
        return;
    }
    for (uint32_t i = 0; i < m_dirty_count && isValid(); i++) {
        int32_t column = int32_t(m_dirty_list[i] % m_columns), row = int32_t(m_dirty_list[i] / m_columns);
        if (row >= bottom)
            break; // the list runs row by row
        if (row >= top && column >= left && column < right)
            visit(column, row);
    }
}

void QKTileCache::processScenery(const FrameLayer &layer) {
    const QKTileCacheLayer &x_layer = layer.desc;
    uint32_t n = x_layer.id;
    uint16_t id = layer.given <= 0xFFFF ? uint16_t(layer.given) : 0;
    int32_t left, top, right, bottom, cl, ct, cr, cb;
    touchedCells(x_layer.rect, left, top, right, bottom);
    bool opaque = x_layer.opaque && x_layer.opacity >= 255;
    coveredCells(x_layer.rect, cl, ct, cr, cb);
    visitCells(left, top, right, bottom, [&](int32_t column, int32_t row) {
        QKTileCacheFrameCell &c = m_frame_cells[row * m_columns + column];
        if (c.first == 0 && c.last == kCovered)
            return;
        if (c.first == 0) {
            c.first = uint16_t(n);
            c.first_id = id;
        }
        c.last = uint16_t(n);
        c.last_id = id;
        if (opaque && row >= ct && row < cb && column >= cl && column < cr)
            flatten(uint32_t(column), uint32_t(row), true);
    });
}

void QKTileCache::freeSpriteMap(QKTileCacheSprite &s) {
    QKMemoryDeallocate(s.map);
    s.map = nullptr;
    s.left = s.top = s.right = s.bottom = 0;
}

// Makes the map cover the needed cells (sprite cells, any range) and the entries it holds,
// shifting the sprite's grid when the union leaves 0-255. False when memory runs out.
bool QKTileCache::widenSpriteMap(QKTileCacheSprite &s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t ol = INT32_MAX, ot = INT32_MAX, orr = INT32_MIN, ob = INT32_MIN;
    int32_t width = s.right - s.left;
    for (int32_t r = s.top; r < s.bottom; r++)
        for (int32_t c = s.left; c < s.right; c++)
            if (s.map[(r - s.top) * width + (c - s.left)] != 0) {
                ol = std::min(ol, c);
                ot = std::min(ot, r);
                orr = std::max(orr, c + 1);
                ob = std::max(ob, r + 1);
            }
    int32_t ul = left, ut = top, ur = right, ub = bottom;
    if (ol != INT32_MAX) {
        ul = std::min(ul, ol);
        ut = std::min(ut, ot);
        ur = std::max(ur, orr);
        ub = std::max(ub, ob);
    }
    if (ul == s.left && ut == s.top && ur == s.right && ub == s.bottom && s.map != nullptr)
        return true;
    // The shift that brings the union into 0-255, the needed cells winning over old ones.
    auto shiftFor = [](int32_t lo, int32_t hi, int32_t need_lo) {
        int64_t shift = lo < 0 ? -int64_t(lo) : 0;
        if (int64_t(hi) + shift > int64_t(kSpriteCellLimit))
            shift -= int64_t(hi) + shift - kSpriteCellLimit;
        if (int64_t(need_lo) + shift < 0)
            shift = -int64_t(need_lo);
        return int32_t(std::max<int64_t>(std::min<int64_t>(shift, 1 << 20), -(1 << 20)));
    };
    int32_t dx = shiftFor(ul, ur, left), dy = shiftFor(ut, ub, top);
    int32_t nl = Clamp(ul + dx, 0, kSpriteCellLimit), nr = Clamp(ur + dx, 0, kSpriteCellLimit);
    int32_t nt = Clamp(ut + dy, 0, kSpriteCellLimit), nb = Clamp(ub + dy, 0, kSpriteCellLimit);
    uint16_t *map = nullptr;
    size_t cells = size_t(std::max(nr - nl, 0)) * size_t(std::max(nb - nt, 0));
    if (!QKMemoryNewArray(cells == 0 ? 1 : cells, sizeof(uint16_t), map)) {
        invalidate();
        return false;
    }
    for (int32_t r = s.top; r < s.bottom; r++)
        for (int32_t c = s.left; c < s.right; c++) {
            uint16_t id = s.map[(r - s.top) * width + (c - s.left)];
            if (id == 0)
                continue;
            int32_t c2 = c + dx, r2 = r + dy;
            QKTileCacheTile &t = m_tiles[id];
            if (c2 >= nl && c2 < nr && r2 >= nt && r2 < nb) {
                map[(r2 - nt) * (nr - nl) + (c2 - nl)] = id;
                t.column = uint8_t(c2);
                t.row = uint8_t(r2);
            } else {
                s.map[(r - s.top) * width + (c - s.left)] = 0;
                if (m_cursor == id)
                    m_cursor = t.next;
                listRemove(m_active, id);
                listPushHead(m_stale, id);
            }
        }
    QKMemoryDeallocate(s.map);
    s.map = map;
    s.left = uint8_t(nl);
    s.top = uint8_t(nt);
    s.right = uint8_t(nr);
    s.bottom = uint8_t(nb);
    s.origin_x += dx * int32_t(m_tile_size);
    s.origin_y += dy * int32_t(m_tile_size);
    return true;
}

void QKTileCache::renderSprite(QKTileCacheLayer &x_layer) {
    if (!isValid() || !m_in_frame)
        return;
    if (isFlushed())
        x_layer.id = 0;
    uint32_t given = x_layer.id;
    QKTileCacheSprite *s = sprite(x_layer.id);
    if (s == nullptr) {
        uint32_t slot = 0;
        while (slot < m_sprite_count && m_sprites[slot].renderer != nullptr)
            slot++;
        if (slot == m_sprite_count) {
            if (m_sprite_count >= 65535) {
                invalidate();
                return;
            }
            uint32_t capacity = m_sprite_count;
            if (!Grow(m_sprites, capacity, m_sprite_count + 1, 4)) {
                invalidate();
                return;
            }
            memset(m_sprites + m_sprite_count, 0, (capacity - m_sprite_count) * sizeof(QKTileCacheSprite));
            m_sprite_count = std::min<uint32_t>(capacity, 65535);
        }
        s = &m_sprites[slot];
        *s = QKTileCacheSprite{};
        int32_t anchor = int32_t(m_tile_size) * (m_tile_size >= 256 ? 64 : 128);
        s->origin_x = s->origin_y = anchor;
        x_layer.id = slot + 1;
    }
    // A renderer is what marks a slot taken; a layer without one keeps its slot.
    static const QKTileCacheRenderer kNone = [](void *, QKGfxContextRef, const QKGfxIntegerRectangle &) { return true; };
    s->renderer = x_layer.renderer != nullptr ? x_layer.renderer : kNone;
    s->context = x_layer.context;
    recordLayer(x_layer, given, true);
}

// The sprite's part of the frame, at its place among the layers: the pending scenery in
// front of it flattened, its tiles and its layer header, the cells it covers.
void QKTileCache::processSprite(const FrameLayer &layer) {
    const QKTileCacheLayer &x_layer = layer.desc;
    QKTileCacheSprite *s = sprite(x_layer.id);
    if (s == nullptr)
        return;
    uint16_t sprite_id = uint16_t(x_layer.id);
    QKGfxIntegerRectangle view = {m_viewport.x, m_viewport.y, int32_t(m_columns * m_tile_size),
                                  int32_t(m_rows * m_tile_size)};
    view = Intersect(view, m_viewport);
    QKGfxIntegerRectangle v = Intersect(Intersect(x_layer.rect, x_layer.clip), view);
    if (IsEmpty(v))
        return;
    int32_t left, top, right, bottom;
    touchedCells(v, left, top, right, bottom);
    // 1. Pending scenery lies in front of the sprite.
    visitCells(left, top, right, bottom, [&](int32_t column, int32_t row) {
        if (m_frame_cells[row * m_columns + column].first != 0)
            flatten(uint32_t(column), uint32_t(row), false);
    });
    if (!isValid())
        return;
    // 2. The sprite cells needed, and a map that holds them.
    int64_t size = m_tile_size;
    int64_t sx = int64_t(v.x) - x_layer.rect.x + s->origin_x, sy = int64_t(v.y) - x_layer.rect.y + s->origin_y;
    int32_t nl = FloorDiv(sx, size), nt = FloorDiv(sy, size);
    int32_t nr = CeilDiv(sx + v.width, size), nb = CeilDiv(sy + v.height, size);
    int32_t old_ox = s->origin_x, old_oy = s->origin_y;
    if (!widenSpriteMap(*s, nl, nt, nr, nb))
        return;
    int32_t shift_x = (s->origin_x - old_ox) / int32_t(size), shift_y = (s->origin_y - old_oy) / int32_t(size);
    nl = Clamp(nl + shift_x, s->left, s->right);
    nr = Clamp(nr + shift_x, s->left, s->right);
    nt = Clamp(nt + shift_y, s->top, s->bottom);
    nb = Clamp(nb + shift_y, s->top, s->bottom);
    // 3. The tiles, except those hidden behind covered cells.
    int64_t base_x = int64_t(x_layer.rect.x) - s->origin_x - m_viewport.x;
    int64_t base_y = int64_t(x_layer.rect.y) - s->origin_y - m_viewport.y;
    bool marker = false;
    bool touches_clear = InkTouchesClear(x_layer.ink) && x_layer.opacity != 0;
    int32_t map_width = s->right - s->left;
    for (int32_t r = nt; r < nb && isValid(); r++)
        for (int32_t c = nl; c < nr; c++) {
            int64_t wx = base_x + c * size, wy = base_y + r * size;
            int32_t gl = std::max(FloorDiv(wx, size), 0), gr = std::min<int32_t>(CeilDiv(wx + size, size), m_columns);
            int32_t gt = std::max(FloorDiv(wy, size), 0), gb = std::min<int32_t>(CeilDiv(wy + size, size), m_rows);
            if (gl >= gr || gt >= gb)
                continue;
            // Covered by a layer in front of this one (in an incremental frame the cells
            // not worked out again keep the stages of the last frame).
            auto covered = [&](int32_t gc, int32_t gr_) { return m_cover_stage[gr_ * m_columns + gc] < m_stage; };
            if (covered(gl, gt) && covered(gr - 1, gt) && covered(gl, gb - 1) && covered(gr - 1, gb - 1))
                continue;
            if (!marker) {
                m_key = (uint64_t(m_stage) << 17) | (uint64_t(1) << 16);
                if (!pushCommand(0))
                    return;
                marker = true;
            }
            uint16_t &entry = s->map[(r - s->top) * map_width + (c - s->left)];
            uint16_t id = entry;
            if (id != 0) {
                useTile(id);
            } else {
                if (!newTile(id))
                    return;
                QKTileCacheTile &t = m_tiles[id];
                t.first = sprite_id;
                t.last = 0;
                t.column = uint8_t(c);
                t.row = uint8_t(r);
                t.opacity = x_layer.opaque ? kQKTileOpaque : kQKTilePartial;
                s = sprite(sprite_id); // the sprite array stays; the map entry is set now
                s->map[(r - s->top) * map_width + (c - s->left)] = id;
                if (!pushRender(m_sprite_render, m_sprite_render_count, m_sprite_render_capacity, id))
                    return;
            }
            m_key = (uint64_t(m_stage) << 17) | (uint64_t(1) << 16) | 1;
            if ((m_tiles[id].opacity != kQKTileTransparent || touches_clear) && !pushCommand(id))
                return;
        }
    // 4. The layer header; the clip is taken to the viewport's coordinates like the tiles.
    if (marker) {
        // The layer composites over its own rectangle only: beyond it its tiles hold nothing,
        // and how far they reach follows the sprite's grid.
        QKGfxIntegerRectangle clip = Intersect(x_layer.clip, x_layer.rect);
        m_key = (uint64_t(m_stage) << 17) | (uint64_t(1) << 16) | 2;
        clip.x -= m_viewport.x;
        clip.y -= m_viewport.y;
        pushCommand(uint16_t((std::min<uint32_t>(x_layer.opacity, 255) << 8) | (x_layer.ink & 0xFF)));
        pushCommandWord32(uint32_t(clip.height));
        pushCommandWord32(uint32_t(clip.width));
        pushCommandWord32(uint32_t(clip.y));
        pushCommandWord32(uint32_t(clip.x));
        pushCommandWord32(uint32_t(int32_t(base_y)));
        pushCommandWord32(uint32_t(int32_t(base_x)));
        pushCommand(0);
    }
    // 5. An opaque sprite hides what lies behind it.
    if (x_layer.opaque && x_layer.opacity >= 255 && isValid()) {
        int32_t cl, ct, cr, cb;
        coveredCells(v, cl, ct, cr, cb);
        visitCells(cl, ct, cr, cb, [&](int32_t column, int32_t row) {
            m_frame_cells[row * m_columns + column] = QKTileCacheFrameCell{0, kCovered, 0, 0};
            m_cover_stage[row * m_columns + column] = uint16_t(std::min<uint32_t>(m_stage, 0xFFFE));
        });
    }
}

// Whether this frame's layers are the last frame's in kind and id, position by position
// (layers may be added or gone at the back): then the id map is the identity, and a cell
// that no change reached comes out as it did in the last frame.
bool QKTileCache::sameLayers() const {
    uint32_t common = std::min(m_layer_count, m_last_layer_count);
    for (uint32_t p = 0; p < common; p++) {
        const FrameLayer &now = m_layers[p], &was = m_last_layers[p];
        if (now.sprite != was.sprite || now.given != was.desc.id || now.desc.id != was.desc.id)
            return false;
    }
    for (uint32_t p = common; p < m_layer_count; p++)
        if (!m_layers[p].sprite && m_layers[p].given != 0)
            return false;
    return true;
}

// The cells a layer reaches in the frame's work: a scenery layer's rectangle, a sprite's
// rectangle within its clip and the viewport.
void QKTileCache::markArea(const FrameLayer &layer) {
    QKGfxIntegerRectangle r = layer.desc.rect;
    if (layer.sprite) {
        QKGfxIntegerRectangle view = {m_viewport.x, m_viewport.y, int32_t(m_columns * m_tile_size),
                                      int32_t(m_rows * m_tile_size)};
        r = Intersect(Intersect(r, layer.desc.clip), Intersect(view, m_viewport));
    }
    int32_t left, top, right, bottom;
    touchedCells(r, left, top, right, bottom);
    for (int32_t row = top; row < bottom; row++)
        for (int32_t column = left; column < right; column++)
            markDirty(uint32_t(row) * m_columns + uint32_t(column));
}

// Marks the cells of the layers that changed (moved, reshaped, made opaque or not, new or
// gone); false when so much changed that the whole frame is worked out anyway.
bool QKTileCache::markChangedLayers() {
    uint32_t count = std::max(m_layer_count, m_last_layer_count);
    for (uint32_t p = 0; p < count; p++) {
        const FrameLayer *now = p < m_layer_count ? &m_layers[p] : nullptr;
        const FrameLayer *was = p < m_last_layer_count ? &m_last_layers[p] : nullptr;
        if (now != nullptr && was != nullptr) {
            const QKTileCacheLayer &a = now->desc, &b = was->desc;
            bool same = memcmp(&a.rect, &b.rect, sizeof a.rect) == 0 &&
                        (a.opaque && a.opacity >= 255) == (b.opaque && b.opacity >= 255) &&
                        (!now->sprite || (memcmp(&a.clip, &b.clip, sizeof a.clip) == 0 && a.opaque == b.opaque));
            if (same)
                continue;
        }
        if (was != nullptr)
            markArea(*was);
        if (now != nullptr)
            markArea(*now);
        if (m_dirty_count * 2 > m_aux_cells)
            return false;
    }
    return m_dirty_count * 2 <= m_aux_cells;
}

// A tile of the last frame's list that this frame no longer uses becomes the most recently
// used of the tiles this frame has not used, where a frame worked out whole would leave it.
void QKTileCache::releaseUnused(uint16_t id) {
    QKTileCacheTile &t = m_tiles[id];
    if (t.list != 1 || t.frame == m_frame_number || id == m_cursor)
        return;
    listRemove(m_active, id);
    listInsertBefore(m_active, m_cursor, id);
    m_cursor = id;
}

// This frame's words put in the places of the last frame's words with the same keys, when
// they take exactly the places of the words of the cells worked out again and of the sprite
// layers (the same count under the same keys); false leaves the lists as they were.
bool QKTileCache::patchLastCommands(uint32_t old_dirty_words, uint32_t old_sprite_words) {
    if (m_command_count != old_dirty_words + old_sprite_words || m_sprite_words != old_sprite_words)
        return false;
    uint32_t *places = nullptr;
    if (m_command_count != 0 && !QKMemoryAllocate(size_t(m_command_count) * sizeof(uint32_t), places))
        return false;
    const uint64_t *begin = m_last_keys, *end = m_last_keys + m_last_count;
    for (uint32_t j = 0; j < m_command_count;) {
        uint64_t key = m_command_keys[j];
        uint32_t run = 1;
        while (j + run < m_command_count && m_command_keys[j + run] == key)
            run++;
        const uint64_t *low = std::lower_bound(begin, end, key);
        const uint64_t *high = std::upper_bound(low, end, key);
        if (uint32_t(high - low) != run) {
            QKMemoryDeallocate(places);
            return false;
        }
        for (uint32_t k = 0; k < run; k++)
            places[j + k] = uint32_t(low - begin) + k;
        j += run;
    }
    for (uint32_t j = 0; j < m_command_count; j++) {
        uint32_t p = places[j];
        uint16_t was = m_last_commands[p];
        uint64_t key = m_command_keys[j];
        bool tile = (key & (uint64_t(1) << 16)) == 0 || (key & 3) == 1;
        m_last_commands[p] = m_commands[j];
        if (tile && was != m_commands[j] && was != 0 && was < m_tile_count)
            releaseUnused(was);
    }
    QKMemoryDeallocate(places);
    m_tiles_touched += m_last_count - m_command_count;
    std::swap(m_commands, m_last_commands);
    std::swap(m_command_keys, m_last_keys);
    std::swap(m_command_capacity, m_last_capacity);
    m_command_count = m_last_count;
    m_last_count = 0;
    return true;
}

// The last frame's words for the cells not worked out again, merged with this frame's by
// their keys (stage, then cell row by row; a sprite's block after its stage's cells), which
// gives the list a frame worked out whole would write.
void QKTileCache::keepLastCommands() {
    uint32_t total = m_last_count + m_command_count;
    uint16_t *words = nullptr;
    uint64_t *keys = nullptr;
    uint32_t capacity = std::max<uint32_t>(total, 16);
    if (!QKMemoryNewArray(capacity, sizeof(uint16_t), words) || !QKMemoryNewArray(capacity, sizeof(uint64_t), keys)) {
        QKMemoryDeallocate(words);
        invalidate();
        return;
    }
    uint32_t i = 0, j = 0, out = 0, kept = 0;
    while (i < m_last_count || j < m_command_count) {
        if (i < m_last_count) {
            uint64_t key = m_last_keys[i];
            uint16_t word = m_last_commands[i];
            bool block = (key & (uint64_t(1) << 16)) != 0;
            uint32_t cell = uint32_t(key & 0xFFFF);
            uint32_t index = (cell >> 8) * m_columns + (cell & 0xFF);
            if (block || index >= m_aux_cells || m_dirty[index] != 0) {
                // Worked out again: a tile that no longer appears is released.
                if (word != 0 && (!block || (key & 3) == 1) && word < m_tile_count)
                    releaseUnused(word);
                i++;
                continue;
            }
            if (j == m_command_count || key < m_command_keys[j]) {
                words[out] = word;
                keys[out++] = key;
                kept++;
                i++;
                continue;
            }
        }
        words[out] = m_commands[j];
        keys[out++] = m_command_keys[j++];
    }
    QKMemoryDeallocate(m_commands);
    QKMemoryDeallocate(m_command_keys);
    m_commands = words;
    m_command_keys = keys;
    m_command_count = out;
    m_command_capacity = capacity;
    m_tiles_touched += kept;
}

// The per-cell arrays of incremental frames go; without them the next frame is worked out
// whole.
void QKTileCache::releaseCellArrays() {
    QKMemoryDeallocate(m_cover_stage);
    QKMemoryDeallocate(m_dirty);
    QKMemoryDeallocate(m_dirty_list);
    QKMemoryDeallocate(m_cell_words);
    m_cover_stage = nullptr;
    m_dirty = nullptr;
    m_dirty_list = nullptr;
    m_cell_words = nullptr;
    QKMemoryDeallocate(m_run_slot);
    QKMemoryDeallocate(m_run_cells);
    m_run_slot = m_run_cells = nullptr;
    m_run_capacity = 0;
    m_aux_cells = 0;
    m_dirty_count = 0;
    m_last_complete = false;
}

// The frame's layers worked out in their order (see the header's comment on frames).
void QKTileCache::workOutFrame() {
    uint32_t cells = m_columns * m_rows;
    if (m_aux_cells != cells) {
        releaseCellArrays();
        if (!QKMemoryNewArray(cells, sizeof(uint16_t), m_cover_stage) || !QKMemoryNewArray(cells, 1, m_dirty) ||
            !QKMemoryNewArray(cells, sizeof(uint32_t), m_dirty_list) ||
            !QKMemoryNewArray(cells, 1, m_cell_words)) {
            invalidate();
            return;
        }
        m_aux_cells = cells;
    }
    bool incremental =
        m_incremental_frames && m_last_complete && !isFlushed() && sameLayers() && markChangedLayers();
    m_restricted = incremental;
    m_cells_worked_out = incremental ? m_dirty_count : cells;
    uint32_t old_dirty_words = 0, old_sprite_words = m_sprite_words;
    bool countable = true; // every dirty cell's words of the last list are counted
    if (incremental) {
        std::sort(m_dirty_list, m_dirty_list + m_dirty_count);
        for (uint32_t i = 0; i < m_dirty_count; i++) {
            uint32_t cell = m_dirty_list[i];
            m_cover_stage[cell] = 0xFFFF;
            countable = countable && m_cell_words[cell] != 255;
            old_dirty_words += m_cell_words[cell];
            m_cell_words[cell] = 0;
        }
    } else {
        m_cursor = m_active.head;
        for (uint32_t i = 0; i < cells; i++)
            m_cover_stage[i] = 0xFFFF;
        memset(m_cell_words, 0, cells);
    }
    m_sprite_words = 0;
    for (uint32_t p = 0; p < m_layer_count && isValid(); p++) {
        m_stage = p + 1;
        if (m_layers[p].sprite)
            processSprite(m_layers[p]);
        else
            processScenery(m_layers[p]);
    }
    // What is still pending lies behind everything else in its cell and nothing opaque
    // covers it (translucent layers alone, the part of a cell past the card's edge): it is
    // flattened now, or it would never be drawn.
    m_stage = m_layer_count + 1;
    visitCells(0, 0, int32_t(m_columns), int32_t(m_rows), [&](int32_t column, int32_t row) {
        if (m_frame_cells[row * m_columns + column].first != 0)
            flatten(uint32_t(column), uint32_t(row), false);
    });
    if (incremental && isValid()) {
        // Most changes give their cells the words they had, under the same keys: those are
        // put in their places. Otherwise the two lists are merged.
        if (!countable || !patchLastCommands(old_dirty_words, old_sprite_words))
            keepLastCommands();
        else
            m_blocks_valid = m_last_blocks_valid;
    }
    // Frame cells are all empty between frames.
    if (incremental)
        for (uint32_t i = 0; i < m_dirty_count; i++)
            m_frame_cells[m_dirty_list[i]] = QKTileCacheFrameCell{};
    else
        memset(m_frame_cells, 0, sizeof(QKTileCacheFrameCell) * cells);
    m_restricted = false;
    clearDirty();
}

void QKTileCache::endFrame() {
    m_in_frame = false;
    m_blocks_valid = false;
    if (isValid() && m_frame_cells != nullptr)
        workOutFrame();
    if (isValid()) {
        if (m_compositor.begin_tiling != nullptr && !m_compositor.begin_tiling(m_compositor.context))
            invalidate();
        if (isValid())
            renderSpriteTiles();
        if (isValid())
            renderSceneryTiles();
        if (isValid() && m_compositor.end_tiling != nullptr && !m_compositor.end_tiling(m_compositor.context))
            invalidate();
    }
    std::swap(m_layers, m_last_layers);
    std::swap(m_layer_capacity, m_last_layer_capacity);
    m_last_layer_count = m_layer_count;
    m_layer_count = 0;
    m_last_complete = isValid() && m_frame_cells != nullptr;
    if (++m_frame_number == 0)
        m_frame_number = 1;
    m_flags &= uint8_t(~kFlagFlushed);
}

namespace {

// A transparent bitmap and a context on it, translated to its origin and clipped to the
// region (given in the same coordinates as the origin).
struct RenderTarget {
    QKImageBitmap *bitmap = nullptr;
    QKGfxContextRef context = nullptr;
    bool owned = true;
    ~RenderTarget() {
        QKGfxContextRelease(context);
        if (owned)
            QKImageBitmapDestroy(bitmap);
    }
    bool make(const QKGfxIntegerRectangle &bounds, QKGfxRegionRef region) {
        if (!QKImageBitmapCreate(uint32_t(bounds.width), uint32_t(bounds.height), bitmap))
            return false;
        QKImageBitmapClear(bitmap);
        return attach(bounds, region);
    }
    // Over a bitmap at least bounds' size, its pixels as they are: the caller clears what
    // must start clear, and says whether the target owns the bitmap.
    bool makeOver(QKImageBitmap *scratch, const QKGfxIntegerRectangle &bounds, QKGfxRegionRef region) {
        bitmap = scratch;
        return attach(bounds, region);
    }
    bool attach(const QKGfxIntegerRectangle &bounds, QKGfxRegionRef region) {
        if (!QKGfxContextCreateWithPixels(uint32_t(bounds.width), uint32_t(bounds.height), bitmap->stride,
                                          bitmap->pixels, true, context))
            return false;
        // A region that is its bounds needs no clip beyond the bitmap's edges; a clip of
        // several boxes takes the drawing off the kit's direct fill route.
        uint32_t boxes = 0;
        QKGfxRegionIterateRects(
            region, [](void *count, const QKGfxIntegerRectangle &) { return ++*static_cast<uint32_t *>(count) < 2; },
            &boxes);
        if (boxes > 1) {
            QKGfxRegionOffset(region, -bounds.x, -bounds.y);
            QKGfxContextClipToDeviceRegion(context, region);
        }
        QKGfxContextTranslate(context, float(-bounds.x), float(-bounds.y));
        return true;
    }
    const uint32_t *at(int32_t x, int32_t y) const {
        return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                                  size_t(y) * bitmap->stride) +
               x;
    }
};

struct RegionHolder {
    QKGfxRegionRef region = nullptr;
    ~RegionHolder() { QKGfxRegionDestroy(region); }
};

// The ids into r_sorted by a layer index of 0..layers, back-most (highest) first, ties in
// their given order: a counting sort, the indices being few.
template <typename Key>
bool SortByLayer(const uint16_t *ids, uint32_t count, uint32_t layers, uint16_t *r_sorted, Key key) {
    uint32_t *starts = nullptr;
    if (!QKMemoryNewArray(size_t(layers) + 2, sizeof(uint32_t), starts))
        return false;
    for (uint32_t i = 0; i < count; i++)
        starts[layers - std::min<uint32_t>(key(ids[i]), layers) + 1]++;
    for (uint32_t k = 1; k <= layers + 1; k++)
        starts[k] += starts[k - 1];
    for (uint32_t i = 0; i < count; i++)
        r_sorted[starts[layers - std::min<uint32_t>(key(ids[i]), layers)]++] = ids[i];
    QKMemoryDeallocate(starts);
    return true;
}

} // namespace

bool QKTileCache::renderSpriteRun(uint32_t begin, uint32_t end) {
    uint16_t sprite_id = m_tiles[m_sprite_render[begin]].first;
    QKTileCacheSprite *s = sprite(sprite_id);
    if (s == nullptr)
        return true;
    int32_t size = int32_t(m_tile_size);
    RegionHolder region;
    if (!QKGfxRegionCreate(region.region)) {
        invalidate();
        return false;
    }
    int32_t min_column = 255, min_row = 255;
    for (uint32_t i = begin; i < end; i++) {
        const QKTileCacheTile &t = m_tiles[m_sprite_render[i]];
        min_column = std::min<int32_t>(min_column, t.column);
        min_row = std::min<int32_t>(min_row, t.row);
        if (!QKGfxRegionAddRect(region.region, QKGfxIntegerRectangle{t.column * size - s->origin_x,
                                                                     t.row * size - s->origin_y, size, size})) {
            invalidate();
            return false;
        }
    }
    QKGfxIntegerRectangle bounds = QKGfxRegionGetBounds(region.region);
    RenderTarget target;
    if (!target.make(bounds, region.region)) {
        invalidate();
        return false;
    }
    if (!s->renderer(s->context, target.context, bounds)) {
        invalidate();
        return false;
    }
    for (uint32_t i = begin; i < end && isValid(); i++) {
        uint16_t id = m_sprite_render[i];
        const QKTileCacheTile &t = m_tiles[id];
        storeTile(id, target.at((t.column - min_column) * size, (t.row - min_row) * size), target.bitmap->stride);
    }
    return isValid();
}

bool QKTileCache::renderSpriteTiles() {
    uint32_t begin = 0;
    while (begin < m_sprite_render_count) {
        uint32_t end = begin + 1;
        while (end < m_sprite_render_count && m_tiles[m_sprite_render[end]].first == m_tiles[m_sprite_render[begin]].first)
            end++;
        if (!renderSpriteRun(begin, end))
            return false;
        begin = end;
    }
    return true;
}

// The bitmap for a pass over bounds: the kept one when it is large enough; else a new one,
// kept for later passes only while it fits the kept share of the budget.
bool QKTileCache::renderTarget(const QKGfxIntegerRectangle &bounds, QKImageBitmap *&r_bitmap) {
    uint32_t width = uint32_t(bounds.width), height = uint32_t(bounds.height);
    if (m_scratch != nullptr && m_scratch->width >= width && m_scratch->height >= height) {
        r_bitmap = m_scratch;
        return true;
    }
    uint32_t kept_width = std::max(width, m_scratch != nullptr ? m_scratch->width : 0u);
    uint32_t kept_height = std::max(height, m_scratch != nullptr ? m_scratch->height : 0u);
    QKImageBitmapDestroy(m_scratch);
    m_scratch = nullptr;
    if (uint64_t(kept_width) * kept_height * 4 > getKeptShare())
        return QKImageBitmapCreate(width, height, r_bitmap);
    if (!QKImageBitmapCreate(kept_width, kept_height, m_scratch))
        return false;
    r_bitmap = m_scratch;
    return true;
}

// A tile flattened as opaque lies inside its back-most layer's rectangle. When that layer's
// caller vouches that it paints every pixel there, drawing it overwrites what the bitmap
// held and the square needs no clear; a layer that only claims to be opaque (the claim
// decides what lies hidden, whatever it draws) or has no renderer gets the clear.
bool QKTileCache::tileBacked(const QKTileCacheTile &t) const {
    if (t.opacity != kQKTileOpaque || t.last > m_scenery_count)
        return false;
    const Renderer &r = m_renderers[t.last];
    return r.renderer != nullptr && r.paints_every_pixel;
}

// Every missing scenery tile in one pass per layer over one shared bitmap: from the back-most
// layer forwards, a tile's square is cleared when its back-most layer comes and captured
// after its front-most layer was drawn.
bool QKTileCache::renderSceneryTiles() {
    if (m_scenery_render_count != 0) {
        int32_t size = int32_t(m_tile_size);
        // The squares' bounds, and whether the squares fill them: then the region is one
        // rectangle, and adding the squares one by one would only cost.
        int32_t min_column = 255, min_row = 255, max_column = 0, max_row = 0;
        for (uint32_t i = 0; i < m_scenery_render_count; i++) {
            const QKTileCacheTile &t = m_tiles[m_scenery_render[i]];
            min_column = std::min<int32_t>(min_column, t.column);
            min_row = std::min<int32_t>(min_row, t.row);
            max_column = std::max<int32_t>(max_column, t.column);
            max_row = std::max<int32_t>(max_row, t.row);
        }
        uint32_t columns = uint32_t(max_column - min_column + 1), rows = uint32_t(max_row - min_row + 1);
        uint8_t *state = nullptr;
        if (!QKMemoryNewArray(size_t(columns) * rows, 1, state)) {
            invalidate();
            return false;
        }
        uint32_t distinct = 0;
        for (uint32_t i = 0; i < m_scenery_render_count; i++) {
            const QKTileCacheTile &t = m_tiles[m_scenery_render[i]];
            uint8_t &seen = state[(t.row - min_row) * columns + (t.column - min_column)];
            distinct += seen == 0;
            seen = 1;
        }
        memset(state, 0, size_t(columns) * rows);
        RegionHolder region;
        bool ok = QKGfxRegionCreate(region.region);
        if (ok && distinct == columns * rows)
            QKGfxRegionSetRect(region.region,
                               QKGfxIntegerRectangle{m_viewport.x + min_column * size, m_viewport.y + min_row * size,
                                                     int32_t(columns) * size, int32_t(rows) * size});
        for (uint32_t i = 0; ok && distinct != columns * rows && i < m_scenery_render_count; i++) {
            const QKTileCacheTile &t = m_tiles[m_scenery_render[i]];
            ok = QKGfxRegionAddRect(region.region, QKGfxIntegerRectangle{m_viewport.x + t.column * size,
                                                                       m_viewport.y + t.row * size, size, size});
        }
        if (!ok) {
            QKMemoryDeallocate(state);
            invalidate();
            return false;
        }
        QKGfxIntegerRectangle bounds = QKGfxRegionGetBounds(region.region);
        QKImageBitmap *bitmap = nullptr;
        if (!renderTarget(bounds, bitmap)) {
            QKMemoryDeallocate(state);
            invalidate();
            return false;
        }
        RenderTarget target;
        // A bitmap beyond the kept share lives for this pass only.
        target.owned = bitmap != m_scratch;
        uint16_t *by_last = nullptr, *by_first = nullptr;
        size_t bytes = m_scenery_render_count * sizeof(uint16_t);
        if (!target.makeOver(bitmap, bounds, region.region) ||
            !QKMemoryAllocateCopy(m_scenery_render, bytes, by_last) ||
            !QKMemoryAllocateCopy(m_scenery_render, bytes, by_first)) {
            QKMemoryDeallocate(by_last);
            QKMemoryDeallocate(state);
            invalidate();
            return false;
        }
        const QKTileCacheTile *tiles = m_tiles;
        if (!SortByLayer(m_scenery_render, m_scenery_render_count, m_scenery_count, by_last,
                         [tiles](uint16_t id) { return tiles[id].last; }) ||
            !SortByLayer(m_scenery_render, m_scenery_render_count, m_scenery_count, by_first,
                         [tiles](uint16_t id) { return tiles[id].first; })) {
            QKMemoryDeallocate(by_last);
            QKMemoryDeallocate(by_first);
            QKMemoryDeallocate(state);
            invalidate();
            return false;
        }
        int32_t origin_column = (bounds.x - m_viewport.x) / size, origin_row = (bounds.y - m_viewport.y) / size;
        auto stateOf = [&](const QKTileCacheTile &t) -> uint8_t & {
            return state[(t.row - origin_row) * columns + (t.column - origin_column)];
        };
        // The bitmap holds what the last pass left (or nothing known): a square starts clear
        // when its back-most layer comes, unless that layer paints every pixel of it.
        uint32_t li = 0, fi = 0, n = m_scenery_render_count;
        while (li < n && isValid()) {
            uint32_t L = tiles[by_last[li]].last;
            for (; li < n && tiles[by_last[li]].last == L; li++) {
                const QKTileCacheTile &t = tiles[by_last[li]];
                uint8_t &st = stateOf(t);
                if (st < 2) {
                    int32_t x = (t.column - origin_column) * size, y = (t.row - origin_row) * size;
                    for (int32_t row = 0; !tileBacked(t) && row < size; row++)
                        memset(const_cast<uint32_t *>(target.at(x, y + row)), 0, size_t(size) * 4);
                    st = 2;
                }
            }
            uint32_t next_last = li < n ? tiles[by_last[li]].last : 0;
            for (uint32_t layer = L; layer > next_last && isValid(); layer--) {
                const Renderer &r = m_renderers[layer];
                if (r.renderer != nullptr && Meets(r.rect, bounds)) {
                    QKGfxContextSave(target.context);
                    bool ok = r.renderer(r.context, target.context, bounds);
                    QKGfxContextRestore(target.context);
                    if (!ok) {
                        invalidate();
                        break;
                    }
                }
                for (; fi < n && tiles[by_first[fi]].first == layer; fi++) {
                    uint16_t id = by_first[fi];
                    const QKTileCacheTile &t = tiles[id];
                    if (!storeTile(id, target.at((t.column - origin_column) * size, (t.row - origin_row) * size),
                                   target.bitmap->stride))
                        break;
                    tiles = m_tiles;
                    stateOf(m_tiles[id]) = 1;
                }
                if (fi == n && li == n)
                    break;
            }
        }
        QKMemoryDeallocate(state);
        QKMemoryDeallocate(by_last);
        QKMemoryDeallocate(by_first);
        if (!isValid())
            return false;
    }
    translateCells();
    return isValid();
}

// The tiles the cells held are renumbered into this frame's indices; the new tiles join
// their cells.
void QKTileCache::translateCells() {
    bool identity = m_id_map_count == 0;
    if (!identity) {
        identity = true;
        for (uint32_t i = 1; identity && i < m_id_map_count; i++)
            identity = m_id_map[i] == i;
    }
    if (!identity)
        for (uint32_t i = 0; i < m_columns * m_rows; i++) {
            QKTileCacheCell &cell = m_cells[i];
            for (uint32_t k = 0; k < cell.count; k++) {
                QKTileCacheTile &t = m_tiles[cell.ids[k]];
                t.first = t.first < m_id_map_count ? m_id_map[t.first] : 0;
                t.last = t.last < m_id_map_count ? m_id_map[t.last] : 0;
            }
        }
    for (uint32_t i = 0; i < m_scenery_render_count; i++) {
        uint16_t id = m_scenery_render[i];
        const QKTileCacheTile &t = m_tiles[id];
        if (!cellAppend(m_cells[t.row * m_columns + t.column], id)) {
            invalidate();
            return;
        }
        // Whether the tile covers its cell is known only now that it holds its pixels: the
        // next frame works its cell out again.
        markDirty(t.row * m_columns + t.column);
    }
    m_scenery_render_count = 0;
}

// ---------------------------------------------------------------------------------------
// Compositing.

namespace {

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// The command list read back to front, as it runs: each tile with where it goes and the
// layer it belongs to.
struct CommandWalk {
    const uint16_t *words;
    uint32_t i;
    bool open = false;
    bool touches_clear = false;
    int32_t dx = 0, dy = 0;
    QKGfxIntegerRectangle clip = {0, 0, 0, 0};
    uint16_t opacity_ink = 0;
    uint32_t word32() {
        uint32_t low = words[--i];
        uint32_t high = words[--i];
        return (high << 16) | low;
    }
};

} // namespace

bool QKTileCache::summariseBlocks() {
    if (m_blocks_valid)
        return true;
    uint32_t blocks = (m_command_count + 63) / 64;
    if (!Grow(m_blocks, m_block_capacity, std::max<uint32_t>(blocks, 1), 16))
        return false;
    for (uint32_t b = 0; b < blocks; b++) {
        BlockSummary summary = {0xFFFF, 0xFFFF, 0, 0, false};
        for (uint32_t i = b * 64; i < std::min(m_command_count, b * 64 + 64); i++) {
            uint64_t key = m_command_keys[i];
            if (key & (uint64_t(1) << 16)) {
                summary.sprite = true;
                continue;
            }
            uint16_t column = uint16_t(key & 0xFF), row = uint16_t((key >> 8) & 0xFF);
            summary.left = std::min(summary.left, column);
            summary.top = std::min(summary.top, row);
            summary.right = std::max<uint16_t>(summary.right, uint16_t(column + 1));
            summary.bottom = std::max<uint16_t>(summary.bottom, uint16_t(row + 1));
        }
        m_blocks[b] = summary;
    }
    m_blocks_valid = true;
    return true;
}

// A block of scenery words none of which lies in the cells [left, right) × [top, bottom).
bool QKTileCache::skipBlock(uint32_t block, int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    const BlockSummary &b = m_blocks[block];
    return !b.sprite && (b.left >= right || b.right <= left || b.top >= bottom || b.bottom <= top);
}

void QKTileCache::forgetShown() {
    m_shown_generation = 0;
}

// For each command word, whether it runs (1) or is skipped (0) because every grid cell it
// writes already shows what it would write there. A cell may be skipped only when a
// scenery tile writes all of it (outside layers tiles are copied, so what the cell held
// before does not matter) and the signature of that tile and of everything composited
// over it in the cell equals the one the last composite left, on a surface that nothing
// has written since. A tile reaching a cell that is written makes every cell it reaches
// written too, or it would be combined twice into the others. False: every word runs.
bool QKTileCache::planComposite(const QKGfxIntegerRectangle &locked, bool known, uint64_t *&r_next,
                                uint8_t *&r_redraw) {
    r_redraw = nullptr;
    r_next = nullptr;
    uint32_t cells = m_columns * m_rows;
    if (m_compositor_type != kQKTileCacheCompositorSoftware || cells == 0 || m_command_count == 0)
        return false;
    if (m_shown_cells != cells) {
        QKMemoryDeallocate(m_shown);
        m_shown = nullptr;
        m_shown_cells = 0;
        m_shown_generation = 0;
        known = false;
        if (!QKMemoryNewArray(cells, sizeof(uint64_t), m_shown))
            return false;
        m_shown_cells = cells;
    }
    int32_t size = int32_t(m_tile_size);
    // Only the cells the locked area meets are written: the plan covers those.
    int32_t pl = std::max(FloorDiv(locked.x, size), 0), pt = std::max(FloorDiv(locked.y, size), 0);
    int32_t pr = std::min<int32_t>(CeilDiv(int64_t(locked.x) + locked.width, size), int32_t(m_columns));
    int32_t pb = std::min<int32_t>(CeilDiv(int64_t(locked.y) + locked.height, size), int32_t(m_rows));
    if (pl >= pr || pt >= pb)
        return false;
    uint32_t pw = uint32_t(pr - pl), plan_cells = pw * uint32_t(pb - pt);
    auto at = [&](int32_t column, int32_t row) { return uint32_t(row - pt) * pw + uint32_t(column - pl); };
    // What the planned cells show once this composite is done, taken over by the caller
    // when the surface answers a generation afterwards.
    uint64_t *shown = nullptr;
    if (!QKMemoryNewArray(plan_cells, sizeof(uint64_t), shown))
        return false;
    // Per cell: its signature, then its state (bit 0 a scenery tile writes it all, bit 1
    // something it cannot vouch for reaches it, bit 2 written); per word its footprint.
    struct Footprint {
        uint8_t left, top, right, bottom; // cells, right and bottom exclusive; 0 width: nothing
    };
    struct Visit {
        uint32_t index;
        Footprint foot;
    };
    uint64_t *signature = nullptr;
    uint8_t *state = nullptr, *redraw = nullptr;
    Visit *visits = nullptr;
    uint32_t visit_count = 0;
    bool skipping = !m_in_frame && summariseBlocks();
    if (!QKMemoryNewArray(plan_cells, sizeof(uint64_t), signature) || !QKMemoryNewArray(plan_cells, 1, state) ||
        !QKMemoryAllocate(m_command_count, redraw) ||
        !QKMemoryAllocate(size_t(m_command_count) * sizeof(Visit), visits)) {
        QKMemoryDeallocate(signature);
        QKMemoryDeallocate(state);
        QKMemoryDeallocate(redraw);
        QKMemoryDeallocate(visits);
        QKMemoryDeallocate(shown);
        return false;
    }
    constexpr uint8_t kBase = 1, kUnknown = 2, kWrite = 4, kTouched = 8;
    int64_t grid_width = int64_t(m_columns) * size, grid_height = int64_t(m_rows) * size;
    int64_t lx0 = int64_t(locked.x), ly0 = int64_t(locked.y);
    int64_t lx1 = lx0 + locked.width, ly1 = ly0 + locked.height;
    CommandWalk w{m_commands, m_command_count};
    uint64_t layer_hash = 0;
    bool bad = false;
    while (w.i > 0 && !bad) {
        if (skipping && skipBlock((w.i - 1) / 64, pl, pt, pr, pb)) {
            w.i = (w.i - 1) / 64 * 64;
            continue;
        }
        uint32_t index = w.i - 1;
        uint16_t word = m_commands[--w.i];
        if (word == 0) {
            if (w.open) {
                w.open = false;
                w.dx = w.dy = 0;
                continue;
            }
            if (w.i < 13) {
                bad = true;
                break;
            }
            w.dx = int32_t(w.word32());
            w.dy = int32_t(w.word32());
            w.clip.x = int32_t(w.word32());
            w.clip.y = int32_t(w.word32());
            w.clip.width = int32_t(w.word32());
            w.clip.height = int32_t(w.word32());
            w.opacity_ink = m_commands[--w.i];
            w.open = true;
            w.touches_clear = InkTouchesClear(w.opacity_ink & 0xFF) && (w.opacity_ink >> 8) != 0;
            layer_hash = Mix(Mix(Mix(Mix(Mix(uint64_t(w.opacity_ink) + 1, uint32_t(w.clip.x)), uint32_t(w.clip.y)),
                                     uint32_t(w.clip.width)),
                                 uint32_t(w.clip.height)),
                             0x5A5A);
            continue;
        }
        const QKTileCacheTile &t = m_tiles[word];
        Footprint &foot = visits[visit_count].foot;
        visits[visit_count++] = Visit{index, Footprint{0, 0, 0, 0}};
        if (t.solid && t.opacity == kQKTileTransparent && !w.touches_clear)
            continue; // never composited
        if (!w.open) {
            if (t.column >= m_columns || t.row >= m_rows) {
                bad = true;
                break;
            }
            if (t.column < pl || t.column >= pr || t.row < pt || t.row >= pb)
                continue; // outside the locked area: not composited
            uint32_t cell = at(t.column, t.row);
            signature[cell] = Mix(0x7C15, t.serial);
            state[cell] |= kBase;
            foot = Footprint{t.column, t.row, uint8_t(t.column + 1), uint8_t(t.row + 1)};
            continue;
        }
        int64_t x = int64_t(t.column) * size + w.dx, y = int64_t(t.row) * size + w.dy;
        // What the compositor writes: the square within the layer's clip and the locked area.
        int64_t x0 = std::max<int64_t>(x, w.clip.x), y0 = std::max<int64_t>(y, w.clip.y);
        int64_t x1 = std::min<int64_t>(x + size, int64_t(w.clip.x) + std::max(w.clip.width, 0));
        int64_t y1 = std::min<int64_t>(y + size, int64_t(w.clip.y) + std::max(w.clip.height, 0));
        x0 = std::max(x0, lx0), y0 = std::max(y0, ly0), x1 = std::min(x1, lx1), y1 = std::min(y1, ly1);
        if (x1 <= x0 || y1 <= y0)
            continue;
        bool beyond = x0 < 0 || y0 < 0 || x1 > grid_width || y1 > grid_height;
        int32_t l = int32_t(std::max<int64_t>(FloorDiv(x0, size), pl));
        int32_t tp = int32_t(std::max<int64_t>(FloorDiv(y0, size), pt));
        int32_t r = int32_t(std::min<int64_t>(CeilDiv(x1, size), pr));
        int32_t b = int32_t(std::min<int64_t>(CeilDiv(y1, size), pb));
        if (l >= r || tp >= b)
            continue; // wholly beyond the grid: pixels nothing vouches for, always written
        foot = Footprint{uint8_t(l), uint8_t(tp), uint8_t(r), uint8_t(b)};
        uint64_t h = Mix(Mix(Mix(layer_hash, t.serial), uint64_t(uint32_t(x))), uint64_t(uint32_t(y)));
        for (int32_t row = tp; row < b; row++)
            for (int32_t column = l; column < r; column++) {
                uint32_t cell = at(column, row);
                signature[cell] = Mix(signature[cell], h);
                state[cell] |= kTouched;
                if (beyond)
                    state[cell] |= kUnknown;
            }
    }
    // What a cell shows is its part within the viewport (the last column and row of cells
    // may reach past it). It counts as shown when that part lies wholly in the locked area;
    // a composite that reaches past the viewport in a cell writes the cell, as pixels there
    // are not tracked.
    int64_t vw = std::max(m_viewport.width, 0), vh = std::max(m_viewport.height, 0);
    auto shownWhole = [&](int32_t column, int32_t row) {
        int64_t x0 = int64_t(column) * size, y0 = int64_t(row) * size;
        int64_t x1 = std::min<int64_t>(x0 + size, vw), y1 = std::min<int64_t>(y0 + size, vh);
        if (x1 <= x0 || y1 <= y0)
            return false;
        bool within = x0 >= lx0 && y0 >= ly0 && x1 <= lx1 && y1 <= ly1;
        bool past = std::min<int64_t>(x0 + size, lx1) > x1 || std::min<int64_t>(y0 + size, ly1) > y1;
        return within && !past;
    };
    // Cells written: those whose signature changed, that no scenery tile writes whole, or
    // that lie partly outside the locked area (what lies beyond it is not written).
    for (int32_t row = pt; row < pb && !bad; row++)
        for (int32_t column = pl; column < pr; column++) {
            uint32_t cell = at(column, row);
            bool inside = shownWhole(column, row);
            uint64_t was = known ? m_shown[uint32_t(row) * m_columns + uint32_t(column)] : 0;
            if (!inside || (state[cell] & (kBase | kUnknown)) != kBase || was != signature[cell] ||
                signature[cell] == 0)
                state[cell] |= kWrite;
        }
    // A tile reaching a cell that is written is written, and so is every cell it reaches.
    for (bool changed = true; changed && !bad;) {
        changed = false;
        for (uint32_t i = 0; i < visit_count; i++) {
            const Footprint &f = visits[i].foot;
            if (f.right == f.left || (f.right - f.left == 1 && f.bottom - f.top == 1))
                continue;
            bool any = false, all = true;
            for (int32_t row = f.top; row < f.bottom; row++)
                for (int32_t column = f.left; column < f.right; column++) {
                    bool written = (state[at(column, row)] & kWrite) != 0;
                    any = any || written;
                    all = all && written;
                }
            if (any && !all) {
                changed = true;
                for (int32_t row = f.top; row < f.bottom; row++)
                    for (int32_t column = f.left; column < f.right; column++)
                        state[at(column, row)] |= kWrite;
            }
        }
    }
    if (!bad) {
        m_cells_composited = 0;
        for (uint32_t i = 0; i < visit_count; i++) {
            const Footprint &f = visits[i].foot;
            // Tiles with no footprint (outside the locked area, beyond the grid or never
            // composited) run as they always do.
            redraw[visits[i].index] = f.right == f.left || (state[at(f.left, f.top)] & kWrite) != 0;
        }
        // What the cells will show once this composite is done: a cell written whole by a
        // scenery tile shows its signature, any other cell written is unknown, a cell not
        // written keeps what it showed.
        for (int32_t row = pt; row < pb; row++)
            for (int32_t column = pl; column < pr; column++) {
                uint32_t cell = at(column, row);
                bool inside = shownWhole(column, row);
                uint64_t was = known ? m_shown[uint32_t(row) * m_columns + uint32_t(column)] : 0;
                if (!(state[cell] & kWrite)) {
                    shown[cell] = was;
                    continue;
                }
                if (state[cell] & (kBase | kTouched))
                    m_cells_composited++;
                shown[cell] = inside && (state[cell] & (kBase | kUnknown)) == kBase ? signature[cell] : 0;
            }
        m_plan = QKGfxIntegerRectangle{pl, pt, pr - pl, pb - pt};
    }
    QKMemoryDeallocate(signature);
    QKMemoryDeallocate(state);
    QKMemoryDeallocate(visits);
    if (bad) {
        QKMemoryDeallocate(redraw);
        QKMemoryDeallocate(shown);
        return false;
    }
    r_redraw = redraw;
    r_next = shown;
    return true;
}

bool QKTileCache::compositeWord(uint16_t word, int32_t dx, int32_t dy, bool touches_clear) {
    const QKTileCacheCompositor &c = m_compositor;
    const QKTileCacheTile &t = m_tiles[word];
    int32_t size = int32_t(m_tile_size);
    int32_t x = t.column * size + dx, y = t.row * size + dy;
    if (t.solid)
        return !((t.opacity != kQKTileTransparent || touches_clear) && c.composite_rect != nullptr &&
                 !c.composite_rect(c.context, x, y, uint32_t(t.content)));
    return c.composite_tile == nullptr || c.composite_tile(c.context, x, y, reinterpret_cast<void *>(t.content));
}

// The run's words in the order of their cells, row by row: dense runs walk the cells they
// span, sparse ones sort theirs. Every slot is cleared whatever happens.
bool QKTileCache::compositeRun(uint32_t count, uint32_t low, uint32_t high) {
    bool ok = true;
    if (uint64_t(high - low) + 1 <= uint64_t(count) * 4 + 64) {
        for (uint32_t cell = low; cell <= high; cell++) {
            uint32_t slot = m_run_slot[cell];
            if (slot == 0)
                continue;
            m_run_slot[cell] = 0;
            ok = ok && compositeWord(m_commands[slot - 1], 0, 0, false);
        }
        return ok;
    }
    std::sort(m_run_cells, m_run_cells + count);
    for (uint32_t k = 0; k < count; k++) {
        uint32_t cell = m_run_cells[k];
        uint32_t slot = m_run_slot[cell];
        m_run_slot[cell] = 0;
        ok = ok && compositeWord(m_commands[slot - 1], 0, 0, false);
    }
    return ok;
}

// The list runs back to front, but the scenery words between two sprite layers that lie in
// different cells write disjoint squares, so their order is free: such a run is composited
// in the order of the surface's rows (a fill of the window's squares from its end back took
// up to twice as long as one from its start: the processor's prefetching follows ascending
// addresses). A run ends where a cell comes again or a sprite layer begins.
bool QKTileCache::runCommands(const QKGfxIntegerRectangle *limit, const uint8_t *redraw) {
    const QKTileCacheCompositor &c = m_compositor;
    int32_t size = int32_t(m_tile_size);
    CommandWalk w{m_commands, m_command_count};
    // Blocks of scenery words outside the limit are passed over whole.
    int32_t sl = 0, st = 0, sr = 0, sb = 0;
    bool skipping = limit != nullptr && !m_in_frame && summariseBlocks();
    if (skipping) {
        sl = FloorDiv(limit->x, size);
        st = FloorDiv(limit->y, size);
        sr = CeilDiv(int64_t(limit->x) + limit->width, size);
        sb = CeilDiv(int64_t(limit->y) + limit->height, size);
    }
    uint32_t cells = m_columns * m_rows;
    if (m_run_capacity < cells) {
        QKMemoryDeallocate(m_run_slot);
        QKMemoryDeallocate(m_run_cells);
        m_run_slot = m_run_cells = nullptr;
        m_run_capacity = 0;
        if (QKMemoryNewArray(cells, sizeof(uint32_t), m_run_slot) &&
            QKMemoryNewArray(cells, sizeof(uint32_t), m_run_cells)) {
            m_run_capacity = cells;
        } else {
            QKMemoryDeallocate(m_run_slot);
            m_run_slot = nullptr; // without them every word runs in the list's order
        }
    }
    bool runs = m_run_capacity >= cells && cells != 0;
    uint32_t count = 0, low = 0, high = 0;
    auto endRun = [&] {
        bool ok = count == 0 || compositeRun(count, low, high);
        count = 0;
        return ok;
    };
    while (w.i > 0) {
        if (skipping && skipBlock((w.i - 1) / 64, sl, st, sr, sb)) {
            w.i = (w.i - 1) / 64 * 64;
            continue;
        }
        uint16_t word = m_commands[--w.i];
        if (word == 0) {
            if (!endRun())
                return false;
            if (w.open) {
                w.open = false;
                w.touches_clear = false;
                w.dx = w.dy = 0;
                if (c.end_layer != nullptr && !c.end_layer(c.context))
                    return false;
                continue;
            }
            if (w.i < 13)
                return false; // a header cut short: nothing sound can follow
            w.dx = int32_t(w.word32());
            w.dy = int32_t(w.word32());
            w.clip.x = int32_t(w.word32());
            w.clip.y = int32_t(w.word32());
            w.clip.width = int32_t(w.word32());
            w.clip.height = int32_t(w.word32());
            uint16_t opacity_ink = m_commands[--w.i];
            w.open = true;
            w.touches_clear = InkTouchesClear(opacity_ink & 0xFF) && (opacity_ink >> 8) != 0;
            if (c.begin_layer != nullptr && !c.begin_layer(c.context, w.clip, opacity_ink >> 8, opacity_ink & 0xFF))
                return false;
            continue;
        }
        if (redraw != nullptr && redraw[w.i] == 0)
            continue;
        const QKTileCacheTile &t = m_tiles[word];
        int32_t x = t.column * size + w.dx, y = t.row * size + w.dy;
        if (limit != nullptr && (x >= limit->x + limit->width || y >= limit->y + limit->height ||
                                 x + size <= limit->x || y + size <= limit->y))
            continue;
        if (runs && !w.open && t.column < m_columns && t.row < m_rows) {
            uint32_t cell = uint32_t(t.row) * m_columns + t.column;
            if (m_run_slot[cell] != 0 && !endRun())
                return false;
            m_run_slot[cell] = w.i + 1;
            m_run_cells[count] = cell;
            low = count == 0 ? cell : std::min(low, cell);
            high = count == 0 ? cell : std::max(high, cell);
            count++;
            continue;
        }
        if (!endRun() || !compositeWord(word, w.dx, w.dy, w.touches_clear))
            return false;
    }
    return endRun();
}

bool QKTileCache::composite(QKTileCacheSurface *surface, QKGfxRegionRef region) {
    const QKTileCacheCompositor &c = m_compositor;
    uint64_t generation = surface != nullptr ? surface->getContentGeneration() : 0;
    if (c.begin_frame != nullptr && !c.begin_frame(c.context, surface, region))
        return false;
    // Tiles wholly outside the region's bounds change nothing: they are not visited.
    QKGfxIntegerRectangle limit = {0, 0, 0, 0};
    const QKGfxIntegerRectangle *bounds = nullptr;
    if (region != nullptr) {
        limit = QKGfxRegionGetBounds(region);
        bounds = &limit;
    }
    // The cells' signatures describe the surface of the last composite after which it
    // answered a generation, and only while it still answers that one (generations never
    // repeat: anything written since gave the pixels a new one). A surface answering none
    // before or after is written whole and leaves the signatures alone.
    bool known = generation != 0 && generation == m_shown_generation;
    uint8_t *redraw = nullptr;
    uint64_t *next = nullptr;
    m_cells_composited = m_columns * m_rows;
    bool planned = bounds != nullptr && surface != nullptr && planComposite(limit, known, next, redraw);
    bool ok = runCommands(bounds, known ? redraw : nullptr);
    QKMemoryDeallocate(redraw);
    if (c.end_frame != nullptr && !c.end_frame(c.context, surface))
        ok = false;
    uint64_t after = surface != nullptr ? surface->getContentGeneration() : 0;
    if (ok && planned && after != 0) {
        // Cells outside the plan keep what they showed only on the surface the signatures
        // describe.
        if (!known)
            memset(m_shown, 0, size_t(m_shown_cells) * sizeof(uint64_t));
        for (int32_t row = 0; row < m_plan.height; row++)
            memcpy(m_shown + size_t(row + m_plan.y) * m_columns + size_t(m_plan.x), next + size_t(row) * m_plan.width,
                   size_t(m_plan.width) * sizeof(uint64_t));
        QKMemoryDeallocate(next);
        m_shown_generation = after;
    } else {
        QKMemoryDeallocate(next);
        if (generation != 0 || after != 0 || !ok)
            m_shown_generation = 0;
    }
    return ok;
}

bool QKTileCache::snapshot(const QKGfxIntegerRectangle &area, uint32_t size, QKGfxImageRef &r_image) {
    const QKTileCacheCompositor &c = m_compositor;
    if (c.begin_snapshot == nullptr || c.end_snapshot == nullptr)
        return false;
    uint32_t width = size & 0xFFFF, height = size >> 16;
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, width, height, width * 4, nullptr};
    if (width == 0 || height == 0 || !QKMemoryNewArray(size_t(width) * height, 4, raster.pixels))
        return false;
    bool ok = c.begin_snapshot(c.context, area, size, raster) && runCommands(nullptr, nullptr) &&
              c.end_snapshot(c.context, area, size, raster);
    QKGfxImageRef image = nullptr;
    if (ok)
        ok = QKGfxImageCreateWithRaster(raster, image);
    QKMemoryDeallocate(raster.pixels);
    if (ok)
        r_image = image;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Sprite operations.

void QKTileCache::updateSprite(uint32_t id, const QKGfxIntegerRectangle &rect) {
    if (!isValid() || isFlushed())
        return;
    QKTileCacheSprite *s = sprite(id);
    if (s == nullptr || s->map == nullptr || IsEmpty(rect))
        return;
    int64_t size = m_tile_size;
    int32_t left = std::max<int32_t>(FloorDiv(int64_t(rect.x) + s->origin_x, size), s->left);
    int32_t top = std::max<int32_t>(FloorDiv(int64_t(rect.y) + s->origin_y, size), s->top);
    int32_t right = std::min<int32_t>(CeilDiv(int64_t(rect.x) + rect.width + s->origin_x, size), s->right);
    int32_t bottom = std::min<int32_t>(CeilDiv(int64_t(rect.y) + rect.height + s->origin_y, size), s->bottom);
    int32_t width = s->right - s->left;
    for (int32_t r = top; r < bottom; r++)
        for (int32_t c = left; c < right; c++) {
            uint16_t tile = s->map[(r - s->top) * width + (c - s->left)];
            if (tile != 0)
                dropTile(tile);
        }
}

void QKTileCache::flushSprite(uint32_t id) {
    if (!isValid() || isFlushed())
        return;
    QKTileCacheSprite *s = sprite(id);
    if (s == nullptr)
        return;
    int32_t width = s->right - s->left;
    for (int32_t r = s->top; r < s->bottom; r++)
        for (int32_t c = s->left; c < s->right; c++) {
            uint16_t tile = s->map[(r - s->top) * width + (c - s->left)];
            if (tile != 0)
                dropTile(tile);
        }
    freeSpriteMap(*s);
    *s = QKTileCacheSprite{};
}

void QKTileCache::scrollSprite(uint32_t id, int32_t dx, int32_t dy) {
    if (!isValid() || isFlushed())
        return;
    QKTileCacheSprite *s = sprite(id);
    if (s == nullptr)
        return;
    s->origin_x = int32_t(int64_t(s->origin_x) - dx);
    s->origin_y = int32_t(int64_t(s->origin_y) - dy);
}

// ---------------------------------------------------------------------------------------

bool QKTileCacheCreate(uint32_t tile_size, uint32_t budget, QKTileCache *&r_cache) {
    if (!ValidTileSize(tile_size))
        return false;
    QKTileCache *cache = new (std::nothrow) QKTileCache(tile_size, budget);
    if (cache == nullptr)
        return false;
    r_cache = cache;
    return true;
}

void QKTileCacheDestroy(QKTileCache *cache) {
    delete cache;
}

bool QKTileCacheIsCompositorTypeSupported(uint32_t type) {
    return type == kQKTileCacheCompositorNone || type == kQKTileCacheCompositorSoftware;
}
