// The group: construction, copies with and without ids, the content rectangle and the
// bounds, moving and resizing, scrolling and its clamping, the embedded scrollbars'
// geometry, children and their open counts, lookups and counting, the tracked messages to
// nested groups (with a handler that deletes one), forgetting a child and delete.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "controls/scrollbar.h"
#include "objects/deletion_pool.h"
#include "script/error_list.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <string>
#include <vector>

namespace {

// Makes a handler that runs body and answers its status, dropping the context and parameters. body
// is copied into the handler, but the tests' lambdas capture their locals by reference, so such a
// handler must not run after its test has ended.
DoubleHandler Runs(const std::string &name, std::function<uint32_t()> body) {
    DoubleHandler h = On(name);
    h.body = [body](QKExecutionContext &, QKParameter *) { return body(); };
    return h;
}

// Takes plain ints, so that negative positions and sizes can be written without casts.
bool Same(const QKRectangle &r, int x, int y, int w, int h) {
    return r.x == x && r.y == y && r.width == w && r.height == h;
}

// Same answers only true or false, so the checks add this text to show the rectangle found.
std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height);
}

// Puts an empty group g, named "G", on the card; g is already open there, as later tests rely on.
// Each test adds children with child() and then works on g directly.
class Groups : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKdefaultstack = stack;
        g = new QKGroup;
        g->assignNameFromCString("G");
        g->setId(stack->newId());
        stack->appendControl(g);
        card->addControl(g);
    }
    // Setting the rectangle before appending matters: the group lays out its bounds when the child
    // arrives and sees it in place.
    TestControl *child(QKGroup *group, const char *name, QKRectangle rect, uint32_t type = kQKObjectTypeButton) {
        TestControl *c = new TestControl(type, type == kQKObjectTypeImage ? "image" : "button", name);
        c->setId(stack->newId());
        c->setRect(rect);
        group->appendChild(c);
        return c;
    }
    QKGroup *g = nullptr;
};

TEST_F(Groups, ANewGroupHasTheDefaults) {
    QKGroup n;
    EXPECT_EQ(n.getType(), kQKObjectTypeGroup);
    EXPECT_STREQ(n.getTypeString(), "group");
    EXPECT_FALSE(n.getFlag(kQKObjectFlagShowBorder));
    EXPECT_FALSE(n.getFlag(kQKObjectFlagOpaque));
    EXPECT_TRUE(n.getFlag(kQKObjectFlagTraversalOn | kQKGroupFlagRadioBehavior | kQKGroupFlagNotBackground));
    EXPECT_EQ(n.getScrollbarWidth(), 20);
    EXPECT_EQ(n.getLayerSlot(), kQKGroupNoLayer);
    // Four margins of 4 add up to 16.
    EXPECT_EQ(n.leftMargin + n.rightMargin + n.topMargin + n.bottomMargin, 16);
    EXPECT_EQ(Text(n.getLabel()), "");
    EXPECT_EQ(n.getHScrollbar(), nullptr);
}

TEST_F(Groups, WithoutVisibleChildrenTheGroupShrinksToItsMargins) {
    g->setRect({10, 20, 100, 100});
    TestControl *hidden = new TestControl(kQKObjectTypeButton, "button", "H");
    hidden->setRect({50, 50, 30, 30});
    hidden->setFlag(false, kQKObjectFlagVisible);
    // Hands over the hidden control as the whole child list, after which the test calls the layout
    // steps one by one.
    g->setChildren(hidden);
    g->computeContentRect();
    // With nothing visible, the content is an empty rectangle at the group's corner moved in by
    // the margins: 10 + 4, 20 + 4.
    EXPECT_TRUE(Same(g->getContentRect(), 14, 24, 0, 0)) << Show(g->getContentRect());
    g->computeBounds(false);
    // Nothing but two margins of 4 is left each way, and the top left corner stays.
    EXPECT_TRUE(Same(g->getRect(), 10, 20, 8, 8)) << Show(g->getRect());
    g->setFlag(true, kQKObjectFlagShowBorder);
    g->setBorderWidth(2);
    g->computeBounds(false);
    // The border of 2 goes around that: the corner moves from 10,20 to 8,18 and the size grows
    // from 8 to 12.
    EXPECT_TRUE(Same(g->getRect(), 8, 18, 12, 12)) << "plus the border: " << Show(g->getRect());
    // A group that keeps its rectangle does not shrink.
    g->setFlag(true, kQKControlFlagLockLocation);
    // Storing the rectangle through the base skips the group's own setRect, so computeBounds alone
    // could change it.
    QKObject &base = *g;
    base.QKObject::setRect({0, 0, 100, 100});
    g->computeBounds(false);
    EXPECT_TRUE(Same(g->getRect(), 0, 0, 100, 100));
}

