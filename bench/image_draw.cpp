// An image control drawing itself: a 512 x 512 frame with partial alpha (premultiplied, as
// the representation caches it) on an open card, drawn through QKImage::draw into an
// offscreen graphics context, four rows:
// (a) at its size, against pixman_image_composite32 OVER of the same frame's pixels;
// (b) at 1.5 x with "good", against pixman's OVER through the same scale with the bilinear
//     filter that the graphics layer's "good" takes when enlarging (the largest channel
//     difference of one draw each is reported);
// (c) at 1.5 x with "best", every draw after the first (which makes the cached resampled
//     frame), against an image of 768 x 768 pixels drawn at its size;
// (d) lockBitmap and unlockBitmap of the untransformed image, premultiplied (the graphics
//     frame wrapped) and straight (the representation's own bitmap frame), against a lock
//     of the representation's graphics frame; the allocations of a lock are counted.
// Row (a)'s pixels are checked to equal pixman's.
//
//   build/bench/bench/bench_image_draw [--benchmark_repetitions=N]
#include "bench/bench_support.h"
#include "bench/open_stack.h"

#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/graphics_context.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "objects/deletion_pool.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/allocation_count.h"

namespace {

constexpr uint32_t kSide = 512, kScaledSide = 768;

// One frame of random pixels with partial alpha, made in memory as a decoder would hand it
// over (premultiplied).
class PixelsRep : public QKLoadableImageRep {
public:
    explicit PixelsRep(uint32_t side) : m_side(side) {}
    uint32_t getType() override { return kQKImageRepTypeResident; }
    uint32_t getDataType() override { return 0; }
    uint32_t getFrameCount() override { return 1; }
    bool calculateGeometry(uint32_t &r_width, uint32_t &r_height) override {
        r_width = r_height = m_side;
        return true;
    }
    bool loadFrames(QKImageFrame *&r_frames, uint32_t &r_count, bool &r_premultiplied) override {
        QKImageFrame *frames = nullptr;
        if (!QKMemoryNewArray(1, sizeof(QKImageFrame), frames))
            return false;
        frames[0] = {};
        if (!QKImageBitmapCreate(m_side, m_side, frames[0].bitmap)) {
            QKMemoryDeleteArray(frames);
            return false;
        }
        std::mt19937 random(m_side);
        for (uint32_t i = 0; i < m_side * m_side; i++)
            frames[0].bitmap->pixels[i] = QKGfxColorPremultiply(random());
        frames[0].bitmap->has_transparency = frames[0].bitmap->has_alpha = true;
        frames[0].x_scale = frames[0].y_scale = 1.0f;
        r_frames = frames;
        r_count = 1;
        r_premultiplied = true;
        return true;
    }

private:
    uint32_t m_side;
};

struct World : QKBenchOpenStack {
    World() : QKBenchOpenStack(true) {}

    // An open image of the side showing a representation of the frame side, at the quality.
    QKImage *image(uint32_t frame_side, uint16_t side, uint8_t quality) {
        QKImage *image = new QKImage;
        image->setParent(stack);
        image->setId(stack->newId());
        stack->appendControl(image);
        card->addControl(image);
        PixelsRep *rep = new PixelsRep(frame_side);
        QKImageRepCacheAdd(rep);
        image->setRep(rep);
        image->setFlag(true, kQKImageFlagLockLocation);
        image->setResizeQualityValue(quality);
        image->open();
        image->QKObject::setRect({0, 0, side, side});
        image->recomputeTransform();
        return image;
    }
};

World &TheWorld() {
    static World world;
    return world;
}

// Premultiplied pixels cleared, with the engine's drawing context over them.
struct Target {
    std::vector<uint32_t> pixels;
    QKGfxContextRef gfx = nullptr;
    QKGraphicsContext *dc = nullptr;
    explicit Target(uint32_t side) : pixels(size_t(side) * side, 0) {
        if (QKGfxContextCreateWithPixels(side, side, side * 4, pixels.data(), true, gfx))
            dc = new QKGraphicsContext(gfx);
    }
    ~Target() {
        delete dc;
        QKGfxContextRelease(gfx);
    }
};

// The frame's pixels as the representation caches them.
bool FramePixels(QKImage *image, QKGfxRaster &r_raster, QKImageFrame &r_frame) {
    return image->getRep()->lockImageFrame(0, 1.0f, r_frame) && QKGfxImageGetRaster(r_frame.image, r_raster);
}

pixman_image_t *Wrap(const QKGfxRaster &raster) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, int(raster.width), int(raster.height),
                                    static_cast<uint32_t *>(raster.pixels), int(raster.stride));
}

