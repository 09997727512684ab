// The stack: its defaults and id counter, copies and their names, delete and paste, the
// message path, visits, owners, its lookups and the utilities' readers.
#include "objects/object_test_support.h"
#include "objects/object_visitor.h"
#include "stacks/stack.h"
#include "stacks/stack_window_recorder.h"
#include "test_control.h"

#include "objects/audio_clip.h"
#include "exec/engine_execution.h"
#include "script/error_list.h"
#include "script/execution_context.h"
#include "script/parent_script.h"
#include "platform/services/engine_record.h"


#include "util/cstring.h"
#include "util/geometry.h"

namespace {

class Stacks : public ObjectWorld {};

// The stack's own id is the counter: nextId raises it from 1001 to 1002, and getId then answers
// 1002. The card is given no id by hand and has the next one, 1003, once it is open.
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

TEST_F(Stacks, TitleIsTheTitleElseTheName) {
    QKStack s;
    s.assignNameFromCString("Installer");
    // Pointers are compared, not texts: the function gives out the string the stack already holds.
    // The same holds for the title below, which setTitle keeps without making a copy.
    EXPECT_EQ(QKStackGetTitleString(&s), QKNameGetString(s.getName()));
    QKStringRef label = Str("Setup");
    s.setTitle(label);
    EXPECT_EQ(QKStackGetTitleString(&s), label);
    s.setTitle(nullptr);
    QKValueRelease(label);
}

// The screen transform: the vertical scroll, the view's transform, the view's origin; the
// rectangle that bounds the mapped corners.
TEST_F(Stacks, TransformForwardsToTheStackView) {
    QKStack s;
    s.getView().transform = QKGfxAffineTransform{2, 0, 0, 2, 0, 0};
    s.getView().view_rect = QKRectangle{10, 0, 100, 100};
    // Scaled by two and then moved by the view's origin: x is 1 * 2 + 10 = 12 and y is 2 * 2 + 0 =
    // 4. The size 3 by 4 becomes 6 by 8.
    QKRectangle r = QKStackTransformRect(&s, QKRectangle{1, 2, 3, 4});
    EXPECT_EQ(r.x, 12);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.width, 6);
    EXPECT_EQ(r.height, 8);
    s.setScroll(5);
    s.getView().transform = QKGfxAffineTransform{1.5f, 0, 0, 1.5f, 0, 0};
    r = s.stackToDeviceRect(QKRectangle{1, 6, 3, 3});
    // x 1.5 .. 6 (+10), y (6 - 5) * 1.5 = 1.5 .. 6: floor the origin, ceil the far edges.
    EXPECT_EQ(r.x, 11);
    EXPECT_EQ(r.y, 1);
    // The far edge 16 less the floored origin 11. The size comes from the rounded edges, so partly
    // covered pixels are counted in.
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 5);
    // The way back goes from window coordinates, so the view's origin of 10 plays no part: 3 / 1.5
    // = 2 for x and 2 + 5 = 7 for y.
    QKPoint p = s.windowToStackPoint(QKPoint{3, 3});
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 7) << "3 / 1.5 back, plus the scroll";
    // A mirroring view covers the pixels on the other side of its axis.
    s.setScroll(0);
    // Here x becomes 50 - x, so the edges 1 and 4 map to 49 and 46. The smaller one is the new
    // left edge, and 46 + 10 = 56.
    s.getView().transform = QKGfxAffineTransform{-1, 0, 0, 1, 50, 0};
    r = s.stackToDeviceRect(QKRectangle{1, 2, 3, 4});
    EXPECT_EQ(r.x, 56);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.height, 4);
}

// getControlById stays within the stack it is asked on, whereas findObjectById and
// findObjectByName go on to the other main stacks. The control sits in a second main stack to show
// the difference.
TEST_F(Stacks, LookupsSearchTheCacheAndTheMainStacks) {
    MakeChain();
    QKStack *other = new QKStack;
    other->assignNameFromCString("Other");
    QKdispatcher->appendStack(other);
    TestControl *far_control = new TestControl(kQKObjectTypeButton, "button", "Far");
    TestControl &far = *far_control;
    far.setParent(other);
    // Set by hand and well above what the counters give out here, so no object of the chain can
    // answer to it.
    far.setId(5000);
    other->appendControl(far_control);
    QKNameRef name = Name("other");
    EXPECT_EQ(stack->findStackByNameOrFile(name), other);
    QKValueRelease(name);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, 5000, true), nullptr) << "not in this stack";
    EXPECT_EQ(stack->findObjectById(kQKObjectTypeButton, 5000), &far) << "but in a main stack";
    EXPECT_EQ(stack->findObjectById(kQKObjectTypeField, 5000), nullptr) << "the type counts";
    EXPECT_EQ(other->getControlById(kQKObjectTypeAnyControl, 5000, true), &far);
    QKNameRef far_name = Name("FAR");
    EXPECT_EQ(stack->findObjectByName(kQKObjectTypeButton, far_name), &far);
    QKValueRelease(far_name);
}

// The second argument of On is the status the handler returns. The card has no handler, so the
// message goes up to the stack, and its 8 comes back unchanged. The dispatcher has nothing above
// it and answers 10, not handled.
TEST_F(Stacks, AStackPassesToItsOwnerAndTheDispatcherEndsTheChain) {
    MakeChain();
    SetScript(stack, "stack");
    ScriptDouble::define("stack", {On("mouseUp", 8)});
    EXPECT_EQ(card->message(QKN_mouseUp, nullptr, true, false, false), 8u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"S.mouseUp"});
    EXPECT_EQ(QKdispatcher->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 10u);
    EXPECT_EQ(Text(QKdispatcher->getName()), "dispatch");
}

