// The control base: the type matches of its lookups and counts, copies, draw-if-visible,
// delete (refused with 347 while a handler runs; otherwise it leaves the stack's list), the
// default input (keys, double clicks by tool, the idle timer, entering and leaving, grab),
// attach and undo of moves.
#include "objects/object_test_support.h"

#include "controls/tooltip.h"

#include "objects/control.h"
#include "objects/engine_utilities.h"
#include "runtime/pending_messages.h"
#include "script/error_list.h"
#include "stacks/card.h"

namespace {

// Drives real controls through the object world and reads the outcome from their fields, from the
// display's queue of pending messages and from the log ScriptDouble keeps of the handlers it ran,
// written as "name.message". Tests that need a stack and a card call MakeChain first and then
// PlaceButton, which also ties a script text to its handlers. A test then clears the log, calls an
// input or edit method and compares the entries in order. The current tool is a global that
// outlives a test, so the fixture sets it back to the browse tool before the world is taken down.
class Controls : public ObjectWorld {
protected:
    void TearDown() override {
        QKtool = kQKToolBrowse;
        ObjectWorld::TearDown();
    }
    // How many engine timers of the name wait for the object.
    uint32_t pendingTimers(QKObject *object, QKNameRef name) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
            const QKPendingMessage *m = QKdisplay->getMessage(i);
            // The comparison adds 1 or 0. A message with a nonzero id is left out, and so is one
            // of the same name that waits for another object.
            n += m->object == object && QKNameIsEqualTo(m->name, name) && m->id == 0;
        }
        return n;
    }
};

// The smallest control the tests can create, copy and draw. Its type is what the lookups and the
// "newButton" and "deleteButton" messages go by. Drawing only counts, so a test may pass a context
// that was never built.
class Button : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    // The arguments are ignored: the copy is neither attached nor moved here, and the caller owns
    // it.
    QKControl *clone(bool attach, int16_t x, int16_t y) override { return new Button(*this); }
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override { draws++; }
    int draws = 0;
};

TEST_F(Controls, LookupsMatchTheirTypeOrAnyControl) {
    Button b;
    b.setId(1010);
    b.setAltId(7);
    b.assignNameFromCString("OK");
    // The id and the alternative id are separate keys, chosen by the flag: 7 is found only with
    // alt set. A right id under the wrong type finds nothing, while the any-control type accepts
    // the button.
    struct {
        uint32_t type, id;
        bool alt, found;
    } by_id[] = {{kQKObjectTypeButton, 1010, false, true}, {kQKObjectTypeAnyControl, 1010, false, true},
                 {kQKObjectTypeField, 1010, false, false}, {kQKObjectTypeButton, 7, false, false},
                 {kQKObjectTypeButton, 7, true, true},     {kQKObjectTypeButton, 1011, true, false}};
    for (auto &c : by_id)
        EXPECT_EQ(b.findById(c.type, c.id, c.alt) == &b, c.found) << c.type << " " << c.id;
    // The text holds the type word and the quoted name, and "ok" finds "OK", so case does not
    // matter. The type argument still filters: the same text asked for as a field gives null.
    QKNameRef quoted = Name("button \"ok\"");
    EXPECT_EQ(b.findByName(kQKObjectTypeAnyControl, quoted), &b);
    EXPECT_EQ(b.findByName(kQKObjectTypeField, quoted), nullptr);
    QKValueRelease(quoted);

    // The countdown is the number of matches still to skip. At 1 the button uses it up and returns
    // null; at 0 the button is the answer.
    uint32_t countdown = 1;
    EXPECT_EQ(b.findByNumber(kQKObjectTypeButton, countdown), nullptr);
    EXPECT_EQ(countdown, 0u);
    EXPECT_EQ(b.findByNumber(kQKObjectTypeButton, countdown), &b);
    uint32_t fields = 5;
    EXPECT_EQ(b.findByNumber(kQKObjectTypeField, fields), nullptr);
    EXPECT_EQ(fields, 5u) << "another type leaves the countdown";

    // The first call adds the button to the counter, but has no object to stop at and returns
    // false. The second asks for fields and adds nothing, yet returns true because it meets its
    // stop object, so the counter ends at 1.
    uint32_t counter = 0;
    EXPECT_FALSE(b.count(kQKObjectTypeButton, nullptr, counter));
    EXPECT_TRUE(b.count(kQKObjectTypeField, &b, counter));
    EXPECT_EQ(counter, 1u);
}

