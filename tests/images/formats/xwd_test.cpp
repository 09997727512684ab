// The X window dump loader: ImageMagick's reading of its own dumps and of the layouts
// written by fixtures/make_xwd.py, a real server's dump (committed), and hostile headers,
// truncations and failing allocations over small dumps built here.
#include "images/formats/image_xwd.h"

#include "images/formats/image_formats.h"
#include "images/image_bitmap.h"
#include "platform/services/file_streams.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../bitmap_test_support.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef QKXWDImageLoader X;

// An unset variable gives a null pointer, and std::string must not be built from one, hence the
// test before the conversion.
std::string FixturePath(const std::string &name) {
    const char *folder = std::getenv("QK_IMAGE_FIXTURES");
    return std::string(folder != nullptr ? folder : "") + "/xwd/" + name;
}

// A file that cannot be opened gives an empty vector and no error, so callers check for emptiness
// or compare sizes. Binary mode keeps the bytes free of newline translation.
Bytes ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes in the order R, G, B, A become 0xAARRGGBB: 10 20 30 FF gives 0xFF102030. The bound is
// written i + 3 < size so that an empty vector cannot underflow; one to three leftover bytes are
// dropped.
std::vector<uint32_t> PixelsFromRGBA(const Bytes &rgba) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return out;
}

std::string Text(QKStringRef s) {
    char *bytes = nullptr;
    uint32_t n = 0;
    if (s == nullptr || !QKStringConvertToUTF8(s, bytes, n))
        return "<none>";
    std::string out(bytes, n);
    QKMemoryDeallocate(bytes);
    return out;
}

// The two flags are independent: header means that geometry and name were both read, ok that the
// frames were taken.
struct Decoded {
    bool header = false;
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::string name;
    std::vector<uint32_t> pixels;
};

// Takes one loader through its whole life and copies out what the tests compare. It returns a
// value, so it uses EXPECT and ADD_FAILURE; the ASSERT macros need a void function.
Decoded Decode(const Bytes &bytes) {
    Decoded d;
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    // Failing to create a loader is a test failure whatever the bytes are, even for the empty
    // prefix that EveryTruncationFails passes. Bad input has to show up later, in getGeometry or
    // takeFrames.
    if (stream == nullptr || !QKXWDImageLoaderCreate(stream, loader)) {
        ADD_FAILURE() << "no loader";
        return d;
    }
    EXPECT_EQ(kQKImageFormatXWD, loader->getFormat());
    QKStringRef name = nullptr;
    d.header = loader->getGeometry(d.width, d.height) && loader->getName(name);
    if (d.header) {
        d.name = Text(name);
        QKValueRelease(name);
        // Both start at 1 so that the zeros expected below prove the loader wrote them.
        uint32_t xhot = 1, yhot = 1;
        EXPECT_TRUE(loader->getHotSpot(xhot, yhot));
        EXPECT_EQ(0u, xhot);
        EXPECT_EQ(0u, yhot);
    }
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    // Tried even when the header was refused, so that a rejected header is also shown to yield no
    // frames.
    if (loader->takeFrames(frames, count)) {
        EXPECT_EQ(1u, count);
        d.ok = true;
        d.pixels = Pixels(frames[0].bitmap);
        QKImageFrameListDestroy(frames, count);
    }
    // The loader goes before the stream it was created on.
    delete loader;
    stream->close();
    return d;
}

