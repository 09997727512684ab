// The clipboard and drag forms of engine bitmaps: the DIB blocks byte by byte against the
// composite over white (and written as .bmp files for PIL to read back, see
// bitmap_conversions_pil.py), both metafiles played back by GDI over white, the drag image
// under both version rules, sizes that do not fit, and every allocation failing in turn.
#include "platform/windows/display/bitmap_conversions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "gdi_test_support.h"
#include "pixel_distance.h"
#include "platform/services/engine_record.h"
#include "images/image_bitmap.h"

namespace {

// round(c * a / 255) + 255 - a per channel, opaque.
uint32_t OverWhite(uint32_t pixel) {
    uint32_t a = pixel >> 24, out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = pixel >> shift & 0xFF;
        out |= (uint32_t(c * a / 255.0 + 0.5) + 255 - a) << shift;
    }
    return out;
}

// Straight pixels in rows of stride words (the padding holds a pattern no row may take).
struct TestBitmap {
    TestBitmap(uint32_t width, uint32_t height, std::vector<uint32_t> pixels, uint32_t padding = 0)
        : stride_words(width + padding), words(size_t(stride_words) * height, 0xDEADBEEFu) {
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                words[size_t(y) * stride_words + x] = pixels[size_t(y) * width + x];
        bitmap = {width, height, stride_words * 4, words.data(), false, false};
        QKImageBitmapCheckTransparency(&bitmap);
    }
    TestBitmap(const TestBitmap &other) : stride_words(other.stride_words), words(other.words), bitmap(other.bitmap) {
        bitmap.pixels = words.data();
    }
    TestBitmap &operator=(const TestBitmap &other) {
        stride_words = other.stride_words;
        words = other.words;
        bitmap = other.bitmap;
        bitmap.pixels = words.data();
        return *this;
    }
    uint32_t at(uint32_t x, uint32_t y) const { return words[size_t(y) * stride_words + x]; }
    uint32_t stride_words;
    std::vector<uint32_t> words;
    QKImageBitmap bitmap;
};

// Every kind of pixel: opaque, transparent, half, nearly transparent and nearly opaque, and
// the drag image's key colour; 3 wide, so that 24-bit rows carry 3 bytes of fill.
TestBitmap Mixed(uint32_t padding = 0) {
    return TestBitmap(3, 2, {0xFFFF0000u, 0x00123456u, 0x80204060u, 0x01FFFFFFu, 0xFE00FF00u, 0xFF010101u}, padding);
}

// A larger picture of every alpha class, for the playbacks: a gradient of alphas over a
// gradient of colours.
TestBitmap Gradient(uint32_t width, uint32_t height, bool binary_alpha) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            uint32_t a = binary_alpha ? ((x + y) % 3 == 0 ? 0 : 255) : (x * 255 / (width - 1));
            pixels.push_back(a << 24 | (y * 255 / (height - 1)) << 16 | ((x * 37) & 0xFF) << 8 | 0x40);
        }
    return TestBitmap(width, height, pixels);
}

std::vector<uint8_t> BlockBytes(HGLOBAL block) {
    std::vector<uint8_t> bytes(GlobalSize(block));
    void *p = GlobalLock(block);
    memcpy(bytes.data(), p, bytes.size());
    GlobalUnlock(block);
    return bytes;
}

uint32_t Word(const std::vector<uint8_t> &bytes, size_t offset) {
    uint32_t w;
    memcpy(&w, bytes.data() + offset, 4);
    return w;
}