TEST_F(Controls, ACopyForAStackKeepsTheIdAndTakesTheStack) {
    QKStack other;
    Button b;
    b.setId(1200);
    b.assignNameFromCString("Go");
    // A plain clone comes back with id 0, so it can't clash with its source; cloneForStack is the
    // one that carries 1200 over and sets the new parent.
    QKControl *plain = b.clone(false, 0, 0);
    EXPECT_EQ(plain->getId(), 0u);
    QKControl *kept = b.cloneForStack(&other);
    EXPECT_EQ(kept->getId(), 1200u);
    EXPECT_EQ(kept->getParent(), &other);
    EXPECT_EQ(kept->getType(), kQKObjectTypeButton);
    EXPECT_TRUE(kept->hasName(b.getName()));
    // Neither copy was put on a card or into a stack's list, so the test frees both.
    delete plain;
    delete kept;
}

TEST_F(Controls, DrawsOnlyWhenOpenShownAndInTheDirtyRect) {
    Button b;
    // The qualified call runs the base version directly, whatever a control class overrides, so
    // only the rectangle is set up here.
    b.QKObject::setRect(QKRectangle{10, 10, 20, 20});
    alignas(8) static char storage[64];
    QKDrawingContext *context = reinterpret_cast<QKDrawingContext *>(storage); // never touched
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    EXPECT_EQ(b.draws, 0) << "closed";
    b.open();
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    // The button spans 10 to 30 on both axes and this rectangle starts at 30, so they share an
    // edge only. Touching does not count as overlap.
    b.drawIfVisible(*context, QKRectangle{30, 30, 5, 5});
    EXPECT_EQ(b.draws, 1) << "the second dirty rectangle misses it";
    b.setFlag(false, kQKObjectFlagVisible);
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    // The visible flag stays off here; the global alone lets the hidden button draw. It is
    // switched off again at once so that later tests see hidden objects as hidden.
    QKshowinvisibles = true;
    b.drawIfVisible(*context, QKRectangle{0, 0, 100, 100});
    QKshowinvisibles = false;
    EXPECT_EQ(b.draws, 2) << "hidden, then shown as an invisible object";
    b.close();
}

TEST_F(Controls, DeleteIsRefusedWhileAHandlerRunsElseLeavesTheStack) {
    MakeChain();
    Button *b = new Button;
    b->setParent(stack);
    b->setId(stack->newId());
    stack->appendControl(b);
    ASSERT_EQ(stack->getControlById(kQKObjectTypeButton, b->getId(), false), b);
    // Being in the id cache beforehand gives the null from findCachedControl at the end its
    // meaning: the delete has to take the control out of the cache as well as out of the list.
    ASSERT_NE(b->getBookkeepingA() & kQKBookkeepingInIdCache, 0);
    bool refused = false;
    SetScript(b, "self delete");
    DoubleHandler self_delete = On("mouseUp");
    // The delete is tried from inside the control's own handler, the moment at which it has to be
    // refused. The handler itself ends normally, so error 347 comes from the refusal.
    self_delete.body = [&](QKExecutionContext &, QKParameter *) {
        refused = !b->deleteObject();
        return uint32_t(kQKExecutionStatusNormal);
    };
    ScriptDouble::define("self delete", {self_delete});
    b->message(QKN_mouseUp, nullptr, true, false, false);
    EXPECT_TRUE(refused);
    EXPECT_NE(executionErrors().find("347"), std::string::npos) << executionErrors();
    EXPECT_EQ(stack->getControls(), b) << "nothing changed";
    EXPECT_TRUE(b->deleteObject());
    EXPECT_EQ(stack->getControls(), nullptr);
    EXPECT_EQ(stack->findCachedControl(b->getId()), nullptr);
    // deleteObject unlinks the control but does not free it; its id was still read after the call.
    // The test owns the memory.
    delete b;
}

