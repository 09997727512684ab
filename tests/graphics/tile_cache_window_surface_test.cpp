// A tile cache compositing into a stack window's kept bitmap across paints: cells it still
// shows are skipped, and every other writer of the bitmap (the stack's direct drawing, a
// visual effect's frame, a new larger bitmap, a window shape's mask, a lock of less than was
// asked) makes the next composite write every cell again.
#include "graphics/tile_cache.h"

#include "foundation/value.h"
#include "graphics/gfx/context.h"
#include "graphics/gfx/gfx.h"
#include "graphics/gfx/image.h"
#include "graphics/tile_cache_support.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using stack_window_test::StackWindowRecorder;

// Drives a tile cache and a stack window together and counts the cells that a composite writes
// into the window's bitmap. update() finishes a two-layer frame in the cache, then opens a paint
// on the window, composites the frame through it and returns the number of cells written. The
// bitmap in buffer and the cache both live on between updates, and that shared state is what lets
// a second update write nothing. shown() reads the bitmap after an update, and expected()
// composites the same frame into a blank surface for comparison.
class TileCacheWindowSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QKGfxInitialize();
        ASSERT_TRUE(QKTileCacheCreate(32, 0x2000000, cache));
        cache->setCompositorType(kQKTileCacheCompositorSoftware);
        // With cells of 32 pixels the viewport is 128 / 32 = 4 columns by 96 / 32 = 3 rows, which
        // gives the 12 cells that the tests expect of a full composite.
        cache->setViewport({0, 0, 128, 96});
        control.rect = {40, 40, 30, 20};
        control.color = 0xFFFF0000u;
        control.dots = true;
        back.rect = {0, 0, 128, 96};
        back.color = 0xFF0000FFu;
        back.dots = true;
        QKStackWindowCreation creation = {"window", false, nullptr, 0, 0, {0, 0, 128, 96}};
        ASSERT_TRUE(stack_window_test::Provider().createWindow(creation, window));
    }
    void TearDown() override {
        // The bitmap comes into being during a paint, so a test that stops before its first paint
        // has none to free.
        if (buffer.pixels != nullptr)
            stack_window_test::Provider().freeBuffer(buffer);
        QKTileCacheDestroy(cache);
        QKGfxFinalize();
    }
    void frame() {
        QKTileCacheLayer layers[] = {{control_id, control.rect, true, control.rect, 255, 29, TileFillRender, &control},
                                     {back_id, back.rect, true, back.rect, 255, 29, TileFillRender, &back}};
        cache->beginFrame();
        for (QKTileCacheLayer &l : layers)
            cache->renderScenery(l);
        cache->endFrame();
        // The loop above takes the layers by reference, so an id changed by renderScenery lands in
        // the array. Carrying the ids over lets the next frame present the same two layers again.
        control_id = layers[0].id;
        back_id = layers[1].id;
    }
    // One paint of the client rectangle: lock, what the test does, unlock (the copy out).
    void paint(QKGfxIntegerRectangle client, const std::function<void(QKStackWindowSurface &)> &draw,
               const QKStackWindowShape *shape = nullptr) {
        QKGfxRegionRef region = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, client);
        {
            // The inner block ends the surface before the region it was built from is destroyed.
            QKStackWindowSurface surface(region, window, buffer, client);
            surface.setShape(shape);
            ASSERT_TRUE(surface.lock());
            draw(surface);
            surface.unlock();
        }
        QKGfxRegionDestroy(region);
    }
    // A frame composited through the cache in a paint of the whole viewport: the cells written.
    uint32_t update(const QKStackWindowShape *shape = nullptr) {
        QKGfxIntegerRectangle client = {0, 0, 128, 96};
        frame();
        // An ASSERT that fails inside paint() leaves paint() alone, not this method. The
        // impossible count then stays, and cannot pass for an update that wrote 0 cells.
        uint32_t written = 0xFFFFFFFFu;
        paint(
            client,
            [&](QKStackWindowSurface &surface) {
                QKStackSurfacePixels pixels(surface);
                QKGfxRegionRef region = nullptr;
                EXPECT_TRUE(QKGfxRegionCreate(region));
                QKGfxRegionSetRect(region, {0, 0, 128, 96});
                EXPECT_TRUE(cache->composite(&pixels, region));
                QKGfxRegionDestroy(region);
                written = cache->getCellsComposited();
            },
            shape);
        return written;
    }
    // The viewport's pixels of the kept bitmap.
    std::vector<uint32_t> shown() const {
        std::vector<uint32_t> words;
        for (uint32_t y = 0; y < 96; y++) {
            // The stride counts bytes, hence the step in bytes before the cast to words. Rows are
            // taken one at a time because the bitmap can be wider than the 128 pixels compared.
            const uint32_t *row = reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(buffer.pixels) +
                                                                     size_t(y) * buffer.stride);
            words.insert(words.end(), row, row + 128);
        }
        return words;
    }
    // What the cache's frame looks like composited into a fresh surface of its own.
    std::vector<uint32_t> expected() {
        TileBufferSurface fresh(128, 96, 0u);
        QKGfxRegionRef region = nullptr;
        EXPECT_TRUE(QKGfxRegionCreate(region));
        QKGfxRegionSetRect(region, {0, 0, 128, 96});
        EXPECT_TRUE(cache->composite(&fresh, region));
        QKGfxRegionDestroy(region);
        return fresh.words;
    }

    StackWindowRecorder recorder;
    QKWindowRef window = nullptr;
    QKStackPaintBuffer buffer = {};
    QKTileCache *cache = nullptr;
    TileFill control, back;
    uint32_t control_id = 0, back_id = 0;
};

