// The card: its layer order (setLayer, the remembered references of a removal), delete and
// its refusals, paste, close and reopen after a control went, the message path through the
// backgrounds with handlers that delete what the card walks, the card-change walks,
// counting and scopes, the selected button of a family, clone, and drawing over a drawing
// context that logs its calls.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "graphics/graphics_context.h"
#include "tests/support/call_log_context.h"
#include "objects/deletion_pool.h"
#include "objects/message_delivery.h"
#include "objects/object_handle.h"
#include "objects/object_visitor.h"
#include "runtime/display.h"
#include "runtime/pending_messages.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/card_hooks.h"
#include "text/field/text_state.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "text/model/card_data.h"

#include <string>
#include <vector>

namespace {

// A message handler that runs the body and answers its status.
DoubleHandler Runs(const std::string &name, std::function<uint32_t()> body) {
    // The wrapper drops the context and the parameter, so a body sees only what it captured. The
    // test bodies capture locals by reference, which means such a handler may run only while the
    // test function is still active.
    DoubleHandler h = On(name);
    h.body = [body](QKExecutionContext &, QKParameter *) { return body(); };
    return h;
}

// Fixture for the card tests. ObjectWorld supplies the stack and the card, which the call logs
// show as "S" and "C". The card is open when a test starts, so a control put on it has an open
// count of 1. A test that deletes the card and lets the pool free it must set the card pointer to
// null.
class Cards : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKdefaultstack = stack;
        // A global that decides whether setLayer may move controls into and out of groups. It is
        // turned off both here and in TearDown, because the test that turns it on does not turn it
        // off again.
        QKrelayergroupedcontrols = false;
    }
    void TearDown() override {
        QKbuttonhooks = saved_hooks;
        QKrelayergroupedcontrols = false;
        ObjectWorld::TearDown();
    }
    // A control of the stack on the card (at the top).
    TestControl *add(const char *name, uint32_t type = kQKObjectTypeButton) {
        // The id is set before the control enters either list, since the stack's lookup and the
        // card's entries both work by id. The stack's list comes first and the card's entry
        // second; a test that frees the control itself has to take it out of both.
        TestControl *c = new TestControl(type, type == kQKObjectTypeField ? "field" : "button", name);
        c->setId(stack->newId());
        stack->appendControl(c);
        card->addControl(c);
        return c;
    }
    // A group of the stack on the card; a background when asked.
    QKGroup *group(const char *name, bool background) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        // The flag says the opposite of the parameter: a background is a group without
        // kQKGroupFlagNotBackground. Tests that need a group shared between cards set
        // kQKGroupFlagSharedBehavior on top of this.
        g->setFlag(!background, kQKGroupFlagNotBackground);
        g->setId(stack->newId());
        stack->appendControl(g);
        card->addControl(g);
        return g;
    }
    // The card's controls bottom first, a group's children in brackets.
    static std::string Layers(QKCard *c) {
        std::string out;
        QKObjectRef *e = c->getObjects();
        if (e == nullptr)
            return out;
        do {
            out += (out.empty() ? "" : " ") + Describe(e->getObject());
            e = e->nextRef();
        } while (e != c->getObjects());
        return out;
    }
    static std::string Describe(QKControl *control) {
        if (control == nullptr)
            return "?";
        std::string out = Text(control->getName());
        if (control->getType() != kQKObjectTypeGroup)
            return out;
        out += "[";
        QKControl *child = static_cast<QKGroup *>(control)->getChildren();
        for (QKControl *k = child; k != nullptr;) {
            out += (k == child ? "" : " ") + Describe(k);
            // The children are a ring too. The step back to the first child is turned into null,
            // which ends the loop; an empty group skips the loop and gives "G[]".
            k = k->next() != child ? static_cast<QKControl *>(k->next()) : nullptr;
        }
        return out + "]";
    }
    void deleteAndQueue(QKControl *control) {
        // A failed assertion leaves just this helper, so a control whose delete was refused is not
        // queued. After success the object stays allocated until QKDeletionPoolFlush, which lets
        // handlers further up the call chain return before the memory goes.
        ASSERT_TRUE(control->deleteObject());
        control->scheduleDeletion(false);
    }
    const QKButtonHooks *saved_hooks = QKbuttonhooks;
};

// ---------------------------------------------------------------------------------------
// Layer order.

TEST_F(Cards, SetLayerPutsAControlAtTheLayerAsked) {
    // C starts at layer 3 of A 1, B 2, C 3, D 4. Layers 0 and 1 both mean the bottom, 2 puts C
    // below B, 3 leaves it where it was, 4 puts it above D, and 99 is cut down to the top.
    struct Case {
        uint32_t layer;
        const char *layers;
    } cases[] = {
        {0, "C A B D"}, {1, "C A B D"}, {2, "A C B D"}, {3, "A B C D"}, {4, "A B D C"}, {99, "A B D C"},
    };
    for (const Case &c : cases) {
        card->close();
        card->open();
        // Every round starts from an empty card, so the layer numbers of the table hold. The first
        // entry is asked for again each time because removing it changes the head of the ring.
        while (card->getObjects() != nullptr)
            card->removeControl(card->getObjects()->getObject(), true);
        TestControl *a = add("A"), *b = add("B"), *cc = add("C"), *d = add("D");
        ASSERT_EQ(Layers(card), "A B C D");
        EXPECT_TRUE(card->setLayer(cc, c.layer));
        EXPECT_EQ(Layers(card), c.layers) << "layer " << c.layer;
        EXPECT_EQ(cc->getParent(), card);
        EXPECT_EQ(cc->getOpenCount(), 1u) << "open as before";
        EXPECT_NE(stack->getControlById(kQKObjectTypeAnyControl, cc->getId(), false), nullptr) << "still in the stack";
        for (TestControl *t : {a, b, cc, d}) {
            // With true as second argument the card gives up its entry but the stack keeps the
            // control, so the stack's list has to be cleared separately. The delete comes last,
            // when neither list points to the control any more.
            card->removeControl(t, true);
            stack->removeControl(t);
            delete t;
        }
    }
}

TEST_F(Cards, SetLayerRefusesAndChangesNothing) {
    TestControl *a = add("A");
    add("B");
    QKCard other;
    TestControl elsewhere(kQKObjectTypeButton, "button", "E");
    // The parent alone makes this a control of another card; it has no entry on either card. Both
    // objects are locals, so nothing of them may be left in the lists of the fixture's card.
    elsewhere.setParent(&other);
    EXPECT_FALSE(card->setLayer(&elsewhere, 1)) << "a control of another card";
    QKGroup *g = group("G", false);
    TestControl *inner = new TestControl(kQKObjectTypeButton, "button", "I");
    g->appendChild(inner);
    EXPECT_FALSE(card->setLayer(inner, 1)) << "grouped while relayergroupedcontrols is off";
    card->close();
    EXPECT_FALSE(card->setLayer(a, 2)) << "a closed card";
    // The card is opened again before the check, so the layers are read in the state the test
    // began with. They show that none of the three refusals moved, dropped or regrouped a control.
    card->open();
    EXPECT_EQ(Layers(card), "A B G[I]");
}

TEST_F(Cards, TheFocusAndMouseEntriesFollowTheControlToItsNewLayer) {
    TestControl *a = add("A");
    add("B");
    card->setKeyFocusEntry(card->findEntry(a));
    card->setMouseEntry(card->findEntry(a));
    card->setButtonHeld(true);
    // Only two controls are on the card, so layer 3 lies past the top and A goes above B. Moving a
    // control takes it out and puts it back, and the focus, the mouse entry and the held button
    // have to survive that.
    ASSERT_TRUE(card->setLayer(a, 3));
    // The entry is looked up again instead of being compared with one saved before the move, so
    // the test holds whether setLayer keeps the entry or makes a new one.
    EXPECT_EQ(card->getKeyFocusEntry(), card->findEntry(a));
    EXPECT_EQ(card->getMouseEntry(), card->findEntry(a));
    EXPECT_TRUE(card->isButtonHeld());
    // A removal that clears them leaves nothing to follow.
    EXPECT_TRUE(card->removeControl(a, true));
    EXPECT_EQ(card->getKeyFocusEntry(), nullptr);
    EXPECT_EQ(card->getMouseEntry(), nullptr);
    EXPECT_FALSE(card->isButtonHeld());
    EXPECT_FALSE(card->removeControl(a, true)) << "no entry any more";
    stack->removeControl(a);
    delete a;
}

