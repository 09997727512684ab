// Keyword tables and built-in constants: table order and sizes, the caseless binary search,
// lookups through the tokenizer, optional words, and the constants.

#include "script/keywords.h"

#include "script/constants.h"
#include "script/tokenizer.h"
#include "script_test_support.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(KeywordTables, SortedWithTheirSizes) {
    const uint16_t sizes[kQKKeywordTableCount] = {6,  7,  25, 145, 14, 13, 7,  30, 1192, 7,  6, 9,
                                                  13, 2,  10, 6,   11, 2,  13, 15, 7,    7,  15, 22,
                                                  15, 2,  10, 38,  5,  32, 47, 14, 45,   9};
    for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
        SCOPED_TRACE(t);
        ASSERT_EQ(kQKKeywordTableSizes[t], sizes[t]);
        const QKKeywordEntry *entries = kQKKeywordTables[t];
        for (uint32_t i = 0; i < kQKKeywordTableSizes[t]; i++) {
            const char *word = entries[i].word;
            uint32_t length = uint32_t(std::strlen(word));
            ASSERT_GT(length, 0u);
            ASSERT_LE(length, kQKKeywordMaxLength);
            for (const char *c = word; *c != 0; c++) {
                ASSERT_FALSE(*c >= 'A' && *c <= 'Z') << word;
            }
            if (i + 1 < kQKKeywordTableSizes[t]) {
                ASSERT_LT(std::strcmp(word, entries[i + 1].word), 0) << word;
            }
            // Every word is found by the search, in any case.
            std::string upper(word);
            for (char &c : upper)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            const QKKeywordEntry *found = nullptr;
            ASSERT_TRUE(QKKeywordTableFind(t, word, length, found)) << word;
            EXPECT_EQ(found, &entries[i]);
            ASSERT_TRUE(QKKeywordTableFind(t, upper.data(), length, found)) << word;
            EXPECT_EQ(found, &entries[i]);
        }
    }
}

TEST(KeywordTables, FactorTableHoldsTheVocabulary) {
    const QKKeywordEntry *entries = kQKKeywordTables[kQKKeywordTableFactors];
    uint32_t functions = 0, properties = 0;
    std::set<uint16_t> function_codes, property_ids;
    for (uint32_t i = 0; i < kQKKeywordTableSizes[kQKKeywordTableFactors]; i++) {
        if (entries[i].type == kQKTokenTypeFunction) {
            functions++;
            function_codes.insert(entries[i].which);
        } else if (entries[i].type == kQKTokenTypeProperty) {
            properties++;
            property_ids.insert(entries[i].which);
        }
    }
    EXPECT_EQ(functions, 311u);
    EXPECT_EQ(function_codes.size(), 267u);
    EXPECT_EQ(properties, 717u);
    EXPECT_EQ(property_ids.size(), 620u);

    // The handler words stand in the statement table with the code that never parses.
    for (const char *word : {"command", "function", "getprop", "on", "private", "setprop"}) {
        const QKKeywordEntry *found;
        ASSERT_TRUE(QKKeywordTableFind(kQKKeywordTableStatements, word, uint32_t(std::strlen(word)), found));
        EXPECT_EQ(found->type, kQKTokenTypeStatement);
        EXPECT_EQ(found->which, 104);
    }
}

