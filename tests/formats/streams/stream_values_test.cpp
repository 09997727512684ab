/*
 * Checks the binary encoding of values in both directions: one kind byte, then whatever payload
 * that kind needs. Values built by small helpers go through QKStreamWriteValue and are compared as
 * hex, and hand-written or written bytes go through QKStreamReadValue and are compared as values.
 * The remaining tests feed the reader unknown kinds, oversized counts, deep nesting and cut-off
 * input, and give the writer a value it cannot encode. Tests share only constant data and helpers,
 * so they can run in any order.
 */
#include "formats/stream_primitives.h"

#include <functional>
#include <vector>

#include "foundation/array_index.h"
#include "stacks/stream_test_support.h"
#include "test_support.h"

namespace {

QKValueRef Integer(int32_t v) {
    QKNumberRef n = nullptr;
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and so
    // do not compile in a function that returns one.
    EXPECT_TRUE(QKNumberCreateWithInteger(v, n));
    return n;
}

QKValueRef Data(const std::string &bytes) {
    QKDataRef d = nullptr;
    EXPECT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), d));
    return d;
}

// Keys are strings even for sequences. The keys alone pick the encoding: "1", "2" is written as a
// sequence (0C) without its keys, while "a" or a lone "0" gives a map (0D) with them.
QKValueRef Array(std::vector<std::pair<std::string, QKValueRef>> pairs) {
    return ArrayOf(std::move(pairs), true);
}

std::string Written(QKValueRef value) {
    Writer w;
    EXPECT_EQ(kQKStreamOk, QKStreamWriteValue(value, w.get()));
    return w.bytes();
}

// The value is made by a function, so nothing is created until the test runs, and each call yields
// a reference for the caller to release.
struct ValueCase {
    const char *what;
    std::function<QKValueRef()> make;
    const char *hex;
};

// Integers and counts are big-endian, so -2 is FF FF FF FE, but reals are little-endian doubles:
// 0.5 is 3FE0000000000000 and ends in E0 3F. String lengths count UTF-8 bytes, not characters:
// U+00E9 has length 2 and bytes C3 A9.
const ValueCase kValueCases[] = {
    {"null", [] { return QKValueRetain(kQKNull); }, "00"},
    {"false", [] { return QKValueRetain(kQKFalse); }, "01"},
    {"true", [] { return QKValueRetain(kQKTrue); }, "02"},
    {"integer", [] { return Integer(1); }, "03 00 00 00 01"},
    {"negative", [] { return Integer(-2); }, "03 FF FF FF FE"},
    {"real", [] { return Real(0.5); }, "04 00 00 00 00 00 00 E0 3F"},
    {"empty name", [] { return QKValueRetain(kQKEmptyName); }, "05"},
    {"name", [] { return MakeName("ab"); }, "06 00 02 61 62"},
    {"empty string", [] { return QKValueRetain(kQKEmptyString); }, "07"},
    {"string", [] { return MakeString(u"\u00E9"); }, "08 00 02 C3 A9"},
    {"empty data", [] { return QKValueRetain(kQKEmptyData); }, "09"},
    {"data", [] { return Data(Bytes("00 FF")); }, "0A 00 00 00 02 00 FF"},
    {"empty array", [] { return QKValueRetain(kQKEmptyArray); }, "0B"},
    {"sequence", [] { return Array({{"1", NativeString("x")}, {"2", QKValueRetain(kQKTrue)}}); },
     "0C 00 00 00 02 08 00 01 78 02"},
    {"map", [] { return Array({{"a", Integer(7)}}); }, "0D 00 00 00 01 00 01 61 03 00 00 00 07"},
    {"index keys from 0", [] { return Array({{"0", QKValueRetain(kQKNull)}}); }, "0D 00 00 00 01 00 01 30 00"},
    {"nested", [] { return Array({{"1", Array({{"k", QKValueRetain(kQKEmptyData)}})}}); },
     "0C 00 00 00 01 0D 00 00 00 01 00 01 6B 09"},
};