// A control of the chain's card named "K", opened, with the script's handlers.
Button *PlaceButton(QKStack *stack, QKCard *card, const char *script, std::vector<DoubleHandler> handlers) {
    Button *b = new Button;
    b->assignNameFromCString("K");
    b->setParent(stack);
    b->setId(stack->newId());
    // The rectangle covers x from 10 to 50 and y from 10 to 30. Tests that place the mouse rely on
    // it: (15, 15) is inside and (200, 200) outside.
    b->QKObject::setRect(QKRectangle{10, 10, 40, 20});
    stack->appendControl(b);
    card->addControl(b);
    if (script != nullptr) {
        SetScript(b, script);
        ScriptDouble::define(script, std::move(handlers));
    }
    return b;
}

// A new script with its handlers, compiled now.
void Rescript(QKObject *object, const char *script, std::vector<DoubleHandler> handlers) {
    ScriptDouble::define(script, std::move(handlers));
    SetScript(object, script);
    // Compiling happens here and now, so the handlers have to be defined before this call.
    // PlaceButton can define them after setting the script because it does not compile.
    object->parseScript(false, true);
}

// The parameters of the last call as numbers.
std::vector<double> Numbers() {
    std::vector<double> out;
    // std::stod throws on text that is no number, so call this only after a message whose
    // parameters are numeric.
    for (const std::string &p : ScriptDouble::last_parameters)
        out.push_back(std::stod(p));
    return out;
}

uint32_t Count(const std::vector<std::string> &calls, const std::string &tag) {
    uint32_t n = 0;
    for (const std::string &c : calls)
        n += c == tag;
    return n;
}

TEST_F(Controls, SpaceReturnAndEnterThatNoHandlerTakesSendOneMouseUp) {
    MakeChain();
    Button *b = PlaceButton(stack, card, "keys", {On("mouseUp")});
    // Return and enter arrive with empty text, so the key code alone has to identify them. The
    // last two rows are keys without a default action: they are reported as not handled and send
    // nothing.
    struct {
        uint32_t code;
        const char *text;
        bool handled;
    } keys[] = {{0x20, " ", true}, {0xFF0D, "", true}, {0xFF8D, "", true}, {'a', "a", false}, {0xFF1B, "", false}};
    for (auto &k : keys) {
        // The log and the parameters are emptied for each key, so that a mouseUp from the row
        // before can't satisfy this one.
        ScriptDouble::calls.clear();
        ScriptDouble::last_parameters.clear();
        QKStringRef text = Str(k.text);
        EXPECT_EQ(b->keyDown(text, k.code), k.handled) << k.code;
        QKValueRelease(text);
        EXPECT_EQ(Count(ScriptDouble::calls, "K.mouseUp"), k.handled ? 1u : 0u) << k.code;
        if (k.handled) {
            EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"1"});
        }
    }
    // A script that takes the key leaves the default out.
    Rescript(b, "keys taken", {On("mouseUp"), On("returnKey")});
    ScriptDouble::calls.clear();
    QKStringRef none = Str("");
    // keyDown answers true here just as it does for the default, so only the missing mouseUp shows
    // that the script's returnKey handler replaced it.
    EXPECT_TRUE(b->keyDown(none, 0xFF0D));
    QKValueRelease(none);
    EXPECT_EQ(Count(ScriptDouble::calls, "K.mouseUp"), 0u);
}