TEST_F(Groups, TheGroupFollowsItsVisibleChildren) {
    child(g, "A", {10, 10, 20, 20});
    child(g, "B", {50, 40, 10, 10});
    // The children together cover 10 to 60 across and 10 to 50 down. A margin of 4 on each side
    // makes that 58 by 48 at 6,6.
    EXPECT_TRUE(Same(g->getRect(), 6, 6, 58, 48)) << Show(g->getRect());
    g->setScrollbars(true, false);
    g->computeBounds(false);
    // The horizontal bar adds its default width of 20 to the height, 48 + 20, and leaves the rest
    // alone.
    EXPECT_TRUE(Same(g->getRect(), 6, 6, 58, 68)) << "room for the scrollbar: " << Show(g->getRect());
}

TEST_F(Groups, BothScrollbarsShareOnePixelBeforeTheCorner) {
    g->setFlag(true, kQKControlFlagLockLocation);
    child(g, "A", {0, 0, 50, 50});
    g->setRect({0, 0, 200, 100});
    g->setScrollbarWidth(16);
    g->setScrollbars(true, false);
    // Alone, the bar takes the full width and the bottom 16 rows: 100 - 16 = 84.
    EXPECT_TRUE(Same(g->getHScrollbar()->getRect(), 0, 84, 200, 16)) << Show(g->getHScrollbar()->getRect());
    g->setScrollbars(true, true);
    // With both bars, each gives up the other's 16 pixels but one: 200 - 16 + 1 = 185 across here,
    // 100 - 16 + 1 = 85 down for the vertical bar.
    EXPECT_TRUE(Same(g->getHScrollbar()->getRect(), 0, 84, 185, 16)) << Show(g->getHScrollbar()->getRect());
    EXPECT_TRUE(Same(g->getVScrollbar()->getRect(), 184, 0, 16, 85)) << Show(g->getVScrollbar()->getRect());
    // The view is what neither bar covers, 200 - 16 by 100 - 16, without the shared pixel.
    EXPECT_TRUE(Same(g->getViewRect(), 0, 0, 184, 84));
    EXPECT_TRUE(g->getHScrollbar()->isEmbedded());
    EXPECT_EQ(g->getHScrollbar()->getParent(), g);
    g->setScrollbars(false, false);
    EXPECT_EQ(g->getVScrollbar(), nullptr);
    EXPECT_FALSE(g->getFlag(kQKGroupFlagVScrollbar));
}

