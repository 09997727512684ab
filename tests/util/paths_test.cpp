// Canonical paths, slash swapping and the URL scheme test.
#include "util/paths.h"

#include "test_support.h"

#include <cstring>

namespace {

// Runs one path through the library and returns its units, recording a failure without stopping
// the table.
std::u16string Canonical(const std::u16string &path) {
    QKTestString in(path), out;
    EXPECT_TRUE(QKPathCanonicalise(in.get(), out.out()));
    return out.units();
}

TEST(Paths, Canonicalise) {
    // A ".." removes the segment before it. With nothing left to remove it is kept in a relative
    // path but dropped after a root such as "/" or "C:/". A "." or ".." that ends the path with no
    // slash after it stays as written. Repeated slashes shrink to one, except that a pair at the
    // very start survives.
    struct Case {
        std::u16string path;
        std::u16string canonical;
    } cases[] = {
        {u"C:/a/./b//c/../d", u"C:/a/b/d"},
        {u"a/b/../c", u"a/c"},
        {u"a/../b", u"b"},
        {u"../../x", u"../../x"},
        {u"a/../../b", u"../b"},
        {u"a/b/../../../c", u"../c"},
        {u"/../x", u"/x"},
        {u"/a/../../x", u"/x"},
        {u"//server//share/x", u"//server/share/x"},
        {u"///x", u"//x"},
        {u"a/b/.", u"a/b/."},
        {u"a/b/..", u"a/b/.."},
        {u"a/./.", u"a/."},
        {u"a/", u"a/"},
        {u"./a/b", u"./a/b"},
        {u"./../x", u"../x"},
        {u"C:/../x", u"C:/x"},
        {u"", u""},
        {u"/", u"/"},
        {u"//", u"//"},
        {u"/d\u00e9j\u00e0/./\u4e2d/../f", u"/d\u00e9j\u00e0/f"},
    };
    for (const Case &c : cases) {
        // The trace narrows each unit to a char, so letters beyond one byte are garbled in the
        // message only.
        SCOPED_TRACE(testing::Message() << std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(c.canonical, Canonical(c.path));
    }
}

// Canonical form is a fixed point: once more changes nothing.
TEST(Paths, CanonicalFormIsStable) {
    const char16_t *paths[] = {u"a/../../b/./c//d/..", u"//x/./y/../../z", u"/../../a/b/../..", u"C:/a/../../b"};
    for (const char16_t *p : paths) {
        std::u16string once = Canonical(p);
        EXPECT_EQ(once, Canonical(once));
    }
}

TEST(Paths, SwapSlashes) {
    QKTestString in(u"C:\\a/b\\\u00e9/"), out;
    ASSERT_TRUE(QKPathSwapSlashes(in.get(), out.out()));
    EXPECT_EQ(u"C:/a\\b/\u00e9\\", out.units());
    // The result is a new string; the input must keep its slashes.
    EXPECT_EQ(u"C:\\a/b\\\u00e9/", in.units());

    QKTestString empty(u""), swapped;
    ASSERT_TRUE(QKPathSwapSlashes(empty.get(), swapped.out()));
    EXPECT_EQ(u"", swapped.units());

    // This form swaps in place, so it needs an array and not a literal.
    char c_path[] = "a/b\\c";
    QKCPathSwapSlashes(c_path);
    EXPECT_STREQ("a\\b/c", c_path);
    QKCPathSwapSlashes(nullptr);
}

TEST(Paths, UrlHasScheme) {
    // A colon counts only with at least two characters before it, so "a:b" is no scheme and a
    // drive letter is not mistaken for one. Something must also follow the colon, yet text without
    // a colon passes if its characters could form a scheme.
    struct Case {
        const char *text;
        bool scheme;
    } cases[] = {
        {"ab://x", true}, {"ab:c", true},   {"http://host/x", true}, {"svn+ssh:x", true}, {"a.b-c:d", true},
        {"xyz", true},    {"ab", true},     {"a:b", false},          {"ab:", false},      {"1ab:c", false},
        {"1x:y", false},  {"file:", false}, {"", false},             {"a", false},        {"a b:c", false},
        {":ab", false},   {"ab_c:d", false}, {"a b", false},
    };
    for (const Case &c : cases) {
        QKCharSpan span;
        span.assignCString(c.text);
        EXPECT_EQ(c.scheme, QKUrlHasScheme(span)) << c.text;
    }
}

} // namespace
