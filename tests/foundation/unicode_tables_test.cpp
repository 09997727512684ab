// The engine's own Unicode tables: their order, the code pages and their compositions,
// combining marks, line breaking and word boundaries.
#include "test_support.h"

#include "foundation/string.h"
#include "foundation/unicode/unicode.h"
#include "foundation/unicode/unicode_tables.h"

#include <unicode/unorm2.h>

#include <string>

// Strictly greater is asked for, so a duplicate key or two overlapping ranges fail just as a
// misplaced row does. The assertion sits in a lambda and returns from that lambda alone, so one
// bad table does not keep the later ones from being checked.
TEST(UnicodeTables, SortedForBinarySearch) {
    // Takes two accessors because a row may cover a range: the start of row i must lie beyond the
    // end of row i - 1. Tables with one key per row pass the same accessor twice. Row 0 has
    // nothing before it, so the loop begins at 1.
    auto check = [](const char *name, size_t count, auto first_of, auto last_of) {
        for (size_t i = 1; i < count; i++)
            ASSERT_GT(first_of(i), last_of(i - 1)) << name << " row " << i;
    };
    // The row count is written out here and in the calls like it. The loop looks at exactly that
    // many rows, so a table that gains or loses rows needs its number changed as well.
    check("1252 mappings", 27, [](size_t i) { return uint32_t(kQKUnicodeWindows1252Mappings[i].codepoint); },
          [](size_t i) { return uint32_t(kQKUnicodeWindows1252Mappings[i].codepoint); });
    // A composition's key packs the base into the upper 16 bits and the mark into the lower 16, so
    // the order is by base and then by mark. 'A' with 0x0300 is 0x00410300, which comes before 'A'
    // with 0x0301, 0x00410301.
    check("1252 compositions", 58, [](size_t i) { return uint32_t(kQKUnicodeWindows1252Compositions[i].pair); },
          [](size_t i) { return uint32_t(kQKUnicodeWindows1252Compositions[i].pair); });
    check("Mac Roman mappings", 128, [](size_t i) { return uint32_t(kQKUnicodeMacRomanMappings[i].codepoint); },
          [](size_t i) { return uint32_t(kQKUnicodeMacRomanMappings[i].codepoint); });
    check("Mac Roman compositions", 53, [](size_t i) { return uint32_t(kQKUnicodeMacRomanCompositions[i].pair); },
          [](size_t i) { return uint32_t(kQKUnicodeMacRomanCompositions[i].pair); });
    check("8859-15 mappings", 27, [](size_t i) { return uint32_t(kQKUnicodeISO8859_15Mappings[i].codepoint); },
          [](size_t i) { return uint32_t(kQKUnicodeISO8859_15Mappings[i].codepoint); });
    // A mark row holds a start and a length, hence the minus one: a run that starts at 0x0300 and
    // holds 79 characters ends at 0x034E.
    check("marks", 84, [](size_t i) { return uint32_t(kQKUnicodeCombiningMarks[i].first); },
          [](size_t i) { return uint32_t(kQKUnicodeCombiningMarks[i].first) + kQKUnicodeCombiningMarks[i].count - 1; });
    check("break anywhere", 106, [](size_t i) { return uint32_t(kQKUnicodeBreakAnywhereRanges[i].first); },
          [](size_t i) { return uint32_t(kQKUnicodeBreakAnywhereRanges[i].last); });
    // Here extra counts the characters after the first, so the end is first + extra with nothing
    // taken off, and 0 stands for a single character. The word classes below are stored the same
    // way, while the break-anywhere ranges above hold their last character directly.
    check("break classes", kQKUnicodeBreakClassCount,
          [](size_t i) { return uint32_t(kQKUnicodeBreakClasses[i].first); },
          [](size_t i) { return uint32_t(kQKUnicodeBreakClasses[i].first) + kQKUnicodeBreakClasses[i].extra; });
    check("word classes", kQKUnicodeWordClassCount, [](size_t i) { return uint32_t(kQKUnicodeWordClasses[i].first); },
          [](size_t i) { return uint32_t(kQKUnicodeWordClasses[i].first) + kQKUnicodeWordClasses[i].extra; });
}

