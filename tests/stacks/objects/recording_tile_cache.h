// A tile cache that records every call as a line of text; rendered layers get ids from 1
// up, in the order they are handed over, and keep what the card gave them. It is not valid
// (so the window draws directly) unless made so, and a flush keeps it as it is.
#pragma once

#include "graphics/tile_cache.h"
#include "util/geometry.h"

#include <string>
#include <vector>

class RecordingTileCache : public QKTileCache {
public:
    explicit RecordingTileCache(bool valid = false) : QKTileCache(32, 0x2000000) { setValid(valid); }
    static std::string R(const QKRectangle &r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
    static std::string R(const QKGfxIntegerRectangle &r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
    void flushSprite(uint32_t id) override { log("flushSprite " + std::to_string(id)); }
    void insertScenery(uint32_t id, const QKGfxIntegerRectangle &rect) override {
        log("insertScenery " + std::to_string(id) + " " + R(rect));
    }
    bool isFlushed() override { return flushed; }
    void flush() override {}
    void deactivate() override {}
    void renderScenery(QKTileCacheLayer &x_layer) override { render("scenery", x_layer); }
    void renderSprite(QKTileCacheLayer &x_layer) override { render("sprite", x_layer); }
    void reshapeScenery(uint32_t id, const QKGfxIntegerRectangle &old_rect,
                        const QKGfxIntegerRectangle &new_rect) override {
        log("reshapeScenery " + std::to_string(id) + " " + R(old_rect) + " " + R(new_rect));
    }
    void scrollSprite(uint32_t id, int32_t dx, int32_t dy) override {
        log("scrollSprite " + std::to_string(id) + " " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void updateScenery(uint32_t id, const QKGfxIntegerRectangle &rect) override {
        log("updateScenery " + std::to_string(id) + " " + R(rect));
    }
    void updateSprite(uint32_t id, const QKGfxIntegerRectangle &rect) override {
        log("updateSprite " + std::to_string(id) + " " + R(rect));
    }

    std::string calls;
    std::vector<QKTileCacheLayer> layers;
    bool flushed = false;
    uint32_t next_id = 1;

private:
    void log(const std::string &line) { calls += line + ";"; }
    void render(const char *kind, QKTileCacheLayer &x_layer) {
        if (x_layer.id == 0)
            x_layer.id = next_id++;
        layers.push_back(x_layer);
        log(std::string(kind) + " " + std::to_string(x_layer.id) + " " + R(x_layer.rect) + " clip " +
            R(x_layer.clip) + " o" + std::to_string(x_layer.opacity) + " i" + std::to_string(x_layer.ink) +
            (x_layer.opaque ? " opaque" : ""));
    }
};
