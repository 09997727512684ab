// The tile cache of a window: its content kept as square tiles, so that an update renders
// only what changed and composites the rest.
//
// Each frame the caller hands over the layers from the front-most to the back-most. A
// scenery layer rarely moves: runs of consecutive scenery layers are flattened together
// into shared tiles of the window's grid. A sprite moves on its own: it keeps tiles in a
// grid of its own (anchored at its origin) and is composited as a layer of its own with its
// opacity and ink. At the end of a frame the missing tiles are rendered and a command list
// is written; a compositor (a table of callbacks) carries the list out on a surface.
//
// Tile ids, list links and frame cells are 16 bits, cell numbers 8 bits: a grid of more
// than 256 columns or rows is refused (the cache becomes not valid). Every failure clears
// the valid flag, and nothing else reports it: a caller whose cache is not valid draws the
// window without it and flushes the cache before its next frame.
#pragma once

#include "graphics/gfx/context.h"
#include "graphics/gfx/geometry.h"
#include "graphics/gfx/image.h"
#include "graphics/gfx/path.h"

#include <cstdint>

struct QKImageBitmap;

// What a compositor draws into: the pixels of a rectangle, locked and given back. The
// window surfaces of the stack layer stand behind it (they install themselves through an
// adapter; graphics cannot know them).
class QKTileCacheSurface {
public:
    virtual ~QKTileCacheSurface() = default;
    // The pixels of the part of rect that may be drawn (r_area, surface coordinates); the
    // raster's pixels point at r_area's top left and carry the surface's stride.
    virtual bool lockPixels(QKGfxIntegerRectangle rect, QKGfxRaster &r_raster, QKGfxIntegerRectangle &r_area) = 0;
    virtual void unlockPixels(QKGfxIntegerRectangle area, QKGfxRaster &x_raster) = 0;
    // A number for the surface's pixels as they stand, kept by a surface whose pixels stay
    // between frames: it changes on every lock of the pixels (the cache's own included) and
    // whenever anything else writes them, and no two states of any surface share one. The
    // cache reads it before compositing and again after: when the number it took after its
    // last composite is still the surface's, the cells it would write as they are hold what
    // they show and are skipped. A lock that gives less than the rectangle asked for leaves
    // the number 0 (unknown, every cell is written; the default) until a lock gives all.
    virtual uint64_t getContentGeneration() { return 0; }
};

// Draws a layer into a graphics-layer context that is already translated and clipped;
// bounds is the integer rectangle being rendered (window pixels for scenery, the layer's
// own pixels for a sprite). False on failure.
using QKTileCacheRenderer = bool (*)(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds);

// A layer handed to the cache for a frame.
struct QKTileCacheLayer {
    uint32_t id;                 // in: the id of the last frame (0 new); out: this frame's
    QKGfxIntegerRectangle rect;  // window pixels
    bool opaque;                 // the layer covers its rectangle completely
    QKGfxIntegerRectangle clip;
    uint32_t opacity; // 0-255
    uint32_t ink;
    QKTileCacheRenderer renderer;
    void *context;
    // The caller vouches that the renderer paints every pixel of the rectangle at full alpha
    // (opaque alone is a claim that decides what lies hidden): the squares whose back-most
    // layer this is need no clear before it draws.
    bool paints_every_pixel = false;
};

// The compositor table; an absent entry is skipped as if it had succeeded.
struct QKTileCacheCompositor {
    void *context;
    void (*cleanup)(void *context);
    void (*flushed)(void *context);
    bool (*begin_tiling)(void *context);
    bool (*end_tiling)(void *context);
    // Keeps a copy of size × size premultiplied 32-bit pixels.
    bool (*allocate_tile)(void *context, int32_t size, const void *pixels, uint32_t stride, void *&r_handle);
    void (*deallocate_tile)(void *context, void *handle);
    bool (*begin_frame)(void *context, QKTileCacheSurface *surface, QKGfxRegionRef region);
    bool (*end_frame)(void *context, QKTileCacheSurface *surface);
    bool (*begin_layer)(void *context, const QKGfxIntegerRectangle &clip, uint32_t opacity, uint32_t ink);
    bool (*end_layer)(void *context);
    bool (*composite_tile)(void *context, int32_t x, int32_t y, void *handle);
    // A tile-sized square of one colour.
    bool (*composite_rect)(void *context, int32_t x, int32_t y, uint32_t color);
    bool (*begin_snapshot)(void *context, const QKGfxIntegerRectangle &area, uint32_t size, QKGfxRaster &r_raster);
    bool (*end_snapshot)(void *context, const QKGfxIntegerRectangle &area, uint32_t size, QKGfxRaster &x_raster);
    // Optional: allocate tile that also answers the OR and the AND of the square's words,
    // read during its copy, so that the cache need not pass over the square first. A square
    // of one colour (OR equal to AND) may be answered with no handle and nothing kept;
    // a handle given for one is given back at once through deallocate tile.
    bool (*allocate_tile_scanned)(void *context, int32_t size, const void *pixels, uint32_t stride, void *&r_handle,
                                  uint32_t &r_or, uint32_t &r_and);
};

