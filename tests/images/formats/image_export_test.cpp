// The export dispatch over the writers that need no library: raw pixels in four orders,
// palette index rows, palettes requested on export, the options of a script's array, and
// the run-length paint compression; each writer on a failing stream.
#include "images/formats/image_export.h"

#include "../bitmap_test_support.h"
#include "format_test_support.h"
#include "foundation/foundation.h"
#include "platform/services/file_streams.h"
#include "runtime/globals.h"
#include "script/execution_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

Bytes Text(const char *text) {
    return Bytes(text, text + strlen(text));
}

// The bytes of an export into a memory stream; "fail" when it answered false.
Bytes Exported(const QKImageBitmap *bitmap, uint32_t format, uint32_t *r_written = nullptr) {
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    // A marker: an export that succeeds without setting the count fails the size comparison below.
    uint32_t written = 0xdead;
    bool ok = QKImageExport(bitmap, format, false, nullptr, stream, written);
    Bytes out = TakeBytes(stream);
    // The text "fail" takes the place of the bytes, so a refusal can be compared like any other
    // result; r_written is then left alone.
    if (!ok)
        return Text("fail");
    if (r_written != nullptr)
        *r_written = written;
    EXPECT_EQ(out.size(), written) << "format " << format;
    return out;
}

TEST(ImageExport, RawFormatsAreTheHeaderlessCodes) {
    // The sweep to 39 pins the codes around the accepted ones to false as well.
    for (uint32_t code = 0; code < 40; code++)
        EXPECT_EQ((code >= 17 && code <= 21) || code == 26, QKImageExportIsRawFormat(code)) << code;
}

TEST(ImageExport, RawPixelsInTheFourByteOrders) {
    // Each channel has its own value, so a swapped order shows: 0x80112233 is alpha 80, red 11,
    // green 22, blue 33. The colours are not multiplied by alpha on the way out.
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0x80112233, 0xff445566});
    struct Case {
        uint32_t code;
        const char *hex;
    } cases[] = {
        {18, "80112233ff445566"}, // argb
        {19, "80332211ff665544"}, // abgr
        {20, "11223380445566ff"}, // rgba
        {21, "33221180665544ff"}, // bgra
    };
    for (const Case &c : cases)
        EXPECT_EQ(FromHex(c.hex), Exported(bitmap, c.code)) << c.code;
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageExport, PaletteIndexRowsTakeTheFewestBits) {
    const uint32_t palette[17] = {0xff000000, 0xffffffff, 0xff0000ff, 0xff00ff00, 0xffff0000, 0xff111111,
                                  0xff222222, 0xff333333, 0xff444444, 0xff555555, 0xff666666, 0xff777777,
                                  0xff888888, 0xff999999, 0xffaaaaaa, 0xffbbbbbb, 0xffcccccc};
    // Bits are filled from the top and each row starts on a new byte. The ten 1-bit indexes
    // 0110100011 become 68 and c0, the last six bits zero; the 2-bit indexes 0, 1, 2, 0, 1 become
    // 18 and 40. The palette itself is not passed to the export, so the expected numbers rest on
    // colours being numbered in the order they first appear.
    struct Case {
        const char *name;
        std::vector<uint8_t> indexes; // into palette, a row of this width, two rows
        const char *hex;
    } cases[] = {
        {"two colours: 1 bit", {0, 1, 1, 0, 1, 0, 0, 0, 1, 1}, "68c0" "68c0"},
        {"three colours: 2 bits", {0, 1, 2, 0, 1}, "1840" "1840"},
        {"five colours: 4 bits", {0, 1, 2, 3, 4}, "012340" "012340"},
        {"seventeen colours: 8 bits",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         "000102030405060708090a0b0c0d0e0f10" "000102030405060708090a0b0c0d0e0f10"},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> pixels;
        for (int row = 0; row < 2; row++)
            for (uint8_t i : c.indexes)
                pixels.push_back(palette[i]);
        QKImageBitmap *bitmap = MakeBitmap(uint32_t(c.indexes.size()), 2, pixels);
        EXPECT_EQ(FromHex(c.hex), Exported(bitmap, 26)) << c.name;
        QKImageBitmapDestroy(bitmap);
    }
    // No exact palette: partial alpha, or more than 256 colours.
    QKImageBitmap *partial = MakeBitmap(2, 1, {0x80112233, 0xff445566});
    EXPECT_EQ(Text("fail"), Exported(partial, 26));
    QKImageBitmapDestroy(partial);
    std::vector<uint32_t> many(300);
    for (uint32_t i = 0; i < many.size(); i++)
        many[i] = 0xff000000 | i;
    QKImageBitmap *wide = MakeBitmap(300, 1, many);
    EXPECT_EQ(Text("fail"), Exported(wide, 26));
    QKImageBitmapDestroy(wide);
}

