/*
 * Checks the legacy byte form of arrays by writing small arrays into an in-memory stream,
 * comparing the exact bytes, and reading them back into a fresh array. The form has a four-byte
 * count, then for each element a key and the value's text, both with a length in front. Since it
 * keeps text alone, the read tests look elements up as strings. Translation of characters hangs on
 * a global flag, which the test that needs it turns on and off again. The last test covers the
 * conversion of values to text by itself.
 */
#include "formats/array_legacy.h"

#include <vector>

#include "stacks/stream_test_support.h"
#include "test_support.h"

namespace {

// Each value comes with a reference of its own: new ones as they are, shared constants such as
// kQKTrue through QKValueRetain.
QKArrayRef MutableArray(std::vector<std::pair<std::string, QKValueRef>> pairs) {
    return ArrayOf(std::move(pairs), false);
}

std::string Element(QKArrayRef a, const std::string &key) {
    Held<QKName> k(MakeName(key));
    QKValueRef v = nullptr;
    // The marker keeps a key that is not there apart from one whose value is empty, which gives
    // "".
    if (!QKArrayFetchValue(a, true, k.get(), v))
        return "<absent>";
    // The form records no types, so a number or a boolean is a string too once read, and the cast
    // below relies on that.
    EXPECT_EQ(kQKValueTypeCodeString, QKValueGetTypeCode(v));
    return Native(static_cast<QKStringRef>(v));
}

TEST(ArrayLegacy, OneElementBytes) {
    Held<QKArray> a(MutableArray({{"k", NativeString("v")}}));
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKArrayWriteLegacy(a.get(), w.get()));
    // Count 1, then key length 2 for "k" and its zero byte, then a two-byte value length of 1 for
    // "v", which has no zero after it.
    EXPECT_EQ("00 00 00 01 02 6B 00 00 01 76", Hex(w.bytes()));
}

TEST(ArrayLegacy, EmptyKeyAndEmptyValue) {
    Held<QKArray> a(MutableArray({{"", NativeString("")}}));
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKArrayWriteLegacy(a.get(), w.get()));
    // The empty key still has its zero byte, so its length is 1, while the empty value is a bare
    // length of 0.
    EXPECT_EQ("00 00 00 01 01 00 00 00", Hex(w.bytes()));
    Reader r(w.bytes());
    Held<QKArray> back(MutableArray({}));
    ASSERT_EQ(kQKStreamOk, QKArrayReadLegacy(back.get(), r.get()));
    EXPECT_EQ("", Element(back.get(), ""));
    QKNameRef key = nullptr;
    QKValueRef value = nullptr;
    uint32_t position = 0;
    ASSERT_TRUE(QKArrayIterate(back.get(), position, key, value));
    EXPECT_EQ(kQKEmptyName, key);
}

// Array elements are skipped; the other values are stored as their text.
TEST(ArrayLegacy, PlainElementsAsText) {
    Held<QKArray> a(MutableArray({{"s", NativeString("str")},
                                  {"n", Real(1.5)},
                                  {"t", QKValueRetain(kQKTrue)},
                                  {"z", QKValueRetain(kQKNull)},
                                  {"a", MutableArray({{"1", NativeString("x")}})}}));
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKArrayWriteLegacy(a.get(), w.get()));
    // Five elements went in, but the count is 4: the nested array must be left out of the count as
    // well as the body, or a reader would look for a fifth element.
    EXPECT_EQ("00 00 00 04", Hex(w.bytes().substr(0, 4)));
    Reader r(w.bytes());
    Held<QKArray> back(MutableArray({}));
    ASSERT_EQ(kQKStreamOk, QKArrayReadLegacy(back.get(), r.get()));
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(4u, QKArrayGetCount(back.get()));
    EXPECT_EQ("str", Element(back.get(), "s"));
    EXPECT_EQ("1.5", Element(back.get(), "n"));
    EXPECT_EQ("true", Element(back.get(), "t"));
    // Null is stored as empty text, so it comes back as a present, empty string.
    EXPECT_EQ("", Element(back.get(), "z"));
    EXPECT_EQ("<absent>", Element(back.get(), "a"));
}

