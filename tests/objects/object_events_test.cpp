// The object base's virtual operations: focus traversal, the popped-up menu protocol,
// delete, paste and undo, the effective rectangle and the visitor.
#include "object_test_support.h"

#include "objects/object_events.h"
#include "objects/object_handle.h"
#include "objects/object_visitor.h"
#include "script/property_table.h"
#include "script/parent_script.h"

namespace {

// Checks what an object does by default when events, menus, deletion and visitors reach it. Plain
// events run on simple test objects, while the menu tests open a recording stack from a button and
// watch which calls are passed on to it. An open menu is tracked in several globals (shown menu,
// owner, count, mouse grabber) besides the button's own state bits, and closing has to undo these
// together. The later tests cover the references dropped on deletion and the path of a visitor
// through stack, cards and controls.
class Events : public ObjectWorld {};

TEST_F(Events, FocusTraversalTakesOnlyEnabledVisibleUnfocusedTraversalObjects) {
    struct Case {
        uint32_t flags;
        uint32_t state;
        bool show_invisibles;
        bool takes;
    } cases[] = {
        {kQKObjectFlagTraversalOn | kQKObjectFlagVisible, 0, false, true},
        {kQKObjectFlagVisible, 0, false, false},
        {kQKObjectFlagTraversalOn | kQKObjectFlagVisible, kQKObjectStateFocused, false, false},
        {kQKObjectFlagTraversalOn, 0, false, false},
        {kQKObjectFlagTraversalOn, 0, true, true},
        {kQKObjectFlagTraversalOn | kQKObjectFlagVisible | kQKObjectFlagDisabled, 0, false, false},
    };
    for (const Case &c : cases) {
        TestObject o(kQKObjectTypeField, "field");
        // Clears whatever flags the constructor set, so each case runs with exactly its own.
        o.setFlag(false, 0xFFFFFFFFu);
        o.setFlag(true, c.flags);
        o.setState(true, c.state);
        // Showing invisible objects stands in for the visible flag, which is why the same flags
        // are refused in row 4 and accepted in row 5.
        QKshowinvisibles = c.show_invisibles;
        EXPECT_EQ(o.focusNext(false), c.takes) << c.flags << " " << c.state;
        // A focused object refuses, as row 3 shows. The same answer here therefore also means that
        // focusNext did not leave the object focused.
        EXPECT_EQ(o.focusPrevious(false), c.takes);
    }
}

// A stack standing in for a menu: records the events it is passed.
class MenuStack : public QKStack {
public:
    bool mouseDown(uint16_t button) override {
        events.push_back("down");
        return true;
    }
    bool mouseMove(int16_t x, int16_t y) override {
        events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    void keyUnfocus() override { events.push_back("unfocus"); }
    void close() override {
        events.push_back("close");
        // Closing is the one event that is passed on to the real stack. The others are only
        // recorded.
        QKStack::close();
    }
    std::vector<std::string> events;
};

class Menus : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        menu = new MenuStack;
        QKCard *menu_card = new QKCard;
        menu->addCard(menu_card);
        menu_card->setRect(QKRectangle{0, 0, 100, 50});
        // The mouse position is set before opening because openMenu remembers it as the click
        // location, and the release test measures from it.
        QKmouseloc = QKPoint{10, 10};
        ASSERT_TRUE(button->openMenu(menu));
    }
    void TearDown() override {
        // The menu is closed before it is deleted, since the button and the globals still refer to
        // it while it is open. Tests that closed it themselves simply close it a second time here.
        button->closeMenu(false, false);
        delete menu;
        ObjectWorld::TearDown();
    }
    MenuStack *menu = nullptr;
};

TEST_F(Menus, OpeningGrabsTheMouseAndRemembersTheClick) {
    EXPECT_TRUE(button->getStateBits(kQKObjectStateMenuOpen));
    EXPECT_EQ(QKshownmenu, menu);
    EXPECT_EQ(QKmenuowner, button);
    EXPECT_EQ(QKopenmenucount, 1u);
    EXPECT_EQ(QKdispatcher->getMouseGrabber(), button);
    EXPECT_EQ(QKclickloc.x, 10);
    TestObject other(kQKObjectTypeButton, "button");
    // The refusal comes from the menu that is already shown, not from the state of the second
    // button, which is new.
    EXPECT_FALSE(other.openMenu(menu)) << "one popped-up menu at a time";
}

