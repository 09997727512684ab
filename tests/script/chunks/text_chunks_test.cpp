// Text-chunk marking: tables of reads, puts and deletes per type, nested levels, counts,
// the ordinals and their error, and a sweep that no marked range ever leaves its text.
#include "exec/exec_test_support.h"
#include "script/text_chunks.h"

#include <cstdio>
#include <vector>

namespace {

// One step of a chunk expression. Both numbers count from 1 and both ends belong to the range;
// negative numbers count from the end, so -1 is the last chunk.
struct Level {
    QKChunkType type;
    int32_t x, y; // an ordinal when y is kOrdinal
};
// Tells mark to take x as an ordinal. No case may use this value as a real end number, since it
// would be read as the marker.
constexpr int32_t kOrdinal = INT32_MIN;

class TextChunks : public ExecTest {
protected:
    // Marks the levels in turn over the whole text; answers the final range.
    QKTextChunkRange mark(const std::u16string &text, const std::vector<Level> &levels, bool force, bool whole) {
        // The range covers the whole text and owns the reference to it, which passes to the caller
        // with the answer. The last member counts units added by padding and starts at 0.
        QKTextChunkRange range{MakeString(text), 0, uint32_t(text.size()), 0};
        for (size_t i = 0; i < levels.size(); i++) {
            // True when a later level is of another type than token. For line then word, the line
            // is marked with true and the word with false; for line then token, the line is marked
            // with false.
            bool further = false;
            for (size_t j = i + 1; j < levels.size(); j++)
                further = further || levels[j].type != kQKChunkTypeToken;
            const Level &l = levels[i];
            // Each call narrows the same range, so a level works inside what the one before it
            // left. Padding may also change range.text, so afterwards offsets are good only for
            // that text and not for the argument.
            if (l.y == kOrdinal)
                QKTextChunkMarkByOrdinal(ctx, l.type, l.x, force, whole, further, range);
            else
                QKTextChunkMarkByRange(ctx, l.type, l.x, l.y, force, whole, further, range);
        }
        return range;
    }
    // Marks with neither force nor whole, so the text is never padded and a chunk comes without
    // its delimiter.
    std::u16string read(const std::u16string &text, const std::vector<Level> &levels) {
        QKTextChunkRange range = mark(text, levels, false, false);
        QKStringRef out = nullptr;
        EXPECT_TRUE(QKTextChunkCopyText(ctx, static_cast<QKStringRef>(range.text), range.start, range.end, out));
        std::u16string answer = Units(out);
        QKValueRelease(out);
        QKValueRelease(range.text);
        return answer;
    }
    // Replaces the marked range (put into with force, delete with whole).
    std::u16string edit(const std::u16string &text, const std::vector<Level> &levels, bool put) {
        // The two flags are opposites here. A put forces missing chunks into being, and a delete
        // widens the range to take a delimiter along.
        QKTextChunkRange range = mark(text, levels, put, !put);
        std::u16string all = Units(static_cast<QKStringRef>(range.text));
        QKValueRelease(range.text);
        // A start past the end would make substr throw, so these checks say first which bound was
        // broken.
        EXPECT_LE(range.start, range.end);
        EXPECT_LE(range.end, all.size());
        return all.substr(0, range.start) + (put ? u"v" : u"") + all.substr(range.end);
    }
    // Gtest builds a new fixture for each test, so every test begins with a fresh context. Within
    // a test the cases share it, and a changed status or delimiter stays until it is set again.
    QKExecutionContext ctx;
};

struct ReadCase {
    const char16_t *text;
    std::vector<Level> levels;
    const char16_t *expected;
};

TEST_F(TextChunks, ReadsEachType) {
    const ReadCase cases[] = {
        // Lines: a trailing delimiter leaves an empty last line; numbers past the end are empty.
        {u"a\nb\n", {{kQKChunkTypeLine, 3, 3}}, u""},
        {u"a\nb\n", {{kQKChunkTypeLine, 2, 2}}, u"b"},
        {u"a\nb\nc", {{kQKChunkTypeLine, 2, 3}}, u"b\nc"},
        {u"a\nb\nc", {{kQKChunkTypeLine, -1, -1}}, u"c"},
        {u"a\nb\nc", {{kQKChunkTypeLine, -2, -1}}, u"b\nc"},
        {u"a\nb\nc", {{kQKChunkTypeLine, 0, 0}}, u""},
        {u"a\nb\nc", {{kQKChunkTypeLine, 3, 2}}, u""},
        {u"a\nb\nc", {{kQKChunkTypeLine, -10, 1}}, u"a"},
        {u"", {{kQKChunkTypeLine, kQKChunkOrdinalLast, kOrdinal}}, u""},
        // Items: "a,b," has two items.
        {u"a,b,", {{kQKChunkTypeItem, -1, -1}}, u"b"},
        {u"a,b,", {{kQKChunkTypeItem, 3, 3}}, u""},
        {u"a,,b", {{kQKChunkTypeItem, 3, 3}}, u"b"},
        {u"a,b,c,d", {{kQKChunkTypeItem, kQKChunkOrdinalMiddle, kOrdinal}}, u"c"},
        {u"a,b,c,d", {{kQKChunkTypeItem, kQKChunkOrdinalLast, kOrdinal}}, u"d"},
        {u"a,b,c,d", {{kQKChunkTypeItem, kQKChunkOrdinalFirst + 1, kOrdinal}}, u"b"},
        // Paragraphs: line feeds split, U+2029 ends a paragraph's text early.
        {u"a\u2029b\nc", {{kQKChunkTypeParagraph, 1, 1}}, u"a"},
        {u"a\u2029b\nc", {{kQKChunkTypeParagraph, 2, 2}}, u"c"},
        {u"a\nb\nc", {{kQKChunkTypeParagraph, 2, 3}}, u"b\nc"},
        {u"a\nb", {{kQKChunkTypeParagraph, -1, -1}}, u"b"},
        // Words: runs without White_Space; a double-quoted string is one word.
        {u"one two three", {{kQKChunkTypeWord, 2, 2}}, u"two"},
        {u"  one \t two  ", {{kQKChunkTypeWord, 2, 2}}, u"two"},
        {u"one two three", {{kQKChunkTypeWord, 2, 3}}, u"two three"},
        {u"a \"b c\" d", {{kQKChunkTypeWord, 2, 2}}, u"\"b c\""},
        {u"a \"b c\" d", {{kQKChunkTypeWord, -1, -1}}, u"d"},
        {u"a\"b c", {{kQKChunkTypeWord, 1, 1}}, u"a\"b"},
        {u"a \"b\nc d", {{kQKChunkTypeWord, 2, 2}}, u"\"b"}, // ended by the line delimiter, trimmed
        {u"a \"b c", {{kQKChunkTypeWord, 2, 2}}, u"\"b c"},  // unclosed: to the end
        {u"   ", {{kQKChunkTypeWord, 1, 1}}, u""},
        {u"one\u00a0two", {{kQKChunkTypeWord, 2, 2}}, u"two"}, // no-break space is White_Space
        // Sentences and truewords through the locale's break iterators.
        {u"Hello there. How are you? Fine.", {{kQKChunkTypeSentence, 2, 2}}, u"How are you? "},
        {u"Hello there. How are you? Fine.", {{kQKChunkTypeSentence, -1, -1}}, u"Fine."},
        {u"one, two... three!", {{kQKChunkTypeTrueword, 2, 2}}, u"two"},
        {u"one, two... three!", {{kQKChunkTypeTrueword, 2, 3}}, u"two... three"},
        {u"one, two... three!", {{kQKChunkTypeTrueword, -1, -1}}, u"three"},
        // Tokens of the script language.
        {u"put x into y", {{kQKChunkTypeToken, 2, 2}}, u"x"},
        {u"put x+1 into y", {{kQKChunkTypeToken, 3, 4}}, u"+1"},
        {u"put x into y", {{kQKChunkTypeToken, 9, 9}}, u""},
        {u"put x into y", {{kQKChunkTypeToken, -1, -1}}, u"y"},
        // Chars are graphemes; code points take a surrogate pair whole; code units one each.
        {u"e\u0301x", {{kQKChunkTypeChar, 2, 2}}, u"x"},
        {u"e\u0301x", {{kQKChunkTypeCodepoint, 2, 2}}, u"\u0301"},
        {u"e\u0301x", {{kQKChunkTypeCodeunit, 2, 2}}, u"\u0301"},
        {u"a\U0001F600b", {{kQKChunkTypeCodepoint, 2, 2}}, u"\U0001F600"},
        {u"a\U0001F600b", {{kQKChunkTypeCodepoint, 3, 3}}, u"b"},
        {u"a\U0001F600b", {{kQKChunkTypeChar, -1, -1}}, u"b"},
        {u"abc", {{kQKChunkTypeChar, 10, 10}}, u""},
        {u"abc", {{kQKChunkTypeChar, 0, 0}}, u""},
        {u"abc", {{kQKChunkTypeChar, -10, -10}}, u""},
        {u"abcdefghij", {{kQKChunkTypeChar, -3, -1}}, u"hij"},
        {u"abcdefghij", {{kQKChunkTypeChar, 3, 5}}, u"cde"},
        {u"abcdefghij", {{kQKChunkTypeChar, kQKChunkOrdinalLast, kOrdinal}}, u"j"},
        // Nested levels stay inside the range above.
        {u"a b,c d\ne f,g h", {{kQKChunkTypeLine, 2, 2}, {kQKChunkTypeItem, 2, 2}, {kQKChunkTypeWord, 2, 2}}, u"h"},
        {u"abc\ndef", {{kQKChunkTypeLine, 1, 1}, {kQKChunkTypeCodeunit, 10, 10}}, u""},
        {u"abc\ndef", {{kQKChunkTypeLine, 2, 2}, {kQKChunkTypeChar, 2, 3}}, u"ef"},
        {u"one two\nthree four", {{kQKChunkTypeLine, 2, 2}, {kQKChunkTypeWord, -1, -1}}, u"four"},
        {u"x,\"a b\nc\"", {{kQKChunkTypeItem, 2, 2}, {kQKChunkTypeLine, 1, 1}, {kQKChunkTypeWord, 1, 1}}, u"\"a b"},
        {u"a.b c\nHi there. Bye.", {{kQKChunkTypeLine, 2, 2}, {kQKChunkTypeSentence, 2, 2}}, u"Bye."},
        {u"put a\nput b into c", {{kQKChunkTypeLine, 2, 2}, {kQKChunkTypeToken, 2, 2}}, u"b"},
    };
    for (const ReadCase &c : cases) {
        EXPECT_EQ(read(c.text, c.levels), c.expected) << "text: " << Native(Held<QKString>(MakeString(c.text)).get());
        // A number past the end is no error, only an empty chunk.
        EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    }
}

struct EditCase {
    const char16_t *text;
    std::vector<Level> levels;
    bool put; // else delete
    const char16_t *expected;
};

TEST_F(TextChunks, PutsPadAndDeletesTakeTheirDelimiter) {
    const EditCase cases[] = {
        {u"a\nb\n", {{kQKChunkTypeLine, 3, 3}}, true, u"a\nb\nv"},
        {u"a\nb\n", {{kQKChunkTypeLine, 4, 4}}, true, u"a\nb\n\nv"},
        {u"", {{kQKChunkTypeLine, 3, 3}}, true, u"\n\nv"},
        {u"a\nb", {{kQKChunkTypeLine, 4, 4}}, true, u"a\nb\n\nv"},
        {u"a", {{kQKChunkTypeItem, 3, 3}}, true, u"a,,v"},
        {u"a,b", {{kQKChunkTypeItem, 2, 2}}, true, u"a,v"},
        // A count of 0 is the empty range at offset 0 of the whole text, even inside a line.
        {u"a\nb\nc", {{kQKChunkTypeLine, 2, 1}}, true, u"va\nb\nc"},
        {u"a\nb\nc", {{kQKChunkTypeLine, 2, 2}, {kQKChunkTypeItem, 2, 1}}, true, u"va\nb\nc"},
        // Nested padding pads inside the outer chunk.
        {u"x\ny", {{kQKChunkTypeLine, 1, 1}, {kQKChunkTypeItem, 3, 3}}, true, u"x,,v\ny"},
        // Other types never pad.
        {u"ab", {{kQKChunkTypeChar, 5, 5}}, true, u"abv"},
        {u"one", {{kQKChunkTypeWord, 3, 3}}, true, u"onev"},
        {u"a", {{kQKChunkTypeParagraph, 3, 3}}, true, u"av"},
        // Deletes.
        {u"a\nb\nc", {{kQKChunkTypeLine, 2, 2}}, false, u"a\nc"},
        {u"a\nb\nc", {{kQKChunkTypeLine, 3, 3}}, false, u"a\nb"},
        {u"a\nb\nc", {{kQKChunkTypeLine, 1, 1}}, false, u"b\nc"},
        {u"abc", {{kQKChunkTypeLine, 1, 1}}, false, u""},
        {u"a\nb", {{kQKChunkTypeLine, 5, 5}}, false, u"a\nb"},
        {u"a,b,c", {{kQKChunkTypeItem, -1, -1}}, false, u"a,b"},
        {u"one two three", {{kQKChunkTypeWord, 2, 2}}, false, u"one three"},
        {u"one two three", {{kQKChunkTypeWord, 3, 3}}, false, u"one two"},
        {u"one two three", {{kQKChunkTypeWord, 1, 1}}, false, u"two three"},
        {u"a\nb\nc", {{kQKChunkTypeParagraph, 2, 2}}, false, u"a\nc"},
        {u"a\nb\nc", {{kQKChunkTypeParagraph, 3, 3}}, false, u"a\nb"},
        // A last paragraph inside an item takes no unit from outside the item.
        {u"x,a", {{kQKChunkTypeItem, 2, 2}, {kQKChunkTypeParagraph, 1, 1}}, false, u"x,"},
        // A further level keeps the line from widening; the last word takes the space before it.
        {u"a b\nc d", {{kQKChunkTypeLine, 1, 1}, {kQKChunkTypeWord, 2, 2}}, false, u"a\nc d"},
        {u"abc", {{kQKChunkTypeChar, 2, 2}}, false, u"ac"},
        {u"a\U0001F600b", {{kQKChunkTypeCodepoint, 2, 2}}, false, u"ab"},
    };
    for (const EditCase &c : cases)
        EXPECT_EQ(edit(c.text, c.levels, c.put), c.expected)
            << "text: " << Native(Held<QKString>(MakeString(c.text)).get()) << (c.put ? " put" : " delete");
}

TEST_F(TextChunks, DelimitersOfAnyLengthAreMeasuredByTheirMatch) {
    // The context owns its delimiters, so the old one is released before a new one is put in its
    // place.
    QKValueRelease(ctx.lineDelimiter);
    ctx.lineDelimiter = MakeString(u"XY");
    ctx.caseSensitive = false;
    EXPECT_EQ(read(u"axyb", {{kQKChunkTypeLine, 2, 2}}), u"b");
    EXPECT_EQ(edit(u"axybXYc", {{kQKChunkTypeLine, 2, 2}}, false), u"axyc");
    EXPECT_EQ(edit(u"a", {{kQKChunkTypeLine, 3, 3}}, true), u"aXYXYv");
    ctx.caseSensitive = true;
    EXPECT_EQ(read(u"axyb", {{kQKChunkTypeLine, 2, 2}}), u"");
    // An empty delimiter never matches: one chunk, and padding adds nothing.
    QKValueRelease(ctx.itemDelimiter);
    ctx.itemDelimiter = MakeString(u"");
    EXPECT_EQ(read(u"a,b", {{kQKChunkTypeItem, 1, 1}}), u"a,b");
    EXPECT_EQ(edit(u"a", {{kQKChunkTypeItem, 3, 3}}, true), u"av");
}

TEST_F(TextChunks, BadOrdinalsReportErrorAndLeaveTheRange) {
    for (int32_t ordinal : {9, 10, 22, 23, 0, 26}) {
        // Both the recorded errors and the status are cleared on each round. Otherwise what the
        // last ordinal left behind would satisfy the checks for this one.
        QKTestClearExecutionErrors();
        ctx.status = kQKExecutionStatusNormal;
        // Built by hand rather than through mark, so that the range can be compared with its
        // starting values.
        QKTextChunkRange range{MakeString(u"a\nb"), 0, 3, 0};
        testing::internal::CaptureStderr();
        QKTextChunkMarkByOrdinal(ctx, kQKChunkTypeLine, ordinal, false, false, false, range);
        // The whole output is compared, so the message must appear exactly once for each bad
        // ordinal.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "QKChunk: ERROR bad extents\n");
        EXPECT_EQ(ctx.status, kQKExecutionStatusError) << ordinal;
        EXPECT_EQ(QKTestLastExecutionError(), 810u) << ordinal;
        // The range is still the whole text, 0 to 3: a refused ordinal narrows nothing.
        EXPECT_EQ(range.start, 0u);
        EXPECT_EQ(range.end, 3u);
        QKValueRelease(range.text);
    }
}

TEST_F(TextChunks, AnyPicksAnExistingChunk) {
    // Which item comes out is left open, so the check accepts each of the three. Repeating it
    // gives a pick outside the items, or an empty one, many chances to show.
    for (int i = 0; i < 50; i++) {
        std::u16string chunk = read(u"a,b,c", {{kQKChunkTypeItem, kQKChunkOrdinalAny, kOrdinal}});
        EXPECT_TRUE(chunk == u"a" || chunk == u"b" || chunk == u"c") << Native(MakeString(chunk));
    }
    // An empty text has no items to pick from, and the answer is an empty chunk rather than an
    // error.
    EXPECT_EQ(read(u"", {{kQKChunkTypeItem, kQKChunkOrdinalAny, kOrdinal}}), u"");
}

TEST_F(TextChunks, ResolvesNumbersToFirstAndCount) {
    struct {
        int32_t x, y;
        // First counts from 0, unlike x and y. In ten chars, 3 to 5 gives first 2 and count 3, and
        // -3 to -1 gives 7 and 3. A start before the text is cut, so -20 to 2 gives 0 and 2. A
        // reversed pair such as 5 to 3 keeps its first, 4, with a count of 0.
        uint32_t first, count;
    } const cases[] = {
        {3, 5, 2, 3}, {-1, -1, 9, 1}, {0, 0, 0, 0}, {5, 3, 4, 0}, {-3, -1, 7, 3}, {-20, 2, 0, 2}, {1, -1, 0, 10},
    };
    Held<QKString> text(MakeString(u"abcdefghij"));
    for (const auto &c : cases) {
        // No case expects 99, so a result that is never written shows up as a failure.
        uint32_t first = 99, count = 99;
        QKTextChunkResolveRange(ctx, kQKChunkTypeChar, c.x, c.y, text.get(), 0, 10, first, count);
        EXPECT_EQ(first, c.first) << c.x << " to " << c.y;
        EXPECT_EQ(count, c.count) << c.x << " to " << c.y;
    }
}

// A surrogate pair is one native byte: the converted range is limited to the data even
// when the byte level then fails.
TEST_F(TextChunks, BytesKeepTheRangeInsideShorterData) {
    // Four code units: "a", the two halves of the pair, and "b".
    QKTextChunkRange range{MakeString(u"a\U0001F600b"), 0, 4, 0};
    testing::internal::CaptureStderr();
    // Ordinal 0 is refused, but the text has already been turned into data by then, as the checks
    // below rely on.
    QKTextChunkMarkBytesByOrdinal(ctx, 0, range);
    // Taken only to keep the expected message out of the test's output; its wording is checked in
    // the ordinal test above.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
    ASSERT_EQ(QKDataGetByteCount(static_cast<QKDataRef>(range.text)), 3u);
    EXPECT_EQ(range.start, 0u);
    // The end was 4 in code units and is cut to the 3 bytes there now are.
    EXPECT_EQ(range.end, 3u);
    QKValueRelease(range.text);
}

TEST_F(TextChunks, BytesConvertTheTextToData) {
    QKTextChunkRange range{MakeString(u"ab\u00e9d"), 0, 4, 0};
    QKTextChunkMarkByRange(ctx, kQKChunkTypeCodeunit, 2, 4, false, false, false, range);
    QKTextChunkMarkBytesByRange(ctx, 2, 2, range);
    // From here on range.text holds data and no longer a string, so it has to be cast and measured
    // as data.
    ASSERT_EQ(QKValueGetTypeCode(range.text), kQKValueTypeCodeData);
    QKDataRef out = nullptr;
    ASSERT_TRUE(QKTextChunkCopyBytes(ctx, static_cast<QKDataRef>(range.text), range.start, range.end, out));
    ASSERT_EQ(QKDataGetByteCount(out), 1u);
    EXPECT_EQ(QKDataGetByteAtIndex(out, 0), 0xE9); // the native form of é
    QKValueRelease(out);
    QKTextChunkMarkBytesByOrdinal(ctx, kQKChunkTypeLine, range); // a bad ordinal
    EXPECT_EQ(QKTestLastExecutionError(), 810u);
    QKValueRelease(range.text);
    // The bad ordinal left the context in error, so the status is reset before the next marks.
    ctx.status = kQKExecutionStatusNormal;
    range = QKTextChunkRange{MakeString(u"abc"), 0, 3, 0};
    QKTextChunkMarkBytesByOrdinal(ctx, kQKChunkOrdinalLast, range);
    EXPECT_EQ(range.start, 2u);
    EXPECT_EQ(range.end, 3u);
    // Counts inside the single byte marked above. Bytes 5 to 9 lie past it, so the range shrinks
    // to an empty one at its end, 3, without padding the data.
    QKTextChunkMarkBytesByRange(ctx, 5, 9, range);
    EXPECT_EQ(range.start, 3u);
    EXPECT_EQ(range.end, 3u);
    QKValueRelease(range.text);
}

struct CountCase {
    const char16_t *text;
    QKChunkType type;
    uint32_t count;
};

TEST_F(TextChunks, CountsEachType) {
    const CountCase cases[] = {
        {u"", kQKChunkTypeLine, 0},
        {u"a\nb\n", kQKChunkTypeLine, 2},
        {u"\n", kQKChunkTypeLine, 1},
        {u"a\n\nb", kQKChunkTypeLine, 3},
        {u"a,b,", kQKChunkTypeItem, 2},
        {u"a,,b", kQKChunkTypeItem, 3},
        {u"a\u2029b\nc", kQKChunkTypeParagraph, 2},
        {u"one \"two three\" four", kQKChunkTypeWord, 3},
        {u"   ", kQKChunkTypeWord, 0},
        {u"Hi. Bye. Ok", kQKChunkTypeSentence, 3},
        {u"one, two... three!", kQKChunkTypeTrueword, 3},
        {u"put x into y", kQKChunkTypeToken, 4},
        {u"put \"x", kQKChunkTypeToken, 1}, // stops at the unclosed literal
        {u"e\u0301x", kQKChunkTypeChar, 2},
        {u"e\u0301x", kQKChunkTypeCodepoint, 3},
        {u"a\U0001F600b", kQKChunkTypeCodepoint, 3},
        {u"a\U0001F600b", kQKChunkTypeCodeunit, 4},
        {u"abc", kQKChunkTypeChar, 3},
    };
    for (const CountCase &c : cases) {
        Held<QKString> text(MakeString(c.text));
        EXPECT_EQ(QKTextChunkCountAll(ctx, c.type, text.get()), c.count)
            << Native(text.get()) << " type " << c.type;
    }
    EXPECT_EQ(QKTestExecutionErrors(), ""); // the token scan records nothing
    Held<QKString> text(MakeString(u"a,b\nc,d,e"));
    // The last two arguments are a start and a length in code units. Start 4 and length 5 cover
    // "c,d,e", so the items of the first line aren't counted.
    EXPECT_EQ(QKTextChunkCount(ctx, kQKChunkTypeItem, text.get(), 4, 5), 3u);
    // A start past the end of the text counts as nothing.
    EXPECT_EQ(QKTextChunkCount(ctx, kQKChunkTypeItem, text.get(), 40, 5), 0u);
    // The text is 9 units long, so a length of 100 from offset 6 is cut to the 3 that remain.
    EXPECT_EQ(QKTextChunkCount(ctx, kQKChunkTypeCodeunit, text.get(), 6, 100), 3u);
}

TEST_F(TextChunks, SkipWordStopsAtTheEndOfTheText) {
    Held<QKString> text(MakeString(u"ab \"cd ef\"  \"gh"));
    uint32_t p = 0;
    QKTextChunkSkipWord(ctx, text.get(), true, p);
    // Past "ab" and the space, to the opening quote at offset 3.
    EXPECT_EQ(p, 3u);
    QKTextChunkSkipWord(ctx, text.get(), true, p);
    // The quoted word runs from 3 to 9, with its inner space, and the two spaces after it are
    // passed as well, which leads to offset 12.
    EXPECT_EQ(p, 12u);
    QKTextChunkSkipWord(ctx, text.get(), false, p);
    // The quote at 12 is never closed, so the word runs to the end of the text, at 15.
    EXPECT_EQ(p, 15u);
    p = 99;
    QKTextChunkSkipWord(ctx, text.get(), true, p);
    // A position already past the end is brought back to the end.
    EXPECT_EQ(p, 15u);
}

// Every type, over texts with delimiters, quotes, pairs and marks, every small range and
// both flags: no range leaves its text or its enclosing range unless padding grew it.
TEST_F(TextChunks, NoRangeLeavesTheText) {
    const char16_t *texts[] = {u"",   u"\n",          u"a,b\n\"c d\ne f\"\u2029g",  u"  \t ",
                               u"\"", u"x\U0001F600\u0301,y. Z! ", u"put x into \"y\n, z"};
    // Covers numbers before the start, from the end, zero, inside and past the end. Used for both
    // x and y, they also give reversed pairs such as 5 to 1.
    const int32_t numbers[] = {-4, -1, 0, 1, 2, 5};
    for (const char16_t *t : texts)
        for (QKChunkType type = kQKChunkTypeLine; type <= kQKChunkTypeCodeunit; type++)
            for (int32_t x : numbers)
                for (int32_t y : numbers)
                    for (int flags = 0; flags < 8; flags++) {
                        std::u16string s(t);
                        // Starting at every third unit puts the range's start in the middle of
                        // words and quoted strings too. The bound is inclusive, so the empty text
                        // still gets one round.
                        for (uint32_t from = 0; from <= s.size(); from += 3) {
                            QKTextChunkRange range{MakeString(s), from, uint32_t(s.size()), 0};
                            // The bits of flags are 1 for force, 2 for whole and 4 for further, so
                            // 5 means force and further without whole.
                            bool force = (flags & 1) != 0;
                            QKTextChunkMarkByRange(ctx, type, x, y, force, (flags & 2) != 0, (flags & 4) != 0, range);
                            // Measured on the range's text after marking, as force may have padded
                            // it beyond the size of s.
                            uint32_t length = QKStringGetLength(static_cast<QKStringRef>(range.text));
                            EXPECT_LE(range.start, range.end);
                            EXPECT_LE(range.end, length);
                            // The added count must match the real growth of the text exactly,
                            // since it tells how many units the padding put in.
                            EXPECT_EQ(uint32_t(range.added), length - s.size());
                            if (!force) {
                                // Without force the text must not grow at all, whatever the other
                                // two flags say.
                                EXPECT_EQ(range.added, 0);
                            }
                            QKValueRelease(range.text);
                        }
                    }
    // Nothing in the loops resets the status, so this one check speaks for every combination.
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
}

} // namespace
