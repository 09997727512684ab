// The typed array form byte for byte: tags, element lengths, empty keys, numbers as
// doubles, empty nested arrays as empty texts, the arrays-only writer, measures that match
// what is written, and reads of damaged or deeply nested input.
#include "objects/array_stream.h"

#include "stacks/stream_test_support.h"

#include <cstring>
#include <vector>

namespace {

class ArrayStream : public testing::Test {
protected:
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
    template <typename T> T Hold(T v) {
        held.push_back(v);
        return v;
    }
    QKArrayRef A(std::vector<std::pair<const char *, QKValueRef>> entries) {
        QKArrayRef array = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(array));
        for (auto &e : entries) {
            QKNameRef key = nullptr;
            EXPECT_TRUE(QKNameCreateWithNativeChars(e.first, uint32_t(strlen(e.first)), key));
            EXPECT_TRUE(QKArrayStoreValue(array, true, key, e.second));
            QKValueRelease(key);
        }
        return Hold(array);
    }
    QKValueRef S(const char *text) {
        QKStringRef s = nullptr;
        EXPECT_TRUE(QKStringCreateWithNativeChars(text, uint32_t(strlen(text)), s));
        return Hold(s);
    }
    QKValueRef N(double d) {
        QKNumberRef n = nullptr;
        EXPECT_TRUE(QKNumberCreateWithReal(d, n));
        return Hold(n);
    }
    // An empty nested array measures one byte more than it is written as.
    std::string Write(QKArrayRef array, bool arrays_only, uint32_t measured_extra = 0) {
        Writer file;
        {
            QKObjectOutputStream out(file.get());
            EXPECT_EQ(0u, QKArrayWrite(array, arrays_only, out));
            EXPECT_EQ(0u, out.flush());
        }
        std::string bytes = file.bytes();
        EXPECT_EQ(bytes.size() + measured_extra, QKArrayMeasure(array, arrays_only));
        return bytes;
    }
    uint32_t Read(const std::string &bytes, QKArrayRef &r_array) {
        r_array = A({});
        Reader file(bytes);
        QKObjectInputStream in(file.get(), uint32_t(bytes.size()), false);
        return QKArrayRead(r_array, in);
    }
    std::vector<QKValueRef> held;
};

TEST_F(ArrayStream, ElementsByteForByte) {
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, QKValueRef>> entries;
        const char *bytes;
        uint32_t measured_extra;
    } cases[] = {
        {"number", {{"k", N(1.5)}}, "00 00 00 01 03 00 00 00 0A 6B 00 3F F8 00 00 00 00 00 00 00", 0},
        {"integer as double", {{"k", N(2)}}, "00 00 00 01 03 00 00 00 0A 6B 00 40 00 00 00 00 00 00 00 00", 0},
        {"empty key", {{"", S("ab")}}, "00 00 00 01 02 00 00 00 07 00 00 00 00 02 61 62 00", 0},
        {"null", {{"k", kQKNull}}, "00 00 00 01 01 00 00 00 02 6B 00 00", 0},
        {"boolean", {{"k", kQKTrue}}, "00 00 00 01 02 00 00 00 0A 6B 00 00 00 00 04 74 72 75 65 00", 0},
        // Written as an empty text, measured as an array: the length is one more.
        {"empty nested array", {{"k", kQKEmptyArray}}, "00 00 00 01 02 00 00 00 07 6B 00 00 00 00 00 00", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(Write(A(c.entries), false, c.measured_extra)), c.bytes);
    }
}

TEST_F(ArrayStream, ArraysOnlyAndNesting) {
    QKArrayRef a = A({{"s", S("x")}, {"n", N(3)}, {"a", A({{"i", S("y")}})}});
    std::string bytes = Write(a, true);
    // The whole count, then only the array-valued element, then the end marker.
    EXPECT_EQ(Hex(bytes), "00 00 00 03 05 00 00 00 13 61 00 00 00 00 01 02 00 00 00 07 69 00 00 00 00 01 79 00 00");
    EXPECT_EQ(QKArrayMeasure(A({{"s", S("x")}}), true), 0u);

    QKArrayRef back = nullptr;
    ASSERT_EQ(0u, Read(Write(a, false), back));
    EXPECT_EQ(QKArrayGetCount(back), 3u);
    QKValueRef value = nullptr, inner = nullptr;
    ASSERT_TRUE(QKArrayFetchValue(back, true, QKNameMakeConstant("n"), value));
    EXPECT_EQ(QKNumberFetchAsReal(static_cast<QKNumberRef>(value)), 3.0);
    ASSERT_TRUE(QKArrayFetchValue(back, true, QKNameMakeConstant("a"), value));
    ASSERT_EQ(QKValueGetTypeCode(value), kQKValueTypeCodeArray);
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(value), true, QKNameMakeConstant("i"), inner));
    EXPECT_EQ(Native(static_cast<QKStringRef>(inner)), "y");

    // Keys are exact: A and a are two elements.
    ASSERT_EQ(0u, Read(Write(A({{"A", S("1")}, {"a", S("2")}}), false), back));
    EXPECT_EQ(QKArrayGetCount(back), 2u);
}

TEST_F(ArrayStream, DamagedInputFails) {
    QKArrayRef back = nullptr;
    const std::string tag4 = std::string("\0\0\0\1\4\0\0\0\x0a" "k\0" "\x3f\xf8\0\0\0\0\0\0\0\0", 21);
    ASSERT_EQ(0u, Read(tag4, back)); // the old number tag
    EXPECT_EQ(QKArrayGetCount(back), 1u);
    for (const std::string &bad : {std::string(), std::string("\0\0\0\1\7\0\0\0\2k\0\0", 12),   // unknown tag
                                   std::string("\0\0\0\1\2\0\0\0\7k\0\xff\xff\xff\xff", 15), // length past the end
                                   std::string("\0\0\0\1\3\0\0\0\2k\0\1\2", 13)}) {        // short double
        EXPECT_NE(0u, Read(bad, back));
    }
    // Well-formed nesting reads up to the limit and fails past it instead of recursing on.
    auto nested = [](uint32_t depth) {
        std::string bytes;
        for (uint32_t i = 0; i < depth; i++)
            bytes += std::string("\0\0\0\1\5\0\0\0\0k\0", 11);
        bytes += std::string("\0\0\0\0\0", 5);
        return bytes + std::string(depth, '\0');
    };
    EXPECT_EQ(0u, Read(nested(kQKArrayStreamMaxDepth), back));
    EXPECT_NE(0u, Read(nested(kQKArrayStreamMaxDepth + 1), back));
}

} // namespace