TEST(BitmapConversions, DIB24RowsOverWhiteBottomUp) {
    for (uint32_t padding : {0u, 2u}) {
        TestBitmap source = Mixed(padding);
        HGLOBAL block = nullptr;
        ASSERT_TRUE(QKWindowsBitmapToDIB24(source.bitmap, block));
        std::vector<uint8_t> bytes = BlockBytes(block);
        GlobalFree(block);
        ASSERT_GE(bytes.size(), 40u + 2 * 12);
        BITMAPINFOHEADER header;
        memcpy(&header, bytes.data(), sizeof header);
        BITMAPINFOHEADER expected = {40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, memcmp(&header, &expected, sizeof header));
        for (uint32_t y = 0; y < 2; y++) {
            const uint8_t *row = bytes.data() + 40 + (1 - y) * 12; // 9 bytes of pixels, 3 of fill
            for (uint32_t x = 0; x < 3; x++) {
                uint32_t got = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
                EXPECT_EQ(got, OverWhite(source.at(x, y)) & 0xFFFFFF) << x << "," << y;
            }
            EXPECT_EQ(row[9] | row[10] | row[11], 0);
        }
        // The transparent pixel is white.
        EXPECT_EQ(bytes[40 + 12 + 3] & bytes[40 + 12 + 4] & bytes[40 + 12 + 5], 0xFF);
    }
}

TEST(BitmapConversions, DIBV5KeepsThePixelsBottomUp) {
    TestBitmap source = Mixed(1);
    HGLOBAL block = nullptr;
    ASSERT_TRUE(QKWindowsBitmapToDIBV5(source.bitmap, block));
    std::vector<uint8_t> bytes = BlockBytes(block);
    GlobalFree(block);
    ASSERT_GE(bytes.size(), 124u + 24);
    BITMAPV5HEADER header;
    memcpy(&header, bytes.data(), sizeof header);
    BITMAPV5HEADER expected = {};
    expected.bV5Size = 124;
    expected.bV5Width = 3;
    expected.bV5Height = 2;
    expected.bV5Planes = 1;
    expected.bV5BitCount = 32;
    expected.bV5Compression = BI_RGB;
    expected.bV5RedMask = 0x00FF0000;
    expected.bV5GreenMask = 0x0000FF00;
    expected.bV5BlueMask = 0x000000FF;
    expected.bV5AlphaMask = 0xFF000000;
    expected.bV5CSType = 0x57696E20;
    EXPECT_EQ(0, memcmp(&header, &expected, sizeof header));
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 3; x++)
            EXPECT_EQ(Word(bytes, 124 + (1 - y) * 12 + x * 4), source.at(x, y)) << x << "," << y;
}

// Writes name.bmp (a file header before the block) and name.rgba (width, height, then the
// straight source pixels) for PIL.
void WriteForPIL(const std::string &folder, const char *name, HGLOBAL block, const TestBitmap &source) {
    std::vector<uint8_t> dib = BlockBytes(block);
    uint32_t header_size = Word(dib, 0);
    BITMAPFILEHEADER file = {0x4D42, DWORD(sizeof file + dib.size()), 0, 0, DWORD(sizeof file + header_size)};
    FILE *out = fopen((folder + "/" + name + ".bmp").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fwrite(&file, sizeof file, 1, out), 1u);
    EXPECT_EQ(fwrite(dib.data(), dib.size(), 1, out), 1u);
    fclose(out);
    out = fopen((folder + "/" + name + ".rgba").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    uint32_t size[2] = {source.bitmap.width, source.bitmap.height};
    fwrite(size, sizeof size, 1, out);
    for (uint32_t y = 0; y < size[1]; y++)
        fwrite(&source.words[size_t(y) * source.stride_words], 4, size[0], out);
    fclose(out);
}

// Run by bitmap_conversions_pil.py, which names the folder and reads the files back.
TEST(BitmapConversionFiles, WriteDIBsForPIL) {
    const char *folder = getenv("QK_CONVERSION_FILES");
    if (folder == nullptr)
        GTEST_SKIP() << "QK_CONVERSION_FILES names no folder";
    TestBitmap source = Gradient(7, 5, false);
    source.words[3] = 0x00FFFFFFu; // one fully transparent pixel of white, one of black
    source.words[4] = 0x00000000u;
    HGLOBAL dib24 = nullptr, dibv5 = nullptr;
    ASSERT_TRUE(QKWindowsBitmapToDIB24(source.bitmap, dib24));
    ASSERT_TRUE(QKWindowsBitmapToDIBV5(source.bitmap, dibv5));
    WriteForPIL(folder, "dib24", dib24, source);
    WriteForPIL(folder, "dibv5", dibv5, source);
    GlobalFree(dib24);
    GlobalFree(dibv5);
}

// The bitmap with each pixel grown to a block of n x n.
TestBitmap Blocks(const TestBitmap &source, uint32_t n) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < source.bitmap.height * n; y++)
        for (uint32_t x = 0; x < source.bitmap.width * n; x++)
            pixels.push_back(source.at(x / n, y / n));
    return TestBitmap(source.bitmap.width * n, source.bitmap.height * n, pixels);
}