// The card belongs to the stack, so while the dynamic path is active the stack passes over its own
// handler and the result is 10. With the path off, the same call runs the handler and gives 1.
TEST_F(Stacks, AFrontScriptStackOwningTheDynamicPathSkipsItsOwnHandlers) {
    MakeChain();
    SetScript(stack, "stack");
    ScriptDouble::define("stack", {On("mouseUp")});
    QKdynamicpath = card;
    QKdynamicpathactive = true;
    EXPECT_EQ(stack->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 10u);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    QKdynamicpathactive = false;
    EXPECT_EQ(stack->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 1u);
    // The pointer is global and would outlast the card it names.
    QKdynamicpath = nullptr;
}

} // namespace

namespace {

class StackObjects : public ObjectWorld {};

TEST_F(StackObjects, ConstructionDefaults) {
    QKStack s;
    EXPECT_EQ(s.getFlags(), 0x01200840u);
    EXPECT_EQ(s.getRect().width, 256);
    EXPECT_EQ(s.getRect().height, 256);
    EXPECT_EQ(s.decorations, 543);
    EXPECT_EQ(s.minWidth, 32);
    EXPECT_EQ(s.maxHeight, 65535);
    EXPECT_EQ(s.appliedBlendLevel, 100);
    EXPECT_EQ(s.getMode(), 0u);
    // newId raises the counter before it answers, since 1001 is the stack's own id.
    EXPECT_EQ(s.newId(), 1002u);
}

// The clock is a plain function pointer, so the fake time has to live outside the function where
// the test can set it.
uint32_t s_fake_seconds = 0;
uint32_t FakeClock() { return s_fake_seconds; }

// The first copy in a second gets the bare time, and the next one in that second starts numbering
// at 2: "Stack 4000", then "Stack 4000.2". A new second starts again without a number.
TEST_F(StackObjects, UnnamedCopiesWithinOneSecondAreNumbered) {
    uint32_t (*saved)() = QKStackCopyClock;
    QKStackCopyClock = FakeClock;
    s_fake_seconds = 4000;
    QKStack source;
    source.setId(1234);
    QKStack first(source), second(source);
    s_fake_seconds = 4001;
    QKStack third(source);
    // The names are fixed when the copies are constructed, so the real clock can be put back
    // before they are checked.
    QKStackCopyClock = saved;
    EXPECT_EQ(Text(first.getName()), "Stack 4000");
    EXPECT_EQ(Text(second.getName()), "Stack 4000.2");
    EXPECT_EQ(Text(third.getName()), "Stack 4001");
    EXPECT_EQ(first.getId(), 1234u) << "the id counter comes over";
}

// The copy starts unscrolled and takes the scrolled part into its height instead: 256 + 10 = 266.
// Cards keep their ids, so references by id within the stack still hold in the copy.
TEST_F(StackObjects, CopyKeepsCardIdsAndGrowsByTheScroll) {
    QKStack source;
    source.assignNameFromCString("Src");
    source.setScroll(10);
    QKCard *c = new QKCard;
    c->setId(1005);
    source.addCard(c);
    QKStack copy(source);
    EXPECT_EQ(Text(copy.getName()), "Src");
    ASSERT_NE(copy.getCurrentCard(), nullptr);
    EXPECT_EQ(copy.getCurrentCard()->getId(), 1005u);
    EXPECT_EQ(copy.getCurrentCard()->getParent(), &copy);
    EXPECT_EQ(copy.getRect().height, 266);
    EXPECT_EQ(copy.getScroll(), 0);
}

// Names are tried in turn: "A" is taken, "Copy of A" is taken, and "Copy (2) of A" is free. The
// dispatcher takes the pasted stack over, which is why the test does not delete it.
TEST_F(StackObjects, PasteNamesAwayFromLoadedStacks) {
    MakeChain(); // "S"
    const char *names[] = {"A", "Copy of A"};
    for (const char *n : names) {
        QKStack *s = new QKStack;
        s->assignNameFromCString(n);
        QKdispatcher->appendStack(s);
    }
    QKStack *pasted = new QKStack;
    pasted->assignNameFromCString("A");
    pasted->paste();
    EXPECT_EQ(Text(pasted->getName()), "Copy (2) of A");
    EXPECT_EQ(pasted->getParent(), stack) << "the first main stack";
    EXPECT_TRUE(QKdispatcher->isMainStack(pasted));
    EXPECT_EQ(pasted->getOpenCount(), 1u) << "opened";
    QKStack *unnamed = new QKStack;
    QKStack *blank = new QKStack;
    // The empty name counts like any other when looking for a clash. Without this stack the pasted
    // one would have no reason to be renamed.
    QKdispatcher->appendStack(blank); // an unnamed stack is loaded: the name "" is taken
    unnamed->paste();
    EXPECT_EQ(Text(unnamed->getName()), "Copy of Unnamed");
}

// Three refusals: a stack that is neither a main stack nor a substack, one with the flag against
// deleting, and the first main stack. The last two must also still be in the dispatcher's ring
// afterwards.
TEST_F(StackObjects, DeleteRefusals) {
    MakeChain();
    QKStack orphan;
    EXPECT_FALSE(orphan.deleteObject());
    EXPECT_NE(executionErrors().find("347"), std::string::npos) << executionErrors();
    QKStack *other = new QKStack;
    QKdispatcher->appendStack(other);
    other->setFlag(true, kQKStackFlagCantDelete);
    EXPECT_FALSE(other->deleteObject());
    EXPECT_TRUE(QKdispatcher->isMainStack(other));
    other->setFlag(false, kQKStackFlagCantDelete);
    EXPECT_FALSE(stack->deleteObject()) << "the first main stack stays";
    EXPECT_TRUE(QKdispatcher->isMainStack(stack));
}

// The roles of home and default stack can't stay with a stack that goes, so both pass to the top
// stack. The message goes to the current card of the stack that is being deleted.
TEST_F(StackObjects, DeletingTheHomeAndDefaultStackMakesTheTopStackBoth) {
    MakeChain();
    QKStack *other = new QKStack;
    other->assignNameFromCString("Other");
    QKCard *c = new QKCard;
    other->addCard(c);
    SetScript(c, "card");
    ScriptDouble::define("card", {On("deleteStack")});
    QKdispatcher->appendStack(other);
    QKhomestack = QKdefaultstack = other;
    QKtopstack = stack;
    EXPECT_TRUE(other->deleteObject());
    EXPECT_FALSE(QKdispatcher->isMainStack(other));
    EXPECT_EQ(QKhomestack, stack);
    EXPECT_EQ(QKdefaultstack, stack);
    // The card has no name, so nothing stands before the dot. "card" is its script text, which the
    // log does not use.
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{".deleteStack"});
    // deleteObject takes the stack out of the ring and leaves the object itself alive, so whoever
    // called it still has to free it.
    delete other;
}