TEST(UnicodeTables, Windows1252) {
    // Every byte 0x80-0x9F that the code page assigns maps back to itself.
    int assigned = 0;
    for (uint32_t b = 0x80; b <= 0x9F; b++) {
        uint32_t c = QKUnicodeWindows1252HighToCodepoint(static_cast<uint8_t>(b));
        uint8_t back = 0;
        // The decoder hands an unassigned byte back unchanged, and that is how the loop tells it
        // from an assigned one. The encoder must then refuse the value instead of letting the
        // control character through as a byte.
        if (c == b) {
            EXPECT_FALSE(QKUnicodeCodepointToWindows1252(c, back)) << b;
            continue;
        }
        assigned++;
        ASSERT_TRUE(QKUnicodeCodepointToWindows1252(c, back)) << b;
        EXPECT_EQ(back, b);
    }
    // Five of the 32 bytes are unassigned, which leaves 27. Without this count a decoder that
    // returned every byte unchanged would take the early branch each time and pass.
    EXPECT_EQ(assigned, 27);
    uint8_t byte = 0;
    EXPECT_FALSE(QKUnicodeCodepointToWindows1252(0x00E9, byte)); // identity range, not in the table
    EXPECT_FALSE(QKUnicodeCodepointToWindows1252(0x4E2D, byte));

    struct Case {
        uint32_t base, mark;
        // An int, so that -1 can stand outside the byte range 0 to 255.
        int byte; // -1: none
    } cases[] = {{U'e', 0x0301, 0xE9}, {U'S', 0x030C, 0x8A}, {U'y', 0x0308, 0xFF}, {U'Y', 0x0308, 0x9F},
                 {U'x', 0x0301, -1},   {U'e', 0x0300, 0xE8}, {0x4E2D, 0x0301, -1}};
    // The results fall in both halves of the upper range: S with caron gives 0x8A, which needs the
    // table of special bytes, while e with acute gives 0xE9, equal to its code point. The two
    // refusals are a pair with no composed character, x with acute, and a base that is no Latin
    // letter.
    for (const Case &c : cases) {
        bool found = QKUnicodeComposeToWindows1252(c.base, c.mark, byte);
        EXPECT_EQ(found, c.byte >= 0) << c.base << "+" << c.mark;
        // The output byte is shared by all the cases, so after a refusal it may still hold an
        // earlier answer and is not looked at.
        if (found) {
            EXPECT_EQ(byte, c.byte);
        }
    }
}

// Each composition row is the canonical composition of its base and mark, as ICU's NFC
// finds it, and that character is the row's byte in its code page.
TEST(UnicodeTables, CompositionsAgreeWithICU) {
    // ICU calls return at once when the status they are given already holds a failure, so it has
    // to start out as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be closed here.
    const UNormalizer2 *nfc = unorm2_getNFCInstance(&status);
    ASSERT_TRUE(U_SUCCESS(status));
    // The decoder is a plain function pointer, so a lambda passed for it must capture nothing. It
    // turns the row's byte back into a code point, which is then compared with what ICU composes.
    auto check = [&](const char *name, const QKUnicodeComposition *rows, size_t count,
                     uint32_t (*byte_to_codepoint)(uint8_t)) {
        for (size_t i = 0; i < count; i++) {
            // Undoes the packing of the key: 0x00650301 splits into base 0x0065 and mark 0x0301.
            uint32_t base = rows[i].pair >> 16, mark = rows[i].pair & 0xFFFF;
            // ICU answers with a negative number when the two do not compose. Cast to unsigned,
            // that becomes 0xFFFFFFFF, which is no character, so a row with a false pair fails the
            // comparison.
            UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(base), static_cast<UChar32>(mark));
            EXPECT_EQ(static_cast<uint32_t>(composed), byte_to_codepoint(static_cast<uint8_t>(rows[i].byte)))
                << name << " row " << i;
        }
    };
    // From 0xA0 upwards a Windows-1252 byte equals its code point, so the lookup is needed just
    // below that: 0x8A becomes 0x0160, while 0xE9 stays 0xE9.
    check("1252", kQKUnicodeWindows1252Compositions, 58, [](uint8_t b) {
        return b < 0xA0 ? QKUnicodeWindows1252HighToCodepoint(b) : uint32_t(b);
    });
    // This decoder takes any of the 256 bytes, so it can be passed as it is.
    check("Mac Roman", kQKUnicodeMacRomanCompositions, 53, QKUnicodeMacRomanToCodepoint);
    // Decodes by walking the mapping table, which is sorted by code point and so cannot be
    // searched by byte in halves. A byte without a row stands for itself, as in Latin-1. Both
    // returns are cast to the same type because a lambda without a declared return type allows
    // just one.
    check("8859-15", kQKUnicodeISO8859_15Compositions, 5, [](uint8_t b) {
        for (const QKUnicodeByteMapping &m : kQKUnicodeISO8859_15Mappings)
            if (m.byte == b)
                return uint32_t(m.codepoint);
        return uint32_t(b);
    });

    uint8_t byte = 0;
    // The equals sign with the long solidus overlay composes to the not-equal sign, so the Mac
    // Roman table is not limited to letters.
    ASSERT_TRUE(QKUnicodeComposeToMacRoman(U'=', 0x0338, byte));
    EXPECT_EQ(byte, 0xAD);
    ASSERT_TRUE(QKUnicodeComposeToISO8859_15(U'Z', 0x030C, byte));
    EXPECT_EQ(byte, 0xB4);
    EXPECT_FALSE(QKUnicodeComposeToISO8859_15(U'e', 0x0301, byte)); // Latin-1 itself: not in the table
}

