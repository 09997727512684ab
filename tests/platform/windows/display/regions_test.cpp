// Regions over HRGN compared with EqualRgn against regions GDI builds itself; the clip under
// a scaling mapping read back through GetClipBox and GetClipRgn; regions of visible pixels;
// window regions; window shapes from bitmaps; text of the system code page.
#include "platform/windows/display/regions.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/foundation.h"
#include "platform/windows/display/window_shape.h"
#include "runtime/image_bitmap.h"
#include "gdi_test_support.h"

namespace {

// EqualRgn compares the areas covered, not how they were built. It also gives 0 for an invalid
// handle, so a region that failed to be made counts as unequal.
bool Equal(HRGN a, HRGN b) {
    return EqualRgn(a, b) != FALSE;
}

// CombineRgn writes into a region that already exists, hence the empty one made first. The caller
// deletes the copy.
HRGN Copy(HRGN region) {
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, region, nullptr, RGN_COPY);
    return copy;
}

TEST(Regions, IncludeAndOffset) {
    HRGN region = nullptr;
    ASSERT_TRUE(QKWindowsRegionCreate(region));
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(Equal(region, empty));
    // QKRectangle holds x, y, width and height, while TestRegionOf takes left, top, right and
    // bottom. So {-5, 10, 20, 30} ends at 15 and 40, and {10, 30, 40, 5} ends at 50 and 35.
    ASSERT_TRUE(QKWindowsRegionIncludeRect(region, {-5, 10, 20, 30}));
    ASSERT_TRUE(QKWindowsRegionIncludeRect(region, {10, 30, 40, 5}));
    HRGN expected = TestRegionOf({{-5, 10, 15, 40}, {10, 30, 50, 35}});
    EXPECT_TRUE(Equal(region, expected));
    // An empty rectangle changes nothing, at the origin or anywhere.
    HRGN before = Copy(region);
    // One rectangle has no size at all, one no height and one no width. The last lies outside the
    // region, where even a stretched bounding box would show.
    for (QKRectangle nothing : std::vector<QKRectangle>{{10, 10, 0, 0}, {0, 0, 5, 0}, {100, 100, 0, 9}}) {
        ASSERT_TRUE(QKWindowsRegionIncludeRect(region, nothing));
        EXPECT_TRUE(Equal(region, before)) << nothing.x << "," << nothing.y;
    }
    ASSERT_TRUE(QKWindowsRegionOffset(region, 7, -3));
    OffsetRgn(expected, 7, -3);
    EXPECT_TRUE(Equal(region, expected));
    // A null region is refused with false by both calls, while destroying null, at the end of the
    // test, is allowed.
    EXPECT_FALSE(QKWindowsRegionIncludeRect(nullptr, {0, 0, 1, 1}));
    EXPECT_FALSE(QKWindowsRegionOffset(nullptr, 1, 1));
    for (HRGN r : {region, empty, expected, before})
        QKWindowsRegionDestroy(r);
    QKWindowsRegionDestroy(nullptr);
}

// Answers true after the first rectangle and false after the second, so a walk over any longer
// region ends with exactly two collected.
bool CollectRect(void *context, const QKRectangle &rect) {
    auto &rects = *static_cast<std::vector<QKRectangle> *>(context);
    rects.push_back(rect);
    return rects.size() < 2;
}

TEST(Regions, IterateStopsAtTheFirstFalse) {
    HRGN region = TestRegionOf({{0, 0, 10, 5}, {0, 10, 4, 12}, {6, 10, 8, 12}, {-20, 20, 30, 21}});
    std::vector<QKRectangle> rects;
    // Being stopped by the callback is not a failure: the walk still answers true. The region has
    // four rectangles, and the two collected are the top one and the left one of the row at y 10.
    ASSERT_TRUE(QKWindowsRegionIterate(region, CollectRect, &rects));
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].width, 10);
    EXPECT_EQ(rects[0].height, 5);
    EXPECT_EQ(rects[1].y, 10);
    EXPECT_EQ(rects[1].width, 4);
    DeleteObject(region);
    EXPECT_FALSE(QKWindowsRegionIterate(nullptr, CollectRect, &rects));
}

// Turns x, y, width and height into the edges a RECT holds, and always answers true so that the
// walk visits every rectangle.
bool AddToList(void *context, const QKGfxIntegerRectangle &rect) {
    static_cast<std::vector<RECT> *>(context)->push_back({rect.x, rect.y, rect.x + rect.width, rect.y + rect.height});
    return true;
}

