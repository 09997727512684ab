// The native character set: its tables in both directions and its case tables, checked
// byte by byte and unit by unit against ICU's windows-1252 converter, and the UTF-8 codec
// over plain buffers.
#include "string_test_support.h"

#include "foundation/string_internal.h"
#include "foundation/unicode/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstring>
#include <string>

namespace {

// ICU's windows-1252 converter without fallbacks: a character it has no byte for is an
// error, not a substitute.
class ICUWindows1252 {
public:
    ICUWindows1252() {
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open("windows-1252", &status);
        if (U_FAILURE(status))
            return;
        ucnv_setFallback(m_converter, false);
        ucnv_setFromUCallBack(m_converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        m_ready = U_SUCCESS(status);
    }
    ~ICUWindows1252() { ucnv_close(m_converter); }
    ICUWindows1252(const ICUWindows1252 &) = delete;
    ICUWindows1252 &operator=(const ICUWindows1252 &) = delete;

    bool ready() const { return m_ready; }

    // The one UTF-16 unit of a byte; false when the converter has none.
    bool ToUnit(uint8_t byte, char16_t &r_unit) {
        UErrorCode status = U_ZERO_ERROR;
        UChar units[4];
        char b = static_cast<char>(byte);
        int32_t n = ucnv_toUChars(m_converter, units, 4, &b, 1, &status);
        if (U_FAILURE(status) || n != 1)
            return false;
        r_unit = units[0];
        return true;
    }

    // The one byte of a unit; false when the converter has none.
    bool ToByte(char16_t unit, uint8_t &r_byte) {
        UErrorCode status = U_ZERO_ERROR;
        char bytes[4];
        UChar u = unit;
        int32_t n = ucnv_fromUChars(m_converter, bytes, 4, &u, 1, &status);
        if (U_FAILURE(status) || n != 1)
            return false;
        r_byte = static_cast<uint8_t>(bytes[0]);
        return true;
    }

private:
    UConverter *m_converter = nullptr;
    bool m_ready = false;
};

// ICU gives the five bytes that Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) the C1 controls of the same value, as the native tables do: every byte has one
// unit and every such unit one byte.
TEST(NativeCharset, BytesToUnitsAgreeWithICU) {
    ICUWindows1252 icu;
    ASSERT_TRUE(icu.ready()) << "ICU has no windows-1252 converter";
    char all[256];
    for (int b = 0; b < 256; b++)
        all[b] = static_cast<char>(b);
    char16_t run[256] = {};
    EXPECT_EQ(256u, QKNativeCharsToUnicode(all, 256, run));
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        char16_t want = 0;
        ASSERT_TRUE(icu.ToUnit(uint8_t(b), want));
        EXPECT_EQ(want, QKNativeCharToUnicode(char(b)));
        EXPECT_EQ(want, kQKNativeToUnicodeTable[b]);
        EXPECT_EQ(want, run[b]);
        EXPECT_EQ(uint32_t(want), QKUnicodeWindows1252HighToCodepoint(uint8_t(b)));
    }
}

// Runs of every length and start, ASCII blocks broken by a high byte at each place: the
// widening gives each byte its own unit, no more and no fewer.
TEST(NativeCharset, MixedRunsWidenByteForByte) {
    char text[40];
    for (int i = 0; i < 40; i++)
        text[i] = static_cast<char>('a' + i % 26);
    for (int high : {-1, 0, 7, 8, 15, 23, 39}) {
        char bytes[40];
        std::memcpy(bytes, text, sizeof bytes);
        if (high >= 0)
            bytes[high] = static_cast<char>(0x80 + high % 32 * 4);
        for (uint32_t start = 0; start < 9; start++)
            for (uint32_t count = 0; start + count <= 40; count++) {
                char16_t units[41];
                units[count] = u'#';
                ASSERT_EQ(count, QKNativeCharsToUnicode(bytes + start, count, units));
                for (uint32_t k = 0; k < count; k++)
                    ASSERT_EQ(QKNativeCharToUnicode(bytes[start + k]), units[k])
                        << "high " << high << " start " << start << " count " << count << " at " << k;
                ASSERT_EQ(u'#', units[count]) << "count " << count;
            }
    }
}

// Every unit of the Basic Multilingual Plane, surrogates aside: the engine finds a byte
// exactly where ICU does, and the same byte.
TEST(NativeCharset, UnitsToBytesAgreeWithICU) {
    ICUWindows1252 icu;
    ASSERT_TRUE(icu.ready()) << "ICU has no windows-1252 converter";
    uint32_t mapped = 0;
    for (uint32_t u = 0; u <= 0xFFFF; u++) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << u);
        char16_t unit = char16_t(u);
        uint8_t want = 0;
        bool icu_has = icu.ToByte(unit, want);
        char got = 0;
        ASSERT_EQ(icu_has, QKUnicodeCharToNative(unit, got));
        EXPECT_EQ(icu_has ? char(want) : '?', QKUnicodeCharToNativeLossy(unit));
        char bytes[1] = {};
        uint32_t count = 0;
        EXPECT_EQ(icu_has, QKUnicodeCharsToNative(&unit, 1, bytes, count, '#'));
        EXPECT_EQ(icu_has ? char(want) : '#', bytes[0]);
        // The Unicode tables' lookup answers the code points placed in 0x80-0x9F only,
        // and not the five that stand for themselves.
        uint8_t high = 0;
        bool placed = icu_has && want >= 0x80 && want <= 0x9F && u != want;
        ASSERT_EQ(placed, QKUnicodeCodepointToWindows1252(u, high));
        if (icu_has) {
            EXPECT_EQ(char(want), got);
            if (placed) {
                EXPECT_EQ(want, high);
            }
            mapped++;
        }
    }
    EXPECT_EQ(256u, mapped);
}

