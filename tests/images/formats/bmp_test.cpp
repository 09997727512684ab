// The BMP and DIB loaders and the BMP writer: every depth, header and compression against
// PIL's decoding of the same files (made at build time by fixtures/make_bmp.py), hostile
// headers and truncations from small files built here, the writer's bytes read back by PIL
// and by the loader, failing streams and failing allocations.
#include "images/formats/image_bmp.h"

#include "formats/stream_primitives.h"
#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "../bitmap_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

namespace {

// Builds BMP files as byte vectors, runs them through the loaders and compares the pixels, and
// sends bitmaps through the writer and back. MakeBMP lays out a file that tests then patch at
// fixed offsets with Put16 and Put32, and Decode turns the bytes into a Decoded that owns nothing
// of the loader. Export does the reverse for the writer, whose bytes are checked field by field,
// by Decode and by PIL. Fixtures are found through an environment variable. The stream byte-order
// switch is global state that the truncation test changes and puts back.
typedef std::vector<uint8_t> Bytes;

std::string FixturePath(const std::string &name) {
    // Without the variable the path starts at /bmp/, so the manifest is normally not found and the
    // fixture test stops with the path in its message.
    const char *folder = std::getenv("QK_IMAGE_FIXTURES");
    return std::string(folder != nullptr ? folder : "") + "/bmp/" + name;
}

Bytes ReadFile(const std::string &path) {
    // A file that cannot be opened yields an empty vector and no error, so callers that need the
    // contents have to check for that.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// RGBA bytes as engine pixels.
std::vector<uint32_t> PixelsFromRGBA(const Bytes &rgba) {
    std::vector<uint32_t> out;
    // The bound i + 3 drops an incomplete last pixel. Bytes 10 20 30 80 (hex) become 0x80102030:
    // alpha moves to the top and red to bits 16 to 23.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return out;
}

// header and ok are separate answers: a file can have a readable header and still fail on its
// pixels, which leaves header true, ok false and pixels empty.
struct Decoded {
    bool header = false;
    bool ok = false;
    uint32_t width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<uint32_t> pixels;
    bool has_transparency = false, has_alpha = false;
};

// Reads the bytes through a BMP (or DIB) loader; the frames are taken and freed here.
Decoded Decode(const Bytes &bytes, bool dib = false) {
    Decoded d;
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    if (stream == nullptr || !(dib ? QKDIBImageLoaderCreate(stream, loader) : QKBMPImageLoaderCreate(stream, loader))) {
        // ASSERT macros return without a value and so cannot be used in a function that returns a
        // Decoded; the failure is recorded by hand.
        ADD_FAILURE() << "no loader";
        return d;
    }
    EXPECT_EQ(kQKImageFormatBMP, loader->getFormat());
    d.header = loader->getGeometry(d.width, d.height) && loader->getHotSpot(d.xhot, d.yhot);
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    // Tried even when the header was refused, so that tests can check that the frames are refused
    // too.
    if (loader->takeFrames(frames, count)) {
        EXPECT_EQ(1u, count);
        d.ok = true;
        d.pixels = Pixels(frames[0].bitmap);
        d.has_transparency = frames[0].bitmap->has_transparency;
        d.has_alpha = frames[0].bitmap->has_alpha;
        // Taken frames belong to the caller. Pixels and flags are copied out first because this
        // frees the bitmap they come from.
        QKImageFrameListDestroy(frames, count);
    }
    // The loader was created on the stream, so it goes before the stream is closed.
    delete loader;
    stream->close();
    return d;
}

// Stores the low 16 bits, low byte first on any host, and ignores the higher bits; Put32 relies on
// that when it passes its whole value. Both bytes must already exist in the vector.
void Put16(Bytes &b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(Bytes &b, size_t at, uint32_t v) {
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

void Append32(Bytes &b, uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}

// A BMP with a 40-byte info header (offsets into the file: 18 width, 22 height, 26 planes,
// 28 bits, 30 compression, 46 colours used), then extra bytes (masks, palette) and pixels.
Bytes MakeBMP(int32_t width, int32_t height, uint32_t bits, uint32_t compression, const Bytes &extra,
              const Bytes &pixels, uint32_t colors_used = 0) {
    // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below stay 0,
    // among them the reserved words at 6 and 8.
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(54 + extra.size() + pixels.size()));
    // The data offset counts all of the extra bytes, so anything placed behind the palette becomes
    // a gap that the loader has to step over.
    Put32(b, 10, uint32_t(54 + extra.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    // The cast keeps the bit pattern, so a negative height reaches the file as the two's
    // complement number that marks a top-down bitmap.
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    Put32(b, 34, uint32_t(pixels.size()));
    Put32(b, 46, colors_used);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// Palette entries (blue, green, red, 0) of 0xRRGGBB colours.
Bytes Palette(const std::vector<uint32_t> &colors) {
    Bytes b;
    for (uint32_t c : colors) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        b.push_back(0);
    }
    return b;
}

// ---------------------------------------------------------------------------------------
// Against PIL.

TEST(BMPLoader, EveryFixtureDecodesAsPILDecodesIt) {
    std::ifstream manifest(FixturePath("manifest.txt"));
    ASSERT_TRUE(manifest.good()) << "fixtures missing: " << FixturePath("manifest.txt");
    std::string line;
    uint32_t seen = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string file, rgba;
        uint32_t width = 0, height = 0;
        // Blank or incomplete lines are passed over, and the count of files seen guards against a
        // manifest in which every line is.
        if (!(fields >> file >> width >> height >> rgba))
            continue;
        SCOPED_TRACE(file);
        // A fixture ending in .dib has no file header and needs the other loader.
        bool dib = file.size() > 4 && file.compare(file.size() - 4, 4, ".dib") == 0;
        Decoded d = Decode(ReadFile(FixturePath(file)), dib);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(width, d.width);
        EXPECT_EQ(height, d.height);
        EXPECT_EQ(PixelsFromRGBA(ReadFile(FixturePath(rgba))), d.pixels);
        seen++;
    }
    EXPECT_GT(seen, 0u);
}

// ---------------------------------------------------------------------------------------
// Pixel rules.

TEST(BMPLoader, SixteenBitPlainDataIsFiveFiveFive) {
    // Low byte first, the words are 0x7FFF, 0x7C00, 0x03E0 and 0x001F. Five bits of 31 must come
    // out as 255, and the unset top bit must not be taken for alpha.
    Bytes pixels = {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}; // white, red, green, blue
    Decoded d = Decode(MakeBMP(4, 1, 16, 0, {}, pixels));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF}), d.pixels);
    EXPECT_FALSE(d.has_transparency);
}

TEST(BMPLoader, WideBitFieldsScaleByTheirOwnMaximum) {
    // 2-10-10-10: a full 10-bit channel is 255, half of it 127, and alpha comes from 2 bits.
    Bytes masks;
    Append32(masks, 0x3FF00000);
    Append32(masks, 0x000FFC00);
    Append32(masks, 0x000003FF);
    Bytes pixels;
    // Red is 1023 and green 511: 511 * 255 / 1023 = 127.4, cut to 0x7F. No alpha mask is given, so
    // the pixel is opaque although its top two bits are 0.
    Append32(pixels, 0x3FF00000 | (511u << 10));
    Decoded d = Decode(MakeBMP(1, 1, 32, 3, masks, pixels));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFFFF7F00}), d.pixels);

    // An alpha mask in a 56-byte header: the flags follow the alpha read.
    Bytes b = MakeBMP(2, 1, 32, 3, {}, {0x10, 0x20, 0x30, 0x80, 0x10, 0x20, 0x30, 0xFF});
    // Sixteen bytes are opened up behind the 40-byte header for four masks. The header size and
    // the data offset written by MakeBMP no longer hold after that and are set again, and the
    // masks go to 54, 58, 62 and 66.
    b.insert(b.begin() + 54, 16, 0);
    Put32(b, 14, 56);
    Put32(b, 10, 54 + 16);
    Put32(b, 54, 0xFF0000);
    Put32(b, 58, 0xFF00);
    Put32(b, 62, 0xFF);
    Put32(b, 66, 0xFF000000);
    d = Decode(b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0x80302010, 0xFF302010}), d.pixels);
    EXPECT_TRUE(d.has_transparency);
    EXPECT_TRUE(d.has_alpha);
}