TEST(ImageExport, AFailingStreamFailsEachHeaderlessWriter) {
    // Three colours need two bits an index, so a row of 3 fits in one byte; as 4-byte pixels it
    // takes 12. With that much room the first row goes through and the second fails.
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {0xff000000, 0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xff123456});
    // Nothing taken, or the first row only.
    for (auto [code, row] : {std::pair{18u, 12u}, {21u, 12u}, {26u, 1u}}) {
        for (uint64_t room : {0u, row}) {
            FailingStream *stream = new FailingStream(room);
            uint32_t written = 0xdead;
            EXPECT_FALSE(QKImageExport(bitmap, code, false, nullptr, stream, written)) << code << " " << room;
            // A failed export leaves the caller's count as it was.
            EXPECT_EQ(0xdeadu, written);
            QKSystemCloseFile(stream);
        }
    }
    QKImageBitmapDestroy(bitmap);
}

TEST(ImageExport, FailingAllocationsFailEachHeaderlessWriter) {
    QKImageBitmap *bitmap = MakeBitmap(3, 2, {0xff000000, 0xffffffff, 0x00000000, 0xffffffff, 0xff000000, 0xff123456});
    const QKColor given[2] = {{0xffffff, 0xffff, 0xffff, 0xffff, 0}, {0x000000, 0, 0, 0, 0}};
    QKImagePaletteRequest request = {kQKImagePaletteGiven, given, 2};
    for (uint32_t code : {18u, 26u}) {
        // The casts give both items one pointer type, without which the list would not compile.
        for (const QKImagePaletteRequest *palette : {(const QKImagePaletteRequest *)nullptr, (const QKImagePaletteRequest *)&request}) {
            EachAllocationFailing(
                "export",
                [&] {
                    // The stream is opened inside the counted call, so failing to open it counts
                    // as a failed export. It is closed here as well, which leaves the cleanup
                    // nothing to do.
                    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
                    bool ok = stream != nullptr &&
                              QKImageExportWithMask(bitmap, code, palette, false, nullptr, stream, nullptr);
                    QKSystemCloseFile(stream);
                    return ok;
                },
                [] {});
        }
    }
    QKImageBitmapDestroy(bitmap);
}

// A palette bitmap written as a format of no palette is its expansion: the transparent
// index gives transparent black.
TEST(ImageExport, IndexedBitmapsExpandForOtherFormats) {
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageIndexedBitmapCreate(3, 1, indexed));
    // The count must be set before the transparent index is added, since the new entry goes after
    // the used ones, here at 2, and brings the count to three. Entry 1 is not set in this test and
    // is expected to be black.
    indexed->colors_used = 2;
    indexed->colors[0] = {0x102030, 0x1010, 0x2020, 0x3030, 0};
    ASSERT_TRUE(QKImageIndexedBitmapAddTransparentIndex(indexed));
    indexed->pixels[0] = 0;
    indexed->pixels[1] = 2;
    indexed->pixels[2] = 1;
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    uint32_t written = 0;
    ASSERT_TRUE(QKImageExportIndexed(indexed, 20, nullptr, stream, written));
    EXPECT_EQ(FromHex("102030ff" "00000000" "000000ff"), TakeBytes(stream));
    // Palette rows take the table as it is: three colours used, two bits.
    stream = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(QKImageExportIndexed(indexed, 26, nullptr, stream, written));
    // Indexes 0, 2, 1 in two bits each are 00 10 01, and two padding bits make 24.
    EXPECT_EQ(FromHex("24"), TakeBytes(stream));
    QKImageIndexedBitmapDestroy(indexed);
}

// A requested palette maps a flattened copy: partial alpha over black, and fully
// transparent pixels opaque black for formats without a transparent index.
TEST(ImageExport, ARequestedPaletteMapsTheFlattenedBitmap) {
    QKImageBitmap *bitmap = MakeBitmap(4, 1, {0xffffffff, 0x40ffffff, 0x00ffffff, 0xff000000});
    const QKColor given[2] = {{0xffffff, 0xffff, 0xffff, 0xffff, 0}, {0x000000, 0, 0, 0, 0}};
    QKImagePaletteRequest request = {kQKImagePaletteGiven, given, 2};
    QKFileHandle *stream = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(QKImageExportWithMask(bitmap, 26, &request, false, nullptr, stream, nullptr));
    // One bit an index: white is 0 and the other three are 1, so 0111 and four padding bits give
    // 70. The 0x40 white flattens to grey 0x404040, which is nearer black than white.
    EXPECT_EQ(FromHex("70"), TakeBytes(stream));
    // The web palette: white is its entry 0, the grey of 0x40 over black its 0x333333 (172),
    // black its last (215); eight bits an index.
    request = {kQKImagePaletteFixed, nullptr, 0};
    stream = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(QKImageExportWithMask(bitmap, 26, &request, false, nullptr, stream, nullptr));
    // Grey 0x40 is 13 away from level 0x33 and 38 from 0x66. Levels count down from ff in steps of
    // 0x33, weighted 36, 6 and 1 for the channels: 0x33 is step 4, so 4 * 43 = 172, ac, and black
    // is step 5, so 5 * 43 = 215, d7.
    EXPECT_EQ(FromHex("00acd7d7"), TakeBytes(stream));
    // An optimised palette of two colours out of white, a dark grey and black.
    request = {kQKImagePaletteOptimised, nullptr, 2};
    stream = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(QKImageExportWithMask(bitmap, 20, &request, false, nullptr, stream, nullptr));
    Bytes rgba = TakeBytes(stream);
    ASSERT_EQ(16u, rgba.size());
    EXPECT_EQ(FromHex("ffffffff"), Bytes(rgba.begin(), rgba.begin() + 4));
    // The clear pixel and the black one flatten to the same colour, so they must share an entry.
    // Its value is not pinned, as merging the grey with black may shift it.
    EXPECT_EQ(Bytes(rgba.begin() + 8, rgba.begin() + 12), Bytes(rgba.begin() + 12, rgba.end()));
    // No request: the bitmap as it is.
    stream = QKSystemOpenWritableMemoryFile();
    ASSERT_TRUE(QKImageExportWithMask(bitmap, 18, nullptr, false, nullptr, stream, nullptr));
    // Nothing is flattened without a request: the clear pixel even keeps the white under its zero
    // alpha.
    EXPECT_EQ(FromHex("ffffffff40ffffff00ffffffff000000"), TakeBytes(stream));
    QKImageBitmapDestroy(bitmap);
}