// Paints opaque green, a colour given to neither layer, so a cell that the next composite wrongly
// skips differs from expected().
void Fill(QKGfxContextRef gfx, QKGfxIntegerRectangle rect) {
    QKGfxContextSetFillRGBAColor(gfx, 0, 1, 0, 1);
    QKGfxContextAddRectangle(gfx, {float(rect.x), float(rect.y), float(rect.width), float(rect.height)});
    QKGfxContextFill(gfx);
}

TEST_F(TileCacheWindowSurfaceTest, AnUnchangedFrameWritesNothingAndAChangeOnlyItsCells) {
    EXPECT_EQ(update(), 12u);
    EXPECT_EQ(shown(), expected());
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(shown(), expected());
    control.color = 0xFF00FFFFu;
    // The frame passes the same rectangles and pointers as before, so the new colour has to be
    // announced. The control spans x 40 to 69 and y 40 to 59: columns 1 and 2, row 1.
    cache->updateScenery(control_id, control.rect);
    EXPECT_EQ(update(), 2u); // the control meets cells (1, 1) and (2, 1)
    EXPECT_EQ(shown(), expected());
}

TEST_F(TileCacheWindowSurfaceTest, EveryOtherWriterOfTheBitmapMakesTheNextCompositeWriteEveryCell) {
    uint8_t mask[128 * 96];
    // One byte per pixel: columns 0 to 99 are kept and columns 100 to 127 are masked out.
    for (size_t i = 0; i < sizeof mask; i++)
        mask[i] = i % 128 < 100 ? 255 : 0;
    QKStackWindowShape shape = {128, 96, 0, 128, mask, nullptr, nullptr};
    QKGfxRaster green = {};
    std::vector<uint32_t> green_words(16 * 16, 0xFF00FF00u);
    green = {kQKGfxRasterFormatPremultiplied, 16, 16, 16 * 4, green_words.data()};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(green, image));
    struct Case {
        const char *what;
        std::function<void()> write; // runs between an update that wrote nothing and the next
        bool masked = false;         // the updates run with the window shape
    } cases[] = {
        {"the stack's direct drawing",
         [&] {
             paint({0, 0, 128, 96}, [](QKStackWindowSurface &surface) {
                 QKGfxContextRef gfx = nullptr;
                 QKGfxRaster raster = {};
                 // The 50 by 50 area touches four cells, yet all 12 must be written afterwards: a
                 // foreign write costs the whole bitmap its standing, not just the area drawn.
                 ASSERT_TRUE(surface.lockGraphics({0, 0, 50, 50}, gfx, raster));
                 Fill(gfx, {0, 0, 50, 50});
                 surface.unlockGraphics({0, 0, 50, 50}, gfx, raster);
             });
         }},
        {"a visual effect's frame",
         [&] {
             paint({0, 0, 128, 96}, [&](QKStackWindowSurface &surface) {
                 // Pixels 10 to 25 both ways lie inside cell (0, 0) alone, and still the next
                 // update has to write all 12.
                 ASSERT_TRUE(surface.composite({10, 10, 16, 16}, image, {0, 0, 16, 16}, 255, 0));
             });
         }},
        {"a lock of less than was asked",
         [&] {
             paint({0, 0, 128, 96}, [](QKStackWindowSurface &surface) {
                 QKGfxRaster raster = {};
                 QKGfxIntegerRectangle area = {0, 0, 0, 0};
                 // The request reaches x 160 and y 140 in a client of 128 by 96, so at most 28 by
                 // 16 pixels can be granted. Such a lock reports generation 0, and the unlock
                 // takes the granted area, not the requested one.
                 ASSERT_TRUE(surface.lockPixels({100, 80, 60, 60}, raster, area));
                 EXPECT_EQ(surface.getContentGeneration(), 0u);
                 static_cast<uint32_t *>(raster.pixels)[0] = 0xFF00FF00u;
                 surface.unlockPixels(area, raster);
             });
         }},
        {"a larger window: a new bitmap", [&] { paint({0, 0, 200, 150}, [](QKStackWindowSurface &) {}); }},
        {"the window shape's mask", [] {}, true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Dropping the bitmap and flushing the cache makes the cases independent: the first update
        // writes 12 cells whatever the case before left behind.
        if (buffer.pixels != nullptr)
            stack_window_test::Provider().freeBuffer(buffer);
        cache->flush();
        const QKStackWindowShape *with = c.masked ? &shape : nullptr;
        EXPECT_EQ(update(with), 12u);
        // A masked update changes the bitmap itself when the shape is applied, so a repeat would
        // not write 0 cells, and the masked pixels would not match the unmasked ones of
        // expected().
        if (!c.masked) {
            EXPECT_EQ(update(with), 0u);
        }
        c.write();
        EXPECT_EQ(update(with), 12u);
        if (!c.masked) {
            EXPECT_EQ(shown(), expected());
        }
    }
    QKGfxImageRelease(image);
}

} // namespace