TEST(BMPLoader, IndexesPastThePaletteAreTransparentBlack) {
    // Two colours used of a 4-bit palette: indexes 2 and 15 have no colour.
    Decoded d = Decode(MakeBMP(4, 1, 4, 0, Palette({0x112233, 0x445566}), {0x01, 0x2F, 0, 0}, 2));
    ASSERT_TRUE(d.ok);
    // The high nibble comes first, so 0x01 0x2F reads as indexes 0, 1, 2 and 15. The two zero
    // bytes after them only pad the row to four bytes.
    EXPECT_EQ((std::vector<uint32_t>{0xFF112233, 0xFF445566, 0, 0}), d.pixels);
    EXPECT_TRUE(d.has_transparency);
}

TEST(BMPLoader, RunLengthEscapesSkipAndStop) {
    std::vector<uint32_t> colors = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Row 0 (the bottom): 2 x index 1, a delta of (1, 1) to column 3 of row 1, a literal of
    // three (padded), end of bitmap; index 7 lies past the palette and is skipped.
    Bytes rle8 = {2, 1, 0, 2, 1, 1, 0, 3, 2, 3, 7, 0, 0, 1};
    Decoded d = Decode(MakeBMP(6, 2, 8, 1, Palette(colors), rle8, 4));
    ASSERT_TRUE(d.ok);
    // Pixels that the delta jumps over or that the end marker leaves unwritten stay 0, fully
    // transparent. Data runs from the bottom row up, while the decoded list starts at the top.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0xFF00FF00, 0xFF0000FF, 0,            // top row
                                     0xFFFF0000, 0xFFFF0000, 0, 0, 0, 0}),             // bottom
              d.pixels);

    // RLE4: a run alternates nibbles; a literal of three nibbles takes two padded bytes.
    Bytes rle4 = {5, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1};
    d = Decode(MakeBMP(5, 2, 4, 2, Palette(colors), rle4, 4));
    ASSERT_TRUE(d.ok);
    // The run 5, 0x12 gives 1, 2, 1, 2, 1 on the bottom row. After the end of line, 0x32 0x10
    // gives 3, 2, 1 and an unused nibble on the top row.
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0, 0,
                                     0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00, 0xFFFF0000}),
              d.pixels);

    // Data that ends before the bitmap does fails; runs past the row are clipped.
    EXPECT_FALSE(Decode(MakeBMP(6, 2, 8, 1, Palette(colors), {2, 1, 0, 0, 200, 3}, 4)).ok);
    // The run of 200 is cut to the two pixels of the row. The end of line then moves past the last
    // row, which completes the bitmap without an end marker.
    d = Decode(MakeBMP(2, 1, 8, 1, Palette(colors), {200, 3, 0, 0}, 4));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF}), d.pixels);
}