TEST(Regions, GraphicsRegionsBothWays) {
    // The fixed seed gives the same rectangles on every run, so a failing trial number can be
    // reproduced.
    std::mt19937 random(49);
    for (int trial = 0; trial < 30; trial++) {
        QKGfxRegionRef gfx = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(gfx));
        std::vector<RECT> rects;
        // From 0 to 6 rectangles, which may overlap; trials 0, 7, 14, 21 and 28 test the empty
        // region.
        for (int n = trial % 7; n > 0; n--) {
            // The remainder is made an int before the subtraction, so x runs from -50 to 149 and y
            // from -30 to 119, with negative positions among them.
            int x = int(random() % 200) - 50, y = int(random() % 150) - 30;
            int w = 1 + random() % 60, h = 1 + random() % 40;
            ASSERT_TRUE(QKGfxRegionAddRect(gfx, {x, y, w, h}));
            rects.push_back({x, y, x + w, y + h});
        }
        HRGN expected = TestRegionOf(rects), region = nullptr;
        ASSERT_TRUE(QKWindowsRegionFromGfxRegion(gfx, region));
        EXPECT_TRUE(Equal(region, expected)) << trial;
        QKGfxRegionRef back = nullptr;
        ASSERT_TRUE(QKWindowsRegionToGfxRegion(region, back));
        std::vector<RECT> back_rects;
        QKGfxRegionIterateRects(back, AddToList, &back_rects);
        // The rectangles that come back may be cut differently from those put in, so they are
        // joined into a region again and compared by area.
        HRGN again = TestRegionOf(back_rects);
        EXPECT_TRUE(Equal(again, expected)) << trial;
        EXPECT_EQ(QKGfxRegionIsEmpty(back), rects.empty()) << trial;
        for (HRGN r : {expected, region, again})
            DeleteObject(r);
        QKGfxRegionDestroy(gfx);
        QKGfxRegionDestroy(back);
    }
}

TEST(Regions, ManyRectanglesFromAGraphicsRegion) {
    // More than one batch of the collector: a checkerboard of 2,500 cells.
    QKGfxRegionRef gfx = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(gfx));
    std::vector<RECT> rects;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 50; x++) {
            // Even rows fill columns 0, 2, up to 98 and odd rows 1, 3, up to 99. No two cells
            // share an edge, so none can be merged and the region really keeps 2,500 rectangles.
            int cx = 2 * x + y % 2;
            ASSERT_TRUE(QKGfxRegionAddRect(gfx, {cx, y, 1, 1}));
            rects.push_back({cx, y, cx + 1, y + 1});
        }
    HRGN expected = TestRegionOf(rects), region = nullptr;
    ASSERT_TRUE(QKWindowsRegionFromGfxRegion(gfx, region));
    EXPECT_TRUE(Equal(region, expected));
    DeleteObject(expected);
    DeleteObject(region);
    QKGfxRegionDestroy(gfx);
}

TEST(Regions, AClipUnderAScalingMappingCoversTwiceTheArea) {
    TestCanvas canvas(200, 150, 0xFFFFFFFFu);
    HDC dc = canvas.dc();
    // The mode comes first: GDI ignores the extents set below while the context is in a mode with
    // fixed ones, such as the default MM_TEXT. With 1 to 2, each logical unit becomes two device
    // pixels both ways.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 2, 2, nullptr);
    QKGfxRegionRef gfx = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(gfx));
    ASSERT_TRUE(QKGfxRegionAddRect(gfx, {10, 10, 20, 10}));
    ASSERT_TRUE(QKGfxRegionAddRect(gfx, {40, 30, 5, 5}));
    ASSERT_TRUE(QKWindowsSelectClipGfxRegion(gfx, dc));
    RECT box;
    // GetClipBox answers in logical units, so the box is the union of the two rectangles as they
    // were given: 10, 10 to 45, 35.
    ASSERT_NE(GetClipBox(dc, &box), ERROR);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 45);
    EXPECT_EQ(box.bottom, 35);
    // GetClipRgn answers in device pixels. {10, 10, 20, 10} spans 10 to 30 and 10 to 20, which
    // doubles to 20 to 60 and 20 to 40; {40, 30, 5, 5} becomes 80 to 90 and 60 to 70.
    HRGN clip = CreateRectRgn(0, 0, 0, 0), expected = TestRegionOf({{20, 20, 60, 40}, {80, 60, 90, 70}});
    ASSERT_EQ(GetClipRgn(dc, clip), 1);
    EXPECT_TRUE(Equal(clip, expected));
    // Filling everything paints only the clip's device pixels.
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The filled box alone would cover 70 by 50 device pixels, 3,500 in all; the clip leaves 800
    // and 100 of them.
    EXPECT_EQ(canvas.count(0), 40 * 20 + 10 * 10);
    EXPECT_EQ(canvas.rgb(20, 20), 0u);
    EXPECT_EQ(canvas.rgb(19, 20), 0xFFFFFFu);
    DeleteObject(clip);
    DeleteObject(expected);
    // An empty region clips everything away.
    QKGfxRegionRef empty = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(empty));
    ASSERT_TRUE(QKWindowsSelectClipGfxRegion(empty, dc));
    // The context must end up with an empty clip, not with none: selecting a null region in GDI
    // would remove the clip and let everything be drawn.
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    QKGfxRegionDestroy(gfx);
    QKGfxRegionDestroy(empty);
}

