// The GIF loader against PIL's decoding of the same files (make_gif.py), and against a model
// of the composition rule where PIL composes otherwise (disposal 0 leaves holes under
// transparent pixels; an image off the screen is not drawn); the writers' bytes, their
// read-back by the loader and (on host) by PIL, failing streams and failing allocations.
#include "images/formats/image_gif.h"

#include "images/bitmap_test_support.h"
#include "foundation/foundation.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "stacks/failing_file_handle.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string FixturePath(const std::string &name) {
    const char *d = std::getenv("QK_IMAGE_FIXTURES");
    return std::string(d != nullptr ? d : "tests/images/fixtures") + "/gif/" + name;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Expected {
    uint32_t width = 0, height = 0, count = 0;
    std::vector<uint32_t> durations;
    std::vector<std::vector<uint32_t>> frames; // 0xAARRGGBB
};

// The frames of <name>.<i>.<suffix> as pixels, with the geometry and durations of <name>.expect.
bool ReadExpected(const std::string &name, const char *suffix, Expected &r_expected) {
    std::ifstream in(FixturePath(name + ".expect"));
    if (!(in >> r_expected.width >> r_expected.height >> r_expected.count))
        return false;
    r_expected.durations.resize(r_expected.count);
    for (uint32_t &d : r_expected.durations)
        in >> d;
    for (uint32_t i = 0; i < r_expected.count; i++) {
        std::string bytes = ReadFile(FixturePath(name + "." + std::to_string(i) + "." + suffix));
        if (bytes.size() != size_t(r_expected.width) * r_expected.height * 4)
            return false;
        std::vector<uint32_t> pixels;
        for (size_t p = 0; p < bytes.size(); p += 4) {
            auto b = [&](size_t k) { return uint32_t(uint8_t(bytes[p + k])); };
            pixels.push_back(b(3) << 24 | b(0) << 16 | b(1) << 8 | b(2));
        }
        r_expected.frames.push_back(pixels);
    }
    return true;
}

// A loaded file: its geometry and frames, or the load's failure.
struct Loaded {
    bool header = false, frames_ok = false;
    uint32_t width = 0, height = 0, count = 0;
    std::vector<uint32_t> durations;
    std::vector<std::vector<uint32_t>> frames;
};

Loaded Load(const std::string &bytes) {
    Loaded out;
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    EXPECT_TRUE(QKGIFImageLoaderCreate(stream, loader));
    EXPECT_EQ(kQKImageFormatGIF, loader->getFormat());
    out.header = loader->getGeometry(out.width, out.height);
    QKImageFrame *frames = nullptr;
    if (out.header && loader->takeFrames(frames, out.count)) {
        out.frames_ok = true;
        for (uint32_t i = 0; i < out.count; i++) {
            out.durations.push_back(frames[i].duration);
            out.frames.push_back(Pixels(frames[i].bitmap));
            EXPECT_EQ(1.0f, frames[i].x_scale);
            EXPECT_EQ(1.0f, frames[i].y_scale);
            bool has_alpha = false;
            bool transparent = QKImageBitmapGetTransparency(frames[i].bitmap, has_alpha);
            bool any_clear = false;
            for (uint32_t p : out.frames.back())
                any_clear = any_clear || p >> 24 != 255;
            EXPECT_EQ(any_clear, transparent) << "frame " << i << "'s flags";
        }
        QKImageFrameListDestroy(frames, out.count);
    }
    delete loader;
    QKSystemCloseFile(stream);
    return out;
}

std::string Hex(uint32_t pixel) {
    char text[16];
    snprintf(text, sizeof text, "%08x", pixel);
    return text;
}

// PIL gives a transparent pixel its palette colour, the loader transparent black: alpha is
// compared everywhere, colour where the pixel is not transparent.
void ExpectFramesMatch(const std::string &name, const Expected &expected, const Loaded &loaded, bool exact) {
    ASSERT_TRUE(loaded.frames_ok) << name;
    EXPECT_EQ(expected.width, loaded.width) << name;
    EXPECT_EQ(expected.height, loaded.height) << name;
    ASSERT_EQ(expected.count, loaded.count) << name;
    EXPECT_EQ(expected.durations, loaded.durations) << name;
    for (uint32_t i = 0; i < expected.count; i++) {
        for (size_t p = 0; p < expected.frames[i].size(); p++) {
            uint32_t want = expected.frames[i][p], got = loaded.frames[i][p];
            if (!exact && want >> 24 == 0)
                want = 0;
            ASSERT_EQ(Hex(want), Hex(got)) << name << " frame " << i << " pixel " << p % expected.width << ","
                                           << p / expected.width;
        }
    }
}

