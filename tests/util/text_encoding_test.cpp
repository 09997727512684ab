/*
 * Checks how language names, charsets and single code units map to encoding codes, and how bytes
 * are converted to and from UTF-16 for a code. Codes 17 and 18, UTF-16 and UTF-8, are handled by
 * the library itself; the others tested go through a converter installed for the whole process.
 * ConverterScope swaps that converter for one test, either for none or for a fake. The fake logs
 * its calls in s_calls, which shows the order of a measuring pass followed by a converting pass.
 */
#include "util/text_encoding.h"

#include "util_test_support.h"

#include <cstring>

namespace {

// The caller owns the returned reference; the tests hand it to a QKTestRef.
QKNameRef MakeName(const char *text) {
    QKNameRef name = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text, uint32_t(strlen(text)), name));
    return name;
}

// The units are copied as they lie in memory, so the expected bytes are in the host's byte order.
std::vector<uint8_t> Utf16Bytes(const std::u16string &units) {
    std::vector<uint8_t> bytes(units.size() * 2);
    memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// Installs a converter for the scope and puts the previous one back.
class ConverterScope {
public:
    // The previous converter is read in the initialiser list, which runs before the body installs
    // the new one. A null converter is a valid argument and leaves none installed.
    explicit ConverterScope(const QKTextEncodingConverter *converter) : m_previous(QKTextEncodingGetConverter()) {
        QKTextEncodingSetConverter(converter);
    }
    ~ConverterScope() { QKTextEncodingSetConverter(m_previous); }

private:
    const QKTextEncodingConverter *m_previous;
};

// A stand-in for the system's converter: byte b <-> unit 0x400 + b, every call recorded.
struct FakeCall {
    uint32_t code;
    // True when the output pointer was null, that is, when the call only asked for the size.
    bool measuring;
    uint32_t capacity;
};
std::vector<FakeCall> s_calls;
// Shared by both fakes and by all tests, so a test that changes it must set it back to 0. It must
// not exceed the input count, or the subtraction would wrap.
uint32_t s_short_by = 0; // units (or bytes) the converting pass leaves out

// With no output it returns the size needed. If the result does not fit, it returns 0 and writes
// nothing, with no partial output.
uint32_t FakeToUtf16(const char *bytes, uint32_t count, char16_t *units, uint32_t capacity, uint32_t code) {
    s_calls.push_back({code, units == nullptr, capacity});
    if (units == nullptr)
        return count;
    uint32_t n = count - s_short_by;
    if (n > capacity)
        return 0;
    // The cast to uint8_t matters where char is signed: byte 0xC6 must become 0x4C6, not a value
    // below 0x400.
    for (uint32_t i = 0; i < n; i++)
        units[i] = char16_t(0x400 + uint8_t(bytes[i]));
    return n;
}

// The inverse of FakeToUtf16, with count in units and capacity in bytes. It is only meaningful for
// units 0x400 to 0x4FF; others lose their high bits.
uint32_t FakeFromUtf16(const char16_t *units, uint32_t count, char *bytes, uint32_t capacity, uint32_t code) {
    s_calls.push_back({code, bytes == nullptr, capacity});
    if (bytes == nullptr)
        return count;
    uint32_t n = count - s_short_by;
    if (n > capacity)
        return 0;
    for (uint32_t i = 0; i < n; i++)
        bytes[i] = char(units[i] - 0x400);
    return n;
}

const QKTextEncodingConverter kFake = {.toUtf16 = FakeToUtf16, .fromUtf16 = FakeFromUtf16};

TEST(TextEncoding, NamesMapToCodesCaselessly) {
    // An unknown name gives 0, the same code as "ansi", so a caller cannot tell the two apart.
    // "utf-8" with the hyphen counts as unknown, and so do "*", the empty name and null.
    struct Case {
        const char *name;
        uint32_t code;
    } cases[] = {
        {"English", 0},   {"UTF8", 18},     {"klingon", 0},  {"ansi", 0},        {"SIMPLECHINESE", 13},
        {"simplechinese", 13}, {"Russian", 7}, {"japanese", 2}, {"w", 17},       {"Unicode", 17},
        {"lithuanian", 16}, {"vietnamese", 15}, {"roman", 1}, {"*", 0},          {"", 0},
        {"utf-8", 0},     {"chinese", 3},   {"korean", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKTestRef<QKName> name(MakeName(c.name));
        EXPECT_EQ(QKTextEncodingFromName(name), c.code);
    }
    EXPECT_EQ(QKTextEncodingFromName(nullptr), 0u);
}

TEST(TextEncoding, EveryCodeHasTheNameOfItsFirstRow) {
    struct Case {
        uint32_t code;
        const char *name;
    } cases[] = {
        {0, "ansi"}, {1, "roman"}, {2, "japanese"}, {5, "arabic"}, {13, "simpleChinese"},
        {15, "vietnamese"}, {16, "lithuanian"}, {17, "unicode"}, {18, "utf8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The name is not released here, unlike those from MakeName.
        QKNameRef name = QKTextEncodingName(c.code);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(name), c.name, kQKStringOptionExact));
    }
    // Codes 0-18 each appear in the table, and their names lead back to them.
    for (uint32_t code = 0; code <= 18; code++) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(QKNameIsEmpty(QKTextEncodingName(code)));
        EXPECT_EQ(QKTextEncodingFromName(QKTextEncodingName(code)), code);
    }
    // A code past the end gives an empty name and not null.
    EXPECT_TRUE(QKNameIsEmpty(QKTextEncodingName(19)));
}