// The ring is first, made, later, and both copies have first as their parent. Once first is gone,
// made heads the ring and takes over its parent, and later is hung below made. Otherwise both
// would point at a freed stack.
TEST_F(StackObjects, DestroyingTheFirstMainStackReparentsTheOthers) {
    QKStack *first = new QKStack;
    QKdispatcher->appendStack(first);
    QKStack *made = first->createCopy();
    QKStack *later = first->createCopy();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(later, nullptr);
    QKStack *sub = new QKStack;
    made->addSubstack(sub);
    ASSERT_EQ(made->getParent(), first);
    ASSERT_EQ(later->getParent(), first);
    // Read before the destruction, since first can't be asked afterwards.
    QKObject *above = first->getParent();
    QKdispatcher->destroyStack(first, true);
    EXPECT_EQ(QKdispatcher->getStacks(), made);
    EXPECT_EQ(made->getParent(), above) << "the new first takes the gone one's parent";
    EXPECT_EQ(later->getParent(), made);
    EXPECT_EQ(sub->getParent(), made) << "a substack keeps its main stack";
    // A main stack can have another main stack as its parent and is still its own main stack. The
    // parent alone does not make it a substack.
    EXPECT_EQ(later->getMainStack(), later);
    // later goes before made, which is its parent by now.
    QKdispatcher->destroyStack(later, true);
    QKdispatcher->destroyStack(made, true);
}

TEST_F(StackObjects, DeletingASubstackLeavesTheRing) {
    MakeChain();
    QKStack *sub = new QKStack;
    stack->addSubstack(sub);
    // Without force the hold is taken because there is a substack. It ends when the last substack
    // leaves.
    stack->holdResources(false);
    EXPECT_TRUE(stack->getFlags2() & kQKStackFlag2ResourcesHeld);
    EXPECT_TRUE(sub->deleteObject());
    EXPECT_EQ(stack->getSubstacks(), nullptr);
    EXPECT_FALSE(stack->getFlags2() & kQKStackFlag2ResourcesHeld) << "released with the last substack";
    delete sub;
}

// A main stack's parent may be the first main stack, but its messages must not run through that
// one's script. So other gets 10 from the dispatcher, while a substack of the first main stack
// does reach the handler and gets 1.
TEST_F(StackObjects, AMainStackSkipsTheFirstMainStackOnItsWayUp) {
    MakeChain();
    SetScript(stack, "first");
    ScriptDouble::define("first", {On("hello")});
    QKStack *other = new QKStack;
    QKdispatcher->appendStack(other);
    other->setParent(stack); // as the stack-file reader links main stacks
    QKNameRef hello = Name("hello");
    EXPECT_EQ(other->handle(kQKHandlerKindMessage, hello, nullptr, other), 10u);
    EXPECT_TRUE(ScriptDouble::calls.empty()) << "the first main stack is skipped";
    QKStack *sub = new QKStack;
    stack->addSubstack(sub);
    EXPECT_EQ(sub->handle(kQKHandlerKindMessage, hello, nullptr, sub), 1u) << "a substack reaches it";
    QKValueRelease(hello);
}

// Notes the order of the visits. With stop_at_stack set it refuses at the stack, to show what a
// refusal leaves out.
struct Seen : QKObjectVisitor {
    std::vector<std::string> order;
    bool stop_at_stack = false;
    bool onStack(QKObject *s) override {
        order.push_back("stack");
        return !stop_at_stack;
    }
    bool onCard(QKObject *c) override {
        order.push_back("card " + Text(c->getName()));
        return true;
    }
};

// The first argument picks the order: 1 visits the stack before its cards and 0 after them.
TEST_F(StackObjects, VisitOrders) {
    QKStack s;
    for (const char *n : {"1", "2"}) {
        QKCard *c = new QKCard;
        c->assignNameFromCString(n);
        s.addCard(c);
    }
    Seen pre, post, stopped;
    EXPECT_TRUE(s.visit(1, 0, pre));
    EXPECT_EQ(pre.order, (std::vector<std::string>{"stack", "card 1", "card 2"}));
    EXPECT_TRUE(s.visit(0, 0, post));
    EXPECT_EQ(post.order, (std::vector<std::string>{"card 1", "card 2", "stack"}));
    stopped.stop_at_stack = true;
    // A refusal at the stack leaves out its cards but is not reported as a failure: visit still
    // gives true.
    EXPECT_TRUE(s.visit(1, 0, stopped));
    EXPECT_EQ(stopped.order, std::vector<std::string>{"stack"});
}

// The data pointer is untyped, so callers must pass a vector of QKStack pointers. The answer is
// true each time, so the walk is not cut short.
bool Collect(QKStack *s, void *data) {
    static_cast<std::vector<QKStack *> *>(data)->push_back(s);
    return true;
}

// Being a substack and being owned are separate relations. The walk over substacks begins with the
// main stack itself, while the walk over owned stacks gives b alone, the one whose owner was set.
TEST_F(StackObjects, OwnersAreWeak) {
    QKStack main;
    QKStack *a = new QKStack, *b = new QKStack;
    main.addSubstack(a);
    main.addSubstack(b);
    std::vector<QKStack *> all, owned;
    EXPECT_TRUE(main.forEachSubstack(Collect, &all));
    EXPECT_EQ(all, (std::vector<QKStack *>{&main, a, b}));
    b->setOwner(&main);
    EXPECT_TRUE(main.forEachOwnedStack(Collect, &owned));
    EXPECT_EQ(owned, std::vector<QKStack *>{b});
    QKStack *gone = new QKStack;
    a->setOwner(gone);
    gone->deleteObject(); // clears its weak handle
    delete gone;
    // The owner went first, so a must answer null and not a pointer to freed memory.
    EXPECT_EQ(a->getOwner(), nullptr);
}

