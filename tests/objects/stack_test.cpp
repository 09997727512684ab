// The minimal stack: its id counter, the tool, the dynamic path of its handle, its
// lookups, and the utilities' readers of its title and view transform.
#include "object_test_support.h"

#include "util/cstring.h"
#include "util/geometry.h"

namespace {

class Stacks : public ObjectWorld {};

// A stack takes its own id from the counter it hands out from, so its id is always the last one
// given: 1001, then 1002, and the card gets 1003.
TEST_F(Stacks, IdsComeFromTheCounterThatStartsAt1001) {
    QKStack s;
    EXPECT_EQ(s.getId(), 1001u);
    EXPECT_EQ(s.nextId(), 1002u);
    EXPECT_EQ(s.getId(), 1002u);
    QKCard *c = new QKCard;
    s.addCard(c);
    c->open();
    EXPECT_EQ(c->getId(), 1003u);
    EXPECT_EQ(s.getCurrentCard(), c);
    EXPECT_EQ(s.lookupCardById(1003), c);
    EXPECT_EQ(s.getChild(10, nullptr, kQKObjectTypeCard), c) << "this card";
    EXPECT_EQ(c->getCard(0), c);
    EXPECT_EQ(c->getStack(), &s);
}

TEST_F(Stacks, TheToolIsTheEnginesTool) {
    QKStack s;
    QKtool = 16;
    EXPECT_EQ(s.getTool(), 16u);
}

TEST_F(Stacks, TitleIsTheLabelElseTheName) {
    QKStack s;
    s.assignNameFromCString("Installer");
    // Compares the string references, not the text: the title is the name's own string.
    EXPECT_EQ(QKStackGetTitleString(&s), QKNameGetString(s.getName()));
    QKStringRef label = Str("Setup");
    s.label = label;
    EXPECT_EQ(QKStackGetTitleString(&s), label);
    // The label is taken back before its reference is released, so the stack is not left pointing
    // at a released string.
    s.label = nullptr;
    QKValueRelease(label);
}

TEST_F(Stacks, TransformForwardsToTheStack) {
    QKStack s;
    s.scale = 2;
    s.deviceOffsetX = 10;
    QKRectangle r = QKStackTransformRect(&s, QKRectangle{1, 2, 3, 4});
    // Positions are scaled and then shifted: 1 * 2 + 10 = 12. There is no vertical offset, so y is
    // 2 * 2 = 4, and the size is scaled alone.
    EXPECT_EQ(r.x, 12);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.width, 6);
    EXPECT_EQ(r.height, 8);
}

TEST_F(Stacks, LookupsSearchTheCacheAndTheMainStacks) {
    MakeChain();
    QKStack *other = new QKStack;
    other->assignNameFromCString("Other");
    QKdispatcher->appendStack(other);
    TestObject far(kQKObjectTypeButton, "button", "Far");
    far.setParent(other);
    far.setId(5000);
    // The cache is what makes far findable here, as it is never placed on a card.
    ASSERT_TRUE(other->cacheControlId(&far));
    // Lower case on purpose: the stack is named "Other", and names match without regard to case.
    QKNameRef name = Name("other");
    EXPECT_EQ(stack->findStackByNameOrFile(name), other);
    QKValueRelease(name);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, 5000, true), nullptr) << "not in this stack";
    // getControlById stays within its own stack, whereas findObjectById goes on to the other main
    // stacks.
    EXPECT_EQ(stack->findObjectById(kQKObjectTypeButton, 5000), &far) << "but in a main stack";
    EXPECT_EQ(stack->findObjectById(kQKObjectTypeField, 5000), nullptr) << "the type counts";
    EXPECT_EQ(other->getControlById(kQKObjectTypeAnyControl, 5000, true), &far);
    QKNameRef far_name = Name("FAR");
    EXPECT_EQ(stack->findObjectByName(kQKObjectTypeButton, far_name), &far);
    QKValueRelease(far_name);
}

TEST_F(Stacks, AStackPassesToItsOwnerAndTheDispatcherEndsTheChain) {
    MakeChain();
    SetScript(stack, "stack");
    ScriptDouble::define("stack", {On("mouseUp", 8)});
    // The card has no script, so the message passes to its owner, and the handler's 8 comes back
    // unchanged.
    EXPECT_EQ(card->message(QKN_mouseUp, nullptr, true, false, false), 8u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"S.mouseUp"});
    // The dispatcher has nothing further to pass to. Its 10 is also the answer in the next test
    // when no handler runs.
    EXPECT_EQ(QKdispatcher->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 10u);
    EXPECT_EQ(Text(QKdispatcher->getName()), "dispatch");
}

TEST_F(Stacks, AFrontScriptStackOwningTheDynamicPathSkipsItsOwnHandlers) {
    MakeChain();
    SetScript(stack, "stack");
    ScriptDouble::define("stack", {On("mouseUp")});
    // The path starts at a card of this very stack. While it is active, the stack must leave its
    // own handlers out.
    QKdynamicpath = card;
    QKdynamicpathactive = true;
    EXPECT_EQ(stack->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 10u);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    // The path itself is still set: with the flag off it has no effect, and the handler runs
    // again.
    QKdynamicpathactive = false;
    EXPECT_EQ(stack->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 1u);
    // A global, cleared so that it does not point at this test's card afterwards.
    QKdynamicpath = nullptr;
}

} // namespace
