// The card's and the group's input routing with control doubles that take or refuse the
// focus and the pointer, and handlers that log the messages they hear: tabbing and its
// wrap, a handler that removes the control leaving the focus, keys by tool, the control
// under the pointer entering and leaving, clicks on controls and on the empty card by tool
// (paint, creation, dropper, pointer with its rubber band, double clicks), the idle timer,
// and a group's tab group, radio family, mouse child, whole-group rule and hit testing.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "objects/engine_utilities.h"
#include "objects/object_events.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "script/script_state.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

constexpr uint32_t kKeyTab = 0xff09, kKeyLeft = 0xff51, kKeyRight = 0xff53;

DoubleHandler Runs(const std::string &name, std::function<uint32_t()> body) {
    DoubleHandler h = On(name);
    h.body = [body](QKExecutionContext &, QKParameter *) { return body(); };
    return h;
}

class CardInput : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKdefaultstack = stack;
        QKselectionlist = new QKSelectionList;
        QKundolist = new QKUndoList;
        card->setSize(200, 200);
        QKtool = kQKToolBrowse;
        QKbuttonstate = 0;
        QKmodifierstate = 0;
        QKselectionmode = 0;
        QKselectgroupedcontrols = false;
    }
    void TearDown() override {
        for (QKObject *&t : QKtemplates)
            t = nullptr;
        QKtool = kQKToolBrowse;
        QKbuttonstate = 0;
        QKmodifierstate = 0;
        QKenteredcontrol = nullptr;
        QKdisplay->cancelMessages(nullptr, nullptr);
        QKSelectionListDestroy();
        delete QKundolist;
        QKundolist = nullptr;
        ObjectWorld::TearDown();
    }
    TestControl *make(const char *name, QKRectangle rect, uint32_t type = kQKObjectTypeButton) {
        TestControl *c = new TestControl(type, type == kQKObjectTypeImage ? "image" : "button", name);
        c->setId(stack->newId());
        c->QKObject::setRect(rect);
        c->setFlag(true, kQKObjectFlagTraversalOn);
        c->log = &log;
        return c;
    }
    TestControl *add(const char *name, QKRectangle rect = {0, 0, 10, 10}, uint32_t type = kQKObjectTypeButton) {
        TestControl *c = make(name, rect, type);
        c->setParent(stack);
        stack->appendControl(c);
        card->addControl(c);
        return c;
    }
    QKGroup *group(const char *name) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setId(stack->newId());
        g->setParent(stack);
        stack->appendControl(g);
        card->addControl(g);
        return g;
    }
    TestControl *child(QKGroup *g, const char *name, QKRectangle rect) {
        TestControl *c = make(name, rect);
        g->appendChild(c);
        c->open();
        return c;
    }
    void script(QKObject *o, const std::string &text, std::vector<DoubleHandler> handlers) {
        ScriptDouble::define(text, std::move(handlers));
        SetScript(o, text);
        o->parseScript(false, true);
    }
    // Handlers on the object that log each of the messages.
    void hears(QKObject *o, const std::string &key, const std::vector<std::string> &messages) {
        std::vector<DoubleHandler> handlers;
        for (const std::string &m : messages)
            handlers.push_back(On(m));
        script(o, key, handlers);
    }
    void useTool(uint32_t tool) {
        stack->setOpenMode(1);
        QKtool = tool;
    }
    bool key(QKObject *o, uint32_t code) {
        char typed[2] = {code < 0x80 ? char(code) : '\0', '\0'};
        QKStringRef text = Str(typed);
        bool taken = o->keyDown(text, code);
        QKValueRelease(text);
        return taken;
    }
    uint32_t pending(QKObject *object, QKNameRef name) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
            const QKPendingMessage *m = QKdisplay->getMessage(i);
            if (m->object == object && QKNameIsEqualTo(m->name, name))
                n++;
        }
        return n;
    }
    void clearLogs() {
        log.clear();
        ScriptDouble::calls.clear();
    }
    std::vector<std::string> log;
};

// ---------------------------------------------------------------------------------------
// Keyboard focus.

TEST_F(CardInput, AWalkThatEveryControlRefusesSendsFocusInToTheCard) {
    hears(card, "card", {"focusIn"});
    add("A")->refuses_focus = true;
    add("B")->refuses_focus = true;
    clearLogs();
    EXPECT_TRUE(card->focusNext(true));
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.focusIn"});
    EXPECT_EQ(card->getFocusedControl(), nullptr);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->focusPrevious(true));
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "backwards nothing is sent";
}