constexpr uint32_t kQKTileCacheCompositorNone = 0;
constexpr uint32_t kQKTileCacheCompositorSoftware = 1;

// Opacity classes of a tile.
constexpr uint8_t kQKTileTransparent = 0;
constexpr uint8_t kQKTilePartial = 0x7F;
constexpr uint8_t kQKTileOpaque = 0xFF;

struct QKTileCacheTile {
    uint16_t first;    // front-most scenery index, or the sprite id of a sprite tile
    uint16_t last;     // back-most scenery index; 0 marks a sprite tile
    uint16_t next;     // links in whichever list holds the record
    uint16_t previous;
    uint8_t column, row; // a grid cell, or a cell of the sprite's own grid
    uint8_t opacity;     // kQKTileTransparent, kQKTilePartial or kQKTileOpaque
    uint8_t solid;       // one colour throughout: content holds it, no pixels are kept
    uintptr_t content;   // the compositor's handle, or the colour
    uint32_t serial;     // changes whenever the pixels or the colour are stored (0: none yet)
    uint8_t list;        // which list holds the record: 0 free, 1 active, 2 stale
    uint32_t frame;      // the number of the frame that last used the tile
};

// The scenery tiles of one grid cell, each for a different range of layers.
struct QKTileCacheCell {
    uint16_t *ids;
    uint32_t count;
};

struct QKTileCacheSprite {
    QKTileCacheRenderer renderer; // none: a free slot
    void *context;
    int32_t origin_x, origin_y; // where the sprite's grid is anchored
    uint8_t left, top, right, bottom; // the cells the map covers, right and bottom exclusive
    uint16_t *map; // tile id per covered cell, row by row; 0 none
};

// A frame cell: the scenery range not yet flattened, and the same layers' indices of the
// last frame. (0, 0) empty; (0, 0xFFFF) covered by something opaque in front.
struct QKTileCacheFrameCell {
    uint16_t first, last, first_id, last_id;
};

class QKTileCache {
public:
    QKTileCache(uint32_t tile_size, uint32_t budget);
    virtual ~QKTileCache();
    QKTileCache(const QKTileCache &) = delete;
    QKTileCache &operator=(const QKTileCache &) = delete;

    bool isValid() const { return (m_flags & kFlagValid) != 0; }
    virtual bool isFlushed() { return (m_flags & kFlagFlushed) != 0; }
    virtual void deactivate();
    virtual void flush();
    // Evicts every tile this frame has not used.
    void compact();
    void setCacheLimit(uint32_t bytes);
    uint32_t getCacheLimit() const { return m_budget; }
    void setTileSize(uint32_t size);
    uint32_t getTileSize() const { return m_tile_size; }
    virtual void setViewport(const QKGfxIntegerRectangle &viewport);
    QKGfxIntegerRectangle getViewport() const { return m_viewport; }
    void setCompositorType(uint32_t type);
    uint32_t getCompositorType() const { return m_compositor_type; }
    void resetCompositor();

    virtual void beginFrame();
    virtual void renderScenery(QKTileCacheLayer &x_layer);
    virtual void renderSprite(QKTileCacheLayer &x_layer);
    virtual void endFrame();
    virtual bool composite(QKTileCacheSurface *surface, QKGfxRegionRef region);
    // size: width in the low 16 bits, height in the high 16 bits.
    bool snapshot(const QKGfxIntegerRectangle &area, uint32_t size, QKGfxImageRef &r_image);