TEST(ArrayLegacy, LongValuesTakeFourByteLengths) {
    std::string big(70000, 'q');
    Held<QKArray> a(MutableArray({{"b", NativeString(big)}}));
    Writer w;
    ASSERT_EQ(kQKStreamOk, QKArrayWriteLegacy(a.get(), w.get()));
    // 70000 does not fit in two bytes, so the count carries the bit 0x40000000 and the value
    // length is four bytes, 00 01 11 70. The key length stays one byte.
    EXPECT_EQ("40 00 00 01 02 62 00 00 01 11 70", Hex(w.bytes().substr(0, 11)));
    Reader r(w.bytes());
    Held<QKArray> back(MutableArray({}));
    ASSERT_EQ(kQKStreamOk, QKArrayReadLegacy(back.get(), r.get()));
    EXPECT_EQ(big, Element(back.get(), "b"));
    // A long name is long too: 2-byte lengths would cut it.
    QKNameRef long_name = MakeName(big);
    Held<QKArray> n(MutableArray({{"n", long_name}}));
    Writer w2;
    ASSERT_EQ(kQKStreamOk, QKArrayWriteLegacy(n.get(), w2.get()));
    EXPECT_EQ("40 00 00 01", Hex(w2.bytes().substr(0, 4)));
}

TEST(ArrayLegacy, KeysMatchExactlyAndTranslate) {
    // A, a and the Mac Roman e acute (8E), read with translation on.
    std::string bytes = Bytes("00 00 00 03 02 41 00 00 01 31 02 61 00 00 01 32 02 8E 00 00 01 8E");
    QKStreamTranslateChars = true;
    Reader r(bytes);
    Held<QKArray> back(MutableArray({}));
    ASSERT_EQ(kQKStreamOk, QKArrayReadLegacy(back.get(), r.get()));
    // The flag is global; left on, it would change what later tests read.
    QKStreamTranslateChars = false;
    EXPECT_EQ(3u, QKArrayGetCount(back.get()));
    EXPECT_EQ("1", Element(back.get(), "A"));
    EXPECT_EQ("2", Element(back.get(), "a"));
    // The key is translated, the value is read as it is.
    EXPECT_EQ("\x8E", Element(back.get(), "\xE9"));
}

TEST(ArrayLegacy, DamagedInputsFail) {
    const struct {
        const char *hex;
        uint64_t position;
        // Elements read before the damage stay in the array: in the second case "A" is complete
        // and is kept when the next key fails.
        uint32_t kept;
    } cases[] = {
        {"3F FF FF FF 02 41 00 00 00", 4, 0},         // a count the stream cannot hold
        {"00 00 00 02 02 41 00 00 01 31 05 41", 11, 1}, // the second key runs off the end
        {"00 00 00 01 02 41 00 FF FF 31", 9, 0},        // a value longer than what is left
        {"00 00 00", 3, 0},
    };
    for (const auto &c : cases) {
        Reader r(Bytes(c.hex));
        Held<QKArray> back(MutableArray({}));
        EXPECT_EQ(kQKStreamError, QKArrayReadLegacy(back.get(), r.get())) << c.hex;
        EXPECT_EQ(c.kept, QKArrayGetCount(back.get())) << c.hex;
        // The reader stops just after the length it cannot satisfy. In the second case that is 4
        // for the count, 3 for the key, 3 for the value and 1 for the bad length: 11.
        EXPECT_EQ(c.position, r.position()) << c.hex;
    }
}

TEST(ArrayLegacy, ValueText) {
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes("\xE9z", 2, data));
    const struct {
        QKValueRef value;
        std::u16string text;
    } cases[] = {
        {kQKNull, u""}, {kQKFalse, u"false"}, {kQKEmptyArray, u""}, {data, u"\u00E9z"},
    };
    for (const auto &c : cases) {
        Held<QKString> s;
        ASSERT_TRUE(QKValueCopyAsString(c.value, s.out()));
        EXPECT_EQ(c.text, Units(s.get()));
    }
    // The table holds the bare pointer, so the data can be released only after the loop.
    QKValueRelease(data);
    Held<QKValue> third(Real(1.0 / 3.0));
    Held<QKString> s;
    ASSERT_TRUE(QKValueCopyAsString(third.get(), s.out()));
    // A third is cut to six digits, while 1.5 above is stored as "1.5" without padding.
    EXPECT_EQ("0.333333", Native(s.get()));
}

} // namespace
