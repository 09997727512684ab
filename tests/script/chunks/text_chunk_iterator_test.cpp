// The chunk iterator: the chunks it yields per type with their absolute offsets and last
// flags, is-among and the offsets.
#include "script/exec_test_support.h"
#include "script/text_chunk_iterator.h"

#include <random>
#include <vector>

namespace {

class TextChunkIteratorTest : public ExecTest {
protected:
    // "start+length" per chunk, "!" after the last one.
    std::string walk(QKChunkType type, const std::u16string &text, uint32_t start = 0, uint32_t count = UINT32_MAX) {
        Held<QKString> s(MakeString(text));
        QKTextChunkIterator iterator(type, s.get(), start, count);
        std::string out;
        while (iterator.next(ctx)) {
            out += std::to_string(iterator.getStart()) + "+" + std::to_string(iterator.getLength());
            out += iterator.isLast() ? "! " : " ";
        }
        return out;
    }
    bool among(QKChunkType type, const std::u16string &text, const std::u16string &value) {
        Held<QKString> s(MakeString(text)), v(MakeString(value));
        QKTextChunkIterator iterator(type, s.get());
        return iterator.isAmong(ctx, v.get());
    }
    uint32_t offset(QKChunkType type, const std::u16string &value, const std::u16string &text, uint32_t skip) {
        Held<QKString> s(MakeString(text)), v(MakeString(value));
        QKTextChunkIterator iterator(type, s.get());
        return iterator.chunkOffset(ctx, v.get(), skip);
    }
    QKExecutionContext ctx;
};

TEST_F(TextChunkIteratorTest, YieldsChunksWithAbsoluteOffsets) {
    struct {
        QKChunkType type;
        const char16_t *text;
        uint32_t start, count;
        const char *expected;
    } const cases[] = {
        {kQKChunkTypeLine, u"a\nbb\n", 0, UINT32_MAX, "0+1 2+2! "},
        {kQKChunkTypeLine, u"\n", 0, UINT32_MAX, "0+0! "},
        {kQKChunkTypeLine, u"", 0, UINT32_MAX, ""},
        {kQKChunkTypeItem, u"a,,b", 0, UINT32_MAX, "0+1 2+0 3+1! "},
        {kQKChunkTypeItem, u"x\na,b", 2, UINT32_MAX, "2+1 4+1! "},
        {kQKChunkTypeParagraph, u"a\u2029b\nc", 0, UINT32_MAX, "0+3 4+1! "},
        {kQKChunkTypeWord, u" a \"b c\"  d ", 0, UINT32_MAX, "1+1 3+5 10+1! "},
        {kQKChunkTypeWord, u"ab cd ef", 1, 4, "1+1 3+2! "},
        {kQKChunkTypeCodepoint, u"a\U0001F600", 0, UINT32_MAX, "0+1 1+2! "},
        {kQKChunkTypeCodeunit, u"ab", 0, UINT32_MAX, "0+1 1+1! "},
        {kQKChunkTypeChar, u"e\u0301x", 0, UINT32_MAX, "0+2 2+1! "},
        {kQKChunkTypeChar, u"zze\u0301x", 2, UINT32_MAX, "2+2 4+1! "},
        {kQKChunkTypeSentence, u"Hi. Bye.", 0, UINT32_MAX, "0+4 4+4! "},
        {kQKChunkTypeTrueword, u"one, two!", 0, UINT32_MAX, "0+3 5+3! "},
        {kQKChunkTypeToken, u"put x", 0, UINT32_MAX, "0+3 4+1 "},
        {kQKChunkTypeToken, u"a\nput x", 2, UINT32_MAX, "2+3 6+1 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(walk(c.type, c.text, c.start, c.count), c.expected) << "type " << c.type;
}

TEST_F(TextChunkIteratorTest, LinesUseTheContextDelimiterAndOptions) {
    QKValueRelease(ctx.lineDelimiter);
    ctx.lineDelimiter = MakeString(u"ab");
    ctx.caseSensitive = true;
    EXPECT_EQ(walk(kQKChunkTypeLine, u"xABy"), "0+4! ");
    ctx.caseSensitive = false;
    EXPECT_EQ(walk(kQKChunkTypeLine, u"xABy"), "0+1 3+1! ");
}

// One-unit delimiters are sought by a unit scan only where that matches as the string
// search does: exactly, or below the letter A. The rest take the string search.
TEST_F(TextChunkIteratorTest, ItemDelimitersOfEveryKind) {
    struct {
        const char16_t *delimiter;
        bool case_sensitive;
        const char16_t *text;
        const char *expected;
    } const cases[] = {
        {u"x", false, u"aXbxc", "0+1 2+1 4+1! "},                       // caseless letter
        {u"x", true, u"aXbxc", "0+3 4+1! "},                            // exact letter
        {u"\u00e9", false, u"a\u00c9b", "0+1 2+1! "},                   // caseless beyond ASCII
        {u"\U0001F600", false, u"a\U0001F600b\U0001F600", "0+1 3+1! "}, // a surrogate pair
        {u"\xD83D", true, u"a\U0001F600b", "0+4! "},                    // a lone lead unit does not split a pair
        {u"||", false, u"a||b|c||", "0+1 3+3! "},                       // several units
        {u"\u2603", false, u"a,b", "0+3! "},                            // no native byte, native text
        {u"\u2603", false, u"a\u2603\u00e9", "0+1 2+1! "},
        {u";", false, u"a;;c", "0+1 2+0 3+1! "},
        {u";", false, u"a;;c;", "0+1 2+0 3+1! "},
    };
    for (const auto &c : cases) {
        QKValueRelease(ctx.itemDelimiter);
        ctx.itemDelimiter = MakeString(c.delimiter);
        ctx.caseSensitive = c.case_sensitive;
        ctx.formSensitive = c.case_sensitive;
        EXPECT_EQ(walk(kQKChunkTypeItem, c.text), c.expected) << Native(ctx.itemDelimiter);
    }
}

// A split of the same text by plain unit comparison, in walk's notation.
std::string SplitByUnit(const std::u16string &text, char16_t unit) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(unit, at);
        size_t length = (end == std::u16string::npos ? text.size() : end) - at;
        out += std::to_string(at) + "+" + std::to_string(length);
        at += length + 1;
        out += at >= text.size() ? "! " : " ";
    }
    return out;
}

// Long texts, stored native and as UTF-16, with chunks short and long, runs of delimiters
// and either end: every line, item and paragraph as the plain split finds them.
TEST_F(TextChunkIteratorTest, UnitDelimitedWalksMatchAPlainSplit) {
    std::mt19937 random(26);
    for (int round = 0; round < 60; round++) {
        std::u16string text;
        size_t size = random() % 9000;
        while (text.size() < size) {
            uint32_t kind = random() % 64;
            if (kind < 24)
                text += u",\n"[kind % 2];
            else if (kind == 24)
                text.append(random() % 3000, u'w'); // beyond the scan's window
            else
                text.append(random() % 9, u"ab\u2603"[round % 2 == 0 ? 0 : kind % 3]);
        }
        text.resize(size); // so that the text may end anywhere, in a run of delimiters too
        const struct {
            QKChunkType type;
            char16_t unit;
        } walks[] = {{kQKChunkTypeItem, u','}, {kQKChunkTypeLine, u'\n'}, {kQKChunkTypeParagraph, u'\n'}};
        for (const auto &w : walks)
            ASSERT_EQ(walk(w.type, text), SplitByUnit(text, w.unit)) << "round " << round << " type " << w.type;
    }
}

// Each step asks the context again: a delimiter changed in the middle of a walk holds from
// the next chunk on, and a text widened in place between steps keeps its offsets.
TEST_F(TextChunkIteratorTest, AWalkFollowsChangesBetweenSteps) {
    std::u16string text;
    for (int i = 0; i < 100; i++)
        text += u"a,b;";
    Held<QKString> s(MakeString(text));
    ASSERT_TRUE(QKStringIsNative(s.get()));
    QKTextChunkIterator iterator(kQKChunkTypeItem, s.get());
    ASSERT_TRUE(iterator.next(ctx) && iterator.next(ctx));
    EXPECT_EQ(iterator.getStart(), 2u);
    EXPECT_EQ(iterator.getLength(), 3u);
    ASSERT_TRUE(QKStringUnicodify(s.get()));
    ASSERT_TRUE(iterator.next(ctx));
    EXPECT_EQ(iterator.getStart(), 6u);
    EXPECT_EQ(iterator.getLength(), 3u);
    QKValueRelease(ctx.itemDelimiter);
    ctx.itemDelimiter = MakeString(u";");
    ASSERT_TRUE(iterator.next(ctx));
    EXPECT_EQ(iterator.getStart(), 10u);
    EXPECT_EQ(iterator.getLength(), 1u); // "b", up to the next ";"
    uint32_t rest = iterator.countChunks(ctx);
    EXPECT_EQ(rest, 97u);
}

TEST_F(TextChunkIteratorTest, IsAmong) {
    struct {
        QKChunkType type;
        const char16_t *text, *value;
        bool expected;
    } const cases[] = {
        {kQKChunkTypeItem, u"a,b,c", u"b", true},
        {kQKChunkTypeItem, u"a,bb,c", u"b", false},
        {kQKChunkTypeItem, u"bb,b", u"b", true}, // an unbounded match is skipped
        {kQKChunkTypeItem, u"a,,c", u"", true},
        {kQKChunkTypeItem, u"a,c,", u"", true},
        {kQKChunkTypeItem, u"a,c", u"", false},
        {kQKChunkTypeItem, u"a,b c,d", u"b c", true},
        {kQKChunkTypeLine, u"one\ntwo", u"TWO", true}, // caseless by default
        {kQKChunkTypeParagraph, u"x\ny z", u"y z", true},
        {kQKChunkTypeWord, u"one two", u"two", true},
        {kQKChunkTypeWord, u"one two", u"tw", false},
        {kQKChunkTypeWord, u"one two", u"", false},
        {kQKChunkTypeChar, u"abc", u"B", true},
        {kQKChunkTypeToken, u"put x into y", u"into", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(among(c.type, c.text, c.value), c.expected) << Native(Held<QKString>(MakeString(c.value)).get());
    ctx.caseSensitive = true;
    EXPECT_FALSE(among(kQKChunkTypeLine, u"one\ntwo", u"TWO"));
}

TEST_F(TextChunkIteratorTest, ChunkOffsets) {
    EXPECT_EQ(offset(kQKChunkTypeLine, u"c", u"a\nb\nc", 0), 3u);
    EXPECT_EQ(offset(kQKChunkTypeLine, u"c", u"a\nb\nc", 1), 2u);
    EXPECT_EQ(offset(kQKChunkTypeLine, u"c", u"a\nb\nc", 5), 0u);
    EXPECT_EQ(offset(kQKChunkTypeItem, u"b", u"abc,b", 0), 1u); // not whole: inside item 1
    EXPECT_EQ(offset(kQKChunkTypeParagraph, u"z", u"x\ny\nz", 0), 3u);
    EXPECT_EQ(offset(kQKChunkTypeWord, u"wo", u"one two", 0), 2u);
    EXPECT_EQ(offset(kQKChunkTypeWord, u"x", u"one two", 0), 0u);
    ctx.wholeMatches = true;
    EXPECT_EQ(offset(kQKChunkTypeItem, u"b", u"abc,b", 0), 2u);
    EXPECT_EQ(offset(kQKChunkTypeWord, u"wo", u"one two", 0), 0u);
    EXPECT_EQ(offset(kQKChunkTypeWord, u"two", u"one two", 0), 2u);
}

} // namespace