class ExportOptions : public testing::Test {
protected:
    // The options of an array whose one entry is key = value.
    QKImageExportOptions Of(const char *key, QKValueRef value) {
        // `value` is released in here, so a result of Real or Str can be passed straight in and
        // serves for one call.
        QKArrayRef array = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(array));
        QKNameRef name = nullptr;
        EXPECT_TRUE(QKNameCreateWithNativeChars(key, uint32_t(strlen(key)), name));
        EXPECT_TRUE(QKArrayStoreValue(array, false, name, value));
        // The options start with the density flag set, a density of 3 and an unrelated bit. A
        // refused value therefore has to clear the flag, not just leave it alone, while 0x10 must
        // survive.
        QKImageExportOptions options = {kQKImageExportHasDensity | 0x10, 3.0};
        EXPECT_TRUE(QKImageExportGetOptions(ctx, array, options));
        QKValueRelease(name);
        QKValueRelease(value);
        QKValueRelease(array);
        return options;
    }
    QKValueRef Real(double v) {
        QKNumberRef n = nullptr;
        EXPECT_TRUE(QKNumberCreateWithReal(v, n));
        return n;
    }
    QKValueRef Str(const char *s) {
        QKStringRef t = nullptr;
        EXPECT_TRUE(QKStringCreateWithCString(s, t));
        return t;
    }
    QKExecutionContext ctx;
};

TEST_F(ExportOptions, ADensityIsTakenOnlyWhenItCanBeStored) {
    // The limit is that of an unsigned 32-bit integer: 4294967295 is taken and one more refused,
    // while the fraction of 300.5 is kept. A refused entry is no error: Of expects the call to
    // succeed for each of these.
    struct Case {
        const char *name;
        const char *key;
        QKValueRef value;
        bool has;
        double density;
    } cases[] = {
        {"a number", "density", Real(72), true, 72},
        {"a numeric text, the key in capitals", "DENSITY", Str("300.5"), true, 300.5},
        {"the largest 32-bit value", "density", Real(4294967295.0), true, 4294967295.0},
        {"another key", "dense", Real(72), false, 0},
        {"a word", "density", Str("high"), false, 0},
        {"NaN", "density", Real(std::nan("")), false, 0},
        {"infinity", "density", Real(std::numeric_limits<double>::infinity()), false, 0},
        {"beyond 32 bits", "density", Real(4294967296.0), false, 0},
        {"negative", "density", Real(-72), false, 0},
    };
    for (const Case &c : cases) {
        QKImageExportOptions options = Of(c.key, c.value);
        EXPECT_EQ(c.has, (options.flags & kQKImageExportHasDensity) != 0) << c.name;
        EXPECT_EQ(0x10u, options.flags & 0x10) << c.name << ": other flags kept";
        if (c.has) {
            EXPECT_EQ(c.density, options.density) << c.name;
        }
    }
}

TEST(PaintCompression, OpaqueImagesUnderSixAreRunLength) {
    // The setting is global, so the old value is kept and put back for the tests that follow.
    uint16_t saved = QKpaintcompression;
    QKpaintcompression = 6;
    // Each alpha is 00 or ff. A run-length record can hold such a bitmap, with the clear pixel in
    // its mask, so setting 6 must give what QKImageCompress gives directly.
    QKImageBitmap *bitmap = MakeBitmap(3, 1, {0xff112233, 0x00000000, 0xff112233});
    QKImageCompressed *record = nullptr, *direct = nullptr;
    ASSERT_TRUE(QKImageCompressWithPaintCompression(bitmap, false, record));
    ASSERT_TRUE(QKImageCompress(bitmap, direct));
    EXPECT_EQ(0u, record->kind);
    EXPECT_EQ(Block(direct->mask, direct->mask_size), Block(record->mask, record->mask_size));
    EXPECT_EQ(direct->color_count, record->color_count);
    QKImageCompressedDestroy(record);
    QKImageCompressedDestroy(direct);
    QKImageBitmapDestroy(bitmap);
    QKpaintcompression = saved;
}

} // namespace