// Mac Roman assigns all 256 bytes, so, unlike Windows-1252, the round trip has no exceptions.
TEST(UnicodeTables, MacRomanAndISO8859_15) {
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t c = QKUnicodeMacRomanToCodepoint(static_cast<uint8_t>(b));
        uint8_t back = 0;
        ASSERT_TRUE(QKUnicodeCodepointToMacRoman(c, back)) << b;
        EXPECT_EQ(back, b);
    }
    // A round trip alone would still pass if two characters were swapped in both directions. This
    // fixed value ties one byte to its character: 0xDB is the euro sign, which leaves the currency
    // sign below without a byte.
    EXPECT_EQ(QKUnicodeMacRomanToCodepoint(0xDB), 0x20ACu);
    uint8_t byte = 0;
    EXPECT_FALSE(QKUnicodeCodepointToMacRoman(0x00A4, byte)); // currency sign: not in Mac Roman

    struct Case {
        uint32_t c;
        int byte;
    } cases[] = {{U'A', 0x41}, {0x20AC, 0xA4}, {0x0160, 0xA6}, {0x0178, 0xBE}, {0x00A5, 0xA5}, {0x00E9, 0xE9},
                 {0x00A4, -1}, {0x00A6, -1},   {0x00BD, -1},   {0x4E2D, -1}};
    // ISO 8859-15 puts other characters in a few Latin-1 places. The euro takes 0xA4, so 0x00A4
    // itself must be refused and not passed through as its own number; 0x00A6 and 0x00BD lose
    // their places in the same way. 0x00A5 and 0x00E9 keep theirs.
    for (const Case &c : cases) {
        bool found = QKUnicodeCodepointToISO8859_15(c.c, byte);
        EXPECT_EQ(found, c.byte >= 0) << c.c;
        if (found) {
            EXPECT_EQ(byte, c.byte) << c.c;
        }
    }
}

