// The Ide module over real stacks: editing a script with messages unlocked for the send
// only, and showing and hiding the "Message Box" stack when there is one.
#include "exec/ide.h"

#include "engine_world.h"
#include "exec_test_support.h"

namespace {

class Ide : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        stack = mainStack("Tools", "on editScript\n");
        ctx.object = stack->getCurrentCard();
    }
    QKStack *stack = nullptr;
    QKExecutionContext ctx;
};

TEST_F(Ide, EditScriptSendsThroughLockedMessages) {
    QKlockmessages = true;
    QKIdeExecEditScriptOfObject(ctx, stack, nullptr);
    Held<QKString> position(Str("12"));
    QKIdeExecEditScriptOfObject(ctx, stack, position.get());
    EXPECT_TRUE(QKlockmessages);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].rfind("editScript stack \"Tools\"", 0), 0u) << calls()[0];
    EXPECT_EQ(calls()[1], calls()[0] + " 12");
    QKlockmessages = false;
}

TEST_F(Ide, WithoutAMessageBoxStackShowAndHideDoNothing) {
    QKIdeExecShowMessageBox(ctx);
    QKIdeExecHideMessageBox(ctx);
    EXPECT_EQ(stack->getOpenCount(), 0u);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
    // Without an object there is no stack to search from.
    QKExecutionContext bare;
    QKIdeExecShowMessageBox(bare);
    EXPECT_EQ(bare.status, kQKExecutionStatusNormal);
}

TEST_F(Ide, TheMessageBoxOpensAsAPaletteAndCloses) {
    QKStack *box = mainStack("Message Box", "");
    QKIdeExecShowMessageBox(ctx);
    EXPECT_EQ(box->getOpenCount(), 1u);
    EXPECT_EQ(box->getMode(), 4u);
    // Shown again it stays open once.
    QKIdeExecShowMessageBox(ctx);
    EXPECT_EQ(box->getOpenCount(), 1u);
    QKIdeExecHideMessageBox(ctx);
    EXPECT_EQ(box->getOpenCount(), 0u);
    QKIdeExecHideMessageBox(ctx);
    EXPECT_EQ(box->getOpenCount(), 0u);
    EXPECT_EQ(stack->getOpenCount(), 0u);
}

} // namespace
