// The tile cache: which layers a frame renders (renderers that count their calls and fill
// known colours), how tiles are reused, evicted and dropped, the command list, the settings,
// and the software compositor's pixels against drawing the same layers directly.
#include "graphics/tile_cache.h"

#include "foundation/value.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/tile_cache_support.h"
#include "graphics/heap_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTileBytes = 32 * 32 * 4;

std::string RecordRect(const QKGfxIntegerRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

struct Layer {
    TileFill fill;
    QKTileCacheLayer desc;
    bool sprite;
};

// A scenery layer filling rect (window pixels).
Layer Scenery(QKGfxIntegerRectangle rect, uint32_t color, bool opaque = false, bool dots = false) {
    Layer l = {};
    l.fill.rect = rect;
    l.fill.color = color;
    l.fill.dots = dots;
    l.desc = {0, rect, opaque, rect, 255, 29, TileFillRender, nullptr};
    return l;
}

// A sprite at rect whose renderer fills its whole layer.
Layer Sprite(QKGfxIntegerRectangle rect, uint32_t color, uint32_t opacity = 255, uint32_t ink = 29,
             bool opaque = false, bool dots = true) {
    Layer l = {};
    l.fill.rect = {0, 0, rect.width, rect.height};
    l.fill.color = color;
    l.fill.dots = dots;
    l.desc = {0, rect, opaque, rect, opacity, ink, TileFillRender, nullptr};
    l.sprite = true;
    return l;
}

class TileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        QKGfxInitialize();
        ASSERT_TRUE(QKTileCacheCreate(32, 0x2000000, cache));
        cache->setCompositorType(1);
        cache->setViewport({0, 0, 128, 96}); // 4 × 3 cells
    }
    void TearDown() override {
        QKTileCacheDestroy(cache);
        QKGfxFinalize();
    }
    void frame(std::vector<Layer *> layers) {
        cache->beginFrame();
        for (Layer *l : layers) {
            l->desc.context = &l->fill;
            if (l->sprite)
                cache->renderSprite(l->desc);
            else
                cache->renderScenery(l->desc);
        }
        cache->endFrame();
    }
    void resetCounts(std::vector<Layer *> layers) {
        for (Layer *l : layers) {
            l->fill.calls = 0;
            l->fill.bounds.clear();
        }
    }
    std::vector<uint16_t> commands() {
        uint32_t count = 0;
        const uint16_t *words = cache->getCommands(count);
        return std::vector<uint16_t>(words, words + count);
    }
    // Composites the whole viewport into a fresh surface.
    std::unique_ptr<TileBufferSurface> composite(uint32_t fill = 0xFF123456u) {
        auto surface = std::make_unique<TileBufferSurface>(128, 96, fill);
        QKGfxRegionRef region = nullptr;
        EXPECT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, {0, 0, 128, 96});
        EXPECT_TRUE(cache->composite(surface.get(), region));
        QKGfxRegionDestroy(region);
        return surface;
    }
    QKTileCache *cache = nullptr;
};

// Draws the layers back to front straight into pixels, as the window would show them with no
// cache: scenery in window pixels, sprites at their rectangle within their clip (source
// over at full opacity).
std::vector<uint32_t> Direct(int32_t width, int32_t height, std::vector<Layer *> front_to_back, uint32_t fill) {
    std::vector<uint32_t> words(size_t(width) * height, fill);
    QKGfxContextRef gfx = nullptr;
    EXPECT_TRUE(QKGfxContextCreateWithPixels(width, height, width * 4, words.data(), true, gfx));
    for (auto it = front_to_back.rbegin(); it != front_to_back.rend(); ++it) {
        Layer *l = *it;
        QKGfxContextSave(gfx);
        if (l->sprite) {
            QKGfxContextClipToRect(gfx, QKGfxRectangle{float(l->desc.clip.x), float(l->desc.clip.y),
                                                       float(l->desc.clip.width), float(l->desc.clip.height)});
            QKGfxContextTranslate(gfx, float(l->desc.rect.x), float(l->desc.rect.y));
        }
        TileFillPaint(l->fill, gfx);
        QKGfxContextRestore(gfx);
    }
    QKGfxContextRelease(gfx);
    return words;
}

// ---------------------------------------------------------------------------------------
// What a frame renders.

TEST_F(TileCacheTest, AnOpaqueLayerHidesTheLayersBehindItFromRenderingAndTheCommandList) {
    Layer front = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    Layer behind = Scenery({10, 10, 50, 50}, 0xFFFF0000u);
    Layer sprite = Sprite({20, 20, 40, 40}, 0xFF00FF00u);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&front, &behind, &sprite, &back});
    ASSERT_TRUE(cache->isValid());
    EXPECT_EQ(front.fill.calls, 1);
    EXPECT_EQ(behind.fill.calls, 0);
    EXPECT_EQ(sprite.fill.calls, 0);
    EXPECT_EQ(back.fill.calls, 0);
    std::vector<uint16_t> words = commands();
    EXPECT_EQ(words.size(), 12u) << "one tile a cell, no sprite layer";
    for (uint16_t id : words) {
        const QKTileCacheTile *t = cache->getTile(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->first, 1u);
        EXPECT_EQ(t->last, 1u);
    }
    std::vector<uint32_t> expect = Direct(128, 96, {&front}, 0);
    EXPECT_EQ(composite()->words, expect);
}

TEST_F(TileCacheTest, ASecondFrameOfTheSameLayersRendersNothingAndCompositesTheSame) {
    Layer a = Scenery({5, 7, 60, 30}, 0xFFFF0000u, false, true);
    Layer s = Sprite({40, 20, 50, 50}, 0xFF00FF00u);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF202020u, true, true);
    std::vector<Layer *> layers = {&a, &s, &back};
    frame(layers);
    std::vector<uint32_t> first = composite()->words;
    EXPECT_EQ(first, Direct(128, 96, layers, 0));
    uint32_t bytes = cache->getBytesInUse();
    resetCounts(layers);
    frame(layers);
    EXPECT_EQ(a.fill.calls + s.fill.calls + back.fill.calls, 0);
    EXPECT_EQ(cache->getBytesInUse(), bytes);
    EXPECT_EQ(composite()->words, first);
}

