// Palettes: the web palette, nearest entries, mappings with and without error diffusion,
// median-cut palettes and alpha dithering against the numpy model; hand-worked cuts and
// dithers; colour lists; the limits of the indexed bitmap's table; the indexed conversion's
// fallback onto the built-in palette; and allocation failures.
#include "images/palette.h"

#include "foundation/foundation.h"
#include "runtime/display.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bitmap_test_support.h"
#include "scale_palette_model.inc"

namespace {

// Keeps the high byte of each 16-bit channel, so 0x8080 reads back as 0x80. The pixel word is
// ignored, which is why the tests that care about it compare it separately.
uint32_t RGB(const QKColor &color) {
    return uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | uint32_t(color.blue >> 8);
}

// Entries from 0xRRGGBB words, as the palette operations write them.
std::vector<QKColor> Entries(const uint32_t *words, uint32_t count) {
    // Sized up front, so the loop assigns by index and a count of 0 gives an empty vector.
    std::vector<QKColor> out(count);
    for (uint32_t i = 0; i < count; i++) {
        // Multiplying a byte by 257 repeats it in both halves of the 16-bit channel: 0x80 becomes
        // 0x8080 and 255 becomes 65535, the full range. RGB undoes this exactly.
        uint32_t r = (words[i] >> 16) & 255, g = (words[i] >> 8) & 255, b = words[i] & 255;
        out[i] = {0xff000000u | words[i], uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257), 0};
    }
    return out;
}

// Copies the indexes out as one run of width * height bytes, row after row with no padding. The
// copy stays valid after the indexed bitmap is destroyed; the pointer must not be null.
std::vector<uint8_t> Indexes(const QKImageIndexedBitmap *indexed) {
    return std::vector<uint8_t>(indexed->pixels, indexed->pixels + indexed->width * indexed->height);
}

// The caller owns the palette that comes back and frees it with QKMemoryDeleteArray. The two
// ASSERT lines stop the test before the loop could read a missing palette or run past the model's
// table.
TEST(Palette, WebPaletteAgainstTheModel) {
    QKColor *palette = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(QKPaletteCreateWeb(palette, count));
    ASSERT_EQ(count, 216u);
    for (uint32_t i = 0; i < count; i++) {
        EXPECT_EQ(RGB(palette[i]), kModelWeb[i]) << i;
        EXPECT_EQ(palette[i].pixel, 0xff000000u | kModelWeb[i]) << i;
        // A multiple of 257 has two equal bytes, as in 51 * 257 = 0x3333. RGB drops the low byte,
        // so without this check a wrong low byte in red would go unnoticed.
        EXPECT_EQ(palette[i].red % 257, 0) << i;
    }
    // Pure red maps to 255, 0, 0.
    uint32_t red = QKPaletteFindNearest(0xffff0000u, palette, count);
    // Compares the colour found rather than its index, so the check does not rest on where red
    // stands in the palette.
    EXPECT_EQ(RGB(palette[red]), 0xff0000u);
    QKMemoryDeleteArray(palette);
}

TEST(Palette, NearestEntryAgainstTheModel) {
    // Taken from the array itself, so the count follows the generated palette when the model
    // changes.
    constexpr uint32_t kCount = sizeof(kNearestPalette) / sizeof(kNearestPalette[0]);
    std::vector<QKColor> palette = Entries(kNearestPalette, kCount);
    // Probes and expected indexes are parallel arrays: entry i of one belongs to entry i of the
    // other. The first mismatch ends the test and prints the probe in hexadecimal.
    for (size_t i = 0; i < sizeof(kNearestProbes) / sizeof(kNearestProbes[0]); i++)
        ASSERT_EQ(QKPaletteFindNearest(kNearestProbes[i], palette.data(), kCount), kNearestExpected[i])
            << std::hex << kNearestProbes[i];
}