TEST_F(CardInput, ACardWithoutControlsOrClosedTakesNoFocus) {
    hears(card, "card", {"focusIn"});
    ScriptDouble::calls.clear();
    EXPECT_FALSE(card->focusNext(true));
    EXPECT_FALSE(card->focusPrevious(true));
    EXPECT_TRUE(ScriptDouble::calls.empty());
    add("A");
    card->close();
    EXPECT_FALSE(card->focusNext(true)) << "a closed card";
    card->open();
}

TEST_F(CardInput, TabbingPassesRefusingControlsByAndWraps) {
    TestControl *a = add("A"), *b = add("B"), *c = add("C");
    b->refuses_focus = true;
    hears(a, "a", {"focusIn", "focusOut"});
    clearLogs();
    EXPECT_TRUE(card->focusNext(true));
    EXPECT_EQ(card->getFocusedControl(), a);
    EXPECT_EQ(ScriptDouble::calls, Calls{"A.focusIn"});
    struct Step {
        bool forward;
        TestControl *expected;
    } steps[] = {{true, c}, {true, a}, {false, c}, {false, a}};
    for (const Step &s : steps) {
        EXPECT_TRUE(s.forward ? card->focusNext(false) : card->focusPrevious(false));
        EXPECT_EQ(card->getFocusedControl(), s.expected) << (s.forward ? "next" : "previous");
        EXPECT_FALSE(b->getStateBits(kQKObjectStateFocused));
    }
    EXPECT_EQ(log, (Calls{"A keyFocus", "A keyUnfocus", "C keyFocus", "C keyUnfocus", "A keyFocus", "A keyUnfocus",
                          "C keyFocus", "C keyUnfocus", "A keyFocus"}));
}

TEST_F(CardInput, TheCardGivesTheFocusBackToTheControlThatHadIt) {
    add("A");
    TestControl *b = add("B");
    card->focusControl(b);
    EXPECT_EQ(card->getFocusedControl(), b);
    hears(card, "card", {"focusOut"});
    hears(b, "b", {"focusIn", "focusOut"});
    clearLogs();
    card->keyUnfocus();
    EXPECT_EQ(card->getFocusedControl(), nullptr);
    EXPECT_EQ(card->getPreviousKeyFocusEntry(), card->findEntry(b));
    card->keyFocus();
    EXPECT_EQ(card->getFocusedControl(), b);
    EXPECT_EQ(log, (Calls{"B keyUnfocus", "B keyFocus"}));
    card->keyUnfocus();
    card->keyUnfocus();
    EXPECT_EQ(ScriptDouble::calls, (Calls{"B.focusOut", "B.focusIn", "B.focusOut", "C.focusOut"}))
        << "without a focus the card itself loses it";
    EXPECT_EQ(card->getPreviousKeyFocusEntry(), nullptr);
}

TEST_F(CardInput, AFocusOutHandlerThatRemovesTheControlEndsTheWalk) {
    TestControl *a = add("A");
    add("B");
    card->focusControl(a);
    script(a, "a", {Runs("focusOut", [&] {
                        card->removeControl(a, true);
                        return kQKExecutionStatusNormal;
                    })});
    EXPECT_FALSE(card->focusNext(false));
    EXPECT_EQ(card->findEntry(a), nullptr);
    EXPECT_EQ(card->getFocusedControl(), nullptr);
    stack->removeControl(a);
    delete a;
}

TEST_F(CardInput, KeysGoToTheFocusedControlOnlyInTheBrowseTool) {
    TestControl *a = add("A");
    hears(card, "card", {"keyDown"});
    card->focusControl(a);
    clearLogs();
    key(card, 'x');
    EXPECT_EQ(log, Calls{"A keyDown 120"});
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.keyDown"}) << "the control passes the key up";
    clearLogs();
    useTool(kQKToolPointer);
    key(card, 'x');
    EXPECT_TRUE(log.empty()) << "in the pointer tool the card takes the key itself";
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.keyDown"});
}

// ---------------------------------------------------------------------------------------
// The pointer.