TEST_F(TileCacheTest, ChangingTheFrontLayerReusesTheFlattenedLayersBehindIt) {
    // The sprite in front keeps the two scenery layers behind it in one flattened range.
    Layer s = Sprite({0, 0, 128, 96}, 0x80FF0000u, 255, 29, false, true);
    Layer a = Scenery({10, 10, 70, 50}, 0xFF00FF00u, false, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    std::vector<Layer *> layers = {&s, &a, &back};
    frame(layers);
    resetCounts(layers);
    cache->updateSprite(s.desc.id, {0, 0, 20, 20});
    s.fill.color = 0x80FFFF00u;
    frame(layers);
    EXPECT_EQ(s.fill.calls, 1);
    ASSERT_EQ(s.fill.bounds.size(), 1u);
    EXPECT_EQ(RecordRect(s.fill.bounds[0]), "0,0,32,32") << "only the dropped sprite tile";
    EXPECT_EQ(a.fill.calls, 0);
    EXPECT_EQ(back.fill.calls, 0);
    // And a scenery change in front of the sprite leaves the range behind the sprite alone.
    Layer f = Scenery({0, 0, 40, 40}, 0xFFFFFFFFu, false, true);
    layers = {&f, &s, &a, &back};
    frame(layers); // f is new
    resetCounts(layers);
    cache->updateScenery(f.desc.id, {0, 0, 40, 40});
    frame(layers);
    EXPECT_EQ(f.fill.calls, 1);
    EXPECT_EQ(s.fill.calls + a.fill.calls + back.fill.calls, 0);
}

TEST_F(TileCacheTest, EachRendererIsCalledOnceWithTheBoundsOfEveryMissingTile) {
    Layer a = Scenery({0, 0, 40, 40}, 0xFFFF0000u, false, true);
    Layer b = Scenery({70, 50, 40, 40}, 0xFF00FF00u, false, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true, true);
    frame({&a, &b, &back});
    EXPECT_EQ(a.fill.calls, 1);
    EXPECT_EQ(b.fill.calls, 1);
    ASSERT_EQ(back.fill.calls, 1);
    EXPECT_EQ(RecordRect(back.fill.bounds[0]), "0,0,128,96");
    EXPECT_EQ(composite()->words, Direct(128, 96, {&a, &b, &back}, 0));
}

TEST_F(TileCacheTest, CellsOfNegativeAndPartialRectanglesRoundOutward) {
    cache->setViewport({-50, -40, 128, 96}); // cell (0, 0) starts at (-50, -40)
    Layer a = Scenery({-51, -41, 2, 2}, 0xFFFF0000u, false, true); // touches cells (-1..0) → 0 only
    Layer back = Scenery({-50, -40, 128, 96}, 0xFF000000u, true, true);
    frame({&a, &back});
    const QKTileCacheCell *c00 = cache->getCell(0, 0), *c10 = cache->getCell(1, 0);
    ASSERT_NE(c00, nullptr);
    ASSERT_EQ(c00->count, 1u);
    EXPECT_EQ(cache->getTile(c00->ids[0])->first, 1u) << "the front layer reaches the cell";
    ASSERT_EQ(c10->count, 1u);
    EXPECT_EQ(cache->getTile(c10->ids[0])->first, 2u) << "only the back layer";
}

TEST_F(TileCacheTest, ALayerClaimedOpaqueHidesTheSameLayersInEveryFrame) {
    // Its pixels are transparent: the claim, not the pixels, decides what lies hidden.
    Layer claim = Scenery({0, 0, 128, 96}, 0x00000000u, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF00FF00u, true);
    frame({&claim, &back});
    std::vector<uint32_t> first = composite()->words;
    EXPECT_EQ(first, std::vector<uint32_t>(128 * 96, 0xFF123456u)) << "nothing shows through the claim";
    frame({&claim, &back});
    EXPECT_EQ(back.fill.calls, 0);
    EXPECT_EQ(composite()->words, first);
}

// ---------------------------------------------------------------------------------------
// Sprites.

TEST_F(TileCacheTest, ASpriteMovedScrolledUpdatedAndFlushed) {
    Layer s = Sprite({8, 8, 40, 40}, 0xFF00FF00u);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    std::vector<Layer *> layers = {&s, &back};
    frame(layers);
    ASSERT_EQ(s.fill.calls, 1);
    EXPECT_EQ(RecordRect(s.fill.bounds[0]), "0,0,64,64") << "layer pixels, whole sprite cells";
    uint32_t id = s.desc.id;
    ASSERT_NE(id, 0u);

    // Moved: the layer's pixels are the same, nothing renders.
    resetCounts(layers);
    s.desc.rect = s.desc.clip = {40, 30, 40, 40};
    frame(layers);
    EXPECT_EQ(s.fill.calls, 0) << "moved";
    EXPECT_EQ(composite()->words, Direct(128, 96, layers, 0));
    // Scrolled by a tile: the column that comes into view renders, the rest moves.
    cache->scrollSprite(id, 32, 0);
    resetCounts(layers);
    frame(layers);
    ASSERT_EQ(s.fill.calls, 1) << "scrolled";
    EXPECT_EQ(RecordRect(s.fill.bounds[0]), "0,0,32,64") << "the content moved right: the left column is new";
    // Updated: the tiles meeting the rectangle render.
    cache->updateSprite(id, {33, 33, 2, 2});
    resetCounts(layers);
    frame(layers);
    ASSERT_EQ(s.fill.calls, 1) << "updated";
    EXPECT_EQ(RecordRect(s.fill.bounds[0]), "32,32,32,32");
    // Flushed: the id is gone; the layer comes back as a new sprite.
    cache->flushSprite(id);
    EXPECT_EQ(cache->getSprite(id), nullptr);
    EXPECT_NE(cache->getStaleHead(), 0);
    resetCounts(layers);
    s.desc.id = 0;
    frame(layers);
    EXPECT_EQ(s.fill.calls, 1) << "flushed";
    EXPECT_EQ(cache->getStaleHead(), 0) << "stale tiles go at the frame's start";
}

TEST_F(TileCacheTest, ASpriteMovedBeyondItsMapLosesTheTilesThatNoLongerFit) {
    Layer s = Sprite({0, 0, 64, 64}, 0xFF00FF00u);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&s, &back});
    uint32_t id = s.desc.id;
    const QKTileCacheSprite *sp = cache->getSprite(id);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->origin_x, 32 * 128);
    EXPECT_EQ(sp->right - sp->left, 2);
    std::vector<uint16_t> old_tiles;
    for (int i = 0; i < (sp->right - sp->left) * (sp->bottom - sp->top); i++)
        old_tiles.push_back(sp->map[i]);
    // 300 cells to the left of its content: the map cannot hold both.
    cache->scrollSprite(id, 300 * 32, 0);
    frame({&s, &back});
    ASSERT_TRUE(cache->isValid());
    sp = cache->getSprite(id);
    ASSERT_NE(sp, nullptr);
    EXPECT_LE(sp->right, 255);
    int kept = 0;
    for (int i = 0; i < (sp->right - sp->left) * (sp->bottom - sp->top); i++)
        for (uint16_t old : old_tiles)
            kept += sp->map[i] == old;
    EXPECT_EQ(kept, 0) << "the old tiles left the map";
    EXPECT_EQ(commands().size(), size_t(1 + 4 + 14 + 12)) << "four new tiles in a layer, then the scenery";
    EXPECT_EQ(composite()->words, Direct(128, 96, {&s, &back}, 0));
}

// ---------------------------------------------------------------------------------------
// Budget, eviction, settings.