TEST_F(Cards, RelayeringGroupedControlsMovesIntoAndOutOfGroups) {
    QKrelayergroupedcontrols = true;
    QKGroup *g = group("G", false);
    TestControl *a = add("A");
    TestControl *b = add("B");
    // Taking A out leaves G 1, B 2. The place asked, layer 2, directly follows the group's own
    // layer and so counts as inside the group, at its start.
    ASSERT_TRUE(card->setLayer(a, 2)) << "layer 1 is the group: the control becomes its first child";
    EXPECT_EQ(Layers(card), "G[A] B");
    EXPECT_EQ(a->getParent(), g);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, a->getId(), false), nullptr) << "children are the group's";
    ASSERT_TRUE(card->setLayer(b, 3)) << "above A inside the group";
    EXPECT_EQ(Layers(card), "G[A B]");
    // The layers are now G 1, A 2, B 3. The number 99 is past them all, so A leaves the group,
    // gets the card as parent again and keeps its open count of 1 through both moves.
    ASSERT_TRUE(card->setLayer(a, 99)) << "out of the group to the top";
    EXPECT_EQ(Layers(card), "G[B] A");
    EXPECT_EQ(a->getParent(), card);
    EXPECT_EQ(a->getOpenCount(), 1u);
}

TEST_F(Cards, WithoutRelayeringGroupedControlsTheWholeGroupIsTheAnchor) {
    QKGroup *g = group("G", false);
    g->appendChild(new TestControl(kQKObjectTypeButton, "button", "I"));
    g->appendChild(new TestControl(kQKObjectTypeButton, "button", "J"));
    TestControl *a = add("A");
    add("B");
    // Layers: G 1, I 2, J 3, A 4, B 5. Layer 3 finds I inside G: the entry goes below G,
    // since the layer asked is below that of B, the control above G (now at layer 4).
    ASSERT_TRUE(card->setLayer(a, 3));
    EXPECT_EQ(Layers(card), "A G[I J] B");
}

TEST_F(Cards, TheVirtualFormsKeepTheStackListAndTheNeighbours) {
    TestControl *a = add("A");
    TestControl *b = add("B");
    TestControl *c = new TestControl(kQKObjectTypeButton, "button", "C");
    c->setId(stack->newId());
    // C was not put in the stack's list beforehand. addControl with a neighbour places it directly
    // below that neighbour and also enters it in the stack, as the lookup by id shows.
    card->addControl(c, b);
    EXPECT_EQ(Layers(card), "A C B");
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, c->getId(), false), c);
    // A null neighbour means the top; any other neighbour means directly below it.
    card->relayer(a, nullptr);
    EXPECT_EQ(Layers(card), "C B A");
    card->relayer(a, c);
    EXPECT_EQ(Layers(card), "A C B");
    card->relayer(a, c);
    EXPECT_EQ(Layers(card), "A C B") << "already below it: nothing happens";
    card->setKeyFocusEntry(card->findEntry(c));
    // The form with one argument also takes the control out of the stack's list, unlike the one
    // that is passed true. That is why a plain delete is enough at the end of this test.
    card->removeControl(c);
    EXPECT_EQ(Layers(card), "A B");
    EXPECT_EQ(card->getKeyFocusEntry(), nullptr) << "no reference to a freed entry";
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, c->getId(), false), nullptr);
    delete c;
}

// ---------------------------------------------------------------------------------------
// Entries and deleted controls.

TEST_F(Cards, ACardReopenedAfterAControlWasDeletedNoLongerListsIt) {
    add("A");
    TestControl *b = add("B");
    add("C");
    // The control is deleted and freed while the card is closed. Opening must therefore work out
    // which controls are left without touching the freed B, and the list has to close up to A and
    // C.
    card->close();
    deleteAndQueue(b);
    QKDeletionPoolFlush();
    card->open();
    EXPECT_EQ(Layers(card), "A C");
    EXPECT_FALSE(card->hasControlId(1005));
}

TEST_F(Cards, AnOpenCardDoesNotHoldADeletedControl) {
    TestControl *a = add("A");
    // The id is copied while A is alive, because the flush below frees the control and the last
    // check still needs the number.
    uint32_t id = a->getId();
    QKObjectRef *entry = card->findEntry(a);
    ASSERT_EQ(entry->getCachedObject(), a);
    // A control deleted without its card hearing of it (it was shown by another card).
    a->setParent(stack);
    stack->removeControl(a);
    // The qualified call bypasses the control's own override, and the parent was switched to the
    // stack before it. Both keep the card from being told, so its entry is still there when the
    // control is freed.
    ASSERT_TRUE(a->QKObject::deleteObject());
    a->scheduleDeletion(false);
    QKDeletionPoolFlush();
    EXPECT_EQ(entry->getCachedObject(), nullptr) << "the cache went with the control's handle";
    EXPECT_EQ(entry->getObject(), nullptr);
    // With no live control under the point the card answers itself. The dead entry is still in the
    // ring here, so hit testing has to step over an entry without an object.
    EXPECT_EQ(card->findControlAtPoint(0, 0), card);
    card->purgeEntries();
    EXPECT_FALSE(card->hasControlId(id));
}

TEST_F(Cards, IdsChangeAndEntriesRebind) {
    TestControl *a = add("A");
    uint32_t old_id = a->getId();
    a->setId(4000);
    // The entry stores an id of its own, apart from the control's. Changing just the control would
    // leave the entry with the old number, and rebindAll, which finds controls by id, would have
    // nothing to bind it to.
    card->changeControlId(old_id, 4000);
    EXPECT_TRUE(card->hasControlId(4000));
    card->rebindAll();
    EXPECT_EQ(card->getObjects()->getObject(), a);
    // The first argument matches the id of a control on the card, and 0 stands for any. The second
    // asks for marked cards only. So 4000 alone matches, 4000 with the mark asked fails until
    // setMark, and 9999 matches nothing.
    EXPECT_TRUE(card->matchesFilter(4000, false));
    EXPECT_FALSE(card->matchesFilter(4000, true)) << "not marked";
    card->setMark(true);
    EXPECT_TRUE(card->matchesFilter(0, true));
    EXPECT_FALSE(card->matchesFilter(9999, false));
}

// ---------------------------------------------------------------------------------------
// Delete and paste.

TEST_F(Cards, DeletingACardWhoseHandlerRunsFailsWith347) {
    QKCard *second = new QKCard;
    second->assignNameFromCString("D");
    stack->addCard(second);
    SetScript(second, "deleting");
    // The answer starts as true, so the test also fails if the handler does not run at all. The
    // delete is called from inside the card's own mouseUp handler, which is the condition that
    // makes it refuse.
    bool answer = true;
    ScriptDouble::define("deleting", {Runs("mouseUp", [&]() {
                                           answer = second->deleteObject();
                                           return uint32_t(kQKExecutionStatusNormal);
                                       })});
    QKexecutionerrors->clear();
    second->message(QKN_mouseUp, nullptr, true, false, false);
    EXPECT_FALSE(answer);
    EXPECT_EQ(executionErrors(), "347,0,0");
    EXPECT_EQ(stack->lookupCardById(second->getId()), second) << "left in place";
    // A refused delete must stop before it detaches anything: the card is still found in the stack
    // and has not taken over its controls.
    EXPECT_FALSE(second->ownsControls());
}