TEST(BMPLoader, TheDataOffsetStepsOverAGapAndIsIgnoredWhenItPointsBack) {
    Bytes palette = Palette({0x0000FF, 0xFF0000});
    Bytes gap(10, 0x01); // index 1 throughout, if taken for pixels
    Bytes with_gap = palette;
    with_gap.insert(with_gap.end(), gap.begin(), gap.end());
    // The offset becomes 54 + 8 + 10 = 72. Index 0 is blue and index 1 red, so a loader that read
    // the gap as pixels would give red.
    Bytes b = MakeBMP(2, 1, 8, 0, with_gap, {0, 0, 0, 0}, 2);
    Decoded d = Decode(b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF}), d.pixels);

    // An offset into the headers, or past the end, is not followed: the pixels come next.
    for (uint32_t offset : {0u, 20u, 4000u}) {
        Bytes c = MakeBMP(2, 1, 8, 0, palette, {1, 0, 0, 0}, 2);
        // The file is 66 bytes long with its pixels at 62, so 0 and 20 point into the headers and
        // 4000 past the end.
        Put32(c, 10, offset);
        d = Decode(c);
        ASSERT_TRUE(d.ok) << offset;
        EXPECT_EQ((std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF}), d.pixels) << offset;
    }
}

TEST(BMPLoader, TheReservedWordsAreTheHotSpot) {
    Bytes b = MakeBMP(1, 1, 24, 0, {}, {1, 2, 3, 0});
    Put16(b, 6, 7);
    // 300 needs both bytes of the word and lies far outside the 1 by 1 bitmap: the hot spot is
    // handed on as read, not held to the bitmap's size.
    Put16(b, 8, 300);
    Decoded d = Decode(b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(7u, d.xhot);
    EXPECT_EQ(300u, d.yhot);
    EXPECT_EQ((std::vector<uint32_t>{0xFF030201}), d.pixels);
}

TEST(BMPLoader, ACoreHeaderHeightIsUnsignedAndNeverTopDown) {
    // 0xFFF6 is 65526 rows, not 10 top-down ones: the header reads, the rows are missing.
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0xF6, 0xFF, 1, 0, 24, 0};
    // One row is present: three bytes of pixel and one of padding.
    b.insert(b.end(), {1, 2, 3, 0});
    Decoded d = Decode(b);
    EXPECT_TRUE(d.header);
    EXPECT_EQ(65526u, d.height);
    EXPECT_FALSE(d.ok);
}