TEST(Regions, AClipUnderAMirroringMapping) {
    // x runs right to left from device column 200: the corners swap on the way.
    TestCanvas canvas(200, 100, 0xFFFFFFFFu);
    HDC dc = canvas.dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, -1, 1, nullptr);
    SetViewportOrgEx(dc, 200, 0, nullptr);
    QKGfxRegionRef gfx = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(gfx));
    ASSERT_TRUE(QKGfxRegionAddRect(gfx, {10, 5, 30, 20}));
    ASSERT_TRUE(QKWindowsSelectClipGfxRegion(gfx, dc));
    // Device x is 200 minus logical x, so the edges 10 and 40 land on 190 and 160 and have to be
    // put back in order. The y edges, 5 and 25, stay as they are.
    HRGN clip = CreateRectRgn(0, 0, 0, 0), expected = CreateRectRgn(160, 5, 190, 25);
    ASSERT_EQ(GetClipRgn(dc, clip), 1);
    EXPECT_TRUE(Equal(clip, expected));
    DeleteObject(clip);
    DeleteObject(expected);
    QKGfxRegionDestroy(gfx);
}

// A bitmap whose visible pixels are those the predicate picks (alpha 255 or the given one).
struct AlphaBitmap {
    // Each row has pad more pixels than the width, counted in the stride but not in the bitmap.
    // Pixels start white with alpha 0, so they have colour but are invisible. The bitmap points
    // into pixels, so a copy of this struct would still refer to the first one's storage.
    AlphaBitmap(uint32_t w, uint32_t h, uint32_t pad) : pixels(size_t(w + pad) * h, 0x00FFFFFFu) {
        bitmap = {w, h, (w + pad) * 4, pixels.data(), true, false};
    }
    // The stride is in bytes, hence the division by 4 to step through 32-bit pixels.
    void set(uint32_t x, uint32_t y, uint32_t alpha) { pixels[y * (bitmap.stride / 4) + x] = alpha << 24 | 0x102030; }
    std::vector<uint32_t> pixels;
    QKImageBitmap bitmap;
};

TEST(Regions, RegionOfVisiblePixels) {
    // 2,500 runs: 50 rows of 50 two-pixel runs, and a padding column that is visible but
    // not part of the bitmap.
    AlphaBitmap image(200, 50, 1);
    std::vector<RECT> runs;
    for (uint32_t y = 0; y < 50; y++) {
        // Even rows start at 0 and end with the run at 196, odd rows start at 1 and end with the
        // one at 197: 50 runs a row, each followed by a gap of two.
        for (uint32_t x = y % 2; x + 1 < 200; x += 4) {
            image.set(x, y, 255);
            // The second pixel's alpha runs from 1 to 198 across the row, so the expected region
            // holds only if any alpha above 0 counts as visible.
            image.set(x + 1, y, 1 + (x % 254));
            runs.push_back({LONG(x), LONG(y), LONG(x + 2), LONG(y + 1)});
        }
        image.pixels[y * 201 + 200] = 0xFF000000u;
    }
    ASSERT_EQ(runs.size(), 2500u);
    HRGN region = nullptr, expected = TestRegionOf(runs);
    ASSERT_TRUE(QKWindowsRegionFromAlpha(image.bitmap, region));
    EXPECT_TRUE(Equal(region, expected));
    DeleteObject(region);
    DeleteObject(expected);

    AlphaBitmap clear(7, 5, 0);
    // A bitmap with nothing visible is a success that gives an empty region, not a failure.
    ASSERT_TRUE(QKWindowsRegionFromAlpha(clear.bitmap, region));
    RECT box;
    EXPECT_EQ(GetRgnBox(region, &box), NULLREGION);
    DeleteObject(region);
    QKImageBitmap narrow = clear.bitmap;
    // Seven pixels need 28 bytes a row, so a stride of 4 cannot hold one and the bitmap is
    // refused.
    narrow.stride = 4;
    EXPECT_FALSE(QKWindowsRegionFromAlpha(narrow, region));
}

