// NetPBM: the six kinds against PIL's and ImageMagick's files (and files of other maxima,
// checked against PIL's reading at build time), the token reader's comments and look-ahead,
// headers and samples that must fail, the mask reader, and the PPM and PBM-mask writers
// against PIL's files of the same pixels, on failing streams and failing allocations.
#include "images/formats/image_netpbm.h"

#include "images/bitmap_test_support.h"
#include "images/formats/text_formats_test_support.h"
#include "stacks/failing_file_handle.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t W = 0xFFFFFFFFu, B = 0xFF000000u;

Loaded Load(const std::string &bytes) {
    return LoadBytes(bytes, QKNetPBMImageLoaderCreate);
}

// The multiplication copies the value into all three colour bytes: Grey(36) is 0xFF242424.
uint32_t Grey(uint32_t g) {
    return 0xFF000000u | g * 0x010101u;
}

TEST(NetPBM, EveryKindAndMaximumDecodesAsThePeersRead) {
    ExpectFixturesDecode({".pbm", ".pgm", ".ppm"}, QKNetPBMImageLoaderCreate, 23);
}

TEST(NetPBM, SmallFilesDecodeByTheSampleRules) {
    // A sample becomes s * 255 / maximum, cut to a whole number: with maximum 7, 3 gives 765 / 7 =
    // 109. In the padded bitmap 10 pixels take two bytes a row, so C0 40 is two black, seven white
    // and one black, and the last six bits are ignored. A binary sample above the maximum is
    // lowered to it, so 0x65 under 100 reads as white.
    struct Case {
        const char *what;
        std::string bytes;
        uint32_t width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"plain bitmap: 1 is black", "P1\n4 1\n0 1 1 0\n", 4, 1, {W, B, B, W}},
        {"plain grey of maximum 1 maps 1 to white", "P2\n2 1\n1\n1 0\n", 2, 1, {W, B}},
        {"plain colour", "P3 1 1 255 10 20 30", 1, 1, {0xFF0A141Eu}},
        {"grey scales s x 255 / maximum, truncating", "P2\n3 1\n7\n1 3 7\n", 3, 1, {Grey(36), Grey(109), W}},
        {"comments between tokens and inside a line", "P2#c\n# whole line\n2 #x\n 1 3#y\n0 3\n", 2, 1, {B, W}},
        {"binary bitmap rows padded to a byte", std::string("P4\n10 2\n") + std::string("\xC0\x40\x00\xC0", 4), 10, 2,
         {B, B, W, W, W, W, W, W, W, B, W, W, W, W, W, W, W, W, B, B}},
        {"binary grey after one white-space byte", std::string("P5 2 1 255\n") + "\x0A\x20", 2, 1,
         {Grey(10), Grey(32)}},
        {"a comment behind the maximum is the separator", std::string("P5 2 1 255#note\n") + "\x01\x02", 2, 1,
         {Grey(1), Grey(2)}},
        {"16-bit binary samples are big-endian", std::string("P5 2 1 65535\n") + "\x12\x34\xFF\xFF", 2, 1,
         {Grey(0x1234 * 255 / 65535), W}},
        {"16-bit plain samples", "P2 2 1 300 150 300", 2, 1, {Grey(127), W}},
        {"binary colour above the maximum reads as the maximum", std::string("P6 1 1 100\n") + "\x64\x65\xFF",
         1, 1, {W}},
        {"carriage returns are white space", "P1\r\n2\r1\r\n1 0\r\n", 2, 1, {B, W}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded got = Load(c.bytes);
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(c.width, got.width);
        EXPECT_EQ(c.height, got.height);
        EXPECT_EQ(c.pixels, got.pixels);
        // The format has no hot spot, name or transparency, so these must keep their neutral
        // values.
        EXPECT_EQ(0u, got.xhot);
        EXPECT_EQ(0u, got.yhot);
        EXPECT_EQ("", got.name);
        EXPECT_FALSE(got.has_transparency);
    }
}