// Case does not count for the name, and the typed form with quotes is accepted. A file name has to
// match as a whole, so "setup.qks" without its folder is not enough. The type is checked too: 45
// fails even with the right name.
TEST_F(StackObjects, MatchesItsNameOrWholeFileName) {
    QKStack s;
    s.assignNameFromCString("Installer");
    QKStringRef file = Str("C:/x/setup.qks");
    s.setFileName(file);
    QKValueRelease(file);
    struct {
        const char *text;
        uint32_t type;
        bool found;
    } cases[] = {{"installer", 41, true}, {"stack \"Installer\"", 41, true}, {"C:/x/setup.qks", 41, true},
                 {"setup.qks", 41, false}, {"Installer", 45, false}};
    for (auto &c : cases) {
        QKNameRef n = Name(c.text);
        EXPECT_EQ(s.matchesName(c.type, n) == &s, c.found) << c.text;
        QKValueRelease(n);
    }
}

TEST_F(StackObjects, ControlListLookupsGoThroughTheCache) {
    QKStack s;
    TestControl *b = new TestControl(kQKObjectTypeButton, "button", "B");
    b->setParent(&s);
    b->setId(s.newId());
    s.appendControl(b);
    EXPECT_EQ(s.findCachedControl(1002), nullptr) << "filled lazily";
    EXPECT_EQ(s.getControlById(kQKObjectTypeAnyControl, 1002, false), b);
    EXPECT_EQ(s.findCachedControl(1002), b);
    // The id is in the cache by now, and the type is still compared. A cached button must not be
    // given out as a field.
    EXPECT_EQ(s.getControlById(kQKObjectTypeField, 1002, false), nullptr);
    // An id change: out of the cache, found again through the list, cached again.
    s.uncacheControlId(b);
    b->setId(2000);
    EXPECT_EQ(s.findCachedControl(1002), nullptr);
    EXPECT_EQ(s.getControlById(kQKObjectTypeButton, 2000, false), b);
    EXPECT_EQ(s.findCachedControl(2000), b);
    s.removeControl(b);
    EXPECT_EQ(s.findCachedControl(2000), nullptr) << "leaving the list leaves the cache";
    EXPECT_EQ(s.getControlById(kQKObjectTypeButton, 2000, false), nullptr);
    s.appendControl(b); // the stack's destructor deletes it
}

} // namespace

