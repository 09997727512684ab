// Sets of words: inclusion, iteration, description, set operations and copies.
#include "test_support.h"

#include "foundation/foundation.h"

#include <vector>

namespace {
bool DescribesAs(QKSetRef set, const char *expected) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKValueCopyDescription(set, s));
    // The null test comes first so that a failed description gives false instead of being
    // compared. The comparison must be finished before s is released.
    bool same = s != nullptr && QKStringIsEqualToCString(s, expected, kQKStringOptionExact);
    QKValueRelease(s);
    return same;
}
} // namespace

TEST(Sets, IncludeGrowsWordsAndMissingWordsCountAsZero) {
    QKSetRef set = nullptr;
    ASSERT_TRUE(QKSetCreateMutable(set));
    EXPECT_TRUE(QKSetIsEmpty(set));
    ASSERT_TRUE(QKSetInclude(set, 70));
    // Each word holds 32 members, so 70 falls in word 70 / 32 = 2 and words 0 to 2 must exist.
    EXPECT_EQ(set->word_count, 3u);
    EXPECT_TRUE(QKSetTest(set, 70));
    EXPECT_FALSE(QKSetTest(set, 69));
    // Member 1000 would lie far beyond the three words; the test answers false without growing the
    // set.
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
    // The members are given out of order but iterate in ascending order. 31 and 32 sit on either
    // side of a word boundary.
    const uint32_t members[] = {32, 0, 31};
    QKSetRef set = nullptr;
    ASSERT_TRUE(QKSetCreateWithIndices(members, 3, set));
    std::vector<uint32_t> seen;
    // The cursor carries the position between calls and has to start at 0.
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
    // Sharing 32 is enough to intersect, but 1 and 5 are missing from the first set, so it does
    // not contain b.
    EXPECT_FALSE(QKSetContains(set, b));

    QKSetRef m = nullptr;
    ASSERT_TRUE(QKSetMutableCopy(set, m));
    ASSERT_TRUE(QKSetIncludeSet(m, b));
    EXPECT_TRUE(DescribesAs(m, "{0,1,5,31,32}"));
    EXPECT_TRUE(QKSetContains(m, b));
    // This does not undo the union: 32 was in the original set as well, but it goes because b
    // holds it.
    ASSERT_TRUE(QKSetExcludeSet(m, b));
    EXPECT_TRUE(DescribesAs(m, "{0,31}"));
    EXPECT_FALSE(QKSetIntersects(m, b));

    // Intersection cuts the words to the smaller count.
    QKSetRef big = nullptr, small = nullptr;
    ASSERT_TRUE(QKSetCreateMutable(big));
    ASSERT_TRUE(QKSetInclude(big, 3));
    // 90 needs word 2, so big has three words while small has one. The intersection keeps word 0
    // only, and there only 3 is common to both.
    ASSERT_TRUE(QKSetInclude(big, 90));
    const uint32_t three[] = {3, 4};
    ASSERT_TRUE(QKSetCreateWithIndices(three, 2, small));
    ASSERT_TRUE(QKSetIntersectSet(big, small));
    EXPECT_EQ(big->word_count, 1u);
    EXPECT_TRUE(DescribesAs(big, "{3}"));
    EXPECT_FALSE(QKSetIntersectSet(small, big)); // immutable

    QKSetRef empty = nullptr;
    // No indices gives the shared empty set itself, and the reference received is still released
    // with the others below.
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
    // Copying a mutable set must give a separate object, or the later inclusion of 10 would show
    // up in the frozen copy.
    ASSERT_TRUE(QKSetCopy(m, frozen));
    EXPECT_NE(frozen, m);
    EXPECT_FALSE(QKSetIsMutable(frozen));
    ASSERT_TRUE(QKSetInclude(m, 10));
    EXPECT_FALSE(QKSetTest(frozen, 10));
    QKSetRef shared = nullptr;
    // An immutable set can be shared: the copy is the same object with one more reference, hence
    // its own release.
    ASSERT_TRUE(QKSetCopy(frozen, shared));
    EXPECT_EQ(shared, frozen);
    QKValueRelease(shared);
    QKSetRef in_place = nullptr;
    // The call takes over the reference held through m. From here m serves only for comparing
    // pointers and must not be released.
    ASSERT_TRUE(QKSetCopyAndRelease(m, in_place)); // the only holder: frozen in place
    EXPECT_EQ(in_place, m);
    EXPECT_FALSE(QKSetIsMutable(in_place));
    QKSetRef again = nullptr;
    // The reference moves on once more, so the single release of again ends the object that began
    // as m.
    ASSERT_TRUE(QKSetMutableCopyAndRelease(in_place, again));
    EXPECT_EQ(again, m);
    EXPECT_TRUE(QKSetIsMutable(again));
    QKValueRelease(again);
    QKValueRelease(frozen);
}