void Composite(pixman_image_t *from, pixman_image_t *to, uint32_t side) {
    pixman_image_composite32(PIXMAN_OP_OVER, from, nullptr, to, 0, 0, 0, 0, 0, 0, int32_t(side), int32_t(side));
}

void AtItsSize(benchmark::State &state) {
    World &world = TheWorld();
    QKImage *image = world.image(kSide, kSide, kQKImageQualityNormal);
    QKGfxRaster raster;
    QKImageFrame frame;
    if (!world.ok || !FramePixels(image, raster, frame)) {
        state.SkipWithError("no image on an open card");
        return;
    }
    Target ours(kSide);
    std::vector<uint32_t> theirs(size_t(kSide) * kSide, 0);
    pixman_image_t *from = Wrap(raster);
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, theirs.data(), kSide * 4);
    QKRectangle rect = image->getRect();
    image->draw(*ours.dc, rect);
    Composite(from, to, kSide);
    bool same = ours.pixels == theirs;
    QKBenchPair(state,
                {"draw a 512 x 512 image with alpha at its size into an offscreen context",
                 "pixman_image_composite32 OVER of the same premultiplied frame (goal: ratio at most 1.1)"},
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        image->draw(*ours.dc, rect);
                },
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        Composite(from, to, kSide);
                });
    if (!same)
        state.SkipWithError("the drawn pixels differ from pixman's");
    pixman_image_unref(from);
    pixman_image_unref(to);
    image->getRep()->unlockImageFrame(0, frame);
}
QK_BENCH_ROW(AtItsSize, "ImageDraw/at_size");

void GoodEnlarged(benchmark::State &state) {
    World &world = TheWorld();
    QKImage *image = world.image(kSide, kScaledSide, kQKImageQualityGood);
    QKGfxRaster raster;
    QKImageFrame frame;
    if (!world.ok || !image->hasTransform() || !FramePixels(image, raster, frame)) {
        state.SkipWithError("no scaled image on an open card");
        return;
    }
    Target ours(kScaledSide);
    std::vector<uint32_t> theirs(size_t(kScaledSide) * kScaledSide, 0);
    pixman_image_t *from = Wrap(raster);
    pixman_image_t *to =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kScaledSide, kScaledSide, theirs.data(), kScaledSide * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(kSide) / kScaledSide),
                                pixman_double_to_fixed(double(kSide) / kScaledSide));
    pixman_image_set_transform(from, &scale);
    pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    QKRectangle rect = image->getRect();
    // The two filters are checked to agree: the largest channel difference of one draw each.
    image->draw(*ours.dc, rect);
    Composite(from, to, kScaledSide);
    int largest = 0;
    for (size_t i = 0; i < theirs.size(); i++)
        for (int shift = 0; shift < 32; shift += 8)
            largest = std::max(largest, std::abs(int(ours.pixels[i] >> shift & 0xFF) - int(theirs[i] >> shift & 0xFF)));
    QKBenchPair(state,
                {"draw a 512 x 512 image with alpha at 1.5 x, quality \"good\"",
                 "pixman OVER through the same scale, bilinear (goal: ratio at most 1.2)"},
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        image->draw(*ours.dc, rect);
                },
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        Composite(from, to, kScaledSide);
                });
    state.counters["largest channel difference"] = largest;
    pixman_image_unref(from);
    pixman_image_unref(to);
    image->getRep()->unlockImageFrame(0, frame);
}
QK_BENCH_ROW(GoodEnlarged, "ImageDraw/good_scaled");