TEST_F(TileCacheTest, EvictionTakesTheLeastRecentlyUsedTileFirst) {
    cache->setCacheLimit(3 * kTileBytes);
    Layer a = Sprite({0, 0, 32, 32}, 0xFFFF0000u), b = Sprite({32, 0, 32, 32}, 0xFF00FF00u),
          c = Sprite({64, 0, 32, 32}, 0xFF0000FFu), d = Sprite({96, 0, 32, 32}, 0xFFFFFF00u);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true); // solid: costs nothing
    frame({&a, &b, &c, &back});
    EXPECT_EQ(cache->getBytesInUse(), 3 * kTileBytes);
    frame({&a, &back}); // a is the most recent, b the least
    frame({&d, &back});
    ASSERT_TRUE(cache->isValid());
    EXPECT_EQ(cache->getBytesInUse(), 3 * kTileBytes);
    resetCounts({&a, &b, &c, &d});
    frame({&c, &back});
    EXPECT_EQ(c.fill.calls, 0) << "c was kept";
    frame({&b, &back});
    EXPECT_EQ(b.fill.calls, 1) << "b was evicted";
}

TEST_F(TileCacheTest, ABudgetBelowOneTileFailsTheFirstPixelTile) {
    cache->setCacheLimit(kTileBytes - 1);
    Layer solid = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&solid});
    EXPECT_TRUE(cache->isValid()) << "one colour costs nothing";
    Layer s = Sprite({0, 0, 20, 20}, 0xFF00FF00u);
    frame({&s, &solid});
    EXPECT_FALSE(cache->isValid());
    cache->flush();
    EXPECT_TRUE(cache->isValid());
    EXPECT_TRUE(cache->isFlushed());
}

TEST_F(TileCacheTest, EveryTileOfTheFrameInUseLeavesNothingToEvict) {
    cache->setCacheLimit(2 * kTileBytes);
    Layer s = Sprite({0, 0, 96, 32}, 0xFF00FF00u); // three pixel tiles in one frame
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&s, &back});
    EXPECT_FALSE(cache->isValid());
}

TEST_F(TileCacheTest, ALargerBudgetKeepsTheTilesASmallerOneFlushesThem) {
    Layer s = Sprite({0, 0, 64, 32}, 0xFF00FF00u);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&s, &back});
    ASSERT_EQ(cache->getBytesInUse(), 2 * kTileBytes);
    cache->setCacheLimit(0x4000000);
    EXPECT_EQ(cache->getBytesInUse(), 2 * kTileBytes);
    EXPECT_FALSE(cache->isFlushed());
    cache->setCacheLimit(kTileBytes);
    EXPECT_EQ(cache->getBytesInUse(), 0u);
    EXPECT_TRUE(cache->isFlushed());
    EXPECT_EQ(cache->getCacheLimit(), kTileBytes);
}

TEST_F(TileCacheTest, AViewportResizeKeepsTheWholeOldCells) {
    cache->setViewport({0, 0, 100, 80}); // 4 × 3 cells; whole ones 3 × 2
    Layer back = Scenery({0, 0, 256, 256}, 0xFF000000u, true, true);
    frame({&back});
    cache->setViewport({0, 0, 200, 200});
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t column = 0; column < 4; column++)
            EXPECT_EQ(cache->getCell(column, row)->count, column < 3 && row < 2 ? 1u : 0u) << column << "," << row;
    resetCounts({&back});
    frame({&back});
    ASSERT_EQ(back.fill.calls, 1);
    EXPECT_EQ(RecordRect(back.fill.bounds[0]), "0,0,224,224") << "the region's bounds: all but the kept cells";
    // A new origin keeps nothing.
    cache->setViewport({1, 0, 200, 200});
    for (uint32_t row = 0; row < 7; row++)
        for (uint32_t column = 0; column < 7; column++)
            EXPECT_EQ(cache->getCell(column, row)->count, 0u);
}

TEST_F(TileCacheTest, AGridBeyond256CellsIsRefusedUntilTheViewportFits) {
    struct Case {
        QKGfxIntegerRectangle viewport;
        bool valid;
    } cases[] = {
        {{0, 0, 256 * 32, 100}, true},
        {{0, 0, 256 * 32 + 1, 100}, false},
        {{0, 0, 100, 257 * 32}, false},
        {{0, 0, 4000, 3000}, true},
    };
    for (const Case &k : cases) {
        cache->setViewport(k.viewport);
        EXPECT_EQ(cache->isValid(), k.valid) << k.viewport.width << "x" << k.viewport.height;
        cache->flush(); // as the stack does before a frame
        EXPECT_EQ(cache->isValid(), k.valid) << "a flush keeps the refusal";
        Layer back = Scenery(k.viewport, 0xFF000000u, true);
        frame({&back});
        EXPECT_EQ(back.fill.calls, k.valid ? 1 : 0);
    }
}

TEST_F(TileCacheTest, ATileSizeChangeFlushesAndRebuildsTheGrid) {
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&back});
    cache->setTileSize(64);
    EXPECT_TRUE(cache->isFlushed());
    EXPECT_EQ(cache->getColumns(), 2u);
    EXPECT_EQ(cache->getRows(), 2u);
    EXPECT_EQ(cache->getViewport().width, 128);
    cache->setTileSize(48);
    EXPECT_FALSE(cache->isValid()) << "not a power of two";
    QKTileCache *other = nullptr;
    EXPECT_FALSE(QKTileCacheCreate(0, 100, other));
    EXPECT_FALSE(QKTileCacheCreate(512, 100, other));
}

TEST_F(TileCacheTest, ARendererAnsweringFalseMakesTheCacheNotValid) {
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    back.fill.fail = true;
    frame({&back});
    EXPECT_FALSE(cache->isValid());
    // Not valid, frames and invalidations do nothing.
    back.fill.fail = false;
    back.desc.id = 0;
    frame({&back});
    EXPECT_EQ(back.fill.calls, 1);
    EXPECT_EQ(back.desc.id, 0u);
}

// ---------------------------------------------------------------------------------------
// Invalidations of scenery.

