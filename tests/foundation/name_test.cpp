#include "test_support.h"

#include "foundation/foundation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
QKStringRef Native(const char *text) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKStringCreateWithCString(text, s));
    return s;
}

QKNameRef Name(const char *text) {
    QKNameRef n = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(text, static_cast<uint32_t>(std::char_traits<char>::length(text)), n));
    return n;
}
} // namespace

TEST(Names, EqualTextIsOneRecordAndCaselessTextJoinsTheGroup) {
    QKNameRef a = Name("Alpha");
    QKNameRef b = Name("Alpha");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->references, 2);
    QKNameRef upper = Name("ALPHA");
    EXPECT_NE(upper, a);
    EXPECT_EQ(QKNameGetKey(upper), a);
    EXPECT_EQ(QKNameGetKey(a), a);
    EXPECT_TRUE(QKNameIsEqualTo(a, upper));
    EXPECT_FALSE(QKNameValueIsEqual(a, upper));
    EXPECT_EQ(QKNameHash(a), QKNameHash(upper));
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(upper), "ALPHA", kQKStringOptionExact));
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(a), "Alpha", kQKStringOptionExact));
    QKNameRef beta = Name("Beta");
    EXPECT_FALSE(QKNameIsEqualTo(a, beta));
    QKValueRelease(beta);
    QKValueRelease(a);
    QKValueRelease(b);
    QKValueRelease(upper);
}

// Every member of a group, the key and the members made after it, is found again as its
// own record from a string and from native characters; a new case variant joins the group.
TEST(Names, EachMemberOfAGroupIsFoundAsItself) {
    const char *texts[] = {"delta", "DELTA", "Delta", "dELTA"};
    std::vector<QKNameRef> made;
    for (const char *t : texts)
        made.push_back(Name(t));
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(QKNameGetKey(made[i]), made[0]);
        QKNameRef again = Name(texts[i]), from_string = nullptr;
        QKStringRef s = Native(texts[i]);
        ASSERT_TRUE(QKNameCreate(s, from_string));
        EXPECT_EQ(again, made[i]);
        EXPECT_EQ(from_string, made[i]);
        QKValueRelease(again);
        QKValueRelease(from_string);
        QKValueRelease(s);
    }
    QKNameRef variant = Name("DeLtA");
    for (QKNameRef n : made)
        EXPECT_NE(variant, n);
    EXPECT_EQ(QKNameGetKey(variant), made[0]);
    QKValueRelease(variant);
    for (QKNameRef n : made)
        QKValueRelease(n);
}

TEST(Names, KeyStaysTheGroupsKeyWhileAMemberLives) {
    QKNameRef key = Name("Gamma");
    QKNameRef member = Name("GAMMA");
    int32_t groups = QKNameTableGetGroupCount();
    QKValueRelease(key); // the member still holds the key
    EXPECT_EQ(QKNameTableGetGroupCount(), groups);
    QKNameRef again = Name("Gamma");
    EXPECT_EQ(again, key);
    EXPECT_EQ(QKNameGetKey(member), again);
    // Destroying a member other than the key leaves the group.
    QKValueRelease(member);
    EXPECT_EQ(QKNameTableGetGroupCount(), groups);
    QKValueRelease(again);
    EXPECT_EQ(QKNameTableGetGroupCount(), groups - 1);
}

TEST(Names, LookupFindsTheKeyWithoutAddingAReference) {
    QKNameRef n = Name("Delta");
    QKStringRef probe = Native("dELTA");
    int32_t refs = n->references;
    EXPECT_EQ(QKNameLookupCaseless(probe), n);
    EXPECT_EQ(n->references, refs);
    QKStringRef other = Native("no such name here");
    EXPECT_EQ(QKNameLookupCaseless(other), nullptr);
    QKValueRelease(probe);
    QKValueRelease(other);
    QKValueRelease(n);
}

