// The Arrays module over a real context: split and combine with their delimiters and
// order, by column, union and intersect plain and recursive, the array tests, extents,
// transpose and matrix products, and the encodings of arrays.
#include "exec/arrays.h"

#include "exec_test_support.h"
#include "formats/stream_primitives.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the array operations on one execution context and compares their results as readable text.
// Values a test creates or receives are mostly handed to a list that TearDown releases, so they
// can be used inline in expressions and tables. Arrays are built from key and value pairs and
// shown through the combine operation itself; its sorted keys make the expected texts independent
// of storage order. That makes the combine tests the base on which the other tests rest. Failures
// are checked through the result, the context's status and the last error code, which tests reset
// between rounds.
class ArraysTest : public ExecTest {
protected:
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
    // Takes over the caller's reference and returns the same pointer. A value passed here must not
    // be released by the test as well, and an output variable must be held or released before the
    // next call overwrites it.
    template <typename T> T Hold(T v) {
        held.push_back(v);
        return v;
    }
    QKStringRef S(const char *text) { return Hold(Str(text)); }
    QKArrayRef A(std::vector<std::pair<const char *, QKValueRef>> entries) {
        QKArrayRef array = nullptr;
        EXPECT_TRUE(QKArrayCreateMutable(array));
        for (auto &e : entries) {
            QKNameRef key = Name(e.first);
            // The false makes keys caseless: storing "B" after "b" replaces the value and adds no
            // entry. Only the key is released here; the values passed in belong to the caller,
            // usually through S().
            EXPECT_TRUE(QKArrayStoreValue(array, false, key, e.second));
            QKValueRelease(key);
        }
        return Hold(array);
    }
    // Combined by key text with "=" and ";", as a readable form of an array.
    std::string Show(QKValueRef value) {
        // The answers keep the kinds apart: "none" for null, "text:" for an empty string, "" for
        // an empty array. A value that is not an array is cast to a string unchecked, so a bare
        // number must not be passed.
        if (value == nullptr)
            return "none";
        if (QKValueGetTypeCode(value) != kQKValueTypeCodeArray)
            return "text:" + Native(static_cast<QKStringRef>(value));
        QKStringRef text = nullptr;
        QKArraysExecCombine(ctx, static_cast<QKArrayRef>(value), S(";"), S("="), text);
        std::string out = text == nullptr ? "fails" : Native(text);
        QKValueRelease(text);
        return out;
    }
    QKExecutionContext ctx;
    std::vector<QKValueRef> held;
};

TEST_F(ArraysTest, SplitAndCombine) {
    QKArrayRef a = nullptr;
    QKArraysExecSplit(ctx, S("a:1,b:2,c"), S(","), S(":"), a);
    // The piece "c" has no key delimiter, so it becomes a key with an empty value.
    EXPECT_EQ(Show(Hold(a)), "a=1;b=2;c=");
    QKArraysExecSplit(ctx, S("x,y,z"), S(","), nullptr, a);
    // Without a key delimiter the pieces are numbered from 1.
    EXPECT_EQ(Show(Hold(a)), "1=x;2=y;3=z");

    struct Case {
        QKStringRef delimiter, key_delimiter;
    } bad[] = {{S(""), nullptr}, {S(","), S("")}};
    // An empty delimiter is refused in either position. The array from the last good split is
    // still in the variable, so the null check shows that a failure resets it.
    for (const Case &c : bad) {
        // Errors and status are cleared in each round, so that what is checked comes from this
        // call and not from the one before.
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        QKArraysExecSplit(ctx, S("a,b"), c.delimiter, c.key_delimiter, a);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(QKTestLastExecutionError(), 23u);
    }
    ctx.status = kQKExecutionStatusNormal;

    // Keys 1 to 10 sort as text: 10 comes right after 1.
    std::vector<std::pair<const char *, QKValueRef>> entries;
    static const char *keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    static const char *values[] = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"};
    for (int i = 0; i < 10; i++)
        entries.push_back({keys[i], S(values[i])});
    QKStringRef text = nullptr;
    // With a null key delimiter only the values are joined; the keys still decide the order.
    QKArraysExecCombine(ctx, A(entries), S("\n"), nullptr, text);
    EXPECT_EQ(Native(Hold(text)), "v1\nv10\nv2\nv3\nv4\nv5\nv6\nv7\nv8\nv9");
    // The context's own delimiter is put back at the end. The context outlives TearDown, which
    // releases the held replacement, and would otherwise be left pointing to it.
    QKStringRef row = ctx.rowDelimiter;
    ctx.rowDelimiter = S("|");
    QKArraysExecCombineByRow(ctx, A({{"2", S("b")}, {"1", S("a")}}), text);
    EXPECT_EQ(Native(Hold(text)), "a|b");
    ctx.rowDelimiter = row;
}

