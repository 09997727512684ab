// The stack: its defaults and id counter, copies and their names, delete and paste, the
// message path, visits, owners, its lookups and the utilities' readers.
#include "objects/object_test_support.h"
#include "objects/object_visitor.h"
#include "stacks/stack.h"
#include "test_control.h"


#include "util/cstring.h"
#include "util/geometry.h"

namespace {

class Stacks : public ObjectWorld {};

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

TEST_F(Stacks, TitleIsTheTitleElseTheName) {
    QKStack s;
    s.assignNameFromCString("Installer");
    EXPECT_EQ(QKStackGetTitleString(&s), QKNameGetString(s.getName()));
    QKStringRef label = Str("Setup");
    s.setTitle(label);
    EXPECT_EQ(QKStackGetTitleString(&s), label);
    s.setTitle(nullptr);
    QKValueRelease(label);
}

TEST_F(Stacks, TransformForwardsToTheStack) {
    QKStack s;
    s.scale = 2;
    s.deviceOffsetX = 10;
    QKRectangle r = QKStackTransformRect(&s, QKRectangle{1, 2, 3, 4});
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
    TestControl *far_control = new TestControl(kQKObjectTypeButton, "button", "Far");
    TestControl &far = *far_control;
    far.setParent(other);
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

TEST_F(Stacks, AStackPassesToItsOwnerAndTheDispatcherEndsTheChain) {
    MakeChain();
    SetScript(stack, "stack");
    ScriptDouble::define("stack", {On("mouseUp", 8)});
    EXPECT_EQ(card->message(QKN_mouseUp, nullptr, true, false, false), 8u);
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{"S.mouseUp"});
    EXPECT_EQ(QKdispatcher->handle(kQKHandlerKindMessage, QKN_mouseUp, nullptr, nullptr), 10u);
    EXPECT_EQ(Text(QKdispatcher->getName()), "dispatch");
}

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
    EXPECT_EQ(s.newId(), 1002u);
}

uint32_t s_fake_seconds = 0;
uint32_t FakeClock() { return s_fake_seconds; }

TEST_F(StackObjects, UnnamedCopiesWithinOneSecondAreNumbered) {
    uint32_t (*saved)() = QKStackCopyClock;
    QKStackCopyClock = FakeClock;
    s_fake_seconds = 4000;
    QKStack source;
    source.setId(1234);
    QKStack first(source), second(source);
    s_fake_seconds = 4001;
    QKStack third(source);
    QKStackCopyClock = saved;
    EXPECT_EQ(Text(first.getName()), "Stack 4000");
    EXPECT_EQ(Text(second.getName()), "Stack 4000.2");
    EXPECT_EQ(Text(third.getName()), "Stack 4001");
    EXPECT_EQ(first.getId(), 1234u) << "the id counter comes over";
}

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
    EXPECT_EQ(pasted->getParent(), QKdispatcher);
    QKStack *unnamed = new QKStack;
    QKStack *blank = new QKStack;
    QKdispatcher->appendStack(blank); // an unnamed stack is loaded: the name "" is taken
    unnamed->paste();
    EXPECT_EQ(Text(unnamed->getName()), "Copy of Unnamed");
}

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
    EXPECT_EQ(ScriptDouble::calls, std::vector<std::string>{".deleteStack"});
    delete other;
}

TEST_F(StackObjects, DeletingASubstackLeavesTheRing) {
    MakeChain();
    QKStack *sub = new QKStack;
    stack->addSubstack(sub);
    stack->holdResources(false);
    EXPECT_TRUE(stack->getFlags2() & kQKStackFlag2ResourcesHeld);
    EXPECT_TRUE(sub->deleteObject());
    EXPECT_EQ(stack->getSubstacks(), nullptr);
    EXPECT_FALSE(stack->getFlags2() & kQKStackFlag2ResourcesHeld) << "released with the last substack";
    delete sub;
}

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
    EXPECT_TRUE(s.visit(1, 0, stopped));
    EXPECT_EQ(stopped.order, std::vector<std::string>{"stack"});
}

bool Collect(QKStack *s, void *data) {
    static_cast<std::vector<QKStack *> *>(data)->push_back(s);
    return true;
}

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
    EXPECT_EQ(a->getOwner(), nullptr);
}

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