TEST_F(Cards, OtherRefusalsLeaveTheCardInPlace) {
    struct Case {
        const char *what;
        bool cant_delete, cant_modify, handler;
    } cases[] = {
        {"cantDelete", true, false, false},
        {"the stack cannot be modified", false, true, false},
        {"a control's handler runs", false, false, true},
    };
    TestControl *a = add("A");
    for (const Case &c : cases) {
        // Both flags are written in every round, with false where the case does not use them, so
        // the refusal of one case cannot be owed to the flag of the case before.
        card->setFlag(c.cant_delete, kQKCardFlagCantDelete);
        stack->setFlag(c.cant_modify, kQKStackFlagCantModify);
        SetScript(a, "busy");
        bool answer = true;
        ScriptDouble::define("busy", {Runs("mouseUp", [&]() {
                                           answer = card->deleteObject();
                                           return uint32_t(kQKExecutionStatusNormal);
                                       })});
        QKexecutionerrors->clear();
        if (c.handler)
            a->message(QKN_mouseUp, nullptr, true, false, false);
        else
            answer = card->deleteObject();
        EXPECT_FALSE(answer) << c.what;
        EXPECT_EQ(executionErrors(), "347,0,0") << c.what;
        EXPECT_EQ(stack->getCurrentCard(), card) << c.what;
        EXPECT_EQ(Layers(card), "A") << c.what;
    }
    QKCard orphan;
    QKexecutionerrors->clear();
    EXPECT_FALSE(orphan.deleteObject()) << "no stack";
    EXPECT_EQ(executionErrors(), "347,0,0");
}

TEST_F(Cards, ADeletedCardTakesItsControlsAndLeavesSharedGroupsToTheStack) {
    QKCard *other = new QKCard;
    // A second card gives the stack something to make current once the first is gone. It also
    // shows the background, so the group has a reason to stay behind.
    stack->addCard(other);
    TestControl *a = add("A");
    QKGroup *bg = group("BG", true);
    bg->setFlag(true, kQKGroupFlagSharedBehavior);
    other->addControl(bg);
    SetScript(card, "card");
    ScriptDouble::define("card", {On("closeCard"), On("deleteCard")});
    // Building the scene may itself have logged calls. Clearing here leaves the messages of the
    // delete alone, and these must be closeCard first and deleteCard second, once each.
    ScriptDouble::calls.clear();
    ASSERT_TRUE(card->deleteObject());
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.closeCard", "C.deleteCard"}));
    EXPECT_TRUE(card->ownsControls());
    EXPECT_EQ(stack->lookupCardById(card->getId()), nullptr);
    EXPECT_EQ(stack->getCurrentCard(), other);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, a->getId(), false), nullptr) << "A went with the card";
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, bg->getId(), false), bg) << "the background stayed";
    // The deleted card keeps both entries. The one for A still leads to the control the card now
    // owns, while the one for the shared group has lost its cached pointer and keeps its id, by
    // which paste and open can find the group again.
    EXPECT_EQ(card->getObjects()->getObject(), a);
    EXPECT_EQ(card->getObjects()->nextRef()->getCachedObject(), nullptr) << "no pointer into the stack";

    // Pasting it back gives the card and its own controls new ids.
    QKdefaultstack = stack;
    // The old ids are saved before the paste because the paste replaces them on the same objects;
    // the pointers to A and to the card stay valid throughout.
    uint32_t old_a = a->getId(), old_card = card->getId();
    card->paste();
    EXPECT_FALSE(card->ownsControls());
    EXPECT_NE(a->getId(), old_a);
    EXPECT_NE(card->getId(), old_card);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, a->getId(), false), a);
    EXPECT_EQ(stack->lookupCardById(card->getId()), card);
    card->open();
    EXPECT_EQ(Layers(card), "A BG[]") << "the background is found again by id";
    card->close();
    card->open();
}

// The kinds of control a script case cannot make here: a handler of the delete message
// deletes the control again, its group and its card; each is refused and the outer delete
// ends once, leaving the card in place.
TEST_F(Cards, ADeleteHandlerCannotDeleteItsControlOrWhatHoldsIt) {
    const struct {
        uint32_t type;
        const char *word, *message;
        bool in_group;
    } cases[] = {
        {kQKObjectTypeScrollbar, "scrollbar", "deleteScrollbar", false},
        {kQKObjectTypeScrollbar, "scrollbar", "deleteScrollbar", true},
        {kQKObjectTypePlayer, "player", "deletePlayer", false},
        {kQKObjectTypeImage, "image", "deleteImage", true},
        {kQKObjectTypeGraphic, "graphic", "deleteGraphic", false},
        {kQKObjectTypeEPS, "EPS", "deleteEPS", false},
    };
    stack->addCard(new QKCard);
    // The handler captures t and g by reference and is defined once for all cases. Each round
    // points them at new objects, so the same handler works on the control of that round.
    TestControl *t = nullptr;
    QKGroup *g = nullptr;
    std::vector<bool> inner;
    auto again = [&]() {
        inner.push_back(t->deleteObject());
        if (g != nullptr)
            inner.push_back(g->deleteObject());
        inner.push_back(card->deleteObject());
        return uint32_t(kQKExecutionStatusNormal);
    };
    std::vector<DoubleHandler> handlers;
    for (const auto &c : cases)
        handlers.push_back(Runs(c.message, again));
    // The handlers sit in the stack's script, so each delete message travels up from the control
    // to the stack. One script can then serve all the control types.
    ScriptDouble::define("stack", handlers);
    SetScript(stack, "stack");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        t = new TestControl(c.type, c.word, "T");
        t->setId(stack->newId());
        // Setting g back to null matters: the group of an earlier round has been freed, and the
        // handler would otherwise call deleteObject on it.
        g = nullptr;
        inner.clear();
        if (c.in_group) {
            g = group("G", false);
            g->appendChild(t);
        } else {
            stack->appendControl(t);
            card->addControl(t);
        }
        QKexecutionerrors->clear();
        ASSERT_TRUE(t->deleteObject());
        // The length proves as much as the values. Two refusals, or three with a group, mean the
        // handler ran exactly once, so the refused inner delete did not send the delete message a
        // second time.
        EXPECT_EQ(inner, std::vector<bool>(c.in_group ? 3 : 2, false));
        EXPECT_EQ(executionErrors(), c.in_group ? "347,0,0\n347,0,0\n347,0,0" : "347,0,0\n347,0,0");
        EXPECT_EQ(stack->getCurrentCard(), card);
        EXPECT_EQ(Layers(card), c.in_group ? "G[]" : "");
        // The outer delete succeeded, so the control is the test's to queue. The group follows by
        // the same two steps, now allowed since no handler runs, and after the flush the next
        // round begins with an empty card.
        t->scheduleDeletion(false);
        if (g != nullptr) {
            ASSERT_TRUE(g->deleteObject());
            g->scheduleDeletion(false);
        }
        QKDeletionPoolFlush();
    }
}

// Every kind of control is sent "new" joined with its type's word when it is attached (fields
// and groups: the script cases).
TEST_F(Cards, ANewControlHearsNewJoinedWithItsTypesWord) {
    const struct {
        uint32_t type;
        const char *message;
    } cases[] = {
        {kQKObjectTypeButton, "newButton"},   {kQKObjectTypeScrollbar, "newScrollbar"},
        {kQKObjectTypePlayer, "newPlayer"},   {kQKObjectTypeImage, "newImage"},
        {kQKObjectTypeGraphic, "newGraphic"}, {kQKObjectTypeEPS, "newEPS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        // The word of the type table, not the class's own word.
        TestControl *t = new TestControl(c.type, "thing", "K");
        // The parent is set first because attach puts the control on it; the entry found on the
        // card afterwards comes from attach, not from an earlier addControl.
        t->setParent(card);
        SetScript(t, "made");
        // The script also answers "new" and "newThing", so a wrongly built name would appear in
        // the log. Exactly one call is expected, with the name taken from the type.
        ScriptDouble::define("made", {On(c.message), On("new"), On("newThing")});
        ScriptDouble::calls.clear();
        t->attach(kQKAttachNew, false);
        EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{std::string("K.") + c.message});
        EXPECT_NE(card->findEntry(t), nullptr);
    }
}