namespace {

class StackLife : public ObjectWorld {};

// At these values the view maps one to one: the scales are 1, the transform does not move
// anything, and nothing is allocated for tiles yet.
TEST_F(StackLife, TheViewStartsAtItsDefaults) {
    QKStack s;
    const QKStackView &v = s.getView();
    EXPECT_FALSE(v.fullscreen);
    EXPECT_EQ(v.fullscreen_mode, 1);
    EXPECT_EQ(v.scale_factor, 1.0f);
    EXPECT_EQ(v.device_scale, 1.0f);
    EXPECT_EQ(v.transform.a, 1.0f);
    EXPECT_EQ(v.transform.d, 1.0f);
    EXPECT_EQ(v.transform.tx, 0.0f);
    EXPECT_EQ(v.tile_cache, nullptr);
    EXPECT_EQ(s.getFlags2(), 0u);
    EXPECT_EQ(s.getState(), 0u);
    EXPECT_EQ(s.minHeight, 32);
    EXPECT_EQ(s.maxWidth, 65535);
    EXPECT_EQ(s.getMnemonicCount(), 0);
    EXPECT_EQ(s.getStackFileCount(), 0);
    EXPECT_FALSE(s.hasWindowHandle());
}

// A source with a bit of everything the clone names, and what it must not take.
TEST_F(StackLife, TheCloneCopiesWhatItNamesAndStartsTheRestEmpty) {
    QKStack source;
    source.assignNameFromCString("Src");
    QKStringRef title = Str("Title"), externals = Str("ext.dll"), file = Str("C:/a/src.qk");
    source.setTitle(title);
    source.setExternals(externals);
    source.setFileName(file);
    QKNameRef bar = Name("Menu");
    source.setMenubar(bar);
    // These values differ from the defaults, so a field that was copied can be told from one that
    // was merely constructed. icon, menuScroll and the scroll are set for the opposite reason:
    // they must come back as 0.
    source.minWidth = 40;
    source.maxHeight = 900;
    source.decorations = 7;
    source.windowShape = 1200;
    source.icon = 1300;
    source.menuAnchor = 3;
    source.menuScroll = -4;
    source.menuFlags = 0x3;
    source.isButtonMenu = true;
    source.setScroll(6);
    source.getView().scale_factor = 2.0f;
    source.getView().fullscreen_mode = 4;
    TestControl *b = new TestControl(kQKObjectTypeButton, "button", "B");
    b->setParent(&source);
    b->setId(1010);
    source.appendControl(b);
    QKCard *c = new QKCard;
    c->setId(1011);
    source.addCard(c);
    QKAudioClip *clip = new QKAudioClip;
    source.appendAudioClip(clip);
    QKStringRef files = Str("Lib,lib.qk");
    ASSERT_TRUE(source.setStackFiles(files));
    QKStackLinkAttributes link = {};
    link.color_name = Str("red");
    link.underline_links = 1;
    ASSERT_TRUE(source.setLinkAttributes(&link));
    // The source holds its own reference to the colour name, so this one can go before the copy is
    // made.
    QKValueRelease(link.color_name);
    // Fills the source's cache, so that the copy's null cache further down can't be explained by
    // there having been nothing to take.
    ASSERT_TRUE(source.cacheControlId(b));

    QKStack copy(source);
    EXPECT_EQ(Text(copy.getName()), "Src");
    EXPECT_EQ(copy.getId(), source.getId());
    EXPECT_EQ(Text(copy.getTitle()), "Title");
    EXPECT_EQ(Text(copy.getExternals()), "ext.dll");
    EXPECT_EQ(Text(copy.getMenubar()), "Menu");
    EXPECT_TRUE(QKStringIsEmpty(copy.getFileName())) << "a copy has no file yet";
    EXPECT_EQ(copy.minWidth, 40);
    EXPECT_EQ(copy.maxHeight, 900);
    EXPECT_EQ(copy.decorations, 7);
    EXPECT_EQ(copy.windowShape, 1200u);
    EXPECT_EQ(copy.icon, 0u);
    EXPECT_EQ(copy.menuAnchor, 3);
    EXPECT_EQ(copy.menuScroll, 0);
    EXPECT_EQ(copy.menuFlags, 0x2) << "only 'set from text' comes over";
    EXPECT_TRUE(copy.isButtonMenu);
    EXPECT_EQ(copy.getScroll(), 0);
    EXPECT_EQ(copy.getRect().height, 256 + 6);
    EXPECT_EQ(copy.getView().scale_factor, 2.0f);
    EXPECT_EQ(copy.getView().fullscreen_mode, 4);
    EXPECT_EQ(copy.getIdCache(), nullptr) << "the cache is the source's own";

    TestControl *b2 = static_cast<TestControl *>(copy.getControls());
    ASSERT_NE(b2, nullptr);
    // A new object with the same id, type and place in the tree, and with the copy as its parent.
    // A shared control would be deleted by both stacks.
    EXPECT_NE(b2, b);
    EXPECT_EQ(b2->getId(), 1010u);
    EXPECT_EQ(b2->getParent(), &copy);
    EXPECT_EQ(b2->getType(), kQKObjectTypeButton);
    // Both stacks use the id 1010, and each lookup gives that stack's own button. This lookup is
    // also what first fills the copy's cache.
    EXPECT_EQ(copy.getControlById(kQKObjectTypeButton, 1010, false), b2);
    EXPECT_EQ(source.getControlById(kQKObjectTypeButton, 1010, false), b) << "each stack its own";
    ASSERT_NE(copy.getCurrentCard(), nullptr);
    EXPECT_EQ(copy.getCurrentCard()->getId(), 1011u);
    ASSERT_NE(copy.getAudioClips(), nullptr);
    EXPECT_EQ(copy.getAudioClips()->getId(), clip->getId());
    EXPECT_EQ(copy.getAudioClips()->getParent(), &copy);

    QKStringRef copied_files = nullptr;
    ASSERT_TRUE(copy.getStackFiles(copied_files));
    EXPECT_EQ(Text(copied_files), "Lib,lib.qk");
    EXPECT_TRUE(copy.getFlag(kQKStackFlagStackFiles));
    ASSERT_NE(copy.getLinkAttributes(), nullptr);
    // A record of its own: clearing the links of one stack must not affect the other.
    EXPECT_NE(copy.getLinkAttributes(), source.getLinkAttributes());
    EXPECT_EQ(Text(copy.getLinkAttributes()->color_name), "red");
    EXPECT_EQ(copy.getLinkAttributes()->hilite_color_name, nullptr) << "a missing name stays missing";
    // Names and strings are different types, so they are cast to the common value type to be
    // released in one loop.
    for (QKValueRef v : {QKValueRef(title), QKValueRef(externals), QKValueRef(file), QKValueRef(bar),
                         QKValueRef(files), QKValueRef(copied_files)})
        QKValueRelease(v);
}

// The applied level is set by hand to 40 while the stored one stays at 100, so the result shows
// which of the two was read.
TEST_F(StackLife, TheBlendLevelOfACopyIsTheSourcesStoredOne) {
    QKStack source;
    source.appliedBlendLevel = 40;
    QKStack copy(source);
    EXPECT_EQ(copy.appliedBlendLevel, source.getBlendLevel());
    EXPECT_EQ(copy.appliedBlendLevel, 100) << "the stored level, not the applied one";
}

// The copy is centred on the default stack and then moved by 32 both ways: x is 100 + (400 - 200)
// / 2 + 32 = 232 and y is 100 + (300 - 100) / 2 + 32 = 232. It has the name and script of its
// source, so it answers newStack as "T".
TEST_F(StackLife, ACreatedCopyJoinsTheMainStacksCentredAndOffset) {
    MakeChain();
    // Calls the base class's setRect by name, which puts the rectangle in place without going
    // through the stack's own handling of a resize.
    stack->QKObject::setRect(QKRectangle{100, 100, 400, 300});
    QKdefaultstack = stack;
    QKStack source;
    source.assignNameFromCString("T");
    source.QKObject::setRect(QKRectangle{0, 0, 200, 100});
    SetScript(&source, "copy");
    ScriptDouble::define("copy", {On("newStack")});
    QKStack *copy = source.createCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(QKdispatcher->isMainStack(copy));
    EXPECT_EQ(copy->getParent(), stack);
    EXPECT_EQ(copy->getRect().x, 100 + 100 + 32);
    EXPECT_EQ(copy->getRect().y, 100 + 100 + 32);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"T.newStack"});
}

// Pasting centres without the extra 32: (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150. The
// position it had before, 5 by 5, is not used.
TEST_F(StackLife, PasteCentresOnTheDefaultStack) {
    MakeChain();
    stack->QKObject::setRect(QKRectangle{0, 0, 600, 400});
    QKdefaultstack = stack;
    QKStack *pasted = new QKStack;
    pasted->assignNameFromCString("Fresh");
    pasted->QKObject::setRect(QKRectangle{5, 5, 200, 100});
    pasted->paste();
    EXPECT_EQ(Text(pasted->getName()), "Fresh") << "no stack of the name: kept";
    EXPECT_EQ(pasted->getRect().x, 200);
    EXPECT_EQ(pasted->getRect().y, 150);
}