TEST_F(Controls, DoubleClicksByTool) {
    MakeChain();
    Button *b = PlaceButton(stack, card, "double", {On("mouseDoubleDown"), On("mouseDoubleUp")});
    // Handled and sent are separate answers. Tool 2 with button 1 swallows the down without a
    // message and then leaves the up unhandled, while the same tool with button 2 sends both.
    // Browse with button 4 handles both and sends neither.
    struct {
        uint32_t tool;
        uint16_t button;
        bool down_handled, down_sent, up_handled, up_sent;
    } cases[] = {
        {kQKToolBrowse, 1, true, true, true, true},   {kQKToolPointer, 1, true, true, true, true},
        {8, 1, true, true, true, true},               {2, 1, true, false, false, false},
        {10, 1, true, false, false, false},           {19, 1, true, false, false, false},
        {kQKToolSelect, 1, false, false, false, false}, {26, 1, false, false, false, false},
        {kQKToolSelect, 3, true, true, true, true},   {2, 2, true, true, true, true},
        {kQKToolBrowse, 4, true, false, true, false},
    };
    for (auto &c : cases) {
        QKtool = c.tool;
        ScriptDouble::calls.clear();
        EXPECT_EQ(b->mouseDoubleDown(c.button), c.down_handled) << c.tool << "/" << c.button;
        EXPECT_EQ(Count(ScriptDouble::calls, "K.mouseDoubleDown"), c.down_sent ? 1u : 0u) << c.tool << "/" << c.button;
        // The parameters are not cleared between rows, so after an unsent message they would still
        // be those of an earlier row.
        if (c.down_sent) {
            EXPECT_EQ(Numbers(), std::vector<double>{double(c.button)});
        }
        EXPECT_EQ(b->mouseDoubleUp(c.button), c.up_handled) << c.tool << "/" << c.button;
        EXPECT_EQ(Count(ScriptDouble::calls, "K.mouseDoubleUp"), c.up_sent ? 1u : 0u) << c.tool << "/" << c.button;
    }
}

TEST_F(Controls, TheIdleTimerIsReArmedOnlyAfterASendThatDidNotFail) {
    MakeChain();
    Button *b = PlaceButton(stack, card, nullptr, {});
    b->setLastMouse(15, 15);
    // A timer is armed again when mouseWithin or idle was handled and neither failed. The last row
    // handles mouseWithin, but the failing idle after it still leaves no timer.
    struct {
        const char *script;
        std::vector<DoubleHandler> handlers;
        uint32_t timers;
    } cases[] = {
        {"nothing", {}, 0},
        {"within", {On("mouseWithin")}, 1},
        {"within fails", {On("mouseWithin", kQKExecutionStatusError)}, 0},
        {"idle", {On("idle")}, 1},
        {"idle fails", {On("idle", kQKExecutionStatusError)}, 0},
        {"within and idle fails", {On("mouseWithin"), On("idle", kQKExecutionStatusError)}, 0},
    };
    for (auto &c : cases) {
        Rescript(b, c.script, c.handlers);
        // With no name given, whatever waits for the button goes, so the count below covers only
        // what this one timer call arms.
        QKdisplay->cancelMessages(b, nullptr);
        b->timer(QKN_idle, nullptr);
        EXPECT_EQ(pendingTimers(b, QKN_idle), c.timers) << c.script;
    }
    // Outside the control "mouseWithin" is not sent; the browse tool only.
    Rescript(b, "within", {On("mouseWithin")});
    QKdisplay->cancelMessages(b, nullptr);
    b->setLastMouse(200, 200);
    b->timer(QKN_idle, nullptr);
    EXPECT_EQ(pendingTimers(b, QKN_idle), 0u);
    b->setLastMouse(15, 15);
    // The mouse is back inside at (15, 15), so the tool is the only thing left that can keep the
    // timer from being armed.
    QKtool = kQKToolPointer;
    b->timer(QKN_idle, nullptr);
    EXPECT_EQ(pendingTimers(b, QKN_idle), 0u);
    QKdisplay->cancelMessages(b, nullptr);
}

