// Pattern matching of the Strings module: the byte wildcard matcher against a table made
// with Python's fnmatch.fnmatchcase, the filters, matchText, matchChunk and replaceText.
#include "exec/exec_test_support.h"
#include "exec/strings.h"

#include <cstring>

namespace {

// Runs either filter over text split into lines and shows the result as native text. "(none)"
// stands for a null result, which a failed filter gives, as against "" when nothing matched.
class StringsMatchTest : public ExecTest {
protected:
    std::string filter(const char16_t *text, const char16_t *pattern, bool without, bool regex = false) {
        Held<QKString> t(MakeString(text)), p(MakeString(pattern)), out;
        if (regex)
            QKStringsExecFilterRegex(ctx, t.get(), p.get(), without, true, out.out());
        else
            QKStringsExecFilterWildcard(ctx, t.get(), p.get(), without, true, out.out());
        return out.get() != nullptr ? Native(out.get()) : "(none)";
    }
    QKExecutionContext ctx;
};

// Row i is pattern i over every text; '1' where fnmatch.fnmatchcase(text, pattern).
TEST_F(StringsMatchTest, ByteWildcardsAgreeWithFnmatch) {
    const char *patterns[] = {"*",  "a*", "*a",  "a?c", "[!a]*", "[a-c]x", "*[0-9]", "a**b",   "[!]",
                              "[",  "a[", "[]]", "?",   "",      "ab*cd*", "*.txt", "[A-Z]*", "x[!b-d]y"};
    const char *texts[] = {"",  "a", "abc", "bx", "ab",     "a1",    "aab", "azb", "[",
                           "a[", "]", "b",   "abXcdY", "f.txt", "Zed", "xay", "xby", "a*b"};
    const char *expected = "111111111111111111011011110100100001010000000000000000001000000000000000000100001011011110"
                           "000100000000000000000001000000000000000010110000000001000000000000000000000000001000000000"
                           "000000000100000000000000000010000000010000001011000000100000000000000000000000000000100000"
                           "000000000000010000000000000000001000000000000000000100";
    // This index runs through the whole table without being reset, so the position is pattern
    // times 18 plus text. "a*" (1) against "abc" (2) reads position 20, a '1'. Adding or moving a
    // pattern or text means making the table again.
    size_t k = 0;
    for (const char *p : patterns)
        for (const char *t : texts) {
            bool want = expected[k++] == '1';
            // Lengths are passed explicitly. A "[" without its closing bracket, as in "[!]" or
            // "a[", stands for itself, as it does in fnmatch.
            EXPECT_EQ(QKStringsMatchNativeWildcard(p, uint32_t(std::strlen(p)), t, uint32_t(std::strlen(t)), false),
                      want)
                << "pattern " << p << " text " << t;
        }
    // The last argument turns on caseless matching, the one difference between these two calls.
    EXPECT_TRUE(QKStringsMatchNativeWildcard("A*", 2, "abc", 3, true));
    EXPECT_FALSE(QKStringsMatchNativeWildcard("A*", 2, "abc", 3, false));
}

TEST_F(StringsMatchTest, Filters) {
    // The third argument chooses between keeping the lines that match and keeping those that do
    // not, so this call and the next divide the four lines between them.
    EXPECT_EQ(filter(u"apple\nbanana\navocado\ncherry", u"[!a]*", false), "banana\ncherry");
    EXPECT_EQ(filter(u"apple\nbanana\navocado\ncherry", u"[!a]*", true), "apple\navocado");
    EXPECT_EQ(filter(u"x\ny\n", u"*", false), "x\ny\n"); // the piece after the last delimiter too
    EXPECT_EQ(filter(u"x\ny", u"z", false), "");
    EXPECT_EQ(filter(u"\u00e9t\u00e9\nhiver", u"?t?", false), "\xe9t\xe9"); // the value library's matcher
    EXPECT_EQ(filter(u"one1\ntwo\nthree3", u"[0-9]$", false, true), "one1\nthree3");
    // A pattern that does not compile gives no result and error 301, unlike the empty result of a
    // pattern that matches nothing.
    EXPECT_EQ(filter(u"x", u"(", false, true), "(none)");
    EXPECT_EQ(QKTestLastExecutionError(), 301u);
}

TEST_F(StringsMatchTest, MatchTextAndChunk) {
    Held<QKString> text(MakeString(u"abc")), pattern(MakeString(u"(b)(x)?")), bad(MakeString(u"("));
    // There are three slots for two groups. A slot whose group took no part and a slot beyond the
    // last group both receive an empty string, not null.
    QKStringRef captures[3] = {};
    bool matched = false;
    QKStringsEvalMatchText(ctx, text.get(), pattern.get(), 3, captures, matched);
    EXPECT_TRUE(matched);
    EXPECT_EQ(Native(captures[0]), "b");
    EXPECT_EQ(Native(captures[1]), ""); // the group took no part
    EXPECT_EQ(Native(captures[2]), "");
    // Every slot holds a reference for the caller to release. This is done before the next call
    // writes over the pointers.
    for (QKStringRef &c : captures)
        QKValueRelease(c);
    QKStringsEvalMatchChunk(ctx, text.get(), pattern.get(), 3, captures, matched);
    EXPECT_TRUE(matched);
    // matchChunk fills the slots in pairs with the first and last character of a group, counted
    // from 1. "b" is the second character of "abc", so both are 2.
    EXPECT_EQ(Native(captures[0]), "2");
    EXPECT_EQ(Native(captures[1]), "2");
    EXPECT_EQ(Native(captures[2]), ""); // odd slot
    for (QKStringRef &c : captures)
        QKValueRelease(c);
    QKStringsEvalMatchText(ctx, text.get(), bad.get(), 1, captures, matched);
    EXPECT_EQ(QKTestLastExecutionError(), 301u);
    EXPECT_EQ(captures[0], nullptr);
}

TEST_F(StringsMatchTest, ReplaceText) {
    // An empty match replaces nothing, so "x*" leaves "aaa" alone. "^a" changes just the first
    // letter: the anchor does not match again where the search goes on after a replacement.
    struct {
        const char16_t *text, *pattern, *replacement, *expected;
    } const cases[] = {
        {u"aaa", u"x*", u"-", u"aaa"},   {u"banana", u"an", u"_", u"b__a"}, {u"aaa", u"^a", u"b", u"baa"},
        {u"a1b22", u"[0-9]+", u"#", u"a#b#"}, {u"", u"a", u"b", u""},
    };
    for (const auto &c : cases) {
        Held<QKString> text(MakeString(c.text)), pattern(MakeString(c.pattern)), replacement(MakeString(c.replacement)),
            out;
        QKStringsEvalReplaceText(ctx, text.get(), pattern.get(), replacement.get(), out.out());
        EXPECT_EQ(Units(out.get()), c.expected) << Native(pattern.get());
    }
    Held<QKString> text(MakeString(u"a")), bad(MakeString(u"[")), out;
    QKStringsEvalReplaceText(ctx, text.get(), bad.get(), text.get(), out.out());
    // A bad pattern is error 501 here, while the filter and the match functions report 301.
    EXPECT_EQ(QKTestLastExecutionError(), 501u);
}

} // namespace