TEST(GIFLoader, FramesMatchPIL) {
    for (const char *name : {"still", "interlaced", "local", "transparent", "anim_d1", "anim_d2", "anim_d3", "pil",
                             "magick"}) {
        Expected expected;
        ASSERT_TRUE(ReadExpected(name, "rgba", expected)) << name;
        ExpectFramesMatch(name, expected, Load(ReadFile(FixturePath(std::string(name) + ".gif"))), false);
    }
}

// Disposal 0 clears the keep-under-transparent flag, so a later image's transparent pixels
// are transparent black on the canvas; an image outside the screen draws nothing, and its
// disposal 2 or 3 clears and restores nothing; indexes past the colour map (or without one)
// are transparent black.
TEST(GIFLoader, FramesMatchTheCompositionModel) {
    for (const char *name : {"anim_d0", "outside", "edges", "nomap"}) {
        Expected expected;
        ASSERT_TRUE(ReadExpected(name, "model", expected)) << name;
        Loaded loaded = Load(ReadFile(FixturePath(std::string(name) + ".gif")));
        ExpectFramesMatch(name, expected, loaded, true);
    }
    // The model is no copy of PIL there: PIL keeps the first frame under the holes.
    Expected model, pil;
    ASSERT_TRUE(ReadExpected("anim_d0", "model", model));
    ASSERT_TRUE(ReadExpected("anim_d0", "rgba", pil));
    EXPECT_NE(model.frames[1], pil.frames[1]);
    // The image that sticks out repeats the canvas before it.
    Loaded outside = Load(ReadFile(FixturePath("outside.gif")));
    ASSERT_EQ(3u, outside.count);
    EXPECT_EQ(outside.frames[1], outside.frames[2]);
    EXPECT_NE(outside.frames[0], outside.frames[1]);
}

TEST(GIFLoader, DelaysAreHundredthsOfASecond) {
    Loaded loaded = Load(ReadFile(FixturePath("anim_d1.gif")));
    ASSERT_EQ(3u, loaded.count);
    EXPECT_EQ((std::vector<uint32_t>{50, 100, 30}), loaded.durations); // delays 5, 10 and 3
}

TEST(GIFLoader, TheFrameCountReadsEveryFrame) {
    std::string bytes = ReadFile(FixturePath("anim_d3.gif"));
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    ASSERT_TRUE(QKGIFImageLoaderCreate(stream, loader));
    EXPECT_EQ(4u, loader->getFrameCount());
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(loader->takeFrames(frames, count));
    EXPECT_EQ(4u, count);
    QKImageFrameListDestroy(frames, count);
    // Taking the frames does not change how many the file has.
    EXPECT_EQ(4u, loader->getFrameCount());
    uint32_t x = 9, y = 9;
    ASSERT_TRUE(loader->getHotSpot(x, y));
    EXPECT_EQ(0u, x);
    EXPECT_EQ(0u, y);
    QKStringRef name = nullptr;
    ASSERT_TRUE(loader->getName(name));
    EXPECT_EQ(0u, QKStringGetLength(name));
    QKValueRelease(name);
    delete loader;
    // The stream is still the caller's.
    EXPECT_TRUE(QKSystemSeekSet(stream, 0) == kQKSystemStreamOk);
    QKSystemCloseFile(stream);
}

// A GIF of the given screen, global map and blocks after it, ending with the trailer.
std::string Gif(uint16_t width, uint16_t height, const std::string &blocks) {
    std::string out = "GIF89a";
    out += char(width & 0xff);
    out += char(width >> 8);
    out += char(height & 0xff);
    out += char(height >> 8);
    out += std::string("\x80\x00\x00" "\x00\x00\x00" "\xff\xff\xff", 9); // two colours
    return out + blocks + ";";
}

// A 2 x 2 image at (x, y) of the given LZW data (after the code size 2).
std::string Image2x2(uint16_t x, uint16_t y, const std::string &data = std::string("\x03\x44\x02\x05\x00", 5)) {
    std::string out = ",";
    for (uint16_t v : {x, y, uint16_t(2), uint16_t(2)}) {
        out += char(v & 0xff);
        out += char(v >> 8);
    }
    out += char(0); // no local map, not interlaced
    out += char(2);
    return out + data;
}