// Each model case carries its own palette, size, dither flag and transparency flag, and the output
// has to match index for index. Dithering passes errors on between pixels, so one wrong choice can
// change many later ones; the message therefore names the whole case rather than a pixel.
TEST(Palette, MappingAgainstTheModel) {
    for (const ModelMapping &c : kModelMappings) {
        std::vector<QKColor> palette = Entries(c.palette, c.count);
        QKImageBitmap *bitmap = MakeBitmap(c.width, c.height, std::vector<uint32_t>(c.pixels, c.pixels + c.width * c.height));
        QKImageIndexedBitmap *indexed = nullptr;
        ASSERT_TRUE(QKImageBitmapMapToPalette(bitmap, palette.data(), c.count, c.dither, c.transparency, indexed));
        EXPECT_EQ(Indexes(indexed), std::vector<uint8_t>(c.indexes, c.indexes + c.width * c.height))
            << c.width << "x" << c.height << " of " << c.count << " dither " << c.dither << " transparency "
            << c.transparency;
        // The model marks a transparent pixel with the index c.count, one past the last palette
        // colour. Whether any pixel has it decides what the table should report: with 4 colours, 5
        // used and transparent index 4, or 4 used and the no-index constant. Permission alone,
        // c.transparency, does not add the entry.
        bool transparent_used = false;
        for (uint32_t i = 0; i < c.width * c.height; i++)
            transparent_used |= c.indexes[i] == c.count;
        EXPECT_EQ(indexed->colors_used, c.count + (transparent_used ? 1 : 0));
        EXPECT_EQ(indexed->transparent_index, transparent_used ? c.count : kQKImageIndexedNoTransparentIndex);
        // Covers the caller's colours only, which must keep their order at the front of the table.
        // The possible extra entry for transparency is not compared.
        for (uint32_t i = 0; i < c.count; i++)
            EXPECT_EQ(RGB(indexed->colors[i]), c.palette[i]);
        QKImageIndexedBitmapDestroy(indexed);
        QKImageBitmapDestroy(bitmap);
    }
}

// QKPaletteCreateOptimised reports no count: the palette has c.k entries, however few colours the
// bitmap holds. The order of the entries is part of what is compared, not just the set of colours.
TEST(Palette, MedianCutAgainstTheModel) {
    for (const ModelCut &c : kModelCuts) {
        QKImageBitmap *bitmap = MakeBitmap(c.width, c.height, std::vector<uint32_t>(c.pixels, c.pixels + c.width * c.height));
        QKColor *palette = nullptr;
        ASSERT_TRUE(QKPaletteCreateOptimised(bitmap, c.k, palette));
        for (uint32_t i = 0; i < c.k; i++) {
            EXPECT_EQ(RGB(palette[i]), c.palette[i]) << c.width << "x" << c.height << " to " << c.k << " entry " << i;
            EXPECT_EQ(palette[i].pixel, 0xff000000u | c.palette[i]);
        }
        QKMemoryDeleteArray(palette);
        QKImageBitmapDestroy(bitmap);
    }
}

TEST(Palette, AlphaDitherAgainstTheModel) {
    for (const ModelAlpha &c : kModelAlphas) {
        QKImageBitmap *bitmap = MakeBitmap(c.width, c.height, std::vector<uint32_t>(c.pixels, c.pixels + c.width * c.height));
        // Set by hand so that the EXPECT_FALSE below shows the dithering cleared the flag, not
        // that it was never set. The dithering works in place, so the results are read from the
        // same bitmap.
        bitmap->has_alpha = true;
        ASSERT_TRUE(QKImageBitmapDitherAlpha(bitmap));
        EXPECT_FALSE(bitmap->has_alpha);
        for (uint32_t i = 0; i < c.width * c.height; i++)
            ASSERT_EQ(bitmap->pixels[i], c.expected[i]) << c.width << "x" << c.height << " pixel " << i;
        QKImageBitmapDestroy(bitmap);
    }
}

// Lays the pixels out as a bitmap one row high and returns the k palette entries as 0xRRGGBB
// words. The palette and the bitmap are both freed here.
std::vector<uint32_t> OptimisedRGB(const std::vector<uint32_t> &pixels, uint32_t k) {
    QKImageBitmap *bitmap = MakeBitmap(uint32_t(pixels.size()), 1, pixels);
    QKColor *palette = nullptr;
    // ASSERT macros need a function that returns void, so a failure does not stop this helper. The
    // null test in the loop below then leaves the result empty, and the caller's comparison fails
    // instead of reading through a null palette.
    EXPECT_TRUE(QKPaletteCreateOptimised(bitmap, k, palette));
    std::vector<uint32_t> out;
    for (uint32_t i = 0; palette != nullptr && i < k; i++)
        out.push_back(RGB(palette[i]));
    QKMemoryDeleteArray(palette);
    QKImageBitmapDestroy(bitmap);
    return out;
}