TEST(BMPLoader, ADIBStepsOverTheColourTableOfADeepBitmap) {
    // A 24-bit DIB with two colours used: eight table bytes stand before the pixels.
    Bytes b = MakeBMP(1, 1, 24, 0, Palette({0x111111, 0x222222}), {0x30, 0x20, 0x10, 0}, 2);
    // Dropping the first 14 bytes removes the file header and with it the data offset, so the
    // loader has to work out the length of the colour table from the colours used. The hot spot
    // goes too and reads as 0.
    Decoded d = Decode(Bytes(b.begin() + 14, b.end()), true);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFF102030}), d.pixels);
    EXPECT_EQ(0u, d.xhot);
}

// ---------------------------------------------------------------------------------------
// Damaged and hostile bytes.

TEST(BMPLoader, HeadersItDoesNotAcceptFail) {
    struct Case {
        const char *what;
        int32_t width, height;
        uint32_t bits, compression, colors_used;
        uint32_t header_size, planes;
    };
    const Case cases[] = {
        {"3 bits", 4, 4, 3, 0, 0, 40, 1},
        {"0 bits", 4, 4, 0, 0, 0, 40, 1},
        {"64 bits", 4, 4, 64, 0, 0, 40, 1},
        {"RLE8 of 4 bits", 4, 4, 4, 1, 0, 40, 1},
        {"RLE4 of 8 bits", 4, 4, 8, 2, 0, 40, 1},
        {"bit fields of 24 bits", 4, 4, 24, 3, 0, 40, 1},
        {"bit fields of 8 bits", 4, 4, 8, 3, 0, 40, 1},
        {"compression 4", 4, 4, 24, 4, 0, 40, 1},
        {"257 colours", 4, 4, 8, 0, 257, 40, 1},
        {"width 0", 0, 4, 24, 0, 0, 40, 1},
        {"width -1", -1, 4, 24, 0, 0, 40, 1},
        {"height 0", 4, 0, 24, 0, 0, 40, 1},
        {"height -2^31", 4, INT32_MIN, 24, 0, 0, 40, 1},
        {"header of 64 bytes", 4, 4, 24, 0, 0, 64, 1},
        {"header of 0 bytes", 4, 4, 24, 0, 0, 0, 1},
        {"2 planes", 4, 4, 24, 0, 0, 40, 2},
    };
    for (const Case &c : cases) {
        // The 2048 extra bytes and 4096 pixel bytes are more than a 4 by 4 bitmap or a table of
        // 257 entries (1028 bytes) needs, so it is the header that gets refused and not a lack of
        // data.
        Bytes b = MakeBMP(c.width, c.height, c.bits, c.compression, Bytes(2048, 0), Bytes(4096, 0), c.colors_used);
        // MakeBMP fixes the header size at 40 and the planes at 1, so the cases that vary them are
        // patched in afterwards.
        Put32(b, 14, c.header_size);
        Put16(b, 26, c.planes);
        Decoded d = Decode(b);
        EXPECT_FALSE(d.header) << c.what;
        EXPECT_FALSE(d.ok) << c.what;
    }
}