// A control that keeps one word of content per card.
class Holder : public TestControl {
public:
    Holder() : TestControl(kQKObjectTypeField, "field", "H") {}
    QKCardData *getCardData(uint32_t card_id, bool detach) override {
        // A new record is made for each call and belongs to the caller. It carries the card's id,
        // so the content can be told apart from that of other cards.
        QKCardData *d = new QKCardData(card_id);
        d->setValue(int32_t(content));
        if (detach)
            content = 0;
        return d;
    }
    // Takes the record it is given, as the real controls do.
    void setCardData(QKCardData *list, uint32_t card_id) override {
        // A null list means there is nothing to take back and leaves the content as it is. The
        // card id is noted either way, and deleting null does nothing.
        if (list != nullptr)
            content = uint32_t(list->getValue());
        delete list;
        given_to = card_id;
    }
    uint32_t content = 0, given_to = 0;
};

TEST_F(Cards, AContentTakenOutWithTheCardComesBackWithThePaste) {
    Holder *h = new Holder;
    h->setId(stack->newId());
    stack->appendControl(h);
    card->addControl(h);
    h->content = 42;
    stack->addCard(new QKCard);
    // The delete gathers the controls' content into the card's saved data, with the detach flag
    // set, so the control is left with 0. The paste hands the record back and empties the saved
    // data, which leaves the record with one owner at every moment.
    ASSERT_TRUE(card->deleteObject());
    ASSERT_NE(card->getSavedCardData(), nullptr);
    EXPECT_EQ(card->getSavedCardData()->getValue(), 42);
    EXPECT_EQ(h->content, 0u) << "detached from the control";
    card->paste();
    EXPECT_EQ(h->content, 42u);
    EXPECT_EQ(h->given_to, card->getId()) << "under the card's new id";
    EXPECT_EQ(card->getSavedCardData(), nullptr);
}

// Each control takes back only its own content, also one inside a group and one after a
// control that keeps none.
TEST_F(Cards, EachControlTakesBackItsOwnContentWithThePaste) {
    auto holder = [&](uint32_t content) {
        Holder *h = new Holder;
        h->setId(stack->newId());
        h->content = content;
        return h;
    };
    // The layers are first (11), plain (none), G with inside (22) and last (33). A paste that
    // merely dealt out the records one per control would offer 22 to the plain button, and every
    // later control would get the wrong content.
    Holder *first = holder(11);
    stack->appendControl(first);
    card->addControl(first);
    add("plain");
    QKGroup *g = group("G", false);
    Holder *inside = holder(22);
    g->appendChild(inside);
    Holder *last = holder(33);
    stack->appendControl(last);
    card->addControl(last);
    stack->addCard(new QKCard);
    ASSERT_TRUE(card->deleteObject());
    // The contents are unsigned and small, so the sum can be 0 only if each of the three is 0.
    EXPECT_EQ(first->content + inside->content + last->content, 0u) << "all detached";
    card->paste();
    EXPECT_EQ(first->content, 11u);
    EXPECT_EQ(inside->content, 22u);
    EXPECT_EQ(last->content, 33u);
    EXPECT_EQ(inside->given_to, card->getId());
    EXPECT_EQ(card->getSavedCardData(), nullptr) << "nothing left over";
}

TEST_F(Cards, ACardDeletedByAHandlerOfItsOwnDeleteIsDetachedOnce) {
    add("A");
    stack->addCard(new QKCard);
    SetScript(stack, "stack");
    int inner = 0;
    ScriptDouble::define("stack", {Runs("closeCard", [&]() {
                                       // The counter lets just the first closeCard start a nested
                                       // delete; the nested one sends closeCard again and would
                                       // otherwise recurse without end. The handler belongs to the
                                       // stack, not to the card or a control on it, so the delete
                                       // is not refused as in the 347 cases.
                                       if (inner++ == 0) {
                                           EXPECT_TRUE(card->deleteObject());
                                       }
                                       return uint32_t(kQKExecutionStatusNormal);
                                   }),
                                   On("deleteCard")});
    ScriptDouble::calls.clear();
    EXPECT_FALSE(card->deleteObject()) << "the nested delete did the work";
    // The nested delete sends the second closeCard and the single deleteCard. The outer one finds
    // the card already detached when its closeCard returns, sends nothing more and answers false.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"S.closeCard", "S.closeCard", "S.deleteCard"}));
    EXPECT_TRUE(card->ownsControls());
    EXPECT_EQ(Layers(card), "A");
    card->scheduleDeletion(false);
    // The queued card is freed by the flush together with A, which it owns. The fixture's pointer
    // is cleared first so that TearDown does not reach the freed card.
    card = nullptr;
    QKDeletionPoolFlush();
}

TEST_F(Cards, ADetachedCardDeletesItsControlsButNoSharedGroup) {
    add("A");
    QKGroup *bg = group("BG", true);
    bg->setFlag(true, kQKGroupFlagSharedBehavior);
    // With false as first argument the copy stays outside the stack. Own controls are copied into
    // new objects, while a group with shared behavior is listed by the same pointer, so
    // ownsControls must not lead to deleting that group.
    QKCard *copy = card->clone(false, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ownsControls());
    EXPECT_EQ(Layers(copy), "A BG[]");
    EXPECT_EQ(copy->getObjects()->nextRef()->getObject(), bg) << "the same shared group in the same stack";
    QKControl *copied = copy->getObjects()->getObject();
    EXPECT_NE(copied, card->getObjects()->getObject());
    EXPECT_EQ(copied->getId(), 0u) << "a detached copy has no id";
    delete copy; // deletes the copy of A, not BG (the sanitizers check both)
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, bg->getId(), false), bg);
}

TEST_F(Cards, AnAttachedCloneGetsNewIdsAndGoesAfterTheCurrentCard) {
    TestControl *a = add("A");
    QKCard *last = new QKCard;
    stack->addCard(last);
    QKdefaultstack = stack;
    SetScript(card, "card");
    ScriptDouble::define("card", {On("newCard")});
    ScriptDouble::calls.clear();
    // Attaching places the copy right behind the current card, not at the end: the order becomes
    // C, copy, last. The new control ids are needed because both cards' controls now live in one
    // stack, where a lookup by id must give one control.
    QKCard *copy = card->clone(true, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(card->next(), copy) << "after the current card";
    EXPECT_EQ(copy->next(), last);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.newCard"})) << "the copy has the card's script";
    QKControl *copied = copy->getObjects()->getObject();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, a);
    EXPECT_NE(copied->getId(), a->getId());
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, copied->getId(), false), copied);
    EXPECT_FALSE(copy->ownsControls());
}

// ---------------------------------------------------------------------------------------
// The message path.

class CardMessages : public Cards {
protected:
    void SetUp() override {
        Cards::SetUp();
        b1 = group("B1", true);
        inner = new TestControl(kQKObjectTypeButton, "button", "X");
        b1->appendChild(inner);
        b2 = group("B2", true);
        plain = group("G", false);
        b3 = group("B3", true);
        a = add("A");
        for (QKObject *o : std::vector<QKObject *>{b1, b2, b3, plain, card, stack, a, inner})
            SetScript(o, Text(o->getName()));
        for (const char *s : {"B1", "B2", "B3", "G", "C", "S"})
            ScriptDouble::define(s, {On("mouseUp", kQKExecutionStatusPass)});
        ScriptDouble::define("A", {On("mouseUp", kQKExecutionStatusPass)});
        ScriptDouble::define("X", {On("mouseUp", kQKExecutionStatusPass)});
        ScriptDouble::calls.clear();
    }
    QKGroup *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *plain = nullptr;
    TestControl *a = nullptr, *inner = nullptr;
};

