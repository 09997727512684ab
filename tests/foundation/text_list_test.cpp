#include "test_support.h"

#include "foundation/foundation.h"

#include <vector>

namespace {
bool TextIs(QKTextListRef list, const char *expected) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKTextListCopyAsString(list, s));
    bool same = QKStringIsEqualToCString(s, expected, kQKStringOptionExact);
    QKValueRelease(s);
    return same;
}

bool DescribesAs(QKSetRef set, const char *expected) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKValueCopyDescription(set, s));
    bool same = s != nullptr && QKStringIsEqualToCString(s, expected, kQKStringOptionExact);
    QKValueRelease(s);
    return same;
}
} // namespace

TEST(TextLists, DelimiterComesBeforeEveryElementButTheFirst) {
    QKTextListRef list = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable('\t', list));
    EXPECT_TRUE(QKTextListIsEmpty(list));
    EXPECT_TRUE(TextIs(list, ""));
    QKNameRef name = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("abc", 3, name));
    QKStringRef d = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("d", d));
    ASSERT_TRUE(QKTextListAppendValue(list, kQKTrue));
    ASSERT_TRUE(QKTextListAppendValue(list, kQKFalse));
    ASSERT_TRUE(QKTextListAppendValue(list, name));
    ASSERT_TRUE(QKTextListAppendValue(list, d));
    EXPECT_TRUE(TextIs(list, "true\tfalse\tabc\td"));
    // Numbers are not list elements.
    QKNumberRef n = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(5, n));
    EXPECT_FALSE(QKTextListAppendValue(list, n));
    EXPECT_TRUE(TextIs(list, "true\tfalse\tabc\td"));
    QKValueRelease(n);
    QKValueRelease(name);
    QKValueRelease(d);
    QKValueRelease(list);
}

TEST(TextLists, AnEmptyFirstElementStillCountsAsAnElement) {
    QKTextListRef list = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable(',', list));
    ASSERT_TRUE(QKTextListAppendNativeChars(list, "", 0));
    EXPECT_FALSE(QKTextListIsEmpty(list));
    ASSERT_TRUE(QKTextListAppendNativeChars(list, "a", 1));
    EXPECT_TRUE(TextIs(list, ",a"));
    QKValueRelease(list);
}

TEST(TextLists, ListsFormatsAndSubstringsAppendAsOneElement) {
    QKStringRef semicolon = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("; ", semicolon));
    QKTextListRef inner = nullptr, outer = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable(',', inner));
    ASSERT_TRUE(QKTextListCreateMutableWithDelimiter(semicolon, outer));
    ASSERT_TRUE(QKTextListAppendNativeChars(inner, "x", 1));
    ASSERT_TRUE(QKTextListAppendNativeChars(inner, "y", 1));
    ASSERT_TRUE(QKTextListAppendValue(outer, inner));
    ASSERT_TRUE(QKTextListAppendFormat(outer, "%d-%s", 7, "z"));
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("abcdef", s));
    ASSERT_TRUE(QKTextListAppendSubstring(outer, s, QKStringRange{2, 3}));
    // A UTF-16 element widens the text.
    QKStringRef wide = nullptr;
    const char16_t han[] = {0x4E2D};
    ASSERT_TRUE(QKStringCreateWithChars(han, 1, wide));
    ASSERT_TRUE(QKTextListAppendValue(outer, wide));
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKTextListCopyAsString(outer, text));
    const char16_t expected[] = {u'x', u',', u'y', u';', u' ', u'7', u'-', u'z', u';', u' ',
                                 u'c', u'd', u'e', u';', u' ', 0x4E2D};
    QKStringRef want = nullptr;
    ASSERT_TRUE(QKStringCreateWithChars(expected, 16, want));
    EXPECT_TRUE(QKStringIsEqualTo(text, want, kQKStringOptionExact));
    // Hash and equality come from the text alone, not the delimiter.
    QKTextListRef other = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable('\n', other));
    ASSERT_TRUE(QKTextListAppendValue(other, want));
    EXPECT_TRUE(QKValueIsEqualTo(outer, other));
    EXPECT_EQ(QKValueHash(outer), QKStringHash(want, kQKStringOptionExact));
    QKStringRef description = nullptr;
    EXPECT_FALSE(QKValueCopyDescription(outer, description));
    for (QKValueRef v : std::vector<QKValueRef>{semicolon, inner, outer, s, wide, text, want, other})
        QKValueRelease(v);
}

TEST(TextLists, CopiesAreSnapshots) {
    QKTextListRef list = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable(',', list));
    QKTextListRef empty_copy = nullptr;
    ASSERT_TRUE(QKTextListCopy(list, empty_copy));
    EXPECT_TRUE(QKTextListIsEmpty(empty_copy));
    ASSERT_TRUE(QKTextListAppendNativeChars(list, "a", 1));
    QKTextListRef copy = nullptr;
    ASSERT_TRUE(QKTextListCopy(list, copy));
    ASSERT_TRUE(QKTextListAppendNativeChars(list, "b", 1));
    EXPECT_TRUE(TextIs(copy, "a"));
    EXPECT_TRUE(TextIs(list, "a,b"));
    EXPECT_EQ(copy->delimiter, list->delimiter);
    QKTextListRef same = nullptr;
    QKValueRetain(copy);
    ASSERT_TRUE(QKTextListCopyAndRelease(copy, same)); // held twice: a new list
    EXPECT_NE(same, copy);
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKTextListCopyAsStringAndRelease(same, text));
    EXPECT_TRUE(QKStringIsEqualToCString(text, "a", kQKStringOptionExact));
    QKValueRelease(text);
    QKValueRelease(copy);
    QKValueRelease(empty_copy);
    QKValueRelease(list);
    EXPECT_TRUE(QKTextListIsEmpty(kQKEmptyTextList));
}