// Combine orders keys by code point, whatever their storage: native bytes by the character
// they stand for (the euro sign, byte 0x80, after e-acute), a character beyond the basic
// plane after U+FF01 although its first UTF-16 unit is smaller, keys that look alike as
// numbers apart, a key before its extensions, and keys alike in their first several
// characters told apart further on.
TEST_F(ArraysTest, CombineOrdersKeysByCodePoint) {
    // The rows stand in the expected order, so a row's index is its rank. Just one of the two
    // pointers is set in each row. In the key made of e-acute and 1 the literal is split in two,
    // because the hex escape would otherwise take the 1 as another digit. Byte 0x9F stands for
    // U+0178 and so belongs after e-acute, though its byte is smaller.
    struct Key {
        const char *native;    // Windows-1252 bytes, or
        const char16_t *wide;  // UTF-16 units
    } keys[] = {
        {"", nullptr},          {"01", nullptr},        {"1", nullptr},
        {"1 ", nullptr},        {"1.0", nullptr},       {"10", nullptr},
        {"2", nullptr},         {"A", nullptr},         {"Ab", nullptr},
        {"a", nullptr},         {"aB", nullptr},        {"abcdef", nullptr},
        {"abcdefa", nullptr},   {"abcdefgh1", nullptr}, {"abcdefgh2", nullptr},
        {nullptr, u"abcdefgh\U0001F600"},               {"abcdeg", nullptr},
        {"\xA0", nullptr},      {"\xE9", nullptr},      {"\xE9" "1", nullptr},
        {nullptr, u"\u00E9\u2603"},                     {"\x9F", nullptr},
        {"\x80", nullptr},      {nullptr, u"\u2603"},   {nullptr, u"\uFF01"},
        {nullptr, u"\U0001F600"},
    };
    const uint32_t n = sizeof(keys) / sizeof(keys[0]);
    QKArrayRef array = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(array));
    Hold(array);
    std::string expected;
    for (uint32_t i = 0; i < n; i++) {
        // Stored in a scrambled order, each valued by its place in the table.
        uint32_t k = (i * 7) % n;
        QKNameRef name = nullptr;
        if (keys[k].native != nullptr)
            ASSERT_TRUE(QKNameCreateWithNativeChars(keys[k].native, uint32_t(std::strlen(keys[k].native)), name));
        else
            ASSERT_TRUE(QKNameCreateWithChars(keys[k].wide, uint32_t(std::char_traits<char16_t>::length(keys[k].wide)),
                                              name));
        // Stored with case-sensitive keys; otherwise "A" and "a" would share one entry.
        ASSERT_TRUE(QKArrayStoreValue(array, true, name, S(std::to_string(k).c_str())));
        QKValueRelease(name);
        // Since each value is its row number, the right order reads simply 0,1,2 and so on up to
        // 25.
        expected += (i == 0 ? "" : ",") + std::to_string(i);
    }
    // Shows that no two keys were merged and no row was missed, before the order is judged.
    ASSERT_EQ(QKArrayGetCount(array), n);
    QKStringRef text = nullptr;
    QKArraysExecCombine(ctx, array, S(","), nullptr, text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Native(Hold(text)), expected);

    // A caseless array keeps the first spelling of a key; combine orders that spelling
    // exactly (capitals first), not caselessly.
    QKArrayRef caseless = A({{"b", S("1")}, {"a", S("2")}, {"B", S("3")}, {"C", S("4")}});
    // "B" found the entry of "b" and replaced 1 by 3, but the key kept its first spelling.
    EXPECT_EQ(Show(caseless), "C=4;a=2;b=3");
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