TEST_F(CardMessages, APassedMessageReachesTheBackgroundsFromTheTopThenTheStack) {
    // The message goes from A to its parent, the card, then through the backgrounds from the top
    // down, then to the stack. G has a mouseUp handler as well but is no background, so it must
    // not appear in the log.
    EXPECT_EQ(a->message(QKN_mouseUp, nullptr, true, false, false), uint32_t(kQKExecutionStatusPass));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"A.mouseUp", "C.mouseUp", "B3.mouseUp", "B2.mouseUp",
                                                             "B1.mouseUp", "S.mouseUp"}));
}

// Each pending signal is one "signal" message to the default stack's current card, the
// first counter's before the second's; without a host they are only counted down.
TEST_F(CardMessages, PendingSignalsReachTheDefaultStacksCurrentCard) {
    ScriptDouble::define("C", {On("signal")});
    card->parseScript(false, true);
    ScriptDouble::calls.clear();
    // The host carries the signals to the card's script. The counters 2 and 1 give three messages;
    // after the host is taken away, a count of 3 falls to 0 without a single call.
    QKPendingMessagesSetHost(&kQKObjectMessageHost);
    QKsignal1count = 2;
    QKsignal2count = 1;
    QKdisplay->deliverSignals();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.signal", "C.signal", "C.signal"}));
    EXPECT_EQ(QKsignal1count, 0);
    EXPECT_EQ(QKsignal2count, 0);
    QKPendingMessagesSetHost(nullptr);
    ScriptDouble::calls.clear();
    QKsignal1count = 3;
    QKdisplay->deliverSignals();
    EXPECT_TRUE(ScriptDouble::calls.empty());
    EXPECT_EQ(QKsignal1count, 0);
}

TEST_F(CardMessages, TheBackgroundThatPassedItUpIsSkipped) {
    // X sits inside B1, so B1 hears the message as the parent before the card does. The card's
    // walk then takes B3 and B2 and leaves B1 out, or B1 would handle the same message twice.
    inner->message(QKN_mouseUp, nullptr, true, false, false);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"X.mouseUp", "B1.mouseUp", "C.mouseUp", "B3.mouseUp",
                                                             "B2.mouseUp", "S.mouseUp"}));
}

TEST_F(CardMessages, AHandledMessageStopsAndAPassStaysAPass) {
    // B2 now handles the message instead of passing it, which ends the walk before B1. B3 above it
    // has already passed, and that pass decides both the way on to the stack and the status
    // returned.
    ScriptDouble::define("B2", {On("mouseUp")});
    a->parseScript(false, true);
    b2->parseScript(false, true);
    EXPECT_EQ(a->message(QKN_mouseUp, nullptr, true, false, false), uint32_t(kQKExecutionStatusPass));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"A.mouseUp", "C.mouseUp", "B3.mouseUp", "B2.mouseUp",
                                                             "S.mouseUp"}))
        << "B3 passed it, so it goes on to the stack";
    // A pass that the stack does not handle stays a pass.
    ScriptDouble::define("S", {});
    stack->parseScript(false, true);
    EXPECT_EQ(card->handle(1, QKN_mouseUp, nullptr, card), uint32_t(kQKExecutionStatusPass));
    // Without a sender nothing goes further than the card.
    ScriptDouble::calls.clear();
    // The last argument is the sender. Null restricts the call to the card's own script, so the
    // same message that went through the backgrounds above now yields one call.
    EXPECT_EQ(card->handle(1, QKN_mouseUp, nullptr, nullptr), uint32_t(kQKExecutionStatusPass));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.mouseUp"}));
}

TEST_F(CardMessages, AnErrorInABackgroundIsKept) {
    ScriptDouble::define("B2", {On("mouseUp", kQKExecutionStatusError)});
    b2->parseScript(false, true);
    QKerrorobject = nullptr;
    // B3 passes first and B2 then fails. The error has to replace the earlier pass in the result
    // and stop the walk, so neither B1 nor the stack is called.
    EXPECT_EQ(card->handle(1, QKN_mouseUp, nullptr, card), uint32_t(kQKExecutionStatusError));
    EXPECT_EQ(ScriptDouble::calls.back(), "B2.mouseUp") << "nothing after the error";
}

TEST_F(CardMessages, ABackgroundThatDeletesAnotherEndsTheWalkCleanly) {
    ScriptDouble::define("B3", {Runs("mouseUp", [&]() {
                                     // B2 is the next background below B3, so the handler removes
                                     // exactly the one the walk is about to visit. The walk must
                                     // not rely on a next entry noted before the call; it has to
                                     // go on to B1 and then the stack.
                                     deleteAndQueue(b2);
                                     return uint32_t(kQKExecutionStatusPass);
                                 })});
    b3->parseScript(false, true);
    a->message(QKN_mouseUp, nullptr, true, false, false);
    QKDeletionPoolFlush();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"A.mouseUp", "C.mouseUp", "B3.mouseUp", "B1.mouseUp",
                                                             "S.mouseUp"}));
    EXPECT_EQ(Layers(card), "B1[X] G[] B3[] A");
}

TEST_F(CardMessages, ABackgroundCannotDeleteItsCard) {
    QKCard *other = new QKCard;
    stack->addCard(other);
    bool answer = true;
    ScriptDouble::define("B3", {Runs("mouseUp", [&]() {
                                    // B3 is on the card, so its running handler counts against
                                    // deleting the card. A handler of the stack does not, which is
                                    // why the tests with a stack handler can delete it.
                                    answer = card->deleteObject();
                                    return uint32_t(kQKExecutionStatusPass);
                                })});
    b3->parseScript(false, true);
    QKexecutionerrors->clear();
    card->handle(1, QKN_mouseUp, nullptr, card);
    EXPECT_FALSE(answer) << "a handler of one of its controls runs";
    EXPECT_EQ(executionErrors(), "347,0,0");
}

TEST_F(CardMessages, AStackHandlerThatDeletesTheCardEndsTheBackgroundWalk) {
    QKCard *other = new QKCard;
    stack->addCard(other);
    ScriptDouble::define("C", {});
    ScriptDouble::define("B1", {On("openControl")});
    ScriptDouble::define("B3", {On("openControl")});
    // The card's script is empty, so openBackground reaches the stack. The card is deleted during
    // the message for B1, the lowest background. B1 still gets its openControl, as its step had
    // begun, but B2 and B3 are not visited.
    ScriptDouble::define("S", {Runs("openBackground", [&]() {
                                   EXPECT_TRUE(card->deleteObject());
                                   return uint32_t(kQKExecutionStatusNormal);
                               })});
    for (QKObject *o : std::vector<QKObject *>{card, stack, b1, b3})
        o->parseScript(false, true);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->openBackgrounds(false, nullptr));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"S.openBackground", "B1.openControl"}))
        << "the walk ends with the card";
    EXPECT_TRUE(card->ownsControls());
    EXPECT_EQ(stack->getCurrentCard(), other);
    card->scheduleDeletion(false);
    card = nullptr; // the pool frees it with the controls it took
    QKDeletionPoolFlush();
}

