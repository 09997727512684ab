/*
 * Checks the text and byte filters: Base64, URL encoding, the exchange between the native
 * character set and MacRoman, and random bytes. Small helpers wrap each filter so that a test
 * passes and receives standard strings or vectors, while QKTestRef holds the library values in
 * between. Fixed examples pin down line breaks and damaged input, and round trips over byte values
 * check that the two directions agree.
 */
#include "util/filters.h"

#include "util_test_support.h"

#include <cstring>

namespace {

std::string Base64(const std::string &text) {
    QKTestRef<QKData> in(QKTestMakeData(text));
    QKTestRef<QKString> out;
    EXPECT_TRUE(QKBase64Encode(in, out.out()));
    return QKTestNative(out);
}

// The result is built from the byte count, so decoded zero bytes are kept.
std::string Unbase64(const std::string &text) {
    QKTestRef<QKString> in(QKTestMakeString(text));
    QKTestRef<QKData> out;
    EXPECT_TRUE(QKBase64Decode(in, out.out()));
    std::vector<uint8_t> bytes = QKTestDataBytes(out);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Base64, EncodeWithLines) {
    EXPECT_EQ(Base64("abc"), "YWJj");
    EXPECT_EQ(Base64("ab"), "YWI=");
    EXPECT_EQ(Base64("a"), "YQ==");
    EXPECT_EQ(Base64(""), "");
    // A line takes 54 bytes, which become 72 characters, and a full line ends in a newline even
    // when nothing follows: 72 + 1 = 73. For 108 bytes it is 144 + 2 = 146.
    std::string b54 = Base64(std::string(54, 'x'));
    EXPECT_EQ(b54.size(), 73u);
    EXPECT_EQ(b54.back(), '\n');
    std::string b55 = Base64(std::string(55, 'x'));
    EXPECT_EQ(b55.substr(72), "\neA==");
    std::string b108 = Base64(std::string(108, 'x'));
    EXPECT_EQ(b108.size(), 146u);
    EXPECT_EQ(b108[72], '\n');
    EXPECT_EQ(b108[145], '\n');
}

TEST(Base64, Decode) {
    // Spaces and newlines are skipped, and data after the padding is ignored. An unfinished group
    // gives the whole bytes it holds: three characters give two, two give one, and a single one,
    // with only 6 bits, gives none. The explicit length of 5 keeps the zero byte inside the last
    // input.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"YWJj", "abc"},          {"YW Jj", "abc"},          {"YQ==YWJj", "a"},  {"YWI", "ab"},
        {"YQ", "a"},              {"Y", ""},                 {"", ""},           {"YW\nJj\n", "abc"},
        {"YWJj====", "abc"},      {std::string("YW\0Jj", 5), "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Unbase64(c.in), c.out) << c.in;
    std::string all;
    for (int i = 0; i < 256; i++)
        all += char(i);
    EXPECT_EQ(Unbase64(Base64(all)), all);
}

// The utf8 flag chooses the bytes behind the percent signs: the native character 0xE9 is written
// as %E9 without it and as %C3%A9 with it.
std::string Url(const std::string &text, bool encode, bool utf8 = false) {
    QKTestRef<QKString> in(QKTestMakeString(text));
    QKTestRef<QKString> out;
    EXPECT_TRUE(encode ? QKUrlEncode(in, utf8, out.out()) : QKUrlDecode(in, utf8, out.out()));
    return QKTestNative(out);
}

TEST(Url, EncodeAndDecode) {
    EXPECT_EQ(Url("a b/c", true), "a+b%2Fc");
    // A newline is written as a carriage return and line feed. Decoding folds that pair, and a
    // lone carriage return, back to one newline.
    EXPECT_EQ(Url("\n", true), "%0D%0A");
    EXPECT_EQ(Url("%0D%0A", false), "\n");
    EXPECT_EQ(Url("A-z_0.9*~", true), "A-z_0.9*%7E");
    EXPECT_EQ(Url("\xE9", true), "%E9");
    EXPECT_EQ(Url("\xE9", true, true), "%C3%A9");
    EXPECT_EQ(Url("%C3%A9", false, true), "\xE9");
    EXPECT_EQ(Url("a+b%2fc", false), "a b/c");
    // G is no hex digit and counts as 0, so the result is 0 * 16 + 1 = 1.
    EXPECT_EQ(Url("%G1", false), std::string("\x01"));
    EXPECT_EQ(Url("x%4", false), "x\x04") << "a % near the end uses what is there";
    EXPECT_EQ(Url("a\r\nb\rc", false), "a\nb\nc");
    for (int i = 1; i < 256; i++) {
        // Line ends are rewritten on the way, so these two codes are left out of the plain round
        // trip.
        if (i == 10 || i == 13)
            continue;
        std::string s(1, char(i));
        EXPECT_EQ(Url(Url(s, true), false), s) << i;
    }
}

std::vector<uint8_t> Map(const std::vector<uint8_t> &bytes, bool toMac) {
    QKTestRef<QKData> in(QKTestMakeData(bytes));
    QKTestRef<QKData> out;
    EXPECT_TRUE(toMac ? QKNativeToMacRoman(in, out.out()) : QKMacRomanToNative(in, out.out()));
    return QKTestDataBytes(out);
}

TEST(MacRoman, TablesExchangeCharacters) {
    EXPECT_EQ(Map({0xC4}, true), std::vector<uint8_t>{0x80});
    EXPECT_EQ(Map({0x80}, false), std::vector<uint8_t>{0xC4});
    EXPECT_EQ(Map({'H', 'i', 0xE9}, true), (std::vector<uint8_t>{'H', 'i', 0x8E}));
    // Every byte outside the control codes that each side keeps for itself survives a trip.
    for (int i = 0x20; i < 256; i++) {
        std::vector<uint8_t> b = {uint8_t(i)};
        EXPECT_EQ(Map(Map(b, true), false), b) << i;
        EXPECT_EQ(Map(Map(b, false), true), b) << i;
    }
}

TEST(Filters, RandomBytesComeFromTheSystem) {
    QKTestRef<QKData> random1, random2;
    ASSERT_TRUE(QKRandomBytes(64, random1.out()));
    ASSERT_TRUE(QKRandomBytes(64, random2.out()));
    EXPECT_EQ(QKDataGetByteCount(random1), 64u);
    // Two honest draws of 64 bytes agree with a chance of 1 in 2 to the power 512, so equal
    // results mean the bytes are not random.
    EXPECT_FALSE(QKDataIsEqualTo(random1, random2));
    QKTestRef<QKData> none;
    // A request for zero bytes succeeds and gives an empty data value.
    ASSERT_TRUE(QKRandomBytes(0, none.out()));
    EXPECT_EQ(QKDataGetByteCount(none), 0u);
}

} // namespace
