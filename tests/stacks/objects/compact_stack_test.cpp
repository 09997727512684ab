// Compacting a stack (the Legacy module's operation): background editing ends, in the
// stack and in each of its substacks, and a stack that edits nothing is left as it is.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "exec/text_module.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

namespace {

// Builds two stacks that can each edit a group: the main stack with g on its card, and a substack
// with h on a card of its own. The tests then run the compact command on the main stack and read
// back the edited group, the current card and the error status. The substack is open from set-up
// to tear-down, and both groups start with one child, which the checks for restored children
// depend on.
class CompactStack : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        g = groupOn(stack, card, "G");
        sub = new QKStack;
        sub->assignNameFromCString("Sub");
        sub_card = new QKCard;
        sub_card->assignNameFromCString("S1");
        sub->addCard(sub_card);
        stack->addSubstack(sub);
        sub_card->setId(sub->newId());
        h = groupOn(sub, sub_card, "H");
        sub->open();
    }
    void TearDown() override {
        sub->close();
        ObjectWorld::TearDown();
    }
    // Both ids come from the owner, which also holds the group as a control. The button child
    // gives the test something to miss if the group's children are not put back.
    QKGroup *groupOn(QKStack *owner, QKCard *on, const char *name) {
        QKGroup *group = new QKGroup;
        group->assignNameFromCString(name);
        group->setId(owner->newId());
        owner->appendControl(group);
        on->addControl(group);
        TestControl *child = new TestControl(kQKObjectTypeButton, "button", "in");
        child->setId(owner->newId());
        group->appendChild(child);
        return group;
    }

    QKGroup *g = nullptr, *h = nullptr;
    QKStack *sub = nullptr;
    QKCard *sub_card = nullptr;
};

TEST_F(CompactStack, EditingEndsInTheStackAndItsSubstacks) {
    stack->startEditingGroup(g);
    sub->startEditingGroup(h);
    // Without these two checks the null results below would also pass if editing had not begun.
    ASSERT_EQ(stack->getEditedGroup(), g);
    ASSERT_EQ(sub->getEditedGroup(), h);
    QKExecutionContext ctx(stack);
    // Only the main stack is handed over, so the substack has to be reached through it.
    QKLegacyExecCompactStack(ctx, stack);
    EXPECT_EQ(stack->getEditedGroup(), nullptr);
    EXPECT_EQ(sub->getEditedGroup(), nullptr);
    EXPECT_EQ(stack->getCurrentCard(), card);
    EXPECT_NE(g->getChildren(), nullptr) << "the group has its child back";
    EXPECT_NE(h->getChildren(), nullptr);
    EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status));
}

TEST_F(CompactStack, AStackThatEditsNothingStaysAsItIs) {
    QKExecutionContext ctx(stack);
    QKLegacyExecCompactStack(ctx, stack);
    // A null stack must be accepted too; sharing ctx lets the final status check cover both calls.
    QKLegacyExecCompactStack(ctx, nullptr);
    EXPECT_EQ(stack->getEditedGroup(), nullptr);
    EXPECT_EQ(stack->getCurrentCard(), card);
    EXPECT_EQ(stack->getCards(), card);
    EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status));
}

} // namespace