TEST(Regions, AWindowTakesItsRegion) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HRGN region = TestRegionOf({{0, 0, 50, 40}, {60, 10, 90, 70}}), expected = Copy(region);
    // Windows takes over a region given to SetWindowRgn. The test therefore compares with a copy
    // made beforehand and neither uses nor deletes the original after this call.
    ASSERT_TRUE(QKWindowsSetWindowRegion(region, window));
    // GetWindowRgn copies into an existing region, and answers ERROR when the window has none.
    HRGN read = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(window, read), ERROR);
    EXPECT_TRUE(Equal(read, expected));
    DeleteObject(read);
    DeleteObject(expected);
    DestroyWindow(window);
}

TEST(WindowShape, ByTheBitmapsTransparency) {
    // Partial alpha: the alpha bytes as the mask, rows of a multiple of 4 bytes.
    AlphaBitmap partial(5, 2, 1);
    partial.set(0, 0, 255);
    partial.set(4, 0, 128);
    partial.set(2, 1, 1);
    // The flag, not the pixels alone, marks the bitmap as having partial alpha; the cutout below
    // leaves it false and gets a region.
    partial.bitmap.has_alpha = true;
    QKWindowsWindowShape *shape = QKWindowsWindowShapeFromBitmap(partial.bitmap);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->flags & kQKWindowShapeIsRegion, 0);
    EXPECT_EQ(shape->region, nullptr);
    EXPECT_EQ(shape->width, 5u);
    EXPECT_EQ(shape->height, 2u);
    // Five mask bytes a row are rounded up to 8, so the second row starts at mask + 8. The
    // source's own row is 6 pixels long, and its padding must not appear in the mask.
    ASSERT_EQ(shape->stride, 8u);
    EXPECT_EQ(std::vector<uint8_t>(shape->mask, shape->mask + 5), (std::vector<uint8_t>{255, 0, 0, 0, 128}));
    EXPECT_EQ(std::vector<uint8_t>(shape->mask + 8, shape->mask + 13), (std::vector<uint8_t>{0, 0, 1, 0, 0}));
    QKWindowsWindowShapeDestroy(shape);

    // Alpha 0 or 255 only: the region of the visible pixels.
    AlphaBitmap cutout(6, 3, 0);
    cutout.set(1, 0, 255);
    cutout.set(2, 0, 255);
    cutout.set(5, 2, 255);
    shape = QKWindowsWindowShapeFromBitmap(cutout.bitmap);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->flags & kQKWindowShapeIsRegion, kQKWindowShapeIsRegion);
    EXPECT_EQ(shape->mask, nullptr);
    // Pixels 1 and 2 of the top row join into one run with its right edge at 3; the last pixel of
    // the bottom row stands alone.
    HRGN expected = TestRegionOf({{1, 0, 3, 1}, {5, 2, 6, 3}});
    EXPECT_TRUE(Equal(shape->region, expected));
    DeleteObject(expected);
    QKWindowsWindowShapeDestroy(shape);

    // Opaque: no shape.
    AlphaBitmap opaque(2, 2, 0);
    opaque.bitmap.has_transparency = false;
    // Null is also the answer when memory runs out, so a caller cannot tell an opaque bitmap from
    // a failure by the result alone.
    EXPECT_EQ(QKWindowsWindowShapeFromBitmap(opaque.bitmap), nullptr);
    QKWindowsWindowShapeDestroy(nullptr);
}