TEST_F(Groups, HScrollIsClampedToTheContent) {
    g->setFlag(true, kQKControlFlagLockLocation);
    TestControl *a = child(g, "A", {0, 0, 300, 50});
    g->setRect({0, 0, 100, 100});
    g->setScrollbars(true, false);
    g->computeBounds(false);
    // Scrolling ends when the content's far edge meets the view's, so the largest offset is the
    // difference of their widths.
    int32_t limit = g->getContentRect().width - g->getViewRect().width;
    struct Case {
        int32_t delta, expected;
    } cases[] = {{1000, limit}, {-5000, 0}, {50, 50}};
    // The cases build on one another. The first runs into the upper limit, the second from there
    // into 0, and the third ends at 50, the start for the 5050 below.
    for (const Case &c : cases) {
        int32_t before = g->getHScroll();
        int16_t x = a->getRect().x;
        EXPECT_TRUE(g->hScroll(c.delta, false));
        EXPECT_EQ(g->getHScroll(), c.expected) << c.delta;
        // Children move against the scroll by the clamped change and not by the delta asked for.
        // Going from 0 to 50 takes x down by 50.
        EXPECT_EQ(a->getRect().x, x - (c.expected - before)) << "the children move by what was scrolled";
    }
    // Without a scrollbar an unbounded group keeps any offset.
    g->setScrollbars(false, false);
    g->setFlag(true, kQKGroupFlagUnboundedHScroll);
    g->hScroll(5000, false);
    EXPECT_EQ(g->getHScroll(), 5050);
    g->setFlag(false, kQKGroupFlagUnboundedHScroll);
    // Vertically the group is still bounded: 50 plus the margins fits into 100, so the only offset
    // allowed is 0.
    g->vScroll(30, false);
    EXPECT_EQ(g->getVScroll(), 0) << "the content is not taller than the view";
}

TEST_F(Groups, TheScrollbarsShowTheContentAndScrollWhereTheirThumbsAre) {
    g->setFlag(true, kQKControlFlagLockLocation);
    g->setRect({0, 0, 100, 100});
    TestControl *a = child(g, "A", {0, 0, 300, 50});
    g->setScrollbars(true, false);
    QKScrollbar *bar = g->getHScrollbar();
    // The view is 100 wide; the content starts 4 to its left (the margin) and is 308 wide.
    EXPECT_EQ(g->getHScroll(), 4);
    EXPECT_EQ(bar->getThumbPosition(), 4);
    EXPECT_EQ(bar->getThumbSize(), 100);
    EXPECT_EQ(bar->getLineIncrement(), 8) << "no text height";
    EXPECT_EQ(bar->getEndValue(), 4 + 304);
    // Moving the thumb alone doesn't scroll; readScrollbars takes the position over into the
    // group.
    bar->setThumbPosition(54);
    g->readScrollbars();
    EXPECT_EQ(g->getHScroll(), 54);
    // The offset went from 4 to 54, so the child moved 50 left from 0.
    EXPECT_EQ(a->getRect().x, -50);
}

TEST_F(Groups, DraggingInALockedGroupScrollsTowardsTheMouse) {
    // With the bounding rectangle flag the content is the rectangle given below, not one worked
    // out from the children. That makes it 300 wide though the child is only 50.
    g->setFlag(true, kQKControlFlagLockLocation | kQKGroupFlagBoundingRect);
    g->setRect({0, 0, 100, 100});
    TestControl *a = child(g, "A", {0, 0, 50, 50});
    g->setContentRect({0, 0, 300, 50}); // the bounding rectangle
    g->setScrollbars(true, false);
    // A global that computeBounds(true) reads for its automatic scrolling. It is put back at the
    // end so that later tests don't scroll by it.
    QKmouseloc = {140, 50};
    g->computeBounds(true);
    // The mouse is at 140 and the view ends at 100: 40 beyond, of which half is scrolled.
    EXPECT_EQ(g->getHScroll(), 20) << "half the distance beyond the view's right edge";
    EXPECT_EQ(a->getRect().x, -20);
    EXPECT_TRUE(Same(g->getRect(), 0, 0, 100, 100));
    QKmouseloc = {0, 0};
}

