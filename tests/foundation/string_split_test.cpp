// Splitting into arrays by delimiters (keyed or not), ranges at a character, and dividing.
#include "string_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
// The elements under the index keys 1..count, as UTF-8.
std::vector<std::string> Elements(QKArrayRef a) {
    std::vector<std::string> out;
    // Keys start at 1 and are fetched one by one, so a gap in them shows as "<missing>" and a
    // failed expectation.
    for (int32_t i = 1; i <= static_cast<int32_t>(QKArrayGetCount(a)); i++) {
        QKValueRef v = nullptr;
        EXPECT_TRUE(QKArrayFetchValueAtIndex(a, i, v)) << i;
        // The array keeps ownership of the fetched value, so it is not released here. The texts
        // are copied into std::string and outlive the array.
        out.push_back(v != nullptr ? Utf8(static_cast<QKStringRef>(v)) : "<missing>");
    }
    return out;
}

// Looks up an element by the text of its key, through a name that lives only for the call.
// "<missing>" tells an absent key from a key whose element is empty, which gives "".
std::string Keyed(QKArrayRef a, const char *key) {
    QKNameRef k = nullptr;
    EXPECT_TRUE(QKNameCreateWithNativeChars(key, static_cast<uint32_t>(std::char_traits<char>::length(key)), k));
    QKValueRef v = nullptr;
    bool found = QKArrayFetchValue(a, true, k, v);
    QKValueRelease(k);
    return found ? Utf8(static_cast<QKStringRef>(v)) : "<missing>";
}

} // namespace

// Each text is split once as native and once as UTF-16, with the same elements expected. A
// delimiter at the end adds no element, so "a,b," gives two, while a leading or doubled one leaves
// an empty element, and "," alone gives a single empty one.
TEST(StringSplit, ElementsUnderIndexKeysInBothStorageForms) {
    struct Case {
        const char16_t *text;
        std::vector<std::string> elements;
    } cases[] = {
        {u"a,b,", {"a", "b"}},
        {u",a", {"", "a"}},
        {u"a,,b", {"a", "", "b"}},
        {u"abc", {"abc"}},
        {u",", {""}},
    };
    QKStringRef comma = Native(",");
    for (const Case &c : cases) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "utf-16 " : "native ") + std::to_string(c.elements.size()));
            QKStringRef s = nullptr;
            if (wide) {
                s = Wide(c.text);
            } else {
                std::string n;
                // Narrowing unit by unit keeps the text intact only because the cases are pure
                // ASCII.
                for (const char16_t *p = c.text; *p != 0; p++)
                    n += static_cast<char>(*p);
                s = Native(n.c_str());
            }
            QKArrayRef a = nullptr;
            // With no key delimiter, the elements go under the keys 1, 2 and so on, which is what
            // Elements reads.
            ASSERT_TRUE(QKStringSplit(s, comma, nullptr, kQKStringOptionExact, a));
            EXPECT_FALSE(QKArrayIsMutable(a));
            EXPECT_EQ(Elements(a), c.elements);
            QKValueRelease(a);
            QKValueRelease(s);
        }
    }
    QKArrayRef empty = nullptr;
    ASSERT_TRUE(QKStringSplit(kQKEmptyString, comma, nullptr, kQKStringOptionExact, empty));
    // Empty text gives the shared empty array, not an array with one empty element. Splitting into
    // ranges differs: there "" yields the single range {0, 0}.
    EXPECT_EQ(empty, kQKEmptyArray);
    QKValueRelease(empty);
    QKValueRelease(comma);
}

TEST(StringSplit, KeyedElementsAreCaseSensitive) {
    QKStringRef comma = Native(","), equals = Native("=");
    QKStringRef s = Native("x=1,y=2,z");
    QKArrayRef a = nullptr;
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    EXPECT_EQ(QKArrayGetCount(a), 3u);
    EXPECT_EQ(Keyed(a, "x"), "1");
    EXPECT_EQ(Keyed(a, "y"), "2");
    // An element without the key delimiter becomes a key with an empty value, so "z" is present
    // and not "<missing>".
    EXPECT_EQ(Keyed(a, "z"), "");
    QKValueRelease(a);
    QKValueRelease(s);

    s = Native("a=1,A=2");
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    // Keys keep their case, so "a" and "A" are two entries.
    EXPECT_EQ(QKArrayGetCount(a), 2u);
    QKValueRelease(a);
    QKValueRelease(s);

    s = Native("a=1,a=2");
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    // A repeated key does not add an entry: the later value replaces the earlier one, leaving "2".
    EXPECT_EQ(QKArrayGetCount(a), 1u);
    EXPECT_EQ(Keyed(a, "a"), "2");
    QKValueRelease(a);
    QKValueRelease(s);

    // The general path: a key delimiter past the element's end does not count.
    s = Wide(u"k\u4E2D=v,nokey,x=y");
    ASSERT_TRUE(QKStringSplit(s, comma, equals, kQKStringOptionExact, a));
    EXPECT_EQ(QKArrayGetCount(a), 3u);
    EXPECT_EQ(Keyed(a, "nokey"), "");
    EXPECT_EQ(Keyed(a, "x"), "y");
    QKValueRelease(a);
    QKValueRelease(s);
    QKValueRelease(comma);
    QKValueRelease(equals);
}

