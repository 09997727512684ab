// The Strings module's operations through a real context: conversions, containment with
// the char-boundary rule, is-among and offsets, encodings and their errors.
#include "exec/exec_test_support.h"
#include "exec/strings.h"

namespace {

// The context starts with its default settings, so comparisons are caseless. Its status and
// settings last through a test, and steps that follow a failure reset the status when they need
// to.
class StringsTest : public ExecTest {
protected:
    QKExecutionContext ctx;
};

TEST_F(StringsTest, CaseAndLength) {
    Held<QKString> in(MakeString(u"Abc\u00c9")), out;
    QKStringsEvalToLower(ctx, in.get(), out.out());
    EXPECT_EQ(Units(out.get()), u"abc\u00e9");
    QKStringsEvalToUpper(ctx, in.get(), out.out());
    EXPECT_EQ(Units(out.get()), u"ABC\u00c9");
    uint32_t length = 0;
    // Length counts characters as a reader sees them: "e" with its combining accent is one, "x" is
    // one and the surrogate pair is one. That makes 3 from five UTF-16 units.
    Held<QKString> marks(MakeString(u"e\u0301x\U0001F600"));
    QKStringsEvalLength(ctx, marks.get(), length);
    EXPECT_EQ(length, 3u);
}

TEST_F(StringsTest, CharsBytesAndNumbers) {
    Held<QKString> s;
    // 300 does not fit in one native byte and gives "?", not the character of its low byte.
    QKStringsEvalNumToNativeChar(ctx, 300, s.out());
    EXPECT_EQ(Native(s.get()), "?");
    QKStringsEvalNumToNativeChar(ctx, 65, s.out());
    EXPECT_EQ(Native(s.get()), "A");
    // 1114112 is 0x110000, one past the last code point U+10FFFF, so the replacement character
    // comes back.
    QKStringsEvalNumToCodepoint(ctx, 1114112, s.out());
    EXPECT_EQ(Units(s.get()), u"\uFFFD");
    QKStringsEvalNumToCodepoint(ctx, 0x1F600, s.out());
    EXPECT_EQ(Units(s.get()), u"\U0001F600");
    uint32_t n = 99;
    // The text is two surrogate units, which must be read together as one code point.
    QKStringsEvalCodepointToNum(ctx, s.get(), n);
    EXPECT_EQ(n, 0x1F600u);
    Held<QKString> empty(MakeString(u"")), two(MakeString(u"ab")), one(MakeString(u"\u00e9"));
    // n still holds 0x1F600 from the step above, so the 0 must have been written by this call.
    QKStringsEvalNativeCharToNum(ctx, empty.get(), n);
    EXPECT_EQ(n, 0u);
    QKStringsEvalNativeCharToNum(ctx, one.get(), n);
    EXPECT_EQ(n, 0xE9u);
    // Two characters are too many. This function sets the error status without recording a number,
    // while QKStringsEvalByteToNum below records 667 for the same text.
    QKStringsEvalNativeCharToNum(ctx, two.get(), n);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    EXPECT_EQ(QKTestExecutionErrors(), ""); // no number of its own
    ctx.status = kQKExecutionStatusNormal;
    QKStringsEvalByteToNum(ctx, two.get(), n);
    EXPECT_EQ(QKTestLastExecutionError(), 667u);
    ctx.status = kQKExecutionStatusNormal;
    Held<QKData> byte;
    // Only the low eight bits are kept: 0x1FF becomes 0xFF.
    QKStringsEvalNumToByte(ctx, 0x1FF, byte.out());
    ASSERT_EQ(QKDataGetByteCount(byte.get()), 1u);
    EXPECT_EQ(QKDataGetByteAtIndex(byte.get(), 0), 0xFF);
    Held<QKValue> v;
    // Without useUnicode the number is cut to a byte, so 0x141 becomes 0x41, "A", in a string.
    QKStringsEvalNumToChar(ctx, 0x141, v.out());
    EXPECT_EQ(Native(static_cast<QKStringRef>(v.get())), "A");
    ctx.useUnicode = true;
    // With useUnicode the number is cut to 16 bits, 0x10141 to 0x141, and the result is data
    // holding that unit. Turning it back below gives 0x141.
    QKStringsEvalNumToChar(ctx, 0x10141, v.out());
    ASSERT_EQ(QKValueGetTypeCode(v.get()), kQKValueTypeCodeData);
    Held<QKValue> num;
    QKStringsEvalCharToNum(ctx, v.get(), num.out());
    double real = 0;
    EXPECT_TRUE(ctx.convertToReal(num.get(), real));
    EXPECT_EQ(real, 0x141);
    QKStringsEvalCharToNum(ctx, one.get(), num.out()); // one byte: too short for a unit
    EXPECT_TRUE(ctx.convertToReal(num.get(), real));
    EXPECT_EQ(real, -1);
    // Empty input gives a string instead of a number, so a caller has to look at the type before
    // using the result as one.
    QKStringsEvalCharToNum(ctx, empty.get(), num.out());
    EXPECT_EQ(QKValueGetTypeCode(num.get()), kQKValueTypeCodeString);
}

TEST_F(StringsTest, NormaliseByCaselessFormName) {
    Held<QKString> in(MakeString(u"\u00e9")), form(MakeString(u"nfkd")), bad(MakeString(u"nfx")), out;
    // Form names are matched without case. This form splits e-acute into "e" and the combining
    // accent.
    QKStringsEvalNormalizeText(ctx, in.get(), form.get(), out.out());
    EXPECT_EQ(Units(out.get()), u"e\u0301");
    QKStringsEvalNormalizeText(ctx, in.get(), bad.get(), out.out());
    EXPECT_EQ(QKTestLastExecutionError(), 838u);
    // out held the earlier result, and after the unknown form it must be null and not still show
    // that text.
    EXPECT_EQ(out.get(), nullptr);
}

TEST_F(StringsTest, Concatenations) {
    Held<QKString> a(MakeString(u"a")), b(MakeString(u"\u00e9b")), out;
    QKStringsEvalConcatenate(ctx, a.get(), b.get(), out.out());
    EXPECT_EQ(Units(out.get()), u"a\u00e9b");
    QKStringsEvalConcatenateWithSpace(ctx, a.get(), b.get(), out.out());
    EXPECT_EQ(Units(out.get()), u"a \u00e9b");
    QKStringsEvalConcatenateWithComma(ctx, a.get(), b.get(), out.out());
    EXPECT_EQ(Units(out.get()), u"a,\u00e9b");
    Held<QKData> x, y, z;
    // The lengths are given because the first byte is zero. Data may contain zero bytes, and
    // joining must not stop at one.
    ASSERT_TRUE(QKDataCreateWithBytes("\x00\x01", 2, x.out()));
    ASSERT_TRUE(QKDataCreateWithBytes("\x02", 1, y.out()));
    QKStringsEvalConcatenateData(ctx, x.get(), y.get(), z.out());
    ASSERT_EQ(QKDataGetByteCount(z.get()), 3u);
    EXPECT_EQ(QKDataGetByteAtIndex(z.get(), 2), 2);
}

TEST_F(StringsTest, ContainmentKeepsToCharBoundaries) {
    // A match has to begin and end on character boundaries. "e" is not found in e with a combining
    // accent, since the match would end before the accent. An empty needle is not contained in a
    // text, though the text both begins and ends with it.
    struct {
        const char16_t *text, *needle;
        bool contains, begins, ends;
    } const cases[] = {
        {u"e\u0301x", u"e", false, false, false},
        {u"xe\u0301", u"e\u0301", true, false, true},
        {u"abc", u"B", true, false, false}, // caseless by default
        {u"abc", u"", false, true, true},
        {u"abc", u"abc", true, true, true},
        {u"abc", u"abcd", false, false, false},
    };
    for (const auto &c : cases) {
        Held<QKString> text(MakeString(c.text)), needle(MakeString(c.needle));
        bool contains = false, begins = false, ends = false, not_contains = false;
        QKStringsEvalContains(ctx, text.get(), needle.get(), contains);
        QKStringsEvalDoesNotContain(ctx, text.get(), needle.get(), not_contains);
        QKStringsEvalBeginsWith(ctx, text.get(), needle.get(), begins);
        QKStringsEvalEndsWith(ctx, text.get(), needle.get(), ends);
        EXPECT_EQ(contains, c.contains) << Native(needle.get());
        // The negated form must be the exact opposite in every row, including the empty needle.
        EXPECT_EQ(not_contains, !c.contains);
        EXPECT_EQ(begins, c.begins) << Native(needle.get());
        EXPECT_EQ(ends, c.ends) << Native(needle.get());
    }
    Held<QKData> data, empty, needle, longer;
    ASSERT_TRUE(QKDataCreateWithBytes("abc", 3, data.out()));
    ASSERT_TRUE(QKDataCreateWithBytes("", 0, empty.out()));
    ASSERT_TRUE(QKDataCreateWithBytes("bc", 2, needle.out()));
    ASSERT_TRUE(QKDataCreateWithBytes("abcd", 4, longer.out()));
    bool r = false;
    // Data differs from text here: an empty needle counts as contained.
    QKStringsEvalDataContains(ctx, data.get(), empty.get(), r);
    EXPECT_TRUE(r);
    QKStringsEvalDataContains(ctx, data.get(), needle.get(), r);
    EXPECT_TRUE(r);
    // A needle longer than the data must give false without reading past the end.
    QKStringsEvalDataContains(ctx, data.get(), longer.get(), r);
    EXPECT_FALSE(r);
    QKStringsEvalDataEndsWith(ctx, data.get(), needle.get(), r);
    EXPECT_TRUE(r);
    QKStringsEvalDataBeginsWith(ctx, data.get(), needle.get(), r);
    EXPECT_FALSE(r);
}

TEST_F(StringsTest, AmongAndOffsets) {
    Held<QKString> b(MakeString(u"b")), items(MakeString(u"a,b,c")), bb(MakeString(u"a,bb,c"));
    bool r = false;
    // The needle must equal a whole item: "b" is one of "a,b,c", but not of "a,bb,c", where it is
    // just part of an item.
    QKStringsEvalIsAmongTheItemsOf(ctx, b.get(), items.get(), r);
    EXPECT_TRUE(r);
    QKStringsEvalIsAmongTheItemsOf(ctx, b.get(), bb.get(), r);
    EXPECT_FALSE(r);
    QKStringsEvalIsNotAmongTheItemsOf(ctx, b.get(), bb.get(), r);
    EXPECT_TRUE(r);
    Held<QKString> c(MakeString(u"c")), abc(MakeString(u"abc")), empty(MakeString(u""));
    uint32_t n = 99;
    // The fourth argument skips characters and the answer counts from after them. Skipping "a"
    // leaves "bc", where "c" is second; with no skip it is third. 0 means not found.
    QKStringsEvalOffset(ctx, c.get(), abc.get(), 1, n);
    EXPECT_EQ(n, 2u);
    QKStringsEvalOffset(ctx, c.get(), abc.get(), 0, n);
    EXPECT_EQ(n, 3u);
    QKStringsEvalOffset(ctx, empty.get(), abc.get(), 0, n);
    EXPECT_EQ(n, 0u);
    Held<QKString> marks(MakeString(u"e\u0301xc"));
    QKStringsEvalOffset(ctx, c.get(), marks.get(), 1, n); // counted in chars
    EXPECT_EQ(n, 2u);
    // Skipping past the end of the text is no error and simply finds nothing.
    QKStringsEvalOffset(ctx, c.get(), abc.get(), 5, n);
    EXPECT_EQ(n, 0u);
    QKStringsEvalItemOffset(ctx, c.get(), items.get(), 0, n);
    EXPECT_EQ(n, 3u);
    // Here the skip and the answer count items: past "a", "c" is the second.
    QKStringsEvalItemOffset(ctx, c.get(), items.get(), 1, n);
    EXPECT_EQ(n, 2u);
    Held<QKData> hay, needle;
    ASSERT_TRUE(QKDataCreateWithBytes("abcabc", 6, hay.out()));
    ASSERT_TRUE(QKDataCreateWithBytes("ca", 2, needle.out()));
    QKStringsEvalByteOffset(ctx, needle.get(), hay.get(), 0, n);
    EXPECT_EQ(n, 3u);
    // After one byte, "bcabc" remains and "ca" starts at its second byte. Skipping five leaves a
    // single byte, too short to match.
    QKStringsEvalByteOffset(ctx, needle.get(), hay.get(), 1, n);
    EXPECT_EQ(n, 2u);
    QKStringsEvalByteOffset(ctx, needle.get(), hay.get(), 5, n);
    EXPECT_EQ(n, 0u);
}

TEST_F(StringsTest, AsciiReplaceDirection) {
    bool r = true;
    Held<QKString> empty(MakeString(u"")), ascii(MakeString(u"abc")), high(MakeString(u"ab\u00e9"));
    // Empty text does not count as ASCII, although it has no character outside it.
    QKStringsEvalIsAscii(ctx, empty.get(), r);
    EXPECT_FALSE(r);
    QKStringsEvalIsAscii(ctx, ascii.get(), r);
    EXPECT_TRUE(r);
    QKStringsEvalIsNotAscii(ctx, high.get(), r);
    EXPECT_TRUE(r);
    Held<QKString> text, pattern(MakeString(u"A")), replacement(MakeString(u"xy"));
    // The replacement changes the string in place, so it needs a mutable copy; the pattern and the
    // replacement stay as they are.
    ASSERT_TRUE(QKStringMutableCopy(Held<QKString>(MakeString(u"banana")).get(), text.out()));
    QKStringsExecReplace(ctx, text.get(), pattern.get(), replacement.get());
    // "A" matches each "a" because comparison is caseless by default, so all three become "xy".
    EXPECT_EQ(Units(text.get()), u"bxynxynxy");
    Held<QKString> hebrew(MakeString(u"\u05d0\u05d1 a")), out;
    // Text that starts with Hebrew letters is right to left even though a Latin letter ends it.
    QKStringsEvalBidiDirection(ctx, hebrew.get(), out.out());
    EXPECT_EQ(Native(out.get()), "rtl");
    QKStringsEvalBidiDirection(ctx, ascii.get(), out.out());
    EXPECT_EQ(Native(out.get()), "ltr");
}

TEST_F(StringsTest, TextEncodingNames) {
    // Punctuation and characters outside ASCII are ignored in a name. A zero before another digit
    // is ignored too, so "utf08" is UTF-8, but the zero in "utf-80" follows the 8 and counts,
    // which makes the name unknown.
    struct {
        const char16_t *name;
        bool known;
        QKStringEncoding encoding;
    } const cases[] = {
        {u"UTF-8", true, kQKStringEncodingUTF8},       {u"utf_8", true, kQKStringEncodingUTF8},
        {u"ISO-8859-1", true, kQKStringEncodingISO8859_1}, {u"UTF-16LE", true, kQKStringEncodingUTF16LE},
        {u"CP1252", true, kQKStringEncodingNative},    {u"u\u00e9tf8", true, kQKStringEncodingUTF8},
        {u"utf08", true, kQKStringEncodingUTF8},       {u"utf-80", false, 0},
        {u"latin1", false, 0},                         {u"", false, 0},
    };
    for (const auto &c : cases) {
        Held<QKString> name(MakeString(c.name));
        QKStringEncoding encoding = 99;
        EXPECT_EQ(QKStringsParseTextEncodingName(name.get(), encoding), c.known) << Native(name.get());
        // For an unknown name only the answer false is checked; the encoding variable carries no
        // meaning then.
        if (c.known) {
            EXPECT_EQ(encoding, c.encoding) << Native(name.get());
        }
    }
    Held<QKString> utf8(MakeString(u"UTF-8")), e(MakeString(u"\u00e9")), bad(MakeString(u"nope")), back;
    Held<QKData> bytes;
    QKStringsEvalTextEncode(ctx, utf8.get(), e.get(), bytes.out());
    ASSERT_EQ(QKDataGetByteCount(bytes.get()), 2u);
    EXPECT_EQ(QKDataGetByteAtIndex(bytes.get(), 0), 0xC3);
    EXPECT_EQ(QKDataGetByteAtIndex(bytes.get(), 1), 0xA9);
    QKStringsEvalTextDecode(ctx, utf8.get(), bytes.get(), back.out());
    EXPECT_EQ(Units(back.get()), u"\u00e9");
    // The two directions report an unknown encoding with different numbers, 836 for encoding and
    // 833 for decoding.
    QKStringsEvalTextEncode(ctx, bad.get(), e.get(), bytes.out());
    EXPECT_EQ(QKTestLastExecutionError(), 836u);
    QKStringsEvalTextDecode(ctx, bad.get(), bytes.get(), back.out());
    EXPECT_EQ(QKTestLastExecutionError(), 833u);
}

// Expected texts from coreutils printf for the same conversions (c and h are the
// engine's own: a character code, and a 16-bit integer).
TEST_F(StringsTest, FormatConversions) {
    // "%hd" keeps 16 bits: 70000 less 65536 is 4464. Widths count characters, so "e" with an
    // accent plus "x" is two and "%3s" adds one space. A width does not shorten longer text, as
    // "%1s" shows.
    struct {
        const char16_t *format, *argument, *expected;
    } const cases[] = {
        {u"%5d", u"42", u"   42"},          {u"%-5d|", u"42", u"42   |"},     {u"%05d", u"-42", u"-0042"},
        {u"%+d", u"42", u"+42"},            {u"% d", u"42", u" 42"},         {u"%x", u"255", u"ff"},
        {u"%#X", u"255", u"0XFF"},          {u"%#o", u"8", u"010"},          {u"%u", u"7", u"7"},
        {u"%.3e", u"1234.5", u"1.234e+03"}, {u"%10.2f", u"3.14159", u"      3.14"}, {u"%G", u"0.00001", u"1E-05"},
        {u"%g", u"100000", u"100000"},      {u"%#.3g", u"1", u"1.00"},       {u"%i", u"12", u"12"},
        {u"%8.3E", u"-2.5", u"-2.500E+00"}, {u"%ld", u"5", u"5"},            {u"%hd", u"70000", u"4464"},
        {u"%c", u"65", u"A"},               {u"%5s", u"ab", u"   ab"},       {u"%05s", u"ab", u"000ab"},
        {u"%1s", u"abc", u"abc"},           {u"%3s", u"e\u0301x", u" e\u0301x"}, {u"%*d", u"4", u"   4"},
        {u"a%%b\\n\\t\\x41\\101\\q", u"", u"a%b\n\tAA\0"},
        {u"\u0416 %s", u"\u00e9", u"\u0416 \u00e9"},
    };
    for (const auto &c : cases) {
        Held<QKString> format(MakeString(c.format)), argument(MakeString(c.argument)), out;
        // The argument is given twice for "%*d", which takes its width from the first and its
        // value from the second, so "4" prints as "   4". An argument left unused is no error.
        QKValueRef arguments[2] = {argument.get(), argument.get()};
        QKStringsEvalFormat(ctx, format.get(), arguments, 2, out.out());
        ASSERT_NE(out.get(), nullptr) << Native(format.get());
        std::u16string expected(c.expected);
        // The unknown escape \q yields a zero unit. Building the string from a pointer stops at
        // the zero in the literal, so that unit is added by hand.
        if (std::u16string(c.format).find(u"\\q") != std::u16string::npos)
            expected.push_back(u'\0');
        EXPECT_EQ(Units(out.get()), expected) << Native(format.get());
    }
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(StringsTest, FormatRefusesBadConversionsAndHugeWidths) {
    // Refused are an unknown conversion, one with no argument left, a width or precision that is
    // too large, and a format that ends inside a conversion. None of them may return a partial
    // result.
    const char16_t *formats[] = {u"%q", u"%d %d", u"%70000d", u"%.70000f", u"%*d", u"%", u"%5"};
    for (const char16_t *f : formats) {
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        Held<QKString> format(MakeString(f)), argument(MakeString(u"99999")), out;
        QKValueRef arguments[1] = {argument.get()};
        // "%*d" is given no arguments, so even its width is missing. The others get one, which
        // leaves the second "%d" of "%d %d" without a value.
        QKStringsEvalFormat(ctx, format.get(), arguments, std::u16string(f) == u"%*d" ? 0 : 1, out.out());
        EXPECT_EQ(out.get(), nullptr) << Native(format.get());
        EXPECT_EQ(ctx.status, kQKExecutionStatusError);
        EXPECT_EQ(QKTestLastExecutionError(), 218u) << Native(format.get());
    }
    // A "*" width taken from an argument above the limit, with that argument as the hint.
    QKTestClearExecutionErrors();
    Held<QKString> format(MakeString(u"%*d")), big(MakeString(u"100000")), one(MakeString(u"1")), out;
    QKValueRef arguments[2] = {big.get(), one.get()};
    QKStringsEvalFormat(ctx, format.get(), arguments, 2, out.out());
    std::string hint;
    // The hint names the argument that was too large and not the format, so a script's author can
    // see which value to change.
    EXPECT_EQ(QKTestLastExecutionError(&hint), 218u);
    EXPECT_EQ(hint, "100000");
    EXPECT_EQ(out.get(), nullptr);
}

} // namespace

namespace {

TEST_F(StringsTest, CodepointProperties) {
    // Property names ignore case and accept a space or an underscore between words. An uppercase
    // mapping may be longer than its source, as sharp s becoming "SS" shows.
    struct {
        const char16_t *codepoint, *property;
        const char *expected;
    } const cases[] = {
        {u"A", u"white_space", "false"},
        {u" ", u"White Space", "true"},
        {u"A", u"ALPHABETIC", "true"},
        {u"A", u"General Category", "Uppercase_Letter"},
        {u"\u0301", u"canonical combining class", "Above"},
        {u"A", u"Script", "Latin"},
        {u"\u00bd", u"Numeric Value", "0.5"},
        {u"A", u"Simple Lowercase Mapping", "a"},
        {u"(", u"Bidi Mirroring Glyph", ")"},
        {u"\u00df", u"Uppercase Mapping", "SS"},
        {u"A", u"Name", "LATIN CAPITAL LETTER A"},
        {u"\U0001F600", u"Name", "GRINNING FACE"},
    };
    for (const auto &c : cases) {
        Held<QKString> codepoint(MakeString(c.codepoint)), property(MakeString(c.property));
        Held<QKValue> out;
        QKStringsEvalCodepointProperty(ctx, codepoint.get(), property.get(), out.out());
        // Results come back as general values, such as truth values, numbers or names, so each is
        // converted to a string for one kind of comparison.
        Held<QKString> text;
        ASSERT_TRUE(ctx.convertToString(out.get(), text.out())) << Native(property.get());
        EXPECT_EQ(Native(text.get()), c.expected) << Native(property.get());
    }
    Held<QKString> two(MakeString(u"AB")), white(MakeString(u"white_space")), bad(MakeString(u"Ideographic"));
    Held<QKValue> out;
    // The property is valid here, so error 840 comes from passing two code points where one is
    // needed. An unsupported property gives 841 instead.
    QKStringsEvalCodepointProperty(ctx, two.get(), white.get(), out.out());
    EXPECT_EQ(QKTestLastExecutionError(), 840u);
    Held<QKString> a(MakeString(u"A"));
    QKStringsEvalCodepointProperty(ctx, a.get(), bad.get(), out.out()); // code 17 has no entry
    EXPECT_EQ(QKTestLastExecutionError(), 841u);
}

} // namespace