// Over many keys of mixed shapes and both storage forms, combine gives the order of the
// exact string compare.
TEST_F(ArraysTest, CombineOrderMatchesTheExactCompare) {
    // The high bytes stand for characters whose order differs from that of the bytes: 0x80 is
    // U+20AC and 0x9F is U+0178, both above 0xE9.
    static const char native_pool[] = {'0', '1', 'a', 'A', '.', ' ', '\x80', '\xE9', '\xA0', '\x9F'};
    // 0xE9 and 0x20AC can also come from the native pool, so the same character turns up in both
    // storage forms. The last two units are surrogates, which may end up alone or as a pair.
    static const char16_t wide_pool[] = {u'0', u'1', u'a', 0xE9, 0x20AC, 0xFF01, 0xDC00, 0xD83D};
    QKArrayRef array = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(array));
    Hold(array);
    // A fixed seed gives the same keys in each run, so a failure can be repeated. The
    // multiplication wraps modulo 2^32, and the upper half is used because the low bits of such a
    // generator repeat quickly.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    for (int i = 0; i < 3000; i++) {
        // Lengths run from 0 to 9. A wide key can reach 18 units, when each of nine units is a
        // high surrogate with a low one added.
        uint32_t length = next(10);
        QKNameRef name = nullptr;
        if (next(2) == 0) {
            std::string bytes;
            for (uint32_t j = 0; j < length; j++)
                bytes += native_pool[next(sizeof(native_pool))];
            ASSERT_TRUE(QKNameCreateWithNativeChars(bytes.data(), uint32_t(bytes.size()), name));
        } else {
            std::u16string units;
            for (uint32_t j = 0; j < length; j++) {
                char16_t u = wide_pool[next(sizeof(wide_pool) / sizeof(wide_pool[0]))];
                units += u;
                if (u == 0xD83D && next(4) != 0)
                    units += char16_t(0xDE00); // mostly a pair, sometimes a lone high surrogate
            }
            ASSERT_TRUE(QKNameCreateWithChars(units.data(), uint32_t(units.size()), name));
        }
        // A key drawn again replaces the earlier value, so the array ends up with fewer than 3000
        // elements.
        ASSERT_TRUE(QKArrayStoreValue(array, true, name, S(std::to_string(i).c_str())));
        QKValueRelease(name);
    }
    // Keys and values are borrowed from the array, which is held and not changed while they are in
    // use.
    std::vector<std::pair<QKNameRef, QKValueRef>> elements;
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value;
    while (QKArrayIterate(array, position, key, value))
        elements.push_back({key, value});
    // Guards against a weak sample: short keys repeat often, and too few distinct ones would prove
    // little.
    ASSERT_GT(elements.size(), 1000u);
    // The keys are all distinct under the exact compare, so just one sorted order is possible and
    // the texts can be compared whole.
    std::sort(elements.begin(), elements.end(), [](const auto &a, const auto &b) {
        return QKStringCompareTo(QKNameGetString(a.first), QKNameGetString(b.first), kQKStringOptionExact) < 0;
    });
    std::string expected;
    for (size_t i = 0; i < elements.size(); i++)
        expected += (i == 0 ? "" : ",") + Native(static_cast<QKStringRef>(elements[i].second));
    QKStringRef text = nullptr;
    QKArraysExecCombine(ctx, array, S(","), nullptr, text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Native(Hold(text)), expected);
}

