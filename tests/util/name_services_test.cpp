/*
 * Checks interned names, the emptiness test for values and the helpers that append to text lists.
 * Equal text yields one shared name object, so the name tests mostly compare pointers instead of
 * characters. Spellings that differ only in case form a group with one key, and a caseless lookup
 * returns that key. The tests share the library's name table, so reference counts matter: a lookup
 * finds a name only while something still holds it or a member of its group. Objects from create
 * calls are released by a holder at the end of scope or by an explicit release.
 */
#include "util/name_services.h"

#include "util_test_support.h"

#include <climits>

namespace {

// Holds one reference to a name for the length of a scope. A failed creation is recorded by
// EXPECT_TRUE but does not stop the test, so the tests that follow would then run with a null
// name.
struct Name {
    QKNameRef name = nullptr;
    explicit Name(const char *s) { EXPECT_TRUE(QKNameCreateWithCString(s, name)); }
    ~Name() { QKValueRelease(name); }
};

TEST(Names, EqualTextGivesTheSameNameAndCaselessGroupsShareAKey) {
    // The order of creation matters: a is the first spelling of its group and so becomes the key,
    // which is why looking up "MouseUP" later gives a and not c. b only adds a reference to the
    // name a already holds.
    Name a("mouseUp"), b("mouseUp"), c("MOUSEUP"), d("mouseDown");
    EXPECT_EQ(a.name, b.name);
    EXPECT_NE(a.name, c.name);
    EXPECT_TRUE(QKNameMatches(a.name, c.name, kQKStringOptionCaseless));
    EXPECT_FALSE(QKNameMatches(a.name, c.name, kQKStringOptionExact));
    EXPECT_FALSE(QKNameMatches(a.name, c.name, kQKStringOptionNormalized));
    EXPECT_FALSE(QKNameMatches(a.name, d.name, kQKStringOptionCaseless));
    EXPECT_TRUE(QKNameMatches(a.name, a.name, kQKStringOptionExact));
    EXPECT_FALSE(QKNameMatches(a.name, nullptr, kQKStringOptionCaseless));
    EXPECT_EQ(QKNameLookupWithCString("MouseUP"), a.name) << "the first of the group is its key";
    EXPECT_EQ(QKNameLookupWithCString("MouseUP"), QKNameGetKey(c.name));
    EXPECT_EQ(QKNameLookupWithCString("never made"), nullptr);
    // The literal has 12 characters but the span covers 9, so the lookup must stop at "mousedown"
    // and not run on to the terminator. It then finds "mouseDown" without regard to case.
    QKCharSpan span{"mousedownXYZ", 9};
    EXPECT_EQ(QKNameLookupWithCharSpan(span), d.name);
}

TEST(Names, AreTheValueLibrarysOwnNames) {
    // The C-text helpers and the library's constructors meet in one table.
    Name made("sharedAcrossLayers");
    ASSERT_NE(made.name, nullptr);
    EXPECT_EQ(QKValueGetTypeCode(made.name), kQKValueTypeCodeName);
    QKNameRef native = nullptr;
    // The text is 18 characters long. This call returns a second reference to the name that made
    // holds, so native is released separately and made stays valid for the caseless lookup below.
    ASSERT_TRUE(QKNameCreateWithNativeChars("sharedAcrossLayers", 18, native));
    EXPECT_EQ(native, made.name);
    QKValueRelease(native);
    QKTestRef<QKString> upper(QKTestMakeString("SHAREDACROSSLAYERS"));
    EXPECT_EQ(QKNameLookupCaseless(upper), made.name);

    QKNameRef library = nullptr;
    QKTestRef<QKString> text(QKTestMakeString("madeByTheLibrary"));
    ASSERT_TRUE(QKNameCreate(text, library));
    EXPECT_EQ(QKNameLookupWithCString("MADEBYTHELIBRARY"), library);
    QKNameRef again = nullptr;
    // A length of 16 leaves out the '!', so the text equals "madeByTheLibrary" and the existing
    // name comes back.
    QKCharSpan span{"madeByTheLibrary!", 16};
    ASSERT_TRUE(QKNameCreateWithCharSpan(span, again));
    EXPECT_EQ(again, library);
    // Two create calls gave two references to one object, so it takes two releases although both
    // pointers are equal.
    QKValueRelease(again);
    QKValueRelease(library);
}

TEST(Names, EmptyAndNullTextGiveTheEmptyName) {
    // A null C string is accepted and treated as text of length zero, not as a failure.
    Name empty(""), null(nullptr);
    EXPECT_EQ(empty.name, kQKEmptyName);
    EXPECT_EQ(null.name, kQKEmptyName);
    EXPECT_EQ(QKNameLookupWithCString(nullptr), kQKEmptyName);
    EXPECT_EQ(QKNameLookupWithCharSpan(QKCharSpan{}), kQKEmptyName);
    EXPECT_STREQ(QKNameGetCString(kQKEmptyName), "");
}

TEST(Names, TextAccess) {
    // E9 and C9 are the small and capital e with acute in Windows-1252. They show that caseless
    // comparison folds letters outside ASCII and that a character read as a signed char still
    // compares equal.
    Name n("caf\xE9");
    EXPECT_STREQ(QKNameGetCString(n.name), "caf\xE9");
    EXPECT_EQ(QKNameGetCharAt(n.name, 3), '\xE9');
    EXPECT_TRUE(QKNameIsEqualToCString(n.name, "CAF\xC9", kQKStringOptionCaseless));
    EXPECT_FALSE(QKNameIsEqualToCString(n.name, "CAF\xC9", kQKStringOptionExact));
    QKCharSpan span;
    ASSERT_TRUE(QKCharSpanFromName(span, n.name));
    EXPECT_TRUE(QKNameIsEqualToCharSpan(n.name, span, kQKStringOptionExact));
    EXPECT_EQ(span.length, 4u);

    // A name made from UTF-16 text: read natively, '?' where no native form exists.
    QKNameRef wide = nullptr;
    const char16_t units[] = {u'a', 0x0416, 0x00E9};
    ASSERT_TRUE(QKNameCreateWithChars(units, 3, wide));
    EXPECT_EQ(QKNameGetCharAt(wide, 0), 'a');
    EXPECT_EQ(QKNameGetCharAt(wide, 1), '?');
    EXPECT_EQ(QKNameGetCharAt(wide, 2), '\xE9');
    QKValueRelease(wide);
}

TEST(Names, ReleasedNamesLeaveTheTable) {
    {
        // The inner braces end the holder's life before the second lookup. Without them the name
        // would still be in the table and the null check would fail.
        Name gone("a name made once");
        EXPECT_EQ(QKNameLookupWithCString("A NAME MADE ONCE"), gone.name);
    }
    EXPECT_EQ(QKNameLookupWithCString("A NAME MADE ONCE"), nullptr);
    // A member keeps its key alive after the key's own holder lets go.
    QKNameRef key, member;
    // Created first, "Key" becomes the key of the group and "KEY" a member. After the first
    // release the pointer in key is still good only because the member holds on to it; the second
    // release lets both go.
    ASSERT_TRUE(QKNameCreateWithCString("Key", key));
    ASSERT_TRUE(QKNameCreateWithCString("KEY", member));
    QKValueRelease(key);
    EXPECT_EQ(QKNameLookupWithCString("key"), key);
    QKValueRelease(member);
    EXPECT_EQ(QKNameLookupWithCString("key"), nullptr);
}

TEST(Values, IsEmpty) {
    // Zero, false and the text "0" are real values here, so emptiness is not the same as being
    // false in a condition.
    Name empty(""), full("x");
    QKTestRef<QKString> blank(QKTestMakeString("")), text(QKTestMakeString("0"));
    QKTestRef<QKData> none(QKTestMakeData("")), some(QKTestMakeData("x"));
    QKNumberRef zero;
    ASSERT_TRUE(QKNumberCreateWithInteger(0, zero));
    QKTestRef<QKNumber> zero_ref(zero);

    QKArrayRef filled = nullptr, emptied = nullptr;
    ASSERT_TRUE(QKArrayCreateMutable(filled));
    QKTestRef<QKArray> filled_ref(filled);
    ASSERT_TRUE(QKArrayStoreValue(filled, false, full.name, kQKTrue));
    ASSERT_TRUE(QKArrayCreateMutable(emptied));
    QKTestRef<QKArray> emptied_ref(emptied);
    ASSERT_TRUE(QKArrayStoreValue(emptied, false, full.name, kQKTrue));
    // Removing the sole element leaves a mutable array that is not the shared empty one, so the
    // test must look at the contents and not compare with kQKEmptyArray.
    ASSERT_TRUE(QKArrayRemoveValue(emptied, false, full.name));

    QKTextListRef fresh = nullptr, one_blank = nullptr, one = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable(',', fresh));
    QKTestRef<QKTextList> fresh_ref(fresh);
    ASSERT_TRUE(QKTextListCreateMutable(',', one_blank));
    QKTestRef<QKTextList> one_blank_ref(one_blank);
    ASSERT_TRUE(QKListAppendCString(one_blank, ""));
    ASSERT_TRUE(QKTextListCreateMutable(',', one));
    QKTestRef<QKTextList> one_ref(one);
    ASSERT_TRUE(QKListAppendCString(one, "x"));

