// Images from rasters, the scratch 8-bit rasters, and the pattern and dash records.
#include "graphics/gfx/image.h"

#include "foundation/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// Exercises images made from caller rasters by three routes, then the zero-filled 8-bit rasters,
// patterns and dash lists. The image tests build a small raster, send it through the routes in one
// table, and read the outcome back through the pixel and raster getters. Images, patterns and
// dashes are reference counted, so the order of retains and releases matters: a test may go on
// using an image only while a pattern or another handle still holds it. Failure paths arm the
// allocator to fail at its nth allocation and disarm it with 0 before going on.
typedef bool (*CreateImage)(const QKGfxRaster &, QKGfxImageRef &);
const struct {
    const char *name;
    CreateImage create;
} kRoutes[] = {
    {"copy", QKGfxImageCreateWithRaster},
    {"no copy", QKGfxImageCreateWithRasterNoCopy},
    {"mutable", QKGfxImageCreateMutableWithRaster},
};

// Alpha 0x80 is 128, so red 255 becomes 255 × 128 / 255 = 128, which turns 0x80FF0000 into
// 0x80800000. The input differs from its premultiplied form, so a route that skipped the
// conversion would be caught.
TEST(GfxImage, UnpremultipliedPixelsArePremultipliedInEveryRoute) {
    uint32_t pixel = 0x80FF0000;
    QKGfxRaster raster = {kQKGfxRasterFormatUnpremultiplied, 1, 1, 4, &pixel};
    for (const auto &route : kRoutes) {
        SCOPED_TRACE(route.name);
        QKGfxImageRef image = nullptr;
        ASSERT_TRUE(route.create(raster, image));
        uint32_t value = 0;
        EXPECT_TRUE(QKGfxImageGetPixel(image, 0, 0, value));
        EXPECT_EQ(value, 0x80800000u);
        EXPECT_EQ(pixel, 0x80FF0000u); // the caller's pixels are never premultiplied in place
        QKGfxRaster out = {};
        ASSERT_TRUE(QKGfxImageGetRaster(image, out));
        EXPECT_EQ(out.format, kQKGfxRasterFormatPremultiplied);
        // Holds for the no-copy route too: converting needs a block of its own, because the
        // caller's pixel has to stay as it was.
        EXPECT_NE(out.pixels, static_cast<void *>(&pixel));
        EXPECT_TRUE(QKGfxImageHasPartialAlpha(image));
        QKGfxImageRelease(image);
    }
}

// Every (channel, alpha) pair through a whole-row raster: round(c × a / 255).
TEST(GfxImage, PremultiplicationIsExactForEveryChannelAndAlpha) {
    static uint32_t pixels[256 * 256];
    // Alpha selects the row and the channel value the column. Red and blue carry c while green
    // carries 255 − c, so a mix-up between green and the other channels shows. The stride is 256 ×
    // 4 = 1024 bytes.
    for (uint32_t a = 0; a < 256; a++)
        for (uint32_t c = 0; c < 256; c++)
            pixels[a * 256 + c] = a << 24 | c << 16 | (255 - c) << 8 | c;
    QKGfxRaster raster = {kQKGfxRasterFormatUnpremultiplied, 256, 256, 1024, pixels};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    int failures = 0;
    for (uint32_t a = 0; a < 256 && failures < 5; a++)
        for (uint32_t c = 0; c < 256; c++) {
            uint32_t value = 0;
            ASSERT_TRUE(QKGfxImageGetPixel(image, c, a, value));
            // Integer form of rounding c × a / 255 to nearest: doubling both sides lets the half
            // be added as 255. For c = 3 and a = 128 the exact value is 1.506, and (768 + 255) /
            // 510 gives 2. No tie can occur, because 2 × c × a is even and an odd multiple of 255
            // is odd.
            uint32_t p = (c * a * 2 + 255) / 510, q = ((255 - c) * a * 2 + 255) / 510;
            uint32_t expected = a << 24 | p << 16 | q << 8 | p;
            // At most five mismatches are printed. The counter still rises past that within a row,
            // and the outer loop stops at the next alpha, so a broken conversion does not flood
            // the log with 65536 messages.
            if (value != expected && failures++ < 5)
                ADD_FAILURE() << "c " << c << " a " << a << ": " << std::hex << value << " != " << expected;
        }
    QKGfxImageRelease(image);
}