// In the first case blue occurs twice but takes one entry, and the pixel with alpha 0 takes none,
// so three colours and two fillers make up the 5. In the last case the boxes are averaged: red (3
// * 10 + 20) / 4 = 12.5 rounds up to 0x0d, while the other box gives red (200 + 250) / 2 = 225,
// 0xe1, and green 50 / 2 = 25, 0x19.
TEST(Palette, OptimisedHandWorkedCases) {
    // Few colours stay exact, sorted with red lowest, then black filler.
    EXPECT_EQ(OptimisedRGB({0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xff0000ffu, 0x00123456u}, 5),
              (std::vector<uint32_t>{0xff0000u, 0x00ff00u, 0x0000ffu, 0, 0}));
    // Four pixels but three colours, so 16 entries leave 13 to fill with black.
    std::vector<uint32_t> three = {0xff102030u, 0xff405060u, 0xff708090u, 0xff102030u};
    std::vector<uint32_t> sixteen = OptimisedRGB(three, 16);
    EXPECT_EQ(std::vector<uint32_t>(sixteen.begin(), sixteen.begin() + 3),
              (std::vector<uint32_t>{0x102030u, 0x405060u, 0x708090u}));
    EXPECT_EQ(std::vector<uint32_t>(sixteen.begin() + 3, sixteen.end()), std::vector<uint32_t>(13, 0u));
    // With no opaque pixel there is nothing to cut, yet the call succeeds and all four entries are
    // filler.
    EXPECT_EQ(OptimisedRGB({0x00ffffffu, 0x00123456u}, 4), std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(OptimisedRGB({0xffffffffu, 0xff000000u}, 2), (std::vector<uint32_t>{0x000000u, 0xffffffu}));
    // Four colours to 2: red is widest; the weighted median is 10, so the threshold is
    // (10 + 250) / 2 and the boxes are {10 x3, 20} and {200, 250 with green 50}; the box of
    // higher priority stays queued longer and is listed last.
    EXPECT_EQ(OptimisedRGB({0xff0a0000u, 0xff0a0000u, 0xff0a0000u, 0xff140000u, 0xffc80000u, 0xfffa3200u}, 2),
              (std::vector<uint32_t>{0x0d0000u, 0xe11900u}));
}

TEST(Palette, DitheringHandWorkedCases) {
    // Black is index 0 and white index 1, so the expected index lists below read directly as dark
    // and light.
    QKColor two[2];
    two[0] = {0xff000000u, 0, 0, 0, 0};
    two[1] = {0xffffffffu, 0xffff, 0xffff, 0xffff, 0};
    QKImageBitmap *grey = MakeBitmap(4, 2, std::vector<uint32_t>(8, 0xff808080u));
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageBitmapMapToPalette(grey, two, 2, true, false, indexed));
    // 128 is nearer white; its error makes the next pixel of the first row, left to right, black.
    std::vector<uint8_t> indexes = Indexes(indexed);
    EXPECT_EQ(std::vector<uint8_t>(indexes.begin(), indexes.begin() + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
    QKImageIndexedBitmapDestroy(indexed);
    ASSERT_TRUE(QKImageBitmapMapToPalette(grey, two, 2, false, false, indexed));
    // Without dithering no error is carried: 128 is 127 away from white and 128 from black, so all
    // eight pixels take index 1.
    EXPECT_EQ(Indexes(indexed), std::vector<uint8_t>(8, 1));
    QKImageIndexedBitmapDestroy(indexed);
    QKImageBitmapDestroy(grey);

    // An alpha of 128 out of 255 over 256 pixels should leave about 128 of them opaque. The bounds
    // below allow ten either way, so the test does not fix the exact pattern.
    QKImageBitmap *half = MakeBitmap(16, 16, std::vector<uint32_t>(256, 0x80336699u));
    ASSERT_TRUE(QKImageBitmapDitherAlpha(half));
    uint32_t opaque = 0;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t alpha = half->pixels[i] >> 24;
        ASSERT_TRUE(alpha == 0 || alpha == 255);
        // The colour bits must survive in the pixels that became transparent too; only the alpha
        // byte may change.
        ASSERT_EQ(half->pixels[i] & 0xffffffu, 0x336699u);
        opaque += alpha == 255;
    }
    EXPECT_GE(opaque, 118u);
    EXPECT_LE(opaque, 138u);
    QKImageBitmapDestroy(half);
}

TEST(Palette, TableLimits) {
    // Word i is the grey of level i, so an expected index equals the grey level of its pixel. Word
    // 256 carries into the top byte, which does not matter: the one call that is given all 257
    // entries has to be refused.
    std::vector<uint32_t> words(257);
    for (uint32_t i = 0; i < 257; i++)
        words[i] = i * 0x010101u;
    std::vector<QKColor> palette = Entries(words.data(), 257);
    QKImageBitmap *bitmap = MakeBitmap(2, 1, {0xff808080u, 0x00000000u});
    QKImageIndexedBitmap *indexed = nullptr;
    EXPECT_FALSE(QKImageBitmapMapToPalette(bitmap, palette.data(), 0, false, true, indexed));
    EXPECT_FALSE(QKImageBitmapMapToPalette(bitmap, palette.data(), 257, false, true, indexed));
    // A full table leaves no entry for the transparent index.
    EXPECT_FALSE(QKImageBitmapMapToPalette(bitmap, palette.data(), 256, false, true, indexed));
    // The same full table is accepted once transparency is off. The second pixel, with alpha 0, is
    // then matched by its colour alone and takes black, entry 0.
    ASSERT_TRUE(QKImageBitmapMapToPalette(bitmap, palette.data(), 256, false, false, indexed));
    EXPECT_EQ(Indexes(indexed), (std::vector<uint8_t>{128, 0}));
    QKImageIndexedBitmapDestroy(indexed);
    // With 255 colours there is one entry left, so the transparent pixel gets index 255 and the
    // table counts 256. Grey 128 is matched exactly, so dithering has no error to spread.
    ASSERT_TRUE(QKImageBitmapMapToPalette(bitmap, palette.data(), 255, true, true, indexed));
    EXPECT_EQ(Indexes(indexed), (std::vector<uint8_t>{128, 255}));
    EXPECT_EQ(indexed->transparent_index, 255u);
    EXPECT_EQ(indexed->colors_used, 256u);
    QKImageIndexedBitmapDestroy(indexed);
    QKImageBitmapDestroy(bitmap);
}

// Returns whether the text was accepted and puts its colours in r_rgb, which is left empty on
// refusal. The palette is read and freed only after a successful parse, and the string is released
// before that, so the colours cannot depend on it.
bool ParseList(const char *text, std::vector<uint32_t> &r_rgb) {
    QKStringRef string = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, string));
    uint32_t count = 0;
    QKColor *palette = nullptr;
    bool parsed = QKPaletteParseColorList(string, count, palette);
    QKValueRelease(string);
    r_rgb.clear();
    for (uint32_t i = 0; parsed && i < count; i++) {
        r_rgb.push_back(RGB(palette[i]));
        EXPECT_EQ(palette[i].pixel, 0xff000000u | r_rgb.back());
    }
    if (parsed)
        QKMemoryDeleteArray(palette);
    return parsed;
}