// Most significant byte first: 0x01020304 is appended as 01 02 03 04. Header words keep this order
// whatever kByteOrder holds, since that word describes the pixels.
void Append32(Bytes &b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

// Builds a dump in memory. A test changes any member after construction, and bytes() then lays out
// header, name, colour entries and pixels in that order, without checking that they agree, which
// is how malformed dumps are made.
struct Dump {
    uint32_t words[X::kWordCount] = {};
    std::string name = "dump";
    std::vector<uint32_t> colors; // 0xRRGGBB
    Bytes pixels;

    Dump(uint32_t width, uint32_t height, uint32_t bits, uint32_t bytes_per_line) {
        words[X::kFileVersion] = 7;
        words[X::kPixmapFormat] = 2;
        // A 32-bit pixel carries 24 bits of colour; elsewhere the depth equals the pixel size. For
        // 1-bit dumps the depth is also the number of planes, so it has to be 1 here.
        words[X::kPixmapDepth] = bits == 32 ? 24 : bits;
        words[X::kPixmapWidth] = width;
        words[X::kPixmapHeight] = height;
        words[X::kByteOrder] = 1;
        words[X::kBitsPerPixel] = bits;
        words[X::kBytesPerLine] = bytes_per_line;
        words[X::kRedMask] = 0xFF0000;
        words[X::kGreenMask] = 0xFF00;
        words[X::kBlueMask] = 0xFF;
        // The cast comes before the product so that it is computed in size_t instead of 32 bits.
        pixels.assign(size_t(bytes_per_line) * height, 0);
    }

    // Works on a copy of the words, so one Dump can be altered and serialised repeatedly. Zero in
    // the header size or colour count means "work it out": the name "dump" gives 100 + 4 + 1 =
    // 105. A test therefore cannot ask for a literal zero in those two words.
    Bytes bytes() const {
        Bytes out;
        uint32_t w[X::kWordCount];
        std::copy(words, words + X::kWordCount, w);
        if (w[X::kHeaderSize] == 0)
            w[X::kHeaderSize] = uint32_t(100 + name.size() + 1);
        if (w[X::kColorCount] == 0)
            w[X::kColorCount] = uint32_t(colors.size());
        for (uint32_t v : w)
            Append32(out, v);
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        // Each entry takes 12 bytes: 4 for the pixel value, 2 for each channel, then flags and
        // padding. 0x102030 becomes 00 00 00 00 10 5A 20 5A 30 5A 07 00. The pixel value is 0 in
        // each entry, so colours can be found by position alone.
        for (uint32_t c : colors) {
            Append32(out, 0);
            for (int shift = 16; shift >= 0; shift -= 8) {
                out.push_back(uint8_t(c >> shift));
                out.push_back(0x5A); // low bytes of the 16-bit channels are ignored
            }
            out.push_back(7);
            out.push_back(0);
        }
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

TEST(XWDLoader, EveryFixtureDecodesAsImageMagickReadsIt) {
    std::ifstream manifest(FixturePath("manifest.txt"));
    ASSERT_TRUE(manifest.good()) << "fixtures missing: " << FixturePath("manifest.txt");
    std::string line;
    uint32_t seen = 0;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string file, rgba;
        uint32_t width = 0, height = 0, tolerance = 0;
        // A line that does not parse into the five fields is skipped; the count of decoded
        // fixtures keeps a manifest of nothing but such lines from passing.
        if (!(fields >> file >> width >> height >> rgba >> tolerance))
            continue;
        SCOPED_TRACE(file);
        Decoded d = Decode(ReadFile(FixturePath(file)));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(width, d.width);
        EXPECT_EQ(height, d.height);
        std::vector<uint32_t> expected = PixelsFromRGBA(ReadFile(FixturePath(rgba)));
        // Equal sizes must be settled first, as the loop indexes both vectors with the same i.
        ASSERT_EQ(expected.size(), d.pixels.size());
        for (size_t i = 0; i < expected.size(); i++)
            for (int shift = 0; shift < 32; shift += 8) {
                // Channels are compared one at a time because the tolerance applies to each. They
                // are ints so that the difference may be negative.
                int a = int(expected[i] >> shift & 0xFF), b = int(d.pixels[i] >> shift & 0xFF);
                ASSERT_LE(std::abs(a - b), int(tolerance)) << "pixel " << i << " channel " << shift / 8;
            }
        seen++;
    }
    EXPECT_GT(seen, 0u);
}

TEST(XWDLoader, ARealServersDumpKeepsItsColoursAndName) {
    // A 24-bit window of an X server on a little-endian machine: pixels 0x00RRGGBB stored
    // blue, green, red, 0, with a 256-entry colour map before them.
    Bytes file = ReadFile(QKTestDataPath("images/xwd/xlogo.xwd"));
    ASSERT_FALSE(file.empty());
    Decoded d = Decode(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ("xlogo", d.name);
    EXPECT_EQ(48u, d.width);
    EXPECT_EQ(40u, d.height);
    std::vector<uint32_t> expected = PixelsFromRGBA(ReadFile(FixturePath("xlogo.rgba")));
    EXPECT_EQ(expected, d.pixels);
    // The window's background and foreground as its client set them.
    EXPECT_EQ(0xFF3366CCu, d.pixels.front());
    EXPECT_NE(d.pixels.end(), std::find(d.pixels.begin(), d.pixels.end(), 0xFFFFCC00u));
}

TEST(XWDLoader, IndexesPastTheColourMapAreTransparentBlack) {
    Dump dump(4, 1, 8, 4);
    dump.colors = {0x102030, 0x405060};
    // The map has two entries, so 2 and 255 point past it. They decode to 0 with alpha 0, not to
    // opaque black, and the load still succeeds.
    dump.pixels = {0, 1, 2, 255};
    Decoded d = Decode(dump.bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFF102030, 0xFF405060, 0, 0}), d.pixels);

    // 4 bits: the low nibble is the even column.
    Dump nibbles(3, 1, 4, 2);
    nibbles.colors = {0x000001, 0x000002};
    // 0x01 holds index 1 in its low nibble and 0 in its high one, giving the second colour, then
    // the first. The low nibble of 0x0F is 15, past the map.
    nibbles.pixels = {0x01, 0x0F};
    d = Decode(nibbles.bytes());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ((std::vector<uint32_t>{0xFF000002, 0xFF000001, 0}), d.pixels);
}

TEST(XWDLoader, TrueColourPixelsFollowTheMasksAndByteOrder) {
    struct Case {
        const char *what;
        uint32_t bits, order, red, green, blue;
        Bytes pixel;
        uint32_t expected;
    };
    // Channels are aligned to the top of 8 bits without repeating their bits: 5 bits of ones give
    // 0xF8, 6 give 0xFC. Wider ones lose their low bits: 0x3FF80000 under the 10-bit masks has
    // green 0x200, which becomes 0x80. An empty mask gives 0.
    const Case cases[] = {
        {"32 bits, least significant first", 32, 0, 0xFF0000, 0xFF00, 0xFF, {0x30, 0x20, 0x10, 0x00}, 0xFF102030},
        {"32 bits, most significant first", 32, 1, 0xFF0000, 0xFF00, 0xFF, {0x00, 0x10, 0x20, 0x30}, 0xFF102030},
        {"32 bits, swapped masks", 32, 1, 0xFF, 0xFF00, 0xFF0000, {0x00, 0x10, 0x20, 0x30}, 0xFF302010},
        {"24 bits, least significant first", 24, 0, 0xFF0000, 0xFF00, 0xFF, {0x30, 0x20, 0x10}, 0xFF102030},
        {"16 bits, 5-6-5, least significant first", 16, 0, 0xF800, 0x07E0, 0x001F, {0xFF, 0xFF}, 0xFFF8FCF8},
        {"16 bits, 5-6-5, most significant first", 16, 1, 0xF800, 0x07E0, 0x001F, {0xF8, 0x00}, 0xFFF80000},
        {"32 bits, 10-bit channels", 32, 1, 0x3FF00000, 0xFFC00, 0x3FF, {0x3F, 0xF8, 0x00, 0x00}, 0xFFFF8000},
        {"32 bits, no masks", 32, 1, 0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFF000000},
    };
    for (const Case &c : cases) {
        // Two pixels a row; the second is the first's bytes too, at an odd multiple of 3
        // for 24 bits, which 4-byte reading would misplace.
        uint32_t size = c.bits / 8;
        Dump dump(2, 1, c.bits, 2 * size);
        dump.words[X::kByteOrder] = c.order;
        dump.words[X::kRedMask] = c.red;
        dump.words[X::kGreenMask] = c.green;
        dump.words[X::kBlueMask] = c.blue;
        dump.pixels = c.pixel;
        dump.pixels.insert(dump.pixels.end(), c.pixel.begin(), c.pixel.end());
        Decoded d = Decode(dump.bytes());
        ASSERT_TRUE(d.ok) << c.what;
        EXPECT_EQ((std::vector<uint32_t>{c.expected, c.expected}), d.pixels) << c.what;
    }
}

TEST(XWDLoader, OneBitPixelsAreWhiteWhereSetAndEveryPlaneMustBeThere) {
    Dump dump(10, 1, 1, 2);
    // The most significant bit is the leftmost pixel: 0xA0 sets columns 0 and 2, and 0x40 sets
    // column 8 + 1 = 9. The last six bits of the second byte are row padding.
    dump.pixels = {0xA0, 0x40};
    Decoded d = Decode(dump.bytes());
    ASSERT_TRUE(d.ok);
    std::vector<uint32_t> expected(10, 0xFF000000);
    expected[0] = expected[2] = expected[9] = 0xFFFFFFFF;
    EXPECT_EQ(expected, d.pixels);

    // A 1-bit dump of depth 4 holds four planes; with one it fails.
    dump.words[X::kPixmapDepth] = 4;
    EXPECT_FALSE(Decode(dump.bytes()).ok);
    // Four planes of one 2-byte row need 8 bytes.
    dump.pixels.resize(8);
    EXPECT_TRUE(Decode(dump.bytes()).ok);
}

TEST(XWDLoader, TheNameEndsAtItsZeroOrTheHeader) {
    Dump dump(1, 1, 8, 1);
    dump.name = "";
    dump.words[X::kHeaderSize] = 100;
    dump.colors = {0x010203};
    Bytes b = dump.bytes();
    b.erase(b.begin() + 100); // the builder's terminator: no name at all
    Decoded d = Decode(b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ("", d.name);

    dump.name = "abc";
    dump.words[X::kHeaderSize] = 102; // "ab" without a terminator
    b = dump.bytes();
    // "abc" and its zero fill offsets 100 to 103. Removing 102 and 103 leaves "ab" and puts the
    // colour entry exactly where the header size says it starts.
    b.erase(b.begin() + 102, b.begin() + 104);
    d = Decode(b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ("ab", d.name);
    EXPECT_EQ((std::vector<uint32_t>{0xFF010203}), d.pixels);
}

TEST(XWDLoader, HeadersItDoesNotAcceptFail) {
    struct Case {
        const char *what;
        X::Word word;
        uint32_t value;
    };
    // Each case spoils one word of an otherwise consistent dump. A row needs 4 * 24 / 8 = 12
    // bytes, so 11 is short. In the last case 0x55555556 * 3 is 0x100000002, which in 32 bits
    // wraps to 2 and would seem to fit the row.
    const Case cases[] = {
        {"version 6", X::kFileVersion, 6},
        {"257 colours", X::kColorCount, 257},
        {"header of 99 bytes", X::kHeaderSize, 99},
        {"header of 357 bytes", X::kHeaderSize, 357},
        {"0 bits", X::kBitsPerPixel, 0},
        {"2 bits", X::kBitsPerPixel, 2},
        {"12 bits", X::kBitsPerPixel, 12},
        {"64 bits", X::kBitsPerPixel, 64},
        {"rows short of the width", X::kBytesPerLine, 11},
        {"width 0", X::kPixmapWidth, 0},
        {"height 0", X::kPixmapHeight, 0},
        {"2^32 / 3 wide", X::kPixmapWidth, 0x55555556},
    };
    for (const Case &c : cases) {
        Dump dump(4, 2, 24, 12);
        // Far more pixel data than the dump needs, so that a failure comes from the header and not
        // from running out of bytes.
        dump.pixels.resize(4096);
        dump.words[c.word] = c.value;
        Decoded d = Decode(dump.bytes());
        EXPECT_FALSE(d.header) << c.what;
        EXPECT_FALSE(d.ok) << c.what;
    }
}

TEST(XWDLoader, EveryTruncationFails) {
    Dump dump(3, 2, 8, 4);
    dump.colors = {0x112233, 0x445566, 0x778899};
    dump.pixels = {0, 1, 2, 0, 2, 1, 0, 0};
    Bytes file = dump.bytes();
    // The whole file must load first, or the failures below would prove nothing. Rows are 4 bytes
    // for 3 pixels, so the shortest cut removes just a padding byte and must fail too.
    ASSERT_TRUE(Decode(file).ok);
    for (size_t n = 0; n < file.size(); n++)
        EXPECT_FALSE(Decode(Bytes(file.begin(), file.begin() + long(n))).ok) << n;
}

TEST(XWDLoader, HugeDimensionsFailBeforeAllocating) {
    Dump dump(1, 1, 32, 4);
    // The row length is exactly 4 * width, so the row check alone does not refuse it. Row length
    // times height wraps in 32 bits to 4, precisely the pixel bytes this dump has, so the product
    // needs wider arithmetic or an overflow check.
    dump.words[X::kPixmapWidth] = 0x3FFFFFFF;
    dump.words[X::kPixmapHeight] = 0x3FFFFFFF;
    dump.words[X::kBytesPerLine] = 0xFFFFFFFC;
    EXPECT_FALSE(Decode(dump.bytes()).ok);
}

TEST(XWDLoader, FailingAllocationsFailTheLoad) {
    Bytes file = ReadFile(QKTestDataPath("images/xwd/xlogo.xwd"));
    ASSERT_FALSE(file.empty());
    // Declared outside the attempt because the clean-up destroys what a successful attempt stored
    // here.
    QKImageFrame *frames = nullptr;
    uint32_t count = 0;
    EachAllocationFailing(
        "XWD load",
        [&] {
            QKFileHandle *stream = QKSystemOpenMemoryFile(file.data(), uint32_t(file.size()));
            if (stream == nullptr)
                return false;
            QKImageLoader *loader = nullptr;
            // loader stays null when creation fails early, and deleting null does nothing, so
            // success and failure share one way out.
            bool ok = QKXWDImageLoaderCreate(stream, loader) && loader->takeFrames(frames, count);
            delete loader;
            stream->close();
            return ok;
        },
        [&] { QKImageFrameListDestroy(frames, count); });
}

} // namespace