// The four lookups are independent of one another, so each row states all four answers. 0x035C,
// for example, is a combining mark and at the same time forbids a break on both sides.
TEST(UnicodeTables, MarksAndBreaking) {
    struct Case {
        uint32_t c;
        bool mark;
        bool anywhere;
        uint32_t break_class;
        uint32_t word_class;
    } cases[] = {
        {0x0300, true, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        {0x034E, true, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        // Between the first two mark ranges; a glue character on both sides.
        {0x034F, false, false, kQKUnicodeBreakClassNoBreakEither, kQKUnicodeWordClassOther},
        {0x035C, true, false, kQKUnicodeBreakClassNoBreakEither, kQKUnicodeWordClassOther},
        {0x0370, false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassLetter},
        {0x05BF, true, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        {0x05C0, false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassOther},
        {0x1D165, true, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassOther},
        {U')', false, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        {U'!', false, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        {U'(', false, false, kQKUnicodeBreakClassNoBreakAfter, kQKUnicodeWordClassOther},
        {U'"', false, false, kQKUnicodeBreakClassNoBreakAfter, kQKUnicodeWordClassOther},
        {0x00A0, false, false, kQKUnicodeBreakClassNoBreakEither, kQKUnicodeWordClassOther},
        {0x0003, false, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        {U'a', false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassLetter},
        {U'5', false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassNumeric},
        {U'_', false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassJoiner},
        {U'\'', false, false, kQKUnicodeBreakClassNoBreakAfter, kQKUnicodeWordClassMidNumberOrLetter},
        {U'.', false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassMidNumberOrLetter},
        {U',', false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassMidNumber},
        {U':', false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassMidLetter},
        {0x30A2, false, true, kQKUnicodeBreakClassNone, kQKUnicodeWordClassKatakana},
        {0x3001, false, false, kQKUnicodeBreakClassNoBreakBefore, kQKUnicodeWordClassOther},
        {0x4E00, false, true, kQKUnicodeBreakClassNone, kQKUnicodeWordClassOther},
        {0x3041, false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassOther},
        {0xAC00, false, true, kQKUnicodeBreakClassNone, kQKUnicodeWordClassLetter},
        {0xD7A3, false, true, kQKUnicodeBreakClassNone, kQKUnicodeWordClassLetter},
        {0xFFE4, false, true, kQKUnicodeBreakClassNone, kQKUnicodeWordClassOther},
        {0x20000, false, false, kQKUnicodeBreakClassNone, kQKUnicodeWordClassOther},
    };
    // Many rows sit at the edge of a range, where an off-by-one would show: 0x034E and 0x034F,
    // 0x05BF and 0x05C0, or 0xAC00 and 0xD7A3, the first and last Hangul syllables. 0x1D165 and
    // 0x20000 need more than 16 bits; cut to 16, 0x1D165 would become 0xD165 and be taken for a
    // Hangul syllable.
    for (const Case &c : cases) {
        // The trace prints the code point in decimal, so a failure at 0x034F is reported as 847.
        SCOPED_TRACE(c.c);
        EXPECT_EQ(QKUnicodeIsCombiningMark(c.c), c.mark);
        EXPECT_EQ(QKUnicodeIsBreakAnywhereChar(c.c), c.anywhere);
        EXPECT_EQ(QKUnicodeGetBreakClass(c.c), c.break_class);
        EXPECT_EQ(QKUnicodeGetWordBreakClass(c.c), c.word_class);
    }
}

// The question in each case is whether a boundary lies between the second and third characters.
// The outer two matter when one of the middle ones is punctuation that can join: in "an't" the t
// after the apostrophe holds the word together, in " a' " the space after it does not.
TEST(UnicodeTables, WordBoundaries) {
    struct Case {
        const char *text; // four code points: before previous, previous, next, after next
        bool boundary;
    } cases[] = {
        {" ab ", false}, // letters
        {" a1 ", false}, {" 1a ", false}, {" 12 ", false}, {" a_ ", false}, {" _a ", false},
        {"n't ", false}, // a mid-letter between letters
        {"an't", false}, // ... seen from the other side
        {"3.14", false}, {"3,1 ", false}, {"1,1 ", false},
        {" a' ", true}, // an apostrophe with no letter after it
        {" a b", true}, {" a. ", true}, {" .b ", true}, {" ,1 ", true}, {" 1:2", true},
        {"a.b ", false}, // a full stop inside a word
    };
    // Which neighbours count depends on the class of the punctuation. A full stop joins digits and
    // letters alike, so "3.14" and "a.b " hold. A colon joins letters but not digits, so " 1:2"
    // has a boundary although digits stand on both sides of the colon.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Goes through unsigned char because plain char may be signed, and a byte above 0x7F would
        // then turn into a huge code point. The texts are ASCII, so one byte is one character.
        auto at = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(c.text[i])); };
        EXPECT_EQ(QKUnicodeIsWordBoundary(at(0), at(1), at(2), at(3)), c.boundary);
    }
    // Katakana runs hold together; a Katakana and a letter do not.
    EXPECT_FALSE(QKUnicodeIsWordBoundary(U' ', 0x30A2, 0x30A4, U' '));
    EXPECT_TRUE(QKUnicodeIsWordBoundary(U' ', 0x30A2, U'a', U' '));
}