TEST_F(CardInput, ThePointerEntersAndLeavesTheTopMostControlThatTakesIt) {
    TestControl *a = add("A", {10, 10, 40, 40});
    TestControl *b = add("B", {30, 30, 40, 40});
    hears(a, "a", {"mouseEnter", "mouseLeave"});
    hears(b, "b", {"mouseEnter", "mouseLeave"});
    hears(card, "card", {"mouseMove", "mouseLeave"});
    struct Move {
        int16_t x, y;
        TestControl *under;
        bool taken;
        Calls calls;
    } moves[] = {
        // The entered control's "mouseMove" passes up to the card.
        {35, 35, b, true, {"B.mouseEnter", "C.mouseMove"}},
        {36, 36, b, true, {"C.mouseMove"}},
        {15, 15, a, true, {"B.mouseLeave", "A.mouseEnter", "C.mouseMove"}},
        {150, 150, nullptr, false, {"A.mouseLeave", "C.mouseMove"}},
    };
    for (const Move &m : moves) {
        ScriptDouble::calls.clear();
        EXPECT_EQ(card->mouseMove(m.x, m.y), m.taken) << m.x;
        EXPECT_EQ(card->getMouseControl(), m.under) << m.x;
        EXPECT_EQ(ScriptDouble::calls, m.calls) << m.x;
    }
    EXPECT_TRUE(card->getStateBits(kQKCardStateMouseWithin));
    b->refuses_mouse = true;
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->mouseMove(35, 35));
    EXPECT_EQ(card->getMouseControl(), a) << "a control that refuses lets the one below have it";
    ScriptDouble::calls.clear();
    card->mouseUnfocus();
    EXPECT_EQ(card->getMouseEntry(), nullptr);
    EXPECT_EQ(ScriptDouble::calls, Calls{"A.mouseLeave"});
    EXPECT_FALSE(card->getStateBits(kQKCardStateMouseWithin));
}

TEST_F(CardInput, AGroupHandsThePointerToItsChildUnderIt) {
    QKGroup *g = group("G");
    TestControl *x = child(g, "X", {20, 20, 20, 20});
    TestControl *y = child(g, "Y", {60, 20, 20, 20});
    hears(x, "x", {"mouseEnter", "mouseLeave"});
    hears(y, "y", {"mouseEnter", "mouseLeave"});
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->mouseMove(25, 25));
    EXPECT_EQ(card->getMouseEntry(), card->findEntry(g));
    EXPECT_EQ(g->getMouseChild(), x);
    EXPECT_EQ(card->getMouseControl(), x);
    EXPECT_TRUE(card->mouseMove(65, 25));
    EXPECT_EQ(card->getMouseControl(), y);
    EXPECT_EQ(ScriptDouble::calls, (Calls{"X.mouseEnter", "X.mouseLeave", "Y.mouseEnter"}));
    ScriptDouble::calls.clear();
    EXPECT_FALSE(card->mouseMove(50, 30)) << "between the children the group does not take it";
    EXPECT_EQ(card->getMouseEntry(), nullptr);
    EXPECT_EQ(g->getMouseChild(), nullptr);
    EXPECT_EQ(ScriptDouble::calls, Calls{"Y.mouseLeave"});
}

// A move whose messages nothing hears is answered without walking the path; a handler put
// on any link of the path after such a move (compiled already, or a script still to
// compile) is heard on the next move.
TEST_F(CardInput, AHandlerAddedAfterAnUnheardMoveIsHeardOnTheNextOne) {
    QKGroup *g = group("G");
    QKGroup *h = group("H");
    h->setFlag(false, kQKGroupFlagNotBackground);
    TestControl *x = child(g, "X", {20, 20, 20, 20});
    TestControl *z = child(h, "Z", {120, 120, 20, 20});
    struct Row {
        const char *what;
        QKObject *target;
        bool compiled;
        Calls calls;
    } rows[] = {
        {"the control", x, true, {"X.mouseMove"}},
        {"its group", g, true, {"G.mouseMove"}},
        {"the card", card, true, {"C.mouseMove"}},
        {"another background of the card", h, true, {"H.mouseMove"}},
        {"the stack", stack, true, {"S.mouseMove"}},
        {"the card, with a script not yet compiled", card, false, {"C.mouseMove"}},
        {"the stack, with a script not yet compiled", stack, false, {"S.mouseMove"}},
    };
    for (const Row &r : rows) {
        for (QKObject *o : {static_cast<QKObject *>(x), static_cast<QKObject *>(z), static_cast<QKObject *>(g),
                            static_cast<QKObject *>(h), static_cast<QKObject *>(card), static_cast<QKObject *>(stack)}) {
            QKExecutionContext ctx;
            QKStringRef empty = Str("");
            EXPECT_TRUE(o->setScriptProperty(ctx, empty));
            QKValueRelease(empty);
        }
        card->mouseUnfocus();
        ScriptDouble::calls.clear();
        EXPECT_TRUE(card->mouseMove(25, 25)) << r.what;
        EXPECT_EQ(card->getMouseControl(), x) << r.what;
        EXPECT_EQ(ScriptDouble::calls, Calls{}) << r.what;
        std::string key = std::string("heard by ") + r.what;
        if (r.compiled)
            hears(r.target, key, {"mouseMove"});
        else {
            ScriptDouble::define(key, {On("mouseMove")});
            SetScript(r.target, key);
        }
        EXPECT_TRUE(card->mouseMove(26, 26)) << r.what;
        EXPECT_EQ(ScriptDouble::calls, r.calls) << r.what;
    }
}

