// X pixmaps: ImageMagick's files (hexadecimal colours, "None", two characters a pixel,
// colour names) as ImageMagick reads them, the colour lines' key words and their ranks, the
// definition form, and what must fail.
#include "images/formats/image_xpm.h"

#include "images/bitmap_test_support.h"
#include "images/formats/text_formats_test_support.h"

#include <gtest/gtest.h>

namespace {

// Feeds XPM text to the XPM loader and checks the pixels, transparency and geometry that come out,
// or that the load fails. CForm assembles most texts from a values line, colour lines and rows,
// and Load turns them into a Loaded record; other tests spell out the whole text, to vary comments
// or use the definition form. ColourValues calls the colour parser without a loader.
constexpr uint32_t Black = 0xFF000000u, White = 0xFFFFFFFFu, Red = 0xFFFF0000u;

Loaded Load(const std::string &bytes) {
    return LoadBytes(bytes, QKXPMImageLoaderCreate);
}

// Puts each string in quotes on a line of its own, with a comma after it, the last row included.
// The counts in values are not compared with the lists, which lets the damaged cases promise more
// than they supply. Nothing is escaped, so a quote inside an argument would end its string early.
std::string CForm(const std::string &values, const std::vector<std::string> &colours,
                  const std::vector<std::string> &rows) {
    std::string text = "/* XPM */\nstatic char *x[] = {\n\"" + values + "\",\n";
    for (const std::string &c : colours)
        text += "\"" + c + "\",\n";
    for (const std::string &r : rows)
        text += "\"" + r + "\",\n";
    return text + "};\n";
}

TEST(XPM, ImageMagicksFilesDecodeAsImageMagickReadsThem) {
    ExpectFixturesDecode({".xpm"}, QKXPMImageLoaderCreate, 5);
    // The fixture comparison covers pixels but not the transparency flag, so one file with
    // transparency and one without are loaded again for it.
    Loaded alpha = Load(ReadWhole(FixtureFolder() + "alpha.xpm"));
    EXPECT_TRUE(alpha.has_transparency);
    Loaded opaque = Load(ReadWhole(FixtureFolder() + "few.xpm"));
    EXPECT_FALSE(opaque.has_transparency);
}

// Hexadecimal values split evenly over three channels: one digit each in #F00, two in #FF0000,
// four in #FFFF00000000. Five digits can't be split that way, so #12345 fails. "NON" passes as the
// beginning of "None" in any case, while "nonesuch" runs past it and fails.
TEST(XPM, ColourValues) {
    struct Case {
        const char *text;
        bool ok;
        uint32_t pixel;
    } cases[] = {
        {"#FF0000", true, Red},
        {"#0a0B0c", true, 0xFF0A0B0Cu},
        {"#F00", true, Red},                     // the display parser's short form
        {"#FFFF00000000", true, Red},            // and its 16-bit form
        {"red", true, Red},
        {"AliceBlue", true, 0xFFEFF7FFu},
        {"alice blue", true, 0xFFEFF7FFu},       // names ignore blanks
        {"None", true, 0},
        {"none", true, 0},
        {"NON", true, 0},                        // matched over its own length
        {"nonesuch", false, 0},
        {"#GG0000", false, 0},
        {"#12345", false, 0},
        {"background", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        // A start value that no case expects, so a parser that reports success without storing a
        // pixel is caught.
        uint32_t pixel = 0x12345678;
        EXPECT_EQ(c.ok, QKXPMParseColor(c.text, uint32_t(strlen(c.text)), pixel)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.pixel, pixel) << c.text;
        }
    }
}

// The cases rank c above g, g4 above m, and m above s. Words are taken from left to right, and a
// value is parsed only if its key outranks what was found before. In "a s mask c red" the s comes
// first, so "mask" is parsed and fails the line; in "a c red s mask" the c is already held, so
// "mask" is skipped.
TEST(XPM, TheHighestRankingKeyWordThatParsesIsTheColour) {
    struct Case {
        const char *what;
        std::string line;
        bool ok;
        uint32_t pixel;
    } cases[] = {
        {"c before s", "a c #FF0000 s red", true, Red},
        {"s before c", "a s red c #FF0000", true, Red},
        {"c beats a later g", "a c red g white", true, Red},
        {"g4 beats m", "a m white g4 black", true, Black},
        {"m beats a later s", "a m black s white", true, Black},
        {"a symbolic s value fails the line though a c follows", "a s mask c red", false, 0},
        {"a lower rank after c is not parsed at all", "a c red s mask", true, Red},
        {"a value of several words", "a c light blue", true, 0xFFADD8E6u},
        {"tabs between words", "a\tc\tred", true, Red},
        {"transparent", "a c None", true, 0},
        {"no key word", "a red", false, 0},
        {"a key word without a value", "a c", false, 0},
        {"a value that is no colour", "a c nocolour", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The line under test colours the first pixel. The second is green in every case, which
        // shows that the following colour line is still read properly.
        Loaded got = Load(CForm("2 1 2 1", {c.line, "b c #00FF00"}, {"ab"}));
        EXPECT_EQ(c.ok, got.ok);
        if (c.ok && got.ok) {
            EXPECT_EQ((std::vector<uint32_t>{c.pixel, 0xFF00FF00u}), got.pixels);
            // A pixel of 0 is expected only for "None", so it also tells whether the bitmap should
            // be flagged transparent.
            EXPECT_EQ(c.pixel == 0, got.has_transparency);
        }
    }
}

TEST(XPM, KeysCommentsAndUnknownPixels) {
    // Three characters a pixel, keys with blanks and quotes' neighbours, comments between
    // every part, and a key that no colour line has (opaque black).
    std::string text = "/* XPM */\nstatic const char *pic[] = {\n/* columns rows colours chars */\n"
                       "\"3 2 3 3 0 0\",\n/* a comment\n   over two lines */\n"
                       "\"  a c #102030\",\n/* colours */\n\" ab c red\",\n\"ab  c None\",\n"
                       "/* pixels */\n\"  a abzzz\",\n\"ab  ab  a\"\n};\n";
    Loaded got = Load(text);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(3u, got.width);
    EXPECT_EQ(2u, got.height);
    EXPECT_EQ("", got.name);
    EXPECT_EQ(0u, got.xhot);
    // Rows are cut every three characters with blanks kept. "  a abzzz" gives "  a", " ab" and
    // "zzz": 0xFF102030, red, and black for the unknown key. "ab  ab  a" gives "ab ", " ab" and "
    // a": transparent, red, 0xFF102030. Trimming the keys would make " ab" and "ab " the same.
    EXPECT_EQ((std::vector<uint32_t>{0xFF102030u, Red, Black, 0u, Red, 0xFF102030u}), got.pixels);
    EXPECT_TRUE(got.has_transparency);

    // The first of two colour lines with one key wins.
    got = Load(CForm("1 1 2 1", {"a c red", "a c white"}, {"a"}));
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(std::vector<uint32_t>{Red}, got.pixels);
}

// The key and its colour are separate strings here. The first two colours stand without a key
// word, while the third, "c white", has one; both kinds must load.
TEST(XPM, TheDefinitionFormReadsItsColourLinesLikeTheCForms) {
    std::string text = "/* XPM\n#define pic_format 1\n#define pic_width 3\n#define pic_height 2\n"
                       "#define pic_ncolors 3\n#define pic_chars_per_pixel 1\n"
                       "static char *pic_colors[] = {\n\"a\", \"#FF0000\",\n\"b\", \"None\",\n"
                       "\"c\", \"c white\",\n};\n"
                       "static char *pic_pixels[] = {\n\"abc\",\n\"cba\"\n};\n";
    Loaded got = Load(text);
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(3u, got.width);
    EXPECT_EQ(2u, got.height);
    EXPECT_EQ((std::vector<uint32_t>{Red, 0u, White, White, 0u, Red}), got.pixels);
    EXPECT_EQ("", got.name);
    EXPECT_EQ(0u, got.xhot);
    EXPECT_EQ(0u, got.yhot);

    // No colours: every pixel is opaque black; the first line may already be a definition.
    got = Load("#define q_width 2\n#define q_height 1\nstatic char *q_colors[] = {\n};\n"
               "static char *q_pixels[] = {\n\"..\"\n};\n");
    ASSERT_TRUE(got.ok);
    EXPECT_EQ((std::vector<uint32_t>{Black, Black}), got.pixels);
}

TEST(XPM, DamagedFilesFail) {
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"no declaration line", "/* XPM */\n\"1 1 1 1\",\n\"a c red\",\n\"a\"\n"},
        {"no values line", "/* XPM */\nstatic char *x[] = {\n\"a c red\",\n\"a\"\n"},
        {"values short of four", CForm("1 1 1", {"a c red"}, {"a"})},
        {"no characters a pixel", CForm("1 1 1 0", {"a c red"}, {"a"})},
        {"width 0", CForm("0 1 1 1", {"a c red"}, {""})},
        {"a colour line short of its key", CForm("1 1 1 2", {"a"}, {"aa"})},
        {"a colour line without a colour", CForm("1 1 1 1", {"a"}, {"a"})},
        {"one colour line missing", CForm("1 1 2 1", {"a c red"}, {})},
        {"a row short of its pixels", CForm("3 1 1 1", {"a c red"}, {"aa"})},
        {"a row missing", CForm("1 2 1 1", {"a c red"}, {"a"})},
        {"a row without quotes", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c red\",\na\n"},
        {"a header promising far more than the bytes left", CForm("4000 4000 1 1", {"a c red"}, {"a"})},
        {"more colours than the bytes left could hold", CForm("1 1 4000000 1", {"a c red"}, {"a"})},
        {"a definition form without its pixels", "/* XPM\n#define p_width 1\n#define p_height 1\n"
                                                  "static char *p_colors[] = {\n};\n"},
        {"a definition form without a size", "/* XPM\n#define p_ncolors 0\nstatic char *p_colors[] = {\n};\n"
                                              "static char *p_pixels[] = {\n\"a\"\n};\n"},
        {"a bad definition", "/* XPM\n#define p_width one\n"},
        {"empty", ""},
    };
    // The limit is 1,048,576, while 4000 by 4000 pixels at four bytes each come to 64,000,000 and
    // the other oversized case claims 4,000,000 colours. Both texts are only a few lines long.
    QKMemorySetBlockLimit(1 << 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops any earlier error, so a pending one after the load can only come from this case.
        QKErrorFetch();
        EXPECT_FALSE(Load(c.text).ok);
        EXPECT_FALSE(QKErrorIsPending());
    }
    // Later tests in the same process would otherwise run under the limit.
    QKMemorySetBlockLimit(0);
}