    virtual void updateSprite(uint32_t id, const QKGfxIntegerRectangle &rect);
    virtual void flushSprite(uint32_t id);
    virtual void scrollSprite(uint32_t id, int32_t dx, int32_t dy);
    virtual void insertScenery(uint32_t index, const QKGfxIntegerRectangle &rect);
    virtual void updateScenery(uint32_t index, const QKGfxIntegerRectangle &rect);
    void redrawScenery(uint32_t index, const QKGfxIntegerRectangle &rect) { updateScenery(index, rect); }
    virtual void reshapeScenery(uint32_t index, const QKGfxIntegerRectangle &old_rect,
                                const QKGfxIntegerRectangle &new_rect);

    // The heap beside the tiles' pixels is held near the budget: the shared render bitmap is
    // kept between frames, and a compositor keeps freed tile blocks for later tiles, each
    // only up to this share of the budget (an eighth); a flush, a compact and a lower limit
    // give both back. What is left is bookkeeping that follows the grid, the layers and the
    // tile records (at most 65,536), not the pixels.
    uint32_t getKeptShare() const { return m_budget / 8; }

    // For tests and checks: the state as it stands.
    uint32_t getBytesInUse() const { return m_bytes_in_use; }
    uint32_t getColumns() const { return m_columns; }
    uint32_t getRows() const { return m_rows; }
    const QKTileCacheTile *getTile(uint16_t id) const;
    uint32_t getTileRecordCount() const { return m_tile_count; }
    const QKTileCacheCell *getCell(uint32_t column, uint32_t row) const;
    const QKTileCacheSprite *getSprite(uint32_t id) const;
    const uint16_t *getCommands(uint32_t &r_count) const {
        r_count = m_command_count;
        return m_commands;
    }
    uint16_t getActiveHead() const { return m_active.head; }
    uint16_t getActiveTail() const { return m_active.tail; }
    uint16_t getStaleHead() const { return m_stale.head; }
    uint16_t getFreeHead() const { return m_free.head; }
    uint32_t getTilesTouched() const { return m_tiles_touched; }
    // The grid cells the last composite wrote (those it skipped as already shown are not
    // counted).
    uint32_t getCellsComposited() const { return m_cells_composited; }
    // The grid cells the last frame worked out (every cell, unless the frame was incremental).
    uint32_t getCellsWorkedOut() const { return m_cells_worked_out; }
    // For checks: false works every frame out whole, as if every cell had changed.
    void setIncrementalFrames(bool incremental) { m_incremental_frames = incremental; }
    const QKTileCacheCompositor &getCompositor() const { return m_compositor; }

protected:
    // The valid flag, for doubles that stand in for a cache.
    void setValid(bool valid);

private:
    struct List {
        uint16_t head, tail;
    };
    // A layer as handed to this frame: its description with this frame's id, and the id it
    // was given (the last frame's).
    struct FrameLayer {
        QKTileCacheLayer desc;
        uint32_t given;
        bool sprite;
    };
    struct Renderer {
        QKTileCacheRenderer renderer;
        void *context;
        QKGfxIntegerRectangle rect; // nothing outside it is drawn: the pass skips the layer there
        bool paints_every_pixel;
    };
    static constexpr uint8_t kFlagValid = 1, kFlagFlushed = 2;
    static constexpr uint16_t kCovered = 0xFFFF;

