// Filtered comparison, search, hashing and wildcard matching under the four comparison
// options, over native and UTF-16 text alike.
#include "test_support.h"

#include "foundation/string.h"
#include "foundation/text_filter.h"
#include "foundation/unicode/unicode.h"
#include "foundation/unicode_compare.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// A text in UTF-16 and, when every character has one, in native bytes.
struct Text {
    // Storage that forms point into, so a text must outlive the forms made from it.
    std::u16string units;
    // Unset when some unit has no native byte. An empty text does have a native form, an empty
    // one.
    std::optional<std::string> native;

    // Converts unit by unit and gives up at the first one without a byte, leaving the native form
    // unset. U+00E9 becomes byte E9 and U+20AC becomes 80, while a combining acute or half of a
    // surrogate pair ends the attempt.
    explicit Text(std::u16string u) : units(std::move(u)) {
        std::string bytes;
        for (char16_t c : units) {
            uint8_t b = 0;
            // ASCII and A0 to FF have the same values in Windows-1252 and Unicode. The range 80 to
            // 9F does not, so those units go through the lookup.
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
                bytes += static_cast<char>(c);
            else if (QKUnicodeCodepointToWindows1252(c, b))
                bytes += static_cast<char>(b);
            else
                return;
        }
        native = bytes;
    }
};

// One storage form of a text: the arguments of the filtered operations.
struct Form {
    // Borrowed from a Text, not owned.
    const void *chars;
    // Counts bytes in the native form and UTF-16 units otherwise.
    uint32_t count;
    bool native;
};

// Every storage form a text has: UTF-16 always, native when it can be.
std::vector<Form> Forms(const Text &t) {
    // The UTF-16 form always comes first, so a text without native bytes is still tested once.
    std::vector<Form> forms = {{t.units.data(), static_cast<uint32_t>(t.units.size()), false}};
    if (t.native)
        forms.push_back({t.native->data(), static_cast<uint32_t>(t.native->size()), true});
    return forms;
}

const char *FormName(const Form &f) { return f.native ? "native" : "UTF-16"; }

// Reduces a comparison result to -1, 0 or 1, because results can be differences of any size.
int Sign(int32_t v) { return (v > 0) - (v < 0); }

// Each operation leaves no filter stage behind.
class UnicodeCompare : public testing::Test {
protected:
    // The count at the start is the baseline, so chains that were alive before the test don't
    // matter. A chain that an operation fails to destroy shows up as a higher count in TearDown.
    void SetUp() override { m_live = QKTextFilterGetLiveCount(); }
    void TearDown() override { EXPECT_EQ(QKTextFilterGetLiveCount(), m_live) << "a chain was not destroyed"; }
    uint32_t m_live = 0;
};

} // namespace

// The four options side by side: exact, exact after NFC, caseless after NFC, caseless.
TEST_F(UnicodeCompare, OptionsTable) {
    struct Case {
        std::u16string a, b;
        // Indexed by the option value itself, 0 to 3, in the order given above the test. E with an
        // acute against U+00E9 is equal only at index 2, the one option that both folds and
        // composes.
        bool equal[4];
    } cases[] = {
        {u"abc", u"abc", {true, true, true, true}},
        {u"ABC", u"abc", {false, false, true, true}},
        {u"e\u0301", u"\u00E9", {false, true, true, false}},
        {u"E\u0301", u"\u00E9", {false, false, true, false}},
        {u"\u00C9t\u00E9", u"e\u0301TE\u0301", {false, false, true, false}},
        // Simple folding keeps the sharp s: it is not "ss".
        {u"stra\u00DFe", u"STRASSE", {false, false, false, false}},
        // The micro sign (native 0xB5) folds to the Greek small mu.
        {u"\u00B5", u"\u03BC", {false, false, true, true}},
        // Native 0x80 and U+20AC are one character.
        {u"\u20AC1", u"\u20AC1", {true, true, true, true}},
        {u"\u0160", u"\u0161", {false, false, true, true}},
        {u"", u"", {true, true, true, true}},
        {u"a", u"", {false, false, false, false}},
    };
    for (const Case &c : cases) {
        Text a(c.a), b(c.b);
        // Two texts that both have native bytes are compared in four combinations of storage, and
        // all of them must agree with the same row.
        for (const Form &fa : Forms(a))
            for (const Form &fb : Forms(b))
                for (QKStringOptions o = 0; o < 4; o++) {
                    // The case number is the distance of the loop's reference from the start of
                    // the array, so the loop must go by reference and not by copy.
                    SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " " << FormName(fa) << "/"
                                                    << FormName(fb) << " option " << o);
                    // Native text is never normalised: a pair that differs only in form can't
                    // meet in native storage, so the table holds for every pair of forms.
                    int32_t r = QKUnicodeCompare(fa.chars, fa.count, fa.native, fb.chars, fb.count, fb.native, o);
                    EXPECT_EQ(r == 0, c.equal[o]);
                    int32_t back = QKUnicodeCompare(fb.chars, fb.count, fb.native, fa.chars, fa.count, fa.native, o);
                    // Swapping the arguments must turn the order round, and equal texts must stay
                    // equal.
                    EXPECT_EQ(Sign(back), -Sign(r));
                }
    }
}

