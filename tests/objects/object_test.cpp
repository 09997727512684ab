// The object base: construction and copy, open and close counting, the name and id forms,
// alignment, flags, lookups, behaviours resolving and what the destructor lets go of.
#include "object_test_support.h"

#include "objects/deletion_pool.h"
#include "objects/object_handle.h"
#include "objects/script_lists.h"
#include "script/error_list.h"
#include "script/parent_script.h"

namespace {

// Drives the object base class through real objects in a small tree of stack, card and controls,
// and checks the state that can be read back from them. Tests that need a parent chain call
// MakeChain first, because the fixture's stack, card and button stay null until then. Scripts are
// plain texts that must be defined in the script double before parseScript can compile them.
// Further objects live in the test body and are linked upwards with setParent. The behaviour tests
// use a second fixture, which adds two buttons to the stack's id cache so that a behaviour named
// by id can be found.
class Objects : public ObjectWorld {};

QKColor Color(uint16_t r, uint16_t g, uint16_t b) {
    return QKColor{0, r, g, b, 0};
}

TEST_F(Objects, NewObjectStartsVisibleOpaqueWithBorderInTheCurrentPool) {
    // Read before the object exists, since its constructor is what adds the one reference compared
    // at the end.
    uint32_t references = QKDeletionPoolGetCurrent()->references;
    TestObject o(kQKObjectTypeButton, "button");
    EXPECT_EQ(o.getFlags(), 0x960u);
    EXPECT_TRUE(o.isAlone());
    EXPECT_EQ(o.getId(), 0u);
    EXPECT_TRUE(QKNameIsEmpty(o.getName()));
    EXPECT_TRUE(QKStringIsEmpty(o.getScript()));
    EXPECT_EQ(o.getDeletionPool(), QKDeletionPoolGetCurrent());
    EXPECT_EQ(QKDeletionPoolGetCurrent()->references, references + 1);
}

TEST_F(Objects, CopyHasNoIdSelectionHandlerListOrHandleAndTheDefaultStackAsParent) {
    MakeChain();
    QKdefaultstack = stack;
    TestObject source(kQKObjectTypeButton, "button", "Orig");
    source.setId(77);
    source.select();
    source.setState(true, kQKObjectStateHilited);
    // Two bits are set so that the copy can show the difference: it keeps kQKBookkeepingCopied and
    // loses kQKBookkeepingBehaviorSource, as being a source belongs to the original alone.
    source.setBookkeepingB(true, kQKBookkeepingCopied | kQKBookkeepingBehaviorSource);
    QKStringRef tip_name = Str("tomato");
    // Slot 1 is the only colour set, so the copy must report one colour and the presence bits 1 <<
    // 1 = 0x2.
    ASSERT_TRUE(source.setColorSlot(1, Color(0x1111, 0x2222, 0x3333), tip_name));
    QKValueRelease(tip_name);
    SetScript(&source, "copy me");
    ScriptDouble::define("copy me", {On("x")});
    // The source has the card as its parent only while it is parsed and its handle is taken. It
    // has none again by the time it is copied, so the stack that the copy answers can only be the
    // default one.
    source.setParent(card);
    ASSERT_TRUE(source.parseScript(false, false));
    QKObjectHandle *handle = source.getHandle();
    source.setParent(nullptr);

    // A second pool becomes current here, so the copy's pool can be told apart from the one the
    // source was built under.
    QKDeletionPoolPush(true);
    TestObject copy(source);
    EXPECT_EQ(copy.getId(), 0u);
    EXPECT_EQ(copy.getParent(), stack) << "no parent: the default stack";
    EXPECT_FALSE(copy.getStateBits(kQKObjectStateSelected));
    EXPECT_TRUE(copy.getStateBits(kQKObjectStateHilited));
    EXPECT_EQ(copy.getHandlerList(), nullptr);
    EXPECT_EQ(copy.getName(), source.getName()) << "the name is shared";
    EXPECT_EQ(copy.getScript(), source.getScript());
    EXPECT_EQ(copy.getBookkeepingB(), kQKBookkeepingCopied);
    ASSERT_EQ(copy.getColorCount(), 1u);
    EXPECT_EQ(copy.getColors()[0].green, 0x2222);
    EXPECT_EQ(copy.getPresenceBits(), 0x2);
    EXPECT_EQ(copy.getDeletionPool(), QKDeletionPoolGetCurrent()) << "the pool current at copy time";
    EXPECT_NE(copy.getDeletionPool(), source.getDeletionPool());
    QKObjectHandle *copy_handle = copy.getHandle();
    EXPECT_NE(copy_handle, handle);
    // getHandle gives the caller a reference, so each handle fetched in a test is matched by one
    // release.
    copy_handle->release();
    handle->release();
    QKDeletionPoolPop(true);
}

TEST_F(Objects, OnlyTheFirstOpenTakesAnIdAndComputesPixels) {
    MakeChain();
    // The stack's own id doubles as the counter for new ids: the first open raises it by one and
    // the object takes the raised value.
    uint32_t counter = stack->getId();
    TestObject o(kQKObjectTypeButton, "button");
    o.setParent(card);
    // Colours are packed and not indexed by slot: slot 3 is the only one set, so it is entry 0 of
    // getColors().
    ASSERT_TRUE(o.setColorSlot(3, Color(0xFFFF, 0x8080, 0x0000), nullptr));
    o.open();
    EXPECT_EQ(o.getId(), counter + 1);
    EXPECT_EQ(stack->getId(), counter + 1);
    // The pixel keeps the high byte of each 16-bit channel under a full alpha byte: 0xFFFF gives
    // FF, 0x8080 gives 80 and 0x0000 gives 00, hence 0xFFFF8000.
    EXPECT_EQ(o.getColors()[0].pixel, 0xFFFF8000u);
    o.open();
    EXPECT_EQ(o.getOpenCount(), 2u);
    EXPECT_EQ(stack->getId(), counter + 1) << "a second open takes nothing";
    o.close();
    o.close();
    o.close();
    EXPECT_EQ(o.getOpenCount(), 0u) << "closing a closed object does nothing";
    TestObject template_object(kQKObjectTypeButton, "button");
    template_object.open();
    EXPECT_EQ(template_object.getId(), 0u) << "no parent, no id";
}

TEST_F(Objects, TheLastCloseFreesTheCompiledScriptUnderTheSwitch) {
    MakeChain();
    SetScript(button, "script");
    ScriptDouble::define("script", {On("mouseUp")});
    // MakeChain has already opened the button once, so this makes the count 2 and it takes two
    // closes to reach the last one.
    button->open();
    ASSERT_TRUE(button->parseScript(false, false));
    button->close();
    EXPECT_NE(button->getHandlerList(), nullptr) << "still open once";
    button->close();
    EXPECT_EQ(button->getHandlerList(), nullptr);

    // The count is back at 0 and the handler list is gone, so the same open, parse and close runs
    // again. With the switch off, the last close leaves the compiled list in place.
    QKfreecompiledscripts = false;
    button->open();
    ASSERT_TRUE(button->parseScript(false, false));
    button->close();
    EXPECT_NE(button->getHandlerList(), nullptr);
}

TEST_F(Objects, NameAndIdForms) {
    MakeChain();
    card->setId(1002);
    // It has an id but no name, so its name forms fall back to the id; even the short name reads
    // "button id 1005".
    TestObject plain(kQKObjectTypeButton, "button");
    plain.setParent(card);
    plain.setId(1005);
    TestObject named(kQKObjectTypeButton, "button", "OK");
    named.setParent(card);
    named.setId(1006);
    TestObject group(kQKObjectTypeGroup, "group", "G");
    group.setParent(card);
    group.setId(1007);
    TestObject grouped(kQKObjectTypeButton, "button", "In");
    grouped.setParent(&group);
    grouped.setId(1008);
    // The parent is the stack itself and not a card, which is why its long id begins with "bkgnd",
    // while the group on the card is written as "group".
    TestObject background(kQKObjectTypeGroup, "group", "Bg");
    background.setParent(stack);
    background.setId(1009);
    // Without a parent it answers as a template, with the same text for the long name and the long
    // id.
    TestObject field_template(kQKObjectTypeField, "field");
    QKStack substack;
    substack.assignNameFromCString("Sub");
    substack.setParent(stack);

    // The form is the number of a property. 214 and 223 are numbers that getNameProperty refuses,
    // which NameForm reports as "<fails>".
    struct Case {
        QKObject *object;
        uint32_t form;
        const char *text;
    } cases[] = {
        {&plain, kQKNameFormName, "button id 1005"},
        {&plain, kQKNameFormShortName, "button id 1005"},
        {&plain, kQKNameFormAbbreviatedName, "button id 1005"},
        {&plain, kQKNameFormId, "1005"},
        {&plain, kQKNameFormShortId, "1005"},
        {&plain, kQKNameFormAbbreviatedId, "button id 1005"},
        {&plain, kQKNameFormLongId, "button id 1005 of card id 1002 of stack \"S\""},
        {&plain, kQKNameFormLongName, "button id 1005 of card id 1002 of stack \"S\""}, // unnamed: the long id
        {&named, kQKNameFormName, "button \"OK\""},
        {&named, kQKNameFormShortName, "OK"},
        {&named, kQKNameFormLongName, "button \"OK\" of card \"C\" of stack \"S\""},
        {&grouped, kQKNameFormLongName, "button \"In\" of group \"G\" of card \"C\" of stack \"S\""},
        {&background, kQKNameFormLongId, "bkgnd id 1009 of stack \"S\""},
        {&field_template, kQKNameFormLongName, "the templateField"},
        {&field_template, kQKNameFormLongId, "the templateField"},
        {stack, kQKNameFormLongId, "stack \"S\""},
        {&substack, kQKNameFormLongName, "stack \"Sub\" of stack \"S\""},
        {&plain, 214, "<fails>"},
        {&plain, 223, "<fails>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameForm(c.object, c.form), c.text) << "form " << c.form;

    // With this set on the stack, a button directly on the card gains the prefix "card", while one
    // inside a group gains "bkgnd" even though that group sits on a card.
    stack->setHCAddressing(true);
    EXPECT_EQ(NameForm(&plain, kQKNameFormAbbreviatedId), "card button id 1005");
    EXPECT_EQ(NameForm(&grouped, kQKNameFormName), "bkgnd button \"In\"");
    EXPECT_EQ(NameForm(&group, kQKNameFormName), "group \"G\"") << "a group takes no prefix";

    // Set only after the table has run, because from here on the long form of the stack quotes the
    // file path in place of the name "S" that the table expects.
    QKStringRef path = Str("C:/setup/S.sfl");
    stack->setFileName(path);
    QKValueRelease(path);
    EXPECT_EQ(NameForm(stack, kQKNameFormLongName), "stack \"C:/setup/S.sfl\"");
    QKStack unnamed_main;
    QKdispatcher->appendStack(&unnamed_main);
    // With neither a name nor a file name the call still succeeds and gives an empty text, which
    // differs from the "<fails>" of a refused form.
    EXPECT_EQ(NameForm(&unnamed_main, kQKNameFormLongId), "");
    // The stack is a local variable, so it has to leave the dispatcher before it goes out of
    // scope; otherwise the dispatcher would be left holding a dead pointer.
    QKdispatcher->removeStack(&unnamed_main);
}

TEST_F(Objects, NameAsCStringUsesQuestionMarksForNonNativeCharacters) {
    TestObject o(kQKObjectTypeButton, "button");
    QKStringRef s = nullptr;
    // The middle character is one UTF-16 unit without a native counterpart, so exactly one
    // question mark replaces it and the text stays three characters long.
    const char16_t units[] = {u'a', 0x4E2D, u'b'};
    ASSERT_TRUE(QKStringCreateWithChars(units, 3, s));
    QKNameRef n = nullptr;
    // The call takes over the reference to the string, so only the name is released afterwards.
    ASSERT_TRUE(QKNameCreateAndRelease(s, n));
    o.assignName(n);
    QKValueRelease(n);
    char *text = o.getNameAsCString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a?b");
    // The C string is a buffer that belongs to the caller, so it is freed here.
    QKMemoryDeallocate(text);
}

TEST_F(Objects, AlignToRectHalvesWithASignedShift) {
    // Codes 1 to 5 place the object horizontally and 6 to 10 vertically, in the same order. On the
    // reference at x 100 with width 10, a width of 5 lands at 95, 100, 103, 105 and 110. Centring
    // gives 100 - ((5 - 10) >> 1) = 100 + 3 = 103, where a division by 2 would round towards zero
    // and give 102. The larger object gives 100 - (4 >> 1) = 98 and 200 - (3 >> 1) = 199.
    struct Case {
        uint16_t width, height;
        uint32_t h, v;
        int16_t x, y;
    } cases[] = {
        {5, 5, 1, 6, 95, 195},   // outside left, above
        {5, 5, 2, 7, 100, 200},  // edges aligned
        {5, 5, 3, 8, 103, 203},  // width 5 on 10: an odd negative difference rounds down, 3 in
        {14, 13, 3, 8, 98, 199}, // larger than the reference
        {5, 5, 4, 9, 105, 205},  // right and bottom edges aligned
        {5, 5, 5, 10, 110, 210}, // outside right, below
        {5, 5, 0, 11, 7, 9},     // codes out of range leave the coordinates
    };
    QKRectangle reference = {100, 200, 10, 10};
    for (const Case &c : cases) {
        TestObject o(kQKObjectTypeButton, "button");
        // Starts at 7, 9, away from every aligned position, so the row with codes 0 and 11 can
        // show that neither coordinate moved.
        o.setRect(QKRectangle{7, 9, c.width, c.height});
        o.alignToRect(reference, c.h, c.v);
        EXPECT_EQ(o.getRect().x, c.x) << c.h << "," << c.v;
        EXPECT_EQ(o.getRect().y, c.y) << c.h << "," << c.v;
        EXPECT_EQ(o.getRect().width, c.width);
    }
}

TEST_F(Objects, ChangeFlagsAnswersWhetherABitChanged) {
    TestObject o(kQKObjectTypeButton, "button");
    // A new object is already visible, so setting the flag again changes nothing and the answer is
    // false.
    EXPECT_FALSE(o.changeFlags(true, kQKObjectFlagVisible));
    EXPECT_EQ(o.getFlags(), 0x960u);
    EXPECT_TRUE(o.changeFlags(false, kQKObjectFlagVisible | kQKObjectFlagOpaque));
    // The two flags together are 0x840, and 0x960 without them leaves 0x120.
    EXPECT_EQ(o.getFlags(), 0x120u);
    EXPECT_TRUE(o.changeStates(true, kQKObjectStateSelected));
    EXPECT_FALSE(o.changeStates(true, kQKObjectStateSelected));
    EXPECT_TRUE(o.changeExtraFlags(true, kQKExtraFlagCantSelect));
    EXPECT_FALSE(o.changeExtraFlags(true, kQKExtraFlagCantSelect));
    // The argument runs opposite to the state bit: false sets kQKObjectStateNoMessages and true
    // clears it.
    o.setMessagesSuppressed(false);
    EXPECT_TRUE(o.getStateBits(kQKObjectStateNoMessages));
    o.setMessagesSuppressed(true);
    EXPECT_FALSE(o.getStateBits(kQKObjectStateNoMessages));
}

TEST_F(Objects, MarkChangedOnlyForObservedObjectsAndNotForProperty360) {
    TestObject o(kQKObjectTypeButton, "button");
    QKobjectschanged = false;
    o.markChanged(262);
    EXPECT_FALSE(QKobjectschanged);
    o.setBookkeepingA(true, kQKBookkeepingObserved);
    // Property 360 is tried before 262 because the global flag stays true once it is raised, which
    // would hide whether 360 had raised it.
    o.markChanged(360);
    EXPECT_FALSE(QKobjectschanged);
    o.markChanged(262);
    EXPECT_TRUE(QKobjectschanged);
    EXPECT_TRUE(o.getBookkeepingA() & kQKBookkeepingChanged);
}

TEST_F(Objects, SelectableAndVisibleThroughGroups) {
    MakeChain();
    TestObject group(kQKObjectTypeGroup, "group");
    group.setParent(card);
    TestObject inner(kQKObjectTypeButton, "button");
    inner.setParent(&group);
    EXPECT_TRUE(inner.isSelectable(false));
    group.setExtraFlag(true, kQKExtraFlagCantSelect);
    // With true the group's flag is left out of the answer; with false it is taken into account.
    EXPECT_TRUE(inner.isSelectable(true));
    EXPECT_FALSE(inner.isSelectable(false));
    card->setExtraFlag(true, kQKExtraFlagCantSelect);
    // Cleared so that the card alone carries the flag when the button is asked again.
    group.setExtraFlag(false, kQKExtraFlagCantSelect);
    EXPECT_TRUE(inner.isSelectable(false)) << "the card level is not looked at";

    EXPECT_TRUE(inner.isVisibleThroughGroups());
    card->setFlag(false, kQKObjectFlagVisible);
    EXPECT_TRUE(inner.isVisibleThroughGroups()) << "only groups count";
    group.setFlag(false, kQKObjectFlagVisible);
    EXPECT_FALSE(inner.isVisibleThroughGroups());
}

TEST_F(Objects, AfterVisibilityChangeClearsTheGrabOfControls) {
    MakeChain();
    button->setState(true, kQKObjectStateGrabbed);
    button->afterVisibilityChange();
    EXPECT_FALSE(button->getStateBits(kQKObjectStateGrabbed));
    card->setState(true, kQKObjectStateGrabbed);
    card->afterVisibilityChange();
    EXPECT_TRUE(card->getStateBits(kQKObjectStateGrabbed)) << "a card is no control";
}

TEST_F(Objects, EditScriptSendsTheLongIdToTheCurrentCard) {
    MakeChain();
    // The handler is on the card and not on the button, so the logged call "C.editScript" shows
    // which object received the message.
    SetScript(card, "card");
    ScriptDouble::define("card", {On("editScript")});
    // Opening has already given both objects ids; fixed ones are set here so that the expected
    // long id can be written out.
    button->setId(1003);
    card->setId(1002);
    button->editScript(nullptr);
    ASSERT_EQ(ScriptDouble::calls, std::vector<std::string>{"C.editScript"});
    EXPECT_EQ(ScriptDouble::last_parameters, std::vector<std::string>{"button id 1003 of card id 1002 of stack \"S\""});
    QKStringRef position = Str("12");
    // A position adds a second parameter after the long id; with null, as above, the long id is
    // the only one.
    button->editScript(position);
    QKValueRelease(position);
    EXPECT_EQ(ScriptDouble::last_parameters.size(), 2u);
    EXPECT_EQ(ScriptDouble::last_parameters[1], "12");
}

TEST_F(Objects, DestructorLetsGoOfEverythingThatNamesTheObject) {
    MakeChain();
    TestObject *doomed = new TestObject(kQKObjectTypeButton, "button");
    doomed->setParent(card);
    QKNameRef tick = Name("tick");
    QKdisplay->addMessage(doomed, tick, 1e9, nullptr);
    // A second message for another object, so the count of 1 after the delete shows that only
    // those of the deleted object were cancelled.
    QKdisplay->addMessage(button, tick, 1e9, nullptr);
    QKValueRelease(tick);
    // Appended twice, so a destructor that stopped at the first matching entry would be noticed.
    ASSERT_TRUE(QKScriptListAppend(QKfrontscripts, doomed));
    ASSERT_TRUE(QKScriptListAppend(QKfrontscripts, doomed));
    ASSERT_TRUE(QKScriptListAppend(QKbackscripts, doomed));
    // The object was never opened and still has id 0, so the lookup after the delete asks for id 0
    // as well.
    ASSERT_TRUE(stack->cacheControlId(doomed));
    // The handle outlives the object it refers to, so it can still be asked whether the object
    // exists, and it is released last.
    QKObjectHandle *handle = doomed->getHandle();
    QKerrorobject = doomed;

    delete doomed;
    EXPECT_EQ(QKdisplay->getMessageCount(), 1u) << "its pending messages are cancelled";
    EXPECT_FALSE(handle->exists());
    EXPECT_EQ(QKerrorobject, nullptr);
    // The destructor only marks the entries as removed and leaves them linked, so they can still
    // be read here. TearDown frees them.
    EXPECT_TRUE(QKfrontscripts->removed);
    EXPECT_TRUE(static_cast<QKScriptListEntry *>(QKfrontscripts->next())->removed) << "every entry";
    EXPECT_TRUE(QKbackscripts->removed);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, 0, true), nullptr) << "out of the id cache";
    handle->release();
}

TEST_F(Objects, FontAttributesAreCopiedAndFreed) {
    TestObject o(kQKObjectTypeField, "field");
    QKNameRef font = Name("Courier");
    ASSERT_TRUE(o.setFontAttribute(kQKFontFlagFont, font, 0));
    ASSERT_TRUE(o.setFontAttribute(kQKFontFlagSize, nullptr, 18));
    QKValueRelease(font);
    TestObject copy(o);
    EXPECT_EQ(copy.getFontFlags() & kQKFontFlagsOwn, kQKFontFlagFont | kQKFontFlagSize);
    ASSERT_NE(copy.getFontAttributes(), nullptr);
    // The copy needs a block of its own: both objects are destroyed at the end of the test, and
    // each lets go of its attributes.
    EXPECT_NE(copy.getFontAttributes(), o.getFontAttributes());
    EXPECT_EQ(Text(copy.getFontAttributes()->name), "Courier");
    EXPECT_EQ(copy.getFontAttributes()->size, 18);
}

// Behaviours: a button of stack "S" (found through the stack's id cache) whose own
// behaviour is a second button.
class Behaviours : public ObjectWorld {
protected:
    // The base fixture and the chain come first, as both buttons need the card as parent. Each is
    // then opened, which gives it an id, and cached only after that, because the cache is what
    // finds a behaviour by its id.
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        first = new TestObject(kQKObjectTypeButton, "button", "First");
        second = new TestObject(kQKObjectTypeButton, "button", "Second");
        for (TestObject *b : {first, second}) {
            b->setParent(card);
            b->open();
            ASSERT_TRUE(stack->cacheControlId(b));
        }
    }
    // The buttons go before the base fixture, since an object's destructor still reaches the
    // display, the script lists and the stack's id cache. A test that deletes one itself sets the
    // pointer to null, which makes the delete here do nothing.
    void TearDown() override {
        delete first;
        delete second;
        ObjectWorld::TearDown();
    }
    // The link names the behaviour by id and stack name, not by pointer, so it leads to no object
    // until resolveBehaviour has looked it up.
    void link(QKObject *object, QKObject *behaviour) {
        object->setParentScriptUse(QKParentScriptAcquire(object, behaviour->getId(), stack->getName()));
    }
    TestObject *first = nullptr, *second = nullptr;
};