// Outside its rectangle a control takes the move only while it holds the pointer, and it
// notes the point unless it is hidden or, in the browse tool, disabled.
TEST_F(CardInput, AControlOutsideItsRectangleTakesTheMoveOnlyWhileItHoldsThePointer) {
    struct Row {
        const char *what;
        uint32_t tool;
        uint32_t state;
        bool hidden, disabled;
        bool taken, noted;
    } rows[] = {
        {"idle", kQKToolBrowse, 0, false, false, false, true},
        {"idle, pointer tool", kQKToolPointer, 0, false, false, false, true},
        {"hidden", kQKToolBrowse, 0, true, false, false, false},
        {"disabled", kQKToolBrowse, 0, false, true, false, false},
        {"disabled, pointer tool", kQKToolPointer, 0, false, true, false, true},
        {"pressed", kQKToolBrowse, kQKControlStatePressed, false, false, true, true},
        {"grabbed", kQKToolBrowse, kQKObjectStateGrabbed, false, false, true, true},
    };
    for (const Row &r : rows) {
        TestControl *c = add(r.what, {20, 20, 20, 20});
        useTool(r.tool);
        c->setState(true, r.state);
        c->setFlag(!r.hidden, kQKObjectFlagVisible);
        c->setFlag(r.disabled, kQKObjectFlagDisabled);
        c->setLastMouse(1, 2);
        EXPECT_EQ(c->mouseMove(100, 90), r.taken) << r.what;
        EXPECT_EQ(c->getLastMouseX() == 100 && c->getLastMouseY() == 90, r.noted) << r.what;
        EXPECT_EQ(c->getLastMouseX() == 1 && c->getLastMouseY() == 2, !r.noted) << r.what;
        c->setState(false, r.state);
    }
}

TEST_F(CardInput, TakeMouseFocusClimbsFromAGroupedControlToTheCard) {
    QKGroup *g = group("G");
    TestControl *x = child(g, "X", {20, 20, 20, 20});
    TestControl *a = add("A", {100, 100, 10, 10});
    QKmouseloc = {25, 25};
    card->mouseMove(105, 105);
    EXPECT_EQ(card->getMouseControl(), a);
    x->takeMouseFocus(true);
    EXPECT_EQ(card->getMouseEntry(), card->findEntry(g));
    EXPECT_EQ(card->getMouseControl(), x) << "the group follows the pointer to its child";
}

// ---------------------------------------------------------------------------------------
// Clicks.

TEST_F(CardInput, APressOnAControlGoesToItAndASynthesisedRelease) {
    TestControl *a = add("A", {10, 10, 20, 20});
    hears(card, "card", {"mouseDown", "mouseUp"});
    card->mouseMove(15, 15);
    clearLogs();
    a->takes_clicks = true;
    EXPECT_TRUE(card->mouseDown(1)) << "the button is already up again";
    EXPECT_EQ(log, (Calls{"A mouseDown 1", "A mouseUp 1"}));
    EXPECT_TRUE(ScriptDouble::calls.empty());
    clearLogs();
    a->takes_clicks = false;
    QKbuttonstate = 1;
    EXPECT_TRUE(card->mouseDown(1));
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.mouseDown"}) << "a refused press in browse goes to the card";
    EXPECT_TRUE(card->isButtonHeld());
    QKbuttonstate = 0;
    EXPECT_FALSE(card->mouseUp(1)) << "the control's answer";
    EXPECT_FALSE(card->isButtonHeld());
}