// Movement is measured from the click at 10,10 against a drag distance of 4. At 13,7 both axes are
// 3 away and the menu stays, while at 14,10 one axis reaches 4 and it closes. The release is
// answered with true in both cases.
TEST_F(Menus, AReleaseWithinThreePixelsKeepsTheMenuOpenAndFourAwayClosesIt) {
    QKdragdelta = 4;
    QKmouseloc = QKPoint{13, 7};
    EXPECT_TRUE(button->mouseUp(1));
    EXPECT_TRUE(button->getStateBits(kQKObjectStateMenuOpen)) << "3 pixels: the click that opened it";
    QKmouseloc = QKPoint{14, 10};
    EXPECT_TRUE(button->mouseUp(1));
    EXPECT_FALSE(button->getStateBits(kQKObjectStateMenuOpen));
    EXPECT_EQ(QKshownmenu, nullptr);
    EXPECT_EQ(QKopenmenucount, 0u);
    EXPECT_EQ(QKdispatcher->getMouseGrabber(), nullptr);
    // The menu loses the keyboard focus before it closes, so the order of the two events counts.
    EXPECT_EQ(menu->events, std::vector<std::string>({"unfocus", "close"}));
}

TEST_F(Menus, APressInsideGoesToTheMenuAndOneOutsideClosesIt) {
    // The menu's card is 100 x 50 at 0,0, so 99,49 is the last pixel inside it.
    QKmouseloc = QKPoint{99, 49};
    EXPECT_TRUE(button->mouseDown(1));
    EXPECT_TRUE(button->getStateBits(kQKObjectStateMenuPressed));
    EXPECT_EQ(menu->events, std::vector<std::string>{"down"});
    QKmouseloc = QKPoint{100, 20}; // the right edge is outside
    // The press that closes the menu is answered with false, so it is not used up by the button.
    EXPECT_FALSE(button->mouseDown(1));
    EXPECT_FALSE(button->getStateBits(kQKObjectStateMenuOpen));
    EXPECT_FALSE(button->getStateBits(kQKObjectStateMenuPressed));
    EXPECT_EQ(menu->events, std::vector<std::string>({"down", "close"})) << "no unfocus when closed by a press";
}

TEST_F(Menus, MovesArePassedToTheMenu) {
    EXPECT_TRUE(button->mouseMove(5, 6));
    EXPECT_EQ(menu->events, std::vector<std::string>{"move 5,6"});
    // Once the menu is closed the button passes nothing on and answers false to move, press and
    // release alike.
    button->closeMenu(false, true);
    EXPECT_FALSE(button->mouseMove(5, 6));
    EXPECT_FALSE(button->mouseDown(1));
    EXPECT_FALSE(button->mouseUp(1));
}

// Closing clears the owner only if it is the object doing the closing.
TEST_F(Menus, ClosingKeepsAnotherMenuOwner) {
    TestObject other(kQKObjectTypeButton, "button");
    QKmenuowner = &other;
    button->closeMenu(false, true);
    EXPECT_EQ(QKmenuowner, &other);
    // The other button ends with this test, so the global must not go on pointing at it.
    QKmenuowner = nullptr;
}

TEST_F(Menus, ClosingTheObjectClosesItsMenu) {
    button->close();
    EXPECT_FALSE(button->getStateBits(kQKObjectStateMenuOpen));
    EXPECT_EQ(QKshownmenu, nullptr);
}

// Builds three links to one object, a handle, a behaviour use by the button and an entry in the
// stack's id cache, and checks that deleteObject cuts them all.
TEST_F(Events, DeleteObjectClearsTheHandleTheBehaviourSourceAndTheIdCache) {
    MakeChain();
    TestObject *o = new TestObject(kQKObjectTypeButton, "button");
    o->setParent(card);
    ASSERT_TRUE(stack->cacheControlId(o));
    button->setParentScriptUse(QKParentScriptAcquire(button, 0, stack->getName()));
    button->getParentScript()->resolve(o);
    QKObjectHandle *handle = o->getHandle();
    // deleteObject detaches the object but does not free it. The checks below still read it, and
    // the test frees it with delete afterwards.
    EXPECT_TRUE(o->deleteObject());
    EXPECT_FALSE(handle->exists());
    EXPECT_FALSE(o->isBehaviorSource());
    EXPECT_EQ(button->getParentScript()->getObject(), nullptr);
    EXPECT_EQ(o->getBookkeepingA() & kQKBookkeepingInIdCache, 0);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, o->getId(), true), nullptr);
    delete o;
    // The handle outlives its object and keeps answering that it is gone, so the test gives up its
    // reference last.
    handle->release();
}