TEST_F(TileCacheTest, SceneryInvalidationsDropTheTilesWhoseRangeHoldsTheLayers) {
    struct Case {
        const char *what;
        void (*change)(QKTileCache *cache, uint32_t a, uint32_t b);
        int a_calls, b_calls;
    } cases[] = {
        {"update a", [](QKTileCache *c, uint32_t a, uint32_t) { c->updateScenery(a, {0, 0, 1, 1}); }, 1, 1},
        {"update elsewhere", [](QKTileCache *c, uint32_t a, uint32_t) { c->updateScenery(a, {100, 70, 5, 5}); }, 0,
         0},
        {"insert between a and b", [](QKTileCache *c, uint32_t, uint32_t b) { c->insertScenery(b, {0, 0, 1, 1}); },
         1, 1},
        {"insert in front of the first", [](QKTileCache *c, uint32_t a, uint32_t) { c->insertScenery(a, {0, 0, 1, 1}); },
         0, 0},
        {"reshape a", [](QKTileCache *c, uint32_t a, uint32_t) { c->reshapeScenery(a, {0, 0, 1, 1}, {40, 0, 1, 1}); },
         1, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        cache->flush();
        Layer a = Scenery({0, 0, 64, 32}, 0xFFFF0000u, false, true);
        Layer b = Scenery({0, 0, 64, 32}, 0xFF00FF00u, false, true);
        Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
        frame({&a, &b, &back});
        resetCounts({&a, &b, &back});
        k.change(cache, a.desc.id, b.desc.id);
        frame({&a, &b, &back});
        EXPECT_EQ(a.fill.calls, k.a_calls);
        EXPECT_EQ(b.fill.calls, k.b_calls);
    }
}

TEST_F(TileCacheTest, LayersRenumberedAcrossFramesStillMatchTheirTiles) {
    Layer gone = Scenery({100, 60, 20, 20}, 0xFFFFFFFFu, false, true);
    Layer a = Scenery({0, 0, 40, 40}, 0xFFFF0000u, false, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true, true);
    frame({&gone, &a, &back});
    EXPECT_EQ(a.desc.id, 2u);
    cache->updateScenery(gone.desc.id, gone.desc.rect); // it leaves
    resetCounts({&a, &back});
    frame({&a, &back});
    EXPECT_EQ(a.desc.id, 1u);
    EXPECT_EQ(a.fill.calls, 0) << "a's tiles hold a and the back, renumbered";
    EXPECT_EQ(back.fill.calls, 1) << "only the cell the leaver covered";
    EXPECT_EQ(composite()->words, Direct(128, 96, {&a, &back}, 0));
}

// ---------------------------------------------------------------------------------------
// Compositing.

TEST_F(TileCacheTest, TheCommandListRunsBackToFrontWithTheSpritesLayerHeader) {
    cache->setCompositorType(1);
    Layer s = Sprite({40, 8, 20, 20}, 0xFF00FF00u, 128, 29);
    s.desc.clip = {42, 9, 10, 10};
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true);
    frame({&s, &back});
    uint32_t count = 0;
    const uint16_t *words = cache->getCommands(count);
    // Front to back: the sprite's layer (its one visible tile), then the twelve cells.
    ASSERT_EQ(count, 16u + 12u);
    std::vector<uint16_t> layer(words, words + 16);
    uint16_t tile = words[1];
    EXPECT_EQ(layer, (std::vector<uint16_t>{0, tile, (128 << 8) | 29, 0, 10, 0, 10, 0, 9, 0, 42, 0xFFFF,
                                            uint16_t(-4096 + 8), 0xFFFF, uint16_t(-4096 + 40), 0}))
        << "end marker, tile, opacity and ink, clip h w y x, offsets y x, opening 0";
    EXPECT_EQ(cache->getTile(tile)->last, 0u) << "a sprite tile";
    // The software compositor draws the same: only the sprite's clip changes.
    auto surface = composite(0);
    for (int32_t y = 0; y < 96; y++)
        for (int32_t x = 0; x < 128; x++) {
            bool inside = x >= 42 && x < 52 && y >= 9 && y < 19;
            uint32_t p = surface->at(x, y);
            if (!inside)
                ASSERT_EQ(p, 0xFF000000u) << x << "," << y;
            else
                ASSERT_NE(p, 0xFF000000u) << x << "," << y;
        }
}

TEST_F(TileCacheTest, WithoutACompositorTheCommandListRunsAndAnswersTrue) {
    QKTileCache *bare = nullptr;
    ASSERT_TRUE(QKTileCacheCreate(32, 0x100000, bare));
    bare->setViewport({0, 0, 64, 64});
    EXPECT_EQ(bare->getCompositorType(), 0u);
    Layer s = Sprite({0, 0, 40, 40}, 0xFF00FF00u);
    Layer back = Scenery({0, 0, 64, 64}, 0xFF000000u, true, true);
    bare->beginFrame();
    s.desc.context = &s.fill;
    back.desc.context = &back.fill;
    bare->renderSprite(s.desc);
    bare->renderScenery(back.desc);
    bare->endFrame();
    uint32_t count = 0;
    bare->getCommands(count);
    EXPECT_GT(count, 0u);
    EXPECT_TRUE(bare->composite(nullptr, nullptr));
    QKGfxImageRef image = nullptr;
    EXPECT_FALSE(bare->snapshot({0, 0, 10, 10}, 10 | 10 << 16, image));
    QKTileCacheDestroy(bare);
}

TEST_F(TileCacheTest, TheSoftwareCompositorLeavesTheSurfaceAloneForOpacityZeroAndOutsideTheClip) {
    cache->setCompositorType(1);
    struct Case {
        const char *what;
        uint32_t opacity;
        QKGfxIntegerRectangle clip;
    } cases[] = {
        {"opacity 0", 0, {0, 0, 128, 96}},
        {"clip elsewhere", 255, {100, 80, 5, 5}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        cache->flush();
        Layer s = Sprite({0, 0, 64, 64}, 0xFF00FF00u, k.opacity, 3);
        s.desc.clip = k.clip;
        frame({&s});
        ASSERT_TRUE(cache->isValid());
        auto surface = composite(0xFF123456u);
        EXPECT_EQ(surface->words, std::vector<uint32_t>(128 * 96, 0xFF123456u));
        EXPECT_EQ(surface->locks, 1);
        EXPECT_EQ(surface->unlocks, 1);
    }
    QKGfxImageRef image = nullptr;
    EXPECT_FALSE(cache->snapshot({0, 0, 10, 10}, 10 | 10 << 16, image)) << "no snapshot entries";
    EXPECT_EQ(image, nullptr);
    const QKTileCacheCompositor &table = cache->getCompositor();
    EXPECT_NE(table.flushed, nullptr) << "a flush takes back the blocks kept for later tiles";
    EXPECT_NE(table.allocate_tile_scanned, nullptr);
    EXPECT_EQ(table.begin_tiling, nullptr);
    EXPECT_EQ(table.begin_snapshot, nullptr);
    EXPECT_NE(table.composite_rect, nullptr);
}

TEST_F(TileCacheTest, ARefusedLockFailsTheCompositeAndTouchesNothing) {
    cache->setCompositorType(1);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF000000u, true, true);
    frame({&back});
    TileBufferSurface surface(128, 96, 7);
    surface.refuse = true;
    QKGfxRegionRef region = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(region));
    QKGfxRegionSetRect(region, {0, 0, 50, 50});
    EXPECT_FALSE(cache->composite(&surface, region));
    EXPECT_EQ(surface.unlocks, 0);
    EXPECT_EQ(surface.words, std::vector<uint32_t>(128 * 96, 7u));
    QKGfxRegionDestroy(region);
    EXPECT_TRUE(cache->isValid()) << "a failed composite is not a cache failure";
}