void BestEnlarged(benchmark::State &state) {
    World &world = TheWorld();
    QKImage *best = world.image(kSide, kScaledSide, kQKImageQualityBest);
    QKImage *plain = world.image(kScaledSide, kScaledSide, kQKImageQualityNormal);
    if (!world.ok || !best->hasTransform() || plain->hasTransform()) {
        state.SkipWithError("no images on an open card");
        return;
    }
    Target ours(kScaledSide);
    QKRectangle rect = best->getRect();
    best->draw(*ours.dc, rect); // makes the resampled frame
    plain->draw(*ours.dc, rect);
    QKImageRep *rep = nullptr;
    bool has_transform = true;
    QKGfxAffineTransform transform;
    best->chooseRepForDrawing(rep, has_transform, transform);
    if (rep == best->getRep() || has_transform) {
        state.SkipWithError("\"best\" is not drawn from the resampled representation");
        return;
    }
    QKBenchPair(state,
                {"draw a 512 x 512 image with alpha at 1.5 x, quality \"best\", after the first draw",
                 "an image of 768 x 768 pixels drawn at its size (goal: ratio at most 1.1)"},
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        best->draw(*ours.dc, rect);
                },
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++)
                        plain->draw(*ours.dc, rect);
                });
}
QK_BENCH_ROW(BestEnlarged, "ImageDraw/best_scaled");

void LockUntransformed(benchmark::State &state, bool premultiplied) {
    World &world = TheWorld();
    QKImage *image = world.image(kSide, kSide, kQKImageQualityNormal);
    QKImageBitmap *bitmap = nullptr;
    bool locked = world.ok && !image->hasTransform() && image->lockBitmap(bitmap, premultiplied);
    if (!locked) {
        state.SkipWithError("no bitmap");
        return;
    }
    image->unlockBitmap(bitmap);
    bool same = true;
    auto engine = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++) {
            QKImageBitmap *out = nullptr;
            same &= image->lockBitmap(out, premultiplied);
            benchmark::DoNotOptimize(out);
            image->unlockBitmap(out);
        }
    };
    QKImageRep *rep = image->getRep();
    QKBenchPair(state,
                {premultiplied ? "lockBitmap and unlockBitmap of an untransformed 512 x 512 image, premultiplied"
                               : "lockBitmap and unlockBitmap of an untransformed 512 x 512 image, straight",
                 "lockImageFrame and unlockImageFrame of its representation (no goal: allocations count)"},
                engine,
                [&](int64_t n) {
                    for (int64_t k = 0; k < n; k++) {
                        QKImageFrame frame;
                        same &= rep->lockImageFrame(0, 1.0f, frame);
                        benchmark::DoNotOptimize(frame.image);
                        rep->unlockImageFrame(0, frame);
                    }
                });
    if (!same)
        state.SkipWithError("a lock failed");
    uint64_t before = QKBenchAllocations();
    engine(1000);
    state.counters["allocations per lock"] = double(QKBenchAllocations() - before) / 1000.0;
}
void LockPremultiplied(benchmark::State &state) {
    LockUntransformed(state, true);
}
void LockStraight(benchmark::State &state) {
    LockUntransformed(state, false);
}
QK_BENCH_ROW(LockPremultiplied, "ImageDraw/lock_premultiplied");
QK_BENCH_ROW(LockStraight, "ImageDraw/lock_straight");

bool Initialise() {
    return QKFoundationInitialize();
}

} // namespace

int main(int argc, char **argv) {
    return QKBenchMain(argc, argv, Initialise, QKFoundationFinalize);
}
