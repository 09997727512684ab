// The group table through the generic property access, over child doubles of any type: the
// hilited-button forms (button hooks standing in for buttons), the recursive child lists,
// the unicode label marking the label present, the margins flag, the setters that re-lay
// the bounds, disabling the children, and the cards that hold a group.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "script/property_ids.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <map>
#include <string>
#include <utility>

namespace {

// Hilites by (button, card id); a hilite set by the group lands here.
std::map<std::pair<QKControl *, uint32_t>, bool> g_hilites;

// Answers 0 for each button, so family never tells two buttons apart in these tests.
uint16_t NoFamily(QKControl *) {
    return 0;
}
// Looks up with find, so that asking about a button adds no entry; one never set reads as not
// hilited.
bool HiliteOf(QKControl *button, uint32_t card_id) {
    auto found = g_hilites.find({button, card_id});
    return found != g_hilites.end() && found->second;
}
// Adds the entry or overwrites it, so the last call for a button and card wins.
void SetHilite(QKControl *button, uint32_t card_id, bool hilite) {
    g_hilites[{button, card_id}] = hilite;
}
// Lives as long as the program because the global QKbuttonhooks points at it during a test.
// Reading hilites goes through this table, setting them through the separate
// QKGroupSetButtonHiliteHook.
const QKButtonHooks kHooks = {NoFamily, HiliteOf};

// Replaces the global button hooks for the length of one test, so that plain TestControls can act
// as buttons. Tests go through get and set, which use the same property calls and string
// conversions as a script would need, with the card's id as the part.
class GroupProperties : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        // Hilites are stored by card id and get and set pass this id, so the card needs one of its
        // own.
        card->setId(stack->newId());
        g = new QKGroup;
        g->assignNameFromCString("G");
        g->setId(stack->newId());
        stack->appendControl(g);
        card->addControl(g);
        // Both old hooks are saved before they are replaced, since TearDown puts back exactly
        // these values.
        saved_hooks = QKbuttonhooks;
        QKbuttonhooks = &kHooks;
        saved_set = QKGroupSetButtonHiliteHook;
        QKGroupSetButtonHiliteHook = SetHilite;
        // The map outlives the fixture and is keyed by address. A new button could get the address
        // of one from an earlier test and inherit its hilite.
        g_hilites.clear();
    }
    void TearDown() override {
        QKbuttonhooks = saved_hooks;
        QKGroupSetButtonHiliteHook = saved_set;
        ObjectWorld::TearDown();
    }
    // The rectangle is set before the child is appended, so the group's bounds are worked out with
    // the child already in its final place.
    TestControl *child(QKGroup *in, uint32_t type, const char *name, QKRectangle rect = {10, 10, 20, 20}) {
        TestControl *c = new TestControl(type, type == kQKObjectTypeButton ? "button" : "field", name);
        c->setId(stack->newId());
        c->setRect(rect);
        in->appendChild(c);
        return c;
    }
    QKGroup *nested(QKGroup *in, const char *name) {
        QKGroup *n = new QKGroup;
        n->assignNameFromCString(name);
        n->setId(stack->newId());
        in->appendChild(n);
        return n;
    }
    // Turns the property into text, whatever kind of value it came as. A failed read and a failed
    // conversion have marks of their own, so neither can pass for an empty string; a boolean shows
    // as "<true>" or "<false>".
    std::string get(QKObject *o, uint32_t id) {
        QKExecValue value = kQKExecValueNone;
        if (!o->getProperty(ctx, card->getId(), id, nullptr, false, value))
            return "<failed>";
        QKValueRef any = nullptr;
        std::string text = QKExecValueToValue(ctx, value.kind, &value, any) ? Text(any) : "<no value>";
        QKValueRelease(any);
        return text;
    }
    // Passes the value as a string for all properties, so the setter's conversion to number,
    // boolean or rectangle is part of what is tested.
    bool set(QKObject *o, uint32_t id, const char *text) {
        QKExecValue value = kQKExecValueNone;
        value.stringref = Str(text);
        value.kind = kQKExecValueKindString;
        return o->setProperty(ctx, card->getId(), id, nullptr, false, value);
    }
    bool hilited(QKControl *button) { return HiliteOf(button, card->getId()); }

    QKExecutionContext ctx;
    QKGroup *g = nullptr;
    const QKButtonHooks *saved_hooks = nullptr;
    void (*saved_set)(QKControl *, uint32_t, bool) = nullptr;
};

