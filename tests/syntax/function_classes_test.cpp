// The built function classes at node level: each form's valid calls and its failing ones
// with their errors in order, the fixed-parameter table against the keyword table and the
// factory, and evaluations that fail before their operation.

#include "syntax/function_classes.h"

#include "script/expression_test_support.h"
#include "script/keywords.h"

#include <cstring>
#include <set>
#include <sstream>

namespace {

uint32_t CodeOf(const char *word) {
    const QKKeywordEntry *entry = nullptr;
    EXPECT_TRUE(QKKeywordTableFind(kQKKeywordTableFactors, word, uint32_t(std::strlen(word)), entry)) << word;
    return entry != nullptr ? entry->which : 0;
}

class FunctionClassTest : public ExpressionTest {
protected:
    // The word's class parsed over the text that follows the word.
    int parse(const char *word, const char *rest, bool after_the) {
        start(rest);
        QKExpression *node = QKNewFunctionClass(CodeOf(word));
        EXPECT_NE(node, nullptr) << word;
        int result = node != nullptr ? node->parse(tokenizer, after_the) : -1;
        delete node;
        return result;
    }
};

TEST_F(FunctionClassTest, FormsParseAndFailWithTheirErrors) {
    const struct {
        const char *word;
        const char *rest;
        bool after_the;
        int result;
        const char *errors;
    } cases[] = {
        // P23
        {"offset", "(\"a\", \"b\")", false, 1, ""},
        {"offset", "(\"a\", \"b\", 2)", false, 1, ""},
        {"offset", "(\"a\")", false, 0, "258"},
        {"offset", "(1, 2, 3, 4)", false, 0, "258"},
        {"offset", "(1, 2, 3, 4, 5, 6, 7, 8)", false, 0, "125,258"},
        {"offset", "of \"a\"", true, 0, "124,258"}, // no "of" form
        {"offset", "(1, 2", false, 0, "125,258"},
        {"offset", "(1; 2)", false, 0, "125,258"}, // a token that cannot be read
        {"offset", "(1 2)", false, 0, "126,258"},
        // P3: the third is required
        {"replacetext", "(\"a\", \"b\")", false, 0, "342"},
        {"replacetext", "(\"a\", \"b\", \"c\")", false, 1, ""},
        {"baseconvert", "(1, 2)", false, 0, "27"},
        // P12
        {"round", "of 2.5", true, 1, ""},
        {"round", "2.5", true, 0, "123,354"},
        {"round", "(2.5, 1)", false, 1, ""},
        {"round", "(1, 2, 3)", false, 0, "354"},
        {"round", "()", false, 0, "354"},
        {"textdecode", "(\"a\")", false, 1, ""},
        {"queryregistry", "of \"k\"", true, 1, ""},
        {"queryregistry", "(\"k\", t)", false, 1, ""},
        {"queryregistry", "()", false, 0, "303"},
        {"setregistry", "(\"k\")", false, 0, "376"},
        {"uniencode", "(\"a\", \"utf8\", 1)", false, 0, "432"},
        // P2
        {"atan2", "(1)", false, 0, "22"},
        {"normalizetext", "(\"a\", \"NFC\")", false, 1, ""},
        // N and P01
        {"commandname", "", true, 1, ""},
        {"commandname", "()", false, 1, ""},
        {"commandname", "(1)", false, 0, "141"},
        {"commandarguments", "", true, 1, ""},
        {"commandarguments", "of 1 + 1", true, 1, ""},
        {"commandarguments", "of", true, 0, "114,122,122"},
        {"commandarguments", "(1, 2)", false, 0, "122"},
        // T01 and T1
        {"mouse", "", true, 1, ""},
        {"mouse", "(1)", false, 1, ""},
        {"mouse", "(1, 2)", false, 0, "246"},
        {"mcisendstring", "", true, 1, ""},
        {"mcisendstring", "()", false, 0, "240"},
        // P013
        {"uuid", "", true, 1, ""},
        {"uuid", "()", false, 1, ""},
        {"uuid", "(\"random\")", false, 1, ""},
        {"uuid", "(a, b)", false, 0, "524"},
        {"uuid", "(a, b, c)", false, 1, ""},
        {"uuid", "(a, b, c, d)", false, 0, "524"},
        {"uuid", "", false, 0, "124,524"},
        // value
        {"value", "(\"1+1\")", false, 1, ""},
        {"value", "of \"1+1\"", true, 1, ""},
        {"value", "\"1\"", true, 0, "123,440"},
        {"value", "\"1\"", false, 0, "124"},
        {"value", "(\"x\", field 1)", false, 1, ""},
        {"value", "(\"x\", )", false, 0, "114,36,441"}, // the chunk's own errors first
        {"value", "(\"x\" \"y\")", false, 0, "125"},
        // L1 and L2: any number, at least one or two
        {"format", "()", false, 0, "140"},
        {"format", "(\"%d%d%d%d%d%d%d%d\", 1, 2, 3, 4, 5, 6, 7, 8)", false, 1, ""},
        {"format", "\"%d\"", false, 0, "124,140"},
        {"matchtext", "(\"a\")", false, 0, "237"},
        {"matchtext", "(\"a\", \"(.)\", x, y)", false, 1, ""},
        {"matchchunk", "(\"a\" \"b\")", false, 0, "126,237"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKparseerrors->clear());
        EXPECT_EQ(parse(c.word, c.rest, c.after_the), c.result) << c.word << c.rest;
        EXPECT_EQ(ParseErrorCodes(), c.errors) << c.word << c.rest;
    }
}

// Each record's words are function words of its code and the factory builds the record's
// class; a record with a short operation is one with an optional parameter.
TEST_F(FunctionClassTest, FixedTableMatchesTheKeywordTable) {
    std::set<uint32_t> seen;
    for (uint32_t i = 0; i < kQKFixedFunctionCount; i++) {
        const QKFixedFunctionInfo &info = kQKFixedFunctions[i];
        EXPECT_TRUE(seen.insert(info.code).second) << info.code;
        std::istringstream words(info.words);
        std::string word;
        while (words >> word)
            EXPECT_EQ(CodeOf(word.c_str()), info.code) << word;
        QKExpression *node = QKNewFunctionClass(info.code);
        auto *fixed = dynamic_cast<QKFixedFunction *>(node);
        ASSERT_NE(fixed, nullptr) << info.words;
        EXPECT_EQ(&fixed->info(), &info);
        if (info.method_short != nullptr) {
            EXPECT_TRUE(info.form == kQKFunctionFormP01 || info.form == kQKFunctionFormP12 ||
                        info.form == kQKFunctionFormP23 || info.form == kQKFunctionFormP45)
                << info.words;
        }
        delete node;
    }
}

TEST_F(FunctionClassTest, EvaluationsAndTheirErrors) {
    const struct {
        const char *text;
        const char *answer;
        const char *errors; // execution errors in order; empty: none
    } cases[] = {
        {"offset(\"c\", \"abcabc\", 3)", "3", ""},
        {"byteoffset(\"c\", \"abc\")", "3", ""},
        {"baseconvert(\"ff\", 16, 10)", "255", ""},
        // The target base is evaluated first: its error alone.
        {"baseconvert(\"zz\", \"s\", \"t\")", "<none>", "39"},
        {"baseconvert(\"zz\", \"s\", 10)", "<none>", "41"},
        {"round(2.5, \"p\")", "<none>", "469"},
        {"textencode(\"A\")", "A", ""},
        {"uuid(\"md5\", \"not a uuid\", \"x\")", "<none>", "787"},
        {"uuid(\"bogus\")", "<none>", "785"},
        {"value(\"\")", "", ""},
        {"matchtext(\"abc\", \"b\", 1)", "<none>", "299"},
        {"format(\"%d\")", "<none>", "218"},
        // The type's container is checked before the registry is asked.
        {"queryregistry(\"k\", \"t\")", "<none>", "677"},
        // A module not built: the parameters still report themselves, then no answer.
        {"the mouse", "up", ""},
        {"mouse(\"x\")", "<none>", "323"},
        {"topstack(1)", "", ""},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(QKexecutionerrors->clear());
        uint32_t status = 0;
        EXPECT_EQ(evalText(c.text, status), c.answer) << c.text;
        EXPECT_EQ(ExecErrorCodes(), c.errors) << c.text;
        EXPECT_EQ(QKExecutionStatusIsFailure(status), std::strcmp(c.answer, "<none>") == 0) << c.text;
    }
}

} // namespace
