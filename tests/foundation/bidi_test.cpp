/*
 * Checks the levels, classes and first strong direction computed for bidirectional text, first
 * against fixed tables and then against ICU on random text. Each test runs through a fixture that
 * brings the library up before the test body. Level checks on raw UTF-16 go through one helper,
 * which copies the result into a vector and frees the library's array, so comparisons work on
 * plain values. Tests that call the string forms free the level arrays and release the strings
 * themselves. Levels are counted per UTF-16 unit, so a surrogate pair yields two entries.
 */
#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/bidi.h"
#include "foundation/foundation.h"
#include "test_support.h"

namespace {

// A null kQKEmptyString is taken to mean that the library is not up yet, so running this before
// each test does not repeat the initialisation. The fatal assertion returns from this function
// alone, but GoogleTest skips the test body after a fatal failure in SetUp.
void EnsureLibrary() {
    if (kQKEmptyString == nullptr) {
        ASSERT_TRUE(QKFoundationInitialize());
    }
}

// A paragraph of 0 or 1 fixes the base level, while -1 derives it from the text. The check is
// non-fatal because GoogleTest's fatal assertions cannot be used in a function that returns a
// value.
std::vector<int> Levels(const std::u16string &text, int32_t paragraph) {
    uint8_t *levels = nullptr;
    EXPECT_TRUE(QKBidiComputeLevelsOfChars(text.data(), uint32_t(text.size()), paragraph, levels));
    std::vector<int> out(levels, levels + text.size());
    QKMemoryDeallocate(levels);
    return out;
}

constexpr char16_t RLE = 0x202B, LRE = 0x202A, PDF = 0x202C, RLI = 0x2067, FSI = 0x2068, PDI = 0x2069;
constexpr char16_t ALEF = 0x05D0, BET = 0x05D1, BEH = 0x0628;

class BidiTest : public testing::Test {
protected:
    void SetUp() override { EnsureLibrary(); }
};

// Left-to-right text at an odd level rises by one, as do right-to-left text at an even level and
// numbers at an odd one. For {RLE, x, PDF, a} at level 1, RLE moves to the next odd level, 3, x
// becomes 4, PDF drops back to 1 and a becomes 2. An isolate initiator keeps the outer level
// instead: RLI after a stays 0 and the text behind it resolves at 1, so b becomes 2.
TEST_F(BidiTest, LevelsOfSmallTexts) {
    struct Case {
        const char *name;
        std::u16string text;
        int32_t paragraph;
        std::vector<int> levels;
    } cases[] = {
        {"embedding controls keep the level current where they stand", {RLE, u'a', PDF}, 0, {1, 2, 0}},
        {"R in an LTR paragraph", {u'a', u' ', ALEF, BET}, 0, {0, 0, 1, 1}},
        {"paragraph level from a first strong R", {ALEF, u' ', u'a'}, -1, {1, 1, 2}},
        {"digits only: LTR paragraph, EN after sos L is L", u"12", -1, {0, 0}},
        {"EN after AL becomes AN", {BEH, u'1'}, 1, {1, 2}},
        {"ET before EN becomes EN", u"$5", 1, {2, 2}},
        {"CS between EN", u"1,5", 1, {2, 2, 2}},
        {"neutral between different directions takes the embedding direction", {u'a', u' ', ALEF}, 0, {0, 0, 1}},
        {"neutral between R takes R", {ALEF, u' ', BET}, 0, {1, 1, 1}},
        {"NSM after R", {ALEF, 0x0301}, 0, {1, 1}},
        {"RLI without PDI raises what follows", {u'a', RLI, u'b', u' ', u'c'}, 0, {0, 0, 2, 2, 2}},
        {"PDI without an initiator changes nothing", {u'a', PDI, u'b'}, 0, {0, 0, 0}},
        {"FSI resolves from the text after it", {FSI, ALEF, PDI, u'a'}, 0, {0, 1, 0, 0}},
        // Closing the outermost embedding returns to the paragraph level (1), not 0.
        {"back to the paragraph level after PDF", {RLE, u'x', PDF, u'a'}, 1, {3, 4, 1, 2}},
        {"surrogate pair of an R character", u"a\U00010800", 0, {0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Levels(c.text, c.paragraph), c.levels);
    }
}

TEST_F(BidiTest, ClassesPerCodeUnit) {
    // A pair carries its code point's class on both units; a lone surrogate is read as
    // the code point it is (L).
    const std::u16string text = {u'a', ALEF, BEH, u'1', 0x0661, u' ', 0x0301, RLI, PDI, 0xD802, 0xDC00, 0xD800, u'!'};
    // The pair 0xD802 0xDC00 is one R character and so gives two R entries. The 0xD800 after it
    // counts as lone because the next unit, '!', is no low surrogate.
    const std::vector<int> expected = {kQKBidiL,  kQKBidiR,   kQKBidiAL,  kQKBidiEN, kQKBidiAN,
                                       kQKBidiWS, kQKBidiNSM, kQKBidiRLI, kQKBidiPDI, kQKBidiR,
                                       kQKBidiR,  kQKBidiL,   kQKBidiON};
    std::vector<uint8_t> classes(text.size(), 0xFF);
    QKBidiGetClassesOfChars(text.data(), uint32_t(text.size()), classes.data());
    EXPECT_EQ(std::vector<int>(classes.begin(), classes.end()), expected);
}

// Units 0 to 129 are LRE, 130 is x, 131 to 260 are PDF and 261 is y. Each accepted LRE adds 2, so
// unit 124 has 250, and the last five are merely counted. The 130 PDFs then cancel those five and
// pop 125 embeddings, which brings y back to 0.
TEST_F(BidiTest, DeepEmbeddingsOverflowAndUnwind) {
    std::u16string text(130, LRE);
    text += u'x';
    text += std::u16string(130, PDF);
    text += u'y';
    std::vector<int> levels = Levels(text, 0);
    EXPECT_EQ(levels[124], 250); // the 125th push reaches 2 x 125
    EXPECT_EQ(levels[125], 250); // the 126th only counts as overflow
    EXPECT_EQ(levels[130], 250); // x
    EXPECT_EQ(levels[131 + 4], 250); // the first five PDFs only undo the overflow
    EXPECT_EQ(levels[131 + 5], 248);
    EXPECT_EQ(levels.back(), 0);
}

// A result of 1 means right to left; 0 covers both a first strong L and text with no strong
// character. Text between RLI and PDI is passed over, so {RLI, ALEF, PDI, a} is decided by a.
TEST_F(BidiTest, FirstStrongDirection) {
    struct Case {
        std::u16string text;
        uint32_t offset;
        uint32_t direction;
    } cases[] = {
        {{ALEF, u'a'}, 0, 1},
        {{u'a', ALEF}, 0, 0},
        {{u'a', ALEF}, 1, 1},
        {{RLI, ALEF, PDI, u'a'}, 0, 0},
        {{FSI, ALEF}, 0, 1}, // FSI does not open an isolate for this walk
        {{BEH}, 0, 1},
        {u"123 !", 0, 0},
        {u"", 0, 0},
    };
    for (const Case &c : cases) {
        // The loop variable is a reference into the array, so the pointer difference is the case's
        // index.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(QKBidiResolveDirectionOfChars(c.text.data(), uint32_t(c.text.size()), c.offset), c.direction);
    }
}

TEST_F(BidiTest, StringFormsWidenAndMeasure) {
    QKStringRef s;
    const char16_t units[] = {ALEF, u' ', u'a', u'b'};
    ASSERT_TRUE(QKStringCreateWithChars(units, 4, s));
    EXPECT_EQ(QKStringResolveDirection(s, 0), 1u);
    uint8_t *levels;
    uint32_t count;
    ASSERT_TRUE(QKStringComputeBidiLevels(s, -1, levels, count));
    // Fatal, because the next line reads four bytes from the array whatever the count says.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(std::vector<int>(levels, levels + 4), (std::vector<int>{1, 1, 2, 2}));
    QKMemoryDeallocate(levels);
    QKValueRelease(s);

    QKStringRef native;
    ASSERT_TRUE(QKStringCreateWithCString("plain", native));
    EXPECT_EQ(QKStringResolveDirection(native, 0), 0u);
    // The out parameter is overwritten here, so the first array had to be freed before this call.
    ASSERT_TRUE(QKStringComputeBidiLevels(native, 1, levels, count));
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(levels[0], 2);
    QKMemoryDeallocate(levels);
    QKValueRelease(native);
}

// Without explicit controls, brackets or trailing white space the levels are those of
// the Unicode algorithm, so ICU's implementation is a peer.
TEST_F(BidiTest, AgreesWithICUOnImplicitText) {
    // BEH and 0x0628 are the same unit, which makes that letter twice as likely as the others.
    const char16_t alphabet[] = {u'a', u'b', ALEF, BET, BEH, 0x0628, u'1', u'7', 0x0661, 0x06F1, u'+', u'-',
                                 u'$', u'%', u',', u'.', u':', u'/', u' ', u'!', u'"', 0x0300, 0x0651};
    // A fixed seed repeats the same texts on each run with a given standard library, so a failing
    // round can be reproduced.
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet / sizeof alphabet[0] - 1);
    std::uniform_int_distribution<size_t> size(1, 24);
    UBiDi *bidi = ubidi_open();
    ASSERT_NE(bidi, nullptr);
    for (int round = 0; round < 400; round++) {
        std::u16string text;
        size_t n = size(random);
        for (size_t i = 0; i < n; i++)
            text += alphabet[pick(random)];
        // ICU resets trailing white space to the paragraph level, so trailing spaces are cut
        // before comparing. A text that becomes empty is skipped by the search below.
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        // ICU takes a shortcut for texts without R or AL (AN and EN then keep the paragraph
        // level), so only texts with a right-to-left letter are compared.
        if (text.find_first_of(u"\u05D0\u05D1\u0628") == std::u16string::npos)
            continue;
        for (int32_t paragraph : {0, 1}) {
            UErrorCode status = U_ZERO_ERROR;
            ubidi_setPara(bidi, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()), UBiDiLevel(paragraph),
                          nullptr, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            const UBiDiLevel *expected = ubidi_getLevels(bidi, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            // Copied because the array belongs to the UBiDi object, which the next ubidi_setPara
            // call reuses.
            std::vector<int> want(expected, expected + text.size());
            testing::Message trace;
            // The round and paragraph go in before std::hex, which stays in force on the stream
            // and would turn them into hex as well.
            trace << "round " << round << " paragraph " << paragraph << " text";
            for (char16_t u : text)
                trace << ' ' << std::hex << unsigned(u);
            SCOPED_TRACE(trace);
            EXPECT_EQ(Levels(text, paragraph), want);
        }
    }
    ubidi_close(bidi);
}

} // namespace