TEST(StringSplit, CaselessDelimitersAndMatchedLengths) {
    QKStringRef s = Native("oneXtwoxthree");
    QKStringRef x = Native("x");
    QKArrayRef a = nullptr;
    // The one delimiter "x" also matches the "X" after "one" here, giving three elements; the
    // exact split below leaves that "X" inside the first element.
    ASSERT_TRUE(QKStringSplit(s, x, nullptr, kQKStringOptionCaseless, a));
    EXPECT_EQ(Elements(a), (std::vector<std::string>{"one", "two", "three"}));
    QKValueRelease(a);
    ASSERT_TRUE(QKStringSplit(s, x, nullptr, kQKStringOptionExact, a));
    EXPECT_EQ(Elements(a), (std::vector<std::string>{"oneXtwo", "three"}));
    QKValueRelease(a);
    // Under option 1 the delimiter U+00E9 matches e + U+0301, two units long.
    QKStringRef wide = Wide(u"ae\u0301b\u00E9c");
    QKStringRef e_acute = Native("\xE9");
    ASSERT_TRUE(QKStringSplit(wide, e_acute, nullptr, kQKStringOptionNormalized, a));
    // The split has to step over the matched length, not the delimiter's own length of one unit,
    // or the second element would begin with a stray U+0301.
    EXPECT_EQ(Elements(a), (std::vector<std::string>{"a", "b", "c"}));
    QKValueRelease(a);
    for (QKStringRef v : {s, x, wide, e_acute})
        QKValueRelease(v);
}

