// Text lists: delimiters between elements, what appends as one element, and copies.
#include "test_support.h"

#include "foundation/foundation.h"

#include <vector>

namespace {
// Compares the list's present text exactly, through a temporary string that is released here. It
// returns the result instead of expecting it, so a mismatch is reported at the caller's line.
bool TextIs(QKTextListRef list, const char *expected) {
    QKStringRef s = nullptr;
    EXPECT_TRUE(QKTextListCopyAsString(list, s));
    bool same = QKStringIsEqualToCString(s, expected, kQKStringOptionExact);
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
    // Booleans are written as words, and four elements need three tabs.
    EXPECT_TRUE(TextIs(list, "true\tfalse\tabc\td"));
    // Numbers are not list elements.
    QKNumberRef n = nullptr;
    ASSERT_TRUE(QKNumberCreateWithInteger(5, n));
    // A refused value must leave nothing behind, not even the delimiter that would have preceded
    // it; the unchanged text below shows that.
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
    // The element adds no characters, so an empty text can't tell whether a delimiter is due. The
    // list has to remember that it has an element, or the next append would give "a" instead of
    // ",a".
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
    // The inner list goes in as its finished text "x,y": its own comma stays, and the outer
    // delimiter is not put between x and y.
    ASSERT_TRUE(QKTextListAppendValue(outer, inner));
    ASSERT_TRUE(QKTextListAppendFormat(outer, "%d-%s", 7, "z"));
    QKStringRef s = nullptr;
    ASSERT_TRUE(QKStringCreateWithCString("abcdef", s));
    // Start 2 and count 3 pick "cde".
    ASSERT_TRUE(QKTextListAppendSubstring(outer, s, QKStringRange{2, 3}));
    // A UTF-16 element widens the text.
    QKStringRef wide = nullptr;
    const char16_t han[] = {0x4E2D};
    ASSERT_TRUE(QKStringCreateWithChars(han, 1, wide));
    ASSERT_TRUE(QKTextListAppendValue(outer, wide));
    QKStringRef text = nullptr;
    ASSERT_TRUE(QKTextListCopyAsString(outer, text));
    // Four elements of 3, 3, 3 and 1 units plus three delimiters of 2 units make the 16 passed
    // below.
    const char16_t expected[] = {u'x', u',', u'y', u';', u' ', u'7', u'-', u'z', u';', u' ',
                                 u'c', u'd', u'e', u';', u' ', 0x4E2D};
    QKStringRef want = nullptr;
    ASSERT_TRUE(QKStringCreateWithChars(expected, 16, want));
    EXPECT_TRUE(QKStringIsEqualTo(text, want, kQKStringOptionExact));
    // Hash and equality come from the text alone, not the delimiter.
    QKTextListRef other = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable('\n', other));
    // This list holds the whole text as a single element, so its newline never shows. It equals
    // the outer list although that one was built from four elements.
    ASSERT_TRUE(QKTextListAppendValue(other, want));
    EXPECT_TRUE(QKValueIsEqualTo(outer, other));
    EXPECT_EQ(QKValueHash(outer), QKStringHash(want, kQKStringOptionExact));
    QKStringRef description = nullptr;
    // A list gives no description: the call fails, and the variable is left out of the releases
    // below.
    EXPECT_FALSE(QKValueCopyDescription(outer, description));
    for (QKValueRef v : std::vector<QKValueRef>{semicolon, inner, outer, s, wide, text, want, other})
        QKValueRelease(v);
}

TEST(TextLists, CopiesAreSnapshots) {
    QKTextListRef list = nullptr;
    ASSERT_TRUE(QKTextListCreateMutable(',', list));
    QKTextListRef empty_copy = nullptr;
    // Taken before the first append, so this copy has to stay empty whatever the list gains later.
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
    // The second reference makes the copy shared. The next call gives up one of the two, and the
    // other is released at the end.
    QKValueRetain(copy);
    ASSERT_TRUE(QKTextListCopyAndRelease(copy, same)); // held twice: a new list
    EXPECT_NE(same, copy);
    QKStringRef text = nullptr;
    // Uses up the reference to the new list, which is why only the text is released afterwards.
    ASSERT_TRUE(QKTextListCopyAsStringAndRelease(same, text));
    EXPECT_TRUE(QKStringIsEqualToCString(text, "a", kQKStringOptionExact));
    QKValueRelease(text);
    QKValueRelease(copy);
    QKValueRelease(empty_copy);
    QKValueRelease(list);
    EXPECT_TRUE(QKTextListIsEmpty(kQKEmptyTextList));
}