// The case tables are the simple case mappings of the characters, where the mapped
// character has a byte too (the micro sign's capital, say, has none).
TEST(NativeCharset, CaseTablesFollowTheSimpleCaseMappings) {
    ICUWindows1252 icu;
    ASSERT_TRUE(icu.ready()) << "ICU has no windows-1252 converter";
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
        char16_t unit = 0;
        ASSERT_TRUE(icu.ToUnit(uint8_t(b), unit));
        uint8_t lower = uint8_t(b), upper = uint8_t(b);
        icu.ToByte(char16_t(u_tolower(unit)), lower);
        icu.ToByte(char16_t(u_toupper(unit)), upper);
        EXPECT_EQ(lower, kQKNativeLowercaseTable[b]);
        EXPECT_EQ(upper, kQKNativeUppercaseTable[b]);
    }
}

TEST(StringStorage, NativeTableRoundTripsAndCaseTables) {
    for (int b = 0; b < 256; b++) {
        char16_t u = QKNativeCharToUnicode(static_cast<char>(b));
        char back = 0;
        ASSERT_TRUE(QKUnicodeCharToNative(u, back)) << b;
        EXPECT_EQ(static_cast<char>(b), back) << b;
        EXPECT_EQ(static_cast<uint32_t>(u), QKUnicodeWindows1252HighToCodepoint(static_cast<uint8_t>(b)));
    }
    char b = 0;
    EXPECT_FALSE(QKUnicodeCharToNative(0x0080, b));
    EXPECT_FALSE(QKUnicodeCharToNative(0x0100, b));
    EXPECT_EQ('?', QKUnicodeCharToNativeLossy(0x4E2D));
    struct Case {
        uint8_t upper, lower;
    } pairs[] = {{'A', 'a'}, {0xC0, 0xE0}, {0xDE, 0xFE}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    for (const Case &c : pairs) {
        EXPECT_EQ(c.lower, kQKNativeLowercaseTable[c.upper]);
        EXPECT_EQ(c.upper, kQKNativeUppercaseTable[c.lower]);
    }
    for (uint8_t same : {uint8_t(0xD7), uint8_t(0xF7), uint8_t(0xB5), uint8_t(0xDF), uint8_t('1')}) {
        EXPECT_EQ(same, kQKNativeLowercaseTable[same]);
        EXPECT_EQ(same, kQKNativeUppercaseTable[same]);
    }
}

TEST(StringStorage, UTF8CodecWithBoundedOutput) {
    char16_t out[4] = {};
    // "a" then a pair that would not fit in three units' room after "ab".
    const char *text = "ab\xF0\x9F\x98\x80";
    EXPECT_EQ(8u, QKUTF8Decode(text, 6, nullptr, 0));
    EXPECT_EQ(4u, QKUTF8Decode(text, 6, out, 6)); // stops before the pair
    EXPECT_EQ(u'a', out[0]);
    EXPECT_EQ(u'b', out[1]);
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'z'};
    EXPECT_EQ(1u + 4 + 3 + 1, QKUTF8EncodeChars(units, 5, nullptr, 0));
    char bytes[16] = {};
    EXPECT_EQ(9u, QKUTF8EncodeChars(units, 5, bytes, sizeof bytes));
    EXPECT_EQ("61 F0 9F 98 80 ED A0 80 7A", Hex(bytes, 9));
    EXPECT_EQ(1u, QKUTF8EncodeChars(units, 5, bytes, 4)); // the pair does not fit
    EXPECT_EQ(5u, QKUTF8Encode(bytes, units, 6, 16));     // byte size: three units
}

} // namespace