TEST_F(StackLife, DeleteIsRefusedWhileItsOwnHandlerRuns) {
    MakeChain();
    QKStack *other = new QKStack;
    QKdispatcher->appendStack(other);
    // Starts as true so that the test also fails if the handler never runs.
    bool deleted = true;
    DoubleHandler self = On("goAway");
    // The body runs while the stack's handler is on the execution path, which is the one moment
    // when deleting the stack would pull the script from under the running code.
    self.body = [&](QKExecutionContext &, QKParameter *) {
        deleted = other->deleteObject();
        return uint32_t(kQKExecutionStatusNormal);
    };
    SetScript(other, "self");
    ScriptDouble::define("self", {self});
    QKNameRef go = Name("goAway");
    other->message(go, nullptr, true, false, false);
    QKValueRelease(go);
    EXPECT_FALSE(deleted);
    EXPECT_NE(executionErrors().find("347"), std::string::npos);
    EXPECT_TRUE(QKdispatcher->isMainStack(other)) << "nothing changed";
}

// The window is made on demand, at the first message that is not startUp, and just for a stack
// with externals. The three messages take these conditions one at a time.
TEST_F(StackLife, ExternalsGetAWindowBeforeTheirMessages) {
    stack_window_test::StackWindowRecorder recorder;
    MakeChain();
    QKStack *other = new QKStack;
    QKdispatcher->appendStack(other);
    QKNameRef hello = Name("hello");
    other->handle(kQKHandlerKindMessage, hello, nullptr, nullptr);
    EXPECT_FALSE(other->hasWindowHandle()) << "no externals, no window";
    QKStringRef externals = Str("plugin.dll");
    other->setExternals(externals);
    QKValueRelease(externals);
    other->handle(kQKHandlerKindMessage, QKN_startUp, nullptr, nullptr);
    EXPECT_FALSE(other->hasWindowHandle()) << "not for startUp";
    other->handle(kQKHandlerKindMessage, hello, nullptr, nullptr);
    ASSERT_TRUE(other->hasWindowHandle());
    QKRectangle rect = {0, 0, 0, 0};
    other->getWindowRect(rect);
    EXPECT_EQ(rect.width, 256);
    QKValueRelease(hello);
    // Must come before the recorder goes out of scope, since the window was made through it.
    other->destroyWindow();
}

// other passes over the first main stack and goes on to that one's parent, which is null here. The
// error has to be recorded without relying on anything further up the path.
TEST_F(StackLife, AnErrorIsRecordedEvenWhenTheFirstMainStackHasNoParent) {
    MakeChain();
    stack->setParent(nullptr);
    QKStack *other = new QKStack;
    other->setParent(stack);
    QKdispatcher->appendStack(other);
    SetScript(other, "fails");
    ScriptDouble::define("fails", {On("boom", kQKExecutionStatusError)});
    QKNameRef boom = Name("boom");
    EXPECT_EQ(other->handle(kQKHandlerKindMessage, boom, nullptr, other), uint32_t(kQKExecutionStatusError));
    EXPECT_EQ(QKerrorobject, other);
    // A global that would still name this stack in the next test.
    QKerrorobject = nullptr;
    QKValueRelease(boom);
    // Hangs the chain below the dispatcher again before the fixture takes it down.
    stack->setParent(QKdispatcher);
}

// Holding does the work of an open but gives the open count back, so a held stack still counts as
// closed. With one real open on top, the release leaves the count at 1.
TEST_F(StackLife, TheResourceHoldKeepsTheOpenCount) {
    QKStack main;
    EXPECT_EQ(main.getOpenCount(), 0u);
    main.holdResources(false);
    EXPECT_EQ(main.getFlags2() & kQKStackFlag2ResourcesHeld, 0u) << "no substacks, no force";
    main.holdResources(true);
    EXPECT_NE(main.getFlags2() & kQKStackFlag2ResourcesHeld, 0u);
    EXPECT_EQ(main.getOpenCount(), 0u) << "open work done, count given back";
    main.open();
    main.releaseResources(false);
    EXPECT_EQ(main.getOpenCount(), 1u) << "a release leaves the stack's own open";
    main.close();
}

// Takes itself out of the stack's table while the stack is walking it, as a button that lets go of
// its menu does.
struct HookedButton : TestControl {
    HookedButton(std::vector<std::string> &log, const char *name)
        : TestControl(kQKObjectTypeButton, "button", name), log(log) {}
    void listHook(void *argument) override {
        log.push_back(Text(getName()));
        static_cast<QKStack *>(argument)->removeMenuButton(this);
    }
    std::vector<std::string> &log;
};

// The walk goes from the last entry to the first. When second removes itself, the index of first
// does not move, so no button is skipped or told twice.
TEST_F(StackLife, TheEndTellsMenuButtonsFromTheLastAndLeavesNoRoleBehind) {
    std::vector<std::string> log;
    HookedButton first(log, "first"), second(log, "second");
    QKStack *menu = new QKStack;
    ASSERT_TRUE(menu->addMenuButton(&first));
    ASSERT_TRUE(menu->addMenuButton(&second));
    EXPECT_EQ(menu->getMenuButtonCount(), 2);
    // The stack has every one of these roles, including that of the top stack the others would
    // fall back to. With nothing left to take over, they must become null.
    QKhomestack = QKdefaultstack = QKtopstack = QKmousestack = menu;
    delete menu;
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(QKhomestack, nullptr) << "the top stack was the same stack";
    EXPECT_EQ(QKdefaultstack, nullptr);
    EXPECT_EQ(QKtopstack, nullptr);
    EXPECT_EQ(QKmousestack, nullptr);
}

// sub has no file name, so the answer is that of its main stack. Without a default stack there is
// no file, and the answer is null.
TEST_F(StackLife, TheDefaultStackFileIsItsOwnElseItsMainStacks) {
    MakeChain();
    QKStringRef path = Str("C:/apps/setup.qk");
    stack->setFileName(path);
    QKValueRelease(path);
    QKStack *sub = new QKStack;
    stack->addSubstack(sub);
    QKdefaultstack = sub;
    EXPECT_EQ(Text(QKStackGetDefaultStackFile()), "C:/apps/setup.qk");
    QKdefaultstack = nullptr;
    EXPECT_EQ(QKStackGetDefaultStackFile(), nullptr);
    EXPECT_EQ(QKplatformengine.default_stack_file, QKStackGetDefaultStackFile) << "installed for the platform";
}

} // namespace