TEST(GIFLoader, DamagedOrHostileFilesFailKeepingNothing) {
    std::string good = Gif(3, 2, Image2x2(1, 0));
    Loaded loaded = Load(good);
    ASSERT_TRUE(loaded.frames_ok);
    EXPECT_EQ((std::vector<uint32_t>{0, 0xff000000, 0xffffffff, 0, 0xffffffff, 0xff000000}), loaded.frames[0]);

    struct Case {
        const char *what;
        std::string bytes;
        bool header;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"not a GIF", "GIF8", false},
        {"a screen without pixels", Gif(0, 5, Image2x2(0, 0)), false},
        {"no image at all", Gif(3, 2, ""), true},
        // Clear, then code 7 while the table's next entry is 6.
        {"a code the table does not hold", Gif(3, 2, Image2x2(0, 0, std::string("\x02\x7c\x01\x00", 4))), true},
        // Clear and one index, then the end of the data.
        {"data that ends before the pixels", Gif(3, 2, Image2x2(0, 0, std::string("\x01\x04\x00", 3))), true},
        {"an unknown block", Gif(3, 2, std::string("\x07", 1) + Image2x2(0, 0)), true},
    };
    for (const Case &c : cases) {
        Loaded l = Load(c.bytes);
        EXPECT_EQ(c.header, l.header) << c.what;
        EXPECT_FALSE(l.frames_ok) << c.what;
    }
    // Every file cut short fails, the trailer's byte included.
    std::string animation = ReadFile(FixturePath("anim_d3.gif"));
    ASSERT_TRUE(Load(animation).frames_ok);
    for (size_t n = 0; n < animation.size(); n++)
        EXPECT_FALSE(Load(animation.substr(0, n)).frames_ok) << n << " bytes";
}

TEST(GIFLoader, EachAllocationFailing) {
    std::string bytes = ReadFile(FixturePath("anim_d3.gif"));
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    EachAllocationFailing(
        "load",
        [&] {
            QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
            QKImageLoader *loader = nullptr;
            bool ok = stream != nullptr && QKGIFImageLoaderCreate(stream, loader) && loader->takeFrames(frames, count);
            delete loader;
            QKSystemCloseFile(stream);
            return ok;
        },
        [&] { QKImageFrameListDestroy(frames, count); });
}

// ---------------------------------------------------------------- writers

QKImageIndexedBitmap *Indexed(uint32_t width, uint32_t height, const std::vector<uint32_t> &colors,
                              const std::vector<uint8_t> &indexes, uint32_t transparent) {
    QKImageIndexedBitmap *indexed = nullptr;
    EXPECT_TRUE(QKImageIndexedBitmapCreate(width, height, indexed));
    for (uint32_t k = 0; k < colors.size(); k++) {
        QKColor &c = indexed->colors[k];
        c.pixel = 0xff000000u | colors[k];
        c.red = uint16_t((colors[k] >> 16 & 0xff) * 257);
        c.green = uint16_t((colors[k] >> 8 & 0xff) * 257);
        c.blue = uint16_t((colors[k] & 0xff) * 257);
    }
    indexed->colors_used = uint32_t(colors.size());
    indexed->transparent_index = transparent;
    std::copy(indexes.begin(), indexes.end(), indexed->pixels);
    return indexed;
}

// The export's bytes, or "" when it failed.
std::string ExportIndexed(const QKImageIndexedBitmap *indexed) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    bool ok = QKImageExportGIFIndexed(indexed, stream, written);
    void *bytes = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count));
    std::string out(static_cast<const char *>(bytes), count);
    QKMemoryDeallocate(bytes);
    if (!ok)
        return "";
    EXPECT_EQ(count, written);
    return out;
}

std::string Export(const QKImageBitmap *bitmap, bool dither) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    bool ok = QKImageExportGIF(bitmap, stream, dither, written);
    void *bytes = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(0u, QKSystemCloseMemoryFileTakingBuffer(stream, bytes, count));
    std::string out(static_cast<const char *>(bytes), count);
    QKMemoryDeallocate(bytes);
    if (!ok)
        return "";
    EXPECT_EQ(count, written);
    return out;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