TEST_F(Groups, AnOpenGroupSendsScrollbarDrag) {
    g->setFlag(true, kQKControlFlagLockLocation);
    child(g, "A", {0, 0, 300, 50});
    g->setRect({0, 0, 100, 100});
    g->setScrollbars(true, false);
    SetScript(g, "g");
    ScriptDouble::define("g", {On("scrollbarDrag")});
    ScriptDouble::calls.clear();
    // The message depends on the group being open, so this is settled before one is expected.
    ASSERT_NE(g->getOpenCount(), 0u);
    g->hScroll(10, true);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"G.scrollbarDrag"}));
    ASSERT_EQ(ScriptDouble::last_parameters.size(), 1u);
    // Parameters are recorded as text. Comparing them as numbers keeps the check free of how the
    // offset is formatted.
    EXPECT_EQ(std::stod(ScriptDouble::last_parameters[0]), double(g->getHScroll()));
    g->hScroll(0, true);
    EXPECT_EQ(ScriptDouble::calls.size(), 1u) << "no change, no message";
}

TEST_F(Groups, ResizingByTheLeftOrTopEdgeKeepsTheChildrenInPlace) {
    g->setFlag(true, kQKControlFlagLockLocation);
    g->setRect({50, 50, 100, 100});
    TestControl *a = child(g, "A", {50, 50, 300, 300});
    g->setScrollbars(true, true);
    // Scrolled away from the start first, so that taking 10 and 5 off later isn't cut short by the
    // clamp at 0.
    g->hScroll(16, false);
    g->vScroll(16, false);
    QKRectangle placed = a->getRect();
    int32_t h = g->getHScroll(), v = g->getVScroll();
    SetScript(g, "g");
    ScriptDouble::define("g", {On("resizeControl")});
    ScriptDouble::calls.clear();
    // Only the left and top edges move: 40 + 110 and 45 + 105 are both 150. The children stay on
    // the spot, so the offsets have to take up the change.
    g->setRect({40, 45, 110, 105}); // right and bottom edges stay at 150
    EXPECT_TRUE(Same(a->getRect(), placed.x, placed.y, placed.width, placed.height)) << Show(a->getRect());
    EXPECT_EQ(g->getHScroll(), h - 10) << "the view starts 10 further left in the content";
    EXPECT_EQ(g->getVScroll(), v - 5);
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"G.resizeControl"}));
    // Moving the group takes the children along, with no resize message.
    ScriptDouble::calls.clear();
    // The same size at a new place, 20 further right and down, counts as a move and not as a
    // resize.
    g->setRect({60, 65, 110, 105});
    EXPECT_EQ(a->getRect().x, placed.x + 20);
    EXPECT_EQ(a->getRect().y, placed.y + 20);
    EXPECT_TRUE(ScriptDouble::calls.empty());
}

TEST_F(Groups, CopiesKeepIdsOnlyWhenAsked) {
    TestControl *a = child(g, "A", {0, 0, 10, 10});
    QKGroup *nested = new QKGroup;
    nested->setId(stack->newId());
    g->appendChild(nested);
    TestControl *deep = child(nested, "D", {0, 0, 5, 5});
    g->setScrollbars(true, false);
    // Set so that there is something to leave behind: a copy that kept this pointer would focus a
    // child of the original.
    g->setFocusedChild(a);
    for (bool ids : {true, false}) {
        // The copy is destroyed at the end of each round with its own children and scrollbar. g
        // must come through that whole, since the second round copies it again.
        QKGroup copy(*g, ids);
        QKControl *first = copy.getChildren();
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first, a);
        EXPECT_EQ(first->getParent(), &copy);
        EXPECT_EQ(first->getId(), ids ? a->getId() : 0u);
        // The copies keep the order of the originals, so the nested group follows A. The type is
        // checked on the next line before anything of the group is used.
        QKGroup *copied_nested = static_cast<QKGroup *>(first->next());
        ASSERT_EQ(copied_nested->getType(), kQKObjectTypeGroup);
        EXPECT_EQ(copied_nested->getChildren()->getId(), ids ? deep->getId() : 0u) << "nested groups too";
        EXPECT_EQ(copy.getFocusedChild(), nullptr);
        EXPECT_EQ(copy.getLabel(), g->getLabel()) << "the label is shared";
        ASSERT_NE(copy.getHScrollbar(), nullptr);
        EXPECT_NE(copy.getHScrollbar(), g->getHScrollbar());
        EXPECT_EQ(copy.getHScrollbar()->getParent(), &copy);
        // The copied group itself has no id in either case; the choice covers only what is inside
        // it.
        EXPECT_EQ(copy.getId(), 0u);
    }
}

