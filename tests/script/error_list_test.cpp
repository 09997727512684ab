// Script error lists: entry forms, the first location, the entry limit, suppression and
// locking, value hints, and the error object.

#include "script/error_list.h"

#include "script/tokenizer.h"
#include "script_test_support.h"

#include <cstdio>

namespace {

// A fresh parse-style list for each test.
class ErrorListTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QKScriptErrorList::create(false, list)); }
    void TearDown() override {
        QKScriptErrorList::destroy(list);
        QKerrorsuppression = 0;
    }
    std::string text() {
        QKStringRef t;
        EXPECT_TRUE(list->copyText(t));
        std::string s = Native(t);
        QKValueRelease(t);
        return s;
    }
    QKScriptErrorList *list = nullptr;
};

TEST_F(ErrorListTest, EntriesAreLinesOfCommaSeparatedFields) {
    Held<QKString> hint(MakeString(u"abc\ndef"));
    Held<QKString> plain(MakeString(u"x"));
    list->append(10, 2, 3, nullptr);
    list->append(11, 4, 5, hint.get());
    list->append(12, 6, 7, plain.get());
    list->addCode(13, 0, 0);
    EXPECT_EQ(text(), "10,2,3\n11,4,5,abc\n12,6,7,x\n13,0,0");
    EXPECT_EQ(list->getCount(), 4);
}

TEST_F(ErrorListTest, HintStartingWithLineFeedGivesNoHintField) {
    Held<QKString> hint(MakeString(u"\nrest"));
    list->append(5, 1, 1, hint.get());
    EXPECT_EQ(text(), "5,1,1");
}