TEST(BMPLoader, EveryTruncationFailsAndLeavesTheByteOrderSwitchAlone) {
    // The files carry no spare bytes, so losing the last one already matters. In the first, three
    // 8-bit pixels pad to four bytes and two rows take exactly 8; its last byte is padding and is
    // still required.
    std::vector<Bytes> files = {
        MakeBMP(3, 2, 8, 0, Palette({1, 2, 3}), Bytes(8, 1), 3),
        MakeBMP(3, 2, 8, 1, Palette({1, 2, 3}), {3, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}, 3),
        MakeBMP(2, 2, 16, 3, Bytes(12, 0xFF), Bytes(8, 7)),
    };
    for (bool swap : {false, true}) {
        // The loader has to read little-endian data under either setting of this global and leave
        // it as found, on the failing paths as well, since other stream readers share it.
        QKStreamSwapBytes = swap;
        for (const Bytes &file : files) {
            ASSERT_TRUE(Decode(file).ok);
            for (size_t n = 0; n < file.size(); n++) {
                EXPECT_FALSE(Decode(Bytes(file.begin(), file.begin() + long(n))).ok) << n;
                EXPECT_EQ(swap, QKStreamSwapBytes);
            }
        }
    }
    // Other tests in the same process expect the switch to be off.
    QKStreamSwapBytes = false;
}

TEST(BMPLoader, HugeDimensionsFailBeforeAllocating) {
    // Rows that the stream cannot hold are refused before their bitmap is made; the
    // sanitiser would report an allocation of this size.
    EXPECT_FALSE(Decode(MakeBMP(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, {}, Bytes(16, 0))).ok);
    // A row is 30000 * 3 = 90000 bytes, and 30000 rows make 2.7e9, which still fits 32 unsigned
    // bits. It is the comparison with the 16 bytes present that has to stop this one, using the
    // height without its sign.
    EXPECT_FALSE(Decode(MakeBMP(30000, -30000, 24, 0, {}, Bytes(16, 0))).ok);
    // A run-length bitmap of 2^31 x 2 pixels cannot be had (its size does not fit 32 bits).
    EXPECT_FALSE(Decode(MakeBMP(0x7FFFFFFF, 2, 8, 1, Palette({1}), {0, 1}, 1)).ok);
}

TEST(BMPLoader, FailingAllocationsFailTheLoad) {
    const Bytes files[] = {
        ReadFile(FixturePath("rle8.bmp")),
        ReadFile(FixturePath("bitfields32_v124.bmp")),
        ReadFile(FixturePath("indexed4.bmp")),
    };
    for (const Bytes &file : files) {
        // A missing fixture reads as an empty vector, which would fail to load for the wrong
        // reason.
        ASSERT_FALSE(file.empty());
        QKImageFrame *frames = nullptr;
        uint32_t count = 0;
        // The first function starts from nothing in each run and closes its own loader and stream,
        // so only the frames of a successful load are left for the second to free.
        EachAllocationFailing(
            "BMP load",
            [&] {
                QKFileHandle *stream = QKSystemOpenMemoryFile(file.data(), uint32_t(file.size()));
                if (stream == nullptr)
                    return false;
                QKImageLoader *loader = nullptr;
                bool ok = QKBMPImageLoaderCreate(stream, loader) && loader->takeFrames(frames, count);
                // The loader may still be null when its creation failed, and deleting null does
                // nothing.
                delete loader;
                stream->close();
                return ok;
            },
            [&] { QKImageFrameListDestroy(frames, count); });
    }
}

// ---------------------------------------------------------------------------------------
// The writer.

Bytes Export(const QKImageBitmap *bitmap, uint32_t *r_written = nullptr) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    EXPECT_TRUE(QKImageExportBMP(bitmap, stream, written));
    void *bytes = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(stream->takeBuffer(bytes, length));
    // The buffer taken from the stream has to be freed by the taker, so its bytes are copied
    // before it is deallocated. Its length must agree with the count that the writer reported.
    Bytes out(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + length);
    QKMemoryDeallocate(bytes);
    stream->close();
    EXPECT_EQ(out.size(), written);
    if (r_written != nullptr)
        *r_written = written;
    return out;
}