TEST_F(TileCacheTest, OpaqueFramesEqualDirectDrawingThroughTheSoftwareCompositor) {
    cache->setCompositorType(1);
    struct Scene {
        const char *what;
        std::vector<Layer> layers;
    } scenes[] = {
        {"scenery",
         {Scenery({3, 5, 50, 41}, 0xFFFF0000u, false, true), Scenery({30, 30, 70, 60}, 0xFF00FF00u, true),
          Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true)}},
        {"sprites over scenery",
         {Sprite({-10, 60, 50, 50}, 0xFFFFFF00u, 255, 3, true), Scenery({20, 20, 33, 33}, 0xFF00FFFFu, false, true),
          Sprite({47, 3, 61, 29}, 0xFFFF00FFu, 255, 29), Scenery({0, 0, 128, 96}, 0xFF404040u, true, true)}},
    };
    for (Scene &scene : scenes) {
        SCOPED_TRACE(scene.what);
        cache->flush();
        std::vector<Layer *> layers;
        for (Layer &l : scene.layers)
            layers.push_back(&l);
        frame(layers);
        ASSERT_TRUE(cache->isValid());
        EXPECT_EQ(composite()->words, Direct(128, 96, layers, 0));
        // Again over a region of two parts: only its bounds are written.
        TileBufferSurface part(128, 96, 0x01010101u);
        QKGfxRegionRef region = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, {10, 10, 20, 20});
        QKGfxRegionAddRect(region, {50, 40, 10, 10});
        EXPECT_TRUE(cache->composite(&part, region));
        QKGfxRegionDestroy(region);
        std::vector<uint32_t> direct = Direct(128, 96, layers, 0);
        for (int32_t y = 0; y < 96; y++)
            for (int32_t x = 0; x < 128; x++) {
                bool inside = x >= 10 && x < 60 && y >= 10 && y < 50;
                ASSERT_EQ(part.at(x, y), inside ? direct[y * 128 + x] : 0x01010101u) << x << "," << y;
            }
    }
}

// The software compositor keeps freed tiles for the next ones and the cache keeps its render
// bitmap: neither may carry pixels or sizes from one frame or tile size into the next. At 64
// the viewport's second row of cells is only half inside it, so no layer covers it.
TEST_F(TileCacheTest, KeptTileBlocksAndRenderBitmapCarryNothingIntoLaterFrames) {
    cache->setCompositorType(1);
    Layer front = Scenery({3, 5, 50, 41}, 0xFFFF0000u, false, true);
    Layer middle = Scenery({30, 30, 70, 60}, 0x8000FF00u, false, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    std::vector<Layer *> layers = {&front, &middle, &back};
    // The first pixel where the composite differs from the direct drawing, or "none".
    auto difference = [&]() {
        std::vector<uint32_t> got = composite()->words, want = Direct(128, 96, layers, 0);
        for (size_t i = 0; i < want.size(); i++)
            if (got[i] != want[i])
                return std::to_string(i % 128) + "," + std::to_string(i / 128) + ": " + std::to_string(got[i]) +
                       " for " + std::to_string(want[i]);
        return std::string("none");
    };
    for (uint32_t size : {32u, 16u, 64u, 32u}) {
        SCOPED_TRACE(size);
        cache->setTileSize(size);
        frame(layers);
        ASSERT_TRUE(cache->isValid());
        EXPECT_EQ(difference(), "none");
        // Flushed and drawn again: every tile comes from a kept block.
        cache->flush();
        frame(layers);
        EXPECT_EQ(difference(), "none");
        // One small change: the render bitmap, larger than what renders now, was drawn on.
        front.fill.color = 0xFF00FFFFu;
        cache->updateScenery(front.desc.id, front.desc.rect);
        frame(layers);
        EXPECT_EQ(difference(), "none");
        front.fill.color = 0xFFFF0000u;
        cache->updateScenery(front.desc.id, front.desc.rect);
    }
}

// A tile that differs from one colour in a single pixel, in any corner, even by one bit,
// keeps its pixels (it is no one-colour tile), at every usual tile size; a
// one-colour tile composited in part writes only the part.
TEST_F(TileCacheTest, OnePixelInAnyCornerOfATileKeepsItFromBeingOneColour) {
    cache->setCompositorType(1);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true);
    struct Odd {
        const char *what;
        uint32_t color;
    } odds[] = {{"another colour", 0xFFFF0000u}, {"one bit less blue", 0xFF0000FEu}};
    for (uint32_t size : {16u, 32u, 64u}) {
        cache->setTileSize(size);
        int32_t s = int32_t(size);
        // Cell (1, 0): its first and last pixel of its first and last row.
        for (QKGfxIntegerRectangle at : {QKGfxIntegerRectangle{s, 0, 1, 1}, QKGfxIntegerRectangle{2 * s - 1, 0, 1, 1},
                                         QKGfxIntegerRectangle{s, s - 1, 1, 1},
                                         QKGfxIntegerRectangle{2 * s - 1, s - 1, 1, 1}}) {
            for (const Odd &odd : odds) {
                SCOPED_TRACE(std::to_string(size) + " at " + RecordRect(at) + ": " + odd.what);
                Layer pixel = Scenery(at, odd.color);
                std::vector<Layer *> layers = {&pixel, &back};
                cache->flush();
                frame(layers);
                ASSERT_TRUE(cache->isValid());
                std::vector<uint32_t> want = Direct(128, 96, layers, 0);
                ASSERT_NE(want[size_t(at.y) * 128 + size_t(at.x)], 0xFF0000FFu);
                EXPECT_EQ(composite()->words, want);
            }
        }
        // Cell (0, 0) is one colour: a region of a few of its columns and rows.
        std::vector<Layer *> layers = {&back};
        cache->flush();
        frame(layers);
        TileBufferSurface part(128, 96, 0x01010101u);
        QKGfxRegionRef region = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, {3, 2, 7, 5});
        EXPECT_TRUE(cache->composite(&part, region));
        QKGfxRegionDestroy(region);
        for (int32_t y = 0; y < 96; y++)
            for (int32_t x = 0; x < 128; x++) {
                bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
                ASSERT_EQ(part.at(x, y), inside ? 0xFF0000FFu : 0x01010101u) << size << ": " << x << "," << y;
            }
    }
}

// Scenery that nothing opaque covers is still part of the frame: its cells are flattened when
// the frame ends (translucent layers alone, a card narrower than its last column of cells).
TEST_F(TileCacheTest, SceneryNoOpaqueLayerCoversIsRenderedAtTheFrameEnd) {
    cache->setCompositorType(1);
    cache->setViewport({0, 0, 120, 90});
    Layer glass = Scenery({10, 10, 60, 50}, 0x80FF0000u, false, true);
    Layer back = Scenery({0, 0, 120, 90}, 0xFF00FF00u, true, true);
    struct Scene {
        const char *what;
        std::vector<Layer *> layers;
    } scenes[] = {{"translucent alone", {&glass}}, {"over a background the grid outgrows", {&glass, &back}}};
    for (Scene &scene : scenes) {
        SCOPED_TRACE(scene.what);
        cache->flush();
        frame(scene.layers);
        ASSERT_TRUE(cache->isValid());
        auto surface = std::make_unique<TileBufferSurface>(120, 90, 0u);
        QKGfxRegionRef region = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, {0, 0, 120, 90});
        EXPECT_TRUE(cache->composite(surface.get(), region));
        QKGfxRegionDestroy(region);
        EXPECT_EQ(surface->words, Direct(120, 90, scene.layers, 0));
        // A second frame of the same layers reuses what the first one flattened.
        resetCounts(scene.layers);
        frame(scene.layers);
        EXPECT_EQ(glass.fill.calls, 0);
    }
}