TEST(NetPBM, DamagedHeadersAndSamplesFail) {
    // The header asks for 16 million samples and 100 bytes follow.
    const std::string big_binary = "P5\n4000 4000\n255\n" + std::string(100, '\x01');
    // Several cases aim at arithmetic: the width 4294967296 would wrap to 0 in 32 bits, and 100000
    // x 100000 pixels would wrap to 1410065408. The digits 0110 form the single number 110, which
    // exceeds a bitmap's maximum of 1. The long token would be worth 255 but does not fit the
    // look-ahead.
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"no kind", "P\n1 1\n1\n"},
        {"kind 7", "P7\n1 1\n1\n"},
        {"kind token of three characters", "P61 1 1 255\n\x01"},
        {"not P", "Q6 1 1 255\n\x01"},
        {"width 0", "P2 0 1 255 0"},
        {"height 0", "P2 1 0 255 0"},
        {"maximum 0", "P2 1 1 0 0"},
        {"maximum 65536", "P2 1 1 65536 0"},
        {"a negative width", "P2 -1 1 255 0"},
        {"a width that is no whole number", "P2 3x 1 255 0 0 0"},
        {"a width beyond 32 bits", "P2 4294967296 1 255 0"},
        {"plain digits without spaces are one token above the maximum", "P1\n4 1\n0110\n"},
        {"a plain sample above the maximum", "P2 2 1 7 3 8"},
        {"a plain sample that is no number", "P2 2 1 7 3 x"},
        {"a plain file one sample short", "P3 1 1 255 1 2"},
        {"a binary file one byte short", std::string("P6 1 1 255\n") + "\x01\x02"},
        {"a 16-bit binary file one byte short", std::string("P5 1 1 256\n") + "\x01"},
        {"a token longer than the look-ahead", "P2 1 1 " + std::string(300, '0') + "255 0"},
        {"a header promising far more than the bytes left", big_binary},
        {"a pixel count beyond 32 bits", "P4 100000 100000\n"},
        {"only the kind", "P6"},
        {"empty", ""},
    };
    // A size check must come before the bitmap: with one block limited to 1 MiB, the 16 M
    // pixel header fails on its own count of bytes, not on an allocation.
    QKMemorySetBlockLimit(1 << 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This clears any error left from before, so that the check below speaks for this load
        // alone.
        QKErrorFetch();
        EXPECT_FALSE(Load(c.bytes).ok);
        // A damaged file is refused by the return value and leaves no error pending, as a failed
        // allocation might.
        EXPECT_FALSE(QKErrorIsPending());
    }
    // The limit is global and would make large allocations fail in every later test.
    QKMemorySetBlockLimit(0);
    QKErrorFetch();
    // A plain sample equal to the maximum still loads: the cases above fail for their flaw.
    EXPECT_TRUE(Load("P2 2 1 7 3 7").ok);
}

TEST(NetPBM, ShortFilesAndFailingReadsFail) {
    // 17 is the full length: 11 bytes of header and 6 samples.
    ExpectEveryCutFails(std::string("P6\n2 1\n255\n") + "\x01\x02\x03\x04\x05\x06", 17, QKNetPBMImageLoaderCreate);
    // The text has 23 bytes, but the 22nd completes the last sample and the newline behind it is
    // not needed. The samples have one digit each, so no cut can leave a shorter number that still
    // passes.
    ExpectEveryCutFails("P3\n1 2\n255\n1 2 3 4 5 6\n", 22, QKNetPBMImageLoaderCreate);
    std::string sixteen = ReadWhole(FixtureFolder() + "im_p6_16.ppm");
    ExpectEveryCutFails(sixteen, sixteen.size(), QKNetPBMImageLoaderCreate);
}

// The last sample crosses the look-ahead's first 256 bytes and the read behind them fails:
// the load fails rather than take 25 for 255.
TEST(NetPBM, AReadErrorIsNotTheEndOfTheFile) {
    std::string text = "P2 2 1 255 0";
    // The padding puts the sample at bytes 254 to 256, so its first two digits end the look-ahead
    // and the third comes with the next read.
    text += std::string(256 - 2 - text.size(), ' ') + "255\n";
    ASSERT_EQ("25", text.substr(254, 2));
    // The intact text has to load first; otherwise the failure below could come from the text and
    // not from the read.
    Loaded whole = Load(text);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(W, whole.pixels.back());
    CutReadHandle failing(text, 258);
    EXPECT_FALSE(LoadStream(&failing, QKNetPBMImageLoaderCreate).ok);
}