    void invalidate() { m_flags &= uint8_t(~kFlagValid); }
    // Lists.
    void listRemove(List &list, uint16_t id);
    uint8_t listCode(const List &list) const;
    void listPushHead(List &list, uint16_t id);
    void listInsertBefore(List &list, uint16_t before, uint16_t id);
    void listPushTail(List &list, uint16_t id);
    void useTile(uint16_t id);
    bool newTile(uint16_t &r_id);
    // Owners and dropping.
    void detachFromOwner(uint16_t id);
    void dropTile(uint16_t id);
    void freeTile(uint16_t id);
    void evictTail();
    bool makeRoom();
    bool storeTile(uint16_t id, const uint32_t *pixels, uint32_t stride);
    void releasePixels(QKTileCacheTile &tile);
    // Cells.
    bool cellAppend(QKTileCacheCell &cell, uint16_t id);
    void cellRemove(QKTileCacheCell &cell, uint16_t id);
    void touchedCells(const QKGfxIntegerRectangle &rect, int32_t &r_left, int32_t &r_top, int32_t &r_right,
                      int32_t &r_bottom) const;
    void coveredCells(const QKGfxIntegerRectangle &rect, int32_t &r_left, int32_t &r_top, int32_t &r_right,
                      int32_t &r_bottom) const;
    void dropScenery(const QKGfxIntegerRectangle &rect, uint32_t front, uint32_t back);
    void flatten(uint32_t column, uint32_t row, bool opaque);
    bool recordLayer(const QKTileCacheLayer &layer, uint32_t given, bool is_sprite);
    template <typename F> void visitCells(int32_t left, int32_t top, int32_t right, int32_t bottom, F &&visit);
    void processScenery(const FrameLayer &layer);
    void processSprite(const FrameLayer &layer);
    void workOutFrame();
    bool sameLayers() const;
    bool markChangedLayers();
    void markArea(const FrameLayer &layer);
    void markDirty(uint32_t cell);
    void clearDirty();
    void keepLastCommands();
    bool patchLastCommands(uint32_t old_dirty_words, uint32_t old_sprite_words);
    bool summariseBlocks();
    bool skipBlock(uint32_t block, int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    void releaseUnused(uint16_t id);
    bool setGrid(const QKGfxIntegerRectangle &viewport);
    // Sprites.
    QKTileCacheSprite *sprite(uint32_t id);
    bool widenSpriteMap(QKTileCacheSprite &s, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void freeSpriteMap(QKTileCacheSprite &s);
    // Frames.
    bool pushCommand(uint16_t word);
    bool pushCommandWord32(uint32_t value);
    bool pushRender(uint16_t *&x_list, uint32_t &x_count, uint32_t &x_capacity, uint16_t id);
    bool renderSpriteTiles();
    bool renderSceneryTiles();
    bool renderSpriteRun(uint32_t begin, uint32_t end);
    void translateCells();
    bool runCommands(const QKGfxIntegerRectangle *limit, const uint8_t *redraw);
    bool compositeWord(uint16_t word, int32_t dx, int32_t dy, bool touches_clear);
    bool compositeRun(uint32_t count, uint32_t low, uint32_t high);
    // Which grid cells of the surface the composite must write: the signature of what each
    // cell would show, against what the last composite left there.
    bool planComposite(const QKGfxIntegerRectangle &locked, bool known, uint64_t *&r_next, uint8_t *&r_redraw);
    void forgetShown();
    void releaseCellArrays();
    void compositorCleanup();
    // The render bitmap and the compositor's kept blocks given back (a flush, a compact or a
    // lower limit).
    void releaseKept();
    bool renderTarget(const QKGfxIntegerRectangle &bounds, QKImageBitmap *&r_bitmap);
    bool tileBacked(const QKTileCacheTile &t) const;

    uint8_t m_flags = kFlagValid;
    uint32_t m_tile_size;
    uint32_t m_bytes_in_use = 0;
    uint32_t m_budget;
    uint32_t m_compositor_type = kQKTileCacheCompositorNone;
    QKTileCacheCompositor m_compositor = {};
    QKGfxIntegerRectangle m_viewport = {0, 0, 0, 0};
    uint32_t m_columns = 0, m_rows = 0;
    QKTileCacheCell *m_cells = nullptr;
    QKTileCacheSprite *m_sprites = nullptr;
    uint32_t m_sprite_count = 0;
    QKTileCacheTile *m_tiles = nullptr;
    uint32_t m_tile_count = 0; // records in use (record 0 included once any exists)
    uint32_t m_tile_capacity = 0;
    uint32_t m_tile_limit = 65536;
    uint32_t m_tiles_touched = 0;
    List m_active = {0, 0}, m_stale = {0, 0}, m_free = {0, 0};
    uint16_t m_cursor = 0;
    uint16_t *m_commands = nullptr;
    uint32_t m_command_count = 0, m_command_capacity = 0;
    uint16_t *m_id_map = nullptr;
    uint32_t m_id_map_capacity = 0;
    Renderer *m_renderers = nullptr;
    uint32_t m_scenery_count = 0, m_renderer_capacity = 0;
    uint16_t *m_scenery_render = nullptr;
    uint32_t m_scenery_render_count = 0, m_scenery_render_capacity = 0;
    uint16_t *m_sprite_render = nullptr;
    uint32_t m_sprite_render_count = 0, m_sprite_render_capacity = 0;
    QKTileCacheFrameCell *m_frame_cells = nullptr;
    uint32_t m_id_map_count = 0;
    // The bitmap the missing scenery tiles are rendered into, kept from frame to frame (a
    // new one each frame cost its allocation and a clear of every pixel).
    QKImageBitmap *m_scratch = nullptr;
    bool m_grid_refused = false; // the viewport's grid has more than 256 columns or rows
    // What the composites left on the surface: per grid cell the signature of the commands
    // that made its pixels (0 unknown), valid while the surface still reports the content
    // generation taken after that composite.
    uint64_t *m_shown = nullptr;
    uint32_t m_shown_cells = 0;
    uint64_t m_shown_generation = 0;
    uint32_t m_serial = 0;
    uint32_t m_cells_composited = 0;
    QKGfxIntegerRectangle m_plan = {0, 0, 0, 0}; // the cells the last plan covered
    // Frames. The layers are recorded as they come and worked out at the frame's end: when
    // they are those of the last frame (same kinds and ids in the same order), only the cells
    // that invalidations, changed layers or last frame's new tiles reached are worked out
    // again, and the rest of the last frame's command list is kept.
    FrameLayer *m_layers = nullptr, *m_last_layers = nullptr;
    uint32_t m_layer_count = 0, m_layer_capacity = 0, m_last_layer_count = 0, m_last_layer_capacity = 0;
    uint16_t *m_last_commands = nullptr;
    uint64_t *m_command_keys = nullptr, *m_last_keys = nullptr; // per word: stage << 17 | order
    uint32_t m_last_count = 0, m_last_capacity = 0;
    uint64_t m_key = 0;
    uint32_t m_stage = 0;               // the position of the layer being worked out, from 1
    bool m_last_complete = false;       // the last frame's list and cells describe the cache
    bool m_restricted = false;          // this frame works out the dirty cells only
    uint32_t m_frame_number = 1;
    uint32_t m_aux_cells = 0;           // the size of the three arrays below
    uint16_t *m_cover_stage = nullptr;  // per cell: the stage that covered it (0xFFFF none)
    uint8_t *m_dirty = nullptr;         // per cell: to be worked out again
    uint32_t *m_dirty_list = nullptr;
    uint32_t m_dirty_count = 0;
    uint32_t m_cells_worked_out = 0;
    uint8_t *m_cell_words = nullptr; // per cell: the list's words that flatten it (255: or more)
    uint32_t m_sprite_words = 0;     // the list's words of sprite layers
    // Per cell: the word (index + 1) of the run being composited in the cells' order, and
    // the run's cells (see runCommands); all zero between composites.
    uint32_t *m_run_slot = nullptr, *m_run_cells = nullptr;
    uint32_t m_run_capacity = 0;
    // Per block of 64 words of the list: the cells its scenery words lie in and whether it
    // holds words of a sprite layer, so that a composite of part of the window passes over
    // the blocks that cannot reach it. Taken from the words' keys.
    struct BlockSummary {
        uint16_t left, top, right, bottom;
        bool sprite;
    };
    BlockSummary *m_blocks = nullptr;
    uint32_t m_block_capacity = 0;
    bool m_blocks_valid = false, m_last_blocks_valid = false;
    bool m_incremental_frames = true;
    bool m_in_frame = false;
};

bool QKTileCacheCreate(uint32_t tile_size, uint32_t budget, QKTileCache *&r_cache);
// None is allowed.
void QKTileCacheDestroy(QKTileCache *cache);
// 0 (none) and 1 (the software compositor).
bool QKTileCacheIsCompositorTypeSupported(uint32_t type);
// Fills entries 0-2 and 5-12 of the table, and the scanned allocation, with the software
// compositor over the cache; false when its record cannot be made.
bool QKTileCacheSoftwareCompositorConfigure(QKTileCache *cache, QKTileCacheCompositor &r_table);