TEST_F(TileCacheTest, DeactivateLeavesNoCompositorAndResetBringsItBack) {
    cache->setCompositorType(1);
    cache->deactivate();
    EXPECT_FALSE(cache->isValid());
    EXPECT_EQ(cache->getCompositor().composite_tile, nullptr);
    cache->resetCompositor();
    EXPECT_TRUE(cache->isValid());
    EXPECT_NE(cache->getCompositor().composite_tile, nullptr);
    cache->compact();
    EXPECT_EQ(cache->getBytesInUse(), 0u);
}

// ---------------------------------------------------------------------------------------
// Composites into a surface that keeps its pixels.

// Composites the region (the whole viewport by default) into the surface given.
bool CompositeInto(QKTileCache &cache, TileBufferSurface &surface, QKGfxIntegerRectangle rect = {0, 0, 128, 96}) {
    QKGfxRegionRef region = nullptr;
    if (!QKGfxRegionCreate(region))
        return false;
    QKGfxRegionSetRect(region, rect);
    bool ok = cache.composite(&surface, region);
    QKGfxRegionDestroy(region);
    return ok;
}

// Cells whose pixels the frame changed are written, the others are left as the last
// composite left them; what the surface shows equals a composite into a fresh surface, also
// where a translucent sprite reaches over a written and an unwritten cell (it must not be
// combined twice into the unwritten one).
TEST_F(TileCacheTest, ASurfaceThatKeepsItsPixelsIsWrittenOnlyWhereTheFrameChanged) {
    Layer sprite = Sprite({40, 8, 40, 20}, 0xFFFFFF00u, 128, 29); // cells (1, 0) and (2, 0)
    Layer control = Scenery({70, 4, 20, 20}, 0xFFFF0000u, false, true); // cell (2, 0)
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    std::vector<Layer *> layers = {&sprite, &control, &back};
    TileBufferSurface kept(128, 96, 0xFF123456u);
    kept.track_generation = true;
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    EXPECT_EQ(cache->getCellsComposited(), 12u);
    EXPECT_EQ(kept.words, composite()->words);

    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    EXPECT_EQ(cache->getCellsComposited(), 0u) << "nothing changed";
    EXPECT_EQ(kept.words, composite()->words);

    control.fill.color = 0xFF00FF00u;
    cache->updateScenery(control.desc.id, control.desc.rect);
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    EXPECT_EQ(cache->getCellsComposited(), 2u) << "the changed cell and the other cell under the sprite";
    EXPECT_EQ(kept.words, composite()->words);

    sprite.desc.rect = sprite.desc.clip = {40, 40, 40, 20}; // cells (1, 1) and (2, 1)
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    EXPECT_EQ(cache->getCellsComposited(), 4u) << "where the sprite was and where it is";
    EXPECT_EQ(kept.words, composite()->words);

    sprite.desc.opacity = 200; // same tiles, another opacity
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    EXPECT_EQ(cache->getCellsComposited(), 2u);
    EXPECT_EQ(kept.words, composite()->words);
}

// The cells a composite skips are those the surface still holds: a surface that answers no
// generation, one written by someone else since, a lock that gave less than was asked, and a
// cache that flushed, reset its compositor or changed its viewport all get every cell again.
// A pixel spoiled behind the cache's back shows which composites wrote.
TEST_F(TileCacheTest, ASurfaceWrittenSinceOrOfUnknownGenerationIsWrittenWhole) {
    Layer control = Scenery({70, 4, 20, 20}, 0xFFFF0000u, false, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    std::vector<Layer *> layers = {&control, &back};
    struct Case {
        const char *what;
        bool tracked;
        std::function<void(TileBufferSurface &)> before;
    } cases[] = {
        {"an unknown generation never skips", false, [](TileBufferSurface &) {}},
        {"a surface written since", true, [](TileBufferSurface &s) { s.touch(); }},
        {"flushed", true, [this](TileBufferSurface &) { cache->flush(); }},
        {"a reset compositor", true, [this](TileBufferSurface &) { cache->resetCompositor(); }},
        {"another viewport", true,
         [this](TileBufferSurface &) {
             cache->setViewport({0, 0, 96, 96});
             cache->setViewport({0, 0, 128, 96});
         }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        cache->flush();
        TileBufferSurface kept(128, 96, 0u);
        kept.track_generation = c.tracked;
        frame(layers);
        ASSERT_TRUE(CompositeInto(*cache, kept));
        uint32_t right = kept.at(5, 5);
        kept.words[5 * 128 + 5] = 0xFFABCDEFu; // not told to the surface
        if (c.tracked) {
            frame(layers);
            ASSERT_TRUE(CompositeInto(*cache, kept));
            EXPECT_EQ(cache->getCellsComposited(), 0u);
            EXPECT_EQ(kept.at(5, 5), 0xFFABCDEFu) << "an unchanged cell is skipped";
        }
        c.before(kept);
        frame(layers);
        ASSERT_TRUE(cache->isValid());
        ASSERT_TRUE(CompositeInto(*cache, kept));
        EXPECT_EQ(cache->getCellsComposited(), 12u);
        EXPECT_EQ(kept.at(5, 5), right);
    }
    // A surface smaller than the viewport locks less than asked: its generation is unknown.
    cache->flush();
    TileBufferSurface small(100, 96, 0u);
    small.track_generation = true;
    for (int i = 0; i < 2; i++) {
        frame(layers);
        ASSERT_TRUE(CompositeInto(*cache, small));
        EXPECT_EQ(small.getContentGeneration(), 0u);
        EXPECT_EQ(cache->getCellsComposited(), 12u);
    }
}

// A composite of part of a cell leaves the rest of it as it was: the cell is written whole by
// the next composite that reaches it, even when its tiles have not changed since.
TEST_F(TileCacheTest, ACellCompositedInPartIsWrittenWholeNextTime) {
    Layer control = Scenery({4, 4, 20, 20}, 0xFFFF0000u, false, true);
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    std::vector<Layer *> layers = {&control, &back};
    TileBufferSurface kept(128, 96, 0u);
    kept.track_generation = true;
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    control.fill.color = 0xFF00FF00u;
    cache->updateScenery(control.desc.id, control.desc.rect);
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept, {0, 0, 16, 16}));
    EXPECT_EQ(kept.at(21, 21), 0xFFFF0000u) << "outside the region: the old colour";
    frame(layers);
    ASSERT_TRUE(CompositeInto(*cache, kept));
    EXPECT_EQ(cache->getCellsComposited(), 1u);
    EXPECT_EQ(kept.words, composite()->words);
}

