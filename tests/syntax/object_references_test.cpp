// Object references where a script case cannot reach them: stack data read from memory on
// this platform (the script cases read it through a binfile url, which only the Windows
// build's runner reaches), and the text of a container object, which no control of the
// engine holds yet: a button double whose "text" property is a plain string shows what
// reading and putting through a chunk do with it.

#include "engine_world.h"
#include "exec/interface_objects.h"
#include "fixtures/fixture_stacks.h"
#include "formats/stream_primitives.h"
#include "objects/object_property_adapters.h"
#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack_file_services.h"
#include "text/field/field.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A button whose text is a string of its own.
class TextButton : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const QKPropertyTable *getPropertyTable() const override;
    std::string text;
};

std::string &TextOf(void *target) {
    return static_cast<TextButton *>(static_cast<QKObjectPartRef *>(target)->object)->text;
}

void GetText(QKExecutionContext &, void *target, QKStringRef &r_text) {
    StackFileServices::Make(TextOf(target), r_text);
}

void SetText(QKExecutionContext &, void *target, QKStringRef text) {
    TextOf(target) = WorldText(text);
}

const QKPropertyInfo kTextRows[] = {
    QKObjectRow(kQKPropertyText, kQKPropertyTypeString, nullptr, reinterpret_cast<QKPropertyAccessor>(&GetText),
                reinterpret_cast<QKPropertyAccessor>(&SetText)),
};
const QKPropertyTable kTextTable = {&kQKObjectPropertyTable, 1, kTextRows};

const QKPropertyTable *TextButton::getPropertyTable() const {
    return &kTextTable;
}

class ObjectReferences : public EngineWorld {
protected:
    void SetUp() override {
        QKScriptErrorListsDestroy();
        EngineWorld::SetUp();
        QKHandlerListSetCompiler(nullptr); // the real compiler
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        folder = std::filesystem::path(QKTestTempDir()) / "objectreferences";
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
        QKStack *first = new QKStack;
        first->assignNameFromCString("Installer");
        QKdispatcher->appendStack(first);
        ASSERT_TRUE(QKFixtureSave(QKFixtureMakeStack(), services.current + "/Fixture.qk"));
        QKStack *other = QKFixtureMakeStack();
        other->assignNameFromCString("Other");
        ASSERT_TRUE(QKFixtureSave(other, services.current + "/Other.qk"));
        stack = read("Fixture.qk");
        ASSERT_NE(nullptr, stack);
        QKdefaultstack = stack;
    }
    void TearDown() override {
        QKdefaultstack = nullptr;
        QKSystemSetServices(nullptr);
        QKLogicalFontTableFinalize();
        EngineWorld::TearDown();
        ASSERT_TRUE(QKScriptErrorListsCreate());
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }

    std::string bytesOf(const char *leaf) {
        std::ifstream in(folder / leaf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    QKStack *read(const char *leaf) {
        std::string bytes = bytesOf(leaf);
        QKFileHandle *handle = QKSystemOpenMemoryFile(bytes.data(), uint32_t(bytes.size()));
        QKStack *read = nullptr;
        QKdispatcher->readFile(kQKEmptyString, kQKEmptyString, handle, read);
        QKSystemCloseFile(handle);
        return read;
    }

    // Runs the lines as a handler of the stack; "" or the first execution error's number.
    std::string run(const std::string &lines) {
        EXPECT_TRUE(QKexecutionerrors->clear());
        QKStringRef script = nullptr;
        StackFileServices::Make("on t\n" + lines + "\nend t\n", script);
        QKExecutionContext ctx(stack);
        EXPECT_TRUE(stack->setScriptProperty(ctx, script));
        QKValueRelease(script);
        QKNameRef name = nullptr;
        QKNameCreateWithNativeChars("t", 1, name);
        stack->message(name, nullptr, false, true, false);
        QKValueRelease(name);
        if (QKexecutionerrors->isEmpty())
            return "";
        QKStringRef errors = nullptr;
        EXPECT_TRUE(QKexecutionerrors->copyText(errors));
        std::string list = WorldText(errors);
        QKValueRelease(errors);
        return list.substr(0, list.find(','));
    }

    // The result of StackFromData over a value.
    struct Loaded {
        QKStack *stack;
        bool is_data;
    };
    Loaded fromData(QKValueRef value) {
        QKExecutionContext ctx(stack);
        Loaded loaded = {nullptr, false};
        QKInterfaceStackFromData(ctx, value, loaded.stack, loaded.is_data);
        EXPECT_EQ(uint32_t(kQKExecutionStatusNormal), ctx.status);
        EXPECT_TRUE(QKexecutionerrors->isEmpty());
        return loaded;
    }

    uint32_t mainStackCount() {
        uint32_t count = 0;
        QKdispatcher->forEachStack(
            [](QKStack *, void *argument) {
                ++*static_cast<uint32_t *>(argument);
                return true;
            },
            &count);
        return count;
    }

    TextButton *addButton(const char *name, const char *text) {
        TextButton *button = new TextButton;
        button->assignNameFromCString(name);
        button->setId(stack->newId());
        button->text = text;
        stack->appendControl(button);
        stack->getCurrentCard()->addControl(button);
        return button;
    }

    StackFileServices services;
    std::filesystem::path folder;
    QKStack *stack = nullptr;
};

// What looks like stack data: more than 8 characters that begin with "SFLN" or hold the text
// header's mark; a value that looks so but does not read is bad data and loads nothing.
TEST_F(ObjectReferences, StackDataIsTheHeaderTestThenTheFileReader) {
    struct Case {
        const char *text;
        bool is_data;
    } cases[] = {
        {"SFLN7000", false},        // 8 characters: too short
        {"SFLN7000\x01", true},     // the binary header, nothing after it
        {"x\n# Quenlark 2.4 z", true},
        {"# Quenlark ", true},      // the mark alone is 11 characters
        {"sfln7000xyz", false},     // the header is case-sensitive
        {"Fixture", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QKStringRef text = nullptr;
        StackFileServices::Make(c.text, text);
        uint32_t before = mainStackCount();
        Loaded loaded = fromData(text);
        QKValueRelease(text);
        EXPECT_EQ(c.is_data, loaded.is_data);
        EXPECT_EQ(nullptr, loaded.stack);
        EXPECT_EQ(before, mainStackCount());
    }
}

// A saved stack's bytes, as data or as the native string a variable holds after a binfile
// read, load that stack as a new main stack; a cut-off copy loads nothing and leaves the
// stacks as they were.
TEST_F(ObjectReferences, SavedBytesLoadAsDataOrAsTheirString) {
    std::string bytes = bytesOf("Other.qk");
    ASSERT_GT(bytes.size(), 100u);
    QKDataRef data = nullptr;
    ASSERT_TRUE(QKDataCreateWithBytes(reinterpret_cast<const uint8_t *>(bytes.data()), uint32_t(bytes.size()), data));
    uint32_t before = mainStackCount();
    Loaded loaded = fromData(data);
    QKValueRelease(data);
    ASSERT_NE(nullptr, loaded.stack);
    EXPECT_TRUE(loaded.is_data);
    EXPECT_EQ("Other", WorldText(loaded.stack->getName()));
    EXPECT_EQ(before + 1, mainStackCount());
    QKdispatcher->destroyStack(loaded.stack, true);

    QKStringRef native = nullptr;
    ASSERT_TRUE(QKStringCreateWithNativeChars(bytes.data(), uint32_t(bytes.size()), native));
    loaded = fromData(native);
    QKValueRelease(native);
    ASSERT_NE(nullptr, loaded.stack);
    EXPECT_EQ("Other", WorldText(loaded.stack->getName()));
    QKdispatcher->destroyStack(loaded.stack, true);

    for (size_t cut : {size_t(9), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(QKDataCreateWithBytes(reinterpret_cast<const uint8_t *>(bytes.data()), uint32_t(cut), data));
        loaded = fromData(data);
        QKValueRelease(data);
        EXPECT_TRUE(loaded.is_data);
        EXPECT_EQ(nullptr, loaded.stack);
        EXPECT_EQ(before, mainStackCount());
    }
}

// Through the chunk: a stack level whose value is stack data read from a url names the
// stack it holds, now one of the main stacks.
TEST_F(ObjectReferences, AStackLevelTakesStackDataFromAUrl) {
    EXPECT_EQ("", run("return the short name of stack url \"binfile:Other.qk\""));
    EXPECT_EQ("Other", result());
    QKStack *other = nullptr;
    QKdispatcher->forEachStack(
        [](QKStack *s, void *argument) {
            if (WorldText(s->getName()) == "Other")
                *static_cast<QKStack **>(argument) = s;
            return true;
        },
        &other);
    ASSERT_NE(nullptr, other);
    QKdispatcher->destroyStack(other, true);
}

// Reading and putting through a chunk into a button's text: whole, before, after and into
// a text level, missing lines made first; a failed mark or a wrong object type changes
// nothing.
TEST_F(ObjectReferences, PutIntoAButtonGoesThroughItsText) {
    struct Case {
        const char *statement;
        const char *text; // the button's text afterwards
        const char *error;
    } cases[] = {
        {"put \"X\" into button \"b\"", "X", ""},
        {"put \"X\" after button \"b\"", "a\nb\ncX", ""},
        {"put \"X\" before button \"b\"", "Xa\nb\nc", ""},
        {"put \"X\" into line 2 of button \"b\"", "a\nX\nc", ""},
        {"put \"X\" before line 2 of button \"b\"", "a\nXb\nc", ""},
        {"put \"X\" after line 5 of button \"b\"", "a\nb\nc\n\nX", ""},
        {"put \"X\" into word 1 of line 3 of button \"b\"", "a\nb\nX", ""},
        {"put 42 into item 2 of line 1 of button \"b\"", "a,42\nb\nc", ""},
        {"put \"X\" into line \"q\" of button \"b\"", "a\nb\nc", "71"},
        {"put \"X\" into button \"nope\"", "a\nb\nc", "89"},
        {"put \"X\" into this card", "a\nb\nc", "97"},
    };
    TextButton *button = addButton("b", "a\nb\nc");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        button->text = "a\nb\nc";
        EXPECT_EQ(c.error, run(c.statement));
        EXPECT_EQ(c.text, button->text);
    }
    button->text = "one two\nthree";
    EXPECT_EQ("", run("return word 2 of line 1 of button \"b\" & \"|\" & button \"b\""));
    EXPECT_EQ("two|one two\nthree", result());
}

// A card holds no text (94 on reading it); a field without a text property answers for
// itself and keeps what it holds.
TEST_F(ObjectReferences, ObjectsWithoutTextRefuseToBeRead) {
    EXPECT_EQ("94", run("get this card"));
    EXPECT_EQ("94", run("get line 1 of group 1"));
    QKField *field = new QKField;
    field->setId(stack->newId());
    field->assignNameFromCString("f");
    stack->appendControl(field);
    stack->getCurrentCard()->addControl(field);
    // A field holds text: a forced line goes in and reads back.
    EXPECT_EQ("", run("put \"x\" after line 2 of field \"f\""));
    EXPECT_EQ("", run("return field \"f\""));
    EXPECT_EQ("\nx", result());
}

// The steps that hand a stack on: a background names its stack with the filter set, which
// the card step of a background uses and clears; no such background is the stack itself
// (plain form) or none (optional form, whose card step then misses with 88).
TEST_F(ObjectReferences, BackgroundStepsFilterTheStackForOneCardSearch) {
    QKExecutionContext ctx(stack);
    QKNameRef bg = nullptr, nope = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("bg", 2, bg));
    ASSERT_TRUE(QKNameCreateWithNativeChars("nope", 4, nope));
    QKObjectPart background = {nullptr, 0}, filtered = {nullptr, 0}, card = {nullptr, 0};
    QKInterfaceEvalBackgroundOfStackByName(ctx, {stack, 0}, bg, background);
    ASSERT_NE(nullptr, background.object);

    QKInterfaceStackRefWithBackgroundFilter(ctx, background, filtered);
    EXPECT_EQ(stack, filtered.object);
    EXPECT_EQ(background.object->getId(), stack->backgroundFilter);
    QKInterfaceEvalCardOfBackgroundByOrdinal(ctx, filtered, false, kQKChunkPartLast, card);
    ASSERT_NE(nullptr, card.object);
    EXPECT_EQ("two", WorldText(card.object->getName()));
    EXPECT_EQ(card.object->getId(), card.part);
    EXPECT_EQ(0u, stack->backgroundFilter);

    QKInterfaceEvalStackWithBackgroundByName(ctx, {stack, 0}, nope, filtered);
    EXPECT_EQ(stack, filtered.object);
    EXPECT_EQ(0u, stack->backgroundFilter);
    QKInterfaceEvalOptionalStackWithBackgroundByName(ctx, {stack, 0}, nope, filtered);
    EXPECT_EQ(nullptr, filtered.object);
    EXPECT_EQ(uint32_t(kQKExecutionStatusNormal), ctx.status);
    QKInterfaceEvalCardOfBackgroundByOrdinal(ctx, filtered, false, kQKChunkPartFirst, card);
    EXPECT_EQ(nullptr, card.object);
    EXPECT_TRUE(QKExecutionStatusIsFailure(ctx.status));
    QKStringRef errors = nullptr;
    ASSERT_TRUE(QKexecutionerrors->copyText(errors));
    EXPECT_EQ("88", WorldText(errors).substr(0, 2));
    QKValueRelease(errors);

    QKObjectPart of_card = {nullptr, 0}, of_stack = {nullptr, 0};
    QKInterfaceStackRefFromObject(ctx, {stack->getCurrentCard(), 7}, of_card);
    QKInterfaceStackRefFromObject(ctx, {stack, 5}, of_stack);
    EXPECT_EQ(stack, of_card.object);
    EXPECT_EQ(0u, of_card.part);
    EXPECT_EQ(stack, of_stack.object);
    EXPECT_EQ(5u, of_stack.part);
    QKValueRelease(bg);
    QKValueRelease(nope);
}

// A field's text: read whole and through text levels, put into whole and into a forced
// range (the missing lines go in first). The text functions name a range of the field's text
// (none yet: 0..0); other functions the whole text; other objects no text.
TEST_F(ObjectReferences, AFieldsTextIsReadWholeAndItsFunctionsMarkIt) {
    QKField *field = new QKField;
    field->setId(stack->newId());
    field->assignNameFromCString("f");
    stack->appendControl(field);
    stack->getCurrentCard()->addControl(field);
    auto set = [&](const char *text) {
        QKStringRef s = nullptr;
        StackFileServices::Make(text, s);
        field->setText(0, s, false);
        QKValueRelease(s);
    };
    auto text = [&]() {
        QKStringRef s = nullptr;
        EXPECT_TRUE(field->exportPlainText(0, 0, kQKFieldTextEnd, s));
        std::string out = WorldText(s);
        QKValueRelease(s);
        return out;
    };
    set("one two\nthree");
    EXPECT_EQ("", run("return word 2 of field \"f\" & \"|\" & line 2 of field \"f\""));
    EXPECT_EQ("two|three", result());
    EXPECT_EQ("", run("put \"X\" after line 5 of field \"f\""));
    EXPECT_EQ("one two\nthree\n\n\nX", text());
    EXPECT_EQ("", run("put \"X\" into field \"f\""));
    EXPECT_EQ("X", text());

    set("abc");
    struct Case {
        QKObject *object;
        int32_t function;
        const char *text;
        uint32_t start, end;
    } cases[] = {
        {field, kQKInterfaceFunctionSelectedText, "abc", 0, 0},
        {field, kQKInterfaceFunctionClickLine, "abc", 0, 0},
        {field, 0, "abc", 0, 3},
        {stack->getCurrentCard(), kQKInterfaceFunctionSelectedText, "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        QKExecutionContext ctx(stack);
        QKTextChunkRange range = {nullptr, 0, 0, 0};
        QKInterfaceMarkFunctionText(ctx, {c.object, 0}, c.function, range);
        EXPECT_EQ(uint32_t(kQKExecutionStatusNormal), ctx.status);
        EXPECT_EQ(c.text, WorldText(range.text));
        EXPECT_EQ(c.start, range.start);
        EXPECT_EQ(c.end, range.end);
        QKValueRelease(range.text);
    }
}

} // namespace
