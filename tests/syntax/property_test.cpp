// The property node as the expression parser builds it: the shape it settles on for each
// form of words (which, function, target, custom name, key, count), where its parse ends,
// and the parse errors of the forms it refuses.

#include "script/expression_test_support.h"

#include "runtime/globals.h"
#include "script/handler_call.h"
#include "script/literals.h"
#include "syntax/property.h"

#include <string>

namespace {

class PropertyParseTest : public ExpressionTest {
protected:
    ~PropertyParseTest() override { delete root; }

    // Starts over the text with the script variable v declared first.
    void prepare(const char *text) {
        start(text);
        QKExpression *declared = nullptr;
        Held<QKName> v(Name("v"));
        EXPECT_TRUE(tokenizer.findOrNewVar(v.get(), kQKEmptyString, declared));
        delete declared;
        delete root;
        root = nullptr;
        EXPECT_TRUE(QKparseerrors->clear());
    }
    // Parses the text as an expression.
    int parse(const char *text) {
        prepare(text);
        return tokenizer.parseExpression(false, true, root);
    }
    // Parses the text as one property node, as set does and as the expression parser does
    // after its first word ("the" read first): the node's own errors are listed.
    int parseNode(const char *text) {
        prepare(text);
        int32_t kind;
        EXPECT_EQ(kQKParseToken, tokenizer.next(kind)) << text;
        bool after_the = tokenizer.tokenIs("the");
        if (after_the) {
            EXPECT_EQ(kQKParseToken, tokenizer.next(kind)) << text;
        }
        tokenizer.backup();
        QKProperty *property = new QKProperty;
        root = property;
        return property->parse(tokenizer, after_the);
    }
    std::string following() {
        int32_t kind;
        if (tokenizer.next(kind) != kQKParseToken)
            return "";
        return Native(tokenizer.getTokenText());
    }