TEST_F(UnicodeCompare, OrderAndLengths) {
    struct Case {
        std::u16string a, b;
        QKStringOptions options;
        // The exact result: the difference of the first code points that differ, or -1 or 1 when
        // one text runs out first. The emoji gives 0x1F600 - 0xFFFF, which is positive; comparing
        // units would set 0xD83D against 0xFFFF and reverse the order.
        int32_t expected;
    } cases[] = {
        {u"abc", u"abd", 0, 'c' - 'd'},
        {u"ab", u"abc", 0, -1},
        {u"abc", u"ab", 0, 1},
        {u"ABC", u"abc", 3, 0},
        {u"ABC", u"abc", 0, 'A' - 'a'},
        {u"\U0001F600", u"\uFFFF", 0, 0x1F600 - 0xFFFF}, // pairs compare as code points
        {u"", u"x", 2, -1},
    };
    for (const Case &c : cases) {
        Text a(c.a), b(c.b);
        for (const Form &fa : Forms(a))
            for (const Form &fb : Forms(b)) {
                SCOPED_TRACE(testing::Message() << (&c - cases) << " " << FormName(fa) << "/" << FormName(fb));
                EXPECT_EQ(QKUnicodeCompare(fa.chars, fa.count, fa.native, fb.chars, fb.count, fb.native, c.options),
                          c.expected);
            }
    }
}

TEST_F(UnicodeCompare, SharedPrefixAndSuffix) {
    struct Case {
        std::u16string a, b;
        QKStringOptions options;
        // The first of each pair counts units of a, the second units of b. An e with an acute
        // against U+00E9 is one shared character, but 2 units on one side and 1 on the other.
        uint32_t prefix, other_prefix, suffix, other_suffix;
    } cases[] = {
        {u"hello world", u"help", 0, 3, 3, 0, 0},
        {u"HELLO", u"hello", 3, 5, 5, 5, 5},
        {u"abc", u"xbc", 0, 0, 0, 2, 2},
        {u"abc", u"", 0, 0, 0, 0, 0},
        // Lengths count each text's own units.
        {u"e\u0301x", u"\u00E9y", 1, 2, 1, 0, 0},
        {u"xe\u0301", u"y\u00E9", 1, 0, 0, 2, 1},
        {u"\U0001F600a", u"\U0001F600b", 0, 2, 2, 0, 0},
    };
    for (const Case &c : cases) {
        Text a(c.a), b(c.b);
        for (const Form &fa : Forms(a))
            for (const Form &fb : Forms(b)) {
                SCOPED_TRACE(testing::Message() << (&c - cases) << " " << FormName(fa) << "/" << FormName(fb));
                // Starting at 99, a value that no row expects, shows up a call that succeeds
                // without setting its results.
                uint32_t l = 99, ol = 99;
                ASSERT_TRUE(QKUnicodeSharedPrefix(fa.chars, fa.count, fa.native, fb.chars, fb.count, fb.native,
                                                  c.options, l, ol));
                EXPECT_EQ(l, c.prefix);
                EXPECT_EQ(ol, c.other_prefix);
                // The same two variables are overwritten here, so the prefix has to be checked
                // before this call.
                ASSERT_TRUE(QKUnicodeSharedSuffix(fa.chars, fa.count, fa.native, fb.chars, fb.count, fb.native,
                                                  c.options, l, ol));
                EXPECT_EQ(l, c.suffix);
                EXPECT_EQ(ol, c.other_suffix);
            }
    }
}