TEST(TextEncoding, CharsetsAndCodes) {
    // Several charsets share a code, so the way back is not exact: 178, 179 and 180 all give 5,
    // but 5 gives 178. Charsets without a row, such as 238, give 0.
    struct Case {
        uint32_t charset;
        uint32_t code;
    } from[] = {{0, 0}, {1, 0}, {128, 2}, {136, 3}, {178, 5}, {179, 5}, {180, 5}, {177, 6},
                {181, 6}, {161, 12}, {129, 4}, {222, 14}, {204, 7}, {134, 13}, {238, 0}, {2, 0}};
    for (const Case &c : from) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(QKTextEncodingFromCharset(c.charset), c.code);
    }
    // The first row of a code gives its charset; codes without a row give 0.
    Case to[] = {{0, 0}, {128, 2}, {178, 5}, {177, 6}, {161, 12}, {204, 7}, {134, 13}, {0, 8}, {0, 17}, {0, 18}};
    for (const Case &c : to) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(QKTextEncodingToCharset(c.code), c.charset);
    }
}

TEST(TextEncoding, EncodingOfAUnit) {
    // The units stand on both sides of each range's edges, where an error of one would show.
    // Anything outside the listed ranges gives 2, as 0x250 does just after 0x24F.
    struct Case {
        char16_t unit;
        uint32_t code;
    } cases[] = {
        {u'A', 0},      {0xFF, 0},      {0x100, 12},    {0x24F, 12},    {0x250, 2},     {0x36F, 2},
        {0x370, 12},    {0x3FF, 12},    {0x400, 7},     {0x4FF, 7},     {0x500, 2},     {0x58F, 2},
        {0x590, 6},     {0x5FF, 6},     {0x600, 5},     {0x6FF, 5},     {0x700, 2},     {0xE00, 14},
        {0xE7F, 14},    {0xE80, 2},     {0x1F00, 12},   {0x1FFF, 12},   {0x3042, 2},    {0xABFF, 2},
        {0xAC00, 4},    {0xD7A3, 4},    {0xD7A4, 2},    {0xFFFF, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.unit));
        EXPECT_EQ(QKTextEncodingOfChar(c.unit), c.code);
    }
}