TEST_F(Behaviours, ABehaviourWithABehaviourGivesAChainOfTwo) {
    link(button, first);
    // Made before the button is resolved, so that resolving it can follow the behaviour's own link
    // and hang a second use behind the first as its super.
    link(first, second);
    EXPECT_TRUE(button->resolveBehaviour());
    QKParentScriptUse *use = button->getParentScriptUse();
    ASSERT_EQ(use->getParentScript()->getObject(), first);
    ASSERT_NE(use->getSuper(), nullptr);
    EXPECT_EQ(use->getSuper()->getParentScript()->getObject(), second);
    EXPECT_EQ(use->getSuper()->getSuper(), nullptr);
    EXPECT_TRUE(first->isBehaviorSource());
    EXPECT_TRUE(second->isBehaviorSource());
}

TEST_F(Behaviours, AChainThatLoopsIsRefused) {
    link(first, second);
    link(second, first);
    EXPECT_FALSE(first->resolveBehaviour());
    // Whatever resolved, no chain comes back to where it started.
    for (QKObject *o : {static_cast<QKObject *>(first), static_cast<QKObject *>(second)}) {
        int steps = 0;
        for (QKParentScriptUse *u = o->getParentScriptUse(); u != nullptr; u = u->getSuper())
            if (u->getParentScript()->getObject() == o || ++steps > 2)
                ADD_FAILURE() << "loop";
    }
}