// The canvas's pixels against the bitmap over white, within 1; with blocks of n, only the
// pixels at least 2 from a block's edge.
void ExpectOverWhite(const TestCanvas &canvas, const TestBitmap &source, const char *what, uint32_t n = 0) {
    int misses = 0;
    auto inside = [n](uint32_t v) { return n == 0 || (v % n >= 2 && v % n < n - 2); };
    for (uint32_t y = 0; y < source.bitmap.height && misses < 6; y++)
        for (uint32_t x = 0; x < source.bitmap.width && misses < 6; x++) {
            if (!inside(x) || !inside(y))
                continue;
            uint32_t want = OverWhite(source.at(x, y)), got = canvas.rgb(int(x), int(y));
            if (ChannelDistance(want, got) > 1) {
                ADD_FAILURE() << what << " at " << x << "," << y << " of " << std::hex << source.at(x, y) << ": "
                              << got << ", over white " << (want & 0xFFFFFF);
                misses++;
            }
        }
}

struct PlaybackCase {
    const char *name;
    TestBitmap source;
};

std::vector<PlaybackCase> PlaybackCases() {
    std::vector<PlaybackCase> cases;
    cases.push_back({"opaque", Gradient(9, 6, true)});
    for (uint32_t &w : cases.back().source.words)
        w |= 0xFF000000u;
    cases.back().source.bitmap.has_transparency = false;
    cases.push_back({"transparent or opaque", Gradient(9, 6, true)});
    cases.push_back({"partial alpha", Gradient(9, 6, false)});
    cases.push_back({"mixed, rows apart", Mixed(3)});
    return cases;
}

// The enhanced metafile's frame is kept in hundredths of a millimetre of the screen, so its
// playback may stretch the picture by a pixel: the pictures are drawn in blocks of 6 and
// read away from the blocks' edges.
TEST(BitmapConversions, EnhancedMetafilePlaysBackOverWhite) {
    for (PlaybackCase &c : PlaybackCases()) {
        c.source = Blocks(c.source, 6);
        HENHMETAFILE metafile = nullptr;
        ASSERT_TRUE(QKWindowsBitmapToEnhMetafile(c.source.bitmap, metafile)) << c.name;
        int width = int(c.source.bitmap.width), height = int(c.source.bitmap.height);
        TestCanvas canvas(width, height, 0xFFFFFFFFu);
        RECT frame = {0, 0, width, height};
        EXPECT_TRUE(PlayEnhMetaFile(canvas.dc(), metafile, &frame)) << c.name;
        ExpectOverWhite(canvas, c.source, c.name, 6);
        DeleteEnhMetaFile(metafile);
    }
}

TEST(BitmapConversions, MetafilePicturePlaysBackOverWhite) {
    for (PlaybackCase &c : PlaybackCases()) {
        HGLOBAL block = nullptr;
        ASSERT_TRUE(QKWindowsBitmapToMetafilePict(c.source.bitmap, block)) << c.name;
        ASSERT_EQ(GlobalSize(block), 16u);
        EXPECT_NE(GlobalFlags(block) & GMEM_DDESHARE, 0u);
        METAFILEPICT picture = *static_cast<METAFILEPICT *>(GlobalLock(block));
        GlobalUnlock(block);
        GlobalFree(block);
        EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
        int width = int(c.source.bitmap.width), height = int(c.source.bitmap.height);
        EXPECT_EQ(picture.xExt, width * 2540 / 96);
        TestCanvas canvas(width, height, 0xFFFFFFFFu);
        SetMapMode(canvas.dc(), MM_ANISOTROPIC);
        SetViewportExtEx(canvas.dc(), width, height, nullptr);
        EXPECT_TRUE(PlayMetaFile(canvas.dc(), picture.hMF)) << c.name;
        ExpectOverWhite(canvas, c.source, c.name);
        DeleteMetaFile(picture.hMF);
    }
}