TEST(Names, StorageFormDoesNotMatterAndNormalisedTextJoinsTheGroup) {
    // U+00E9 stored native, and as e + U+0301 in UTF-16: equal under option 2.
    QKNameRef native = Name("caf\xE9");
    const char16_t decomposed[] = {u'C', u'A', u'F', u'e', 0x0301};
    QKNameRef wide = nullptr;
    ASSERT_TRUE(QKNameCreateWithChars(decomposed, 5, wide));
    EXPECT_NE(native, wide);
    EXPECT_EQ(QKNameGetKey(wide), native);
    const char16_t same[] = {u'c', u'a', u'f', 0x00E9};
    QKNameRef same_text = nullptr;
    ASSERT_TRUE(QKNameCreateWithChars(same, 4, same_text));
    EXPECT_EQ(same_text, native);
    QKValueRelease(native);
    QKValueRelease(wide);
    QKValueRelease(same_text);
}

TEST(Names, EmptyTextGivesTheEmptyName) {
    QKNameRef a = nullptr, b = nullptr;
    ASSERT_TRUE(QKNameCreate(kQKEmptyString, a));
    ASSERT_TRUE(QKNameCreateWithChars(u"", 0, b));
    EXPECT_EQ(a, kQKEmptyName);
    EXPECT_EQ(b, kQKEmptyName);
    EXPECT_TRUE(QKNameIsEmpty(a));
    QKNameRef x = Name("x");
    EXPECT_FALSE(QKNameIsEmpty(x));
    QKValueRelease(a);
    QKValueRelease(b);
    QKValueRelease(x);
}

TEST(Names, MutableSourceIsSnapshotted) {
    QKStringRef m = nullptr;
    ASSERT_TRUE(QKStringCreateMutable(0, m));
    ASSERT_TRUE(QKStringAppendNativeChars(m, "epsilon", 7));
    QKNameRef n = nullptr;
    ASSERT_TRUE(QKNameCreate(m, n));
    ASSERT_TRUE(QKStringAppendNativeChar(m, '!'));
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(n), "epsilon", kQKStringOptionExact));
    EXPECT_FALSE(QKStringIsMutable(QKNameGetString(n)));
    QKValueRelease(m);
    QKValueRelease(n);
}

// A name of short native text shares its block with its string: the string held by others
// outlives the name, stays readable, may become mutable and grow, and the name made again
// of the same text is a new record. Texts at the record's room and one past it, keys and
// members of a group, the string interned or not.
TEST(Names, StringHeldPastItsNameStaysUsable) {
    const std::string room27(27, 'r'), room28(28, 's');
    struct Case {
        std::string text;
        const char *key_text; // made first, so that the text is a member of its group; or null
        bool intern;
    } cases[] = {{"k", nullptr, false},       {"k12345", nullptr, true},   {room27, nullptr, false},
                 {room28, nullptr, false},    {"MEMBER", "member", false}, {"Member", "member", true},
                 {"\xE9t\xE9", nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKNameRef key = c.key_text != nullptr ? Name(c.key_text) : nullptr;
        int32_t groups = QKNameTableGetGroupCount();
        QKNameRef name = Name(c.text.c_str());
        if (key != nullptr) {
            EXPECT_EQ(QKNameGetKey(name), key);
        }
        QKStringRef text = QKValueRetain(QKNameGetString(name));
        if (c.intern) {
            QKValueRef unique = nullptr;
            ASSERT_TRUE(QKValueIntern(text, unique));
            EXPECT_EQ(unique, static_cast<QKValueRef>(text));
            QKValueRelease(unique);
        }
        QKValueRelease(name);
        EXPECT_EQ(QKNameTableGetGroupCount(), groups);
        EXPECT_TRUE(QKStringIsEqualToNativeChars(text, c.text.data(), uint32_t(c.text.size()), kQKStringOptionExact));
        QKNameRef again = Name(c.text.c_str());
        EXPECT_TRUE(QKStringIsEqualTo(QKNameGetString(again), text, kQKStringOptionExact));
        // The string, now held only here, becomes mutable in place and its text moves out.
        QKStringRef grown = nullptr;
        ASSERT_TRUE(QKStringMutableCopyAndRelease(text, grown));
        ASSERT_TRUE(QKStringAppendNativeChars(grown, "-and-some-more-text-than-fits-in-a-record", 41));
        EXPECT_EQ(QKStringGetLength(grown), c.text.size() + 41);
        EXPECT_TRUE(QKStringIsEqualToNativeChars(QKNameGetString(again), c.text.data(), uint32_t(c.text.size()),
                                                 kQKStringOptionExact));
        QKValueRelease(grown);
        QKValueRelease(again);
        if (key != nullptr)
            QKValueRelease(key);
    }
}

// The name's string released by its other holders first, then the name: the last release
// frees the two together. A failed allocation makes no name and leaves the table as it was.
TEST(Names, NameReleasedLastAndFailedAllocation) {
    QKNameRef name = Name("zeta-1");
    QKStringRef text = QKValueRetain(QKNameGetString(name));
    QKStringRef copy = nullptr;
    ASSERT_TRUE(QKStringCopy(text, copy));
    EXPECT_EQ(copy, text);
    QKValueRelease(copy);
    QKValueRelease(text);
    EXPECT_EQ(QKNameGetString(name)->references, 1);
    QKValueRelease(name);

    int32_t groups = QKNameTableGetGroupCount();
    QKNameRef failed = nullptr;
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKNameCreateWithNativeChars("zeta-2", 6, failed));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(QKErrorFetch(), kQKErrorOutOfMemory);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(QKNameTableGetGroupCount(), groups);
    QKNameRef made = Name("zeta-2");
    EXPECT_TRUE(QKStringIsEqualToCString(QKNameGetString(made), "zeta-2", kQKStringOptionExact));
    EXPECT_EQ(QKNameTableGetGroupCount(), groups + 1);
    QKValueRelease(made);
}