// The opaque format ignores the stored alpha and reads back as 0xFF, so 0x12345678 becomes
// 0xFF345678. The premultiplied format returns the word untouched, even though its red 0x34 is
// above its alpha 0x12: nothing is clamped on the way in.
TEST(GfxImage, RoutesAndFormats) {
    uint32_t words[4] = {0x12345678, 0xFF000000, 0x00000000, 0x80404040};
    const struct {
        uint32_t format;
        uint32_t reported;
        bool opaque, partial;
        uint32_t first;
    } cases[] = {
        {kQKGfxRasterFormatOpaque, kQKGfxRasterFormatOpaque, true, false, 0xFF345678},
        {kQKGfxRasterFormatPremultiplied, kQKGfxRasterFormatPremultiplied, false, true, 0x12345678},
    };
    for (const auto &c : cases)
        for (const auto &route : kRoutes) {
            SCOPED_TRACE(testing::Message() << route.name << " format " << c.format);
            // A fresh copy for each round, since the no-copy image works directly on this array
            // and one route must not see what another left behind.
            uint32_t pixels[4];
            std::memcpy(pixels, words, sizeof pixels);
            QKGfxRaster raster = {c.format, 2, 2, 8, pixels};
            QKGfxImageRef image = nullptr;
            ASSERT_TRUE(route.create(raster, image));
            QKGfxRaster out = {};
            ASSERT_TRUE(QKGfxImageGetRaster(image, out));
            EXPECT_EQ(out.format, c.reported);
            EXPECT_EQ(out.width, 2u);
            EXPECT_EQ(out.stride, 8u);
            // Equality is expected for the no-copy route and inequality for the other two, so this
            // checks both that sharing happens and that copying happens.
            EXPECT_EQ(out.pixels == pixels, route.create == QKGfxImageCreateWithRasterNoCopy);
            EXPECT_EQ(QKGfxImageIsOpaque(image), c.opaque);
            EXPECT_EQ(QKGfxImageHasPartialAlpha(image), c.partial);
            uint32_t value = 0;
            EXPECT_TRUE(QKGfxImageGetPixel(image, 0, 0, value));
            EXPECT_EQ(value, c.first);
            EXPECT_EQ(QKGfxImageGetSize(image).width, 2.0f);
            EXPECT_EQ(QKGfxImageGetHeight(image), 2u);
            QKGfxImageRelease(image);
        }
}

TEST(GfxImage, PixelBounds) {
    uint8_t mask[6] = {1, 2, 3, 4, 5, 6};
    QKGfxRaster raster = {kQKGfxRasterFormatAlpha, 3, 2, 3, mask};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    // The mask has one byte per pixel, so (2, 1) is byte 1 × 3 + 2 = 5, holding 6. Column 3 of row
    // 0 would still land inside the six bytes, on the first pixel of row 1, so x must be checked
    // against the width and not just the offset against the size. The largest uint32_t catches
    // bounds arithmetic that wraps.
    const struct {
        uint32_t x, y;
        bool ok;
        uint32_t value;
    } cases[] = {{0, 0, true, 1}, {2, 1, true, 6}, {3, 0, false, 0}, {uint32_t(-1), 0, false, 0}, {0, 2, false, 0}};
    for (const auto &c : cases) {
        uint32_t value = 0;
        EXPECT_EQ(QKGfxImageGetPixel(image, c.x, c.y, value), c.ok) << c.x << "," << c.y;
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    QKGfxRaster out = {};
    ASSERT_TRUE(QKGfxImageGetRaster(image, out));
    EXPECT_EQ(out.format, kQKGfxRasterFormatAlpha);
    EXPECT_TRUE(QKGfxImageHasPartialAlpha(image));
    EXPECT_FALSE(QKGfxImageIsOpaque(image));
    QKGfxImageRelease(image);

    // With a null image the getters return false or a zero size, retain hands null back, and
    // release does nothing.
    uint32_t value = 7;
    EXPECT_FALSE(QKGfxImageGetPixel(nullptr, 0, 0, value));
    EXPECT_FALSE(QKGfxImageGetRaster(nullptr, out));
    EXPECT_FALSE(QKGfxImageIsValid(nullptr));
    EXPECT_FALSE(QKGfxImageIsOpaque(nullptr));
    EXPECT_FALSE(QKGfxImageHasPartialAlpha(nullptr));
    EXPECT_EQ(QKGfxImageGetSize(nullptr).width, 0.0f);
    EXPECT_EQ(QKGfxImageRetain(nullptr), nullptr);
    QKGfxImageRelease(nullptr);
}

TEST(GfxImage, BadRastersAndAllocationFailures) {
    uint32_t pixel = 0;
    // Two 32-bit pixels need 8 bytes a row, so a stride of 4 would make rows overlap.
    const QKGfxRaster bad[] = {
        {kQKGfxRasterFormatPremultiplied, 2, 1, 4, &pixel},        // stride below the width
        {kQKGfxRasterFormatPremultiplied, 1, 1, 4, nullptr},       // no pixels
    };
    for (const auto &raster : bad)
        for (const auto &route : kRoutes) {
            QKGfxImageRef image = nullptr;
            EXPECT_FALSE(route.create(raster, image)) << route.name;
            // A refused raster leaves the handle null, so a caller has nothing to release.
            EXPECT_EQ(image, nullptr);
        }
    uint32_t pixels[2] = {0x80FF0000, 0x11223344};
    for (uint32_t format : {kQKGfxRasterFormatPremultiplied, kQKGfxRasterFormatUnpremultiplied})
        for (const auto &route : kRoutes)
            for (uint32_t n = 1; n <= 2; n++) {
                QKGfxRaster raster = {format, 2, 1, 8, pixels};
                QKGfxImageRef image = nullptr;
                // Fails the nth allocation made from here on. Routes may differ in how many
                // allocations they need: one that makes a single allocation never reaches n = 2
                // and must then succeed. That is why the outcome is compared with whether the
                // failure fired and not with a fixed answer.
                QKMemoryArmFailure(n, false);
                bool made = route.create(raster, image);
                bool fired = QKMemoryFailureFired();
                // Disarmed before the checks, so a failure that has not fired cannot hit a later
                // allocation.
                QKMemoryArmFailure(0, false);
                EXPECT_EQ(made, !fired) << route.name << " " << n;
                if (made)
                    QKGfxImageRelease(image);
                else
                    EXPECT_EQ(image, nullptr);
            }
}

TEST(GfxImage, KitBitmapsAreShared) {
    QKRasterBitmap bitmap;
    ASSERT_TRUE(bitmap.configure(kQKRasterFormat32, kQKRasterAlphaPremultiplied, 2, 2));
    ASSERT_TRUE(bitmap.allocatePixels());
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithKitBitmap(bitmap, image));
    // Written after the image was made: word 3 of a 2 × 2 bitmap is pixel (1, 1), and the image
    // sees the new value only because it shares the block.
    static_cast<uint32_t *>(bitmap.pixels())[3] = 0xFF00FF00;
    uint32_t value = 0;
    EXPECT_TRUE(QKGfxImageGetPixel(image, 1, 1, value));
    EXPECT_EQ(value, 0xFF00FF00u);
    EXPECT_FALSE(QKGfxImageHasPartialAlpha(image));
    bitmap.reset();
    EXPECT_TRUE(QKGfxImageGetPixel(image, 1, 1, value)); // the image holds the block
    QKGfxImageRelease(image);
}