TEST(GIFWriter, TheColourTableHoldsThePowerOfTwoAboveTheColoursUsed) {
    struct Case {
        std::vector<uint32_t> colors;
        uint8_t packed; // colour map, resolution and size fields of the screen descriptor
        std::string table;
    };
    const Case cases[] = {
        {{0x102030}, 0x80, Bytes({0x10, 0x20, 0x30, 0, 0, 0})},
        {{0x102030, 0xa0b0c0}, 0x80, Bytes({0x10, 0x20, 0x30, 0xa0, 0xb0, 0xc0})},
        {{0x102030, 0xa0b0c0, 0xffeedd}, 0x91,
         Bytes({0x10, 0x20, 0x30, 0xa0, 0xb0, 0xc0, 0xff, 0xee, 0xdd, 0, 0, 0})},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> indexes(6);
        for (size_t i = 0; i < indexes.size(); i++)
            indexes[i] = uint8_t(i % c.colors.size());
        QKImageIndexedBitmap *indexed = Indexed(3, 2, c.colors, indexes, kQKImageIndexedNoTransparentIndex);
        std::string file = ExportIndexed(indexed);
        ASSERT_GT(file.size(), 13 + c.table.size()) << c.colors.size();
        // No transparency: the 87a form and no extension.
        EXPECT_EQ(Bytes({'G', 'I', 'F', '8', '7', 'a', 3, 0, 2, 0, c.packed, 0, 0}), file.substr(0, 13));
        EXPECT_EQ(c.table, file.substr(13, c.table.size()));
        EXPECT_EQ(',', file[13 + c.table.size()]);
        EXPECT_EQ(';', file.back());
        Loaded loaded = Load(file);
        ASSERT_TRUE(loaded.frames_ok);
        ASSERT_EQ(1u, loaded.count);
        for (size_t i = 0; i < indexes.size(); i++)
            EXPECT_EQ(Hex(0xff000000u | c.colors[indexes[i]]), Hex(loaded.frames[0][i]));
        QKImageIndexedBitmapDestroy(indexed);
    }
}

TEST(GIFWriter, ATransparentIndexWritesAControlExtensionAndAWhiteEntry) {
    QKImageIndexedBitmap *indexed =
        Indexed(4, 1, {0x112233, 0x445566, 0x778899}, {0, 2, 1, 2}, 2); // entry 2 transparent
    std::string file = ExportIndexed(indexed);
    QKImageIndexedBitmapDestroy(indexed);
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ("GIF89a", file.substr(0, 6));
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xff, 0xff, 0xff, 0, 0, 0}), file.substr(13, 12));
    EXPECT_EQ(Bytes({0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x02, 0x00}), file.substr(25, 8));
    EXPECT_EQ(',', file[33]);
    Loaded loaded = Load(file);
    ASSERT_TRUE(loaded.frames_ok);
    EXPECT_EQ((std::vector<uint32_t>{0xff112233, 0, 0xff445566, 0}), loaded.frames[0]);
}

TEST(GIFWriter, BitmapsGoThroughThePaletteConversionWithTheDitherFlag) {
    // Exact: 200 colours and transparent pixels come back as they were.
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 20 * 12; i++)
        pixels.push_back(i % 37 == 5 ? 0 : 0xff000000u | (i % 200) * 0x010305);
    QKImageBitmap *bitmap = MakeBitmap(20, 12, pixels);
    Loaded loaded = Load(Export(bitmap, false));
    ASSERT_TRUE(loaded.frames_ok);
    EXPECT_EQ(pixels, loaded.frames[0]);
    QKImageBitmapDestroy(bitmap);

    // More than 256 colours map onto the display palette, dithered or not as asked.
    pixels.clear();
    for (uint32_t y = 0; y < 16; y++)
        for (uint32_t x = 0; x < 24; x++)
            pixels.push_back(0xff000000u | (x * 11) << 16 | (y * 15) << 8 | ((x + y) * 6));
    bitmap = MakeBitmap(24, 16, pixels);
    std::vector<uint32_t> mapped[2];
    for (bool dither : {false, true}) {
        QKImageIndexedBitmap *indexed = nullptr;
        ASSERT_TRUE(QKImageBitmapToIndexed(bitmap, dither, indexed));
        QKImageBitmap *expected = nullptr;
        ASSERT_TRUE(QKImageIndexedBitmapToBitmap(indexed, expected));
        mapped[dither] = Pixels(expected);
        QKImageBitmapDestroy(expected);
        QKImageIndexedBitmapDestroy(indexed);
        Loaded l = Load(Export(bitmap, dither));
        ASSERT_TRUE(l.frames_ok);
        EXPECT_EQ(mapped[dither], l.frames[0]) << "dither " << dither;
    }
    EXPECT_NE(mapped[0], mapped[1]);
    QKImageBitmapDestroy(bitmap);
}