TEST(Palette, ColorLists) {
    std::vector<uint32_t> rgb;
    ASSERT_TRUE(ParseList("255,0,0\nblue\n#00FF80", rgb));
    EXPECT_EQ(rgb, (std::vector<uint32_t>{0xff0000u, 0x0000ffu, 0x00ff80u}));
    // One newline at the end closes the last line and adds no entry. Two of them leave an empty
    // line, which is among the refused texts below.
    ASSERT_TRUE(ParseList("10,20,30\n", rgb));
    EXPECT_EQ(rgb, (std::vector<uint32_t>{0x0a141eu}));
    struct Bad {
        const char *text;
    } bad[] = {{""}, {"red\n\nblue"}, {"\nred"}, {"red\nno such colour"}, {"red\n\n"}, {"1,2"}};
    for (const Bad &b : bad)
        EXPECT_FALSE(ParseList(b.text, rgb)) << b.text;
    std::string lines;
    for (int i = 0; i < 256; i++)
        lines += std::to_string(i) + ",0,0\n";
    ASSERT_TRUE(ParseList(lines.c_str(), rgb));
    EXPECT_EQ(rgb.size(), 256u);
    EXPECT_EQ(rgb[200], 0xc80000u);
    lines += "0,0,0";
    EXPECT_FALSE(ParseList(lines.c_str(), rgb));
    for (int i = 0; i < 43; i++)
        lines += "\n1,2,3";
    EXPECT_FALSE(ParseList(lines.c_str(), rgb));
}

