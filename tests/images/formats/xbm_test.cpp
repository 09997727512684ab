// X bitmaps: PIL's and ImageMagick's files as PIL reads them (set bits white), the
// definitions' prefix, hot spot and name, the numbers' forms, and what must fail.
#include "images/formats/image_xbm.h"

#include "images/bitmap_test_support.h"
#include "images/formats/text_formats_test_support.h"

#include <gtest/gtest.h>

namespace {

// Runs XBM text through the XBM loader and compares size, hot spot, name and pixels with values
// worked out by hand or with fixtures on disk. Load carries most cases from bytes to a Loaded
// record; the failing-read checks bring their own stream, and the last test calls the definition
// parser directly. The two constants are opaque 0xAARRGGBB words: W stands for a set bit, B for a
// clear one.
constexpr uint32_t W = 0xFFFFFFFFu, B = 0xFF000000u;

Loaded Load(const std::string &bytes) {
    return LoadBytes(bytes, QKXBMImageLoaderCreate);
}

TEST(XBM, PeersFilesDecodeAsPILReadsThem) {
    // The 2 is the fewest fixtures that must turn up; without it a manifest with no .xbm entry
    // would let the loop pass without decoding anything.
    ExpectFixturesDecode({".xbm"}, QKXBMImageLoaderCreate, 2);
}

// Each row starts on a fresh number, so nine pixels take two numbers and the upper seven bits of
// the second go unused. In 0x01, 0x01 bit 0 of both is set: pixels 0 and 8 are white. In 0xfe,
// 0x00 only bits 1 to 7 of the first are set: pixels 1 to 7 are white, 0 and 8 black.
TEST(XBM, NineByTwoReadsTwoNumbersARowLeastSignificantBitFirst) {
    Loaded got = Load("#define pic_width 9\n#define pic_height 2\nstatic char pic_bits[] = {\n"
                      "0x01, 0x01,\n0xfe, 0x00 };\n");
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(9u, got.width);
    EXPECT_EQ(2u, got.height);
    // The text defines no hot spot, so the centre is expected, rounded down: 9 / 2 = 4 and 2 / 2 =
    // 1.
    EXPECT_EQ(4u, got.xhot);
    EXPECT_EQ(1u, got.yhot);
    EXPECT_EQ("pic", got.name);
    EXPECT_EQ((std::vector<uint32_t>{W, B, B, B, B, B, B, B, W, B, W, W, W, W, W, W, W, B}), got.pixels);
    EXPECT_FALSE(got.has_transparency);
}

// A coordinate without its own definition is expected at half the size, rounded down, so width 16
// and height 1 give 8, 0. For 0x1F01 the low byte 01 gives white, black; using the high byte 1F
// would give two white pixels.
TEST(XBM, DefinitionsAndNumbersInTheirForms) {
    struct Case {
        const char *what;
        std::string text;
        uint32_t xhot, yhot;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"explicit hot spot after the size", "#define a_width 3\n#define a_height 1\n#define a_x_hot 2\n"
                                             "#define a_y_hot 0\nstatic char a_bits[] = { 0x05 };\n",
         2, 0, {W, B, W}},
        {"numbers on the brace's line, without 0x, upper case",
         "#define a_width 3\n#define a_height 2\nstatic unsigned char a_bits[] = { 3, 0X6 };", 1, 1,
         {W, W, B, B, W, W}},
        {"another prefix's definitions are ignored",
         "#define a_width 2\n#define b_width 30\n#define a_height 1\n#define a_x_hot 1\n#define b_height 9\n"
         "static char a_bits[] = {0x02};\n",
         1, 0, {B, W}},
        {"unknown suffixes and blanks around the name", "#define  a_width\t2 \n#define a_other 7\n"
                                                        "#define a_height 1\nstatic char a_bits[] = {\n0x01\n};",
         1, 0, {W, B}},
        {"only the low byte of a wide number", "#define a_width 2\n#define a_height 1\nstatic short a_bits[] = {"
                                               "0x1F01 };",
         1, 0, {W, B}},
        {"line breaks inside the array, carriage returns", "#define a_width 16\r\n#define a_height 1\r\n"
                                                           "static char a_bits[] = {\r\n0x80,\r\n\r\n0x01};\r\n",
         8, 0, {B, B, B, B, B, B, B, W, W, B, B, B, B, B, B, B}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded got = Load(c.text);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(c.xhot, got.xhot);
        EXPECT_EQ(c.yhot, got.yhot);
        EXPECT_EQ("a", got.name);
        EXPECT_EQ(c.pixels, got.pixels);
    }
}

TEST(XBM, DamagedFilesFail) {
    // Eight pixels by two rows need two numbers, so one number after this header is a row short.
    const std::string size = "#define a_width 8\n#define a_height 2\n";
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"a # line that is no definition", "#define a_width 8\n#include <x>\n#define a_height 1\n"
                                           "static char a_bits[] = {0};"},
        {"a definition without a value", "#define a_width\n#define a_height 1\nstatic char a_bits[] = {0};"},
        {"a value that is no whole number", "#define a_width 8x\n#define a_height 1\nstatic char a_bits[] = {0};"},
        {"a value beyond 32 bits", "#define a_width 4294967296\n#define a_height 1\nstatic char a_bits[] = {0};"},
        {"no height", "#define a_width 8\nstatic char a_bits[] = {0};"},
        {"the bits of another prefix", size + "static char b_bits[] = {0, 0};"},
        {"no bits line", size},
        {"a blank line before the bits", size + "\nstatic char a_bits[] = {0, 0};"},
        {"a row short", size + "static char a_bits[] = {0x01};"},
        {"no numbers at all", size + "static char a_bits[] = {\n};\n"},
        {"width 0", "#define a_width 0\n#define a_height 1\nstatic char a_bits[] = {0};"},
        {"a header promising far more than the bytes left",
         "#define a_width 4000\n#define a_height 4000\nstatic char a_bits[] = {0x00, 0x01};"},
        {"empty", ""},
    };
    // The 4000 by 4000 case needs 500 bytes a row, 2,000,000 in all even at one bit a pixel, which
    // is above this limit of 1,048,576, while its text holds only two numbers.
    QKMemorySetBlockLimit(1 << 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears any error left from before, so the check after the load speaks for this case
        // alone: damaged input must show as a failed result with no error pending.
        QKErrorFetch();
        EXPECT_FALSE(Load(c.text).ok);
        EXPECT_FALSE(QKErrorIsPending());
    }
    // The limit outlives the test unless it is put back. The loop uses EXPECT, not ASSERT, so a
    // failing case still reaches this line.
    QKMemorySetBlockLimit(0);
}

