// The older card-stack format's converter: the picture decoder on hand-made opcode streams,
// the block walk and the resource fork on real stacks of another project (read from the
// shared fixtures folder, skipped when it is absent), and whole conversions that are saved
// and read back.
#include "stacks/hypercard/hypercard_import.h"

#include "engine_world.h"
#include "controls/button.h"
#include "controls/menu_text.h"
#include "images/image.h"
#include "objects/audio_clip.h"
#include "images/image_bitmap.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/object_ref.h"
#include "text/field/field.h"
#include "test_support.h"
#include "formats/stream_primitives.h"
#include "objects/object_record.h"
#include "platform/services/file_streams.h"
#include "stacks/logical_font_table.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const char *const kFixtures = "/work/shared/fixtures/old-stacks";

// Reads the whole file in binary mode. A file that can't be opened gives an empty vector and no
// error, so tests that use it go through REQUIRE_FIXTURES first.
std::vector<uint8_t> Fixture(const std::string &name) {
    std::ifstream in(std::string(kFixtures) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body before anything there needs freeing. The macro ends without a semicolon, which the caller
// supplies.
#define REQUIRE_FIXTURES()                                                                                             \
    if (!std::filesystem::exists(kFixtures))                                                                           \
    GTEST_SKIP() << "no fixtures folder"

// The pattern table and the log live in the global QKhypercard and outlast a decode, so a test
// that checks exact bytes or messages has to put both back first. The table starts as AA and 55 in
// turn, which lets a test tell from the byte which row's pattern was used.
void ResetPatterns() {
    const uint8_t start[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    memcpy(QKhypercard.patterns, start, 8);
    QKhypercard.log.clear();
}

// Expects success even for damaged streams: the decoder returns true for them, gives a full-size
// picture and reports the trouble in QKhypercard.log. The result is packed at one bit per pixel,
// row after row.
std::vector<uint8_t> Decode(uint32_t width, uint32_t height, std::vector<uint8_t> stream) {
    std::vector<uint8_t> bits;
    EXPECT_TRUE(QKHyperCardDecodeBitmap(width, height, stream.data(), stream.size(), bits));
    return bits;
}

// ---------------------------------------------------------------------------------------
// The decoder: width 32 gives rows of 4 bytes.

struct DecodeCase {
    const char *what;
    uint32_t height;
    // Opcodes and their operands as raw bytes. 40 copies the next four bytes with no zeros before
    // them, so it gives one full row at width 32 and serves as the plain "literal row" in these
    // cases.
    std::vector<uint8_t> stream;
    // May be left empty, in which case just the size of the picture and the empty log are checked.
    std::vector<uint8_t> rows; // expected bytes, row after row
};

// The pattern case shows how a repeat and the table combine. 83 55 fills row 0 with 55 and stores
// it as that row's pattern; A2 runs the next instruction twice, so 84 fills row 1 from table entry
// 1 (55) and row 2 from entry 2 (AA). For a dz opcode the low digit counts zeros and the high
// digit copied bytes: 31 writes one zero and then takes three bytes from the stream.
TEST(HyperCardDecoder, OpcodesWriteTheRowsTheyName) {
    // The filter opcodes 88 to 8F write no row themselves but change the rows that follow. With
    // 8A, row 1 is FF FF 00 00 XOR F0 0F FF 00 = 0F F0 FF 00. With 8F the neighbour is the already
    // filtered byte, so 1 1 1 1 becomes 1 0 1 0. With 8C each bit is XORed with the finished bit
    // to its left: 80 00 00 01 turns into ones from the first bit on, until the last set bit flips
    // the result back, giving FF FF FF FE.
    const DecodeCase cases[] = {
        {"A5 81 gives five white rows, the next 81 one", 7, {0x82, 0x82, 0xA5, 0x81, 0x81},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0}},
        {"83 stores a pattern byte, A2 84 takes the next two", 3, {0x83, 0x55, 0xA2, 0x84},
         {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"dz: z zeros then d copied bytes", 1, {0x31, 1, 2, 3}, {0, 1, 2, 3}},
        {"00 is a filler", 1, {0x00, 0x40 | 0, 9, 8, 7, 6}, {9, 8, 7, 6}},
        {"80 copies one row", 1, {0x80, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"C1 copies eight bytes", 2, {0xC1, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"E1 writes sixteen zeros", 4, {0x82, 0x82, 0x82, 0x82, 0xA4, 0x82, 0x00, 0x00}, {}},
        {"85 copies the row above; above the first row it is white", 3, {0x85, 0x40, 1, 2, 3, 4, 0x85},
         {0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4}},
        {"86 copies the row two above", 3, {0x40, 1, 2, 3, 4, 0x40, 5, 6, 7, 8, 0x86},
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}},
        {"8A XORs each completed row with the one above, the first as decoded", 2,
         {0x8A, 0x40, 0xF0, 0x0F, 0xFF, 0x00, 0x40, 0xFF, 0xFF, 0x00, 0x00},
         {0xF0, 0x0F, 0xFF, 0x00, 0x0F, 0xF0, 0xFF, 0x00}},
        {"8B at row 1 finds no row two above", 2, {0x8B, 0x40, 1, 2, 3, 4, 0x40, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"8C running XOR along the row", 1, {0x8C, 0x40, 0x80, 0x00, 0x00, 0x01}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"8F XOR with the byte to the left, not on row 0", 2, {0x8F, 0x40, 1, 1, 1, 1, 0x40, 1, 1, 1, 1},
         {1, 1, 1, 1, 1, 0, 1, 0}},
        {"88 XOR with the byte two to the left, not on row 0", 2, {0x88, 0x40, 1, 2, 1, 2, 0x40, 1, 2, 1, 2},
         {1, 2, 1, 2, 1, 2, 0, 0}},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Needed per case, since an 83 in one stream would otherwise change what 84 gives in a
        // later one.
        ResetPatterns();
        std::vector<uint8_t> bits = Decode(32, c.height, c.stream);
        ASSERT_EQ(size_t(c.height) * 4, bits.size());
        if (!c.rows.empty()) {
            std::vector<uint8_t> head(bits.begin(), bits.begin() + long(c.rows.size()));
            EXPECT_EQ(c.rows, head);
        }
        // The return value can't tell a good stream from one that stopped early, so the empty log
        // is what shows that the stream decoded without complaint.
        EXPECT_EQ("", QKhypercard.log);
    }
}

TEST(HyperCardDecoder, DamagedStreamsStopWithTheirMessage) {
    struct Case {
        const char *what;
        std::vector<uint8_t> stream;
        const char *log;
    } cases[] = {
        {"unknown opcode 87", {0x82, 0x87, 0x82}, "Unknown BMAP opcode 87 at offset 2, line 1"},
        {"unknown opcode 93", {0x93}, "Unknown BMAP opcode 93 at offset 1, line 0"},
        {"input ends", {0x82}, "Error: ran off end of image at offset 1 line 1"},
        {"copy runs past the input", {0x40, 1}, "Error: ran off end of image at offset 2 line 0"},
        {"rows past the image, inside the spare rows", {0xBF, 0x82}, "Error: ran off end of image at offset 2 line 31"},
        {"one instruction past the spare rows", {0xFF}, "Error: ran off end of image at offset 1 line 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetPatterns();
        std::vector<uint8_t> bits = Decode(32, 4, c.stream);
        // 4 rows of 4 bytes: the spare rows are cut off and rows that were not reached still
        // count.
        EXPECT_EQ(16u, bits.size());
        EXPECT_EQ(c.log, QKhypercard.log);
    }
    // Sizes whose buffer would be absurd are refused before anything is allocated.
    std::vector<uint8_t> bits;
    EXPECT_FALSE(QKHyperCardDecodeBitmap(65535, 65535, nullptr, 0, bits));
    // A side of zero is refused as well, so a caller never gets an empty picture reported as a
    // success.
    EXPECT_FALSE(QKHyperCardDecodeBitmap(0, 10, nullptr, 0, bits));
    // A picture of more pixels than 8192 x 8192 is refused though its 1-bit rows would fit
    // (16384 x 4097 is 8.5 MB of them): its 32-bit form would not.
    EXPECT_FALSE(QKHyperCardDecodeBitmap(16384, 4097, nullptr, 0, bits));
    // The limit itself is allowed: 16384 x 4096 and 8192 x 8192 are both 67108864 pixels, while
    // the 4097th row above went over it. An empty stream with a null pointer is accepted too,
    // since running out of input is not a failure of the call.
    EXPECT_TRUE(QKHyperCardDecodeBitmap(16384, 4096, nullptr, 0, bits));
    EXPECT_TRUE(QKHyperCardDecodeBitmap(8192, 8192, nullptr, 0, bits));
}

// No reset stands between the two decodes on purpose. The first stores 11 as the pattern of row 0,
// the second reads it back with 84; a table set up afresh for each picture would give AA here.
TEST(HyperCardDecoder, PatternTableCarriesOverToTheNextBitmap) {
    ResetPatterns();
    Decode(32, 1, {0x83, 0x11});
    std::vector<uint8_t> bits = Decode(32, 1, {0x84});
    EXPECT_EQ(0x11, bits[0]);
}

// One decode with its whole surroundings: the table before and after and the log are part of the
// case because the decoder reads and changes global state besides its output.
struct ModelCase {
    uint32_t width, height;
    std::vector<uint8_t> stream, patterns_before, bits, patterns_after;
    const char *log;
};
#include "hypercard_bitmap_model.inc"

// Random streams over every opcode and filter, decoded by the Python model.
TEST(HyperCardDecoder, AgreesWithTheModel) {
    // The count comes from the array in the included file, so cases can be added there without a
    // change here.
    for (size_t i = 0; i < sizeof kModelCases / sizeof kModelCases[0]; i++) {
        const ModelCase &c = kModelCases[i];
        SCOPED_TRACE(i);
        QKhypercard.log.clear();
        // Copies eight bytes unconditionally, so patterns_before must hold at least eight. Loading
        // it per case makes the cases independent of their order.
        memcpy(QKhypercard.patterns, c.patterns_before.data(), 8);
        std::vector<uint8_t> bits;
        ASSERT_TRUE(QKHyperCardDecodeBitmap(c.width, c.height, c.stream.data(), c.stream.size(), bits));
        EXPECT_EQ(c.bits, bits);
        EXPECT_EQ(c.log, QKhypercard.log);
        EXPECT_EQ(c.patterns_after, std::vector<uint8_t>(QKhypercard.patterns, QKhypercard.patterns + 8));
    }
}

// ---------------------------------------------------------------------------------------
// Pictures.

TEST(HyperCardPictures, MaskLargerThanImageGivesWhiteInsideAndTransparentOutside) {
    QKHyperCardBitmap record;
    record.has_image = record.has_mask = true;
    // Rectangles are x, y, width, height. The image has the single row 1, while the mask covers
    // rows 0 to 2, so the picture that comes out has to take the mask's larger rectangle.
    record.image_rect = {0, 1, 32, 1};
    record.mask_rect = {0, 0, 32, 3};
    record.image_bits = {0x80, 0, 0, 0};
    // Rows are 4 bytes, so C0 at index 4 is the start of row 1 and covers its pixels 0 and 1. The
    // image bit 80 blackens pixel 0; pixel 1 is in the mask alone and turns white; pixel 2 is in
    // neither and stays clear.
    record.mask_bits = {0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    QKHyperCardRect rect;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(QKHyperCardBitmapPixels(record, rect, pixels));
    EXPECT_EQ(0, rect.y);
    EXPECT_EQ(3, rect.height);
    EXPECT_EQ(0xFF000000u, pixels[32 + 0]); // black
    EXPECT_EQ(0xFFFFFFFFu, pixels[32 + 1]); // inside the mask, not black: white
    EXPECT_EQ(0u, pixels[32 + 2]);          // outside the mask
    EXPECT_EQ(0u, pixels[0]);
}

// Pictures of rows that repeat the row one or two above, with bytes of eight black and
// eight blank pixels among mixed ones, with and without a mask: every pixel is black where
// the image bit is set, white where only the mask's is, else clear, and the clear flag says
// whether any pixel is.
TEST(HyperCardPictures, EveryPixelFollowsItsBitsThroughRepeatedRowsAndWholeBytes) {
    // Four bytes per row, mixing bytes that are wholly set or wholly blank with ones that need a
    // look at each bit.
    const uint8_t kRows[][4] = {
        {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0xFF}, {0xAA, 0x55, 0xAA, 0x55},
        {0x55, 0xAA, 0x55, 0xAA}, {0xFF, 0x0F, 0xF0, 0x81}, {0xFF, 0xFF, 0xFF, 0xFF},
    };
    // Indexes into kRows. 0 0, 1 1 and 5 5 repeat the row directly above, 2 3 2 3 the row two
    // above, and the rest follow a different row, so a shortcut that copies an earlier row is
    // tried both where it applies and where it doesn't.
    const int kOrder[] = {0, 0, 1, 1, 2, 3, 2, 3, 4, 5, 5, 4, 1, 0};
    constexpr int32_t kHeight = int32_t(std::size(kOrder)), kWidth = 32;
    for (bool masked : {false, true}) {
        // With every image bit set nothing may be reported clear, even in the masked picture whose
        // mask leaves out the last byte, since black does not depend on the mask. With mixed rows
        // and a mask, the last row is blank and its last byte is unmasked, which leaves just 8
        // clear pixels to raise the flag.
        for (bool all_black : {false, true}) {
            SCOPED_TRACE(std::string(masked ? "masked" : "unmasked") + (all_black ? ", all black" : ""));
            QKHyperCardBitmap record;
            record.has_image = true;
            record.has_mask = masked;
            record.image_rect = record.mask_rect = {0, 0, kWidth, kHeight};
            for (int32_t y = 0; y < kHeight; y++)
                for (int b = 0; b < 4; b++) {
                    record.image_bits.push_back(all_black ? 0xFF : kRows[kOrder[y]][b]);
                    // The mask covers all but the last row's last byte.
                    record.mask_bits.push_back(y == kHeight - 1 && b == 3 ? 0x00 : 0xFF);
                }
            QKHyperCardRect rect;
            std::vector<uint32_t> pixels;
            bool clear = false;
            ASSERT_TRUE(QKHyperCardBitmapPixels(record, rect, pixels, &clear));
            ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
            bool any_clear = false;
            for (int32_t y = 0; y < kHeight; y++)
                for (int32_t x = 0; x < kWidth; x++) {
                    // The leftmost pixel is the highest bit of its byte: x = 9 in row 0 is byte 1,
                    // bit 40.
                    size_t byte = size_t(y * 4 + x / 8);
                    uint8_t bit = uint8_t(0x80 >> (x % 8));
                    // The image bit is asked first, so a black pixel wins over whatever the mask
                    // says. Without a mask a blank pixel is clear, not white.
                    uint32_t want = (record.image_bits[byte] & bit) != 0  ? 0xFF000000u
                                    : masked && (record.mask_bits[byte] & bit) != 0 ? 0xFFFFFFFFu
                                                                                    : 0u;
                    any_clear |= want == 0;
                    ASSERT_EQ(pixels[size_t(y * kWidth + x)], want) << x << "," << y;
                }
            EXPECT_EQ(clear, any_clear);
        }
    }
}

// 128 bytes are one 32 x 32 icon at one bit per pixel. Sixteen of them fill a row of the sheet, so
// the 17th lands back at x 0, one icon height further down. The sheet position is kept in globals
// between calls and has to be zeroed first. Data one byte short is refused.
TEST(HyperCardPictures, IconSheetWrapsAfterSixteen) {
    QKhypercard.icon_x = QKhypercard.icon_y = 0;
    std::vector<uint8_t> data(128, 0xFF);
    QKHyperCardBitmap record;
    for (int i = 0; i < 17; i++)
        ASSERT_TRUE(QKHyperCardReadIcon(record, data.data(), uint32_t(data.size())));
    EXPECT_EQ(0, record.image_rect.x);
    EXPECT_EQ(32, record.image_rect.y);
    EXPECT_FALSE(QKHyperCardReadIcon(record, data.data(), 127));
}

// AD, B2 and B3 are the single-character Mac Roman operators for not equal, at most and at least,
// which become two ASCII characters each. C2 before a return marks a continued line and turns into
// a backslash before the newline. Plain text has its letters re-encoded, as 8E to E9 for the
// accented e, and its returns turned into newlines.
TEST(HyperCardTexts, ScriptsTranslateTheirOperatorsAndContinuation) {
    EXPECT_EQ("if a <> b and c <= d or e >= f then \\\nx", QKHyperCardConvertScript("if a \xAD b and c \xB2 d or e \xB3 f then \xC2\rx"));
    EXPECT_EQ("caf\xE9\n", QKHyperCardConvertText("caf\x8E\r"));
}

// An id that the stack brings itself is kept, which is why 5000 has to be in state.icons before
// the calls. Zero stays zero, and the remaining ids are turned into numbers of the engine's icons.
TEST(HyperCardTexts, IconTable) {
    QKHyperCardImport state;
    QKHyperCardBitmap own;
    own.id = 5000;
    state.icons.push_back(own);
    struct {
        uint16_t id, engine;
    } cases[] = {{0, 0}, {5000, 5000}, {3071, 304}, {65535, 605}, {1, 604}, {21576, 808}, {4242, 330}};
    for (auto &c : cases)
        EXPECT_EQ(c.engine, QKHyperCardMapIcon(state, c.id)) << c.id;
}

// ---------------------------------------------------------------------------------------
// Real stacks: the reader alone.

struct Read {
    uint32_t status;
    QKHyperCardImport state;
};

// The reader reports through the return value, the state and the global QKhypercard, so the global
// parts are cleared here to keep one stack's ids and messages out of the next one's checks.
// Callers read QKhypercard right after this, before another fixture is read.
Read ReadFixture(const std::string &name) {
    std::vector<uint8_t> bytes = Fixture(name);
    Read r;
    QKhypercard.highest_id = 0;
    QKhypercard.log.clear();
    r.status = QKHyperCardReadBlocks(r.state, bytes.data(), bytes.size());
    return r;
}

TEST(HyperCardReader, RealStacksParseWholly) {
    REQUIRE_FIXTURES();
    // A bitmaps value of 0 means that the number is not compared, not that the stack has none.
    struct Case {
        const char *file;
        uint8_t format;
        size_t cards, backgrounds, bitmaps;
        uint16_t width, height;
    } cases[] = {
        {"TestV1.stack", 1, 9, 3, 7, 512, 342},
        {"TestWindowSize.stack", 2, 1, 1, 0, 640, 480},
        {"Home.stack", 2, 9, 3, 0, 512, 342},
        {"TestManyCards.stack", 2, 200, 1, 0, 512, 342},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Read r = ReadFixture(c.file);
        ASSERT_EQ(kQKHyperCardOk, r.status);
        EXPECT_EQ(c.format, QKhypercard.format);
        EXPECT_EQ(c.cards, r.state.cards.size());
        EXPECT_EQ(c.backgrounds, r.state.backgrounds.size());
        if (c.bitmaps != 0) {
            EXPECT_EQ(c.bitmaps, r.state.bitmaps.size());
        }
        EXPECT_EQ(c.width, r.state.width);
        EXPECT_EQ(c.height, r.state.height);
        EXPECT_EQ("", QKhypercard.log);
    }
    Read home = ReadFixture("Home.stack");
    size_t buttons = 0, fields = 0;
    // Cards and backgrounds both carry parts. Type 1 is a button and any other value is counted as
    // a field. The same totals, 57 and 23, are expected of the converted stack in
    // WrappedHomeStackBringsItsIcons, so a part lost between reading and converting shows up
    // there.
    for (auto *list : {&home.state.cards, &home.state.backgrounds})
        for (const QKHyperCardCard &card : *list)
            for (const QKHyperCardPart &part : card.parts)
                (part.type == 1 ? buttons : fields)++;
    EXPECT_EQ(57u, buttons);
    EXPECT_EQ(23u, fields);
    EXPECT_EQ(3u, ReadFixture("TestManyCards.stack").state.pages.size());
}

TEST(HyperCardReader, BlockSizePastTheFileIsRefused) {
    REQUIRE_FIXTURES();
    EXPECT_EQ(kQKHyperCardRefused, ReadFixture("TestStrangeFlags.stack").status);
    // Any cut of a real stack is refused, never read past.
    std::vector<uint8_t> bytes = Fixture("TestV1.stack");
    for (size_t cut : {size_t(8), size_t(100), bytes.size() / 2, bytes.size() - 1}) {
        QKHyperCardImport state;
        // The copy has exactly the size of the cut, so a read past it would leave the allocation
        // instead of quietly finding the rest of the stack.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_EQ(kQKHyperCardRefused, QKHyperCardReadBlocks(state, part.data(), part.size())) << cut;
    }
}

TEST(HyperCardReader, ResourceForkListsWhatItDoesNotConvert) {
    REQUIRE_FIXTURES();
    std::vector<uint8_t> fork = Fixture("Home.rsrc");
    QKHyperCardImport state;
    QKhypercard.log.clear();
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardReadResourceFork(state, fork.data(), fork.size()));
    EXPECT_EQ(9u, state.icons.size());
    size_t lines = 0;
    for (char c : QKhypercard.log)
        lines += c == '\n';
    // Messages are separated by newlines with none after the last, so four messages hold three
    // newlines.
    EXPECT_EQ(4u, lines + 1) << QKhypercard.log;
    EXPECT_NE(std::string::npos, QKhypercard.log.find("Not converting XFCN"));
    EXPECT_NE(std::string::npos, QKhypercard.log.find("Not converting ftag"));
}

// ---------------------------------------------------------------------------------------
// Whole conversions.

class HyperCardConvert : public EngineWorld {};

// Cards form a ring without an end marker, so the walk stops when it meets the first card again.
// The check comes after the step because start and end are the same card; a stack without cards
// gives an empty list.
std::vector<uint32_t> CardIds(QKStack *stack) {
    std::vector<uint32_t> ids;
    QKCard *card = stack->getCards();
    if (card == nullptr)
        return ids;
    QKCard *first = card;
    do {
        ids.push_back(card->getId());
        card = static_cast<QKCard *>(card->next());
    } while (card != first);
    return ids;
}

TEST_F(HyperCardConvert, CardsFollowPageOrderWithTheirMarks) {
    REQUIRE_FIXTURES();
    std::vector<uint8_t> bytes = Fixture("TestCardsBackgrounds.stack");
    QKStack *stack = nullptr;
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("/x/TestCardsBackgrounds.stack", bytes.data(), bytes.size(), stack));
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ((std::vector<uint32_t>{2842, 3767, 4162, 4585, 4660, 5225}), CardIds(stack));
    std::vector<bool> marks;
    QKCard *card = stack->getCards();
    // Six steps match the six ids expected above. As the cards form a ring, a shorter stack would
    // wrap round to its first card and not end in a null.
    for (size_t i = 0; i < 6; i++, card = static_cast<QKCard *>(card->next()))
        marks.push_back(card->getMark());
    EXPECT_EQ((std::vector<bool>{false, true, false, true, false, false}), marks);
    // The name is the last part of the path handed in. The path itself isn't kept as the stack's
    // file name, as the null below shows.
    EXPECT_EQ("TestCardsBackgrounds.stack", WorldText(stack->getName()));
    EXPECT_TRUE(stack->getFlag(kQKStackFlagHCAddressing));
    EXPECT_EQ(nullptr, stack->getFileName());
    // A successful import leaves the stack to the caller, who has to delete it.
    delete stack;
}

// The expected ids go up and down, for instance 54806 followed by 3662, so cards sorted by id or
// taken in another order than the pages give would fail here.
TEST_F(HyperCardConvert, ManyCardsKeepTheirOrder) {
    REQUIRE_FIXTURES();
    std::vector<uint8_t> bytes = Fixture("TestManyCards.stack");
    QKStack *stack = nullptr;
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("TestManyCards.stack", bytes.data(), bytes.size(), stack));
    std::vector<uint32_t> ids = CardIds(stack);
    ASSERT_EQ(200u, ids.size());
    EXPECT_EQ(2928u, ids[0]);
    EXPECT_EQ(29104u, ids[1]);
    EXPECT_EQ(54806u, ids[100]);
    EXPECT_EQ(3662u, ids[101]);
    EXPECT_EQ(28851u, ids[199]);
    delete stack;
}

TEST_F(HyperCardConvert, EveryRealStackConvertsOrIsRefused) {
    REQUIRE_FIXTURES();
    for (const auto &entry : std::filesystem::directory_iterator(kFixtures)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".stack")
            continue;
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Fixture(name);
        QKStack *stack = nullptr;
        uint32_t status = QKHyperCardStackImportBytes(name.c_str(), bytes.data(), bytes.size(), stack);
        if (name == "TestStrangeFlags.stack") {
            EXPECT_EQ(kQKHyperCardRefused, status);
            EXPECT_EQ(nullptr, stack);
        } else {
            EXPECT_EQ(kQKHyperCardOk, status);
            ASSERT_NE(nullptr, stack);
            EXPECT_FALSE(CardIds(stack).empty());
            // The highest id seen or given out during the conversion ends up as the stack's own
            // id, from which the engine goes on numbering.
            EXPECT_EQ(QKhypercard.highest_id, stack->getId());
            delete stack;
        }
    }
}

// A MacBinary stream of the two forks: the 128-byte header (name at 1, type "STAK" at 65,
// fork lengths at 83 and 87), then each fork padded to 128 bytes.
std::vector<uint8_t> MacBinary(const std::string &name, const std::vector<uint8_t> &data,
                               const std::vector<uint8_t> &resources) {
    std::vector<uint8_t> out(128, 0);
    // A length byte followed by the characters from offset 2. The type begins at 65, so a name of
    // more than 63 bytes would be overwritten by it.
    out[1] = uint8_t(name.size());
    memcpy(&out[2], name.data(), name.size());
    memcpy(&out[65], "STAKWILD", 8);
    // Writes the number with its highest byte first, as the header needs: 0x180 becomes 00 00 01
    // 80.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            out[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    put32(83, uint32_t(data.size()));
    put32(87, uint32_t(resources.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The header is itself 128 bytes, so rounding up the whole length also pads the fork: 300 data
    // bytes make 428, and (428 + 127) / 128 * 128 = 512. The resource fork must start on such a
    // boundary to be found.
    out.resize((out.size() + 127) / 128 * 128, 0);
    out.insert(out.end(), resources.begin(), resources.end());
    out.resize((out.size() + 127) / 128 * 128, 0);
    return out;
}

struct Census {
    size_t buttons = 0, fields = 0, images = 0, groups = 0;
};

// Walks one ring of controls and goes down into groups, so controls of a background are counted
// along with those of the card. A group adds itself and its children; types not listed are passed
// over. Counts are added to the census, so the caller starts with a fresh one.
void Count(QKControl *ring, Census &census) {
    if (ring == nullptr)
        return;
    QKControl *c = ring;
    do {
        switch (c->getType()) {
        case kQKObjectTypeButton: census.buttons++; break;
        case kQKObjectTypeField: census.fields++; break;
        case kQKObjectTypeImage: census.images++; break;
        case kQKObjectTypeGroup:
            census.groups++;
            Count(static_cast<QKGroup *>(c)->getChildren(), census);
            break;
        default: break;
        }
        c = static_cast<QKControl *>(c->next());
    } while (c != ring);
}

// Looks along the stack's own ring without going into groups, which is enough for backgrounds and
// for the icon and cursor groups. FindControl below is the one that searches deeper.
QKGroup *FindGroup(QKStack *stack, const char *name) {
    QKControl *c = stack->getControls();
    if (c == nullptr)
        return nullptr;
    do {
        if (c->getType() == kQKObjectTypeGroup && WorldText(c->getName()) == name)
            return static_cast<QKGroup *>(c);
        c = static_cast<QKControl *>(c->next());
    } while (c != stack->getControls());
    return nullptr;
}

TEST_F(HyperCardConvert, WrappedHomeStackBringsItsIcons) {
    REQUIRE_FIXTURES();
    std::vector<uint8_t> wrapped = MacBinary("Home", Fixture("Home.stack"), Fixture("Home.rsrc"));
    QKStack *stack = nullptr;
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("/in/Home.bin", wrapped.data(), wrapped.size(), stack));
    // The name is taken from the wrapping's header, not from the path, which would have given
    // Home.bin.
    EXPECT_EQ("Home", WorldText(stack->getName()));
    Census all;
    Count(stack->getControls(), all);
    EXPECT_EQ(57u, all.buttons);
    EXPECT_EQ(23u, all.fields);
    QKGroup *icons = FindGroup(stack, "HC Icons");
    ASSERT_NE(nullptr, icons);
    Census sheet;
    Count(icons->getChildren(), sheet);
    EXPECT_EQ(9u, sheet.images);
    size_t not_converting = 0;
    // Each search starts one character after the last hit. The four messages are the ones that the
    // resource fork gives when it is read alone.
    for (size_t at = QKhypercard.log.find("Not converting"); at != std::string::npos;
         at = QKhypercard.log.find("Not converting", at + 1))
        not_converting++;
    EXPECT_EQ(4u, not_converting) << QKhypercard.log;
    // find returning 0 means that the log begins with this line, not merely that it contains it.
    EXPECT_EQ(0u, QKhypercard.log.find("Loading stack /in/Home.bin..."));
    // No such group is made for this resource fork, whereas the generated stack with a cursor,
    // used further down, does get one.
    EXPECT_EQ(nullptr, FindGroup(stack, "HC cursors"));
    delete stack;
}

// The card's picture, decoded through every opcode and row filter, against the picture of
// the card that the fixtures hold (read by PIL at build time).
TEST_F(HyperCardConvert, CardPictureEqualsTheReferencePicture) {
    REQUIRE_FIXTURES();
    std::ifstream in(QK_HC_CARD_BITS, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One byte per pixel, 1 for black, unlike the packed bits that the decoder deals in.
    ASSERT_EQ(size_t(512) * 342, expected.size());
    std::vector<uint8_t> bytes = Fixture("TestBitmap.stack");
    QKStack *stack = nullptr;
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("TestBitmap.stack", bytes.data(), bytes.size(), stack));
    // The log's first line has no newline of its own, so any newline would mean a further message,
    // that is, a complaint from the decoder.
    EXPECT_EQ(std::string::npos, QKhypercard.log.find('\n')) << QKhypercard.log;
    // The card's own picture is the image among the stack's controls (the background's is
    // inside its group, hidden).
    QKImage *image = nullptr;
    QKControl *c = stack->getControls();
    do {
        if (c->getType() == kQKObjectTypeImage)
            image = static_cast<QKImage *>(c);
        c = static_cast<QKControl *>(c->next());
    } while (c != stack->getControls());
    ASSERT_NE(nullptr, image);
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(image->copyBitmap(false, bitmap));
    QKRectangle rect = image->getRect();
    size_t differ = 0;
    for (int32_t y = 0; y < 342; y++)
        for (int32_t x = 0; x < 512; x++) {
            // The image may cover less than the card, so card coordinates are shifted by its
            // rectangle and whatever falls outside counts as blank. The sign is tested before the
            // casts, as a negative number would turn into a huge unsigned one.
            int32_t bx = x - rect.x, by = y - rect.y;
            uint32_t pixel = bx >= 0 && by >= 0 && uint32_t(bx) < bitmap->width && uint32_t(by) < bitmap->height
                                 ? bitmap->pixels[size_t(by) * (bitmap->stride / 4) + size_t(bx)]
                                 : 0;
            // Black needs some alpha as well: a clear pixel has zero in its colour bits too and
            // must not pass for black. White and clear pixels both count as not black, as the
            // reference holds just the two values.
            bool black = (pixel >> 24) != 0 && (pixel & 0xFFFFFF) == 0;
            differ += black != (expected[size_t(y) * 512 + size_t(x)] == 1);
        }
    EXPECT_EQ(0u, differ);
    QKImageBitmapDestroy(bitmap);
    delete stack;
}

// Declared ahead because tests before its definition already save stacks.
std::string SaveToMemory(QKStack *stack);

// Reads one of the generated stacks, with an empty vector for a missing file. Tests assert that
// the result isn't empty where a fixture test would skip; the exception is the one file that
// depends on a tool of the machine.
std::vector<uint8_t> Generated(const std::string &name) {
    std::ifstream in(std::string(QK_HC_STACKS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Searches depth first: a control is compared before its children, and a group's children before
// the group's next sibling. The first match is returned, so names that tests look up should occur
// once in the stack.
QKControl *FindControl(QKControl *ring, const char *name) {
    if (ring == nullptr)
        return nullptr;
    QKControl *c = ring;
    do {
        if (WorldText(c->getName()) == name)
            return c;
        if (c->getType() == kQKObjectTypeGroup) {
            QKControl *inner = FindControl(static_cast<QKGroup *>(c)->getChildren(), name);
            if (inner != nullptr)
                return inner;
        }
        c = static_cast<QKControl *>(c->next());
    } while (c != ring);
    return nullptr;
}

std::string FieldText(QKControl *control, uint32_t card_id) {
    QKStringRef text = nullptr;
    if (control == nullptr || !static_cast<QKField *>(control)->exportTextOfCard(card_id, 0, INT32_MAX, text))
        return "<none>";
    std::string out = WorldText(text);
    QKValueRelease(text);
    return out;
}

// The generator's small stack at both formats: cards in PAGE order (not block order) with
// their marks, the background and its shared field, per-card texts, converted scripts.
TEST_F(HyperCardConvert, SmallStacksConvertAtBothFormats) {
    for (int format : {2, 1}) {
        SCOPED_TRACE(format);
        std::vector<uint8_t> bytes = Generated(format == 2 ? "small-v2.stack" : "small-v1.stack");
        ASSERT_FALSE(bytes.empty());
        QKStack *stack = nullptr;
        ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("/some/Small", bytes.data(), bytes.size(), stack));
        EXPECT_EQ(format, QKhypercard.format);
        EXPECT_EQ((std::vector<uint32_t>{3000, 3001}), CardIds(stack));
        QKCard *first = stack->getCards(), *second = static_cast<QKCard *>(first->next());
        EXPECT_TRUE(first->getMark());
        EXPECT_FALSE(second->getMark());
        EXPECT_TRUE(second->getFlag(kQKCardFlagCantDelete));
        EXPECT_EQ("First", WorldText(first->getName()));
        QKRectangle rect = stack->getRect();
        // The size written in the stack is expected at format 2 alone; at format 1 the result is
        // the classic 512 x 342 screen.
        EXPECT_EQ(format == 2 ? 400 : 512, rect.width);
        EXPECT_EQ(format == 2 ? 300 : 342, rect.height);
        QKControl *notes = FindControl(stack->getControls(), "Notes");
        ASSERT_NE(nullptr, notes);
        EXPECT_EQ("line one\nline two", FieldText(notes, 3000));
        EXPECT_EQ(8, notes->getAltId());
        QKControl *title = FindControl(stack->getControls(), "Title");
        ASSERT_NE(nullptr, title);
        // A field whose text is shared by its cards keeps it under card id 0, not under the id of
        // a card.
        EXPECT_EQ("Shared text", FieldText(title, 0));
        // A background field's text for one card comes from that card's content record.
        QKControl *body = FindControl(stack->getControls(), "Body");
        ASSERT_NE(nullptr, body);
        EXPECT_EQ("Per card", FieldText(body, 3000));
        // The second card has no content for this field, so the text is empty and must not fall
        // back to the first card's.
        EXPECT_EQ("", FieldText(body, 3001));
        QKControl *go = FindControl(stack->getControls(), "Go");
        ASSERT_NE(nullptr, go);
        EXPECT_EQ(kQKObjectTypeButton, go->getType());
        EXPECT_EQ(21, go->getRect().height);
        EXPECT_EQ(101, go->getRect().width);
        QKControl *check = FindControl(stack->getControls(), "Check");
        ASSERT_NE(nullptr, check);
        EXPECT_FALSE(check->getFlag(kQKObjectFlagVisible));
        QKGroup *background = FindGroup(stack, "Main");
        ASSERT_NE(nullptr, background);
        EXPECT_EQ(2000u, background->getId());
        // New ids follow the highest HyperCard id; the stack's counter ends there.
        EXPECT_GT(go->getId(), 4000u);
        EXPECT_EQ(QKhypercard.highest_id, stack->getId());
        std::string log = QKhypercard.log;
        // The exact comparison also proves that the conversion had nothing to complain about.
        EXPECT_EQ("Loading stack /some/Small...", log);
        delete stack;
    }
}

// A pop-up button (style 11) becomes an option menu whose text is its menu, the chosen item
// its history and label; a scrolling field (style 7) gets its vertical scrollbar; a block
// of an unknown type is logged and passed over.
TEST_F(HyperCardConvert, APopUpBecomesAnOptionMenuAndAScrollingFieldGetsItsScrollbar) {
    std::vector<uint8_t> bytes = Generated("menu-v2.stack");
    ASSERT_FALSE(bytes.empty());
    QKStack *stack = nullptr;
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("/some/Menu", bytes.data(), bytes.size(), stack));
    QKControl *pick = FindControl(stack->getControls(), "Pick");
    ASSERT_NE(nullptr, pick);
    ASSERT_EQ(kQKObjectTypeButton, pick->getType());
    QKButton *button = static_cast<QKButton *>(pick);
    EXPECT_TRUE(button->isMenuStyle());
    EXPECT_EQ(kQKMenuModeOption, button->getMenuMode());
    EXPECT_EQ("One\nTwo\nThree", WorldText(button->getMenuText()));
    // Menu items are counted from 1, so 2 stands for "Two", and the label has to show the same
    // item.
    EXPECT_EQ(2, button->getMenuHistory());
    EXPECT_EQ("Two", WorldText(button->getLabelText()));
    QKControl *notes = FindControl(stack->getControls(), "Notes");
    ASSERT_NE(nullptr, notes);
    ASSERT_EQ(kQKObjectTypeField, notes->getType());
    EXPECT_NE(nullptr, static_cast<QKField *>(notes)->getVScrollbar());
    EXPECT_EQ("a\nb", FieldText(notes, 3000));
    // The unknown block leaves a message, but the import still returned success and the controls
    // checked above are there.
    EXPECT_EQ("Loading stack /some/Menu...\nError: unknown section type -> 58545241", QKhypercard.log);
    delete stack;
}

TEST_F(HyperCardConvert, WrappedStacksBringTheirResources) {
    std::vector<std::string> saved;
    for (const char *name : {"small-v2.bin", "small-v2.hqx", "small-v2-peer.hqx"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Generated(name);
        if (bytes.empty() && std::string(name) == "small-v2-peer.hqx")
            continue; // no binhex on this machine
        QKStack *stack = nullptr;
        ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes(name, bytes.data(), bytes.size(), stack));
        // Again the name from inside the wrapping: the file names passed in would have given
        // something else.
        EXPECT_EQ("Small", WorldText(stack->getName()));
        QKGroup *icons = FindGroup(stack, "HC Icons"), *cursors = FindGroup(stack, "HC cursors");
        ASSERT_NE(nullptr, icons);
        ASSERT_NE(nullptr, cursors);
        // The group's children are a ring, and its first entry is the resource under test. It
        // keeps its resource id, 128, and its resource name.
        QKImage *icon = static_cast<QKImage *>(icons->getChildren());
        ASSERT_NE(nullptr, icon);
        EXPECT_EQ(128u, icon->getId());
        EXPECT_EQ("Smile", WorldText(icon->getName()));
        QKImage *cursor = static_cast<QKImage *>(cursors->getChildren());
        ASSERT_NE(nullptr, cursor);
        EXPECT_EQ(5, cursor->getHotX());
        QKAudioClip *clip = static_cast<QKAudioClip *>(stack->getAudioClips());
        ASSERT_NE(nullptr, clip);
        EXPECT_EQ("Beep", WorldText(clip->getName()));
        ASSERT_EQ(4u, clip->getSize());
        // Samples are compared as signed bytes, so silence is 0 and the two extremes are 127 and
        // -128.
        EXPECT_EQ(0, int8_t(clip->getSamples()[0]));
        EXPECT_EQ(127, int8_t(clip->getSamples()[1]));
        EXPECT_EQ(-128, int8_t(clip->getSamples()[2]));
        EXPECT_EQ(22254, clip->getRate());
        EXPECT_NE(std::string::npos, QKhypercard.log.find("Not converting vers id     1 \"\""));
        // Has to happen while the stack exists; the strings are compared after the loop. Files
        // that were skipped add nothing.
        saved.push_back(SaveToMemory(stack));
        delete stack;
    }
    // Both wrappings convert to the same stack.
    for (const std::string &bytes : saved)
        EXPECT_TRUE(bytes == saved[0]);
}

TEST_F(HyperCardConvert, DamagedRecordsAreRefusedKeepingOnlyTheLog) {
    for (const char *name : {"damaged-size-below-8.stack", "damaged-size-past-file.stack", "damaged-format-3.stack",
                             "damaged-no-tail.stack", "damaged-part-size-0.stack", "damaged-content-past-block.stack",
                             "damaged-ids-exhausted.stack"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Generated(name);
        ASSERT_FALSE(bytes.empty());
        QKStack *stack = nullptr;
        EXPECT_EQ(kQKHyperCardRefused, QKHyperCardStackImportBytes(name, bytes.data(), bytes.size(), stack));
        // A refused import must not hand out a half-built stack. The log survives, so that the
        // user can still be told what was being loaded.
        EXPECT_EQ(nullptr, stack);
        EXPECT_EQ(0u, QKhypercard.log.find("Loading stack"));
    }
    // Every cut of the wrapped stacks is refused or converts, never read past.
    for (const char *name : {"small-v2.bin", "small-v2.hqx"}) {
        std::vector<uint8_t> bytes = Generated(name);
        // 37 shares no factor with the 128-byte blocks of MacBinary, so the cuts fall at shifting
        // places in header, forks and padding. The first cut is the empty input.
        for (size_t cut = 0; cut < bytes.size(); cut += 37) {
            QKStack *stack = nullptr;
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
            // The status is ignored on purpose, since a cut may fall where enough is left to
            // convert. The pointer starts as null, so the delete below works for both outcomes.
            QKHyperCardStackImportBytes(name, part.data(), part.size(), stack);
            delete stack;
        }
    }
}

// Style runs of a stored text take their font, size and style from the style and font
// tables, each from its offset up to the next run's.
TEST_F(HyperCardConvert, StyleRunsTakeTheStyleTable) {
    REQUIRE_FIXTURES();
    std::vector<uint8_t> bytes = Fixture("TestFormattedContent.stack");
    QKStack *stack = nullptr;
    ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes("TestFormattedContent.stack", bytes.data(), bytes.size(), stack));
    uint32_t card_id = stack->getCards()->getId();
    QKField *formatted = nullptr;
    QKControl *c = stack->getControls();
    do {
        // The type is tested before FieldText, which casts to a field without checking. The text
        // starts with 19 characters, "formatted content: ", so the runs used below are "font" at
        // 0x13 to 0x17, "size" to 0x1B, "style" to 0x20 and "all" to 0x23, each end being
        // exclusive.
        if (c->getType() == kQKObjectTypeField && FieldText(c, card_id) == "formatted content: fontsizestyleall")
            formatted = static_cast<QKField *>(c);
        c = static_cast<QKControl *>(c->next());
    } while (c != stack->getControls());
    ASSERT_NE(nullptr, formatted);
    QKExecutionContext ctx(formatted);
    // Returns a marker text for a failed call and another for a range with more than one font, so
    // a run that begins or ends one character off shows as "<mixed>" and not as a wrong name.
    auto font = [&](int32_t start, int32_t end) {
        bool mixed = false;
        QKStringRef name = nullptr;
        if (!formatted->getTextFontOfCharRange(ctx, card_id, start, end, mixed, name))
            return std::string("<error>");
        std::string text = mixed ? "<mixed>" : WorldText(name);
        QKValueRelease(name);
        return text;
    };
    // -1 stands for a failed call, -2 for a range of mixed sizes and 0 for a null value pointer
    // after the call, none of which can be taken for a real size.
    auto size = [&](int32_t start, int32_t end) {
        bool mixed = false;
        uint32_t storage = 0, *value = &storage;
        if (!formatted->getTextSizeOfCharRange(ctx, card_id, start, end, mixed, value))
            return -1;
        return mixed ? -2 : value != nullptr ? int(*value) : 0;
    };
    // True just when the whole range is bold. A failed call, a mixed range and a missing value all
    // come out as false. The key is built from a string, and both are released here.
    auto bold = [&](int32_t start, int32_t end) {
        QKStringRef word = nullptr;
        QKNameRef key = nullptr;
        QKStringCreateWithCString("bold", word);
        QKNameCreate(word, key);
        bool mixed = false, storage = false, *on = &storage;
        bool got = formatted->getTextStyleElementOfCharRange(ctx, card_id, start, end, key, mixed, on);
        QKValueRelease(key);
        QKValueRelease(word);
        return got && !mixed && on != nullptr && *on;
    };
    // Lower-cased before the comparison, so the test doesn't depend on how the font's name is
    // capitalised.
    EXPECT_EQ("palatino", [&] { std::string f = font(0x13, 0x17); for (char &ch : f) ch = char(tolower(ch)); return f; }());
    EXPECT_EQ(18, size(0x17, 0x1B));
    EXPECT_TRUE(bold(0x1B, 0x20));
    EXPECT_FALSE(bold(0x17, 0x1B));
    EXPECT_EQ(10, size(0x20, 0x23));
    std::string courier = font(0x20, 0x23);
    for (char &ch : courier)
        ch = char(tolower(ch));
    EXPECT_EQ("courier", courier);
    delete stack;
}

// The stack as the stack-file writer writes it, into memory.
std::string SaveToMemory(QKStack *stack) {
    // Has to agree with the 7000 in the header written below. This and the save offset are
    // globals, so they are set before each save to make two saves comparable.
    QKstackfileversion = 7000;
    QKsaveoffset = QKPoint{0, 0};
    QKFileHandle *out = QKSystemOpenWritableMemoryFile();
    EXPECT_NE(nullptr, out);
    if (out == nullptr)
        return "";
    // The calls return 0 on success, and the chain stops at the first failure, so nothing is
    // written after a broken record. The order is the file's layout: the 8-byte header, two single
    // bytes, a 16-bit number, the stack and a closing zero byte.
    bool ok = QKSystemWrite("SFLN7000", 1, 8, out) == 0 && QKStreamWriteUInt8(0, out) == 0 &&
              QKStreamWriteUInt8(2, out) == 0 && QKStreamWriteUInt16(0, out) == 0 && stack->save(out, 0, false) == 0 &&
              QKStreamWriteUInt8(0, out) == 0;
    EXPECT_TRUE(ok);
    // Emptied once the write is over, so that the next save doesn't start with entries left by
    // this stack.
    QKLogicalFontTableClear();
    void *bytes = nullptr;
    uint32_t count = 0;
    // Closing hands over the memory stream's buffer, which from then on has to be freed here. It
    // is copied with its length, because the record contains zero bytes that would end a C string.
    EXPECT_EQ(0u, QKSystemCloseMemoryFileTakingBuffer(out, bytes, count));
    std::string text(static_cast<const char *>(bytes), count);
    QKMemoryDeallocate(bytes);
    return text;
}

// Every converted real stack, saved and read back, saves again to the same bytes: nothing
// of the conversion (objects, ids, names, scripts, rectangles, flags, per-card texts and
// their styles, hilites, pictures, clips) is lost or changed by the record.
TEST_F(HyperCardConvert, ConvertedStacksSaveAndReopenUnchanged) {
    REQUIRE_FIXTURES();
    for (const char *name : {"Home.stack", "TestBitmap.stack", "TestFormattedContent.stack", "TestButtonProperties.stack",
                             "TestFieldProperties.stack", "TestV1.stack", "TestContents.stack"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = Fixture(name);
        QKStack *stack = nullptr;
        ASSERT_EQ(kQKHyperCardOk, QKHyperCardStackImportBytes(name, bytes.data(), bytes.size(), stack));
        std::string first = SaveToMemory(stack);
        // The stream reads from the string's own memory, so first must stay alive and unchanged
        // until the stream is closed.
        QKFileHandle *in = QKSystemOpenMemoryFile(first.data(), uint32_t(first.size()));
        QKStack *reread = nullptr;
        ASSERT_EQ(0u, QKdispatcher->readStackFromStream(in, reread));
        QKSystemCloseFile(in);
        ASSERT_NE(nullptr, reread);
        EXPECT_EQ(CardIds(stack), CardIds(reread));
        std::string second = SaveToMemory(reread);
        // The sizes are compared separately because they give readable numbers on failure, while
        // the comparison of the contents just says true or false.
        EXPECT_EQ(first.size(), second.size());
        EXPECT_TRUE(first == second);
        // The reread stack came through the dispatcher and is destroyed through it; the converted
        // one was handed over by the import and is deleted directly.
        QKdispatcher->destroyStack(reread, true);
        delete stack;
    }
}

} // namespace
