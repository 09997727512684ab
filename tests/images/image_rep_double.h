// A loadable representation for tests: its frames are made in memory (frame i of w x h
// pixels, every pixel 0xFF000000 | (i + 1), duration 10 x (i + 1)), its loads and geometry
// calls are counted, and either can be made to fail. It joins the representation list like
// the product's kinds.
#pragma once

#include "images/image_bitmap.h"
#include "images/image_rep.h"

class TestLoadableRep : public QKLoadableImageRep {
public:
    TestLoadableRep(uint32_t width, uint32_t height, uint32_t frames) : w(width), h(height), frames(frames) {}
    ~TestLoadableRep() override {
        if (destroyed != nullptr)
            *destroyed = true;
        QKValueRelease(key);
    }
    uint32_t getType() override { return kQKImageRepTypeResident; }
    uint32_t getDataType() override { return 0; }
    uint32_t getFrameCount() override { return frames; }
    QKStringRef getSearchKey() override { return key; }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override {
        geometry_calls++;
        if (fail_geometry)
            return false;
        r_width = w;
        r_height = h;
        return true;
    }
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override {
        loads++;
        if (fail_load)
            return false;
        QKImageFrame *list = nullptr;
        if (!QKMemoryNewArray(frames, sizeof(QKImageFrame), list))
            return false;
        for (uint32_t i = 0; i < frames; i++) {
            list[i] = {};
            if (!QKImageBitmapCreate(w, h, list[i].bitmap)) {
                QKImageFrameListDestroy(list, i);
                return false;
            }
            QKImageBitmapFill(list[i].bitmap, 0xFF000000u | (i + 1));
            list[i].duration = 10 * (i + 1);
            list[i].x_scale = list[i].y_scale = scale;
        }
        r_frames = list;
        r_count = frames;
        r_premultiplied = premultiplied;
        return true;
    }
    // The geometry field as the base keeps it.
    bool geometryValid() const { return m_geometry_valid; }

    uint32_t w, h, frames;
    float scale = 1.0f;
    bool premultiplied = false;
    bool fail_load = false;
    bool fail_geometry = false;
    uint32_t loads = 0;
    uint32_t geometry_calls = 0;
    QKStringRef key = nullptr;
    bool *destroyed = nullptr;
};

// A listed double with one reference, as the factories hand out.
inline TestLoadableRep *MakeTestRep(uint32_t width, uint32_t height, uint32_t frames) {
    TestLoadableRep *rep = new TestLoadableRep(width, height, frames);
    QKImageRepCacheAdd(rep);
    rep->retain();
    return rep;
}