// Not exact (a partial alpha): every opaque pixel takes its nearest built-in entry, the
// transparent one the transparent index.
TEST(Palette, IndexedConversionFallsBackToTheBuiltInPalette) {
    // The second pixel, with alpha 0x80, is what rules out an exact table; by colour count alone
    // six pixels would fit easily.
    std::vector<uint32_t> pixels = {0xff123456u, 0x80fedcbau, 0x00000000u, 0xff00ff00u, 0xff7f7f7fu, 0xff010203u};
    QKImageBitmap *bitmap = MakeBitmap(3, 2, pixels);
    QKImageIndexedBitmap *indexed = nullptr;
    ASSERT_TRUE(QKImageBitmapToIndexed(bitmap, false, indexed));
    // Holds entries 0 to 254 only, because index 255 is the one given to transparent pixels.
    QKColor builtin[255];
    for (uint32_t i = 0; i < 255; i++)
        QKDisplay::colorFromPaletteIndex(i, builtin[i]);
    EXPECT_EQ(indexed->transparent_index, 255u);
    for (uint32_t i = 0; i < pixels.size(); i++) {
        // Only alpha 0 counts as transparent, so the half-transparent pixel is expected at its
        // nearest colour. Using the same search for the expected value also settles ties between
        // equal entries, such as 0 and 10, which are both black.
        uint32_t want = (pixels[i] >> 24) == 0 ? 255u : QKPaletteFindNearest(pixels[i], builtin, 255);
        EXPECT_EQ(indexed->pixels[i], want) << i;
    }
    QKImageIndexedBitmapDestroy(indexed);
    QKImageBitmapDestroy(bitmap);
}

TEST(PaletteAllocation, EveryCreatingOperationFailsCleanly) {
    std::vector<uint32_t> pixels;
    // Every seventh pixel has alpha 0, six of the 40, and the other 34 all differ in colour.
    // Asking for 4 entries therefore forces real cuts, while asking for 40 takes the path that
    // keeps colours exact.
    for (uint32_t i = 0; i < 40; i++)
        pixels.push_back((i % 7 == 0 ? 0u : 0xff000000u) | i * 0x050301u);
    QKImageBitmap *bitmap = MakeBitmap(8, 5, pixels);
    QKColor *palette = nullptr;
    uint32_t count = 0;
    // Captures by reference, since each operation writes a new pointer into palette. Setting it
    // back to null keeps a later cleanup from freeing the same array twice.
    auto free_palette = [&] {
        QKMemoryDeleteArray(palette);
        palette = nullptr;
    };
    EachAllocationFailing("web", [&] { return QKPaletteCreateWeb(palette, count); }, free_palette);
    EachAllocationFailing("optimised", [&] { return QKPaletteCreateOptimised(bitmap, 4, palette); }, free_palette);
    EachAllocationFailing("optimised exact", [&] { return QKPaletteCreateOptimised(bitmap, 40, palette); },
                          free_palette);
    QKStringRef list = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("red\n1,2,3\n#808080", list));
    EachAllocationFailing("colour list", [&] { return QKPaletteParseColorList(list, count, palette); }, free_palette);
    QKValueRelease(list);
    // Made again because the cleanup above freed the earlier palettes. It serves both mapping
    // runs, and its 216 colours leave room for the transparent entry they ask for.
    ASSERT_TRUE(QKPaletteCreateWeb(palette, count));
    QKImageIndexedBitmap *indexed = nullptr;
    auto free_indexed = [&] { QKImageIndexedBitmapDestroy(indexed); };
    for (bool dither : {false, true})
        EachAllocationFailing("mapping", [&] { return QKImageBitmapMapToPalette(bitmap, palette, count, dither, true, indexed); },
                              free_indexed);
    free_palette();
    // Nothing is handed back, so the cleanup is empty. It changes the bitmap's own pixels and so
    // runs after the operations that read them.
    EachAllocationFailing("alpha dither", [&] { return QKImageBitmapDitherAlpha(bitmap); }, [] {});
    QKImageBitmapDestroy(bitmap);
}

} // namespace