// The binary samples after a long header start in the look-ahead and go on in the stream.
TEST(NetPBM, BinarySamplesContinueFromTheLookAhead) {
    // The header is 216 bytes long, so 40 of the 600 samples already lie in the 256 bytes of
    // look-ahead and 560 are still in the stream.
    std::string bytes = "P5\n# " + std::string(200, 'c') + "\n600 1\n255\n";
    std::string samples;
    for (uint32_t i = 0; i < 600; i++)
        samples.push_back(char(i * 7));
    Loaded got = Load(bytes + samples);
    ASSERT_TRUE(got.ok);
    // The stored values step by 7 modulo 256, so a byte lost or read twice at the seam would shift
    // everything after it.
    for (uint32_t i = 0; i < 600; i++)
        ASSERT_EQ(Grey(uint8_t(i * 7)), got.pixels[i]) << i;
}

TEST(NetPBM, TheLoaderReportsItsFormatAndOneFrame) {
    std::string bytes = "P1 1 1 1";
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageLoader *loader = nullptr;
    ASSERT_TRUE(QKNetPBMImageLoaderCreate(stream, loader));
    EXPECT_EQ(kQKImageFormatNetPBM, loader->getFormat());
    EXPECT_EQ(1u, loader->getFrameCount());
    // The loader is deleted without its frame having been taken, and before the stream that it
    // reads from is closed.
    delete loader;
    QKSystemCloseFile(stream);
}

TEST(NetPBM, TheMaskReaderHandsOutTheBitmap) {
    // The byte 0x40 has the bits 010 in front, which makes white, black, white; the other five
    // bits are padding.
    std::string bytes = std::string("P4 3 1\n") + "\x40";
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageBitmap *mask = nullptr;
    ASSERT_TRUE(QKNetPBMReadMask(stream, mask));
    QKSystemCloseFile(stream);
    EXPECT_EQ((std::vector<uint32_t>{W, B, W}), Pixels(mask));
    QKImageBitmapDestroy(mask);

    // One file is of another format and the other has a good header but no samples, so the refusal
    // comes once before and once after the size is known. The mask must stay null in both.
    for (std::string bad : {std::string("GIF89a"), std::string("P4 3 1\n")}) {
        stream = QKSystemOpenMemoryFile(bad.data(), uint32_t(bad.size()));
        mask = nullptr;
        EXPECT_FALSE(QKNetPBMReadMask(stream, mask)) << bad;
        EXPECT_EQ(nullptr, mask);
        QKSystemCloseFile(stream);
    }
    EachAllocationFailing(
        "mask",
        [&] {
            // The stream is opened and closed inside every run. A mask remains only after a
            // successful one, and the second function destroys it.
            stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
            bool ok = QKNetPBMReadMask(stream, mask);
            QKSystemCloseFile(stream);
            return ok;
        },
        [&] { QKImageBitmapDestroy(mask); });
}

// ---- Writers ---------------------------------------------------------------------------------

QKImageBitmap *WriterInput() {
    // The file holds 10 x 3 pixels as raw RGBA bytes, which are turned into the bitmap's own pixel
    // order. The caller destroys the bitmap.
    std::string rgba = ReadWhole(FixtureFolder() + "writer.rgba");
    return MakeBitmap(10, 3, RGBAPixels(rgba));
}

// Both exporters share this signature, so the tests below can run the same steps over each.
typedef bool (*Writer)(const QKImageBitmap *, QKFileHandle *, uint32_t &);

std::string Written(Writer writer, const QKImageBitmap *bitmap, uint32_t &r_count) {
    // An argument of 0 means that no write fails; a number n makes the n-th one fail.
    FailingWriteHandle *stream = new FailingWriteHandle(0);
    r_count = 0;
    EXPECT_TRUE(writer(bitmap, stream, r_count));
    // The bytes are copied out before the close, after which the handle is not used again.
    std::string bytes = stream->bytes();
    stream->close();
    return bytes;
}