// Puts the value together byte by byte, so it does not depend on the host's byte order. Callers
// mask the result with 0xFFFF for 16-bit fields, which means the four bytes must exist even then.
uint32_t Get32(const Bytes &b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// n distinct opaque colours over width x height pixels, repeating.
std::vector<uint32_t> Colours(uint32_t n, uint32_t count) {
    std::vector<uint32_t> out;
    // The factor is odd, so its products differ within 24 bits and the colours stay distinct:
    // 0x000000, 0x010307, 0x02060E and so on. Fewer than n colours appear when count is below n.
    for (uint32_t i = 0; i < count; i++)
        out.push_back(0xFF000000u | ((i % n) * 0x010307u & 0xFFFFFF));
    return out;
}

TEST(BMPWriter, ColourCountsChooseTheDepthAndPalette) {
    struct Case {
        uint32_t colors;
        uint32_t bits;
        uint32_t entries;
    };
    // The pairs sit on both sides of the limits 2, 16 and 256. The palette holds just the colours
    // used, for example 3 entries at 4 bits and not 16, and above 256 there is none.
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 4, 3}, {16, 4, 16}, {17, 8, 17}, {256, 8, 256}, {257, 24, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colors);
        // 19 * 15 = 285 pixels, enough for the 257 colours of the last case to appear.
        uint32_t width = 19, height = 15;
        QKImageBitmap *bitmap = MakeBitmap(width, height, Colours(c.colors, width * height));
        Bytes file = Export(bitmap);
        // Rows are rounded up to four bytes. At 4 bits, (76 + 31) >> 3 = 13, which masks down to
        // 12 for the 10 bytes needed; at 24 bits, 57 bytes become 60.
        uint32_t row = ((width * c.bits + 31) >> 3) & ~3u;
        ASSERT_EQ(54 + c.entries * 4 + row * height, file.size());
        EXPECT_EQ('B', file[0]);
        EXPECT_EQ('M', file[1]);
        EXPECT_EQ(file.size(), Get32(file, 2));
        EXPECT_EQ(0u, Get32(file, 6));
        EXPECT_EQ(54 + c.entries * 4, Get32(file, 10));
        EXPECT_EQ(40u, Get32(file, 14));
        EXPECT_EQ(c.bits, Get32(file, 28) & 0xFFFF);
        EXPECT_EQ(1u, Get32(file, 26) & 0xFFFF);
        EXPECT_EQ(0u, Get32(file, 30));
        EXPECT_EQ(row * height, Get32(file, 34));
        EXPECT_EQ(c.entries, Get32(file, 46));
        Decoded d = Decode(file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(Pixels(bitmap), d.pixels);
        // Without its file header the same bytes are a packed DIB.
        d = Decode(Bytes(file.begin() + 14, file.end()), true);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(Pixels(bitmap), d.pixels);
        QKImageBitmapDestroy(bitmap);
    }
}

TEST(BMPWriter, AThreeColourBitmapHasFourBitsAndDataOffset66) {
    QKImageBitmap *bitmap = MakeBitmap(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    uint32_t written = 0;
    Bytes file = Export(bitmap, &written);
    // 54 + 3 * 4 = 66. The row of three 4-bit indexes takes two bytes and is padded to four, which
    // makes 70 bytes in all.
    EXPECT_EQ(66u, Get32(file, 10));
    EXPECT_EQ(4u, Get32(file, 28) & 0xFFFF);
    EXPECT_EQ(3u, Get32(file, 46));
    EXPECT_EQ(70u, written);
    // The palette in order of appearance, then one row: indexes 0, 1, 2 packed high first.
    EXPECT_EQ((Bytes{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0x01, 0x20, 0, 0}),
              Bytes(file.begin() + 54, file.end()));
    QKImageBitmapDestroy(bitmap);
}

TEST(BMPWriter, TransparencyIsLostToTheWhiteEntryAndPartialAlphaToTwentyFourBits) {
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0x00000000, 0xFF102030});
    Decoded d = Decode(Export(bitmap));
    ASSERT_TRUE(d.ok);
    // A fully transparent pixel does not force 24 bits: it is stored as a white palette entry and
    // reads back as opaque white.
    EXPECT_EQ((std::vector<uint32_t>{0xFFFFFFFF, 0xFF102030}), d.pixels);
    QKImageBitmapDestroy(bitmap);

    bitmap = MakeBitmap(2, 1, {0x80102030, 0xFF405060});
    Bytes file = Export(bitmap);
    // Two colours would fit one bit, but partial alpha rules out the palette. The alpha is then
    // dropped and the colour kept as it is, without blending.
    EXPECT_EQ(24u, Get32(file, 28) & 0xFFFF);
    d = Decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFF102030, 0xFF405060}), d.pixels);
    QKImageBitmapDestroy(bitmap);
}