TEST(XPM, ShortFilesFailingReadsAndFailingAllocationsFail) {
    // The bound passed below is one past the last quote. With that quote at offset 200, prefixes
    // of up to 200 bytes leave the last row open and must fail; longer ones lack at most the
    // closing text, and may load. Failing reads must be refused at every offset, even behind the
    // quote.
    std::string file = ReadWhole(FixtureFolder() + "many.xpm");
    // Up to the last row's closing quote.
    ExpectEveryCutFails(file, file.rfind('"') + 1, QKXPMImageLoaderCreate);
    // Only creating the loader and taking its frames run here, so a failed allocation can't be
    // hidden by the name conversion in LoadStream.
    EachAllocationFailing(
        "xpm", [&] { return LoadOnly(file, QKXPMImageLoaderCreate); }, [] {});
}

// Rows longer than any fixed line buffer read whole.
TEST(XPM, LongRowsReadWhole) {
    std::string row;
    // The row is 3000 characters long. Its pattern repeats every three pixels, or six characters,
    // and no power of two is a multiple of six, so a break at such a buffer size would fall inside
    // the pattern and shift the colours after it.
    for (uint32_t i = 0; i < 1500; i++)
        row += i % 3 == 0 ? "ab" : "cd";
    Loaded got = Load(CForm("1500 1 2 2", {"ab c red", "cd c white"}, {row}));
    ASSERT_TRUE(got.ok);
    for (uint32_t i = 0; i < 1500; i++)
        ASSERT_EQ(i % 3 == 0 ? Red : White, got.pixels[i]) << i;
}

} // namespace