TEST_F(Groups, LookupsCountTheGroupBeforeItsChildren) {
    TestControl *a = child(g, "A", {0, 0, 10, 10});
    TestControl *b = child(g, "B", {0, 0, 10, 10});
    TestControl *img = child(g, "I", {0, 0, 10, 10}, kQKObjectTypeImage);
    // The number is zero-based and passed by reference, and the search uses it up while it passes
    // matches, so it is set again before each call.
    uint32_t n = 0;
    EXPECT_EQ(g->findByNumber(kQKObjectTypeAnyControl, n), g);
    n = 1;
    EXPECT_EQ(g->findByNumber(kQKObjectTypeAnyControl, n), a);
    n = 1;
    // Only matches of the asked type are counted. The group is no button, so number 1 is the
    // second button.
    EXPECT_EQ(g->findByNumber(kQKObjectTypeButton, n), b);
    uint32_t counter = 0;
    // Counts up to and including the control sought: the group, A, then B make 3, and the answer
    // is true because B was found.
    EXPECT_TRUE(g->count(kQKObjectTypeAnyControl, b, counter));
    EXPECT_EQ(counter, 3u);
    counter = 0;
    // With no control to stop at, the whole group is counted and the answer is false. The image is
    // left out, so the counter is 2.
    EXPECT_FALSE(g->count(kQKObjectTypeButton, nullptr, counter));
    EXPECT_EQ(counter, 2u);
    // findById looks inside only for images or alt ids.
    EXPECT_EQ(g->findById(kQKObjectTypeButton, a->getId(), false), nullptr);
    EXPECT_EQ(g->findById(kQKObjectTypeImage, img->getId(), false), img);
    // Gives B a second id, which the lookups below find it by when asked for alt ids.
    b->setAltId(77);
    EXPECT_EQ(g->findById(kQKObjectTypeButton, 77, true), b);
    EXPECT_EQ(g->findById(kQKObjectTypeAnyControl, g->getId(), false), g);
    EXPECT_EQ(g->findControlById(kQKObjectTypeButton, a->getId()), a) << "the stack's lookup goes inside";
    EXPECT_EQ(stack->getControlById(kQKObjectTypeButton, a->getId(), true), a);
    // Ordinals, ids and names of children.
    EXPECT_EQ(g->findChildByOrdinal(11, kQKObjectTypeButton), a);
    EXPECT_EQ(g->findChildByOrdinal(21, kQKObjectTypeButton), b) << "last";
    EXPECT_EQ(g->findChildByOrdinal(21, kQKObjectTypeAnyControl), img) << "last control, the group not counted";
    // Three children and no group in the count make the middle one the second.
    EXPECT_EQ(g->findChildByOrdinal(24, kQKObjectTypeAnyControl), b) << "middle of three";
    EXPECT_EQ(g->findChildByOrdinal(22, kQKObjectTypeButton), nullptr) << "next is no child ordinal";
    EXPECT_EQ(g->findChildById(77, kQKObjectTypeButton), b);
    QKNameRef two = Name("2"), zero = Name("0"), name_a = Name("a");
    // A name that is a number is taken as a position counted from 1, so "2" is the second button
    // and "0" matches nothing.
    EXPECT_EQ(g->findChildByName(two, kQKObjectTypeButton), b);
    EXPECT_EQ(g->findChildByName(zero, kQKObjectTypeButton), nullptr);
    // The child is called "A", so names compare without regard to case.
    EXPECT_EQ(g->findChildByName(name_a, kQKObjectTypeButton), a);
    QKValueRelease(two);
    QKValueRelease(zero);
    QKValueRelease(name_a);
}