// ---------------------------------------------------------------------------------------
// Incremental frames.

// The command list as it runs, each tile given by its cell, layer range and opacity class
// (ids differ between caches), each layer header by its words.
std::vector<std::string> Decoded(const QKTileCache &cache) {
    std::vector<std::string> out;
    uint32_t count = 0;
    const uint16_t *words = cache.getCommands(count);
    bool open = false;
    for (uint32_t i = count; i > 0;) {
        uint16_t word = words[--i];
        if (word == 0) {
            std::string header = open ? "end" : "layer";
            for (int k = 0; !open && k < 13 && i > 0; k++)
                header += " " + std::to_string(words[--i]);
            open = !open;
            out.push_back(header);
            continue;
        }
        const QKTileCacheTile *t = cache.getTile(word);
        out.push_back(t == nullptr ? "?" : std::to_string(t->column) + "," + std::to_string(t->row) + " " +
                                               std::to_string(t->first) + "-" + std::to_string(t->last) + " " +
                                               std::to_string(t->opacity));
    }
    return out;
}

// Each change is followed by a frame that works out only the cells it reached, or all of
// them where the layers' numbering or the viewport changed; in every case the frame's command
// list is the one a cache working every frame out whole writes, and the pixels are the same.
TEST_F(TileCacheTest, AFrameWorksOutOnlyTheCellsAChangeReached) {
    Layer front = Scenery({4, 4, 20, 20}, 0xFFFF0000u, true, true);        // cell (0, 0)
    Layer glass = Scenery({70, 40, 40, 20}, 0x8000FF00u, false, true);    // cells (2, 1), (3, 1)
    Layer sprite = Sprite({40, 66, 20, 20}, 0xFFFFFF00u, 200, 29);        // cell (1, 2)
    Layer back = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
    QKTileCache *whole = nullptr;
    ASSERT_TRUE(QKTileCacheCreate(32, 0x2000000, whole));
    whole->setIncrementalFrames(false);
    whole->setCompositorType(1);
    whole->setViewport({0, 0, 128, 96});
    std::vector<Layer *> layers = {&front, &glass, &sprite, &back};
    // The same frame on both caches; each keeps its own ids.
    std::vector<QKTileCacheLayer> whole_ids(4);
    auto both = [&](std::vector<Layer *> now) {
        frame(now);
        whole->beginFrame();
        for (size_t i = 0; i < now.size(); i++) {
            QKTileCacheLayer d = now[i]->desc;
            d.id = whole_ids[i].id;
            d.context = &now[i]->fill;
            if (now[i]->sprite)
                whole->renderSprite(d);
            else
                whole->renderScenery(d);
            whole_ids[i].id = d.id;
        }
        whole->endFrame();
    };
    both(layers);
    both(layers); // the first frame's new tiles are worked out once more
    struct Case {
        const char *what;
        std::function<void()> change;
        uint32_t cells; // worked out by the next frame
    } cases[] = {
        {"nothing changed", [] {}, 0},
        {"an invalidated layer",
         [&] {
             front.fill.color = 0xFF00FFFFu;
             cache->updateScenery(front.desc.id, front.desc.rect);
             whole->updateScenery(whole_ids[0].id, front.desc.rect);
         },
         1},
        {"a moved layer",
         [&] {
             cache->reshapeScenery(glass.desc.id, glass.desc.rect, {70, 8, 40, 20});
             whole->reshapeScenery(whole_ids[1].id, glass.desc.rect, {70, 8, 40, 20});
             glass.desc.rect = glass.desc.clip = glass.fill.rect = {70, 8, 40, 20}; // cells (2, 0), (3, 0)
         },
         4},
        {"a moved sprite", [&] { sprite.desc.rect = sprite.desc.clip = {80, 66, 20, 20}; }, 3}, // to (2, 2), (3, 2)
        {"a layer made opaque", [&] { glass.desc.opaque = true; }, 2},
        {"a removed layer renumbers those behind it",
         [&] {
             cache->updateScenery(front.desc.id, front.desc.rect);
             whole->updateScenery(whole_ids[0].id, front.desc.rect);
             layers.erase(layers.begin());
             whole_ids.erase(whole_ids.begin());
         },
         12},
        {"another viewport",
         [&] {
             cache->setViewport({0, 0, 128, 64});
             cache->setViewport({0, 0, 128, 96});
             whole->setViewport({0, 0, 128, 64});
             whole->setViewport({0, 0, 128, 96});
         },
         12},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        both(layers);
        ASSERT_TRUE(cache->isValid());
        EXPECT_EQ(cache->getCellsWorkedOut(), c.cells);
        EXPECT_EQ(Decoded(*cache), Decoded(*whole));
        TileBufferSurface a(128, 96, 0u), b(128, 96, 0u);
        QKGfxRegionRef region = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, {0, 0, 128, 96});
        EXPECT_TRUE(cache->composite(&a, region));
        EXPECT_TRUE(whole->composite(&b, region));
        QKGfxRegionDestroy(region);
        EXPECT_EQ(a.words, b.words);
        both(layers); // new tiles of the change settle
    }
    QKTileCacheDestroy(whole);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The heap beside the budget, as the allocator counts it.