TEST_F(Controls, EnteringLeavesTheOtherControlAndShowsTheTip) {
    MakeChain();
    Button *a = PlaceButton(stack, card, "a", {On("mouseEnter"), On("mouseLeave"), On("mouseWithin")});
    Button *b = PlaceButton(stack, card, nullptr, {});
    // PlaceButton names each button "K". The second gets another name so that the log can tell the
    // two apart.
    b->assignNameFromCString("L");
    SetScript(b, "b");
    ScriptDouble::define("b", {On("mouseEnter"), On("mouseLeave")});
    QKStringRef tip = Str("Hello");
    a->setTooltipValue(tip);
    QKValueRelease(tip);
    ScriptDouble::calls.clear();
    // The tooltip has to exist before the mouse enters, because its text is read back from the
    // global right afterwards.
    ASSERT_TRUE(QKTooltipCreate());
    a->mouseEnter();
    EXPECT_EQ(QKenteredcontrol, a);
    EXPECT_EQ(Text(QKtooltip->getText()), "Hello");
    QKTooltipDestroy();
    EXPECT_EQ(pendingTimers(a, QKN_idle), 1u) << "a mouseWithin handler arms the idle timer";
    b->mouseEnter();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"K.mouseEnter", "K.mouseLeave", "L.mouseEnter"}));
    EXPECT_EQ(QKenteredcontrol, b);
    b->mouseUnfocus();
    EXPECT_EQ(QKenteredcontrol, nullptr);
    EXPECT_EQ(ScriptDouble::calls.back(), "L.mouseLeave");
    // The button starts at x 10, so 9 lies just left of it. With the stored point outside, the
    // button no longer counts as under the mouse.
    EXPECT_EQ(b->getLastMouseX(), 9) << "a point outside the control";
    a->mouseEnter();
    QKdisplay->cancelMessages(a, nullptr);
}

TEST_F(Controls, AGrabbedControlFollowsThePointer) {
    MakeChain();
    Button *b = PlaceButton(stack, card, "grab", {On("mouseMove"), On("mouseUp")});
    b->setLastMouse(20, 15);
    b->startGrab();
    EXPECT_FALSE(b->getStateBits(kQKObjectStateGrabbed)) << "only while the mouse is pressed in it";
    b->setState(true, kQKControlStatePressed);
    b->startGrab();
    ASSERT_TRUE(b->getStateBits(kQKObjectStateGrabbed));
    // The grab keeps the distance from the corner to the pointer: (20, 15) less (10, 10) is (10,
    // 5). Moving to (50, 60) therefore puts the corner at (40, 55).
    EXPECT_TRUE(b->mouseMove(50, 60));
    EXPECT_EQ(b->getRect().x, 40);
    EXPECT_EQ(b->getRect().y, 55);
    EXPECT_EQ(Numbers(), (std::vector<double>{50, 60}));
    b->endGrab(1);
    EXPECT_FALSE(b->getStateBits(kQKObjectStateGrabbed));
    EXPECT_EQ(ScriptDouble::calls.back(), "K.mouseUp");
    EXPECT_EQ(Numbers(), std::vector<double>{1});
}

TEST_F(Controls, ANewControlIsCentredAndADuplicateMovedByThePasteOffset) {
    MakeChain();
    card->QKObject::setRect(QKRectangle{0, 0, 400, 300});
    Button *fresh = new Button;
    EXPECT_EQ(fresh->getRect().x, -1);
    EXPECT_EQ(fresh->getRect().width, 128);
    EXPECT_EQ(fresh->getRect().height, 32);
    EXPECT_EQ(fresh->leftMargin + fresh->rightMargin + fresh->topMargin + fresh->bottomMargin, 16);
    fresh->setParent(stack);
    fresh->assignNameFromCString("K");
    SetScript(fresh, "new");
    ScriptDouble::define("new", {On("newButton")});
    ScriptDouble::calls.clear();
    fresh->attach(kQKAttachNew, false);
    // Centred on the card: (400 - 128) / 2 is 136 and (300 - 32) / 2 is 134. The x of -1 from the
    // constructor is replaced.
    EXPECT_EQ(fresh->getRect().x, 136);
    EXPECT_EQ(fresh->getRect().y, 134);
    EXPECT_NE(fresh->getId(), 0u);
    EXPECT_NE(card->findEntry(fresh), nullptr);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, fresh->getId(), false), fresh);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"K.newButton"}) << "new joined with the type";

    Button *copy = static_cast<Button *>(fresh->clone(false, 0, 0));
    // With the id at 0 attach has to give the copy one of its own, so it can't answer to the
    // original's.
    copy->setId(0);
    copy->attach(kQKAttachDuplicate, true);
    // The copy starts where the original stands and moves by 32 on both axes: 136 becomes 168 and
    // 134 becomes 166.
    EXPECT_EQ(copy->getRect().x, 168);
    EXPECT_EQ(copy->getRect().y, 166);
    EXPECT_NE(copy->getId(), fresh->getId());
    EXPECT_FALSE(copy->getFlag(kQKObjectFlagVisible)) << "attached hidden";
    EXPECT_NE(card->findEntry(copy), nullptr);
}