namespace {

class StackNames : public ObjectWorld {};

// A number picks one of the asker's substacks, counting from 1: "2" is Two, while "0" and "3" lie
// outside the two there are. Names and whole file names also reach siblings by way of the main
// stack.
TEST_F(StackNames, AStackFindsItselfItsSubstacksAndItsSiblings) {
    MakeChain(); // main stack "S"
    const char *names[] = {"One", "Two"};
    QKStack *subs[2];
    for (int i = 0; i < 2; i++) {
        subs[i] = new QKStack;
        subs[i]->assignNameFromCString(names[i]);
        stack->addSubstack(subs[i]);
    }
    QKStringRef file = Str("C:/apps/two.qk");
    subs[1]->setFileName(file);
    QKValueRelease(file);
    struct {
        QKStack *from;
        const char *name;
        QKStack *found;
    } cases[] = {
        {stack, "s", stack},
        {stack, "stack \"two\"", subs[1]},
        {stack, "2", subs[1]},
        {stack, "0", nullptr},
        {stack, "3", nullptr},
        {subs[0], "Two", subs[1]},             // a sibling, through the main stack
        {subs[0], "C:/apps/two.qk", subs[1]}, // its whole file name
        {subs[0], "1", nullptr},               // a number counts the asker's own substacks
        {subs[0], "S", nullptr},               // the main stack itself is the dispatcher's to find
    };
    for (auto &c : cases) {
        QKNameRef n = Name(c.name);
        EXPECT_EQ(c.from->findStackByName(n), c.found) << Text(c.from->getName()) << " asked for " << c.name;
        QKValueRelease(n);
    }
}

// The name matches without regard to case, and the typed form works when any control is asked for.
// A fitting name does not help when the type is wrong.
TEST_F(StackNames, ControlsAnswerToTheirNameOrTypedName) {
    QKStack s;
    TestControl *b = new TestControl(kQKObjectTypeButton, "button", "Go");
    b->setParent(&s);
    b->setId(s.newId());
    s.appendControl(b);
    struct {
        uint32_t type;
        const char *name;
        bool found;
    } cases[] = {{kQKObjectTypeButton, "go", true},
                 {kQKObjectTypeAnyControl, "button \"Go\"", true},
                 {kQKObjectTypeField, "Go", false},
                 {kQKObjectTypeButton, "Stop", false}};
    for (auto &c : cases) {
        QKNameRef n = Name(c.name);
        EXPECT_EQ(s.getControlByName(c.type, n) == b, c.found) << c.name;
        QKValueRelease(n);
    }
}

} // namespace

namespace {

class StackGroups : public ObjectWorld {};

// A group double holding one child: it looks into its child only when asked to.
class HoldingGroup : public TestControl {
public:
    // The child is borrowed and is not in a ring of the group. It belongs to the test and must
    // outlive the lookups.
    explicit HoldingGroup(QKControl *child) : TestControl(kQKObjectTypeGroup, "group"), m_child(child) {}
    // Tries the group itself first and then the child. The stack calls this just for lookups that
    // may go into groups.
    QKControl *findControlById(uint32_t type, uint32_t id) override {
        QKControl *self = findById(type, id, false);
        return self != nullptr ? self : m_child->findById(type, id, false);
    }

private:
    QKControl *m_child;
};

// The order of the lookups matters. Without groups, 1500 gives null while the cache is empty. The
// deep lookup then finds and caches the child, and after that even the shallow one gives it.
TEST_F(StackGroups, AGroupedButtonIsFoundIntoGroupsAndThenFromTheCache) {
    QKStack s;
    TestControl child(kQKObjectTypeButton, "button", "Inner");
    child.setId(1500);
    child.setParent(&s);
    HoldingGroup *group = new HoldingGroup(&child);
    group->setParent(&s);
    group->setId(1400);
    s.appendControl(group);
    EXPECT_EQ(s.getControlById(kQKObjectTypeButton, 1500, false), nullptr) << "not into groups";
    EXPECT_EQ(s.getControlById(kQKObjectTypeGroup, 1400, false), group);
    EXPECT_EQ(s.getControlById(kQKObjectTypeButton, 1500, true), &child);
    EXPECT_EQ(s.getControlById(kQKObjectTypeButton, 1500, false), &child) << "the cache holds it now";
    EXPECT_EQ(s.getControlById(kQKObjectTypeField, 1500, true), nullptr) << "the type still counts";
    s.uncacheControlId(&child); // it goes before the stack
}

} // namespace