TEST(Names, ValueCoreUsesCaselessHashIdentityAndCopyOfTextAsDescription) {
    QKNameRef a = Name("Zeta");
    QKNameRef b = Name("zeta");
    EXPECT_EQ(QKValueHash(a), QKValueHash(b));
    EXPECT_EQ(QKValueHash(a), QKStringHash(QKNameGetString(b), kQKStringOptionCaseless));
    EXPECT_FALSE(QKValueIsEqualTo(a, b));
    QKStringRef d = nullptr;
    ASSERT_TRUE(QKValueCopyDescription(a, d));
    EXPECT_TRUE(QKStringIsEqualToCString(d, "Zeta", kQKStringOptionExact));
    QKValueRef copy = nullptr;
    ASSERT_TRUE(QKValueCopy(a, copy));
    EXPECT_EQ(copy, a);
    QKValueRelease(copy);
    QKValueRelease(d);
    QKValueRelease(a);
    QKValueRelease(b);
}

TEST(Names, ConstantNamesAreSharedAndLast) {
    QKNameRef a = QKNameMakeConstant("mouseUp");
    QKNameRef b = QKNameMakeConstant("mouseUp");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    QKNameRef c = Name("MOUSEUP");
    EXPECT_EQ(QKNameGetKey(c), a);
    QKValueRelease(c);
    EXPECT_GE(a->references, 1);
}

// The table doubles when a new group would exceed one group per bucket, and halves (never
// below 1024 buckets) when a group's end leaves fewer than 5 groups for 16 buckets.
TEST(Names, TableGrowsAtOneGroupPerBucketAndShrinksBelowFiveInSixteen) {
    ASSERT_EQ(QKNameTableGetBucketCount(), 1024u);
    int32_t base = QKNameTableGetGroupCount();
    ASSERT_LT(base, 600);
    std::vector<QKNameRef> names;
    char text[32];
    for (int i = 0; QKNameTableGetGroupCount() < 1024; i++) {
        std::snprintf(text, sizeof text, "grow-%d", i);
        names.push_back(Name(text));
    }
    EXPECT_EQ(QKNameTableGetBucketCount(), 1024u);
    names.push_back(Name("one group more"));
    EXPECT_EQ(QKNameTableGetBucketCount(), 2048u);
    // Every name is still found after the rehash.
    for (QKNameRef n : names)
        EXPECT_EQ(QKNameLookupCaseless(QKNameGetString(n)), n);
    while (QKNameTableGetGroupCount() > 640) {
        QKValueRelease(names.back());
        names.pop_back();
    }
    EXPECT_EQ(QKNameTableGetBucketCount(), 2048u);
    QKValueRelease(names.back());
    names.pop_back();
    EXPECT_EQ(QKNameTableGetGroupCount(), 639);
    EXPECT_EQ(QKNameTableGetBucketCount(), 1024u);
    for (QKNameRef n : names)
        EXPECT_EQ(QKNameLookupCaseless(QKNameGetString(n)), n);
    for (QKNameRef n : names)
        QKValueRelease(n);
    EXPECT_EQ(QKNameTableGetGroupCount(), base);
}