// Ranges are pairs of start and count into the text, with the newline in none of them. In "a\n\nb"
// the middle range is {2, 0}, an empty line, while a newline at the end opens no further range.
// Even an empty text gives one range.
TEST(StringSplit, RangesAtACharacter) {
    struct Case {
        const char *text;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    } cases[] = {
        {"a\nb\n", {{0, 1}, {2, 1}}},
        {"a\n\nb", {{0, 1}, {2, 0}, {3, 1}}},
        {"", {{0, 0}}},
        {"\n", {{0, 0}}},
        {"abc", {{0, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKStringRef s = Native(c.text);
        // The call allocates this block and the caller owns it, so each round frees it with
        // QKMemoryDeallocate.
        QKStringRange *ranges = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(QKStringSplitByCharIntoRanges(s, u'\n', kQKStringOptionExact, ranges, count));
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (uint32_t i = 0; i < count; i++)
            got.push_back({ranges[i].start, ranges[i].count});
        EXPECT_EQ(got, c.ranges);
        QKMemoryDeallocate(ranges);
        QKValueRelease(s);
    }
}

TEST(StringSplit, Divide) {
    QKStringRef s = Native("abc"), head = nullptr, tail = nullptr;
    // The unit at the index belongs to neither part: dividing "abc" at 1 drops the "b".
    ASSERT_TRUE(QKStringDivideAtIndex(s, 1, head, tail));
    EXPECT_EQ(Utf8(head), "a");
    EXPECT_EQ(Utf8(tail), "c");
    QKValueRelease(head);
    QKValueRelease(tail);
    // An index at or past the end leaves an empty tail (and must not wrap around).
    ASSERT_TRUE(QKStringDivideAtIndex(s, UINT32_MAX, head, tail));
    // A tail start computed as index + 1 would wrap from UINT32_MAX to 0 and bring the whole text
    // back as the tail.
    EXPECT_EQ(Utf8(head), "abc");
    EXPECT_EQ(Utf8(tail), "");
    QKValueRelease(head);
    QKValueRelease(tail);
    QKValueRelease(s);

    s = Native("key=value");
    // The character divided at is dropped, as with an index.
    ASSERT_TRUE(QKStringDivideAtChar(s, u'=', kQKStringOptionExact, head, tail));
    EXPECT_EQ(Utf8(head), "key");
    EXPECT_EQ(Utf8(tail), "value");
    QKValueRelease(head);
    QKValueRelease(tail);
    // When the character does not occur, the head is the whole text and the tail is the shared
    // empty string itself.
    ASSERT_TRUE(QKStringDivideAtChar(s, u'#', kQKStringOptionExact, head, tail));
    EXPECT_EQ(Utf8(head), "key=value");
    EXPECT_EQ(tail, kQKEmptyString);
    QKValueRelease(head);
    QKValueRelease(tail);
    QKValueRelease(s);
}

// Many elements in both storage forms: every element lies under the decimal text of its
// position (no leading zeros, no fraction, so "10" and not "010" or "10.0"), and joining
// the elements in index order gives back the text.
TEST(StringSplit, ManyElementsRoundTripUnderDecimalKeys) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "utf-16" : "native");
        std::u16string text;
        const uint32_t count = 2345;
        for (uint32_t i = 1; i <= count; i++) {
            // The number in an item is seven times its position, so a key taken from the item's
            // text instead of its position would be noticed.
            std::string item = "e" + std::to_string(i * 7);
            text.append(item.begin(), item.end());
            // The snowman has no native form, so it keeps this text in UTF-16 and makes every
            // third element non-ASCII.
            if (wide && i % 3 == 0)
                text.push_back(u'\u2603');
            // No delimiter follows the last item, so the joined text can equal the original
            // exactly.
            if (i < count)
                text.push_back(u';');
        }
        QKStringRef s = wide ? Wide(text.c_str(), uint32_t(text.size())) : FromUnits(text);
        // Makes sure that each round really runs on the storage form it is named after.
        ASSERT_EQ(QKStringIsNative(s), !wide);
        QKStringRef semicolon = Native(";");
        QKArrayRef a = nullptr;
        ASSERT_TRUE(QKStringSplit(s, semicolon, nullptr, kQKStringOptionExact, a));
        ASSERT_EQ(QKArrayGetCount(a), count);
        uint32_t position = 0, seen = 0;
        QKNameRef key = nullptr;
        QKValueRef value = nullptr;
        // The position starts at 0 and is moved on by the call itself. The loop relies on no order
        // of the entries; it only checks the form of each key and counts them.
        while (QKArrayIterate(a, position, key, value)) {
            std::string k = Utf8(QKNameGetString(key));
            uint32_t n = uint32_t(std::stoul(k));
            // Printing the parsed number again exposes any other spelling: "010" parses to 10,
            // which prints as "10" and differs from the key.
            EXPECT_EQ(k, std::to_string(n));
            EXPECT_TRUE(n >= 1 && n <= count) << k;
            seen++;
        }
        EXPECT_EQ(seen, count);
        std::u16string joined;
        for (int32_t i = 1; i <= int32_t(count); i++) {
            QKValueRef v = nullptr;
            ASSERT_TRUE(QKArrayFetchValueAtIndex(a, i, v)) << i;
            joined += UnitsOf(static_cast<QKStringRef>(v));
            if (i < int32_t(count))
                joined.push_back(u';');
        }
        EXPECT_TRUE(joined == text);
        QKValueRef v = nullptr;
        // Index keys run from 1 to count, so both 0 and 2346 must be absent.
        EXPECT_FALSE(QKArrayFetchValueAtIndex(a, 0, v));
        EXPECT_FALSE(QKArrayFetchValueAtIndex(a, int32_t(count) + 1, v));
        // A key is looked up by its exact text, so spellings with the same numeric value must not
        // reach element 10.
        for (const char *lookalike : {"010", "10.0", "+10", " 10"})
            EXPECT_EQ(Keyed(a, lookalike), "<missing>") << lookalike;
        // Position 10 holds "e" and 10 * 7. As 10 is not a multiple of 3, no snowman follows it in
        // the UTF-16 round either.
        EXPECT_EQ(Keyed(a, "10"), "e70");
        QKValueRelease(a);
        QKValueRelease(semicolon);
        QKValueRelease(s);
    }
}

// Keys that look like the same number are different keys, in both storage forms.
TEST(StringSplit, KeyedLookalikeNumbersStayApart) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "utf-16" : "native");
        // The final snowman makes the text UTF-16 and becomes part of the last value, so the
        // expected text for "1e0" differs between the rounds.
        const char16_t *text = wide ? u"1=int;1.0=real;01=zero;1e0=exp\u2603" : u"1=int;1.0=real;01=zero;1e0=exp";
        QKStringRef s = wide ? Wide(text) : FromUnits(text);
        QKStringRef semicolon = Native(";"), equals = Native("=");
        QKArrayRef a = nullptr;
        ASSERT_TRUE(QKStringSplit(s, semicolon, equals, kQKStringOptionExact, a));
        EXPECT_EQ(QKArrayGetCount(a), 4u);
        EXPECT_EQ(Keyed(a, "1"), "int");
        EXPECT_EQ(Keyed(a, "1.0"), "real");
        EXPECT_EQ(Keyed(a, "01"), "zero");
        EXPECT_EQ(Keyed(a, "1e0"), wide ? "exp\u2603" : "exp");
        QKValueRef v = nullptr;
        // The integer index 1 finds the entry whose key was the text "1", and neither "1.0" nor
        // "01", although all three have the same numeric value.
        ASSERT_TRUE(QKArrayFetchValueAtIndex(a, 1, v));
        EXPECT_EQ(Utf8(static_cast<QKStringRef>(v)), "int");
        QKValueRelease(a);
        QKValueRelease(semicolon);
        QKValueRelease(equals);
        QKValueRelease(s);
    }
}
