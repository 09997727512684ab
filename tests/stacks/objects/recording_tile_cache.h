// A tile cache that records every call as a line of text; rendered layers get ids from 1
// up, in the order they are handed over, and keep what the card gave them.
#pragma once

#include "stacks/tile_cache.h"

#include <string>
#include <vector>

class RecordingTileCache : public QKTileCache {
public:
    static std::string R(const QKRectangle &r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
    void flushSprite(uint32_t id) override { log("flushSprite " + std::to_string(id)); }
    void insertScenery(uint32_t id, const QKRectangle &rect) override {
        log("insertScenery " + std::to_string(id) + " " + R(rect));
    }
    bool isFlushed() override { return flushed; }
    void renderScenery(QKTileCacheLayer &x_layer) override { render("scenery", x_layer); }
    void renderSprite(QKTileCacheLayer &x_layer) override { render("sprite", x_layer); }
    void reshapeScenery(uint32_t id, const QKRectangle &old_rect, const QKRectangle &new_rect) override {
        log("reshapeScenery " + std::to_string(id) + " " + R(old_rect) + " " + R(new_rect));
    }
    void scrollSprite(uint32_t id, int32_t dx, int32_t dy) override {
        log("scrollSprite " + std::to_string(id) + " " + std::to_string(dx) + "," + std::to_string(dy));
    }
    void updateScenery(uint32_t id, const QKRectangle &rect) override {
        log("updateScenery " + std::to_string(id) + " " + R(rect));
    }
    void updateSprite(uint32_t id, const QKRectangle &rect) override {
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