TEST_F(Behaviours, NotFoundOrItselfIsMarkedUnresolvableAndAccepted) {
    // No control is cached under 4242. Resolving still answers true, and the failed lookup shows
    // only in isBlocked() on the parent script.
    button->setParentScriptUse(QKParentScriptAcquire(button, 4242, stack->getName()));
    EXPECT_TRUE(button->resolveBehaviour());
    EXPECT_TRUE(button->getParentScript()->isBlocked());
    // The id can be found here, but it is the object's own, so it ends like a missing one: blocked
    // and with no object.
    link(first, first);
    EXPECT_TRUE(first->resolveBehaviour());
    EXPECT_TRUE(first->getParentScript()->isBlocked());
    EXPECT_EQ(first->getParentScript()->getObject(), nullptr);
}

TEST_F(Behaviours, DestroyingABehaviourSourceUnregistersIt) {
    link(button, first);
    ASSERT_TRUE(button->resolveBehaviour());
    delete first;
    first = nullptr;
    // The button's parent script survives its source and now answers null, so no pointer to the
    // deleted button remains in it.
    EXPECT_EQ(button->getParentScript()->getObject(), nullptr);
}

TEST_F(Behaviours, FindImageLooksInTheBehavioursStackThenTheObjectsOwn) {
    TestObject image(kQKObjectTypeImage, "image", "icon");
    image.setParent(card);
    image.setId(2001);
    ASSERT_TRUE(stack->cacheControlId(&image));
    EXPECT_EQ(button->findImage(2001, nullptr), &image);
    // The image is named "icon"; finding it as "ICON" shows that names match without regard to
    // case.
    QKNameRef name = Name("ICON");
    EXPECT_EQ(button->resolveImageByName(name), &image);
    QKValueRelease(name);
    EXPECT_EQ(button->resolveImageById(2002), nullptr);
    EXPECT_EQ(button->findImage(1003, nullptr), nullptr) << "a button is no image";
}

} // namespace