TEST(StreamValues, EveryKindHasItsBytesAndReadsBack) {
    for (const ValueCase &c : kValueCases) {
        Held<QKValue> value(c.make());
        std::string bytes = Written(value.get());
        EXPECT_EQ(c.hex, Hex(bytes)) << c.what;
        Reader r(bytes);
        Held<QKValue> back;
        ASSERT_EQ(kQKStreamOk, QKStreamReadValue(back.out(), r.get())) << c.what;
        // Without this, a reader that left part of the encoding unread could still pass.
        EXPECT_TRUE(r.atEnd()) << c.what;
        EXPECT_EQ(QKValueGetTypeCode(value.get()), QKValueGetTypeCode(back.get())) << c.what;
        EXPECT_TRUE(DeepEqual(value.get(), back.get())) << c.what;
    }
}

// Compares pointers, not contents: an equal but newly made empty value would fail.
TEST(StreamValues, EmptyKindsReadAsTheSharedConstants) {
    const struct {
        const char *hex;
        QKValueRef expected;
    } cases[] = {{"00", kQKNull},      {"01", kQKFalse},          {"02", kQKTrue},         {"05", kQKEmptyName},
                 {"07", kQKEmptyString}, {"09", kQKEmptyData}, {"0B", kQKEmptyArray}};
    for (const auto &c : cases) {
        Reader r(Bytes(c.hex));
        Held<QKValue> v;
        ASSERT_EQ(kQKStreamOk, QKStreamReadValue(v.out(), r.get()));
        EXPECT_EQ(c.expected, v.get()) << c.hex;
    }
}

TEST(StreamValues, SequencesReadBackUnderTheirIndexesImmutable) {
    // Count 3, then 03 with 0000000A (integer 10), 07 (empty string) and 02 (true). The stream
    // holds no keys, so the reader numbers the elements from 1.
    Reader r(Bytes("0C 00 00 00 03 03 00 00 00 0A 07 02"));
    Held<QKValue> v;
    ASSERT_EQ(kQKStreamOk, QKStreamReadValue(v.out(), r.get()));
    ASSERT_EQ(kQKValueTypeCodeArray, QKValueGetTypeCode(v.get()));
    QKArrayRef a = static_cast<QKArrayRef>(v.get());
    EXPECT_FALSE(QKArrayIsMutable(a));
    EXPECT_EQ(3u, QKArrayGetCount(a));
    EXPECT_TRUE(QKArrayIsSequence(a));
    QKValueRef e = nullptr;
    ASSERT_TRUE(QKArrayFetchValueAtIndex(a, 1, e));
    EXPECT_EQ(10, QKNumberFetchAsInteger(static_cast<QKNumberRef>(e)));
    ASSERT_TRUE(QKArrayFetchValueAtIndex(a, 2, e));
    EXPECT_EQ(kQKEmptyString, e);
    ASSERT_TRUE(QKArrayFetchValueAtIndex(a, 3, e));
    EXPECT_EQ(kQKTrue, e);
}

TEST(StreamValues, MapKeysAreCaseSensitive) {
    Held<QKValue> map(Array({{"A", Integer(1)}, {"a", Integer(2)}}));
    std::string bytes = Written(map.get());
    Reader r(bytes);
    Held<QKValue> back;
    ASSERT_EQ(kQKStreamOk, QKStreamReadValue(back.out(), r.get()));
    EXPECT_EQ(2u, QKArrayGetCount(static_cast<QKArrayRef>(back.get())));
    EXPECT_TRUE(DeepEqual(map.get(), back.get()));
}

TEST(StreamValues, UnknownKindsFail) {
    // 14 is the first value after the map kind, 13 (0D). 0x80 and 0xFF are negative where char is
    // signed, so they also cover a kind byte with its top bit set.
    for (int kind : {14, 15, 0x80, 0xFF}) {
        Reader r(std::string(1, char(kind)));
        QKValueRef v = nullptr;
        EXPECT_EQ(kQKStreamError, QKStreamReadValue(v, r.get())) << kind;
        EXPECT_EQ(nullptr, v);
    }
}

