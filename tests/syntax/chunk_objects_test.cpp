// Object chunks over the fixture stack (tests/fixtures) after the engine's saver wrote it
// and its reader read it back, where the answer is not a script's: id look-ups that fall
// back to the stack, and the debugger's object references. Each expression is evaluated by
// the real interpreter as the stack's own, and gives its text or the first execution
// error's number. Scripts over the same stack are the saved-stack cases of tests/scripts.

#include "engine_world.h"
#include "fixtures/fixture_stacks.h"
#include "script/debugger.h"
#include "stacks/logical_font_table.h"
#include "stacks/stack_file_services.h"
#include "formats/stream_primitives.h"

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
        ASSERT_TRUE(QKFixtureSave(QKFixtureMakeStack(), services.current + "/Fixture.qk"));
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

    QKStringRef file() {
        if (m_file == nullptr)
            StackFileServices::Make(services.current + "/Fixture.qk", m_file);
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
        {"stack \"Sub\"", "Sub"},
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