// A sample of entries whose type and which differ from the rest of their table.
TEST(KeywordTables, SampleEntries) {
    struct Case {
        uint32_t table;
        const char *word;
        QKTokenType type;
        uint16_t which;
    } cases[] = {
        {kQKKeywordTableFactors, "the", kQKTokenTypeThe, 0},
        {kQKKeywordTableFactors, "cd", kQKTokenTypeChunk, 45},
        {kQKKeywordTableFactors, "grcs", kQKTokenTypePluralChunk, 54},
        {kQKKeywordTableFactors, "<>", kQKTokenTypeBinaryOperator, 19},
        {kQKKeywordTableFactors, "\xB3", kQKTokenTypeBinaryOperator, 16},
        {kQKKeywordTableFactors, "-", kQKTokenTypePlusOrMinus, 11},
        {kQKKeywordTableFactors, "(", kQKTokenTypeOpenParenthesis, 1},
        {kQKKeywordTableFactors, ")", kQKTokenTypeCloseParenthesis, 0},
        {kQKKeywordTableFactors, "there", kQKTokenTypeUnaryOperator, 5},
        {kQKKeywordTableFactors, "of", kQKTokenTypeOf, 8},
        {kQKKeywordTableFactors, "on", kQKTokenTypeOf, 9},
        {kQKKeywordTableFactors, "in", kQKTokenTypeIn, 6},
        {kQKKeywordTableFactors, "relative", kQKTokenTypeTo, 10},
        {kQKKeywordTableFactors, "from", kQKTokenTypeFrom, 5},
        {kQKKeywordTableFactors, "aligned", kQKTokenTypePreposition, 14},
        {kQKKeywordTableFactors, "average", kQKTokenTypeFunction, 6},
        {kQKKeywordTableFactors, "selobjs", kQKTokenTypeFunction, 199},
        {kQKKeywordTableFactors, "hilited", kQKTokenTypeProperty, 464},
        {kQKKeywordTableFactors, "cursormovement", kQKTokenTypeProperty, 639},
        {kQKKeywordTableStatements, "_internal", kQKTokenTypeStatement, 55},
        {kQKKeywordTableStatements, "end", kQKTokenTypeEnd, 0},
        {kQKKeywordTableStatements, "finally", kQKTokenTypeFinally, 0},
        {kQKKeywordTableStatements, "unhilite", kQKTokenTypeStatement, 126},
        {kQKKeywordTableHandlerWords, "var", kQKTokenTypeDeclaration, 60},
        {kQKKeywordTableHandlerWords, "after", kQKTokenTypeHandler, 6},
        {kQKKeywordTableToolNames, "tool", kQKTokenTypeEnd, 0},
        {kQKKeywordTableToolNames, "eye", kQKTokenTypeTool, 6},
        {kQKKeywordTableOptions, "without", kQKTokenTypePreposition, 12},
        {kQKKeywordTableOptions, "callback", kQKTokenTypeChunk, 0},
        {kQKKeywordTablePutDestinations, "httponly", kQKTokenTypeCookie, 6},
        {kQKKeywordTablePutDestinations, "markup", kQKTokenTypePreposition, 18},
        {kQKKeywordTableDateFormats, "english", kQKTokenTypeChunk, 1000},
        {kQKKeywordTableVisualEffects, "grey", kQKTokenTypeVisualEffect, 39},
        {kQKKeywordTableUnits, "uint8s", kQKTokenTypePlain, 21},
        {kQKKeywordTableExitTargets, "quenlark", kQKTokenTypePlain, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const QKKeywordEntry *found;
        ASSERT_TRUE(QKKeywordTableFind(c.table, c.word, uint32_t(std::strlen(c.word)), found));
        EXPECT_EQ(found->type, c.type);
        EXPECT_EQ(found->which, c.which);
    }
}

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

TEST(BuiltinConstants, TableIsSortedAndComplete) {
    ASSERT_EQ(kQKBuiltinConstantCount, 48);
    for (uint32_t i = 0; i < kQKBuiltinConstantCount; i++) {
        const QKBuiltinConstant &c = kQKBuiltinConstants[i];
        if (i + 1 < kQKBuiltinConstantCount) {
            ASSERT_LT(std::strcmp(c.name, kQKBuiltinConstants[i + 1].name), 0) << c.name;
        }
        ASSERT_LE(std::strlen(c.name), kQKKeywordMaxLength);
        const QKBuiltinConstant *found;
        ASSERT_TRUE(QKBuiltinConstantFind(c.name, uint32_t(std::strlen(c.name)), found));
        EXPECT_EQ(found, &c);
        // A constant with a number has that number as its text.
        if (c.number != kQKConstantNoNumber && std::strcmp(c.name, "pi") != 0) {
            char digits[32];
            std::snprintf(digits, sizeof digits, "%.0f", c.number);
            EXPECT_EQ(std::string(c.text, c.text_length), digits) << c.name;
        }
    }
}

class ConstantTest : public testing::Test {
protected:
    int parse(const std::u16string &source, QKConstantLiteralValue &r_value) {
        script.out() = MakeString(source);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
        int32_t kind;
        EXPECT_EQ(tokenizer.next(kind), kQKParseToken);
        return tokenizer.parseConstant(r_value);
    }
    Held<QKString> script;
    QKScriptTokenizer tokenizer;
};

TEST_F(ConstantTest, ParseConstant) {
    struct Case {
        std::u16string source;
        int result;
        std::string text;
        double number;
    } cases[] = {
        {u"crlf", kQKParseFound, "\r\n", kQKConstantNoNumber},
        {u"CR", kQKParseFound, "\n", kQKConstantNoNumber},
        {u"return", kQKParseFound, "\n", kQKConstantNoNumber},
        {u"pi", kQKParseFound, "3.14159265358979323846", 3.141592653589793},
        {u"null", kQKParseFound, std::string(1, '\0'), kQKConstantNoNumber},
        {u"Empty", kQKParseFound, "", kQKConstantNoNumber},
        {u"quote", kQKParseFound, "\"", kQKConstantNoNumber},
        {u"eof", kQKParseFound, "\x04", kQKConstantNoNumber},
        {u"scrollbarfactor", kQKParseFound, "65535", 65535},
        {u"zero", kQKParseFound, "0", 0},
        {u"\"pi\"", kQKParseNotFound, "", 0},
        {u"pie", kQKParseNotFound, "", 0},
        {u"p", kQKParseNotFound, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKConstantLiteralValue value{nullptr, 0};
        ASSERT_EQ(parse(c.source, value), c.result);
        if (c.result != kQKParseFound)
            continue;
        EXPECT_EQ(Native(value.text), c.text);
        EXPECT_EQ(value.number, c.number);
        QKValueRelease(value.text);
    }
}

TEST_F(ConstantTest, ConstantNameGivesTheTableText) {
    QKConstantLiteralValue unused;
    ASSERT_EQ(parse(u"true", unused), kQKParseFound);
    QKValueRelease(unused.text);
    QKStringRef text;
    ASSERT_TRUE(tokenizer.lookupConstantName(text));
    EXPECT_EQ(Native(text), "true");
    QKValueRelease(text);

    ASSERT_EQ(parse(u"space", unused), kQKParseFound);
    QKValueRelease(unused.text);
    ASSERT_TRUE(tokenizer.lookupConstantName(text));
    EXPECT_EQ(Native(text), " ");
    QKValueRelease(text);

    ASSERT_EQ(parse(u"\"true\"", unused), kQKParseNotFound);
    EXPECT_FALSE(tokenizer.lookupConstantName(text));
}

} // namespace