TEST_F(GroupProperties, TheHilitedButtonFormsCountOnlyButtons) {
    // The field comes first, so if it were counted One would be 2 and Two 3.
    child(g, kQKObjectTypeField, "F");
    TestControl *one = child(g, kQKObjectTypeButton, "One");
    TestControl *two = child(g, kQKObjectTypeButton, "Two");
    // With nothing hilited, the number and the id read as 0 and the name as empty.
    EXPECT_EQ(get(g, kQKPropertyHilitedbutton), "0");
    EXPECT_EQ(get(g, kQKPropertyHilitedbuttonid), "0");
    EXPECT_EQ(get(g, kQKPropertyHilitedbuttonname), "");
    ASSERT_TRUE(set(g, kQKPropertyHilitedbutton, "2"));
    EXPECT_FALSE(hilited(one));
    EXPECT_TRUE(hilited(two)) << "the field is not counted";
    EXPECT_EQ(get(g, kQKPropertyHilitedbutton), "2");
    EXPECT_EQ(get(g, kQKPropertyHilitedbuttonid), std::to_string(two->getId()));
    EXPECT_EQ(get(g, kQKPropertyHilitedbuttonname), "Two");
    ASSERT_TRUE(set(g, kQKPropertyHilitedbuttonname, "one"));
    EXPECT_TRUE(hilited(one)) << "names compare caselessly";
    EXPECT_FALSE(hilited(two));
    // Each of the three forms moves the hilite: the button named gets it and the other loses it,
    // as the read by number on the next line confirms.
    ASSERT_TRUE(set(g, kQKPropertyHilitedbuttonid, std::to_string(two->getId()).c_str()));
    EXPECT_EQ(get(g, kQKPropertyHilitedbutton), "2");
    ASSERT_TRUE(set(g, kQKPropertyHilitedbutton, "0"));
    EXPECT_FALSE(hilited(one) || hilited(two)) << "0 un-hilites every button";
    // The pressed mouse child does not count as hilited.
    SetHilite(one, card->getId(), true);
    // One stays hilited in the map throughout. Only the pressed state changes, so the answer goes
    // from 0 back to 1 without any new hilite.
    g->setMouseChild(one);
    g->setMousePressed(true);
    EXPECT_EQ(get(g, kQKPropertyHilitedbutton), "0");
    g->setMousePressed(false);
    EXPECT_EQ(get(g, kQKPropertyHilitedbutton), "1");
}

TEST_F(GroupProperties, ChildListsWalkNestedGroupsInPreOrder) {
    TestControl *b = child(g, kQKObjectTypeButton, "Btn");
    QKGroup *n = nested(g, "Inner");
    TestControl *f = child(n, kQKObjectTypeField, "Fld");
    // Pre-order: a nested group comes before its own children, so Inner's id stands between Btn's
    // and Fld's.
    std::string ids = std::to_string(b->getId()) + "\n" + std::to_string(n->getId()) + "\n" + std::to_string(f->getId());
    EXPECT_EQ(get(g, kQKPropertyControlids), ids);
    EXPECT_EQ(get(g, kQKPropertyControlnames), "Btn\nInner\nFld");
    // The child forms stop at the direct children, so Fld, inside Inner, is left out.
    EXPECT_EQ(get(g, kQKPropertyChildcontrolids), std::to_string(b->getId()) + "\n" + std::to_string(n->getId()));
    EXPECT_EQ(get(g, kQKPropertyChildcontrolnames), "Btn\nInner");
    EXPECT_EQ(get(n, kQKPropertyControlnames), "Fld");
}