TEST_F(CardMessages, CardChangesSendTheBackgroundAndGroupMessages) {
    for (const char *s : {"B1", "B2", "B3", "G"})
        ScriptDouble::define(s, {On("openControl"), On("closeControl"), On("preOpenControl")});
    ScriptDouble::define("C", {On("openBackground"), On("closeBackground"), On("preOpenBackground")});
    for (QKObject *o : std::vector<QKObject *>{b1, b2, b3, plain, card})
        o->parseScript(false, true);
    // This card is a local, so it must give up B2 before it is destroyed at the end of the test;
    // passing true there leaves B2 in the stack.
    QKCard previous;
    previous.setParent(stack);
    previous.addControl(b2);
    ScriptDouble::calls.clear();
    ScriptDouble::last_parameters.clear();
    EXPECT_TRUE(card->openBackgrounds(false, &previous));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.openBackground", "B1.openControl", "C.openBackground",
                                                             "B3.openControl"}))
        << "B2 is on the previous card";
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->openGroups(true));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"G.preOpenControl"}));
    ScriptDouble::calls.clear();
    // Opening tells the card first and then the group; closing goes the other way round,
    // closeControl to the group and then closeBackground to the card. Both walks go from the
    // bottom up, and with null no background is left out as shared.
    EXPECT_TRUE(card->closeBackgrounds(nullptr));
    EXPECT_EQ(ScriptDouble::calls,
              (std::vector<std::string>{"B1.closeControl", "C.closeBackground", "B2.closeControl", "C.closeBackground",
                                        "B3.closeControl", "C.closeBackground"}));
    ASSERT_EQ(ScriptDouble::last_parameters.size(), 1u);
    // The log keeps the parameters of the last message only. The walk ends with B3, the top
    // background, so the one parameter must be the id of B3.
    EXPECT_EQ(std::stod(ScriptDouble::last_parameters[0]), double(b3->getId())) << "the group's id";
    // An error ends the walk with false.
    ScriptDouble::define("C", {On("openBackground", kQKExecutionStatusError)});
    card->parseScript(false, true);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->openBackgrounds(true, nullptr)) << "preOpenBackground is not handled: no error";
    EXPECT_EQ(ScriptDouble::calls,
              (std::vector<std::string>{"B1.preOpenControl", "B2.preOpenControl", "B3.preOpenControl"}));
    ScriptDouble::calls.clear();
    // The first openBackground, sent for B1, fails at once, so even B1's own openControl is not
    // sent. In the preOpen call above the card had no handler, and the walk ran to its end.
    EXPECT_FALSE(card->openBackgrounds(false, nullptr));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.openBackground"}));
    previous.removeControl(b2, true);
}

TEST_F(CardMessages, AGroupDeletedByAnOpenMessageIsPassedOver) {
    ScriptDouble::define("B1", {Runs("openControl", [&]() {
                                     // B3 lies two layers above B1, so it is not merely the next
                                     // step of the walk. B2 between them has no openControl
                                     // handler and leaves no trace, and B3 must get nothing
                                     // although its script could answer.
                                     deleteAndQueue(b3);
                                     return uint32_t(kQKExecutionStatusNormal);
                                 })});
    ScriptDouble::define("B3", {On("openControl")});
    b1->parseScript(false, true);
    b3->parseScript(false, true);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(card->openBackgrounds(false, nullptr));
    QKDeletionPoolFlush();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"B1.openControl"}));
}

// ---------------------------------------------------------------------------------------
// Counting, lookups and geometry.

TEST_F(Cards, CountsAndNumbersFollowTheScope) {
    add("A");
    QKGroup *bg = group("BG", true);
    bg->appendChild(new TestControl(kQKObjectTypeField, "field", "F"));
    bg->appendChild(new TestControl(kQKObjectTypeButton, "button", "X"));
    TestControl *b = add("B");
    // The layers are A 1, BG 2, F 3, X 4, B 5. Of the three buttons A and B are counted in the
    // card scope and X in the background scope. The group itself counts in the card scope.
    struct Case {
        uint32_t type, scope;
        uint16_t count;
    } cases[] = {
        {kQKObjectTypeAnyControl, kQKScopeNone, 5}, {kQKObjectTypeButton, kQKScopeNone, 3},
        {kQKObjectTypeButton, kQKScopeCard, 2},     {kQKObjectTypeButton, kQKScopeBackground, 1},
        {kQKObjectTypeField, kQKScopeBackground, 1}, {kQKObjectTypeGroup, kQKScopeCard, 1},
    };
    for (const Case &c : cases) {
        uint16_t n = 0;
        EXPECT_FALSE(card->countControls(c.type, c.scope, nullptr, n, false));
        EXPECT_EQ(n, c.count) << c.type << " in " << c.scope;
    }
    uint16_t layer = 0;
    // With a control to look for, the count stops there and the answer is true, leaving its number
    // in the reference argument. Without one all matches are counted and the answer is false.
    EXPECT_TRUE(card->countControls(kQKObjectTypeAnyControl, kQKScopeNone, b, layer, false));
    EXPECT_EQ(layer, 5u) << "a group counts before its children";
    EXPECT_EQ(Describe(card->getNumberedControl(2, kQKObjectTypeButton, kQKScopeNone)), "X");
    EXPECT_EQ(Describe(card->getNumberedControl(2, kQKObjectTypeButton, kQKScopeCard)), "B");
    // Numbers start at 1, so 0 finds nothing, and a type that is no control finds nothing either.
    EXPECT_EQ(card->getNumberedControl(0, kQKObjectTypeButton, kQKScopeNone), nullptr);
    EXPECT_EQ(card->getNumberedControl(1, kQKObjectTypeCard, kQKScopeNone), nullptr);
    stack->setHCAddressing(true);
    uint16_t n = 0;
    card->countControls(kQKObjectTypeField, kQKScopeNone, nullptr, n, true);
    EXPECT_EQ(n, 1u) << "HyperCard addressing: fields are background fields";
    // The count starts anew in each call and is not added to the 1 left in n: A and B make 2, and
    // X is left out because it sits in the background.
    card->countControls(kQKObjectTypeButton, kQKScopeNone, nullptr, n, true);
    EXPECT_EQ(n, 2u) << "and buttons card buttons";
}

uint16_t FamilyOne(QKControl *) {
    return 1;
}
bool HiliteOfB(QKControl *button, uint32_t) {
    return Text(button->getName()) == "B";
}

TEST_F(Cards, TheSelectedButtonOfAFamilyIsNamedByItsNumber) {
    add("A");
    add("B");
    // Static, because the global keeps a pointer to the table; TearDown puts the saved hooks back.
    // Under these hooks every button belongs to family 1 and B alone is highlighted, so the answer
    // names the second card button.
    static const QKButtonHooks hooks = {FamilyOne, HiliteOfB};
    QKbuttonhooks = &hooks;
    QKStringRef answer = card->getSelectedButton(1, false);
    EXPECT_EQ(Text(answer), "card button 2");
    // The caller owns the string it is given and releases it, also when no button was found and
    // the text is empty.
    QKValueRelease(answer);
    answer = card->getSelectedButton(2, false);
    EXPECT_EQ(Text(answer), "") << "another family";
    QKValueRelease(answer);
    answer = card->getSelectedButton(1, true);
    EXPECT_EQ(Text(answer), "") << "no background buttons";
    QKValueRelease(answer);
}