TEST_F(CardInput, ASecondOrThirdButtonOnTheEmptyCardSendsItsNumberInEveryTool) {
    hears(card, "card", {"mouseDown"});
    for (uint32_t tool : {1u, 2u, 4u, 6u, 10u, 16u, 18u, 23u, 26u}) {
        for (uint16_t button : {uint16_t(2), uint16_t(3)}) {
            useTool(tool);
            QKbuttonstate = uint16_t(1u << (button - 1));
            ScriptDouble::calls.clear();
            EXPECT_FALSE(card->mouseDown(button)) << "tool " << tool;
            EXPECT_EQ(ScriptDouble::calls, Calls{"C.mouseDown"}) << "tool " << tool;
            EXPECT_EQ(ScriptDouble::last_parameters, Calls{std::to_string(button) + ".000000"}) << "tool " << tool;
            card->mouseUp(button);
        }
    }
}

TEST_F(CardInput, APaintToolPaintsIntoANewImageOnlyOnACardWithoutOne) {
    TestControl *image_template = make("I", {0, 0, 1, 1}, kQKObjectTypeImage);
    QKtemplates[11 - kQKTemplateKindFirst] = image_template;
    add("A", {150, 150, 10, 10});
    useTool(2);
    QKmouseloc = {40, 50};
    QKbuttonstate = 1;
    clearLogs();
    EXPECT_TRUE(card->mouseDown(1));
    QKControl *image = card->getMouseControl();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getType(), kQKObjectTypeImage);
    EXPECT_EQ(image->getRect().width, 200);
    EXPECT_EQ(image->getRect().height, 200) << "the image covers the card";
    EXPECT_NE(card->findEntry(image), nullptr);
    EXPECT_NE(image->getId(), 0u);
    EXPECT_EQ(log, Calls{"I mouseDown 1"});
    card->mouseUp(1);
    card->mouseUnfocus();
    uint16_t before = 0;
    card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, nullptr, before, false);
    EXPECT_FALSE(card->mouseDown(1)) << "the card holds an image now";
    uint16_t after = 0;
    card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, nullptr, after, false);
    EXPECT_EQ(before, after);
    delete image_template;
}

TEST_F(CardInput, ACreationToolWithoutItsTemplateMakesNothing) {
    useTool(4);
    QKbuttonstate = 1;
    EXPECT_FALSE(card->mouseDown(1));
    EXPECT_EQ(card->getObjects(), nullptr);
}

TEST_F(CardInput, TheDropperAndTheHelpToolOnTheEmptyCard) {
    hears(card, "card", {"colorChanged", "mouseDown"});
    QKbuttonstate = 1;
    useTool(6);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->mouseDown(1));
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.colorChanged"});
    useTool(10);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->mouseDown(1));
    EXPECT_TRUE(ScriptDouble::calls.empty());
}

TEST_F(CardInput, AnAltDoubleClickInThePointerToolAsksToEditTheScript) {
    hears(card, "card", {"editScript", "mouseDoubleUp"});
    useTool(kQKToolPointer);
    QKmodifierstate = 4;
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->mouseDoubleUp(1));
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.editScript"});
    QKmodifierstate = 0;
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->mouseDoubleUp(1));
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.mouseDoubleUp"});
    EXPECT_TRUE(QKselectionlist->contains(card)) << "the card is the only selected object";
}