TEST(Sets, IncludeGrowsWordsAndMissingWordsCountAsZero) {
    QKSetRef set = nullptr;
    ASSERT_TRUE(QKSetCreateMutable(set));
    EXPECT_TRUE(QKSetIsEmpty(set));
    ASSERT_TRUE(QKSetInclude(set, 70));
    EXPECT_EQ(set->word_count, 3u);
    EXPECT_TRUE(QKSetTest(set, 70));
    EXPECT_FALSE(QKSetTest(set, 69));
    EXPECT_FALSE(QKSetTest(set, 1000));
    QKSetRef one = nullptr;
    ASSERT_TRUE(QKSetCreateWithIndex(70, one));
    EXPECT_TRUE(QKValueIsEqualTo(set, one));
    EXPECT_EQ(QKValueHash(set), QKValueHash(one));
    // Trailing zero words do not change equality or hash.
    ASSERT_TRUE(QKSetInclude(set, 200));
    ASSERT_TRUE(QKSetExclude(set, 200));
    EXPECT_TRUE(QKSetIsEqualTo(set, one));
    EXPECT_EQ(QKSetHash(set), QKSetHash(one));
    EXPECT_TRUE(QKSetExclude(set, 5000)); // beyond the words: nothing to clear
    EXPECT_FALSE(QKSetInclude(one, 1));   // immutable
    EXPECT_FALSE(QKSetExclude(one, 70));
    EXPECT_TRUE(QKSetTest(one, 70));
    QKValueRelease(set);
    QKValueRelease(one);
}

TEST(Sets, IterationDescriptionAndSetOperations) {
    const uint32_t members[] = {32, 0, 31};
    QKSetRef set = nullptr;
    ASSERT_TRUE(QKSetCreateWithIndices(members, 3, set));
    std::vector<uint32_t> seen;
    uint32_t cursor = 0, index = 0;
    while (QKSetIterate(set, cursor, index))
        seen.push_back(index);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 31, 32}));
    EXPECT_TRUE(DescribesAs(set, "{0,31,32}"));
    const uint32_t others[] = {1, 5, 32};
    QKSetRef b = nullptr;
    ASSERT_TRUE(QKSetCreateWithIndices(others, 3, b));
    EXPECT_TRUE(DescribesAs(b, "{1,5,32}"));
    EXPECT_TRUE(DescribesAs(kQKEmptySet, "{}"));
    EXPECT_TRUE(QKSetIntersects(set, b));
    EXPECT_FALSE(QKSetContains(set, b));

    QKSetRef m = nullptr;
    ASSERT_TRUE(QKSetMutableCopy(set, m));
    ASSERT_TRUE(QKSetIncludeSet(m, b));
    EXPECT_TRUE(DescribesAs(m, "{0,1,5,31,32}"));
    EXPECT_TRUE(QKSetContains(m, b));
    ASSERT_TRUE(QKSetExcludeSet(m, b));
    EXPECT_TRUE(DescribesAs(m, "{0,31}"));
    EXPECT_FALSE(QKSetIntersects(m, b));

    // Intersection cuts the words to the smaller count.
    QKSetRef big = nullptr, small = nullptr;
    ASSERT_TRUE(QKSetCreateMutable(big));
    ASSERT_TRUE(QKSetInclude(big, 3));
    ASSERT_TRUE(QKSetInclude(big, 90));
    const uint32_t three[] = {3, 4};
    ASSERT_TRUE(QKSetCreateWithIndices(three, 2, small));
    ASSERT_TRUE(QKSetIntersectSet(big, small));
    EXPECT_EQ(big->word_count, 1u);
    EXPECT_TRUE(DescribesAs(big, "{3}"));
    EXPECT_FALSE(QKSetIntersectSet(small, big)); // immutable

    QKSetRef empty = nullptr;
    ASSERT_TRUE(QKSetCreateWithIndices(nullptr, 0, empty));
    EXPECT_EQ(empty, kQKEmptySet);
    for (QKSetRef s : {set, b, m, big, small, empty})
        QKValueRelease(s);
}

TEST(Sets, CopiesFreezeOrShare) {
    QKSetRef m = nullptr;
    ASSERT_TRUE(QKSetCreateMutable(m));
    ASSERT_TRUE(QKSetInclude(m, 9));
    QKSetRef frozen = nullptr;
    ASSERT_TRUE(QKSetCopy(m, frozen));
    EXPECT_NE(frozen, m);
    EXPECT_FALSE(QKSetIsMutable(frozen));
    ASSERT_TRUE(QKSetInclude(m, 10));
    EXPECT_FALSE(QKSetTest(frozen, 10));
    QKSetRef shared = nullptr;
    ASSERT_TRUE(QKSetCopy(frozen, shared));
    EXPECT_EQ(shared, frozen);
    QKValueRelease(shared);
    QKSetRef in_place = nullptr;
    ASSERT_TRUE(QKSetCopyAndRelease(m, in_place)); // the only holder: frozen in place
    EXPECT_EQ(in_place, m);
    EXPECT_FALSE(QKSetIsMutable(in_place));
    QKSetRef again = nullptr;
    ASSERT_TRUE(QKSetMutableCopyAndRelease(in_place, again));
    EXPECT_EQ(again, m);
    EXPECT_TRUE(QKSetIsMutable(again));
    QKValueRelease(again);
    QKValueRelease(frozen);
}