namespace {

// Builds small families of stacks. What the helpers make belongs to its main stack or to the
// dispatcher, and a test deletes it just after deleteObject has taken it out.
class StackFamilies : public ObjectWorld {
protected:
    QKStack *substack(QKStack *main, const char *name) {
        QKStack *sub = new QKStack;
        sub->assignNameFromCString(name);
        main->addSubstack(sub);
        return sub;
    }
    // Goes to the end of the dispatcher's ring, so the chain's "S" stays the first main stack.
    QKStack *mainStack(const char *name) {
        QKStack *other = new QKStack;
        other->assignNameFromCString(name);
        QKdispatcher->appendStack(other);
        return other;
    }
};

// The stack's own family first (itself, its main stack's substacks, by name or number),
// then every main stack's family and file name through the dispatcher.
TEST_F(StackFamilies, FindingByNameOrFileSearchesTheFamilyThenEveryFamily) {
    MakeChain(); // main stack "S"
    QKStack *dialog = substack(stack, "Answer Dialog");
    QKStack *tools = substack(stack, "Tools");
    QKStack *other = mainStack("Other");
    QKStack *far = substack(other, "Far");
    QKStack *twin = substack(other, "Tools"); // the asker's family wins
    QKStringRef path = Str("C:/apps/other.qk");
    other->setFileName(path);
    QKValueRelease(path);
    // Two families each have a "Tools", and the asker's own wins: tools gets itself and twin gets
    // itself. "Far" and "S" are found across families, through the dispatcher.
    struct {
        QKStack *from;
        const char *name;
        QKStack *found;
    } cases[] = {
        {stack, "Answer Dialog", dialog},
        {tools, "answer dialog", dialog},
        {tools, "Tools", tools},
        {stack, "2", tools},
        {twin, "Tools", twin},
        {dialog, "Far", far},
        {far, "S", stack},
        {stack, "C:/apps/other.qk", other},
        {stack, "Nowhere", nullptr},
    };
    for (auto &c : cases) {
        QKNameRef n = Name(c.name);
        EXPECT_EQ(c.from->findStackByNameOrFile(n), c.found) << Text(c.from->getName()) << " asked for " << c.name;
        QKValueRelease(n);
    }
}

TEST_F(StackFamilies, ABehaviourInASubstackIsFoundFromTheMainStacksObjects) {
    MakeChain();
    QKStack *library = substack(stack, "Behaviours");
    TestControl *source = new TestControl(kQKObjectTypeButton, "button", "Shared");
    source->setParent(library);
    source->setId(library->newId());
    library->appendControl(source);
    // The use records an id and a stack name, not a pointer to the source. Resolving has to find
    // the stack "Behaviours" by name first and then the control in it.
    button->setParentScriptUse(QKParentScriptAcquire(button, source->getId(), library->getName()));
    ASSERT_TRUE(button->resolveBehaviour());
    // A use whose source can't be found would be blocked. Here both steps succeed, starting from a
    // button in the main stack.
    EXPECT_FALSE(button->getParentScript()->isBlocked());
    EXPECT_EQ(button->getParentScript()->getObject(), source);
}

// "start using" by name looks from the default stack: a substack of its main stack is found
// and hears the messages of every path; a name no stack answers to is 568.
TEST_F(StackFamilies, StartUsingFindsASubstackByName) {
    MakeChain();
    QKStack *library = substack(stack, "Library");
    SetScript(library, "library");
    ScriptDouble::define("library", {On("libraryStack"), On("hello")});
    QKStack *other = mainStack("Other");
    QKCard *far = new QKCard;
    // This card is in another family, so nothing on its own path leads to Library. It can hear
    // hello just because the library is in use.
    other->addCard(far);
    QKdefaultstack = stack;
    QKExecutionContext ctx(card);
    QKStringRef name = Str("Library");
    QKEngineExecStartUsingStackByName(ctx, name);
    QKValueRelease(name);
    EXPECT_FALSE(QKExecutionStatusIsFailure(ctx.status)) << executionErrors();
    ASSERT_TRUE(QKdispatcher->getStacksInUse().contains(library));
    QKNameRef hello = Name("hello");
    far->message(hello, nullptr, true, false, false);
    QKValueRelease(hello);
    // libraryStack is sent when the use begins, and hello arrives afterwards from the other
    // stack's card.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"Library.libraryStack", "Library.hello"}));
    QKStringRef nowhere = Str("Nowhere");
    QKEngineExecStartUsingStackByName(ctx, nowhere);
    QKValueRelease(nowhere);
    EXPECT_EQ(executionErrors().substr(0, 4), "568,") << executionErrors();
    // Ends the use while the library still exists, before the fixture takes the stacks down.
    QKdispatcher->removeStackInUse(library);
}

// Under the sanitizers a library left in the stacks in use is a use after free here.
TEST_F(StackFamilies, ADeletedLibraryStackLeavesTheMessagePath) {
    MakeChain();
    QKStack *library = mainStack("Library");
    SetScript(library, "library");
    ScriptDouble::define("library", {On("hello")});
    ASSERT_TRUE(QKdispatcher->addStackInUse(library));
    QKNameRef hello = Name("hello");
    card->message(hello, nullptr, true, false, false);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"Library.hello"});
    // This is the step that takes the library out of the stacks in use. The delete after it just
    // frees the object.
    ASSERT_TRUE(library->deleteObject());
    delete library;
    EXPECT_EQ(QKdispatcher->getStacksInUse().count, 0u);
    // Drops the first delivery from the log, so that an empty log speaks for the second message
    // alone.
    ScriptDouble::calls.clear();
    EXPECT_EQ(card->message(hello, nullptr, true, false, false), kQKExecutionStatusNotHandled);
    EXPECT_TRUE(ScriptDouble::calls.empty());
    QKValueRelease(hello);
}

// A main stack read after the first has the first as its parent; deleting it takes it out
// of the main stacks and leaves the first's substacks and held resources alone.
TEST_F(StackFamilies, DeletingASecondMainStackLeavesTheFirstMainStackAlone) {
    MakeChain();
    // Forced, because the first main stack has no substacks and would not take the hold otherwise.
    stack->holdResources(true);
    QKStack *other = mainStack("Other");
    other->setParent(stack); // as the reader and paste link it
    ASSERT_TRUE(other->deleteObject());
    EXPECT_FALSE(QKdispatcher->isMainStack(other));
    EXPECT_TRUE(QKdispatcher->isMainStack(stack));
    EXPECT_NE(stack->getFlags2() & kQKStackFlag2ResourcesHeld, 0u) << "the first main stack keeps its hold";
    delete other;
    // A substack releases only its own main stack's hold, with its last substack.
    QKStack *third = mainStack("Third");
    QKStack *sub = substack(third, "Sub");
    // No force is needed here: Third has a substack. Its hold ends with that substack, and the
    // hold of the first main stack must outlast it.
    third->holdResources(false);
    ASSERT_TRUE(sub->deleteObject());
    EXPECT_EQ(third->getSubstacks(), nullptr);
    EXPECT_EQ(third->getFlags2() & kQKStackFlag2ResourcesHeld, 0u);
    EXPECT_NE(stack->getFlags2() & kQKStackFlag2ResourcesHeld, 0u);
    delete sub;
    // The forced hold does not end by itself, so it is given back by force before the fixture
    // ends.
    stack->releaseResources(true);
}

} // namespace