TEST_F(Cards, HitsFocusAndTheFormattedRect) {
    card->setSize(400, 300);
    // A card without controls answers an empty rectangle at its middle: half of 400 and half of
    // 300.
    EXPECT_EQ(card->computeFormattedRect().x, 200);
    EXPECT_EQ(card->computeFormattedRect().y, 150);
    EXPECT_EQ(card->computeFormattedRect().width, 0);
    TestControl *a = add("A");
    a->setRect({10, 10, 50, 50});
    TestControl *b = add("B");
    b->setRect({40, 40, 50, 50});
    TestControl *hidden = add("H");
    hidden->setRect({0, 0, 300, 200});
    hidden->setFlag(false, kQKObjectFlagVisible);
    // The rectangle is the union of the visible controls. A covers 10 to 60 and B 40 to 90 both
    // ways, which gives 10, 10, 80, 80. Counting the hidden H would make it start at 0.
    QKRectangle r = card->computeFormattedRect();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.width, 80);
    EXPECT_EQ(r.height, 80);
    EXPECT_EQ(card->findControlAtPoint(45, 45), b) << "hit testing walks from the top, past what is hidden";
    hidden->setFlag(true, kQKObjectFlagVisible);
    EXPECT_EQ(card->findControlAtPoint(45, 45), hidden);
    card->removeControl(hidden, true);
    EXPECT_EQ(card->findControlAtPoint(45, 45), b);
    EXPECT_EQ(card->findControlAtPoint(15, 15), a);
    EXPECT_EQ(card->findControlAtPoint(390, 290), card);
    QKGroup *g = group("G", false);
    TestControl *inner = new TestControl(kQKObjectTypeButton, "button", "I");
    g->appendChild(inner);
    g->setFocusedChild(inner);
    // The focus entry refers to the group, since children have no entry on the card.
    // getFocusedControl goes on from there to the group's focused child.
    card->setKeyFocusEntry(card->findEntry(g));
    EXPECT_EQ(card->getFocusedControl(), inner);
    card->forgetControl(g);
    EXPECT_EQ(card->getFocusedControl(), nullptr);
    stack->removeControl(hidden);
    delete hidden;
}

// The hook is a plain function and can hold no state, so the names it is asked about are gathered
// in a variable of the namespace. Each part of the test clears it first.
std::vector<std::string> s_searched;
bool SearchFieldNamedHit(QKControl *field, QKExecutionContext &, uint32_t, uint32_t, QKStringRef, bool) {
    s_searched.push_back(Text(field->getName()));
    return Text(field->getName()) == "Hit";
}

TEST_F(Cards, FindTextSearchesTheFieldsInNumberOrder) {
    auto *saved = QKFieldFindTextHook;
    QKFieldFindTextHook = SearchFieldNamedHit;
    add("F1", kQKObjectTypeField);
    QKGroup *quiet = group("Q", false);
    quiet->setFlag(true, kQKGroupFlagDontSearch);
    TestControl *hidden = new TestControl(kQKObjectTypeField, "field", "InQuiet");
    quiet->appendChild(hidden);
    TestControl *f2 = add("F2", kQKObjectTypeField);
    add("Hit", kQKObjectTypeField);
    QKExecutionContext ctx;
    s_searched.clear();
    // The hook reports success at "Hit", and the search answers true. InQuiet lies between F1 and
    // F2 in the layer order, so its absence from the log is due to the group's flag alone.
    EXPECT_TRUE(card->findText(ctx, 0, nullptr, false, false));
    EXPECT_EQ(s_searched, (std::vector<std::string>{"F1", "F2", "Hit"})) << "the field in a dontSearch group is passed over";
    s_searched.clear();
    // The walk only compares the found field with the fields it meets.
    QKtextstate.found = reinterpret_cast<QKField *>(f2);
    // The last argument starts the search at the field found before. F1 lies below it and is
    // skipped, while F2 itself is searched again.
    EXPECT_TRUE(card->findText(ctx, 0, nullptr, true, true));
    EXPECT_EQ(s_searched, (std::vector<std::string>{"F2", "Hit"})) << "from the find field on";
    // The found field is global state. It is cleared so that it does not outlast the control it
    // points to.
    QKtextstate.found = nullptr;
    card->setFlag(true, kQKCardFlagDontSearch);
    s_searched.clear();
    EXPECT_FALSE(card->findText(ctx, 0, nullptr, false, false));
    EXPECT_TRUE(s_searched.empty());
    QKFieldFindTextHook = saved;
}

class Order : public QKObjectVisitor {
public:
    bool onCard(QKObject *o) override { return note("card", o); }
    bool onGroup(QKObject *o) override { return note("group", o); }
    bool onObject(QKObject *o) override { return note("control", o); }
    bool note(const char *kind, QKObject *o) {
        seen.push_back(std::string(kind) + " " + Text(o->getName()));
        // The name is noted before the comparison, so the object that ends a walk is still in the
        // list. Answering false is what stops the visit.
        return Text(o->getName()) != stop;
    }
    std::vector<std::string> seen;
    std::string stop;
};

TEST_F(Cards, VisitsGoThroughTheEntriesInLayerOrder) {
    add("A");
    QKGroup *g = group("G", false);
    g->appendChild(new TestControl(kQKObjectTypeButton, "button", "I"));
    Order pre;
    // With 1 the holder is visited before what it holds, with 0 after it. The second argument
    // restricts the visit to one card by id, and 0 means any card.
    EXPECT_TRUE(card->visit(1, 0, pre));
    EXPECT_EQ(pre.seen, (std::vector<std::string>{"card C", "control A", "group G", "control I"}));
    Order post;
    card->visit(0, 0, post);
    EXPECT_EQ(post.seen, (std::vector<std::string>{"control A", "control I", "group G", "card C"}));
    Order stopped;
    stopped.stop = "A";
    EXPECT_FALSE(card->visit(1, 0, stopped));
    // The walk saw the card and then A, where it stopped; G and its child were not reached.
    EXPECT_EQ(stopped.seen.size(), 2u);
    Order other;
    EXPECT_TRUE(card->visit(1, card->getId() + 100, other)) << "another card's walk";
    EXPECT_TRUE(other.seen.empty());
}

TEST_F(Cards, TheMouseControlIsTheMouseStacksOrTheMouseWithinControl) {
    TestControl *a = add("A");
    QKGroup *g = group("G", false);
    TestControl *inner = new TestControl(kQKObjectTypeButton, "button", "I");
    g->appendChild(inner);
    QKmousestack = nullptr;
    EXPECT_EQ(QKCard::getMouseControlOfMouseStack(), nullptr);
    QKmousestack = stack;
    EXPECT_EQ(QKCard::getMouseControlOfMouseStack(), nullptr);
    QKenteredcontrol = inner;
    EXPECT_EQ(QKCard::getMouseControlOfMouseStack(), inner) << "inside a group of this card";
    TestControl stranger(kQKObjectTypeButton, "button", "X");
    // The stranger has no parent on this card, so being the entered control is not enough. It
    // stays entered during the next checks, which shows that the card's mouse entry is asked
    // first.
    QKenteredcontrol = &stranger;
    EXPECT_EQ(QKCard::getMouseControlOfMouseStack(), nullptr) << "not on the card";
    // As with the focus, the entry names the group, and the control under the mouse is the group's
    // mouse child.
    g->setMouseChild(inner);
    card->setMouseEntry(card->findEntry(g));
    EXPECT_EQ(QKCard::getMouseControlOfMouseStack(), inner);
    card->setMouseEntry(card->findEntry(a));
    EXPECT_EQ(QKCard::getMouseControlOfMouseStack(), a);
    // The entered control is a local of this test, so the global must not keep its address after
    // the return.
    QKenteredcontrol = nullptr;
    QKmousestack = nullptr;
}

// ---------------------------------------------------------------------------------------
// Drawing.

TEST_F(Cards, TheBackgroundIsTheEffectiveBackColour) {
    card->setSize(100, 50);
    QKCallLogContext log;
    QKRectangle dirty = {10, 10, 20, 20};
    card->draw(log, dirty);
    std::string grey = QKCallLogContext::Hex(QKdisplay->getLightGray());
    EXPECT_EQ(log.drawing(), (std::vector<std::string>{"fillRect 10 10 20 20 " + grey}))
        << "nothing set: the display's background colour";
    QKColor red = QKCallLogContext::Color(0xFFFF, 0, 0);
    stack->setColorSlot(1, red, nullptr);
    // Every draw gets a log of its own, so each comparison sees the calls of one draw. The colour
    // is sought on the card, then on the stack, then on the display, and the test adds them in the
    // opposite order so that each one covers the last.
    QKCallLogContext log2;
    card->draw(log2, dirty);
    EXPECT_EQ(log2.drawing(), (std::vector<std::string>{"fillRect 10 10 20 20 #ff0000"})) << "the stack's";
    card->setColorSlot(1, QKCallLogContext::Color(0, 0xFFFF, 0), nullptr);
    QKCallLogContext log3;
    card->draw(log3, dirty);
    EXPECT_EQ(log3.drawing(), (std::vector<std::string>{"fillRect 10 10 20 20 #00ff00"})) << "the card's own";
    EXPECT_EQ(log3.getInk(), kQKInkSrcCopy);
    EXPECT_EQ(log3.getOpacity(), 255);
}