TEST(BitmapConversions, MetafilePictureExtentsInHundredthsOfAMillimetre) {
    TestBitmap source(96, 48, std::vector<uint32_t>(96 * 48, 0xFF336699u));
    HGLOBAL block = nullptr;
    ASSERT_TRUE(QKWindowsBitmapToMetafilePict(source.bitmap, block));
    METAFILEPICT picture = *static_cast<METAFILEPICT *>(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
    EXPECT_EQ(picture.mm, 8);
    EXPECT_EQ(picture.xExt, 2540);
    EXPECT_EQ(picture.yExt, 1270);
    DeleteMetaFile(picture.hMF);
}

// The system's version word for the scope.
struct SystemVersion {
    explicit SystemVersion(uint16_t version) : saved(QKplatformengine.system_version) {
        QKplatformengine.system_version = version;
    }
    ~SystemVersion() { QKplatformengine.system_version = saved; }
    uint16_t saved;
};

// The drag image's bytes; none when the conversion fails.
std::vector<uint8_t> DragImageBytes(const TestBitmap &source) {
    QKDataRef data = nullptr;
    if (!QKWindowsBitmapToDragImage(source.bitmap, data))
        return {};
    std::vector<uint8_t> bytes(QKDataGetBytePtr(data), QKDataGetBytePtr(data) + QKDataGetByteCount(data));
    QKValueRelease(data);
    return bytes;
}

TEST(BitmapConversions, DragImageAfterWindows2000KeepsAlphaTopDown) {
    for (uint16_t version : {0x501, 0x600, 0xA00}) {
        SystemVersion scope(version);
        TestBitmap source = Mixed(2);
        std::vector<uint8_t> bytes = DragImageBytes(source);
        ASSERT_EQ(bytes.size(), 108u + 24);
        BITMAPV4HEADER header;
        memcpy(&header, bytes.data(), sizeof header);
        EXPECT_EQ(header.bV4Size, 108u);
        EXPECT_EQ(header.bV4Width, 3);
        EXPECT_EQ(header.bV4Height, -2);
        EXPECT_EQ(header.bV4Planes, 1);
        EXPECT_EQ(header.bV4BitCount, 32);
        EXPECT_EQ(header.bV4V4Compression, DWORD(BI_RGB));
        EXPECT_EQ(header.bV4RedMask, 0x00FF0000u);
        EXPECT_EQ(header.bV4GreenMask, 0x0000FF00u);
        EXPECT_EQ(header.bV4BlueMask, 0x000000FFu);
        EXPECT_EQ(header.bV4AlphaMask, 0xFF000000u);
        EXPECT_EQ(header.bV4CSType, 0x57696E20u);
        for (uint32_t y = 0; y < 2; y++)
            for (uint32_t x = 0; x < 3; x++)
                EXPECT_EQ(Word(bytes, 108 + y * 12 + x * 4), source.at(x, y)) << version << ": " << x << "," << y;
    }
}

TEST(BitmapConversions, DragImageOfWindows2000IsColourKeyed) {
    for (uint16_t version : {0x500, 0x400}) {
        SystemVersion scope(version);
        TestBitmap source = Mixed();
        std::vector<uint8_t> bytes = DragImageBytes(source);
        ASSERT_EQ(bytes.size(), 40u + 24);
        BITMAPINFOHEADER header;
        memcpy(&header, bytes.data(), sizeof header);
        BITMAPINFOHEADER expected = {40, 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, memcmp(&header, &expected, sizeof header));
        uint32_t want[6] = {0xFF0000, 0x010101, OverWhite(0x80204060u) & 0xFFFFFF,
                            OverWhite(0x01FFFFFFu) & 0xFFFFFF, OverWhite(0xFE00FF00u) & 0xFFFFFF, 0x020202};
        for (uint32_t i = 0; i < 6; i++)
            EXPECT_EQ(Word(bytes, 40 + i * 4) & 0xFFFFFF, want[i]) << version << ": pixel " << i;
    }
}

TEST(BitmapConversions, DragImageKeyMovesOnlyTheKeyColour) {
    // Black at alpha 254 lands on the key over white, as the opaque key does; their
    // neighbours stay as they are.
    SystemVersion scope(0x500);
    TestBitmap source(5, 1, {0xFF010101u, 0xFE000000u, 0xFF020202u, 0xFF000000u, 0xFF010102u});
    std::vector<uint8_t> bytes = DragImageBytes(source);
    ASSERT_EQ(bytes.size(), 40u + 20);
    uint32_t want[5] = {0x020202, 0x020202, 0x020202, 0x000000, 0x010102};
    for (uint32_t i = 0; i < 5; i++)
        EXPECT_EQ(Word(bytes, 40 + i * 4) & 0xFFFFFF, want[i]) << i;
}

TEST(BitmapConversions, UnreadableAndOversizedBitmapsFail) {
    uint32_t pixel = 0xFF000000u;
    struct Case {
        const char *name;
        QKImageBitmap bitmap;
    } cases[] = {
        {"no pixels", {1, 1, 4, nullptr, false, false}},
        {"no width", {0, 1, 4, &pixel, false, false}},
        {"no height", {1, 0, 4, &pixel, false, false}},
        {"stride under a row", {2, 1, 4, &pixel, false, false}},
        // The products overflow before any pixel is read: these pixels are one word.
        {"rows beyond 2 GB", {0x3FFFFFFFu, 4, 0xFFFFFFFCu, &pixel, true, true}},
        {"many rows", {1024, 0x7FFFFFFFu, 4096, &pixel, true, true}},
    };
    SystemVersion scope(0x601);
    for (const Case &c : cases) {
        HGLOBAL block = nullptr;
        HENHMETAFILE metafile = nullptr;
        QKDataRef data = nullptr;
        EXPECT_FALSE(QKWindowsBitmapToDIB24(c.bitmap, block)) << c.name;
        EXPECT_FALSE(QKWindowsBitmapToDIBV5(c.bitmap, block)) << c.name;
        EXPECT_FALSE(QKWindowsBitmapToEnhMetafile(c.bitmap, metafile)) << c.name;
        EXPECT_FALSE(QKWindowsBitmapToMetafilePict(c.bitmap, block)) << c.name;
        EXPECT_FALSE(QKWindowsBitmapToDragImage(c.bitmap, data)) << c.name;
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(metafile, nullptr);
        EXPECT_EQ(data, nullptr);
    }
}

// Each allocation of the engine's heap failing in turn: false, then success once the
// countdown no longer reaches one.
template <typename Convert> void EachAllocationFailing(const char *what, Convert convert) {
    for (uint32_t n = 1;; n++) {
        QKMemoryArmFailure(n, false);
        bool made = convert();
        bool fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        if (!fired) {
            EXPECT_TRUE(made) << what;
            EXPECT_GT(n, 1u) << what << " allocates nothing of the engine's heap";
            return;
        }
        EXPECT_FALSE(made) << what << ", allocation " << n;
        ASSERT_LT(n, 20u) << what;
    }
}

TEST(BitmapConversions, AllocationFailures) {
    TestBitmap source = Mixed();
    EachAllocationFailing("DIB24", [&] {
        HGLOBAL block = nullptr;
        bool made = QKWindowsBitmapToDIB24(source.bitmap, block);
        if (made)
            GlobalFree(block);
        return made;
    });
    EachAllocationFailing("metafile picture", [&] {
        HGLOBAL block = nullptr;
        bool made = QKWindowsBitmapToMetafilePict(source.bitmap, block);
        if (made) {
            DeleteMetaFile(static_cast<METAFILEPICT *>(GlobalLock(block))->hMF);
            GlobalUnlock(block);
            GlobalFree(block);
        }
        return made;
    });
    for (uint16_t version : {0x500, 0x601}) {
        SystemVersion scope(version);
        EachAllocationFailing("drag image", [&] {
            QKDataRef data = nullptr;
            bool made = QKWindowsBitmapToDragImage(source.bitmap, data);
            QKValueRelease(data);
            return made;
        });
    }
}

} // namespace