TEST(GIFWriter, SizesTheFormatCannotHoldFail) {
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{65536, 1}, {1, 65536}}) {
        QKImageIndexedBitmap *indexed = nullptr;
        ASSERT_TRUE(QKImageIndexedBitmapCreate(w, h, indexed));
        indexed->colors_used = 2;
        EXPECT_EQ("", ExportIndexed(indexed)) << w << " x " << h;
        QKImageIndexedBitmapDestroy(indexed);
    }
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageIndexedBitmapCreate(65535, 1, indexed));
    indexed->colors_used = 2;
    Loaded loaded = Load(ExportIndexed(indexed));
    ASSERT_TRUE(loaded.frames_ok);
    EXPECT_EQ(65535u, loaded.width);
    QKImageIndexedBitmapDestroy(indexed);
}

// A full disk: each write of a good export failing in turn fails the export, the trailer's
// single byte at the very end included (giflib's close does not look at that write).
TEST(GIFWriter, AFailingStreamFailsTheExport) {
    QKImageIndexedBitmap *indexed = Indexed(5, 3, {0x010203, 0x040506, 0x070809}, std::vector<uint8_t>(15, 1), 0);
    FailingWriteHandle *probe = new FailingWriteHandle(0);
    uint32_t written = 0;
    ASSERT_TRUE(QKImageExportGIFIndexed(indexed, probe, written));
    uint32_t writes = probe->writes();
    EXPECT_EQ(probe->getSize(), written);
    EXPECT_EQ(';', probe->bytes().back());
    probe->close();
    ASSERT_GT(writes, 3u);
    for (uint32_t n = 1; n <= writes; n++) {
        FailingWriteHandle *stream = new FailingWriteHandle(n);
        written = 12345;
        EXPECT_FALSE(QKImageExportGIFIndexed(indexed, stream, written)) << "write " << n << " of " << writes;
        EXPECT_EQ(12345u, written);
        stream->close();
    }
    QKImageIndexedBitmapDestroy(indexed);
}

TEST(GIFWriter, EachAllocationFailing) {
    QKImageIndexedBitmap *indexed = Indexed(8, 5, {0x204060, 0x00ff00}, std::vector<uint8_t>(40, 1), 0);
    QKFileHandle *stream = nullptr;
    EachAllocationFailing(
        "export",
        [&] {
            stream = QKSystemOpenWritableMemoryFile();
            uint32_t written = 0;
            bool ok = stream != nullptr && QKImageExportGIFIndexed(indexed, stream, written);
            if (!ok)
                QKSystemCloseFile(stream);
            return ok;
        },
        [&] { QKSystemCloseFile(stream); });
    QKImageIndexedBitmapDestroy(indexed);
}

#ifndef _WIN32
// PIL reads the writer's files as the loader does (host only: Wine cannot run the host's
// Python). 200 colours in a scattered order fill giflib's code table several times over.
TEST(GIFWriter, PILReadsTheExports) {
    std::vector<uint32_t> pixels;
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 301 * 37; i++) {
        seed = seed * 1103515245u + 12345u;
        uint32_t k = (seed >> 16) % 201;
        pixels.push_back(k == 200 ? 0 : 0xff000000u | (k * 0x0b0d07) % 0xffffff);
    }
    QKImageBitmap *bitmap = MakeBitmap(301, 37, pixels);
    std::string file = Export(bitmap, false);
    QKImageBitmapDestroy(bitmap);
    ASSERT_FALSE(file.empty());
    Loaded loaded = Load(file);
    ASSERT_TRUE(loaded.frames_ok);
    EXPECT_EQ(pixels, loaded.frames[0]);
    std::string path = QKTestTempDir() + "/gif_export_pil.gif";
    std::ofstream(path, std::ios::binary) << file;
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "sys.stdout.write(Image.open(sys.argv[1]).convert('RGBA').tobytes().hex())\" '" +
                          path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    ASSERT_EQ(0, pclose(pipe));
    std::remove(path.c_str());
    ASSERT_EQ(pixels.size() * 8, output.size());
    for (size_t i = 0; i < pixels.size(); i++) {
        uint32_t rgba = uint32_t(std::stoul(output.substr(i * 8, 8), nullptr, 16));
        uint32_t argb = rgba << 24 | rgba >> 8;
        if (pixels[i] == 0)
            EXPECT_EQ(0u, argb >> 24) << i;
        else
            EXPECT_EQ(Hex(pixels[i]), Hex(argb)) << i;
    }
}
#endif

} // namespace