// Beside the tiles' pixels (at most the budget) the cache keeps its render bitmap and the
// compositor its freed blocks, each up to an eighth of the budget; the rest is bookkeeping,
// which for this window (at most 32 × 24 cells, at tile size 16) and these layers (under
// 1,000 tile records) stays below kBookkeeping. Without the bounds the render bitmap alone
// (768 KiB) and the spare blocks were several times the budget.
TEST_F(TileCacheTest, TheHeapStaysWithinTheBudgetAndItsKeptSharesThroughFramesFlushesAndLimits) {
    if (!HeapCountSees())
        GTEST_SKIP() << "no heap count on this build";
    constexpr size_t kBookkeeping = 160 * 1024;
    constexpr int32_t kWidth = 512, kHeight = 384;
    std::vector<Layer> layers;
    for (int i = 0; i < 6; i++)
        layers.push_back(Scenery({40 + 60 * i, 20 + 45 * i, 150, 110}, 0xFF000000u | uint32_t(0x1F3A5B * (i + 1)),
                                 false, true));
    layers.push_back(Sprite({200, 150, 120, 90}, 0xC0206080u));
    layers.push_back(Scenery({0, 0, kWidth, kHeight}, 0xFFE0E0E0u, true, true));
    std::vector<Layer *> order;
    for (Layer &l : layers)
        order.push_back(&l);
    TileBufferSurface window(kWidth, kHeight);
    QKGfxRegionRef whole = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(whole));
    QKGfxRegionSetRect(whole, {0, 0, kWidth, kHeight});
    // A first cache warms the drawing library's own caches up, so that they are not counted.
    QKTileCacheDestroy(cache);
    ASSERT_TRUE(QKTileCacheCreate(32, 0x2000000, cache));
    cache->setCompositorType(1);
    cache->setViewport({0, 0, kWidth, kHeight});
    frame(order);
    cache->composite(&window, whole);
    QKTileCacheDestroy(cache);
    cache = nullptr;
    for (Layer &l : layers)
        l.desc.id = 0;

    size_t base = 0;
    ASSERT_TRUE(HeapInUse(base));
    ASSERT_TRUE(QKTileCacheCreate(32, 256 * 1024, cache));
    cache->setCompositorType(1);
    cache->setViewport({0, 0, kWidth, kHeight});
    auto change = [&](size_t k) {
        layers[k].fill.color ^= 0x00FFFFFFu;
        cache->updateScenery(layers[k].desc.id, layers[k].desc.rect);
    };
    struct Step {
        const char *what;
        std::function<void()> run;
    } steps[] = {
        {"cold frame", [&] { frame(order); }},
        {"changed front", [&] { change(0); frame(order); }},
        {"changed middle", [&] { change(3); frame(order); }},
        {"flush", [&] { cache->flush(); }},
        {"frame after the flush", [&] { frame(order); }},
        {"compact", [&] { cache->compact(); }},
        {"lower limit", [&] { cache->setCacheLimit(96 * 1024); }},
        {"frame at the lower limit", [&] { frame(order); }},
        {"higher limit", [&] { cache->setCacheLimit(1024 * 1024); }},
        {"frame at the higher limit", [&] { change(5); frame(order); }},
        {"limit just above the tiles", [&] { cache->setCacheLimit(cache->getBytesInUse() + 4096); }},
        {"tile size 16", [&] { cache->setTileSize(16); frame(order); }},
        {"limit below one frame", [&] { cache->setCacheLimit(32 * 1024); frame(order); }},
        {"flush of a cache not valid", [&] { cache->flush(); frame(order); }},
        {"limit back up, tile size 64", [&] { cache->setCacheLimit(2 * 1024 * 1024); cache->setTileSize(64); frame(order); }},
        {"sprite moved", [&] { layers[6].desc.rect.x += 70; frame(order); }},
        {"compact at the end", [&] { cache->compact(); }},
    };
    size_t worst = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        if (cache->isValid())
            cache->composite(&window, whole);
        size_t now = 0;
        ASSERT_TRUE(HeapInUse(now));
        size_t used = now > base ? now - base : 0;
        size_t limit = cache->getCacheLimit();
        EXPECT_LE(cache->getBytesInUse(), limit);
        EXPECT_LE(used, limit + 2 * size_t(cache->getKeptShare()) + kBookkeeping)
            << used << " bytes on the heap for a limit of " << limit;
        worst = std::max(worst, used > limit ? used - limit : 0);
    }
    RecordProperty("heap_beyond_limit", std::to_string(worst));
    QKGfxRegionDestroy(whole);
}

// A square is left uncleared only under a layer whose caller vouches that it paints every
// pixel: a layer that only claims to be opaque may leave pixels, and so may a layer with no
// renderer. The render bitmap first holds a picture of another colour; the cells must show
// what a fresh cache shows.
TEST_F(TileCacheTest, OnlyALayerThatPaintsEveryPixelSkipsTheClearOfItsSquares) {
    Layer red = Scenery({0, 0, 128, 96}, 0xFFFF0000u, true, true);
    struct Case {
        const char *what;
        QKGfxIntegerRectangle painted;
        bool paints_every_pixel, renderer;
    } cases[] = {
        {"claimed opaque, painted in part", {10, 10, 100, 70}, false, true},
        {"claimed opaque, painted transparent", {0, 0, 0, 0}, false, true},
        {"vouched for, no renderer", {0, 0, 128, 96}, true, false},
        {"vouched for and painted whole", {0, 0, 128, 96}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Layer claim = Scenery({0, 0, 128, 96}, 0xFF0000FFu, true, true);
        claim.fill.rect = c.painted;
        claim.desc.paints_every_pixel = c.paints_every_pixel;
        if (!c.renderer)
            claim.desc.renderer = nullptr;
        cache->updateScenery(red.desc.id, red.desc.rect);
        frame({&red});
        frame({&claim});
        ASSERT_TRUE(cache->isValid());
        std::vector<uint32_t> kept = composite(0)->words;
        QKTileCache *fresh = nullptr;
        ASSERT_TRUE(QKTileCacheCreate(32, 0x2000000, fresh));
        std::swap(fresh, cache);
        cache->setCompositorType(1);
        cache->setViewport({0, 0, 128, 96});
        claim.desc.id = 0;
        frame({&claim});
        std::vector<uint32_t> clean = composite(0)->words;
        std::swap(fresh, cache);
        QKTileCacheDestroy(fresh);
        EXPECT_EQ(kept, clean);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), 0xFFFF0000u), 0) << "nothing of the earlier picture";
    }
}

// The software compositor keeps no pixels for a square of one colour and finds it without a
// copy; a single other pixel anywhere in the square, at each tile size the compositor has a
// fixed-size path for and one it does not, keeps the square's pixels.
TEST_F(TileCacheTest, OnePixelAnywhereInASquareKeepsItsPixels) {
    for (uint32_t size : {16u, 32u, 64u, 128u}) {
        cache->setTileSize(size);
        cache->setViewport({0, 0, 128, 128}); // whole cells at every size
        int32_t s = int32_t(size);
        const QKGfxIntegerRectangle places[] = {{0, 0, 1, 1},         {1, 0, 1, 1},     {s - 1, 0, 1, 1},
                                                {0, 3, 1, 1},         {s - 1, 3, 1, 1}, {0, 4, 1, 1},
                                                {s / 2, s - 2, 1, 1}, {s - 1, s - 1, 1, 1}};
        for (const QKGfxIntegerRectangle &place : places) {
            SCOPED_TRACE("tile size " + std::to_string(size) + ", pixel at " + RecordRect(place));
            cache->flush();
            Layer back = Scenery({0, 0, 128, 128}, 0xFF203040u, true);
            back.desc.paints_every_pixel = true;
            frame({&back});
            ASSERT_TRUE(cache->isValid());
            const QKTileCacheCell *cell = cache->getCell(0, 0);
            ASSERT_EQ(cell->count, 1u);
            EXPECT_EQ(cache->getTile(cell->ids[0])->solid, 1) << "one colour throughout";
            EXPECT_EQ(cache->getBytesInUse(), 0u);
            cache->flush();
            Layer dot = Scenery(place, 0xFF203041u);
            frame({&dot, &back});
            ASSERT_TRUE(cache->isValid());
            cell = cache->getCell(0, 0);
            ASSERT_EQ(cell->count, 1u);
            EXPECT_EQ(cache->getTile(cell->ids[0])->solid, 0);
            EXPECT_EQ(cache->getBytesInUse(), size * size * 4) << "only the dot's square keeps pixels";
            EXPECT_EQ(composite()->words, Direct(128, 96, {&dot, &back}, 0xFF123456u));
        }
    }
}