TEST(NetPBMWriters, PPMIsPILsFileOfTheSameColours) {
    QKImageBitmap *bitmap = WriterInput();
    uint32_t count = 0;
    std::string bytes = Written(QKImageExportPPM, bitmap, count);
    EXPECT_EQ(ReadWhole(FixtureFolder() + "writer_pil.ppm"), bytes);
    EXPECT_EQ(bytes.size(), count);
    // The header is 12 bytes long and 10 x 3 x 3 = 90 colour bytes follow it.
    EXPECT_EQ("P6\n10 3\n255\n", bytes.substr(0, 12));
    // Read back by the engine: the colours, alpha dropped.
    Loaded back = Load(bytes);
    ASSERT_TRUE(back.ok);
    // The file stores no alpha, so the expected pixels are the source's colours made opaque.
    std::vector<uint32_t> want = Pixels(bitmap);
    for (uint32_t &p : want)
        p |= 0xFF000000u;
    EXPECT_EQ(want, back.pixels);
    QKImageBitmapDestroy(bitmap);
}

TEST(NetPBMWriters, PBMMaskIsPILsFileOfTheMaskAndReadsBackAsTheSameTransparency) {
    QKImageBitmap *bitmap = WriterInput();
    uint32_t count = 0;
    std::string bytes = Written(QKImageExportPBMMask, bitmap, count);
    EXPECT_EQ(ReadWhole(FixtureFolder() + "writer_pil.pbm"), bytes);
    EXPECT_EQ(bytes.size(), count);
    // The header P4, 10 3 takes 8 bytes with its line ends. A row of 10 bits fills 2 bytes, and 3
    // rows make 14 in total.
    EXPECT_EQ(8u + 2 * 3, count);
    // The mask import keeps a pixel only where the mask is white: exactly where alpha was
    // above 0.
    QKFileHandle *stream = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
    QKImageBitmap *mask = nullptr;
    ASSERT_TRUE(QKNetPBMReadMask(stream, mask));
    QKSystemCloseFile(stream);
    // A partly transparent pixel counts as kept: the mask has one bit a pixel, and any alpha other
    // than 0 has to give white.
    std::vector<uint32_t> source = Pixels(bitmap), kept = Pixels(mask);
    for (size_t i = 0; i < source.size(); i++)
        EXPECT_EQ((source[i] >> 24) != 0, kept[i] == W) << i;
    QKImageBitmapDestroy(mask);
    QKImageBitmapDestroy(bitmap);
}

TEST(NetPBMWriters, AFailingStreamFailsTheExport) {
    QKImageBitmap *bitmap = WriterInput();
    for (Writer writer : {QKImageExportPPM, QKImageExportPBMMask}) {
        uint32_t count = 0;
        // A first run without failures counts the writes, so that the loop below can make each one
        // fail in turn without knowing how the exporter divides its output.
        FailingWriteHandle *probe = new FailingWriteHandle(0);
        EXPECT_TRUE(writer(bitmap, probe, count));
        uint32_t writes = probe->writes();
        probe->close();
        // With a single write the loop would not show that a failure after some output is noticed
        // too.
        ASSERT_GT(writes, 1u);
        for (uint32_t n = 1; n <= writes; n++) {
            FailingWriteHandle *stream = new FailingWriteHandle(n);
            // The count must keep this value: a failed export may not report bytes as written.
            uint32_t written = 12345;
            EXPECT_FALSE(writer(bitmap, stream, written)) << "write " << n;
            EXPECT_EQ(12345u, written);
            stream->close();
        }
    }
    QKImageBitmapDestroy(bitmap);
}

TEST(NetPBMWriters, FailingAllocationsFailTheExportAndTheLoad) {
    QKImageBitmap *bitmap = WriterInput();
    for (Writer writer : {QKImageExportPPM, QKImageExportPBMMask}) {
        FailingWriteHandle *stream = nullptr;
        EachAllocationFailing(
            "writer",
            [&] {
                stream = new FailingWriteHandle(0);
                uint32_t count = 0;
                bool ok = writer(bitmap, stream, count);
                // The stream is closed in failed and successful runs alike, so nothing is left for
                // the second function to release.
                stream->close();
                return ok;
            },
            [] {});
    }
    QKImageBitmapDestroy(bitmap);
    // The bytes are read before the failures start, so only the loader's side is put to the test.
    for (const char *file : {"im_p3.ppm", "pil_p4.pbm", "own_p5_1000.pgm"}) {
        std::string bytes = ReadWhole(FixtureFolder() + file);
        EachAllocationFailing(
            file, [&] { return LoadOnly(bytes, QKNetPBMImageLoaderCreate); }, [] {});
    }
}

} // namespace