// Names made from native bytes, from UTF-16 units and from strings of either form are the
// same record for the same text; texts that read as one number are different names.
TEST(Names, EveryWayOfMakingANameFindsTheSameRecord) {
    struct Case {
        const char *native;
        const char16_t *units;
    } cases[] = {{"key 1", u"key 1"}, {"1", u"1"}, {"1.0", u"1.0"}, {"01", u"01"}, {"\xE9t\xE9", u"\u00E9t\u00E9"},
                 {"\x80", u"\u20AC"}};
    std::vector<QKNameRef> made;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.native);
        uint32_t n = uint32_t(std::strlen(c.native)), m = uint32_t(std::char_traits<char16_t>::length(c.units));
        QKNameRef from_native = nullptr, from_units = nullptr, from_string = nullptr;
        ASSERT_TRUE(QKNameCreateWithNativeChars(c.native, n, from_native));
        ASSERT_TRUE(QKNameCreateWithChars(c.units, m, from_units));
        QKStringRef wide = nullptr;
        ASSERT_TRUE(QKStringCreateMutableUnicode(0, wide));
        ASSERT_TRUE(QKStringAppendChars(wide, c.units, m));
        ASSERT_TRUE(QKStringUnicodify(wide));
        ASSERT_TRUE(QKNameCreate(wide, from_string));
        EXPECT_EQ(from_native, from_units);
        EXPECT_EQ(from_native, from_string);
        EXPECT_TRUE(QKStringIsEqualToNativeChars(QKNameGetString(from_native), c.native, n, kQKStringOptionExact));
        for (QKNameRef other : made)
            EXPECT_NE(QKNameGetKey(other), QKNameGetKey(from_native));
        made.push_back(from_native);
        QKValueRelease(from_units);
        QKValueRelease(from_string);
        QKValueRelease(wide);
    }
    // Case variants join the group of the first, in every way of making them.
    QKNameRef lower = nullptr, upper = nullptr, upper_units = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("\xC9T\xC9", 3, upper));
    ASSERT_TRUE(QKNameCreateWithChars(u"\u00C9T\u00C9", 3, upper_units));
    lower = made[4];
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper, upper_units);
    EXPECT_EQ(QKNameGetKey(upper), lower);
    QKValueRelease(upper);
    QKValueRelease(upper_units);
    // Text without native bytes, short and longer than any stack buffer, finds its record.
    std::u16string snow = u"\u2603 snow";
    std::u16string long_text(1000, u'x');
    long_text += u"\u2603";
    std::u16string long_native(700, u'y');
    for (const std::u16string &t : {snow, long_text, long_native}) {
        QKNameRef a = nullptr, b = nullptr;
        ASSERT_TRUE(QKNameCreateWithChars(t.data(), uint32_t(t.size()), a));
        ASSERT_TRUE(QKNameCreateWithChars(t.data(), uint32_t(t.size()), b));
        EXPECT_EQ(a, b);
        EXPECT_EQ(QKStringGetLength(QKNameGetString(a)), t.size());
        EXPECT_EQ(QKStringIsNative(QKNameGetString(a)), t == long_native);
        QKValueRelease(a);
        QKValueRelease(b);
    }
    for (QKNameRef n : made)
        QKValueRelease(n);
}
