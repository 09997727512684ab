// The built-in constants: the table, and constants and their names through the tokenizer.

#include "script/constants.h"

#include "script/keywords.h"
#include "script/literals.h"
#include "script/tokenizer.h"
#include "script_test_support.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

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

// Names are found in any case, and a name one byte short or long only when the table holds
// that name too.
TEST(BuiltinConstants, NamesFoundCaselesslyAndNearNamesOnlyAsThemselves) {
    std::set<std::string> names;
    for (uint32_t i = 0; i < kQKBuiltinConstantCount; i++)
        names.insert(kQKBuiltinConstants[i].name);
    for (uint32_t i = 0; i < kQKBuiltinConstantCount; i++) {
        std::string name = kQKBuiltinConstants[i].name, upper = name;
        for (char &c : upper)
            c = char(std::toupper(uint8_t(c)));
        const QKBuiltinConstant *found = nullptr;
        ASSERT_TRUE(QKBuiltinConstantFind(upper.data(), uint32_t(upper.size()), found)) << upper;
        EXPECT_EQ(found, &kQKBuiltinConstants[i]);
        for (const std::string &near : {name.substr(0, name.size() - 1), name + "s", name + "e"}) {
            found = nullptr;
            EXPECT_EQ(names.count(near) != 0, QKBuiltinConstantFind(near.data(), uint32_t(near.size()), found)) << near;
            if (found != nullptr) {
                EXPECT_EQ(near, found->name);
            }
        }
    }
}

// The text (one reference) and number of the constant node that the lookup builds.
struct QKConstantLiteralValue {
    QKStringRef text;
    double number;
};

class ConstantTest : public testing::Test {
protected:
    int parse(const std::u16string &source, QKConstantLiteralValue &r_value) {
        script.out() = MakeString(source);
        EXPECT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
        int32_t kind;
        EXPECT_EQ(tokenizer.next(kind), kQKParseToken);
        QKExpression *node = nullptr;
        int result = tokenizer.parseConstant(node);
        if (result == kQKParseFound) {
            QKConstantLiteral *constant = dynamic_cast<QKConstantLiteral *>(node);
            EXPECT_NE(constant, nullptr);
            if (constant != nullptr)
                r_value = QKConstantLiteralValue{QKValueRetain(constant->text), constant->number};
            delete node;
        }
        return result;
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

// Through the tokenizer every constant's name is found in any case, as the constants' own
// search finds it, and a near name only when the table holds that one; a word that is a
// keyword as well (a statement, a property) is still its constant.
TEST_F(ConstantTest, EveryNameAndNearNameThroughTheTokenizer) {
    for (uint32_t i = 0; i < kQKBuiltinConstantCount; i++) {
        std::string name = kQKBuiltinConstants[i].name, upper = name;
        for (char &c : upper)
            c = char(std::toupper(uint8_t(c)));
        for (const std::string &text : {name, upper, name.substr(0, name.size() - 1), name + "s", name + "e"}) {
            if (text.empty())
                continue;
            SCOPED_TRACE(text);
            const QKBuiltinConstant *expected = nullptr;
            bool known = QKBuiltinConstantFind(text.data(), uint32_t(text.size()), expected);
            QKConstantLiteralValue value{nullptr, 0};
            ASSERT_EQ(parse(std::u16string(text.begin(), text.end()), value), known ? kQKParseFound : kQKParseNotFound);
            if (!known)
                continue;
            // "empty" answers the empty text; every other constant its table text.
            std::string wanted = std::strcmp(expected->name, "empty") == 0
                                     ? std::string()
                                     : std::string(expected->text, expected->text_length);
            EXPECT_EQ(Native(value.text), wanted);
            EXPECT_EQ(value.number, expected->number);
            QKValueRelease(value.text);
        }
    }
}

} // namespace