TEST_F(Groups, ChildrenOpenToTheGroupAndLeaveToTheStack) {
    // g is open because its card is, and a child added to an open group is opened with it.
    ASSERT_EQ(g->getOpenCount(), 1u);
    TestControl *a = child(g, "A", {0, 0, 10, 10});
    EXPECT_EQ(a->getOpenCount(), 1u);
    EXPECT_EQ(a->getParent(), g);
    // Both pointers are set so that removing the child has something to clear; left alone they
    // would point to a control deleted at the end.
    g->setMouseChild(a);
    g->setKeyChild(a);
    g->removeChild(a, true);
    EXPECT_EQ(a->getOpenCount(), 0u);
    EXPECT_EQ(a->getParent(), stack);
    EXPECT_EQ(g->getMouseChild(), nullptr);
    EXPECT_EQ(g->getKeyChild(), nullptr);
    EXPECT_EQ(g->getChildren(), nullptr);
    // Removed from the group, the child is in no list that would free it.
    delete a;
}

TEST_F(Groups, ForgettingTheFocusedChildReachesTheCard) {
    QKGroup *nested = new QKGroup;
    nested->assignNameFromCString("N");
    g->appendChild(nested);
    TestControl *a = child(nested, "A", {0, 0, 10, 10});
    // Builds a chain of focus from the card through g and nested down to A, which
    // getFocusedControl then follows.
    nested->setFocusedChild(a);
    g->setFocusedChild(nested);
    card->setKeyFocusEntry(card->findEntry(g));
    EXPECT_EQ(card->getFocusedControl(), a);
    // Forgetting the innermost control has to clear the chain upwards too. A card still holding
    // g's entry would go on reporting a focus with no control at its end.
    nested->forgetChild(a);
    EXPECT_EQ(nested->getFocusedChild(), nullptr);
    EXPECT_EQ(g->getFocusedChild(), nullptr);
    EXPECT_EQ(card->getKeyFocusEntry(), nullptr);
}

TEST_F(Groups, OpenAndCloseControlGoToNestedGroupsInOrder) {
    QKGroup *outer = new QKGroup;
    outer->assignNameFromCString("O");
    g->appendChild(outer);
    QKGroup *inner = new QKGroup;
    inner->assignNameFromCString("I");
    outer->appendChild(inner);
    QKGroup *second = new QKGroup;
    second->assignNameFromCString("T");
    g->appendChild(second);
    // Each group gets a script named after itself, so the recorded calls show who was sent what
    // and in which order.
    for (QKGroup *x : {outer, inner, second}) {
        SetScript(x, Text(x->getName()));
        ScriptDouble::define(Text(x->getName()), {On("openControl"), On("closeControl"), On("preOpenControl")});
    }
    ScriptDouble::calls.clear();
    EXPECT_TRUE(g->sendOpenControl(false));
    // Outer groups open before the ones inside them, and T comes last as O's sibling. g sends
    // nothing to itself.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"O.openControl", "I.openControl", "T.openControl"}));
    ScriptDouble::calls.clear();
    EXPECT_TRUE(g->sendCloseControl());
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"I.closeControl", "O.closeControl", "T.closeControl"}));
    // An error stops the walk; a group deleted by a handler is passed over.
    ScriptDouble::define("I", {On("preOpenControl", kQKExecutionStatusError)});
    // The script must be parsed again for the double's new handlers to take effect.
    inner->parseScript(false, true);
    ScriptDouble::calls.clear();
    EXPECT_FALSE(g->sendOpenControl(true));
    // I's error ends the walk, so T, next in line, isn't sent anything.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"O.preOpenControl", "I.preOpenControl"}));
    // O's handler deletes T while g is still walking its children, so the walk must not go on with
    // a neighbour it picked before the message.
    ScriptDouble::define("O", {Runs("openControl", [&]() {
                                   EXPECT_TRUE(second->deleteObject());
                                   second->scheduleDeletion(false);
                                   return uint32_t(kQKExecutionStatusNormal);
                               })});
    ScriptDouble::define("I", {});
    outer->parseScript(false, true);
    inner->parseScript(false, true);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(g->sendOpenControl(false));
    // scheduleDeletion only queues T; it is freed here, after the walk has finished.
    QKDeletionPoolFlush();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"O.openControl"}));
    // In a ring of one, the control is its own neighbour.
    EXPECT_EQ(outer->next(), outer) << "only O is left in the group";
}