TEST(TextEncoding, Utf8GoesThroughTheLibraryCodec) {
    // With no converter installed, a result here can only come from the library's own codec.
    ConverterScope none(nullptr);
    const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // A é € U+1F600
    const std::u16string units = u"A\u00E9\u20AC\U0001F600";
    // A null output asks for the size. The text takes 1 + 2 + 3 + 4 = 10 bytes in UTF-8 and 1 + 1
    // + 1 + 2 = 5 units in UTF-16, since the last character needs a surrogate pair.
    EXPECT_EQ(QKTextDecodeToUtf16(utf8.data(), uint32_t(utf8.size()), nullptr, 0, 18), units.size());
    EXPECT_EQ(QKTextEncodeFromUtf16(units.data(), uint32_t(units.size()), nullptr, 0, 18), utf8.size());

    QKTestRef<QKData> in(QKTestMakeData(utf8));
    QKTestRef<QKData> wide, back;
    ASSERT_TRUE(QKDataConvertToUtf16(in, 18, wide.out()));
    EXPECT_EQ(QKTestDataBytes(wide), Utf16Bytes(units));
    ASSERT_TRUE(QKDataConvertFromUtf16(wide, 18, back.out()));
    EXPECT_EQ(QKTestDataBytes(back), std::vector<uint8_t>(utf8.begin(), utf8.end()));
}

TEST(TextEncoding, Utf16IsCopied) {
    ConverterScope none(nullptr);
    const std::u16string units = u"\u0416x\u3042";
    std::vector<uint8_t> bytes = Utf16Bytes(units);
    bytes.push_back(0x41); // an odd trailing byte is no unit
    QKTestRef<QKData> in(QKTestMakeData(bytes));
    QKTestRef<QKData> wide, back;
    // The input has 7 bytes; both directions keep the 6 that make three units and drop the last.
    ASSERT_TRUE(QKDataConvertToUtf16(in, 17, wide.out()));
    EXPECT_EQ(QKTestDataBytes(wide), Utf16Bytes(units));
    ASSERT_TRUE(QKDataConvertFromUtf16(in, 17, back.out()));
    EXPECT_EQ(QKTestDataBytes(back), Utf16Bytes(units));

    // A short output holds what fits.
    char16_t one[1] = {};
    EXPECT_EQ(QKTextDecodeToUtf16(reinterpret_cast<const char *>(bytes.data()), 6, one, 1, 17), 1u);
    EXPECT_EQ(one[0], u'\u0416');
    // Capacity is in bytes on this side. Three bytes hold one whole unit, so 2 is returned and
    // half a unit is not written.
    char three[3] = {};
    EXPECT_EQ(QKTextEncodeFromUtf16(units.data(), 3, three, 3, 17), 2u);
}

TEST(TextEncoding, WithoutAConverterMultiByteTextConvertsToNothing) {
    ConverterScope none(nullptr);
    const char bytes[] = "\xC6\xE8";
    const char16_t units[] = u"\u0416";
    char16_t out16[4] = {};
    char out8[4] = {};
    for (uint32_t code : {0u, 1u, 2u, 7u, 15u}) {
        SCOPED_TRACE(code);
        // Measuring gives 0 too, so a caller that allocates by the measured size gets an empty
        // result.
        EXPECT_EQ(QKTextDecodeToUtf16(bytes, 2, nullptr, 0, code), 0u);
        EXPECT_EQ(QKTextDecodeToUtf16(bytes, 2, out16, 4, code), 0u);
        EXPECT_EQ(QKTextEncodeFromUtf16(units, 1, out8, 4, code), 0u);
    }
    QKTestRef<QKData> in(QKTestMakeData(std::string(bytes, 2)));
    QKTestRef<QKData> out;
    // A missing converter is not reported as a failure: the call succeeds and yields data of
    // length 0.
    ASSERT_TRUE(QKDataConvertToUtf16(in, 7, out.out()));
    EXPECT_EQ(QKDataGetByteCount(out), 0u);
    ASSERT_TRUE(QKDataConvertFromUtf16(in, 7, out.out()));
    EXPECT_EQ(QKDataGetByteCount(out), 0u);
}