TEST_F(GroupProperties, TheUnicodeLabelMarksTheLabelPresentAsTheLabelDoes) {
    // Checked first, so that the flag found set at the end can only come from the setter.
    ASSERT_FALSE(g->getFlag(kQKGroupFlagLabel));
    QKExecValue value = kQKExecValueNone;
    QKStringRef text = Str("Wide");
    // Encoding fills only dataref; the kind must be set by hand on the next line for the value to
    // be read as data.
    ASSERT_TRUE(QKStringEncode(text, kQKStringEncodingUTF16, false, value.dataref));
    value.kind = kQKExecValueKindData;
    ASSERT_TRUE(g->setProperty(ctx, 0, kQKPropertyUnicodelabel, nullptr, false, value));
    EXPECT_EQ(Text(g->getLabel()), "Wide");
    EXPECT_TRUE(g->getFlag(kQKGroupFlagLabel)) << "so that the record keeps the label";
    QKValueRelease(text);
}

TEST_F(GroupProperties, RadioBehaviourBringsTabGroupBehaviour) {
    // Only switching radio behaviour on changes the tab flag. Switching it off leaves the flag as
    // it was: true stays true in the second case, false stays false in the third.
    struct {
        const char *radio;
        bool tab_before, tab_after;
    } cases[] = {{"true", false, true}, {"false", true, true}, {"false", false, false}, {"true", true, true}};
    for (auto &c : cases) {
        // Each case sets the flag it starts from, so the order of the cases doesn't matter.
        g->setFlag(c.tab_before, kQKGroupFlagTabGroupBehavior);
        ASSERT_TRUE(set(g, kQKPropertyRadiobehavior, c.radio));
        EXPECT_EQ(g->getFlag(kQKGroupFlagTabGroupBehavior), c.tab_after) << c.radio << " from " << c.tab_before;
        EXPECT_EQ(get(g, kQKPropertyRadiobehavior), std::string("<") + c.radio + ">") << "booleans read as such";
    }
}

TEST_F(GroupProperties, MarginsOtherThanFourSetTheMarginsFlagAndReLayTheBounds) {
    child(g, kQKObjectTypeButton, "B", {40, 40, 20, 20});
    // The child's x of 40 less the default margin of 4.
    EXPECT_EQ(g->getRect().x, 36);
    ASSERT_TRUE(set(g, kQKPropertyMargins, "10"));
    EXPECT_TRUE(g->getFlag(kQKGroupFlagMargins));
    EXPECT_EQ(g->getRect().x, 30) << "the bounds follow the margin";
    // The child's 20 plus a margin of 10 on both sides; x is 40 - 10 = 30 by the same rule.
    EXPECT_EQ(g->getRect().width, 40);
    ASSERT_TRUE(set(g, kQKPropertyMargins, "4,4,4,4"));
    EXPECT_FALSE(g->getFlag(kQKGroupFlagMargins)) << "back to 4 everywhere the record drops them";
    // One margin that differs is enough to set the flag, and only the left edge moves for it: 40 -
    // 5 = 35.
    ASSERT_TRUE(set(g, kQKPropertyLeftmargin, "5"));
    EXPECT_TRUE(g->getFlag(kQKGroupFlagMargins));
    EXPECT_EQ(g->getRect().x, 35);
}

TEST_F(GroupProperties, TheBorderWidthAndShowBorderReLayTheBounds) {
    child(g, kQKObjectTypeButton, "B", {40, 40, 20, 20});
    ASSERT_TRUE(set(g, kQKPropertyShowborder, "true"));
    ASSERT_TRUE(set(g, kQKPropertyBorderwidth, "3"));
    // Margin and border both lie outside the child: 40 - 4 - 3 = 33, and the width is 20 + 2 * (4
    // + 3) = 34.
    EXPECT_EQ(g->getRect().x, 33);
    EXPECT_EQ(g->getRect().width, 34);
    ASSERT_TRUE(set(g, kQKPropertyShowborder, "false"));
    // The border width is still 3, but a border that isn't shown takes no room, so x is back to 40
    // - 4.
    EXPECT_EQ(g->getRect().x, 36);
}