TEST_F(CardInput, TheRubberBandSelectsTheControlsItEncloses) {
    struct Case {
        uint16_t mode;
        int16_t to_x, to_y;
        bool a, b;
    } cases[] = {
        {0, 35, 35, true, false}, // A lies wholly inside, B only meets it
        {1, 35, 35, true, true},  // meeting is enough
        {0, 8, 8, false, false},
    };
    TestControl *a = add("A", {10, 10, 20, 20});
    TestControl *b = add("B", {30, 30, 20, 20});
    hears(card, "card", {"objectSelectionStarted", "objectSelectionEnded", "mouseUp"});
    useTool(kQKToolPointer);
    for (const Case &c : cases) {
        QKselectionmode = c.mode;
        QKselectionlist->clear(false);
        QKmouseloc = {5, 5};
        QKbuttonstate = 1;
        card->mouseMove(5, 5);
        ScriptDouble::calls.clear();
        ASSERT_TRUE(card->mouseDown(1));
        ASSERT_EQ(card->getState() & kQKCardStateRubberBand, kQKCardStateRubberBand);
        EXPECT_TRUE(card->mouseMove(c.to_x, c.to_y));
        EXPECT_EQ(card->getRubberBand().width, c.to_x - 5 + 1);
        EXPECT_EQ(QKselectionlist->contains(a), c.a) << c.mode << " " << c.to_x;
        EXPECT_EQ(QKselectionlist->contains(b), c.b) << c.mode << " " << c.to_x;
        QKbuttonstate = 0;
        EXPECT_TRUE(card->mouseUp(1));
        EXPECT_EQ(card->getState() & kQKCardStateRubberBand, 0u);
        Calls expected;
        if (c.a || c.b)
            expected = {"C.objectSelectionStarted", "C.objectSelectionEnded"};
        expected.push_back("C.mouseUp");
        EXPECT_EQ(ScriptDouble::calls, expected) << c.mode << " " << c.to_x;
    }
}

TEST_F(CardInput, TheIdleTimerRearmsWhileAButtonIsHeldOverTheEmptyCard) {
    hears(card, "card", {"mouseStillDown"});
    QKbuttonstate = 1;
    ScriptDouble::calls.clear();
    card->timer(QKN_idle, nullptr);
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.mouseStillDown"});
    EXPECT_EQ(pending(card, QKN_idle), 1u);
    QKdisplay->cancelMessages(card, QKN_idle);
    script(card, "plain", {});
    card->timer(QKN_idle, nullptr);
    EXPECT_EQ(pending(card, QKN_idle), 1u) << "re-armed without any handler";
    QKdisplay->cancelMessages(card, QKN_idle);
    QKbuttonstate = 0;
    card->timer(QKN_idle, nullptr);
    EXPECT_EQ(pending(card, QKN_idle), 0u) << "nothing was sent";
}

TEST_F(CardInput, ADragStartsFromTheControlUnderThePointerOrTheCard) {
    hears(card, "card", {"dragStart"});
    TestControl *a = add("A", {10, 10, 20, 20});
    hears(a, "a", {"dragStart"});
    card->mouseDrag();
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "no button is held";
    QKbuttonstate = 1;
    card->mouseMove(15, 15);
    card->mouseDown(1);
    ScriptDouble::calls.clear();
    card->mouseDrag();
    EXPECT_EQ(ScriptDouble::calls, Calls{"A.dragStart"});
    EXPECT_EQ(QKdragsource, a);
    card->mouseUp(1);
    card->mouseMove(150, 150);
    card->mouseDown(1);
    ScriptDouble::calls.clear();
    card->mouseDrag();
    EXPECT_EQ(ScriptDouble::calls, Calls{"C.dragStart"});
    EXPECT_EQ(QKdragsource, card);
    QKdragsource = nullptr;
    useTool(kQKToolPointer);
    ScriptDouble::calls.clear();
    card->mouseDrag();
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "only in the browse tool";
}

TEST_F(CardInput, TakingTheMouseFocusForAControlOffTheCardLetsTheMouseGo) {
    TestControl *a = add("A", {10, 10, 20, 20});
    card->mouseMove(15, 15);
    ASSERT_EQ(card->getMouseControl(), a);
    TestControl stranger(kQKObjectTypeButton, "button", "X");
    clearLogs();
    card->takeMouseFocus(&stranger);
    EXPECT_EQ(card->getMouseEntry(), nullptr);
    EXPECT_EQ(log, Calls{"A mouseUnfocus"});
}

TEST_F(CardInput, ACardThatIsDestroyedSendsNothingAsItCloses) {
    QKStack *other = new QKStack;
    other->assignNameFromCString("T");
    QKdispatcher->appendStack(other);
    QKCard *c = new QKCard;
    c->assignNameFromCString("D");
    other->addCard(c);
    other->open();
    hears(c, "dying", {"focusOut", "closeCard"});
    ScriptDouble::calls.clear();
    QKdispatcher->removeStack(other);
    delete other;
    for (const std::string &call : ScriptDouble::calls)
        EXPECT_NE(call, "D.focusOut") << "a handler ran on a card whose stack was being freed";
}

std::vector<std::string> g_looks;