TEST(TextEncoding, DataConversionMeasuresThenConvertsThroughTheConverter) {
    ConverterScope fake(&kFake);
    s_calls.clear();
    s_short_by = 0;
    QKTestRef<QKData> in(QKTestMakeData(std::vector<uint8_t>{0x10, 0x30, 0x4F}));
    QKTestRef<QKData> wide, back;
    ASSERT_TRUE(QKDataConvertToUtf16(in, 7, wide.out()));
    EXPECT_EQ(QKTestDataBytes(wide), Utf16Bytes(u"\u0410\u0430\u044F"));
    ASSERT_TRUE(QKDataConvertFromUtf16(wide, 7, back.out()));
    EXPECT_EQ(QKTestDataBytes(back), QKTestDataBytes(in));

    // Two conversions, each measured and then carried out, make four calls.
    ASSERT_EQ(s_calls.size(), 4u);
    for (const FakeCall &call : s_calls)
        EXPECT_EQ(call.code, 7u);
    EXPECT_TRUE(s_calls[0].measuring);
    EXPECT_FALSE(s_calls[1].measuring);
    EXPECT_EQ(s_calls[1].capacity, 3u); // units
    EXPECT_TRUE(s_calls[2].measuring);
    EXPECT_FALSE(s_calls[3].measuring);
    EXPECT_EQ(s_calls[3].capacity, 3u); // bytes

    // UTF-8 and UTF-16 never reach the converter.
    s_calls.clear();
    // Wide is reused for results that are not looked at; only the absence of converter calls
    // matters.
    ASSERT_TRUE(QKDataConvertToUtf16(in, 18, wide.out()));
    ASSERT_TRUE(QKDataConvertFromUtf16(in, 17, wide.out()));
    EXPECT_TRUE(s_calls.empty());

    // A conversion that writes less than it measured gives only what it wrote.
    s_short_by = 1;
    // The measuring pass says 3 units but only 2 are written, so the data must be 4 bytes long,
    // without a leftover third unit.
    ASSERT_TRUE(QKDataConvertToUtf16(in, 2, wide.out()));
    EXPECT_EQ(QKTestDataBytes(wide), Utf16Bytes(u"\u0410\u0430"));
    s_short_by = 0;
}

TEST(TextEncoding, LanguagesConvertThroughTheirCodes) {
    ConverterScope fake(&kFake);
    s_calls.clear();
    // The name is needed only to find the code, and its reference is dropped when the lambda
    // returns.
    auto convert = [](QKDataRef in, const char *language, bool to_utf16, QKTestRef<QKData> &r_out) {
        QKTestRef<QKName> name(MakeName(language));
        uint32_t code = QKTextEncodingFromName(name);
        return to_utf16 ? QKDataConvertToUtf16(in, code, r_out.out()) : QKDataConvertFromUtf16(in, code, r_out.out());
    };
    QKTestRef<QKData> in(QKTestMakeData(std::vector<uint8_t>{0x16, 0x3E}));
    QKTestRef<QKData> wide, back;
    ASSERT_TRUE(convert(in, "Russian", true, wide));
    EXPECT_EQ(QKTestDataBytes(wide), Utf16Bytes(u"\u0416\u043E"));
    ASSERT_TRUE(convert(wide, "Russian", false, back));
    EXPECT_EQ(QKTestDataBytes(back), QKTestDataBytes(in));
    ASSERT_FALSE(s_calls.empty());
    EXPECT_EQ(s_calls.back().code, 7u);

    // An unknown language is the ANSI encoding; "utf8" takes the library's codec.
    ASSERT_TRUE(convert(in, "klingon", true, wide));
    // Code 0 still goes through the converter, so the fallback is visible as a recorded call.
    EXPECT_EQ(s_calls.back().code, 0u);
    QKTestRef<QKData> euro(QKTestMakeData(std::string("\xE2\x82\xAC")));
    ASSERT_TRUE(convert(euro, "UTF8", true, wide));
    EXPECT_EQ(QKTestDataBytes(wide), Utf16Bytes(u"\u20AC"));
    ASSERT_TRUE(convert(wide, "UTF8", false, back));
    EXPECT_EQ(QKTestDataBytes(back), QKTestDataBytes(euro));
}

} // namespace