TEST_F(GroupProperties, DisablingAGroupDisablesEveryChild) {
    TestControl *b = child(g, kQKObjectTypeButton, "B");
    QKGroup *n = nested(g, "N");
    // Two levels down, so disabling g must go through the nested group to reach it.
    TestControl *f = child(n, kQKObjectTypeField, "F");
    ASSERT_TRUE(set(g, kQKPropertyDisabled, "true"));
    EXPECT_TRUE(b->getFlag(kQKObjectFlagDisabled) && n->getFlag(kQKObjectFlagDisabled) && f->getFlag(kQKObjectFlagDisabled));
    ASSERT_TRUE(set(g, kQKPropertyEnabled, "true"));
    EXPECT_FALSE(b->getFlag(kQKObjectFlagDisabled) || f->getFlag(kQKObjectFlagDisabled));
}

TEST_F(GroupProperties, ShowPictIsAlwaysTrueAndBackSizeIsTheRectanglesSize) {
    // The base version stores the rectangle as given, without the group's own layout.
    g->QKObject::setRect({5, 6, 70, 80});
    EXPECT_EQ(get(g, kQKPropertyShowpict), "<true>");
    // The setter reports success although the value doesn't change.
    EXPECT_TRUE(set(g, kQKPropertyShowpict, "false"));
    EXPECT_EQ(get(g, kQKPropertyShowpict), "<true>");
    EXPECT_EQ(get(g, kQKPropertyBacksize), "70,80");
    ASSERT_TRUE(set(g, kQKPropertyBacksize, "30,40"));
    EXPECT_EQ(g->getRect().x, 5);
    EXPECT_EQ(g->getRect().width, 30);
    EXPECT_EQ(g->getRect().height, 40);
}

TEST_F(GroupProperties, ScrollingAGroupThatKeepsItsRectangle) {
    TestControl *big = child(g, kQKObjectTypeButton, "Big", {0, 0, 200, 200});
    // Without this flag the group would grow around the 200 by 200 child and leave nothing to
    // scroll.
    g->setFlag(true, kQKControlFlagLockLocation);
    g->QKObject::setRect({0, 0, 60, 60});
    ASSERT_TRUE(set(g, kQKPropertyVscrollbar, "true"));
    ASSERT_NE(g->getVScrollbar(), nullptr);
    EXPECT_TRUE(g->getFlag(kQKGroupFlagVScrollbar));
    ASSERT_TRUE(set(g, kQKPropertyScroll, "30"));
    EXPECT_EQ(get(g, kQKPropertyScroll), "30");
    // The margin puts the content's start 4 above the child. At offset 0 the child would sit at y
    // 4, so at offset 30 it is at -26.
    EXPECT_EQ(big->getRect().y, 4 - 30) << "the offset counts from the content's top margin";
    ASSERT_TRUE(set(g, kQKPropertyScroll, "5000"));
    // The content is 200 plus two margins of 4 and the view 60 high, which puts the end at 208 -
    // 60 = 148, between the two limits checked.
    int32_t clamped = std::stoi(get(g, kQKPropertyScroll));
    EXPECT_GT(clamped, 30);
    EXPECT_LT(clamped, 200) << "the offset stops at the content's end";
    ASSERT_TRUE(set(g, kQKPropertyVscrollbar, "false"));
    EXPECT_EQ(g->getVScrollbar(), nullptr);
    // Without a bar an unbounded axis keeps any offset; bounded again it is clamped.
    ASSERT_TRUE(set(g, kQKPropertyUnboundedvscroll, "true"));
    ASSERT_TRUE(set(g, kQKPropertyScroll, "5000"));
    EXPECT_EQ(get(g, kQKPropertyScroll), "5000");
    ASSERT_TRUE(set(g, kQKPropertyUnboundedvscroll, "false"));
    // Clearing the unbounded flag clamps the offset at once; no scroll comes between.
    EXPECT_LT(std::stoi(get(g, kQKPropertyScroll)), 200);
}

} // namespace