TEST_F(Groups, DeleteIsRefusedWhileItCannotGo) {
    TestControl *a = child(g, "A", {0, 0, 10, 10});
    g->setFlag(true, kQKGroupFlagCantDelete);
    QKexecutionerrors->clear();
    EXPECT_FALSE(g->deleteObject());
    EXPECT_EQ(executionErrors(), "347,0,0");
    g->setFlag(false, kQKGroupFlagCantDelete);
    SetScript(a, "a");
    // Starts as true, so the false found below also proves that the handler ran.
    bool answer = true;
    // The child's handler tries to delete the group around it. Allowing that would take the child
    // away while its own script is still running.
    ScriptDouble::define("a", {Runs("mouseUp", [&]() {
                                   answer = g->deleteObject();
                                   return uint32_t(kQKExecutionStatusNormal);
                               })});
    QKexecutionerrors->clear();
    a->message(QKN_mouseUp, nullptr, true, false, false);
    EXPECT_FALSE(answer) << "a child's handler runs";
    EXPECT_EQ(executionErrors(), "347,0,0");
    EXPECT_NE(card->findEntry(g), nullptr);
    // With the flag cleared and no handler running, the same call goes through.
    ASSERT_TRUE(g->deleteObject());
    EXPECT_EQ(card->findEntry(g), nullptr);
    EXPECT_EQ(stack->getControlById(kQKObjectTypeAnyControl, g->getId(), false), nullptr);
    // deleteObject only takes the group off the card and the stack; the object still exists, as
    // the getId call above needs. The pool frees it at the flush.
    g->scheduleDeletion(false);
    QKDeletionPoolFlush();
}

TEST_F(Groups, TheMenuBarGlobalsForgetADestroyedGroup) {
    QKGroup *bar = new QKGroup;
    QKmenubargroup = bar;
    QKdefaultmenubargroup = bar;
    delete bar;
    // The destructor has to clear both globals, otherwise they would point to freed memory.
    EXPECT_EQ(QKmenubargroup, nullptr);
    EXPECT_EQ(QKdefaultmenubargroup, nullptr);
}

TEST_F(Groups, DetachingRemembersTheLayerAndMakeGroupWrapsARing) {
    TestControl *below = new TestControl(kQKObjectTypeButton, "button", "L");
    below->setId(stack->newId());
    stack->appendControl(below);
    card->addControl(below);
    // Puts the other control first on the card, which makes g the second.
    card->setLayer(below, 1);
    child(g, "A", {0, 0, 10, 10});
    QKControl *ring = g->detachChildren();
    // detachChildren noted g's place on the card, counted from 1; before that the slot holds
    // kQKGroupNoLayer.
    EXPECT_EQ(g->getLayerSlot(), 2) << "the group is the second control of its card";
    ASSERT_NE(ring, nullptr);
    QKGroup *made = new QKGroup;
    made->setId(stack->newId());
    made->assignNameFromCString("M");
    // g lets go of the ring before the new group takes it over, so that it has one owner at a
    // time.
    g->setChildren(nullptr);
    made->makeGroup(ring, card);
    EXPECT_EQ(ring->getParent(), made);
    EXPECT_NE(card->findEntry(made), nullptr);
    // The child at 0,0 of size 10 with margins of 4 around it: -4,-4 and 10 + 8 = 18.
    EXPECT_TRUE(Same(made->getRect(), -4, -4, 18, 18)) << Show(made->getRect());
}

} // namespace