TEST_F(ErrorListTest, FirstLocationIsTheFirstEntryWithALine) {
    list->addCode(1, 0, 9);
    uint16_t line, column;
    list->getLocation(line, column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    list->addCode(2, 7, 3);
    list->addCode(3, 8, 4);
    list->getLocation(line, column);
    EXPECT_EQ(line, 7);
    EXPECT_EQ(column, 3);
}

TEST_F(ErrorListTest, ListTakesAtMost1025Entries) {
    for (int i = 0; i < 1025; i++)
        list->addCode(1, 0, 0);
    EXPECT_EQ(list->getCount(), 1025);
    std::string full = text();
    list->addCode(99, 6, 2);
    EXPECT_EQ(list->getCount(), 1025);
    EXPECT_EQ(text(), full);
    // The location is still recorded past the limit.
    uint16_t line, column;
    list->getLocation(line, column);
    EXPECT_EQ(line, 6);
    EXPECT_EQ(column, 2);
}

TEST_F(ErrorListTest, SuppressionDropsEverything) {
    list->addCode(1, 1, 1);
    std::string before = text();
    QKerrorsuppression = 1;
    Held<QKString> hint(MakeString(u"h"));
    list->append(2, 2, 2, hint.get());
    list->addWithCString(3, 3, 3, "c");
    list->addWithNumber(4, 4, 4, 5);
    list->add(5, 5, 5, kQKTrue);
    QKerrorsuppression = 0;
    EXPECT_EQ(text(), before);
    EXPECT_EQ(list->getCount(), 1);
}

TEST_F(ErrorListTest, SuppressedTentativeParseLeavesListUnchanged) {
    QKparseerrors->clear();
    QKparseerrors->addCode(7, 1, 1);
    Held<QKString> script(MakeString(u"put \"open"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
    int32_t kind;
    QKerrorsuppression += 1;
    EXPECT_EQ(tokenizer.next(kind), kQKParseToken);
    EXPECT_EQ(tokenizer.next(kind), kQKParseError);
    QKerrorsuppression -= 1;
    QKStringRef t;
    ASSERT_TRUE(QKparseerrors->copyText(t));
    EXPECT_EQ(Native(t), "7,1,1");
    QKValueRelease(t);
    QKparseerrors->clear();
}

TEST_F(ErrorListTest, LockedTextIgnoresErrorsUntilCleared) {
    list->addCode(1, 1, 1);
    Held<QKString> thrown(MakeString(u"my error"));
    ASSERT_TRUE(list->setText(thrown.get(), true));
    EXPECT_TRUE(list->isLocked());
    list->addCode(2, 2, 2);
    EXPECT_EQ(text(), "my error");
    ASSERT_TRUE(list->clear());
    EXPECT_FALSE(list->isLocked());
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(list->getCount(), 0);
    list->addCode(3, 3, 3);
    EXPECT_EQ(text(), "3,3,3");
}

TEST_F(ErrorListTest, UnlockedSetTextTakesLaterEntries) {
    Held<QKString> given(MakeString(u"given"));
    ASSERT_TRUE(list->setText(given.get(), false));
    list->addCode(2, 2, 2);
    EXPECT_EQ(text(), "given\n2,2,2");
}

TEST_F(ErrorListTest, CopiedTextDoesNotChangeWithTheList) {
    list->addCode(1, 1, 1);
    QKStringRef copy;
    ASSERT_TRUE(list->copyText(copy));
    list->addCode(2, 2, 2);
    EXPECT_EQ(Native(copy), "1,1,1");
    QKValueRelease(copy);
}

TEST_F(ErrorListTest, ClearForgetsLocationAndCount) {
    list->addCode(1, 4, 4);
    ASSERT_TRUE(list->clear());
    uint16_t line, column;
    list->getLocation(line, column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(text(), "");
}

// Hints made from values and from plain C data.
TEST_F(ErrorListTest, ValueHints) {
    QKNumberRef real, whole, tiny, negative, big;
    ASSERT_TRUE(QKNumberCreateWithReal(1.5, real));
    ASSERT_TRUE(QKNumberCreateWithInteger(3, whole));
    ASSERT_TRUE(QKNumberCreateWithReal(-1e-16, tiny));
    ASSERT_TRUE(QKNumberCreateWithReal(-2.25, negative));
    ASSERT_TRUE(QKNumberCreateWithReal(0.1234567, big));
    QKDataRef data;
    ASSERT_TRUE(QKDataCreateWithBytes("d\xE9t", 3, data));
    Held<QKString> string(MakeString(u"str\nignored"));
    Held<QKName> name;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Fld\nrest", 8, name.out()));
    struct Case {
        QKValueRef hint;
        const char *entry;
    } cases[] = {
        {real, "1,1,1,1.5"},       {whole, "1,1,1,3"},         {tiny, "1,1,1,0"},
        {negative, "1,1,1,-2.25"}, {big, "1,1,1,0.123457"},    {kQKTrue, "1,1,1,true"},
        {kQKFalse, "1,1,1,false"}, {kQKNull, "1,1,1"},         {nullptr, "1,1,1"},
        {data, "1,1,1,d\xE9t"},    {string.get(), "1,1,1,str"},
        {name.get(), "1,1,1,Fld"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(list->clear());
        list->add(1, 1, 1, c.hint);
        EXPECT_EQ(text(), c.entry);
    }
    for (QKValueRef v : {QKValueRef(real), QKValueRef(whole), QKValueRef(tiny), QKValueRef(negative),
                         QKValueRef(big), QKValueRef(data)})
        QKValueRelease(v);

    ASSERT_TRUE(list->clear());
    list->addWithNumber(200, 1, 2, 4294967295u);
    list->addWithCString(201, 3, 4, "word\nmore");
    list->addWithCString(202, 5, 6, nullptr);
    EXPECT_EQ(text(), "200,1,2,4294967295\n201,3,4,word\n202,5,6");
}

TEST(ErrorLists, ClearingTheExecutionListForgetsTheErrorObject) {
    QKObject *object = reinterpret_cast<QKObject *>(&object);
    QKerrorobject = object;
    ASSERT_TRUE(QKparseerrors->clear());
    EXPECT_EQ(QKerrorobject, object);
    ASSERT_TRUE(QKexecutionerrors->clear());
    EXPECT_EQ(QKerrorobject, nullptr);
}

// The parse-error form takes the tokenizer's line, the start of the token before the current
// one as column, and the current token's text.
TEST(ErrorLists, AddAtTokenUsesThePositionRule) {
    Held<QKString> script(MakeString(u"put x into y\n  get z"));
    QKScriptTokenizer tokenizer;
    ASSERT_TRUE(tokenizer.initForScript(nullptr, nullptr, script.get()));
    int32_t kind;
    ASSERT_TRUE(QKparseerrors->clear());
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken); // put
    QKparseerrors->addAtToken(100, tokenizer);
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken); // x
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken); // into
    QKparseerrors->addAtToken(101, tokenizer);
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken); // y
    ASSERT_EQ(tokenizer.next(kind), kQKParseEndOfLine);
    QKparseerrors->addAtToken(102, tokenizer);
    ASSERT_EQ(tokenizer.skipLine(), kQKParseToken);
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken); // get, behind indentation
    ASSERT_EQ(tokenizer.next(kind), kQKParseToken); // z
    QKparseerrors->addAtToken(103, tokenizer);
    QKStringRef t;
    ASSERT_TRUE(QKparseerrors->copyText(t));
    EXPECT_EQ(Native(t), "100,1,1,put\n101,1,5,into\n102,1,7\n103,2,3,z");
    QKValueRelease(t);
    QKparseerrors->clear();
}

} // namespace