TEST_F(ArraysTest, SetsAndKeys) {
    QKArrayRef set = nullptr;
    QKArraysExecSplitAsSet(ctx, S("b,a,b,c"), S(","), set);
    Hold(set);
    // The second "b" adds nothing; each distinct piece becomes a key with the value true.
    EXPECT_EQ(Show(set), "a=true;b=true;c=true");
    QKStringRef text = nullptr;
    QKArraysExecCombineAsSet(ctx, set, S(","), text);
    std::string joined = Native(Hold(text));
    // Three one-letter keys and two commas. Only the length is checked, because this form promises
    // no sorted order.
    EXPECT_EQ(joined.size(), 5u);
    QKArraysEvalKeys(ctx, set, text);
    std::string keys = Native(Hold(text));
    // The keys come one to a line, so the line ends are turned into commas before the comparison.
    std::replace(keys.begin(), keys.end(), '\n', ',');
    EXPECT_EQ(keys, joined); // both in storage order
    QKArraysExecSplitAsSet(ctx, S("a"), S(""), set);
    EXPECT_EQ(QKTestLastExecutionError(), 23u);
}

TEST_F(ArraysTest, UnionAndIntersect) {
    QKValueRef five = S("5");
    QKArrayRef a = A({{"x", S("1")}, {"n", A({{"p", S("1")}})}});
    QKArrayRef b = A({{"x", S("9")}, {"y", S("2")}, {"n", A({{"q", S("2")}})}});
    // Union keeps the target's value for a shared key, so x stays 1 and not 9, and it ignores an
    // operand that is no array. Intersect with such an operand, or with the empty array, gives
    // empty text ("text:"), while two arrays without a common key give an empty array ("").
    struct Case {
        void (*operation)(QKExecutionContext &, QKValueRef, QKValueRef, QKValueRef &);
        QKValueRef target, source;
        const char *result;
    } cases[] = {
        {QKArraysExecUnion, a, b, "n=;x=1;y=2"},
        {QKArraysExecUnion, a, five, "n=;x=1"},
        {QKArraysExecUnion, five, a, "n=;x=1"},
        {QKArraysExecIntersect, a, b, "n=;x=1"},
        {QKArraysExecIntersect, a, kQKEmptyArray, "text:"},
        {QKArraysExecIntersect, five, a, "text:"},
        {QKArraysExecIntersect, A({{"x", S("1")}}), A({{"y", S("1")}}), ""},
    };
    for (const Case &c : cases) {
        QKValueRef r = nullptr;
        c.operation(ctx, c.target, c.source, r);
        EXPECT_EQ(Show(Hold(r)), c.result);
    }
    // Nested arrays show as empty text above; look inside for the recursive forms.
    QKValueRef r = nullptr, inner = nullptr;
    QKNameRef n = Hold(Name("n"));
    QKArraysExecUnionRecursive(ctx, a, b, r);
    // The inner array is borrowed from the result, so the result is held first to keep it alive
    // while it is shown.
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    EXPECT_EQ(Show(inner), "p=1;q=2");
    // Plain union treats the nested array as one value: the target's is kept whole and q is not
    // merged in.
    QKArraysExecUnion(ctx, a, b, r);
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    EXPECT_EQ(Show(inner), "p=1");
    // One level down the same rules hold: a source array replaces a target that is none.
    QKArraysExecUnionRecursive(ctx, A({{"n", S("1")}}), A({{"n", A({{"q", S("2")}})}}), r);
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    EXPECT_EQ(Show(inner), "q=2");
    QKArraysExecIntersectRecursive(ctx, a, b, r);
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    // The key n is in both operands and so stays, but p and q have nothing in common, which leaves
    // an empty array under it.
    EXPECT_EQ(Show(inner), "");
    EXPECT_EQ(Show(a), "n=;x=1"); // operands are never changed
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(ArraysTest, ArrayTests) {
    // Starts as true, the opposite of the first expected answer, so the check fails if the call
    // does not write its result.
    bool r = true;
    QKArraysEvalIsAnArray(ctx, kQKEmptyArray, r);
    // The empty array does not count as an array here; it takes at least one element.
    EXPECT_FALSE(r);
    QKArraysEvalIsNotAnArray(ctx, kQKEmptyArray, r);
    EXPECT_TRUE(r);
    QKArrayRef a = A({{"Key", S("1")}});
    QKArraysEvalIsAnArray(ctx, a, r);
    EXPECT_TRUE(r);
    QKNameRef lower = Hold(Name("key"));
    QKArraysEvalIsAmongTheKeysOf(ctx, lower, a, r);
    // "key" finds "Key" because the context ignores case until told otherwise below.
    EXPECT_TRUE(r);
    ctx.caseSensitive = true;
    QKArraysEvalIsAmongTheKeysOf(ctx, lower, a, r);
    EXPECT_FALSE(r);
    QKArraysEvalIsNotAmongTheKeysOf(ctx, lower, a, r);
    EXPECT_TRUE(r);
}

// Columns: split and combine are inverses for rectangular text; short rows pad.
TEST_F(ArraysTest, ByColumn) {
    QKStringRef column = ctx.columnDelimiter, row = ctx.rowDelimiter; // owned by the context
    ctx.columnDelimiter = S(",");
    ctx.rowDelimiter = S(";");
    // The columns of a split, joined with "|".
    auto columns = [&](const char *text) {
        QKArrayRef a = nullptr;
        QKArraysExecSplitByColumn(ctx, S(text), a);
        if (a == nullptr)
            return std::string("fails");
        Hold(a);
        std::string out;
        QKValueRef cells = nullptr;
        // Fetches columns 1, 2, 3 until one is missing. The count put in front would show a key
        // that this walk does not reach.
        for (int32_t i = 1; QKArrayFetchValueAtIndex(a, i, cells); i++)
            out += (i > 1 ? "|" : "") + Native(static_cast<QKStringRef>(cells));
        return std::to_string(QKArrayGetCount(a)) + ":" + out;
    };
    // Row 1 is a,b and row 2 is c,d,e. Column 3 starts in row 2, so it gets an empty cell for row
    // 1 and reads ";e".
    EXPECT_EQ(columns("a,b;c,d,e"), "3:a;c|b;d|;e"); // the third column first met in row 2
    EXPECT_EQ(columns("a,b,c;d"), "3:a;d|b;|c;");    // row 2 reaches only the first
    EXPECT_EQ(columns("a,b;c,d;"), "2:a;c|b;d");     // no row after the last delimiter
    EXPECT_EQ(columns(""), "0:");

    // In the second case the columns have 2, 1 and 3 cells, so there are three rows: "a,b,x", then
    // "c,,y", then ",,z", with empty cells where a column has run out. Unusable keys give empty
    // text, not null.
    struct Case {
        std::vector<std::pair<const char *, QKValueRef>> columns;
        const char *text;
    } cases[] = {
        {{{"1", S("a;c")}, {"2", S("b;d")}}, "a,b;c,d"},
        {{{"2", S("a;c")}, {"3", S("b")}, {"4", S("x;y;z")}}, "a,b,x;c,,y;,,z"}, // from the smallest key
        {{{"1", S("a")}, {"3", S("b")}}, ""},                                 // a gap
        {{{"1", S("a")}, {"x", S("b")}}, ""},                                 // not a number
        {{{"0", S("a")}, {"1", S("b")}}, ""},                                 // not positive
        {{{"-1", S("a")}}, ""},
        {{{"1.5", S("a")}}, ""},
        {{{"1", S("a;")}, {"2", S("")}}, "a,"},                                // no row of used-up columns
    };
    for (const Case &c : cases) {
        QKStringRef text = nullptr;
        QKArraysExecCombineByColumn(ctx, A(c.columns), text);
        EXPECT_EQ(Native(Hold(text)), c.text);
    }
    // An empty column delimiter is refused just like the empty delimiters of the plain split.
    ctx.columnDelimiter = S("");
    EXPECT_EQ(columns("a"), "fails");
    EXPECT_EQ(QKTestLastExecutionError(), 23u);
    ctx.columnDelimiter = column;
    ctx.rowDelimiter = row;
}

TEST_F(ArraysTest, Extents) {
    // The answer has one line for each dimension, with its smallest and largest index. For 1,1 and
    // 3,-2 and 2,5 the first numbers span 1 to 3 and the second -2 to 5. Keys that cannot be read
    // as a grid give empty text.
    struct Case {
        std::vector<std::pair<const char *, QKValueRef>> cells;
        const char *extents;
    } cases[] = {
        {{{"1,1", S("")}, {"3,-2", S("")}, {"2,5", S("")}}, "1,3\n-2,5"},
        {{{"4", S("")}, {"7", S("")}}, "4,7"},
        {{{"1,1", S("")}, {"1", S("")}}, ""},   // dimensions differ
        {{{"1,x", S("")}}, ""},                  // not a list of integers
        {{{"1.5,1", S("")}}, ""},
        {{}, ""},
    };
    for (const Case &c : cases) {
        QKStringRef text = nullptr;
        QKArraysEvalExtents(ctx, A(c.cells), text);
        EXPECT_EQ(Native(Hold(text)), c.extents);
    }
}

TEST_F(ArraysTest, TransposeAndMultiply) {
    // A 2x3 matrix from (1,1): its transpose is 3x2 with the same bases.
    QKArrayRef m = A({{"1,1", S("a")}, {"1,2", S("b")}, {"1,3", S("c")},
                      {"2,1", S("d")}, {"2,2", S("e")}, {"2,3", S("f")}});
    QKArrayRef t = nullptr;
    QKArraysEvalTransposeMatrix(ctx, m, t);
    // The cell at 2,1 moves to 1,2, so d now comes right after a.
    EXPECT_EQ(Show(Hold(t)), "1,1=a;1,2=d;2,1=b;2,2=e;3,1=c;3,2=f");
    QKStringRef extents = nullptr;
    QKArraysEvalExtents(ctx, t, extents);
    EXPECT_EQ(Native(Hold(extents)), "1,3\n1,2");

    // In the second array "02,1" names the same cell as "2,1". Its four elements would fill a 2x2
    // matrix by count, yet 2,2 is missing, so counting alone is not enough. The last two have one
    // dimension and no elements.
    for (QKArrayRef bad : {A({{"1,1", S("a")}, {"1,2", S("b")}, {"2,1", S("c")}}), // a cell missing
                           A({{"1,1", S("a")}, {"1,2", S("b")}, {"2,1", S("c")}, {"02,1", S("d")}}),
                           A({{"1", S("a")}}), A({})}) {
        QKTestClearExecutionErrors();
        QKArraysEvalTransposeMatrix(ctx, bad, t);
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(QKTestLastExecutionError(), 601u);
    }

    // [1 2; 3 4] x [5; 6] = [17; 39], from (0,0).
    QKArrayRef a = A({{"0,0", S("1")}, {"0,1", S("2")}, {"1,0", S("3")}, {"1,1", S("4")}});
    QKArrayRef b = A({{"0,0", S("5")}, {"1,0", S("6")}});
    QKArrayRef p = nullptr;
    QKArraysEvalMatrixMultiply(ctx, a, b, p);
    // The cells are 1*5 + 2*6 = 17 and 3*5 + 4*6 = 39. The result keeps the base 0 of its
    // operands.
    EXPECT_EQ(Show(Hold(p)), "0,0=17;1,0=39");
    QKValueRef cell = nullptr;
    ASSERT_TRUE(QKArrayFetchValue(p, false, Hold(Name("1,0")), cell));
    // The operands are strings, but the products are stored as numbers.
    EXPECT_EQ(QKValueGetTypeCode(cell), kQKValueTypeCodeNumber);
    // Two empty operands give the empty array; a single empty one is an error, as the table below
    // shows.
    QKArraysEvalMatrixMultiply(ctx, kQKEmptyArray, kQKEmptyArray, p);
    EXPECT_EQ(Hold(p), kQKEmptyArray);

    QKArrayRef one_based = A({{"1,1", S("5")}, {"2,1", S("6")}});
    // The columns of the left operand must match the rows of the right one in number and in first
    // index. The operand a has columns 0 to 1, so rows 1 to 2 are refused although there are two
    // of them; b times a fails because one column meets two rows.
    for (auto operands : std::vector<std::pair<QKArrayRef, QKArrayRef>>{
             {a, one_based},                                     // bases differ, sizes fit
             {b, a},                                             // 2x1 by 2x2
             {a, kQKEmptyArray},                                 // one empty
             {a, A({{"0,0", S("x")}, {"1,0", S("6")}})},         // not a number
             {a, A({{"0,0", S("5")}})}}) {                       // 1x1 does not fit
        // The code is the same in each round, so without clearing, an error from an earlier round
        // could pass for this one.
        QKTestClearExecutionErrors();
        QKArraysEvalMatrixMultiply(ctx, operands.first, operands.second, p);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(QKTestLastExecutionError(), 305u);
    }
}

TEST_F(ArraysTest, EncodeAndDecode) {
    QKArrayRef inner = A({{"k", S("v")}});
    QKNumberRef number = nullptr;
    ASSERT_TRUE(QKNumberCreateWithReal(1.5, number));
    // Mixes a string, a real number, an empty key and a nested array, so that each has to survive
    // the round trip.
    QKArrayRef a = A({{"text", S("abc")}, {"n", Hold(number)}, {"", S("empty key")}, {"nested", inner}});
    // The version decides the format, seen in the first byte: 6 for 7.0 or when none is given, 5
    // for the older versions 2.4 and 6.5.1.
    struct Case {
        const char *version;
        uint8_t marker;
    } cases[] = {{nullptr, 6}, {"7.0", 6}, {"2.4", 5}, {"6.5.1", 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version == nullptr ? "none" : c.version);
        QKDataRef data = nullptr;
        QKArraysEvalArrayEncode(ctx, a, c.version == nullptr ? nullptr : S(c.version), data);
        ASSERT_NE(Hold(data), nullptr);
        EXPECT_EQ(QKDataGetBytePtr(data)[0], c.marker);
        QKArrayRef back = nullptr;
        QKArraysEvalArrayDecode(ctx, data, back);
        ASSERT_NE(Hold(back), nullptr);
        // This compares by text, where a nested array looks empty, so the nested one is fetched
        // and checked by itself below.
        EXPECT_EQ(Show(back), Show(a));
        QKValueRef value = nullptr;
        ASSERT_TRUE(QKArrayFetchValue(back, false, Hold(Name("nested")), value));
        EXPECT_EQ(Show(value), "k=v");
    }
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);

    QKDataRef data = nullptr;
    // 2.3.9 lies just below the accepted 2.4 and 7.0.1 just above the accepted 7.0. The last one
    // has a major number too large for 32 bits.
    for (const char *bad : {"7.0.1", "2.3.9", "8", "99999999999.0"}) {
        QKTestClearExecutionErrors();
        QKArraysEvalArrayEncode(ctx, a, S(bad), data);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(QKTestLastExecutionError(), 632u) << bad;
    }

    // The byte 2 alone is the empty array; damaged data fails without an error entry.
    QKTestClearExecutionErrors();
    QKArrayRef back = nullptr;
    const uint8_t two = 2;
    QKDataRef empty = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(&two, 1, empty));
    QKArraysEvalArrayDecode(ctx, Hold(empty), back);
    EXPECT_EQ(Hold(back), kQKEmptyArray);
    // Among these are no data at all and a format byte with nothing after it.
    static const std::vector<uint8_t> damaged[] = {
        {}, {5}, {5, 0, 0, 0, 1, 2, 0, 0, 0, 9, 'k', 0, 0, 0, 0, 99}, {6}, {6, 8}, {6, 99}};
    for (const std::vector<uint8_t> &bytes : damaged) {
        // Set back to normal in each round, so that the error status seen afterwards was set by
        // this decode.
        ctx.status = kQKExecutionStatusNormal;
        QKDataRef d = nullptr;
        ASSERT_TRUE(QKDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), d));
        QKArraysEvalArrayDecode(ctx, Hold(d), back);
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    }
    // Covers all the rounds together: each one set the status, and none added to the error list.
    EXPECT_EQ(QKTestExecutionErrors(), "");
    ctx.status = kQKExecutionStatusNormal;
}

} // namespace
