// Object chunks over a stack that the engine's saver wrote and its reader read back: three
// cards (the second marked), a group on the third card holding a group, a second group, and
// a substack with two cards. Each expression is evaluated by the real interpreter as the
// stack's own, and gives its text or the first execution error's number.

#include "engine_world.h"
#include "script/debugger.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack_file_services.h"
#include "stacks/stream_primitives.h"

#include <filesystem>
#include <string>

namespace {

class SavedStackChunks : public EngineWorld {
protected:
    // The world makes its own error lists; the folder's environment gets its own back after.
    void SetUp() override {
        QKScriptErrorListsDestroy();
        EngineWorld::SetUp();
        QKHandlerListSetCompiler(nullptr); // the real compiler
        QKLogicalFontTableInit();
        QKStreamSwapBytes = true;
        folder = std::filesystem::path(QKTestTempDir()) / "chunkobjects";
        std::error_code e;
        std::filesystem::remove_all(folder, e);
        std::filesystem::create_directories(folder);
        services.current = folder.generic_string();
        QKSystemSetServices(&services);
        // The first main stack is the installer's, which is never saved.
        QKStack *first = new QKStack;
        first->assignNameFromCString("Installer");
        QKdispatcher->appendStack(first);
        QKStack *made = makeStack();
        QKdispatcher->appendStack(made);
        ASSERT_EQ(0u, QKdispatcher->saveStack(made, file()));
        QKdispatcher->destroyStack(made, true);
        QKFileHandle *handle = services.openFile(native(), kQKFileModeRead);
        ASSERT_NE(nullptr, handle);
        ASSERT_EQ(0u, QKdispatcher->readFile(file(), kQKEmptyString, handle, stack));
        handle->close();
        ASSERT_NE(nullptr, stack);
        QKdefaultstack = stack;
    }
    void TearDown() override {
        QKdefaultstack = nullptr;
        QKValueRelease(m_file);
        QKValueRelease(m_native);
        QKSystemSetServices(nullptr);
        QKLogicalFontTableFinalize();
        EngineWorld::TearDown();
        ASSERT_TRUE(QKScriptErrorListsCreate());
        std::error_code e;
        std::filesystem::remove_all(folder, e);
    }

    static QKCard *card(QKStack *stack, const char *name) {
        QKCard *c = new QKCard;
        c->assignNameFromCString(name);
        c->setId(stack->newId());
        stack->addCard(c);
        return c;
    }
    static QKGroup *group(QKStack *stack, const char *name) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setId(stack->newId());
        return g;
    }
    static QKStack *makeStack() {
        QKStack *stack = new QKStack;
        stack->assignNameFromCString("x");
        card(stack, "one");
        card(stack, "two")->setMark(true);
        QKCard *three = card(stack, "three");
        QKGroup *outer = group(stack, "outer"), *inner = group(stack, "inner"), *other = group(stack, "other");
        outer->setChildren(inner);
        inner->setParent(outer);
        stack->appendControl(outer);
        stack->appendControl(other);
        three->addControl(outer);
        three->addControl(other);
        QKStack *sub = new QKStack;
        sub->assignNameFromCString("sub");
        card(sub, "s1");
        card(sub, "s2");
        stack->addSubstack(sub);
        return stack;
    }

    QKStringRef file() {
        if (m_file == nullptr)
            StackFileServices::Make(services.current + "/x.qk", m_file);
        return m_file;
    }
    QKStringRef native() {
        if (m_native == nullptr)
            services.pathToNative(file(), m_native);
        return m_native;
    }

    // The value's text, or "error N" with the first execution error's number.
    std::string eval(const std::string &expression) {
        EXPECT_TRUE(QKexecutionerrors->clear());
        QKExecutionContext ctx(stack);
        QKStringRef text = nullptr;
        StackFileServices::Make(expression, text);
        QKValueRef value = nullptr;
        stack->evalExpression(ctx, text, value);
        QKValueRelease(text);
        QKStringRef shown = nullptr;
        std::string out = value != nullptr && ctx.convertToString(value, shown) ? WorldText(shown) : "";
        QKValueRelease(shown);
        QKValueRelease(value);
        if (!QKExecutionStatusIsFailure(ctx.status))
            return out;
        QKStringRef errors = nullptr;
        EXPECT_TRUE(QKexecutionerrors->copyText(errors));
        std::string list = WorldText(errors);
        QKValueRelease(errors);
        return "error " + list.substr(0, list.find(','));
    }

