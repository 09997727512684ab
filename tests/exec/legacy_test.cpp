// The Legacy module's selected button: which card each form asks (the default stack's
// current card, a stack's current card, a card itself; 527 for any other object), and the
// text height sum of a card.
#include "exec/legacy.h"

#include "engine_world.h"
#include "exec_test_support.h"
#include "stacks/card_hooks.h"
#include "stacks/objects/test_control.h"

namespace {

uint16_t FamilyThree(QKControl *) {
    return 3;
}
bool HiliteOfSecond(QKControl *button, uint32_t) {
    return WorldText(button->getName()) == "second";
}
const QKButtonHooks kHooks = {FamilyThree, HiliteOfSecond};

class LegacySelectedButton : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        saved_hooks = QKbuttonhooks;
        QKbuttonhooks = &kHooks;
        stack = mainStack("S", "");
        other = mainStack("O", "");
        for (const char *name : {"first", "second"}) {
            TestControl *button = new TestControl(kQKObjectTypeButton, "button", name);
            button->setId(stack->newId());
            stack->appendControl(button);
            stack->getCurrentCard()->addControl(button);
        }
    }
    void TearDown() override {
        QKbuttonhooks = saved_hooks;
        QKdefaultstack = nullptr;
        EngineWorld::TearDown();
    }
    std::string of(QKObject *object, int32_t family, bool background = false) {
        QKStringRef text = nullptr;
        if (object == nullptr)
            QKLegacyEvalSelectedButton(ctx, family, background, text);
        else
            QKLegacyEvalSelectedButtonOf(ctx, family, background, object, text);
        std::string out = text != nullptr ? WorldText(text) : "<none>";
        QKValueReleaseAny(text);
        return out;
    }
    const QKButtonHooks *saved_hooks = nullptr;
    QKStack *stack = nullptr, *other = nullptr;
    QKExecutionContext ctx;
};

TEST_F(LegacySelectedButton, EachFormAsksItsCard) {
    QKdefaultstack = stack;
    EXPECT_EQ(of(nullptr, 3), "card button 2");
    EXPECT_EQ(of(nullptr, 2), "") << "another family";
    EXPECT_EQ(of(nullptr, 3, true), "") << "no background buttons";
    EXPECT_EQ(of(stack, 3), "card button 2");
    EXPECT_EQ(of(stack->getCurrentCard(), 3), "card button 2");
    EXPECT_EQ(of(other, 3), "") << "a stack without such buttons";
    QKdefaultstack = other;
    EXPECT_EQ(of(nullptr, 3), "") << "the default stack's card";
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    EXPECT_EQ(QKTestExecutionErrors(), "");
}

TEST_F(LegacySelectedButton, AnObjectThatIsNeitherStackNorCardIs527) {
    QKObject *button = stack->getCurrentCard()->getNumberedControl(1, kQKObjectTypeButton, kQKScopeNone);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(of(button, 3), "<none>");
    EXPECT_EQ(QKTestLastExecutionError(), kQKExecErrorSelectedButtonObject);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError);
}

TEST_F(LegacySelectedButton, TheTextHeightSumOfACardIsItsFormattedHeight) {
    QKCard *card = stack->getCurrentCard();
    int32_t height = -1;
    QKLegacyEvalTextHeightSum(ctx, card, height);
    EXPECT_EQ(height, card->computeFormattedRect().height);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    QKLegacyEvalTextHeightSum(ctx, stack, height);
    EXPECT_EQ(ctx.status, kQKExecutionStatusError) << "no other object computes it yet";
}

} // namespace
