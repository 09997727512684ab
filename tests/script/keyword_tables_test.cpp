// The keyword tables: order and sizes, every word found in any case, the vocabulary of the
// factor table, and a sample of entries.

#include "script/keywords.h"

#include "script_test_support.h"

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(KeywordTables, SortedWithTheirSizes) {
    // Indexed by table number. A table added without a size here gets 0 from the initializer and
    // fails the size check below.
    const uint16_t sizes[kQKKeywordTableCount] = {6,  7,  25, 145, 14, 13, 7,  30, 1192, 7,  6, 9,
                                                  13, 2,  10, 6,   11, 2,  13, 15, 7,    7,  15, 22,
                                                  15, 2,  10, 38,  5,  32, 47, 14, 45,   9};
    for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
        SCOPED_TRACE(t);
        // An assert, so that a table of the wrong size ends the test before its entries are
        // walked.
        ASSERT_EQ(kQKKeywordTableSizes[t], sizes[t]);
        const QKKeywordEntry *entries = kQKKeywordTables[t];
        for (uint32_t i = 0; i < kQKKeywordTableSizes[t]; i++) {
            const char *word = entries[i].word;
            uint32_t length = uint32_t(std::strlen(word));
            ASSERT_GT(length, 0u);
            ASSERT_LE(length, kQKKeywordMaxLength);
            // Table words hold no capitals, so the search has to fold the case of the word it is
            // given, as the upper-case lookup below checks.
            for (const char *c = word; *c != 0; c++) {
                ASSERT_FALSE(*c >= 'A' && *c <= 'Z') << word;
            }
            // The order is strict by byte value, which also rules out a word standing twice in one
            // table. The last entry has no successor to compare with.
            if (i + 1 < kQKKeywordTableSizes[t]) {
                ASSERT_LT(std::strcmp(word, entries[i + 1].word), 0) << word;
            }
            // Every word is found by the search, in any case.
            std::string upper(word);
            // Only the letters a to z change; operators such as "<>" and bytes above 0x7F such as
            // "\xB3" stay as they are.
            for (char &c : upper)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            const QKKeywordEntry *found = nullptr;
            ASSERT_TRUE(QKKeywordTableFind(t, word, length, found)) << word;
            // Compares addresses, not text: as words are unique within a table, entry i is the one
            // right answer.
            EXPECT_EQ(found, &entries[i]);
            ASSERT_TRUE(QKKeywordTableFind(t, upper.data(), length, found)) << word;
            EXPECT_EQ(found, &entries[i]);
        }
    }
}

// A word one byte short of a table's word, one byte longer, or with its last byte changed is
// found only when the table holds it too, and then as that entry.
TEST(KeywordTables, NearWordsAreFoundOnlyAsThemselves) {
    for (uint32_t t = 0; t < kQKKeywordTableCount; t++) {
        SCOPED_TRACE(t);
        const QKKeywordEntry *entries = kQKKeywordTables[t];
        // Gives the expected answer without using the search under test. A near word may well be a
        // table word in its own right, and must then be found.
        std::set<std::string> words;
        for (uint32_t i = 0; i < kQKKeywordTableSizes[t]; i++)
            words.insert(entries[i].word);
        for (uint32_t i = 0; i < kQKKeywordTableSizes[t]; i++) {
            std::string word = entries[i].word;
            std::string changed = word;
            // The last byte becomes "q", or "z" where it was "q" already, so the changed word
            // always differs from the original.
            changed.back() = char(changed.back() == 'q' ? 'z' : 'q');
            // For "on" these are "o", "ons", "on\xE9" and "oq". A word of one byte, such as "(",
            // gives an empty first form, which looks up length 0; no table holds an empty word, so
            // that must find nothing. The byte 0xE9 is negative where char is signed, which would
            // upset a search that compared plain chars.
            for (const std::string &near : {word.substr(0, word.size() - 1), word + "s", word + "\xE9", changed}) {
                const QKKeywordEntry *found = nullptr;
                bool in_table = words.count(near) != 0;
                EXPECT_EQ(in_table, QKKeywordTableFind(t, near.data(), uint32_t(near.size()), found)) << near;
                // The check before this one does not end the test on failure, so found is tested
                // for null before it is read.
                if (in_table && found != nullptr) {
                    EXPECT_EQ(near, found->word);
                }
            }
        }
    }
}

TEST(KeywordTables, FactorTableHoldsTheVocabulary) {
    const QKKeywordEntry *entries = kQKKeywordTables[kQKKeywordTableFactors];
    uint32_t functions = 0, properties = 0;
    // Sets keep each code once, while the counters take every word, so the difference is the
    // number of additional spellings.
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
    // 311 function words share 267 codes, so 44 words are further names for a function that has
    // one already. For properties it is 717 - 620 = 97. A new synonym raises only the word count;
    // a new function or property raises both.
    EXPECT_EQ(functions, 311u);
    EXPECT_EQ(function_codes.size(), 267u);
    EXPECT_EQ(properties, 717u);
    EXPECT_EQ(property_ids.size(), 620u);

    // The handler words stand in the statement table with the code that never parses.
    for (const char *word : {"command", "function", "getprop", "on", "private", "setprop"}) {
        const QKKeywordEntry *found;
        // found has no initial value, so the lookup is asserted: its fields are read only after a
        // search that set it.
        ASSERT_TRUE(QKKeywordTableFind(kQKKeywordTableStatements, word, uint32_t(std::strlen(word)), found));
        EXPECT_EQ(found->type, kQKTokenTypeStatement);
        EXPECT_EQ(found->which, 104);
    }
}

// A sample of entries whose type and which differ from the rest of their table.
TEST(KeywordTables, SampleEntries) {
    // The number in which has meaning only together with the type: "average", "after" and "eye"
    // all carry 6, as a function, a handler and a tool. The table counts too: "on" is an "of" word
    // with 9 among the factors, but a statement with 104 in the statement table.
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
        // The length is passed separately and counts bytes, so "\xB3" is a word of length 1. The
        // assert keeps the two comparisons from reading found when the word is absent.
        ASSERT_TRUE(QKKeywordTableFind(c.table, c.word, uint32_t(std::strlen(c.word)), found));
        EXPECT_EQ(found->type, c.type);
        EXPECT_EQ(found->which, c.which);
    }
}

} // namespace
