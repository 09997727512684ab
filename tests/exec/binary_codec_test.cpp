/*
 * Checks the packing of values into bytes by format letters and the unpacking back into values.
 * Table-driven cases build strings, numbers and data through the fixture, which keeps them in one
 * list and releases that list after the test. Encode and Decode run the codec on a fresh execution
 * context and flatten the outcome into plain vectors and strings, so a case is one comparison.
 * Both clear the recorded errors before the call, because the error code they report is read from
 * state outside the context.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "exec/binary_codec.h"
#include "exec_test_support.h"

namespace {

class BinaryCodecTest : public testing::Test {
protected:
    void SetUp() override { QKTestClearExecutionErrors(); }
    // A value in this list is released exactly here, so a test must not also release it by hand.
    // Values that never enter the list, such as the encoded data in Encode, are released where
    // they are used.
    void TearDown() override {
        for (QKValueRef v : owned)
            QKValueRelease(v);
    }
    // The length is passed explicitly, so a zero byte inside the text would count as content. The
    // returned reference is borrowed from the list and stays valid until TearDown.
    QKValueRef S(const std::string &s) {
        QKStringRef r;
        EXPECT_TRUE(QKStringCreateWithNativeChars(s.data(), uint32_t(s.size()), r));
        owned.push_back(r);
        return r;
    }
    QKValueRef N(double d) {
        QKNumberRef n;
        EXPECT_TRUE(QKNumberCreateWithReal(d, n));
        owned.push_back(n);
        return n;
    }
    // The cast holds because S creates nothing but strings.
    QKStringRef F(const std::string &format) { return static_cast<QKStringRef>(S(format)); }
    // Encodes; answers the bytes, or the error code as a single negative entry.
    std::vector<int> Encode(const std::string &format, std::vector<QKValueRef> params) {
        QKExecutionContext context;
        QKDataRef data;
        // Without this, an error left by an earlier call in the same test could be taken for this
        // one's.
        QKTestClearExecutionErrors();
        if (!QKBinaryEncode(context, F(format), params.data(), uint32_t(params.size()), data)) {
            EXPECT_EQ(context.status, 0u);
            // Bytes are 0 to 255, so a negative entry cannot be mistaken for output: error 49
            // comes back as {-49}. A failure that records no number comes back as 0.
            return {-int(QKTestLastExecutionError())};
        }
        // The bytes are copied out before the data is released. Widening to int makes 0xFF compare
        // as 255 and lets a failed assertion print numbers, not characters.
        std::vector<int> out(QKDataGetBytePtr(data), QKDataGetBytePtr(data) + QKDataGetByteCount(data));
        QKValueRelease(data);
        return out;
    }
    QKDataRef D(const std::vector<uint8_t> &bytes) {
        QKDataRef d;
        EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), d));
        owned.push_back(d);
        return d;
    }
    std::vector<QKValueRef> owned;
};

// Strings get quotes and numbers do not, so the text '101' and the number 101 stay distinguishable
// in the expected slots.
std::string Describe(QKValueRef v) {
    if (v == nullptr)
        return "<cleared>";
    if (QKValueGetTypeCode(v) == kQKValueTypeCodeString) {
        uint32_t n;
        const char *c = QKStringGetNativeCharsAndLength(static_cast<QKStringRef>(v), n);
        // A null pointer here means there are no native characters to show; the length alone is
        // then printed, which still makes a mismatch readable.
        if (c != nullptr)
            return "'" + std::string(c, n) + "'";
        return "<unicode " + std::to_string(QKStringGetLength(static_cast<QKStringRef>(v))) + ">";
    }
    if (QKValueGetTypeCode(v) == kQKValueTypeCodeNumber) {
        char b[64];
        // Seventeen significant digits identify a double uniquely, while whole values print
        // without a decimal point: 65534 gives "65534".
        snprintf(b, sizeof b, "%.17g", QKNumberFetchAsReal(static_cast<QKNumberRef>(v)));
        return b;
    }
    return "?";
}

struct Decoded {
    bool ok;
    uint32_t code;
    uint32_t filled;
    std::vector<std::string> slots;
};

// Runs one decode and turns its result into plain values. Slots are described and released after a
// failure too, since values stored before the error are still there.
Decoded Decode(const std::string &format, QKDataRef data, uint32_t slot_count) {
    QKExecutionContext context;
    QKStringRef f;
    EXPECT_TRUE(QKStringCreateWithCString(format.c_str(), f));
    // Slots start as null, so "<cleared>" is shown alike for a slot set to null and for one the
    // decoder never reached.
    std::vector<QKValueRef> slots(slot_count, nullptr);
    Decoded d;
    QKTestClearExecutionErrors();
    d.ok = QKBinaryDecode(context, f, data, slots.data(), slot_count, d.filled);
    d.code = QKTestLastExecutionError();
    for (QKValueRef v : slots) {
        d.slots.push_back(Describe(v));
        if (v != nullptr)
            QKValueRelease(v);
    }
    QKValueRelease(f);
    return d;
}

TEST_F(BinaryCodecTest, EncodeLetters) {
    // The pairs show the order inside a byte and between bytes. "101" under b fills from the
    // lowest bit, giving 0x05, and under B from the highest, giving 0xA0. The h letter puts the
    // first digit in the low half, so "1aB" becomes 0xA1, 0x0B. 258 is 0x0102: n writes 01 02, S
    // writes 02 01. 257.9 under C truncates to 257, or 0x101, whose low byte is 0x01.
    struct Case {
        const char *format;
        std::vector<std::string> texts; // parameters as text ("#n" a number)
        std::vector<int> bytes;
    } cases[] = {
        {"a5", {"abc"}, {0x61, 0x62, 0x63, 0, 0}},
        {"A5", {"abc"}, {0x61, 0x62, 0x63, 0x20, 0x20}},
        {"a2", {"abc"}, {0x61, 0x62}},
        {"a*", {"abc"}, {0x61, 0x62, 0x63}},
        {"B8", {"10000001"}, {0x81}},
        {"b3", {"101"}, {0x05}},
        {"B3", {"101"}, {0xA0}},
        {"B16", {"1"}, {0x80, 0x00}}, // a short text packs what it has, the rest is zero
        {"H", {"4"}, {0x40}},
        {"h", {"4"}, {0x04}},
        {"H4", {"a1b2"}, {0xA1, 0xB2}},
        {"h*", {"1aB"}, {0xA1, 0x0B}},
        {"n", {"#258"}, {0x01, 0x02}},
        {"S", {"#258"}, {0x02, 0x01}},
        {"M", {"#4294967295"}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"c", {"#-1"}, {0xFF}},
        {"C", {"#257.9"}, {0x01}},           // truncated, low byte kept
        {"s", {"#-2.7"}, {0xFE, 0xFF}},      // truncation toward zero: -2
        {"N", {"#-2"}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"i2", {"#1", "#2"}, {1, 0, 0, 0, 2, 0, 0, 0}},
        {"I", {"12"}, {12, 0, 0, 0}},        // a numeric text is a number
        {"f", {"#1.5"}, {0x00, 0x00, 0xC0, 0x3F}},
        {"d", {"#-2"}, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"x3", {"ignored"}, {0, 0, 0}},
        {"x*", {"four"}, {0, 0, 0, 0}},
        {"a0C", {"skipped", "#7"}, {7}},     // a zero count consumes a parameter
        {"u{utf-8}*", {"caf\xe9"}, {'c', 'a', 'f', 0xC3, 0xA9}},
        {"u{utf8}4", {"caf\xe9"}, {'c', 'a', 'f', 0}}, // the two-byte character does not fit
        {"u{UTF_08}*", {"\xe9"}, {0xC3, 0xA9}},         // names as textEncode reads them: "0" after "f" drops
        {"U{utf16le}6", {"a"}, {'a', 0, ' ', 0, ' ', 0}},
        {"U{utf16le}5", {"a"}, {'a', 0, ' ', 0, 0}}, // only whole spaces, then zeros
        {"u3", {"ab"}, {'a', 'b', 0}},
        {"a2C*", {"xy", "#9"}, {'x', 'y', 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<QKValueRef> params;
        // A leading "#" asks for a number value, so "#258" becomes N(258). Plain "12" stays a
        // string and thereby tests the codec's own conversion of text.
        for (const std::string &t : c.texts)
            params.push_back(t[0] == '#' ? N(std::stod(t.substr(1))) : S(t));
        EXPECT_EQ(Encode(c.format, params), c.bytes);
    }
}

TEST_F(BinaryCodecTest, UnicodeFieldsKeepGraphemesWhole) {
    // e + combining acute is one grapheme: it does not fit into 2 bytes of UTF-16 (4 bytes).
    const char16_t units[] = {u'x', u'e', 0x0301};
    QKStringRef s;
    ASSERT_TRUE(QKStringCreateWithChars(units, 3, s));
    owned.push_back(s);
    // x takes two of the four bytes. The e and its accent need four more, so neither is written
    // and the remainder is zero; writing the bare e would change the character. With six bytes
    // both fit exactly.
    EXPECT_EQ(Encode("u{utf16le}4", {s}), (std::vector<int>{'x', 0, 0, 0}));
    EXPECT_EQ(Encode("u{utf16le}6", {s}), (std::vector<int>{'x', 0, 'e', 0, 0x01, 0x03}));

    // Clusters that a code point plus its marks does not make: a flag (two regional
    // indicators), a Hangul L V T syllable and CR LF.
    struct Case {
        const char *what;
        std::u16string text;
        const char *format;
        std::vector<int> bytes;
    } cases[] = {
        {"flag", u"x\U0001F1EB\U0001F1F7", "u{utf16le}8", {'x', 0, 0, 0, 0, 0, 0, 0}},
        {"flag fits", u"x\U0001F1EB\U0001F1F7", "u{utf16le}10",
         {'x', 0, 0x3C, 0xD8, 0xEB, 0xDD, 0x3C, 0xD8, 0xF7, 0xDD}},
        {"jamo", u"y\u1100\u1161\u11A8", "u{utf16le}6", {'y', 0, 0, 0, 0, 0}},
        {"CR LF", u"z\r\n", "u{utf8}2", {'z', 0}},
    };
    // The flag is two surrogate pairs, 8 bytes, so with x it needs 10 and an 8-byte field keeps x
    // alone. The three jamo take 6 bytes after the 2 of y, too many for 6. CR LF needs two bytes
    // after z where one is left, so no lone CR appears.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QKStringRef t;
        // The size counts UTF-16 units, not characters: the flag text has 5 units.
        ASSERT_TRUE(QKStringCreateWithChars(c.text.data(), uint32_t(c.text.size()), t));
        owned.push_back(t);
        EXPECT_EQ(Encode(c.format, {t}), c.bytes);
    }

    // Walking native text widens its storage, not its content.
    QKValueRef native = S("ab\xE9");
    EXPECT_EQ(Encode("u{utf16le}4", {native}), (std::vector<int>{'a', 0, 'b', 0}));
    EXPECT_TRUE(QKStringIsEqualToNativeChars(static_cast<QKStringRef>(native), "ab\xE9", 3, kQKStringOptionExact));
}

TEST_F(BinaryCodecTest, EncodeErrors) {
    // Too few parameters give 50: "i2" wants two and gets one. A value that does not suit its
    // letter gives 49, such as the 2 in "1021" for b4, and so does the unknown letter q. Bad
    // encoding names or braces fail with no number, hence code 0.
    struct Case {
        const char *format;
        std::vector<std::string> texts;
        int code; // 0: status error without a number
    } cases[] = {
        {"i2", {"#1"}, 50},
        {"C", {}, 50},
        {"b4", {"1021"}, 49},
        {"h2", {"zz"}, 49},
        {"n", {"twelve"}, 49},
        {"q", {"x"}, 49},
        {"u{klingon}", {"x"}, 0},
        {"u{utf8", {"x"}, 0},
        {"u{utf-80}", {"x"}, 0}, // the "0" after "8" stays: utf80 is no name
        {"u{macroman}*", {"x"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<QKValueRef> params;
        for (const std::string &t : c.texts)
            params.push_back(t[0] == '#' ? N(std::stod(t.substr(1))) : S(t));
        EXPECT_EQ(Encode(c.format, params), std::vector<int>{-c.code});
    }
    // The bad value travels as the error's hint.
    QKExecutionContext context;
    QKValueRef p[] = {S("xyz")};
    QKDataRef data;
    QKTestClearExecutionErrors();
    EXPECT_FALSE(QKBinaryEncode(context, F("H"), p, 1, data));
    std::string hint;
    EXPECT_EQ(kQKBinaryErrorEncodeBadValue, QKTestLastExecutionError(&hint));
    EXPECT_EQ(hint, "xyz");
}

TEST_F(BinaryCodecTest, NegativeTextIsANegativeNumber) {
    // Text is read as a number by the context's conversion, sign and all.
    EXPECT_EQ(Encode("d", {S("-2")}), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(Encode("c", {S("-1")}), (std::vector<int>{0xFF}));
    // Surrounding spaces do not stop the text from being read as -1, which fills all four bytes
    // with 0xFF.
    EXPECT_EQ(Encode("N", {S(" -1 ")}), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(BinaryCodecTest, ErrorsCarryTheStatementsPosition) {
    // The test calls the codec directly because Encode and Decode make contexts of their own,
    // without a position, and clear the errors, whereas here three failures must pile up in order.
    QKExecutionContext context;
    context.line = 12;
    context.column = 5;
    QKValueRef p[] = {S("zz")};
    QKDataRef data;
    EXPECT_FALSE(QKBinaryEncode(context, F("h2"), p, 1, data));
    EXPECT_FALSE(QKBinaryEncode(context, F("C"), nullptr, 0, data));
    uint32_t filled;
    EXPECT_FALSE(QKBinaryDecode(context, F("a"), nullptr, nullptr, 0, filled));
    // Entries read as code, line, column and, where there is one, the offending value. The missing
    // data is reported as 47 although there is no slot either.
    EXPECT_EQ(QKTestExecutionErrors(), "49,12,5,zz\n50,12,5\n47,12,5");
    EXPECT_EQ(context.status, kQKExecutionStatusError);
}

TEST_F(BinaryCodecTest, DecodeLetters) {
    // Filled counts slots given a result, which differs from the slots passed. "x2C" counts the
    // cleared slot of x and gives 2, but "a4C" on two bytes passes one slot over, consumes
    // nothing, reads 1 with C and gives 1. In "C0C" the zero count takes neither slot nor byte,
    // unlike encoding, where "a0" uses up a parameter.
    struct Case {
        const char *format;
        std::vector<uint8_t> bytes;
        uint32_t slot_count;
        uint32_t filled;
        std::vector<std::string> slots;
    } cases[] = {
        {"C*", {1, 2}, 1, 1, {"1"}},
        {"C2", {1, 2}, 2, 2, {"1", "2"}},
        {"c", {0xFF}, 1, 1, {"-1"}},
        {"A*", {'h', 'i', ' ', 0}, 1, 1, {"'hi'"}},
        {"a*", {'h', 'i', ' ', 0}, 1, 1, {"<4 bytes>"}},
        {"x2C", {1, 2, 3}, 2, 2, {"<cleared>", "3"}},
        {"sn", {0xFE, 0xFF}, 2, 1, {"-2", "<cleared>"}},
        {"Sm", {0xFE, 0xFF, 0xFF, 0xFE}, 2, 2, {"65534", "65534"}},
        {"iI", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2, 2, {"-1", "4294967295"}},
        {"NM", {0x80, 0, 0, 0, 0x80, 0, 0, 0}, 2, 2, {"-2147483648", "2147483648"}},
        {"f", {0x00, 0x00, 0xC0, 0x3F}, 1, 1, {"1.5"}},
        {"d", {0, 0, 0, 0, 0, 0, 0, 0xC0}, 1, 1, {"-2"}},
        {"b8B8", {0x81, 0x05}, 2, 2, {"'10000001'", "'00000101'"}},
        {"b3", {0x05}, 1, 1, {"'101'"}},
        {"h3H*", {0xA1, 0xB2, 0x3C}, 2, 2, {"'1a2'", "'3c'"}},
        {"H*", {0xA1, 0xB2}, 1, 1, {"'a1b2'"}},
        {"a4C", {1, 2}, 2, 1, {"<cleared>", "1"}}, // too short: slot passed over, nothing used
        {"C3", {1, 2}, 3, 2, {"1", "2", "<cleared>"}}, // runs past the data: stops there
        {"u{utf16le}4", {'h', 0, 'i', 0}, 1, 1, {"'hi'"}},
        {"U{utf16le}*", {'h', 0, ' ', 0, ' ', 0}, 1, 1, {"'h'"}},
        {"u{utf8}*", {'c', 'a', 'f', 0xC3, 0xA9}, 1, 1, {"'caf\xe9'"}},
        {"C0C", {7, 8}, 1, 1, {"7"}},            // a zero count uses no slot
        {"CCC", {7}, 3, 1, {"7", "<cleared>", "<cleared>"}}, // data used up: the rest untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        Decoded d = Decode(c.format, D(c.bytes), c.slot_count);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.filled, c.filled);
        std::vector<std::string> want = c.slots;
        // The expected text holds a zero byte, at which a plain literal in the table would be cut
        // off, so it is marked there and assembled here.
        for (std::string &w : want)
            if (w == "<4 bytes>")
                w = std::string("'hi ") + '\0' + "'";
        EXPECT_EQ(d.slots, want);
    }
}

// A u or U field longer than what remains must not read past the data; it is passed over
// as the text letters' fields are.
TEST_F(BinaryCodecTest, UnicodeFieldLongerThanTheDataIsPassedOver) {
    // Three bytes remain and the fields ask for 8 or 100. The position does not move, so C reads
    // the first byte, 'a', as 97 into the second slot.
    for (const char *format : {"u8C", "U{utf16le}8C", "u{utf8}100C"}) {
        SCOPED_TRACE(format);
        Decoded d = Decode(format, D({'a', 'b', 'c'}), 2);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.filled, 1u);
        EXPECT_EQ(d.slots, (std::vector<std::string>{"<cleared>", "97"}));
    }
}

TEST_F(BinaryCodecTest, DecodeErrors) {
    // Values stored before the error still count. "CC" with one slot fills it and fails with 45 at
    // the second letter; "C3" with two slots fills both and fails with 47 inside the repeat.
    struct Case {
        const char *format;
        uint32_t slot_count;
        uint32_t code;
        uint32_t filled;
    } cases[] = {
        {"CC", 1, 45, 1},
        {"C3", 2, 47, 2},
        {"Cq", 2, 46, 1},
        {"u{nonsense}", 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        Decoded d = Decode(c.format, D({1, 2, 3, 4}), c.slot_count);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.filled, c.filled);
    }
    Decoded none = Decode("C", nullptr, 1);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.code, 47u);
}

TEST_F(BinaryCodecTest, RoundTripThroughBothDirections) {
    // The values lean on each letter's range: 65000 needs m to be unsigned, -5 needs c to be
    // signed, and 0.25 is exact in binary. "name" is padded to six bytes by A6 and loses the
    // padding when read.
    std::vector<QKValueRef> params = {S("name"), N(-5), N(65000), N(123456789), N(0.25), S("1011"), S("beef")};
    QKExecutionContext context;
    QKDataRef data;
    ASSERT_TRUE(QKBinaryEncode(context, F("A6cmNdB4H4"), params.data(), uint32_t(params.size()), data));
    owned.push_back(data);
    Decoded d = Decode("A6cmNdB4H4", data, 7);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.filled, 7u);
    EXPECT_EQ(d.slots, (std::vector<std::string>{"'name'", "-5", "65000", "123456789", "0.25", "'1011'", "'beef'"}));
}

} // namespace