TEST(CodePageText, BothWays) {
    QKWindowsWideToNative native(L"abc def");
    ASSERT_NE(native.get(), nullptr);
    EXPECT_STREQ(native.get(), "abc def");
    EXPECT_EQ(native.length(), 7u);
    // A byte of the system code page comes back as it went.
    char byte[2] = {char(0xE9), 0};
    // The length leaves out the terminator, yet the result has one, as the check at index 1 shows.
    // The round trip needs a system code page in which this byte is a whole character by itself.
    QKWindowsNativeToWide wide(byte, 1);
    ASSERT_NE(wide.get(), nullptr);
    ASSERT_EQ(wide.length(), 1u);
    EXPECT_EQ(wide.get()[1], 0);
    QKWindowsWideToNative back(wide.get());
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(back.length(), 1u);
    EXPECT_EQ(uint8_t(back.get()[0]), 0xE9);
    // Only the given bytes: the conversion stops at the length, not at a NUL.
    QKWindowsNativeToWide part("xyz", 2);
    ASSERT_NE(part.get(), nullptr);
    EXPECT_EQ(std::wstring(part.get()), L"xy");
    // MultiByteToWideChar treats a length of 0 as an error, so the empty text is a case of its
    // own: it must give an empty, terminated string and not null.
    QKWindowsNativeToWide empty("", 0);
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty.get()[0], 0);
}

} // namespace

namespace {

// Every allocation of the operation fails in turn: it answers false (or none), hands
// nothing out, and the next run with memory to spare succeeds.
template <typename Run> void EachAllocationFails(const char *what, Run run) {
    // The n-th allocation fails in round n, until a round ends without reaching it. An operation
    // with three allocations fails in rounds 1 to 3 and must succeed in round 4. The operation has
    // to allocate alike on each run and free what it made, as it is repeated from the start.
    for (uint32_t n = 1;; n++) {
        QKMemoryArmFailure(n, false);
        bool done = run();
        // Read before the failure is disarmed, and disarmed before the results are checked, so
        // that nothing outside the operation meets it.
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        if (!fired) {
            EXPECT_TRUE(done) << what << ": with memory to spare";
            // If the very first round already succeeds, nothing was allocated and no failure was
            // tested.
            EXPECT_GT(n, 1u) << what << ": allocates nothing";
            return;
        }
        EXPECT_FALSE(done) << what << ": allocation " << n;
    }
}

TEST(Regions, AllocationFailuresAnswerFalse) {
    HRGN source = TestRegionOf({{0, 0, 10, 5}, {3, 8, 9, 12}});
    QKGfxRegionRef gfx = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(gfx));
    ASSERT_TRUE(QKGfxRegionAddRect(gfx, {1, 2, 3, 4}));
    AlphaBitmap partial(4, 2, 0), cutout(4, 2, 0);
    partial.set(1, 1, 100);
    partial.bitmap.has_alpha = true;
    cutout.set(2, 0, 255);
    TestCanvas canvas(20, 20);

    EachAllocationFails("to a graphics region", [&] {
        QKGfxRegionRef out = nullptr;
        bool done = QKWindowsRegionToGfxRegion(source, out);
        // The output and the answer must agree: a region exactly when the call succeeded, and null
        // after a failure.
        EXPECT_EQ(out != nullptr, done);
        QKGfxRegionDestroy(out);
        return done;
    });
    EachAllocationFails("from a graphics region", [&] {
        HRGN out = nullptr;
        bool done = QKWindowsRegionFromGfxRegion(gfx, out);
        EXPECT_EQ(out != nullptr, done);
        QKWindowsRegionDestroy(out);
        return done;
    });
    EachAllocationFails("iterate", [&] {
        std::vector<QKRectangle> rects;
        bool done = QKWindowsRegionIterate(source, CollectRect, &rects);
        // A failed walk must not have called back at all. The source has two rectangles, so
        // CollectRect's stop at the second cuts nothing off.
        EXPECT_EQ(rects.empty(), !done);
        return done;
    });
    EachAllocationFails("clip", [&] { return QKWindowsSelectClipGfxRegion(gfx, canvas.dc()); });
    EachAllocationFails("from alpha", [&] {
        HRGN out = nullptr;
        bool done = QKWindowsRegionFromAlpha(cutout.bitmap, out);
        EXPECT_EQ(out != nullptr, done);
        QKWindowsRegionDestroy(out);
        return done;
    });
    // One bitmap takes the mask path and the other the region path, so the allocations of both are
    // tried. Neither is opaque, so here a null shape can only mean a failure.
    for (AlphaBitmap *image : {&partial, &cutout})
        EachAllocationFails("shape", [&] {
            QKWindowsWindowShape *shape = QKWindowsWindowShapeFromBitmap(image->bitmap);
            QKWindowsWindowShapeDestroy(shape);
            return shape != nullptr;
        });
    DeleteObject(source);
    QKGfxRegionDestroy(gfx);
}

} // namespace