const QKButtonStateHooks kLoggingLooks = {
    [](QKControl *b, bool on) {
        char *name = b->getNameAsCString();
        g_looks.push_back(std::string(name) + (on ? " default" : " plain"));
        QKMemoryDeallocate(name);
    },
    [](QKControl *) { return false; }, [](QKControl *) { return false; }, [](QKControl *, QKCard *, bool) {}};

TEST_F(CardInput, AFocusMoveShowsTheDefaultButtonsLookWhileNoButtonIsTheCurrentDefault) {
    const QKButtonStateHooks *saved = QKbuttonstatehooks;
    QKbuttonstatehooks = &kLoggingLooks;
    g_looks.clear();
    TestControl *a = add("A");
    TestControl *d = add("D");
    d->refuses_focus = true;
    // The card opens with the default button it was given.
    card->close();
    card->setCurrentDefaultButton(d);
    card->open();
    ASSERT_EQ(card->getDefaultButton(), d);
    EXPECT_TRUE(card->focusNext(true));
    EXPECT_EQ(card->getFocusedControl(), a);
    EXPECT_EQ(g_looks, Calls{"D default"}) << "the walk cleared the current default button";
    g_looks.clear();
    card->setCurrentDefaultButton(a);
    card->focusControl(nullptr);
    card->focusControl(a);
    EXPECT_EQ(g_looks, Calls{"D default"}) << "focusControl clears the current default first";
    g_looks.clear();
    card->focusControl(d);
    EXPECT_TRUE(g_looks.empty()) << "the default button itself took the focus";
    QKbuttonstatehooks = saved;
}

// ---------------------------------------------------------------------------------------
// Groups.

TEST_F(CardInput, InATabGroupArrowsCycleTheFocusAndTabLeaves) {
    QKGroup *g = group("G");
    g->setFlag(true, kQKGroupFlagTabGroupBehavior);
    TestControl *x = child(g, "X", {0, 0, 10, 10});
    TestControl *y = child(g, "Y", {20, 0, 10, 10});
    TestControl *z = child(g, "Z", {40, 0, 10, 10});
    TestControl *w = add("W", {0, 50, 10, 10});
    EXPECT_TRUE(card->focusNext(true));
    EXPECT_EQ(card->getFocusedControl(), x);
    struct Step {
        uint32_t key;
        TestControl *expected;
    } steps[] = {{kKeyRight, y}, {kKeyRight, z}, {kKeyRight, x}, {kKeyLeft, z}, {kKeyLeft, y}};
    for (const Step &s : steps) {
        EXPECT_TRUE(key(card, s.key));
        EXPECT_EQ(card->getFocusedControl(), s.expected) << s.key;
        EXPECT_TRUE(g->getStateBits(kQKObjectStateFocused));
    }
    EXPECT_TRUE(key(card, kKeyTab));
    EXPECT_EQ(card->getFocusedControl(), w) << "Tab leaves the group";
    EXPECT_FALSE(y->getStateBits(kQKObjectStateFocused));
    EXPECT_EQ(g->getRememberedChild(), y);
    EXPECT_FALSE(g->getStateBits(kQKObjectStateFocused));
}

std::map<const QKControl *, bool> g_hilites;
std::vector<std::string> *g_radio_log = nullptr;

const QKButtonHooks kRadioHilites = {[](QKControl *) -> uint16_t { return 0; },
                                     [](QKControl *b, uint32_t) { return g_hilites[b]; }};
const QKButtonStateHooks kRadioStates = {
    [](QKControl *, bool) {}, [](QKControl *) { return true; }, [](QKControl *) { return false; },
    [](QKControl *b, QKCard *, bool on) {
        g_hilites[b] = on;
        char *name = b->getNameAsCString();
        g_radio_log->push_back(std::string(name) + (on ? " on" : " off"));
        QKMemoryDeallocate(name);
    }};

