// The tile cache a stack's view makes (see tile_cache.h).
//
// Minimal form (tiles): the compositor is not built: the cache keeps its settings, is never
// valid and composites nothing, so every stack draws its window directly; the layer
// bookkeeping's calls change nothing.
#include "stacks/tile_cache.h"

#include "foundation/foundation.h"

#include <new>

namespace {

class QKSettingsTileCache : public QKTileCache {
public:
    void flushSprite(uint32_t) override {}
    void insertScenery(uint32_t, const QKRectangle &) override {}
    bool isFlushed() override { return true; }
    void renderScenery(QKTileCacheLayer &) override {}
    void renderSprite(QKTileCacheLayer &) override {}
    void reshapeScenery(uint32_t, const QKRectangle &, const QKRectangle &) override {}
    void scrollSprite(uint32_t, int32_t, int32_t) override {}
    void updateScenery(uint32_t, const QKRectangle &) override {}
    void updateSprite(uint32_t, const QKRectangle &) override {}
};

} // namespace

bool QKTileCacheCreate(uint32_t tile_size, uint32_t cache_limit, QKTileCache *&r_cache) {
    QKTileCache *cache = new (std::nothrow) QKSettingsTileCache;
    if (cache == nullptr)
        return false;
    cache->setTileSize(tile_size);
    cache->setCacheLimit(cache_limit);
    r_cache = cache;
    return true;
}

void QKTileCacheDestroy(QKTileCache *cache) {
    delete cache;
}

bool QKTileCacheIsCompositorTypeSupported(uint32_t type) {
    return type == 0 || type == 1;
}
