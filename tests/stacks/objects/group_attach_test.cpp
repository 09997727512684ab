// A group copied with attach and a group made around controls are attached as the control
// base attaches: ids for the copy and its children, the card's and the stack's lists, the
// "newGroup" message, and for a copy the place by kind and the hidden choice.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The starting scene is group g on the card with one child, inner, both with ids from the stack.
// SetUp gives g and the card script doubles, so each test can read the messages they receive from
// ScriptDouble::calls.
class GroupAttach : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKdefaultstack = stack;
        // The qualified call runs the QKObject version directly, whatever override the card has.
        card->QKObject::setRect(QKRectangle{0, 0, 400, 300});
        g = new QKGroup;
        g->assignNameFromCString("G");
        g->setId(stack->newId());
        stack->appendControl(g);
        card->addControl(g);
        inner = new TestControl(kQKObjectTypeButton, "button", "B");
        inner->setId(stack->newId());
        inner->setRect({20, 30, 40, 20});
        g->appendChild(inner);
        SetScript(g, "group");
        SetScript(card, "card");
        ScriptDouble::define("group", {On("newGroup")});
        ScriptDouble::define("card", {On("newBackground")});
        // Cleared last, so that nothing recorded while the scene was built counts in a test.
        ScriptDouble::calls.clear();
    }
    size_t count(const std::string &call) {
        // Matches whole entries of the form "name.message", which is why the group's name "G"
        // matters to the tests.
        return size_t(std::count(ScriptDouble::calls.begin(), ScriptDouble::calls.end(), call));
    }
    QKGroup *g = nullptr;
    TestControl *inner = nullptr;
};

TEST_F(GroupAttach, ACopyIsAttachedByKindWithIdsAndMessages) {
    struct Case {
        int16_t where, hidden;
        int dx;
        bool visible;
    } cases[] = {
        {0, 0, 0, true},     // in place
        {11, 0, 32, true},   // a duplicate: the paste offset
        {0, 1, 0, false},    // hidden
    };
    // Taken before the loop. g stays where it is, so all copies are measured against the same
    // place.
    QKRectangle source = g->getRect();
    for (const Case &k : cases) {
        SCOPED_TRACE("where " + std::to_string(k.where) + " hidden " + std::to_string(k.hidden));
        ScriptDouble::calls.clear();
        // The attached copies are not removed between cases, so the card gains one group per round
        // and each round looks up its own copy by pointer and id.
        QKControl *copy = g->clone(true, k.where, k.hidden);
        ASSERT_NE(copy, nullptr);
        QKGroup *group = static_cast<QKGroup *>(copy);
        EXPECT_NE(copy->getId(), 0u);
        EXPECT_NE(copy->getId(), g->getId());
        ASSERT_NE(group->getChildren(), nullptr);
        EXPECT_NE(group->getChildren()->getId(), 0u) << "the children get ids too";
        EXPECT_NE(group->getChildren()->getId(), inner->getId());
        EXPECT_EQ(copy->getParent(), card);
        EXPECT_NE(card->findEntry(copy), nullptr);
        EXPECT_EQ(stack->getControlById(kQKObjectTypeGroup, copy->getId(), false), copy);
        // dx serves for both axes: a duplicate lands 32 right and 32 down from the source, the
        // others exactly on it.
        EXPECT_EQ(copy->getRect().x, source.x + k.dx);
        EXPECT_EQ(copy->getRect().y, source.y + k.dx);
        EXPECT_EQ(group->getChildren()->getRect().x, inner->getRect().x + k.dx) << "the children move along";
        EXPECT_EQ(copy->getFlag(kQKObjectFlagVisible), k.visible);
        EXPECT_EQ(count("G.newGroup"), 1u) << "the copy is sent newGroup once";
        // Stops the test unless there are exactly two calls, so back() below is the second of them
        // and never reads an empty list.
        ASSERT_EQ(ScriptDouble::calls.size(), 2u);
        EXPECT_NE(ScriptDouble::calls.back().find("newBackground"), std::string::npos)
            << "then the card hears of a new background";
    }
    // Without attach the copy stays off every list.
    ScriptDouble::calls.clear();
    // The place is again 11, which moved the attached copy by 32. Here x stays at the source's, so
    // the offset belongs to attaching and not to copying.
    QKControl *loose = g->clone(false, 11, 0);
    EXPECT_EQ(loose->getId(), 0u);
    EXPECT_EQ(card->findEntry(loose), nullptr);
    EXPECT_EQ(loose->getRect().x, source.x);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    // No list holds this copy, so the test must delete it.
    delete loose;
}

TEST_F(GroupAttach, AMadeGroupIsAttachedOnceWhereItStands) {
    QKControl *ring = g->detachChildren();
    ASSERT_NE(ring, nullptr);
    // g drops its pointer to the ring before another group takes it, so the children never belong
    // to two groups.
    g->setChildren(nullptr);
    // Left without an id on purpose, because makeGroup has to supply one.
    QKGroup *made = new QKGroup;
    made->assignNameFromCString("G"); // answers the group's script double
    SetScript(made, "group");
    ScriptDouble::calls.clear();
    made->makeGroup(ring, card);
    EXPECT_NE(made->getId(), 0u) << "a group without an id takes the stack's next";
    EXPECT_EQ(stack->getControlById(kQKObjectTypeGroup, made->getId(), false), made);
    EXPECT_NE(card->findEntry(made), nullptr);
    EXPECT_EQ(ring->getParent(), made);
    // inner is at x 20 and the margin is 4, so the new group starts at 16.
    EXPECT_EQ(made->getRect().x, inner->getRect().x - 4) << "not moved: the bounds around the child";
    EXPECT_EQ(count("G.newGroup"), 1u);
    // Made again on the card it is on: not added a second time, nothing sent.
    QKControl *again = made->detachChildren();
    // As above, the ring must leave the group before it is handed back through makeGroup.
    made->setChildren(nullptr);
    ScriptDouble::calls.clear();
    made->makeGroup(again, card);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    size_t entries = 0;
    // The stack's controls form a ring: next() of the last is the first. The walk therefore ends
    // on coming back to the head, and an empty list, a null head, skips the loop.
    for (QKControl *c = stack->getControls(); c != nullptr;) {
        if (c == made)
            entries++;
        c = static_cast<QKControl *>(c->next());
        if (c == stack->getControls())
            break;
    }
    EXPECT_EQ(entries, 1u);
}

} // namespace