TEST_F(UnicodeCompare, BeginsAndEndsWith) {
    struct Case {
        std::u16string text, affix;
        QKStringOptions options;
        bool begins, ends;
    } cases[] = {
        {u"notes.txt", u"NOTES", 3, true, false},
        {u"notes.txt", u".TXT", 2, false, true},
        {u"notes.txt", u"", 0, true, true},
        {u"", u"", 0, true, true},
        {u"", u"a", 0, false, false},
        {u"ab", u"abc", 0, false, false},
        {u"caf\u00E9", u"e\u0301", 1, false, true},
        {u"e\u0301t\u00E9", u"\u00E9", 1, true, true},
        {u"e\u0301t\u00E9", u"\u00E9", 0, false, true},
    };
    for (const Case &c : cases) {
        Text t(c.text), x(c.affix);
        for (const Form &ft : Forms(t))
            for (const Form &fx : Forms(x)) {
                SCOPED_TRACE(testing::Message() << (&c - cases) << " " << FormName(ft) << "/" << FormName(fx));
                EXPECT_EQ(QKUnicodeBeginsWith(ft.chars, ft.count, ft.native, fx.chars, fx.count, fx.native, c.options),
                          c.begins);
                EXPECT_EQ(QKUnicodeEndsWith(ft.chars, ft.count, ft.native, fx.chars, fx.count, fx.native, c.options),
                          c.ends);
            }
    }
}

TEST_F(UnicodeCompare, Searches) {
    // Negative and 64 bits wide, so it can't be mistaken for any 32-bit offset.
    constexpr int64_t kNone = -1;
    struct Case {
        std::u16string text, needle;
        QKStringOptions options;
        // Offsets and the length are in units of the text. In the "cafe" row the match starts at 3
        // and covers e, acute, space and b, 4 units, although the needle has only 3. An empty
        // needle is never found, unlike an empty affix in the test above.
        int64_t find, find_length, first, last;
    } cases[] = {
        {u"hello world", u"WORLD", 3, 6, 5, 6, 6},
        {u"hello world", u"WORLD", 0, kNone, 0, kNone, kNone},
        {u"abcabc", u"ca", 0, 2, 2, 2, 2},
        {u"abcabc", u"ab", 0, 0, 2, 0, 3},
        {u"abc", u"c", 0, 2, 1, 2, 2},
        {u"abcc", u"c", 0, 2, 1, 2, 3},
        {u"aaaa", u"aa", 0, 0, 2, 0, 2},
        {u"abc", u"abcd", 0, kNone, 0, kNone, kNone},
        {u"", u"a", 0, kNone, 0, kNone, kNone},
        {u"abc", u"", 0, kNone, 0, kNone, kNone},
        // The match's length is counted in the text.
        {u"cafe\u0301 bar", u"\u00C9 B", 2, 3, 4, 3, 3},
        {u"x\u20ACy\u20AC", u"\u20AC", 0, 1, 1, 1, 3},
        {u"a\U0001F600b\U0001F600", u"\U0001F600", 0, 1, 2, 1, 4},
    };
    for (const Case &c : cases) {
        Text t(c.text), n(c.needle);
        for (const Form &ft : Forms(t))
            for (const Form &fn : Forms(n)) {
                SCOPED_TRACE(testing::Message() << (&c - cases) << " " << FormName(ft) << "/" << FormName(fn));
                QKStringRange range = {99, 99};
                bool found = QKUnicodeFind(ft.chars, ft.count, ft.native, fn.chars, fn.count, fn.native, c.options,
                                           range);
                // Stops the test on a mismatch, since the range means something only when both
                // sides agree that there is a match.
                ASSERT_EQ(found, c.find != kNone);
                if (found) {
                    EXPECT_EQ(range.start, c.find);
                    EXPECT_EQ(range.count, c.find_length);
                }
                uint32_t offset = 99;
                // Must find the same place as the range search, but reports no length.
                found = QKUnicodeFirstIndexOf(ft.chars, ft.count, ft.native, fn.chars, fn.count, fn.native, c.options,
                                              offset);
                ASSERT_EQ(found, c.first != kNone);
                if (found) {
                    EXPECT_EQ(offset, c.first);
                }
                // Here the expected value is the outcome of the first-index search just above, so
                // the two operations are held to the same answer.
                EXPECT_EQ(QKUnicodeContains(ft.chars, ft.count, ft.native, fn.chars, fn.count, fn.native, c.options),
                          found);
                // The last match is the one with the highest start, given as an offset from the
                // beginning: "ab" in "abcabc" is at 3.
                found = QKUnicodeLastIndexOf(ft.chars, ft.count, ft.native, fn.chars, fn.count, fn.native, c.options,
                                             offset);
                ASSERT_EQ(found, c.last != kNone);
                if (found) {
                    EXPECT_EQ(offset, c.last);
                }
            }
    }
}