TEST_F(Controls, UndoingAMoveTwiceLeavesItWhereTheMovePutIt) {
    MakeChain();
    Button *b = PlaceButton(stack, card, nullptr, {});
    QKUndoRecord record = {};
    record.kind = kQKUndoMove;
    record.dx = 5, record.dy = -3;
    b->QKObject::setRect(QKRectangle{15, 7, 40, 20}); // moved by (5, -3)
    // The first undo takes the move back, from (15, 7) to (10, 10), and the second applies it
    // again. One record thus serves both undo and redo, and the caller must pass the same one each
    // time.
    b->undo(&record);
    EXPECT_EQ(b->getRect().x, 10);
    EXPECT_EQ(b->getRect().y, 10);
    b->undo(&record);
    EXPECT_EQ(b->getRect().x, 15);
    EXPECT_EQ(b->getRect().y, 7);
    b->setFlag(true, kQKObjectFlagLockLocation);
    b->undo(&record);
    EXPECT_EQ(b->getRect().x, 15) << "a locked location stays";
}

TEST_F(Controls, ADeletedControlSendsItsTypeMessageAndUndoBringsItBackSelected) {
    MakeChain();
    Button *b = PlaceButton(stack, card, "deleted", {On("deleteButton")});
    PlaceButton(stack, card, nullptr, {});
    ScriptDouble::calls.clear();
    ASSERT_TRUE(b->deleteObject());
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"K.deleteButton"});
    EXPECT_EQ(card->findEntry(b), nullptr);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, b->getId(), false), nullptr);

    QKUndoRecord record = {};
    record.kind = kQKUndoDeleted;
    record.layer = 1;
    // The queue length before the undo is also the index at which the newly posted message will
    // stand.
    uint32_t pending = QKdisplay->getMessageCount();
    b->undo(&record);
    EXPECT_EQ(record.kind, kQKUndoRestored);
    EXPECT_NE(card->findEntry(b), nullptr);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, b->getId(), false), b);
    EXPECT_TRUE(b->getStateBits(kQKObjectStateSelected));
    ASSERT_EQ(QKdisplay->getMessageCount(), pending + 1) << "selectedObjectChanged is posted, not sent";
    EXPECT_TRUE(QKNameIsEqualTo(QKdisplay->getMessage(pending)->name, QKN_selectedObjectChanged));
    // The kind flips on each call, restored to deleted here, so the same record takes the control
    // off the card again.
    b->undo(&record);
    EXPECT_EQ(record.kind, kQKUndoDeleted);
    EXPECT_EQ(card->findEntry(b), nullptr);
    // The posted message still points to the button, so it has to leave the queue before the
    // button is given up for deletion.
    QKdisplay->cancelMessages(b, nullptr);
    b->scheduleDeletion(false);
}

TEST_F(Controls, TheBaseDrawAndCloneReportTheirFault) {
    QKControl c;
    c.setId(77);
    // The base class has no copy to offer: it reports the id on standard error and returns null,
    // so a control type that can be copied must override clone.
    EXPECT_EQ(c.clone(true, 0, 0), nullptr);
    EXPECT_NE(standardError().find("Control: ERROR tried to clone control id 77\n"), std::string::npos)
        << standardError();
}

} // namespace
