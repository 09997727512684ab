// Keyword lookup: the caseless order of tokens against table words, lookups through the
// tokenizer, and optional words.

#include "script/keywords.h"

#include "script/tokenizer.h"
#include "script_test_support.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

TEST(KeywordTables, CompareOrdersPrefixesFirst) {
    EXPECT_EQ(QKKeywordCompare("BitXor", 6, "bitxor"), 0);
    EXPECT_LT(QKKeywordCompare("bitx", 4, "bitxor"), 0);
    EXPECT_GT(QKKeywordCompare("bitxorx", 7, "bitxor"), 0);
    EXPECT_GT(QKKeywordCompare("\xB2", 1, "wrap"), 0); // one-byte words sort after letters
    EXPECT_LT(QKKeywordCompare("_", 1, "a"), 0);
}

// Lookups go through a tokenizer over script text.
class KeywordLookupTest : public testing::Test {
protected:
    int lookupFirst(const std::u16string &source, uint32_t table, const QKKeywordEntry *&r_entry) {
        script.out() = MakeString(source);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
        int32_t kind;
        EXPECT_EQ(tokenizer.next(kind), kQKParseToken);
        return tokenizer.lookup(table, r_entry);
    }
    Held<QKString> script;
    QKScriptTokenizer tokenizer;
};

TEST_F(KeywordLookupTest, Lookups) {
    struct Case {
        std::u16string source;
        uint32_t table;
        int result;
        QKTokenType type;
        uint16_t which;
    } cases[] = {
        {u"put", kQKKeywordTableStatements, kQKParseFound, kQKTokenTypeStatement, 83},
        {u"PUT", kQKKeywordTableStatements, kQKParseFound, kQKTokenTypeStatement, 83},
        {u"Put", kQKKeywordTableStatements, kQKParseFound, kQKTokenTypeStatement, 83},
        {u"bitx", kQKKeywordTableFactors, kQKParseNotFound, kQKTokenTypePlain, 0},
        {u"bitxorx", kQKKeywordTableFactors, kQKParseNotFound, kQKTokenTypePlain, 0},
        {u"bitXOR", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeBinaryOperator, 23},
        {u"\"if\"", kQKKeywordTableStatements, kQKParseNotFound, kQKTokenTypePlain, 0},
        {u"if", kQKKeywordTableStatements, kQKParseFound, kQKTokenTypeStatement, 51},
        {u"codeunits", kQKKeywordTableUnits, kQKParseNotFound, kQKTokenTypePlain, 0},
        {u"codeunit", kQKKeywordTableUnits, kQKParseFound, kQKTokenTypePlain, 4},
        {u"codeunits", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypePluralChunk, 68},
        {u"<=", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeBinaryOperator, 15},
        {u"\u2260", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeBinaryOperator, 19},
        {u"\u2264", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeBinaryOperator, 15},
        {u"\u2265", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeBinaryOperator, 16},
        {u"(", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeOpenParenthesis, 1},
        {u"populationstandarddeviation", kQKKeywordTableFactors, kQKParseFound, kQKTokenTypeFunction, 167},
        {u"populationstandarddeviationsandmorethanthirtytwo", kQKKeywordTableFactors, kQKParseNotFound,
         kQKTokenTypePlain, 0},
        {u"caf\u00e9", kQKKeywordTableFactors, kQKParseNotFound, kQKTokenTypePlain, 0},
        {u"\u4e2d", kQKKeywordTableFactors, kQKParseNotFound, kQKTokenTypePlain, 0},
        {u"put", 34, kQKParseNotFound, kQKTokenTypePlain, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " case " << (&c - cases));
        const QKKeywordEntry *entry = nullptr;
        ASSERT_EQ(lookupFirst(c.source, c.table, entry), c.result);
        if (c.result == kQKParseFound) {
            EXPECT_EQ(entry->type, c.type);
            EXPECT_EQ(entry->which, c.which);
        }
    }
}

TEST_F(KeywordLookupTest, EmptyLiteralIsNeverFound) {
    const QKKeywordEntry *entry;
    EXPECT_EQ(lookupFirst(u"\"\"", kQKKeywordTableFactors, entry), kQKParseNotFound);
}

