// The Arrays module over a real context: split and combine with their delimiters and
// order, union and intersect plain and recursive, and the array tests.
#include "exec/arrays.h"

#include "exec_test_support.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ArraysTest : public ExecTest {
protected:
    void TearDown() override {
        for (QKValueRef v : held)
            QKValueRelease(v);
    }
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
            EXPECT_TRUE(QKArrayStoreValue(array, false, key, e.second));
            QKValueRelease(key);
        }
        return Hold(array);
    }
    // Combined by key text with "=" and ";", as a readable form of an array.
    std::string Show(QKValueRef value) {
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
    EXPECT_EQ(Show(Hold(a)), "a=1;b=2;c=");
    QKArraysExecSplit(ctx, S("x,y,z"), S(","), nullptr, a);
    EXPECT_EQ(Show(Hold(a)), "1=x;2=y;3=z");

    struct Case {
        QKStringRef delimiter, key_delimiter;
    } bad[] = {{S(""), nullptr}, {S(","), S("")}};
    for (const Case &c : bad) {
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
    QKArraysExecCombine(ctx, A(entries), S("\n"), nullptr, text);
    EXPECT_EQ(Native(Hold(text)), "v1\nv10\nv2\nv3\nv4\nv5\nv6\nv7\nv8\nv9");
    QKStringRef row = ctx.rowDelimiter;
    ctx.rowDelimiter = S("|");
    QKArraysExecCombineByRow(ctx, A({{"2", S("b")}, {"1", S("a")}}), text);
    EXPECT_EQ(Native(Hold(text)), "a|b");
    ctx.rowDelimiter = row;
}

TEST_F(ArraysTest, SetsAndKeys) {
    QKArrayRef set = nullptr;
    QKArraysExecSplitAsSet(ctx, S("b,a,b,c"), S(","), set);
    Hold(set);
    EXPECT_EQ(Show(set), "a=true;b=true;c=true");
    QKStringRef text = nullptr;
    QKArraysExecCombineAsSet(ctx, set, S(","), text);
    std::string joined = Native(Hold(text));
    EXPECT_EQ(joined.size(), 5u);
    QKArraysEvalKeys(ctx, set, text);
    std::string keys = Native(Hold(text));
    std::replace(keys.begin(), keys.end(), '\n', ',');
    EXPECT_EQ(keys, joined); // both in storage order
    QKArraysExecSplitAsSet(ctx, S("a"), S(""), set);
    EXPECT_EQ(QKTestLastExecutionError(), 23u);
}

TEST_F(ArraysTest, UnionAndIntersect) {
    QKValueRef five = S("5");
    QKArrayRef a = A({{"x", S("1")}, {"n", A({{"p", S("1")}})}});
    QKArrayRef b = A({{"x", S("9")}, {"y", S("2")}, {"n", A({{"q", S("2")}})}});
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
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    EXPECT_EQ(Show(inner), "p=1;q=2");
    QKArraysExecUnion(ctx, a, b, r);
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    EXPECT_EQ(Show(inner), "p=1");
    QKArraysExecIntersectRecursive(ctx, a, b, r);
    ASSERT_TRUE(QKArrayFetchValue(static_cast<QKArrayRef>(Hold(r)), false, n, inner));
    EXPECT_EQ(Show(inner), "");
    EXPECT_EQ(Show(a), "n=;x=1"); // operands are never changed
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

TEST_F(ArraysTest, ArrayTests) {
    bool r = true;
    QKArraysEvalIsAnArray(ctx, kQKEmptyArray, r);
    EXPECT_FALSE(r);
    QKArraysEvalIsNotAnArray(ctx, kQKEmptyArray, r);
    EXPECT_TRUE(r);
    QKArrayRef a = A({{"Key", S("1")}});
    QKArraysEvalIsAnArray(ctx, a, r);
    EXPECT_TRUE(r);
    QKNameRef lower = Hold(Name("key"));
    QKArraysEvalIsAmongTheKeysOf(ctx, lower, a, r);
    EXPECT_TRUE(r);
    ctx.caseSensitive = true;
    QKArraysEvalIsAmongTheKeysOf(ctx, lower, a, r);
    EXPECT_FALSE(r);
    QKArraysEvalIsNotAmongTheKeysOf(ctx, lower, a, r);
    EXPECT_TRUE(r);
}

} // namespace