    struct Case {
        const char *what;
        QKValueRef value;
        bool empty;
    } cases[] = {
        {"null pointer", nullptr, true},
        {"null value", kQKNull, true},
        {"empty name", empty.name, true},
        {"name", full.name, false},
        {"empty string", blank, true},
        {"string 0", text, false},
        {"empty data", none, true},
        {"data", some, false},
        {"number 0", zero, false},
        {"false", kQKFalse, false},
        {"shared empty array", kQKEmptyArray, true},
        {"array with an element", filled, false},
        {"array whose element was removed", emptied, true},
        {"shared empty text list", kQKEmptyTextList, true},
        {"text list with nothing appended", fresh, true},
        // An empty element is still an element: the next append writes a delimiter.
        {"text list with one empty element", one_blank, false},
        {"text list with text", one, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QKValueIsEmpty(c.value), c.empty);
    }
}

TEST(Values, ListAppendHelpers) {
    // Null text and an empty span each append an empty element, which shows up as two delimiters
    // in a row: "a\xE9,,bc,,-5".
    QKTextListRef list = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable(',', list));
    QKTestRef<QKTextList> owner(list);
    EXPECT_TRUE(QKListAppendCString(list, "a\xE9"));
    EXPECT_TRUE(QKListAppendCString(list, nullptr));
    EXPECT_TRUE(QKListAppendCharSpan(list, QKCharSpan{"bcd", 2}));
    EXPECT_TRUE(QKListAppendCharSpan(list, QKCharSpan{}));
    EXPECT_TRUE(QKListAppendInteger(list, -5));
    // The two extremes guard the sign handling: INT32_MIN has no positive counterpart in 32 bits,
    // and UINT32_MAX would print as -1 if it went through a signed integer.
    EXPECT_TRUE(QKListAppendInteger(list, INT32_MIN));
    EXPECT_TRUE(QKListAppendUnsignedInteger(list, 0));
    EXPECT_TRUE(QKListAppendUnsignedInteger(list, UINT32_MAX));
    QKStringRef result = nullptr;
    ASSERT_TRUE(QKTextListCopyAsString(list, result));
    QKTestRef<QKString> result_ref(result);
    EXPECT_EQ(QKTestNative(result), "a\xE9,,bc,,-5,-2147483648,0,4294967295");
}

} // namespace
