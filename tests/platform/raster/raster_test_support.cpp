/*
 * Builds filled test bitmaps, compares two bitmaps pixel by pixel, and writes them as PNG files
 * with hand-assembled chunks, checksums and stored deflate blocks. The comparisons read both
 * bitmap formats as a 32-bit number per pixel, so the same per-channel tolerance test serves words
 * and bytes. When the asserting comparison finds a mismatch, it lists the first differences and
 * calls the PNG writer for both pictures. That path needs a running test, because the file names
 * come from the current test's info.
 */
#include "raster_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

// The EXPECT forms are used because gtest's ASSERT forms need a function that returns void. Pixels
// are filled row by row through row(y), so a row_bytes larger than the visible width leaves the
// padding bytes unwritten.
QKRasterBitmap RasterMakeBitmap(uint32_t width, uint32_t height, uint32_t fill, QKRasterAlphaType alpha,
                                size_t row_bytes) {
    QKRasterBitmap b;
    EXPECT_TRUE(b.configure(kQKRasterFormat32, alpha, width, height, row_bytes));
    EXPECT_TRUE(b.allocatePixels());
    // Words are copied with memcpy since a custom row_bytes may put rows at addresses not aligned
    // for uint32_t.
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            std::memcpy(b.row(y) + size_t(x) * 4, &fill, 4);
    return b;
}

QKRasterBitmap RasterMakeMask(uint32_t width, uint32_t height, uint8_t fill, size_t row_bytes) {
    QKRasterBitmap b;
    EXPECT_TRUE(b.configure(kQKRasterFormatAlpha8, kQKRasterAlphaPremultiplied, width, height, row_bytes));
    EXPECT_TRUE(b.allocatePixels());
    for (uint32_t y = 0; y < height; y++)
        std::memset(b.row(y), fill, width);
    return b;
}

// A mask byte is widened to 0x000000vv, so its upper three channels compare as equal zeros in
// Within.
static uint32_t Value(const QKRasterBitmap &b, uint32_t x, uint32_t y) {
    if (b.format() == kQKRasterFormatAlpha8)
        return b.row(y)[x];
    uint32_t w;
    std::memcpy(&w, b.row(y) + size_t(x) * 4, 4);
    return w;
}

// PNG with stored (uncompressed) deflate blocks: small and needs no library.
static uint32_t Crc(const uint8_t *p, size_t n, uint32_t crc = 0) {
    // Inverting on entry and exit lets a previous result be passed as crc to continue the same
    // checksum over more bytes.
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Appends the most significant byte first, the order PNG uses for lengths, sizes and checksums:
// 0x00000017 becomes 00 00 00 17.
static void Put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// The length counts the data alone, while the CRC covers the four type bytes and the data; body
// joins them so that one Crc call spans both.
static void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    Put32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc(body.data(), body.size()));
}

bool RasterWritePng(const QKRasterBitmap &bitmap, const std::string &path) {
    bool grey = bitmap.format() == kQKRasterFormatAlpha8;
    uint32_t w = bitmap.width(), h = bitmap.height(), channels = grey ? 1 : 4;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; y++) {
        // Each PNG row starts with a filter type byte; 0 means the samples follow unfiltered.
        raw.push_back(0);
        for (uint32_t x = 0; x < w; x++) {
            uint32_t v = Value(bitmap, x, y);
            if (grey) {
                raw.push_back(uint8_t(v));
                continue;
            }
            uint32_t a = bitmap.isOpaque() ? 255 : v >> 24;
            // Takes bits 16-23, then 8-15, then 0-7, and divides the alpha out: 0x40 under alpha
            // 0x80 gives 64 * 255 / 128 = 127. Zero alpha skips the division, and a colour larger
            // than its alpha is held at 255. For an opaque bitmap a is 255, which leaves the
            // colours unchanged whatever the top byte holds.
            for (int s = 16; s >= 0; s -= 8) {
                uint32_t c = (v >> s) & 0xFF;
                raw.push_back(uint8_t(a == 0 ? 0 : std::min<uint32_t>(255, c * 255 / a)));
            }
            raw.push_back(uint8_t(a));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block's length has 16 bits, so the data is cut every 65535 bytes: 70000 bytes make
    // blocks of 65535 and 4465, and only the second has the final flag. Empty data still gets one
    // final block of length 0, because the stream must have an end.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        // The length and then its complement go out low byte first, unlike the big-endian numbers
        // around them.
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        if (raw.empty())
            break;
    }
    // The zlib trailer is an Adler-32 of the uncompressed bytes, filter bytes included and block
    // headers left out.
    uint32_t s1 = 1, s2 = 0;
    for (uint8_t b : raw) {
        s1 = (s1 + b) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    Put32(z, s2 << 16 | s1);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, w);
    Put32(header, h);
    // Eight bits per sample, colour type 0 (grey) or 6 (RGBA), then the default compression and
    // filter methods and no interlacing.
    header.insert(header.end(), {8, uint8_t(grey ? 0 : 6), 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    (void)channels;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also reports buffered data that could not be flushed.
    return std::fclose(f) == 0 && ok;
}

// Compares byte by byte in signed arithmetic, so neither a borrow nor a carry crosses channels:
// 0x0100 and 0x00FF are one apart as words but 255 apart in the low channel, and fail a tolerance
// of 1.
static bool Within(uint32_t a, uint32_t e, uint32_t tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF);
        if (uint32_t(d < 0 ? -d : d) > tolerance)
            return false;
    }
    return true;
}

bool RasterDiffer(const QKRasterBitmap &a, const QKRasterBitmap &b, uint32_t tolerance) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return true;
    for (uint32_t y = 0; y < a.height(); y++)
        for (uint32_t x = 0; x < a.width(); x++)
            if (!Within(Value(a, x, y), Value(b, x, y), tolerance))
                return true;
    return false;
}

::testing::AssertionResult RasterSame(const QKRasterBitmap &actual, const QKRasterBitmap &expected,
                                      uint32_t tolerance) {
    if (actual.width() != expected.width() || actual.height() != expected.height() ||
        actual.format() != expected.format())
        return ::testing::AssertionFailure() << "bitmaps differ in size or format";
    std::ostringstream differences;
    uint32_t count = 0;
    for (uint32_t y = 0; y < actual.height(); y++)
        for (uint32_t x = 0; x < actual.width(); x++) {
            uint32_t a = Value(actual, x, y), e = Value(expected, x, y);
            if (a == e || (tolerance != 0 && Within(a, e, tolerance)))
                continue;
            // Only the first eight differences are described, but count goes on to the total for
            // the message. Hex is switched back to decimal for the next pair of coordinates.
            if (count++ < 8)
                differences << " (" << x << "," << y << "): 0x" << std::hex << a << " expected 0x" << e << std::dec;
        }
    if (count == 0)
        return ::testing::AssertionSuccess();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const char *folder = std::getenv("QK_TEST_TMP");
    std::string base =
        std::string(folder != nullptr ? folder : ".") + "/" + test->test_suite_name() + "." + test->name();
    // Slashes in suite or test names, as parameterised tests have, would name folders that may not
    // exist. The folder's own slashes and the separator right after it, at index strlen(folder),
    // are kept.
    for (char &c : base)
        if (c == '/' && &c > base.c_str() + (folder != nullptr ? std::strlen(folder) : 1))
            c = '_';
    RasterWritePng(actual, base + "-actual.png");
    RasterWritePng(expected, base + "-expected.png");
    return ::testing::AssertionFailure() << count << " pixels differ:" << differences.str() << "; pictures at " << base
                                         << "-{actual,expected}.png";
}