TEST_F(Events, PasteAndUndoOfTheBaseWriteTheErrorLines) {
    TestObject o(kQKObjectTypeButton, "button", "Thing");
    o.paste();
    o.undo(nullptr);
    EXPECT_EQ(standardError(), "Object: ERROR tried to paste Thing\nObject: ERROR tried to undo Thing\n");
}

class Bordered : public TestObject {
public:
    Bordered() : TestObject(kQKObjectTypeField, "field") {}
    uint16_t getFocusBorderWidth() const override { return 3; }
};

TEST_F(Events, EffectiveRectGrowsByTheFocusBorderWhenAsked) {
    Bordered o;
    o.setRect(QKRectangle{10, 20, 30, 40});
    // A focus border of 3 is added on every side: x goes from 10 to 7, y from 20 to 17, the width
    // from 30 to 36 and the height from 40 to 46.
    QKRectangle r = o.getEffectiveRect(true);
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 17);
    EXPECT_EQ(r.width, 36);
    EXPECT_EQ(r.height, 46);
    r = o.getEffectiveRect(false);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.width, 30);
    QKObjectShape shape;
    // The shape is the plain rectangle without the focus border, hence 40 and not 46.
    ASSERT_TRUE(o.lockShape(shape));
    EXPECT_EQ(shape.kind, kQKShapeRectangle);
    EXPECT_EQ(shape.rect.height, 40);
}

// Records what it is called for; stops at the card when told to.
class Recorder : public QKObjectVisitor {
public:
    // There is no override for buttons here, so a visited button arrives through this one and is
    // recorded as "object B".
    bool onObject(QKObject *object) override {
        seen.push_back("object " + Text(object->getName()));
        return true;
    }
    bool onStack(QKObject *stack) override {
        seen.push_back("stack");
        return true;
    }
    bool onCard(QKObject *card) override {
        seen.push_back("card " + Text(card->getName()));
        // False ends the walk through the stack, so card D is not reached.
        return !stop_at_card;
    }
    std::vector<std::string> seen;
    bool stop_at_card = false;
};

TEST_F(Events, VisitorFallsBackOnObjectAndStopsWhenAnOperationAnswersFalse) {
    MakeChain();
    QKCard *second = new QKCard;
    second->assignNameFromCString("D");
    stack->addCard(second);
    Recorder r;
    EXPECT_TRUE(stack->visit(1, 0, r));
    EXPECT_EQ(r.seen, std::vector<std::string>({"stack", "card C", "card D"}));
    Recorder stopping;
    stopping.stop_at_card = true;
    // The early stop is not passed up to the caller. Only the recorded list shows that the walk
    // ended at card C.
    EXPECT_TRUE(stack->visit(1, 0, stopping)) << "a stack's visit always answers true";
    EXPECT_EQ(stopping.seen, std::vector<std::string>({"stack", "card C"}));
    Recorder one;
    EXPECT_TRUE(button->visit(1, 0, one));
    EXPECT_EQ(one.seen, std::vector<std::string>{"object B"});
    QKObjectVisitor plain;
    EXPECT_TRUE(plain.onButton(button)) << "the base visitor goes on";
}

TEST_F(Events, TheBaseAnswersItsTablesAndRefusesRecords) {
    TestObject o(kQKObjectTypeButton, "button");
    EXPECT_EQ(o.getPropertyTable(), &kQKObjectPropertyTable);
    // The extra table is empty but not null, so its count can be read without a check.
    EXPECT_EQ(o.getExtraPropertyTable()->count, 0u);
    // The stream is null here, so the base must answer before making any use of it.
    EXPECT_EQ(o.save(nullptr, 0, false), 2u);
    EXPECT_EQ(o.load(nullptr, 7000), 2u);
    EXPECT_FALSE(o.mouseDoubleDown(1));
    EXPECT_FALSE(o.imageChanged(nullptr, true));
}

// takeMouseFocus climbs to the stack, which answers for the top.
class FocusCard : public QKCard {
public:
    void takeMouseFocus(bool flag) override {
        // Noted before the base runs, so the call is recorded whatever the rest of the climb does.
        taken = true;
        QKCard::takeMouseFocus(flag);
    }
    bool taken = false;
};

TEST_F(Events, TakeMouseFocusAsksTheParent) {
    // Declared before the object, so it is destroyed after it and the parent outlives its child.
    FocusCard card;
    TestObject o(kQKObjectTypeButton, "button");
    o.setParent(&card);
    o.takeMouseFocus(true);
    EXPECT_TRUE(card.taken);
}

} // namespace