TEST_F(UnicodeCompare, CharacterSearch) {
    constexpr int64_t kNone = -1;
    struct Case {
        std::u16string text;
        // A whole code point, which can lie beyond 16 bits. It is folded like the text: 'A' under
        // option 3 finds the small a in "xay".
        uint32_t c;
        QKStringOptions options;
        // Offsets of the first unit of a match. Under option 1 both spellings of the accented e
        // count, at 0 and 2; under option 0 only the composed one at 2 does.
        int64_t first, last;
    } cases[] = {
        {u"xay", 'A', 3, 1, 1},
        {u"xay", 'A', 0, kNone, kNone},
        {u"aXbx", 'x', 2, 1, 3},
        {u"e\u0301\u00E9", 0xE9, 1, 0, 2},
        {u"e\u0301\u00E9", 0xE9, 0, 2, 2},
        // A character outside the Basic Multilingual Plane is found at its first unit.
        {u"\U0001F600a\U0001F600", 0x1F600, 0, 0, 3},
        {u"", 'a', 0, kNone, kNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(&c - cases);
        // These searches take UTF-16 units and no storage flag, so there is no loop over forms
        // here.
        uint32_t n = static_cast<uint32_t>(c.text.size()), offset = 99;
        bool found = QKUnicodeFirstIndexOfChar(c.text.data(), n, c.c, c.options, offset);
        ASSERT_EQ(found, c.first != kNone);
        if (found) {
            EXPECT_EQ(offset, c.first);
        }
        found = QKUnicodeLastIndexOfChar(c.text.data(), n, c.c, c.options, offset);
        ASSERT_EQ(found, c.last != kNone);
        if (found) {
            EXPECT_EQ(offset, c.last);
        }
    }
}

TEST_F(UnicodeCompare, HashFollowsTheOptions) {
    // Hashes the UTF-16 form, which serves below as the reference for the native hash.
    auto hash = [](const std::u16string &s, QKStringOptions o) {
        return QKUnicodeHash(s.data(), static_cast<uint32_t>(s.size()), o);
    };
    // FNV-1a of the UTF-16 units, low byte first.
    EXPECT_EQ(hash(u"abc", 0), 0xAE1E997Du);
    // With no units to mix in, the result is the starting value of 32-bit FNV-1a.
    EXPECT_EQ(hash(u"", 0), 0x811C9DC5u);
    // The options change the text before it is hashed and don't enter the hash themselves, so a
    // folded "ABC" hashes like a plain "abc". Texts that compare equal under an option need this
    // to share a hash.
    EXPECT_EQ(hash(u"ABC", 3), hash(u"abc", 0));
    EXPECT_NE(hash(u"ABC", 0), hash(u"abc", 0));
    EXPECT_EQ(hash(u"e\u0301", 1), hash(u"\u00E9", 0));
    // Option 2 folds the E and then composes it with the acute, which leaves the single unit
    // U+00E9.
    EXPECT_EQ(hash(u"E\u0301", 2), hash(u"\u00E9", 0));
    EXPECT_NE(hash(u"e\u0301", 0), hash(u"\u00E9", 0));

    // The same text hashes alike in native storage (bytes mapped to their characters).
    for (QKStringOptions o = 0; o < 4; o++) {
        SCOPED_TRACE(o);
        EXPECT_EQ(hash(u"A", o), QKNativeCharsHash("A", 1, o));
        // Both sides have 6 characters. Bytes E9 and 80 must be hashed as U+00E9 and U+20AC, two
        // bytes for each unit, or the results would differ.
        EXPECT_EQ(hash(u"Caf\u00E9 \u20AC", o), QKNativeCharsHash("Caf\xE9 \x80", 6, o));
    }
}

TEST_F(UnicodeCompare, Wildcards) {
    // A star takes any run, even an empty one, and a question mark exactly one code point, so
    // "x?y" spans a surrogate pair. In a set, a leading ! negates, a ] right after the opening
    // bracket and a - right before the closing one stand for themselves, and a set that is never
    // closed matches nothing. The row with a zero character passes its length of 3, because
    // building the string from the literal alone would stop at the zero.
    struct Case {
        std::u16string text, pattern;
        QKStringOptions options;
        bool match;
    } cases[] = {
        {u"", u"*", 0, true},
        {u"", u"", 0, true},
        {u"a", u"", 0, false},
        {u"", u"?", 0, false},
        {u"ab", u"a*", 0, true},
        {u"abc", u"a?c", 0, true},
        {u"ac", u"a?c", 0, false},
        {u"bx", u"[a-c]x", 0, true},
        {u"dx", u"[a-c]x", 0, false},
        {u"dx", u"[!a-c]x", 0, true},
        {u"bx", u"[!a-c]x", 0, false},
        {u"]", u"[]a]", 0, true},
        {u"a", u"[]a]", 0, true},
        {u"b", u"[]a]", 0, false},
        {u"-", u"[a-]", 0, true},
        {u"a", u"[ab", 0, false},
        {u"notes.txt", u"*.txt", 0, true},
        {u"notes.tx", u"*.txt", 0, false},
        {u"notes.txt", u"*.TXT", 3, true},
        {u"notes.txt", u"*.TXT", 0, false},
        {u"Bx", u"[a-c]x", 3, true},
        {u"abcbcd", u"a*bc*d", 0, true},
        {u"abcbce", u"a*bc*d", 0, false},
        {u"abc", u"**c", 0, true},
        {u"ab", u"a**", 0, true},
        {u"\u00E9tude", u"e\u0301*", 1, true},
        {u"\u00E9tude", u"e\u0301*", 0, false},
        {u"\u00C9TUDE", u"e\u0301t?de", 2, true},
        {u"x\U0001F600y", u"x?y", 0, true},
        // The end of the pattern matches no character, not even a zero one.
        {std::u16string(u"a\0b", 3), u"a", 0, false},
    };
    for (const Case &c : cases) {
        // The pattern is converted like the text, so a native pattern is also tried against UTF-16
        // text and the other way round.
        Text t(c.text), p(c.pattern);
        for (const Form &ft : Forms(t))
            for (const Form &fp : Forms(p)) {
                SCOPED_TRACE(testing::Message() << (&c - cases) << " " << FormName(ft) << "/" << FormName(fp));
                EXPECT_EQ(QKUnicodeWildcardMatch(ft.chars, ft.count, ft.native, fp.chars, fp.count, fp.native,
                                                 c.options),
                          c.match);
            }
    }
}

TEST_F(UnicodeCompare, WildcardStarsDoNotMultiplyTheWork) {
    // Every star could take any run of a's: tried blindly that is exponential. A mismatch
    // at the very end must still be found out in plain steps.
    std::u16string text(2000, u'a');
    std::u16string pattern;
    // Forty stars, each followed by an a, need at least 40 of the 2000 a's and leave a huge number
    // of ways to share out the rest.
    for (int i = 0; i < 40; i++)
        pattern += u"*a";
    // The text has no b yet, so every way of sharing out the a's fails, and only at this last part
    // of the pattern.
    pattern += u"*b";
    EXPECT_FALSE(QKUnicodeWildcardMatch(text.data(), 2000, false, pattern.data(),
                                        static_cast<uint32_t>(pattern.size()), false, 0));
    // One b at the end is enough: the 40 a's of the pattern are met, the stars take the remaining
    // 1960, and the count passed grows to 2001.
    text += u'b';
    EXPECT_TRUE(QKUnicodeWildcardMatch(text.data(), 2001, false, pattern.data(),
                                       static_cast<uint32_t>(pattern.size()), false, 0));
}