    QKExpression *root = nullptr;
};

// What a parsed node looks like: which, function, and which of its parts are there.
struct Shape {
    const char *text;
    uint32_t which;
    int32_t function;
    bool target;
    const char *custom; // the custom name, "" for none
    bool index;
    bool variable;
    const char *following;
};

TEST_F(PropertyParseTest, Shapes) {
    const Shape cases[] = {
        // Modifiers and the function forms.
        {"the long system date", 2003, 50, false, "", false, false, ""},
        {"the system date", 2007, 50, false, "", false, false, ""},
        {"the english date", 1006, 50, false, "", false, false, ""},
        {"the long english time", 1003, 237, false, "", false, false, ""},
        {"the abbr english monthnames", 1002, 131, false, "", false, false, ""},
        {"the internet date", 4, 50, false, "", false, false, ""},
        {"the short internet date", 4, 50, false, "", false, false, ""}, // "internet" replaces the size
        {"the long seconds", 3, 191, false, "", false, false, ""},
        {"the long millisecs", 3, 129, false, "", false, false, ""},
        {"the long files", 3, 70, false, "", false, false, ""},
        {"the short directories into x", 1, 54, false, "", false, false, "into"},
        {"the working screenrects", 1003, 186, false, "", false, false, ""},
        {"the working screenrect", 1008, 186, false, "", false, false, ""},
        // Modified name, id and owner are object properties.
        {"the short name of button 1", 216, 0, true, "", false, false, ""},
        {"the abbr id of this card", 221, 0, true, "", false, false, ""},
        {"the long owner of me", 357, 0, true, "", false, false, ""},
        // Global only, optional "of", the parenthesised form, folder words, array keys.
        {"the itemDelimiter of button 1", 13, 0, false, "", false, false, "of"},
        {"the home folder", 624, 0, false, "", false, false, ""},
        {"the textFont", 296, 0, false, "", false, false, ""},
        {"the textFont into x", 296, 0, false, "", false, false, "into"},
        {"the textFont of field 1", 296, 0, true, "", false, false, ""},
        {"the textFont(field 1) into x", 296, 0, true, "", false, false, "into"},
        {"the textStyle", 655, 0, false, "", false, false, ""},
        {"the tool()", 146, 0, false, "", false, false, ""},
        {"the tool", 146, 0, false, "", false, false, ""},
        {"the dragData[\"k\"]", 118, 0, false, "", true, false, ""},
        {"the textColor[2] of me", 237, 0, true, "", true, false, ""},
        // Custom properties: a word, and the contents of a known variable.
        {"the cFoo of this card", 358, 0, true, "cFoo", false, false, ""},
        {"the cFoo[\"k\" & 1] of me", 358, 0, true, "cFoo", true, false, ""},
        {"the v of me", 359, 0, true, "", false, true, ""},
        {"the v[1] of me", 359, 0, true, "", false, true, ""},
        {"the (v) of me", 359, 0, true, "", false, true, ""},
        // A property word without "the", "of" or a parenthesis is a variable.
        {"name", 215, 0, false, "", false, true, ""},
        {"name into x", 215, 0, false, "", false, true, "into"},
    };
    for (const Shape &c : cases) {
        ASSERT_EQ(1, parse(c.text)) << c.text << ": " << ParseErrorCodes();
        auto *property = dynamic_cast<QKProperty *>(root);
        ASSERT_NE(nullptr, property) << c.text;
        EXPECT_EQ(c.which, property->which) << c.text;
        EXPECT_EQ(c.function, property->function) << c.text;
        EXPECT_EQ(c.target, property->target != nullptr) << c.text;
        EXPECT_EQ(c.custom, property->custom_name != nullptr ? Native(QKNameGetString(property->custom_name)) : "")
            << c.text;
        EXPECT_EQ(c.index, property->index != nullptr) << c.text;
        EXPECT_EQ(c.variable, property->variable != nullptr) << c.text;
        EXPECT_EQ(c.following, following()) << c.text;
    }
}

TEST_F(PropertyParseTest, EffectiveIsAFlag) {
    ASSERT_EQ(1, parse("the effective textFont of me"));
    auto *property = dynamic_cast<QKProperty *>(root);
    ASSERT_NE(nullptr, property);
    EXPECT_TRUE(property->effective);
    EXPECT_EQ(296u, property->which);
}

// Words that start no property after all are read another way by the expression parser.
TEST_F(PropertyParseTest, CustomWordsWithoutOfAreCalls) {
    for (const char *text : {"the cFoo", "the cFoo(1)", "the cFoo[1]", "the v"}) {
        ASSERT_EQ(1, parse(text)) << text << ": " << ParseErrorCodes();
        EXPECT_NE(nullptr, dynamic_cast<QKFunctionCall *>(root)) << text;
        EXPECT_EQ("", ParseErrorCodes()) << text;
    }
}

TEST_F(PropertyParseTest, Errors) {
    const struct {
        const char *text;
        const char *first; // the innermost parse errors
    } cases[] = {
        {"the internet time", "122"},
        {"the long screenrect", "122"},
        {"the internet screenrect", "122"},
        {"the long abs", "144"},
        {"the internet owner of me", "144"},
        {"the long \"x\"", "145"},
        {"the long", "146"},
        {"the home", "146"},
        {"the home directory", "145"},
        {"the long textFont", "292"},
        {"the system long date", "292"},
        {"the internet name of me", "292"},
        {"the tool (", "125"},
        {"the tool (x", "125"},
        {"the dragData[1", "443"},
        {"the dragData[", "114,442"},
        {"the cFoo[1 of me", "291"},
        {"the textColor[1 of me", "291"},
        {"the textColor of", "294"},
        {"the short name", "294"},
        {"the effective", "295"},
        {"the effective of", "296"},
        {"the textColor of (", "116,36,290"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(0, parseNode(c.text)) << c.text;
        std::string codes = ParseErrorCodes();
        EXPECT_EQ(c.first, codes.substr(0, std::string(c.first).size())) << c.text << ": " << codes;
    }
}

// In an expression a property word whose node does not parse is the word as text; the
// node's errors are not listed and the parse stops before the words it could not take.
TEST_F(PropertyParseTest, AFailedPropertyWordIsItsTextInAnExpression) {
    const struct {
        const char *text;
        const char *word, *next;
    } cases[] = {
        {"textFont of", "textFont", "of"},
        {"the textColor of", "textColor", "of"},
        {"the internet time", "internet", "time"},
        {"the long", "long", ""},
        {"the short name", "short", "name"},
        {"the number of lines", "number", "of"},
        {"the textColor of (", "textColor", "of"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(1, parse(c.text)) << c.text << ": " << ParseErrorCodes();
        EXPECT_EQ("", ParseErrorCodes()) << c.text;
        auto *literal = dynamic_cast<QKLiteral *>(root);
        ASSERT_NE(nullptr, literal) << c.text;
        uint32_t status = 0;
        EXPECT_EQ(c.word, evalText(c.text, status)) << c.text;
        EXPECT_EQ(kQKExecutionStatusNormal, status) << c.text;
        parse(c.text);
        EXPECT_EQ(c.next, following()) << c.text;
    }
    // The suppression is lifted afterwards: a later error is listed.
    EXPECT_EQ(0, parse("the long +"));
    EXPECT_EQ("114", ParseErrorCodes());
}

TEST_F(PropertyParseTest, ExplicitVariablesRefuseAnUndeclaredPropertyWord) {
    QKexplicitvariables = true;
    EXPECT_EQ(0, parseNode("name"));
    EXPECT_EQ("297", ParseErrorCodes().substr(0, 3));
    // In an expression the word that no variable declares is the undeclared word's error.
    EXPECT_EQ(0, parse("name"));
    EXPECT_EQ("118", ParseErrorCodes());
    QKexplicitvariables = false;
}

} // namespace

namespace {

// A property named by a text: the name before the first bracket, the key up to the last
// character; a text whose first bracket is its last character has the empty key.
TEST(PropertyNameAndKey, Split) {
    const struct {
        const char *text, *name, *key; // key null: none
    } cases[] = {
        {"cFoo", "cFoo", nullptr},     {"cSet[cKey]", "cSet", "cKey"}, {"foo[", "foo", ""},
        {"foo[]", "foo", ""},          {"[k]", "", "k"},               {"a[b[c]]", "a", "b[c]"},
        {"", "", nullptr},
    };
    for (const auto &c : cases) {
        Held<QKString> text(Str(c.text));
        QKNameRef name = nullptr, key = nullptr;
        ASSERT_TRUE(QKPropertySplitNameAndKey(text.get(), name, key)) << c.text;
        EXPECT_EQ(c.name, Native(QKNameGetString(name))) << c.text;
        EXPECT_EQ(c.key != nullptr, key != nullptr) << c.text;
        if (c.key != nullptr && key != nullptr) {
            EXPECT_EQ(c.key, Native(QKNameGetString(key))) << c.text;
        }
        QKValueRelease(name);
        if (key != nullptr)
            QKValueRelease(key);
    }
}

} // namespace