// Counts and byte counts that the stream cannot hold fail before the reader allocates or
// reads on: the position stays just after the count.
TEST(StreamValues, CountsBeyondTheStreamFail) {
    // An array's count is checked against the least its elements could take. A sequence element
    // needs one byte, so 3 cannot fit in the 2 left. A map pair needs three, two for the key
    // length and one for the value, so 2 pairs cannot fit in 4 bytes. In the last case the name's
    // length itself takes four bytes instead of two, hence position 5.
    const struct {
        const char *hex;
        uint64_t position;
    } cases[] = {
        {"0A FF FF FF FF 01 02 03", 5},
        {"0A 00 00 00 04 01 02 03", 5},
        {"0C 7F FF FF FF 02 02", 5},
        {"0C 00 00 00 03 02 02", 5},
        {"0D 00 00 00 02 00 01 61 02", 5},
        {"06 C0 00 FF FF 61", 5},
    };
    for (const auto &c : cases) {
        Reader r(Bytes(c.hex));
        QKValueRef v = nullptr;
        EXPECT_EQ(kQKStreamError, QKStreamReadValue(v, r.get())) << c.hex;
        EXPECT_EQ(nullptr, v);
        EXPECT_EQ(c.position, r.position()) << c.hex;
    }
}

// Wraps a null in depth one-element sequences, five bytes each: depth 2 gives 0C 00 00 00 01 0C 00
// 00 00 01 00.
std::string Nested(uint32_t depth) {
    std::string bytes;
    for (uint32_t i = 0; i < depth; i++)
        bytes += Bytes("0C 00 00 00 01");
    return bytes + Bytes("00");
}

TEST(StreamValues, NestingIsBounded) {
    // The limit is inclusive: exactly this many arrays around the null still read, and one more
    // fails.
    Reader ok(Nested(kQKStreamValueMaxDepth));
    Held<QKValue> v;
    EXPECT_EQ(kQKStreamOk, QKStreamReadValue(v.out(), ok.get()));
    Reader deep(Nested(kQKStreamValueMaxDepth + 1));
    QKValueRef w = nullptr;
    EXPECT_EQ(kQKStreamError, QKStreamReadValue(w, deep.get()));
    EXPECT_EQ(nullptr, w);
}

// Every proper prefix of a valid encoding fails, leaving nothing behind (ASan checks
// that the partial arrays and strings are freed).
TEST(StreamValues, EveryTruncationFails) {
    Held<QKValue> value(Array({{"name", MakeName("n")},
                               {"list", Array({{"1", Real(2.25)}, {"2", Data("xyz")}, {"3", MakeString(u"\u0100")}})},
                               {"empty", QKValueRetain(kQKEmptyArray)}}));
    std::string bytes = Written(value.get());
    // Starts at 0, the empty stream, and stops short of the full encoding, which would succeed.
    for (size_t n = 0; n < bytes.size(); n++) {
        Reader r(bytes.substr(0, n));
        QKValueRef v = nullptr;
        EXPECT_EQ(kQKStreamError, QKStreamReadValue(v, r.get())) << n;
        EXPECT_EQ(nullptr, v);
    }
}

TEST(StreamValues, ValuesWithoutAKindFailToWrite) {
    Held<QKTextList> list;
    ASSERT_TRUE(QKTextListCreateMutable(',', list.out()));
    Writer w;
    EXPECT_EQ(kQKStreamError, QKStreamWriteValue(list.get(), w.get()));
    // The failure comes before even a kind byte is written.
    EXPECT_EQ("", w.bytes());
    // Inside a sequence the elements before it stay written.
    QKArrayRef a = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(a));
    // Takes over the reference from the create call; a stays usable as a plain pointer while array
    // lives.
    Held<QKArray> array(a);
    ASSERT_TRUE(QKArrayStoreValueAtIndex(a, 1, kQKTrue));
    ASSERT_TRUE(QKArrayStoreValueAtIndex(a, 2, list.get()));
    Writer w2;
    EXPECT_EQ(kQKStreamError, QKStreamWriteValue(a, w2.get()));
    // The kind and the count of 2 go out before the elements, then 02 for true. After an error the
    // output is therefore an incomplete encoding that promises more elements than it holds.
    EXPECT_EQ("0C 00 00 00 02 02", Hex(w2.bytes()));
}

} // namespace
