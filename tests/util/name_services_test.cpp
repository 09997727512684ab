#include "util/name_services.h"

#include "util_test_support.h"

namespace {

struct Name {
    QKNameRef name = nullptr;
    explicit Name(const char *s) { EXPECT_TRUE(QKNameCreateWithCString(s, name)); }
    ~Name() { QKValueRelease(reinterpret_cast<QKValueRef>(name)); }
};

TEST(Names, EqualTextGivesTheSameNameAndCaselessGroupsShareAKey) {
    Name a("mouseUp"), b("mouseUp"), c("MOUSEUP"), d("mouseDown");
    EXPECT_EQ(a.name, b.name);
    EXPECT_NE(a.name, c.name);
    EXPECT_TRUE(QKNameMatches(a.name, c.name, kQKStringOptionCaseless));
    EXPECT_FALSE(QKNameMatches(a.name, c.name, kQKStringOptionExact));
    EXPECT_FALSE(QKNameMatches(a.name, d.name, kQKStringOptionCaseless));
    EXPECT_EQ(QKNameLookupWithCString("MouseUP"), a.name) << "the first of the group is its key";
    EXPECT_EQ(QKNameLookupWithCString("never made"), nullptr);
    QKCharSpan span{"mousedownXYZ", 9};
    EXPECT_EQ(QKNameLookupWithCharSpan(span), d.name);
}

TEST(Names, TextAccess) {
    Name n("caf\xE9");
    EXPECT_STREQ(QKNameGetCString(n.name), "caf\xE9");
    EXPECT_EQ(QKNameGetCharAt(n.name, 3), '\xE9');
    EXPECT_TRUE(QKNameIsEqualToCString(n.name, "CAF\xC9", kQKStringOptionCaseless));
    EXPECT_FALSE(QKNameIsEqualToCString(n.name, "CAF\xC9", kQKStringOptionExact));
    QKCharSpan span;
    ASSERT_TRUE(QKCharSpanFromName(span, n.name));
    EXPECT_TRUE(QKNameIsEqualToCharSpan(n.name, span, kQKStringOptionExact));
    EXPECT_EQ(span.length, 4u);
}

TEST(Names, ReleasedNamesLeaveTheTable) {
    {
        Name gone("a name made once");
        EXPECT_EQ(QKNameLookupWithCString("A NAME MADE ONCE"), gone.name);
    }
    EXPECT_EQ(QKNameLookupWithCString("A NAME MADE ONCE"), nullptr);
    // A member keeps its key alive after the key's own holder lets go.
    QKNameRef key, member;
    ASSERT_TRUE(QKNameCreateWithCString("Key", key));
    ASSERT_TRUE(QKNameCreateWithCString("KEY", member));
    QKValueRelease(reinterpret_cast<QKValueRef>(key));
    EXPECT_NE(QKNameLookupWithCString("key"), nullptr);
    QKValueRelease(reinterpret_cast<QKValueRef>(member));
    EXPECT_EQ(QKNameLookupWithCString("key"), nullptr);
}

TEST(Values, IsEmpty) {
    Name empty(""), full("x");
    QKTestRef<QKString> blank(QKTestMakeString("")), text(QKTestMakeString("0"));
    QKTestRef<QKData> none(QKTestMakeData("")), some(QKTestMakeData("x"));
    QKNumberRef zero;
    ASSERT_TRUE(QKNumberCreateWithInteger(0, zero));
    EXPECT_TRUE(QKValueIsEmpty(kQKNull));
    EXPECT_TRUE(QKValueIsEmpty(reinterpret_cast<QKValueRef>(empty.name)));
    EXPECT_FALSE(QKValueIsEmpty(reinterpret_cast<QKValueRef>(full.name)));
    EXPECT_TRUE(QKValueIsEmpty(blank));
    EXPECT_FALSE(QKValueIsEmpty(text));
    EXPECT_TRUE(QKValueIsEmpty(none));
    EXPECT_FALSE(QKValueIsEmpty(some));
    EXPECT_FALSE(QKValueIsEmpty(zero));
    EXPECT_FALSE(QKValueIsEmpty(kQKFalse));
    QKValueRelease(zero);
}

} // namespace