TEST_F(CardInput, ReleasingARadioButtonUnhilitesTheOthersBeforeAndAfterItsHandler) {
    const QKButtonHooks *saved = QKbuttonhooks;
    const QKButtonStateHooks *saved_states = QKbuttonstatehooks;
    QKbuttonhooks = &kRadioHilites;
    QKbuttonstatehooks = &kRadioStates;
    g_radio_log = &log;
    QKGroup *g = group("G");
    TestControl *r1 = child(g, "R1", {0, 0, 10, 10});
    TestControl *r2 = child(g, "R2", {20, 0, 10, 10});
    TestControl *r3 = child(g, "R3", {40, 0, 10, 10});
    r3->takes_clicks = true;
    g_hilites = {{r1, false}, {r2, true}, {r3, true}};
    card->mouseMove(45, 5);
    ASSERT_EQ(g->getMouseChild(), r3);
    clearLogs();
    EXPECT_TRUE(g->mouseUp(1));
    EXPECT_EQ(log, (Calls{"R1 off", "R2 off", "R3 mouseUp 1", "R1 off", "R2 off"}));
    EXPECT_EQ(g->getHilitedButton(card), r3);
    g->setFlag(false, kQKGroupFlagRadioBehavior);
    clearLogs();
    g->mouseUp(1);
    EXPECT_EQ(log, Calls{"R3 mouseUp 1"}) << "without radioBehavior nothing else changes";
    QKbuttonhooks = saved;
    QKbuttonstatehooks = saved_states;
    g_radio_log = nullptr;
}

TEST_F(CardInput, APressInAGroupGoesToTheChildUnderThePointer) {
    QKGroup *g = group("G");
    TestControl *x = child(g, "X", {20, 20, 20, 20});
    x->takes_clicks = true;
    card->mouseMove(25, 25);
    clearLogs();
    QKbuttonstate = 1;
    EXPECT_TRUE(card->mouseDown(1));
    EXPECT_TRUE(g->isMousePressed());
    EXPECT_TRUE(g->getStateBits(kQKControlStatePressed));
    QKbuttonstate = 0;
    EXPECT_TRUE(card->mouseUp(1));
    EXPECT_FALSE(g->isMousePressed());
    EXPECT_EQ(log, (Calls{"X mouseDown 1", "X mouseUp 1"}));
    x->takes_clicks = false;
    QKbuttonstate = 1;
    EXPECT_FALSE(g->mouseDown(1)) << "a refused press";
    EXPECT_FALSE(g->isMousePressed());
}

TEST_F(CardInput, InThePointerToolAGroupActsAsAWhole) {
    QKGroup *g = group("G");
    child(g, "X", {20, 20, 20, 20});
    hears(g, "g", {"mouseDown", "mouseDoubleUp"});
    useTool(kQKToolPointer);
    card->mouseMove(25, 25);
    clearLogs();
    EXPECT_TRUE(g->mouseDown(2));
    EXPECT_TRUE(g->mouseDoubleUp(3));
    EXPECT_EQ(ScriptDouble::calls, (Calls{"G.mouseDown", "G.mouseDoubleUp"}));
    EXPECT_TRUE(log.empty()) << "the child hears nothing";
}

TEST_F(CardInput, GroupHitTesting) {
    QKGroup *g = group("G");
    g->setFlag(true, kQKControlFlagLockLocation);
    g->setRect({0, 0, 100, 100});
    struct Case {
        uint32_t tool;
        bool hits;
    } empty_cases[] = {{kQKToolBrowse, false}, {kQKToolPointer, true}, {4, true}};
    for (const Case &c : empty_cases) {
        useTool(c.tool);
        EXPECT_EQ(g->hitsRect({10, 10, 5, 5}), c.hits) << "no children, tool " << c.tool;
    }
    useTool(kQKToolBrowse);
    child(g, "X", {20, 20, 10, 10});
    g->setRect({0, 0, 100, 100});
    EXPECT_TRUE(g->hitsRect({25, 25, 2, 2}));
    EXPECT_FALSE(g->hitsRect({60, 60, 2, 2}));
    EXPECT_TRUE(g->hitTest(25, 25));
    EXPECT_FALSE(g->hitTest(60, 60)) << "a transparent group between its children";
    g->setFlag(true, kQKObjectFlagOpaque);
    EXPECT_TRUE(g->hitTest(60, 60)) << "an opaque one";
    EXPECT_FALSE(g->hitTest(150, 150));
    g->setFlag(true, kQKObjectFlagDisabled);
    EXPECT_FALSE(g->hitTest(25, 25)) << "disabled in the browse tool";
    g->setFlag(false, kQKObjectFlagDisabled);
    g->setFlag(false, kQKObjectFlagVisible);
    EXPECT_FALSE(g->hitTest(25, 25));
    EXPECT_FALSE(g->hitsRect({25, 25, 2, 2}));
}

} // namespace