// The same background in real pixels: the dirty rectangle exactly, nothing around it.
TEST_F(Cards, TheBackgroundFillsTheDirtyPixels) {
    card->setSize(40, 30);
    stack->setColorSlot(1, QKCallLogContext::Color(0x2200, 0x4400, 0x6600), nullptr);
    // The starting value differs from the fill, so a pixel that was wrongly written or wrongly
    // left alone shows up. The row length passed below is 160 bytes, 40 pixels of 4 bytes.
    std::vector<uint32_t> pixels(40 * 30, 0x11111111);
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(40, 30, 160, pixels.data(), true, gfx));
    {
        // The inner block ends the drawing context before the pixel context under it is released.
        QKGraphicsContext dc(gfx);
        card->draw(dc, QKRectangle{5, 7, 20, 10});
    }
    QKGfxContextRelease(gfx);
    // The fill covers x 5 to 24 and y 7 to 16, 200 of the 1200 pixels. The 16-bit colour parts
    // 0x2200, 0x4400 and 0x6600 become 0x22, 0x44 and 0x66 in the pixel.
    for (uint32_t y = 0; y < 30; y++)
        for (uint32_t x = 0; x < 40; x++)
            ASSERT_EQ(pixels[y * 40 + x], x >= 5 && x < 25 && y >= 7 && y < 17 ? 0xFF224466u : 0x11111111u)
                << x << "," << y;
}

// A pattern the pattern list does not hold is no opaque layer: the stack's colour is
// painted below it over the first standard colour's absence.
TEST_F(Cards, AnUnheldPatternLetsTheLayersBelowShow) {
    card->setSize(100, 50);
    // The slot is set, but its number leads to no pattern in the list. The card therefore must not
    // count as covering the stack, and once the stack has a colour that colour takes the place of
    // the black.
    card->setPatternSlot(1, 141);
    stack->setPatternSlot(1, 142);
    QKCallLogContext log;
    card->draw(log, QKRectangle{0, 0, 10, 10});
    EXPECT_EQ(log.drawing(), (std::vector<std::string>{"fillRect 0 0 10 10 #000000"}))
        << "neither pattern is held: the first standard colour only";
    stack->setColorSlot(1, QKCallLogContext::Color(0xFFFF, 0, 0), nullptr);
    QKCallLogContext log2;
    card->draw(log2, QKRectangle{0, 0, 10, 10});
    EXPECT_EQ(log2.drawing(), (std::vector<std::string>{"fillRect 0 0 10 10 #ff0000"}));
}

TEST_F(Cards, AThreePixelBorderIsAPlainBorderAndThreePolylines) {
    card->setSize(100, 50);
    card->setColorSlot(1, QKCallLogContext::Color(0xFFFF, 0xFFFF, 0xFFFF), nullptr);
    card->setFlag(true, kQKCardFlagShowBorder);
    card->setFlag(false, kQKCardFlagThreeD);
    card->setBorderWidth(3);
    QKCallLogContext log;
    card->draw(log, QKRectangle{0, 0, 100, 50});
    // On a card of 100 by 50 the last column is 99 and the last row 49. The white line runs up the
    // left side and along the top, the next along the bottom and up the right side at 47 and 97,
    // and the last along the outermost row and column. They come after the rectangle because they
    // paint over parts of it.
    EXPECT_EQ(log.drawing(), (std::vector<std::string>{
                                 "fillRect 0 0 100 50 #ffffff",
                                 "rect 0 0 99 49 #000000 w3 solid",
                                 "lines #ffffff w0 1,47 1,1 97,1",
                                 "lines #808080 w0 2,47 97,47 97,2",
                                 "lines #707070 w0 2,49 99,49 99,2",
                             }));
    EXPECT_EQ(log.getSaveDepth(), 0u) << "saved and restored";

    struct Case {
        const char *what;
        uint32_t type;
        QKRectangle dirty;
    } skipped[] = {
        {"a printing context", kQKDrawingContextPrinting, {0, 0, 100, 50}},
        {"a dirty rectangle away from the edges", kQKDrawingContextGraphics, {10, 10, 20, 20}},
    };
    // In both cases the border is left out and the background fill is the one call. The second
    // dirty rectangle covers 10 to 30 both ways and so touches no edge of the card.
    for (const Case &c : skipped) {
        QKCallLogContext other(c.type);
        card->draw(other, c.dirty);
        EXPECT_EQ(other.drawing().size(), 1u) << c.what;
    }
    card->setBorderWidth(2);
    QKCallLogContext plain;
    card->draw(plain, QKRectangle{0, 0, 100, 50});
    // Width 2 takes the simple way: the full size of the card instead of one pixel less, and no
    // lines over it.
    EXPECT_EQ(plain.drawing().back(), "rect 0 0 100 50 #000000 w2 solid");
    card->setFlag(false, kQKCardFlagShowBorder);
    QKCallLogContext none;
    card->draw(none, QKRectangle{0, 0, 100, 50});
    EXPECT_EQ(none.drawing().size(), 1u);
}

TEST_F(Cards, TheRubberBandIsADashedOutline) {
    card->setSize(100, 50);
    // The global takes the address of this local array, so it has to be set back to null before
    // the test returns.
    uint8_t dashes[2] = {2, 2};
    QKdashes = dashes;
    QKdashcount = 2;
    card->setRubberBand(true, QKRectangle{5, 6, 30, 20});
    QKCallLogContext log;
    card->draw(log, QKRectangle{0, 0, 100, 50});
    EXPECT_EQ(log.drawing().back(), "rect 5 6 30 20 #000000 w0 dashed");
    // The outline must not leave its dashes in the context for whoever draws next. Of the last
    // three calls the middle one sets the line back to solid.
    std::vector<std::string> tail(log.calls.end() - 3, log.calls.end());
    EXPECT_EQ(tail[1], "lineAttributes 0 0") << "solid again";
    EXPECT_EQ(log.getBackground().pixel, QKdisplay->getLightGray().pixel);
    card->setRubberBand(false, QKRectangle{0, 0, 0, 0});
    QKdashes = nullptr;
    QKdashcount = 0;
}

TEST_F(Cards, ControlsAreDrawnInLayerOrder) {
    struct Drawn : public TestControl {
        Drawn(const char *name, std::vector<std::string> &log) : TestControl(kQKObjectTypeGraphic, "graphic", name), m_log(log) {}
        // Noting the name in place of drawing makes the order of the draw calls itself the result.
        void draw(QKDrawingContext &, const QKRectangle &) override { m_log.push_back(Text(getName())); }
        std::vector<std::string> &m_log;
    };
    std::vector<std::string> order;
    card->setSize(100, 50);
    for (const char *name : {"P", "Q", "R"}) {
        Drawn *d = new Drawn(name, order);
        d->setRect({0, 0, 10, 10});
        d->setId(stack->newId());
        stack->appendControl(d);
        card->addControl(d);
    }
    // The first entry is P, the bottom control. Moving it past the top means it is drawn last and
    // so over Q and R, which shows that drawing follows the entries and not the order of creation.
    card->setLayer(static_cast<QKControl *>(card->getObjects()->getObject()), 99);
    QKCallLogContext log;
    card->draw(log, QKRectangle{0, 0, 100, 50});
    EXPECT_EQ(order, (std::vector<std::string>{"Q", "R", "P"}));
}

} // namespace