TEST_F(KeywordLookupTest, SkipTokenTakesOnlyTheAskedWord) {
    script.out() = MakeString(u"to x of\n");
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
    // "to" with its type is taken; with another which it is put back.
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeTo, kQKPrepositionAfter), kQKParseNotFound);
    EXPECT_EQ(tokenizer.getCursor(), 0u);
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeTo, 0), kQKParseFound);
    EXPECT_TRUE(tokenizer.tokenIs("to"));
    // "x" is no such word: backed up, and read again by the next request.
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, 0), kQKParseNotFound);
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken);
    EXPECT_TRUE(tokenizer.tokenIs("x"));
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, kQKPrepositionOf), kQKParseFound);
    // At the line end the tokenizer's answer is passed on.
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, 0), kQKParseEndOfLine);
    ASSERT_EQ(tokenizer.skipLine(), kQKParseToken);
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeOf, 0), kQKParseEndOfScript);
}

TEST_F(KeywordLookupTest, SkipTokenIgnoresLiteralsAndNumbers) {
    script.out() = MakeString(u"\"to\" 1 to");
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeTo, 0), kQKParseNotFound);
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken);
    EXPECT_EQ(kind, kQKTokenKindLiteral);
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeTo, 0), kQKParseNotFound);
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken);
    EXPECT_EQ(tokenizer.skipToken(kQKKeywordTableFactors, kQKTokenTypeTo, 0), kQKParseFound);
}

// Every word of every table, in lower and upper case and one byte changed or added, read
// as a token and looked up in every table: the tokenizer answers as the table's own search
// does, the same entry or none (a word held by several tables takes each table's entry).
TEST_F(KeywordLookupTest, EveryTableWordAsATokenInEveryTable) {
    for (uint32_t home = 0; home < kQKKeywordTableCount; home++) {
        for (uint32_t i = 0; i < kQKKeywordTableSizes[home]; i++) {
            std::string word = kQKKeywordTables[home][i].word;
            std::string upper = word, changed = word;
            for (char &c : upper)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            changed.back() = char(changed.back() == 'q' ? 'z' : 'q');
            for (const std::string &text : {word, upper, changed, word + "s"}) {
                Held<QKString> source;
                ASSERT_TRUE(QKStringCreateWithNativeChars(text.data(), uint32_t(text.size()), source.out()));
                ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, source.get()));
                int32_t kind;
                // Words that do not scan as one token (spaces, signs) are never looked up
                // whole; a word of letters always is one.
                bool letters = std::all_of(text.begin(), text.end(), [](char c) { return std::isalpha(uint8_t(c)); });
                if (tokenizer.next(kind) != kQKParseToken || tokenizer.getTokenLength() != text.size()) {
                    ASSERT_FALSE(letters) << text;
                    continue;
                }
                for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
                    SCOPED_TRACE(testing::Message() << "'" << text << "' in table " << t);
                    const QKKeywordEntry *expected = nullptr, *found = nullptr;
                    bool in_table = QKKeywordTableFind(t, text.data(), uint32_t(text.size()), expected);
                    ASSERT_EQ(tokenizer.lookup(t, found), in_table ? kQKParseFound : kQKParseNotFound);
                    if (in_table) {
                        EXPECT_EQ(found, expected);
                    }
                }
            }
        }
    }
}

// A saved position restored answers the lookups of its own token, not of the token the
// tokenizer had read meanwhile.
TEST_F(KeywordLookupTest, RestoredTokenIsLookedUpAsItself) {
    script.out() = MakeString(u"put into");
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
    int32_t kind;
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken);
    const QKKeywordEntry *entry = nullptr;
    ASSERT_EQ(tokenizer.lookup(kQKKeywordTableStatements, entry), kQKParseFound);
    QKScriptTokenizer saved;
    saved.copy(tokenizer);
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken);
    EXPECT_EQ(tokenizer.lookup(kQKKeywordTableStatements, entry), kQKParseNotFound);
    ASSERT_EQ(tokenizer.lookup(kQKKeywordTableFactors, entry), kQKParseFound);
    EXPECT_EQ(entry->which, kQKPrepositionInto);
    tokenizer.restore(saved);
    ASSERT_EQ(tokenizer.lookup(kQKKeywordTableStatements, entry), kQKParseFound);
    EXPECT_STREQ(entry->word, "put");
    EXPECT_EQ(tokenizer.lookup(kQKKeywordTableFactors, entry), kQKParseNotFound);
    // And the saved copy looks up its own token.
    ASSERT_EQ(saved.lookup(kQKKeywordTableStatements, entry), kQKParseFound);
    EXPECT_STREQ(entry->word, "put");
}

} // namespace