    StackFileServices services;
    std::filesystem::path folder;
    QKStack *stack = nullptr;

private:
    QKStringRef m_file = nullptr, m_native = nullptr;
};

TEST_F(SavedStackChunks, ObjectsResolveThroughTheirLevels) {
    struct Case {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"the number of cards", "3"},
        {"the number of marked cards", "1"},
        {"the short name of the middle card", "two"},
        {"the short name of the last card", "three"},
        {"the short name of card 2", "two"},
        {"the short name of card \"three\"", "three"},
        {"the short name of marked card 1", "two"},
        {"the number of groups of card 3", "3"}, // nested groups count as the card's
        {"the number of groups of card 1", "0"},
        {"the short name of group 2 of card 3", "inner"},
        {"the short name of group 3 of card 3", "other"},
        {"the short name of group 1 of group 1 of card 3", "inner"},
        {"the short name of group \"inner\" of group \"outer\" of card \"three\"", "inner"},
        {"the short name of bg \"outer\"", "outer"},
        {"the short name of the owner of group 1 of group 1 of card 3", "outer"},
        {"the short owner of group 2 of card 3", "outer"},
        {"the short owner of group 3 of card 3", "three"},
        {"the number of cards of stack \"sub\"", "2"},
        {"the short name of card 2 of stack \"sub\"", "s2"},
        {"the short name of stack \"sub\" of stack \"x\"", "sub"},
        {"the short name of the owner of card 1 of stack \"sub\"", "sub"},
        {"the number of this card", "1"},
        {"the number of card \"three\"", "3"},
        // Misses: the level's error.
        {"the short name of card 4", "error 63"},
        {"the short name of group 1 of card 1", "error 87"},
        {"the short name of group 4 of card 3", "error 87"},
        {"the short name of card 3 of stack \"nope\"", "error 72"},
        {"the short name of the owner of stack \"x\"", "error 92"},
        {"the number of cards of stack \"nope\"", "error 72"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(c.expected, eval(c.expression));
    }
}

// An id found on no card of its own is looked for in the whole stack only when a stack level
// and no card level were written.
TEST_F(SavedStackChunks, GroupIdsFallBackToTheStackOnlyUnderAStackLevel) {
    std::string id = eval("the id of group \"other\" of card 3");
    ASSERT_NE(0u, id.size());
    ASSERT_NE('e', id[0]);
    EXPECT_EQ("error 87", eval("the short name of group id " + id));
    EXPECT_EQ("other", eval("the short name of group id " + id + " of this stack"));
    EXPECT_EQ("other", eval("the short name of group id " + id + " of card 3"));
}

// Breakpoint and watch lines name their objects as chunks: resolved quietly, with no error
// added and the caller's status kept when the text names nothing.
TEST_F(SavedStackChunks, TheDebuggerResolvesObjectReferencesAsChunks) {
    struct Case {
        const char *text;
        const char *name; // empty: none
    } cases[] = {
        {"card 2", "two"},
        {"group \"inner\" of group 1 of card 3", "inner"},
        {"stack \"sub\"", "sub"},
        {"card 9", ""},
        {"card", ""},
        {"1 + ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(QKexecutionerrors->clear());
        QKExecutionContext ctx(stack);
        QKStringRef text = nullptr;
        StackFileServices::Make(c.text, text);
        QKObjectPart found = {nullptr, 0};
        bool resolved = QKInterfaceResolveObjectReference(ctx, text, found);
        QKValueRelease(text);
        EXPECT_EQ(*c.name != 0, resolved);
        EXPECT_EQ(c.name, found.object != nullptr ? WorldText(found.object->getName()) : std::string());
        EXPECT_EQ(uint32_t(kQKExecutionStatusNormal), ctx.status);
        EXPECT_TRUE(QKexecutionerrors->isEmpty());
    }
}

} // namespace