// Two threads retain and release the same image; the last release frees it (the leak
// checker would report the handle or its block otherwise).
TEST(GfxImage, RetainAndReleaseFromTwoThreads) {
    uint32_t pixels[4] = {};
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, 2, 2, 8, pixels};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    const int kRounds = 100000;
    // Each round takes two references and gives two back, so the net change is zero while the
    // count moves under contention. A count that was not atomic would lose updates and end on
    // another number.
    auto work = [image] {
        for (int i = 0; i < kRounds; i++) {
            QKGfxImageRetain(image);
            QKGfxImageRetain(image);
            QKGfxImageRelease(image);
            QKGfxImageRelease(image);
        }
    };
    // The other thread's reference is taken here, before it starts. Taken inside the thread, it
    // could come too late if this thread had already let go.
    QKGfxImageRetain(image);
    std::thread other([&] {
        work();
        QKGfxImageRelease(image);
    });
    work();
    other.join();
    // Read after the join, when no other thread touches the count: 1 from creation, plus 1 for the
    // thread, minus its final release, leaves 1.
    EXPECT_EQ(image->references.load(), 1u);
    QKGfxImageRelease(image);
}

// Rows are packed, so the stride equals the width of 5, and all 5 × 3 = 15 bytes start at zero.
// Destroying nulls the pixel pointer but leaves the dimensions in place.
TEST(GfxBitmap8, CreateAndDestroy) {
    QKGfxRaster raster = {};
    ASSERT_TRUE(QKBitmapCreate8(5, 3, raster));
    EXPECT_EQ(raster.format, kQKGfxRasterFormatAlpha);
    EXPECT_EQ(raster.stride, 5u);
    EXPECT_EQ(raster.height, 3u);
    const uint8_t *bytes = static_cast<const uint8_t *>(raster.pixels);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(bytes[i], 0);
    QKBitmapDestroy8(raster);
    EXPECT_EQ(raster.pixels, nullptr);
    EXPECT_EQ(raster.width, 5u);

    QKGfxRaster big = {};
    // 0x10000 × 0x10000 is 2^32, which wraps to 0 in a 32-bit size_t. With 64 bits the product
    // fits and would be a real request for 4 GiB, so the call is made only on 32-bit builds.
    if (sizeof(size_t) == 4) {
        EXPECT_FALSE(QKBitmapCreate8(0x10000, 0x10000, big)); // the product overflows
    }
    EXPECT_EQ(big.pixels, nullptr);
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKBitmapCreate8(4, 4, big));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(big.pixels, nullptr);
}