TEST(XBM, ShortFilesFailingReadsAndFailingAllocationsFail) {
    std::string file = ReadWhole(FixtureFolder() + "pil.xbm");
    // The bound is one past the start of the last number. If its "0x" is at offset 100, prefixes
    // of up to 100 bytes lack that number and must fail; 101 bytes end in "0", which may count as
    // a number, so nothing is asked of them.
    ExpectEveryCutFails(file, file.rfind("0x") + 1, QKXBMImageLoaderCreate);
    // LoadOnly is used because LoadStream sets ok before it converts the name, so an allocation
    // failing in TextOf would still look like a successful load.
    EachAllocationFailing(
        "xbm", [&] { return LoadOnly(file, QKXBMImageLoaderCreate); }, [] {});
}

// The last number crosses the reader's first 4096 bytes and the read behind them fails: the
// number's end is unknown, so the load fails rather than take "0xf" for "0xff".
TEST(XBM, AReadErrorIsNotTheEndOfTheFile) {
    std::string text = "#define a_width 8\n#define a_height 2\nstatic char a_bits[] = {\n0x00,";
    // The padding puts "0xff" at offset 4093: "0xf" fills bytes 4093 to 4095 and the last "f" is
    // byte 4096, the first of the next block.
    text += std::string(4096 - 3 - text.size(), ' ') + "0xff\n};\n";
    ASSERT_EQ("0xf", text.substr(4093, 3));
    Loaded whole = Load(text);
    ASSERT_TRUE(whole.ok);
    // The last pixel is bit 7 of the last number: white for 0xff, but black had it been cut to
    // 0xf.
    EXPECT_EQ(W, whole.pixels.back());
    // The text is 4101 bytes long, so 4100 lets the first 4096 through and fails a later read that
    // reaches the end. This handle lives on the stack and goes to LoadStream, which doesn't close
    // its stream as LoadBytes does.
    CutReadHandle failing(text, 4100);
    EXPECT_FALSE(LoadStream(&failing, QKXBMImageLoaderCreate).ok);
}

// A line longer than any fixed buffer still reads whole, so no number is split.
TEST(XBM, LongLinesReadWhole) {
    std::string numbers;
    std::vector<uint32_t> want;
    // Two hundred numbers of six characters make 1200 on one line and 1600 pixels. Alternating
    // 0xff and 0x00 makes a split or lost number show as a shifted run of eight.
    for (uint32_t i = 0; i < 200; i++) {
        numbers += i % 2 == 0 ? "0xff, " : "0x00, ";
        for (uint32_t b = 0; b < 8; b++)
            want.push_back(i % 2 == 0 ? W : B);
    }
    Loaded got = Load("#define a_width 1600\n#define a_height 1\nstatic char a_bits[] = { " + numbers + "};\n");
    ASSERT_TRUE(got.ok);
    EXPECT_EQ(want, got.pixels);
}

TEST(XBM, DefinitionLines) {
    QKXBMDefine d;
    // The parser takes an explicit length, here 29 characters, and the prefix comes back as a
    // pointer with its own length, so it must be read by that length.
    ASSERT_TRUE(QKXBMParseDefine("#define foo_chars_per_pixel 2", 29, d));
    EXPECT_EQ("foo", std::string(d.prefix, d.prefix_length));
    EXPECT_EQ(kQKXBMDefineCharsPerPixel, d.suffix);
    EXPECT_EQ(2u, d.value);
    ASSERT_TRUE(QKXBMParseDefine("#define plain 12", 16, d));
    EXPECT_EQ(kQKXBMDefineNone, d.suffix);
    EXPECT_EQ(12u, d.value);
    // The value must be a single unsigned decimal number: a sign, a second value and the 0x form
    // are refused here, though the bits array accepts 0x.
    for (const char *bad : {"#define", "#define x", "#define  x ", "#define x -1", "#define x 1 2", "#defin x 1",
                            "#define x 0x10"})
        EXPECT_FALSE(QKXBMParseDefine(bad, uint32_t(strlen(bad)), d)) << bad;
}

} // namespace