#ifndef _WIN32
TEST(BMPWriter, PILReadsWhatItWrites) {
    struct Case {
        const char *name;
        uint32_t colors;
    };
    for (const Case &c : {Case{"two", 2}, Case{"twelve", 12}, Case{"ninety", 90}, Case{"many", 5000}}) {
        SCOPED_TRACE(c.name);
        // 37 pixels leave a row that needs padding at each depth used here: 5, 19, 37 and 111
        // bytes become 8, 20, 40 and 112. The 851 pixels hold more than 256 colours in the last
        // case, so it is written with 24 bits.
        uint32_t width = 37, height = 23;
        QKImageBitmap *bitmap = MakeBitmap(width, height, Colours(c.colors, width * height));
        Bytes file = Export(bitmap);
        // The process id keeps test runs that go on at the same time from sharing files.
        std::string base = QKTestTempDir() + "/qk_bmp_writer_" + c.name + "_" + std::to_string(getpid());
        {
            // The block closes the file, and so flushes it, before Python opens it.
            std::ofstream out(base + ".bmp", std::ios::binary);
            out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
        }
        std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\" " +
                              base + ".bmp " + base + ".rgba";
        ASSERT_EQ(0, std::system(command.c_str()));
        EXPECT_EQ(Pixels(bitmap), PixelsFromRGBA(ReadFile(base + ".rgba")));
        std::remove((base + ".bmp").c_str());
        std::remove((base + ".rgba").c_str());
        QKImageBitmapDestroy(bitmap);
    }
}
#endif

// A growable memory stream whose writes fail once a number of bytes have gone through.
class FailingStream : public QKMemoryFileHandle {
public:
    explicit FailingStream(uint32_t allowed) : m_allowed(allowed) {}
    bool write(const void *bytes, uint32_t length) override {
        // A write that exceeds what is left fails whole and uses up nothing, so a shorter one
        // after it can still succeed. An export that ignored one failed result could therefore
        // appear to work.
        if (length > m_allowed)
            return false;
        m_allowed -= length;
        return QKMemoryFileHandle::write(bytes, length);
    }

private:
    uint32_t m_allowed;
};

TEST(BMPWriter, AFailingStreamFailsTheExport) {
    for (uint32_t colors : {3u, 300u}) {
        QKImageBitmap *bitmap = MakeBitmap(9, 4, Colours(colors, 36));
        // A good export gives the full size, so the loop covers each budget that is at least one
        // byte short, from the first header write to the end of the pixels.
        uint32_t size = uint32_t(Export(bitmap).size());
        for (uint32_t allowed = 0; allowed < size; allowed++) {
            FailingStream *stream = new FailingStream(allowed);
            uint32_t written = 12345;
            EXPECT_FALSE(QKImageExportBMP(bitmap, stream, written)) << allowed;
            // The count is set on success alone; a failed export leaves the caller's value.
            EXPECT_EQ(12345u, written);
            // The stream remains the caller's to close after a failed export, just as after a good
            // one in Export.
            stream->close();
        }
        QKImageBitmapDestroy(bitmap);
    }
}

TEST(BMPWriter, FailingAllocationsFailTheExport) {
    for (uint32_t colors : {3u, 300u}) {
        QKImageBitmap *bitmap = MakeBitmap(9, 4, Colours(colors, 36));
        QKFileHandle *stream = nullptr;
        EachAllocationFailing(
            "BMP export",
            [&] {
                stream = QKSystemOpenWritableMemoryFile();
                uint32_t written = 0;
                bool ok = stream != nullptr && QKImageExportBMP(bitmap, stream, written);
                // A failed run closes its stream here, because the clean-up function below runs
                // for successful ones only. The stream can be null when opening it was the
                // allocation that failed.
                if (stream != nullptr && !ok)
                    stream->close();
                return ok;
            },
            [&] { stream->close(); });
        QKErrorFetch();
        QKImageBitmapDestroy(bitmap);
    }
}

} // namespace