TEST(GfxPattern, HoldsItsImageAndMakesARepeatingShader) {
    uint32_t pixels[2] = {0xFF0000FF, 0xFFFF0000};
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, 2, 1, 8, pixels};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    QKGfxPatternRef pattern = nullptr;
    ASSERT_TRUE(QKGfxPatternCreate(image, QKGfxAffineTransformMakeTranslation(1, 0), 0, pattern));
    // The pattern's own reference now keeps the image alive, which the count of 1 shows. The raw
    // pointer stays usable below only for as long as the pattern does.
    QKGfxImageRelease(image);
    EXPECT_EQ(image->references.load(), 1u);
    EXPECT_EQ(QKGfxPatternRetain(pattern), pattern);
    QKGfxPatternRelease(pattern);

    QKRasterShader *shader = nullptr;
    ASSERT_TRUE(QKGfxPatternToKitShader(pattern, shader));
    const QKRasterBitmapShader *bitmap_shader = shader->asBitmapShader();
    ASSERT_NE(bitmap_shader, nullptr);
    // The shader draws from the image's own pixels, not from a copy.
    EXPECT_EQ(bitmap_shader->bitmap().pixels(), image->bitmap.pixels());
    EXPECT_EQ(shader->localMatrix().values[kQKRasterTransX], 1.0f);
    shader->release();

    QKGfxPatternRef bad_filter = nullptr;
    // Filter 4 is accepted when the pattern is created and refused only when it is turned into a
    // shader.
    ASSERT_TRUE(QKGfxPatternCreate(image, QKGfxAffineTransformMakeIdentity(), 4, bad_filter));
    EXPECT_FALSE(QKGfxPatternToKitShader(bad_filter, shader));
    QKGfxPatternRelease(bad_filter);
    // Drops the last reference to the image, so the failure case below passes a null image instead
    // of this pointer.
    QKGfxPatternRelease(pattern);

    QKMemoryArmFailure(1, false);
    QKGfxPatternRef failed = nullptr;
    EXPECT_FALSE(QKGfxPatternCreate(nullptr, QKGfxAffineTransformMakeIdentity(), 0, failed));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(failed, nullptr);
}

TEST(GfxDashes, CopiesAndConverts) {
    float lengths[3] = {4, 2, 1};
    QKGfxDashesRef dashes = nullptr;
    ASSERT_TRUE(QKGfxDashesCreate(1.5f, lengths, 3, dashes));
    // Changing the caller's array after creation must not reach the record, which still holds 4.
    lengths[0] = 9;
    EXPECT_EQ(dashes->lengths[0], 4.0f);
    QKRasterDashEffect *effect = nullptr;
    ASSERT_TRUE(QKGfxDashesToKitPathEffect(dashes, effect));
    ASSERT_NE(effect, nullptr);
    // The three lengths 4, 2, 1 become 4, 2, 1, 4, 2, 1, an even count in which dashes and gaps
    // alternate, so entry 3 is 4 again.
    EXPECT_EQ(effect->count(), 6u); // an odd list repeated once
    EXPECT_EQ(effect->lengths()[3], 4.0);
    EXPECT_EQ(effect->phase(), 1.5);
    effect->release();
    EXPECT_EQ(QKGfxDashesRetain(dashes), dashes);
    QKGfxDashesRelease(dashes);
    QKGfxDashesRelease(dashes);

    QKGfxDashesRef none = nullptr;
    ASSERT_TRUE(QKGfxDashesCreate(0, nullptr, 0, none));
    // A non-null marker, so the null checked below proves that the call wrote the output. An empty
    // dash list converts successfully to no effect at all.
    effect = reinterpret_cast<QKRasterDashEffect *>(1);
    EXPECT_TRUE(QKGfxDashesToKitPathEffect(none, effect));
    EXPECT_EQ(effect, nullptr);
    QKGfxDashesRelease(none);

    // Both rounds must fail, so creation makes at least two allocations. When the second fails,
    // the first has to be given back and the handle must stay null.
    for (uint32_t n = 1; n <= 2; n++) {
        QKGfxDashesRef failed = nullptr;
        QKMemoryArmFailure(n, false);
        EXPECT_FALSE(QKGfxDashesCreate(0, lengths, 3, failed));
        QKMemoryArmFailure(0, false);
        EXPECT_EQ(failed, nullptr);
    }
}

} // namespace
