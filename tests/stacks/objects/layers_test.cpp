// The layers of controls and cards: the effective layer mode, the dirty areas a change
// leaves in the stack window (through nested groups, cut at a scrolling group), the calls a
// change makes to the stack's tile cache, the frame a card hands it, and the deferred
// window update under the screen lock.
#include "objects/object_test_support.h"
#include "recording_tile_cache.h"
#include "test_control.h"

#include "objects/object_list.h"
#include "runtime/deferred_actions.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "stacks/stack_redraw.h"

#include <string>

namespace {

using R = RecordingTileCache;

// Changes controls, groups and the card of one open stack and checks what each change leaves
// behind: the stack's dirty rectangle, as text, and the log of calls to a recording tile cache. A
// test places its controls first, attaches the cache if it wants one, lets the card render its
// layers where it needs real layer ids, calls clearDirty, makes the change and compares. The
// fixture's 400 by 300 card sits in a 640 by 480 view. The screen lock and the deferred actions
// are process-wide state, so they are reset before and after each test.
class Layers : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKObjectListsCreate());
        MakeChain();
        QKdefaultstack = stack;
        // A view larger than the card, so that nothing a test dirties is cut off.
        stack->QKObject::setRect({0, 0, 640, 480});
        stack->configureView(false);
        card->setSize(400, 300);
        QKScreenLockReset();
        QKdeferredactions = 0;
    }
    // The stack holds a bare pointer to the fixture's own cache, so it is taken away before the
    // base class tears down the objects.
    void TearDown() override {
        stack->getView().tile_cache = nullptr;
        QKScreenLockReset();
        QKdeferredactions = 0;
        QKObjectListsDestroy();
        ObjectWorld::TearDown();
    }
    // Without a parent the control goes directly on the card. It has its id and rectangle before
    // it is placed, so placing it already works with the final geometry.
    TestControl *control(const char *name, QKRectangle rect, QKObject *parent = nullptr,
                         uint32_t type = kQKObjectTypeButton) {
        TestControl *c = new TestControl(type, "button", name);
        c->setId(stack->newId());
        c->setRect(rect);
        place(c, parent);
        return c;
    }
    // The group is placed while still empty; its children come later through place, so a nested
    // group is already in its parent when they are appended.
    QKGroup *group(const char *name, QKObject *parent = nullptr) {
        QKGroup *g = new QKGroup;
        g->assignNameFromCString(name);
        g->setId(stack->newId());
        place(g, parent);
        return g;
    }
    // A null parent fails the cast just like one that is no group, so both end up on the card.
    // There the control needs three steps: the stack takes it, the card refers to it, and it is
    // opened, since a closed control leaves no dirty area.
    void place(QKControl *c, QKObject *parent) {
        if (QKGroup *g = dynamic_cast<QKGroup *>(parent)) {
            g->appendChild(c);
        } else {
            stack->appendControl(c);
            card->addControl(c);
            c->open();
        }
    }
    void useCache() { stack->getView().tile_cache = &cache; }
    std::string dirty() { return R::R(stack->getDirtyRect()); }
    // Brings dirty() back to "0,0,0,0" and empties the log, so that a test sees just its own
    // change. Layer ids and the cache's id counter are kept: ids given by an earlier frame remain
    // valid afterwards.
    void clearDirty() {
        stack->updateWindow();
        QKRedrawClearPending();
        QKdeferredactions = 0;
        cache.calls.clear();
    }
    RecordingTileCache cache;
};

// ---------------------------------------------------------------------------------------
// The effective mode.

TEST_F(Layers, TheEffectiveModeFollowsTheSetModeAndTheKind) {
    // Modes 2 and 3 hold for a plain group alone: a button falls back from 2 to 1 and from 3 to 0,
    // and so does a group with a border or a shown name. A control is a sprite when its effective
    // mode is 1 or 2.
    struct Case {
        uint32_t type, mode, ink, flags, effective;
        bool sprite;
    } cases[] = {
        {kQKObjectTypeButton, 0, 3, 0, 0, false},
        {kQKObjectTypeButton, 0, 29, 0, 0, false},
        {kQKObjectTypeButton, 0, 7, 0, 1, true}, // another ink needs compositing
        {kQKObjectTypeButton, 1, 3, 0, 1, true},
        {kQKObjectTypeButton, 2, 3, 0, 1, true}, // only a group scrolls
        {kQKObjectTypeButton, 3, 3, 0, 0, false},
        {kQKObjectTypeField, 3, 3, 0, 0, false},
        {kQKObjectTypeGroup, 2, 3, 0, 2, true},
        {kQKObjectTypeGroup, 2, 3, kQKObjectFlagShowBorder, 1, true}, // adorned
        {kQKObjectTypeGroup, 3, 3, 0, 3, false},
        {kQKObjectTypeGroup, 3, 3, kQKGroupFlagShowName, 0, false},
    };
    for (const Case &k : cases) {
        QKControl *c = k.type == kQKObjectTypeGroup ? static_cast<QKControl *>(new QKGroup)
                                                     : new TestControl(k.type, "button");
        c->setInk(uint8_t(k.ink));
        // Opaqueness counts as an adornment of a group, so it is cleared before the flags of the
        // case are set; otherwise the rows expecting 2 and 3 could not hold.
        c->setFlag(false, kQKObjectFlagOpaque);
        c->setFlag(true, k.flags);
        c->setLayerMode(k.mode);
        SCOPED_TRACE(std::to_string(k.type) + " mode " + std::to_string(k.mode) + " ink " + std::to_string(k.ink));
        // With false the mode is computed and returned but not stored, so the control still counts
        // as changed; with true it is stored and the mark goes away.
        EXPECT_EQ(c->updateLayerMode(false), k.effective);
        EXPECT_TRUE(c->isLayerChanged()) << "not committed";
        EXPECT_EQ(c->updateLayerMode(true), k.effective);
        EXPECT_EQ(c->getEffectiveLayerMode(), k.effective);
        EXPECT_EQ(c->isLayerSprite(), k.sprite);
        EXPECT_FALSE(c->isLayerChanged());
        // Committed: a later ink change is not seen until the attributes are marked changed.
        c->setInk(7);
        // In the first row ink 7 would give 1, as the third row shows, yet the answer stays at the
        // committed 0.
        EXPECT_EQ(c->updateLayerMode(true), k.effective);
        delete c;
    }
}

TEST_F(Layers, AnOpaqueGroupIsAContainerOnlyWhenNotOpaque) {
    QKGroup g;
    g.setFlag(true, kQKObjectFlagOpaque);
    g.setLayerMode(3);
    g.updateLayerMode(true);
    EXPECT_EQ(g.getEffectiveLayerMode(), 0u) << "an opaque group without its own colour is adorned";
    EXPECT_NE(g.getLayerAttributes() & QKControl::kLayerAttrOpaque, 0);
    EXPECT_EQ(g.getLayerAttributes() & QKControl::kLayerAttrUnadorned, 0);
    g.select();
    g.setFlag(false, kQKObjectFlagOpaque);
    // The committed mode is already 0, the same as the expected one, so the attributes are marked
    // changed to have the mode worked out anew for the selected group.
    g.setLayerChanged();
    EXPECT_EQ(g.updateLayerMode(true), 0u) << "a selected group shows its handles";
}

TEST_F(Layers, TheResetKeepsTheSetModeAndTheCopyTakesOnlyThat) {
    TestControl *c = control("A", {10, 10, 20, 20});
    c->setLayerMode(1);
    c->updateLayerMode(true);
    // An id given by hand stands for a layer the cache has rendered. The copy must not take it, or
    // two controls would claim the same layer.
    c->setLayerId(5);
    TestControl copy(*c);
    EXPECT_EQ(copy.getLayerMode(), 1u);
    EXPECT_EQ(copy.getLayerId(), 0u);
    EXPECT_EQ(copy.getEffectiveLayerMode(), 0u);
    EXPECT_TRUE(copy.isLayerChanged());
    c->layerReset();
    EXPECT_EQ(c->getLayerId(), 0u);
    EXPECT_FALSE(c->isLayerSprite());
    EXPECT_EQ(c->getLayerMode(), 1u);
    EXPECT_TRUE(c->isLayerChanged());
}

// ---------------------------------------------------------------------------------------
// Dirty areas without a tile cache.

TEST_F(Layers, MovingAStaticControlDirtiesItsOldAndNewPlaces) {
    TestControl *c = control("A", {10, 10, 20, 20});
    clearDirty();
    c->layerSetRect({100, 50, 20, 20});
    EXPECT_EQ(c->getRect().x, 100);
    // One rectangle around both places: x runs from 10 to 100 + 20 = 120 and y from 10 to 50 + 20
    // = 70, hence a width of 110 and a height of 60.
    EXPECT_EQ(dirty(), "10,10,110,60");
    EXPECT_TRUE(QKRedrawIsPending());
}

TEST_F(Layers, AClosedControlOnlyMoves) {
    // Opening is counted, so the control is closed until the count is 0 and not just once.
    TestControl *c = control("A", {10, 10, 20, 20});
    while (c->getOpenCount() != 0)
        c->close();
    clearDirty();
    c->layerSetRect({100, 50, 20, 20});
    EXPECT_EQ(c->getRect().x, 100);
    EXPECT_EQ(dirty(), "0,0,0,0");
    EXPECT_FALSE(QKRedrawIsPending());
}

TEST_F(Layers, TheDirtyAreaIsClippedByEachEnclosingGroup) {
    QKGroup *outer = group("Outer");
    QKGroup *inner = group("Inner", outer);
    TestControl *wide = control("W", {0, 0, 300, 40}, inner);
    TestControl *a = control("A", {40, 40, 10, 10}, inner);
    // The base class's setRect is called by name, as it changes the rectangle without laying out
    // the children again.
    outer->QKObject::setRect({30, 30, 100, 100}); // the children stay where they are
    clearDirty();
    wide->layerRedrawAll();
    // W covers y 0 to 40 and the outer group begins at 30,30, so ten rows remain; in x the group's
    // width of 100 cuts the 300.
    EXPECT_EQ(dirty(), "30,30,100,10") << "the outer group cuts the part above it";
    // The area asked for is far larger than A itself. The control's own rectangle does not limit
    // it, just those of the groups around it, so the result is what both groups share.
    a->layerRedrawRect({0, 0, 400, 400});
    EXPECT_EQ(dirty(), R::R(QKRectangleIntersect(outer->getRect(), inner->getRect())));
}

TEST_F(Layers, AScrollingGroupStopsTheWalkAndTakesTheChange) {
    QKGroup *outer = group("Outer");
    QKGroup *scroller = group("Scroller", outer);
    TestControl *a = control("A", {40, 40, 10, 10}, scroller);
    // B stretches the content well beyond A, so that redrawing A touches a small part of the
    // sprite.
    control("B", {200, 200, 10, 10}, scroller);
    scroller->setLayerMode(QKControl::kLayerScrolling);
    scroller->updateLayerMode(true);
    ASSERT_EQ(scroller->getEffectiveLayerMode(), QKControl::kLayerScrolling);
    // No frame is rendered here, so the ids are given by hand. They differ so that a walk going on
    // past the scrolling group would show up in the log as a call for layer 2.
    scroller->setLayerId(4);
    outer->setLayerId(2);
    useCache();
    clearDirty();
    a->layerRedrawAll();
    // Only the scrolling group's sprite, relative to its content origin, and the window
    // over the part of the group that shows it.
    QKRectangle content = scroller->getContentRect();
    // A sprite's pixels are addressed from the origin of its content, not from the card's, so the
    // content's origin is subtracted from A's rectangle.
    QKRectangle expect = QKRectangleOffset(a->getRect(), int16_t(-content.x), int16_t(-content.y));
    EXPECT_EQ(cache.calls, "updateSprite 4 " + R::R(expect) + ";");
    EXPECT_EQ(dirty(), R::R(QKRectangleIntersect(a->getRect(), scroller->getRect())));
}

TEST_F(Layers, AControlChangedUnderTheLockReachesTheWindowOnceAfterTheUnlock) {
    TestControl *c = control("A", {10, 10, 20, 20});
    clearDirty();
    uint32_t updates = stack->getWindowUpdateCount();
    QKScreenLock();
    QKExecutionContext ctx;
    ASSERT_TRUE(c->setBlendLevelProperty(ctx, 50));
    c->layerSetRect({50, 10, 20, 20});
    // Running the actions under the lock must not use up the request: the run after the unlock
    // still has to find it. The two changes, blend level and rectangle, then share one update.
    QKRunDeferredActions(kQKDeferredAll);
    EXPECT_EQ(stack->getWindowUpdateCount(), updates) << "locked: nothing reaches the window";
    QKScreenUnlock();
    QKRunDeferredActions(kQKDeferredAll);
    EXPECT_EQ(stack->getWindowUpdateCount(), updates + 1);
    EXPECT_FALSE(QKRedrawIsPending());
    EXPECT_EQ(dirty(), "0,0,0,0");
    QKRunDeferredActions(kQKDeferredAll);
    EXPECT_EQ(stack->getWindowUpdateCount(), updates + 1) << "one update";
}

TEST_F(Layers, HidingAStaticControlDirtiesWhereItWas) {
    TestControl *c = control("A", {10, 10, 20, 20});
    clearDirty();
    QKExecutionContext ctx;
    ASSERT_TRUE(c->changeVisibility(ctx, 0, false));
    // The dirty area is the rectangle the control had while visible; it must reach the window
    // although the control no longer draws there.
    EXPECT_EQ(dirty(), "10,10,20,20");
}

// ---------------------------------------------------------------------------------------
// The tile cache.

TEST_F(Layers, MovingASpriteRendersNothingAndMovingSceneryReshapesIt) {
    TestControl *sprite = control("S", {10, 10, 20, 20});
    TestControl *scenery = control("Y", {100, 10, 20, 20});
    sprite->setLayerMode(QKControl::kLayerDynamic);
    useCache();
    // Setting the mode does not make the sprite yet. Rendering commits it and gives both controls
    // their layer ids, which the calls below carry.
    card->renderLayers();
    ASSERT_TRUE(sprite->isLayerSprite());
    ASSERT_NE(sprite->getLayerId(), 0u);
    clearDirty();
    sprite->layerSetRect({15, 10, 20, 20});
    EXPECT_EQ(cache.calls, "") << "a moved sprite is only composited elsewhere";
    // Old place 10 to 30 and new place 15 to 35 together give x 10 and width 25: the window is
    // composed again although no tile is rendered.
    EXPECT_EQ(dirty(), "10,10,25,20");
    sprite->layerSetRect({15, 10, 30, 20});
    // The size changed, not just the place, so the whole sprite is updated, in its own coordinates
    // from 0,0.
    EXPECT_EQ(cache.calls, "updateSprite " + std::to_string(sprite->getLayerId()) + " 0,0,30,20;")
        << "a resized sprite renders its content again";
    clearDirty();
    scenery->layerSetRect({120, 10, 20, 20});
    // Scenery is drawn into tiles at its place on the card, so even a plain move has to name the
    // old and the new rectangle, both in card coordinates.
    EXPECT_EQ(cache.calls, "reshapeScenery " + std::to_string(scenery->getLayerId()) + " 100,10,20,20 120,10,20,20;");
    EXPECT_EQ(dirty(), "100,10,40,20");
}

TEST_F(Layers, AChangeOfAControlInvalidatesItsLayer) {
    TestControl *sprite = control("S", {10, 10, 20, 20});
    TestControl *scenery = control("Y", {100, 10, 20, 20});
    sprite->setLayerMode(QKControl::kLayerDynamic);
    useCache();
    card->renderLayers();
    clearDirty();
    sprite->layerRedrawRect({12, 14, 4, 4});
    scenery->layerRedrawRect({102, 14, 4, 4});
    // The sprite's area is relative to its corner, 12 - 10 = 2 and 14 - 10 = 4, while the
    // scenery's stays in card coordinates.
    EXPECT_EQ(cache.calls, "updateSprite " + std::to_string(sprite->getLayerId()) + " 2,4,4,4;updateScenery " +
                               std::to_string(scenery->getLayerId()) + " 102,14,4,4;");
}

TEST_F(Layers, TheFrameHandsTheLayersFrontToBack) {
    TestControl *bottom = control("Bottom", {10, 10, 20, 20});
    TestControl *top = control("Top", {380, 290, 40, 40});
    QKExecutionContext ctx;
    ASSERT_TRUE(bottom->setBlendLevelProperty(ctx, 50));
    top->setLayerMode(QKControl::kLayerDynamic);
    top->setInk(7);
    card->setRubberBand(true, {5, 6, 7, 8});
    useCache();
    card->renderLayers();
    // The marquee comes first, then the controls from the top down, then the card's background.
    // The top control reaches past the card, so its clip is 400 - 380 = 20 by 300 - 290 = 10. A
    // blend level of 50 gives opacity 127, the half of 255 rounded down.
    EXPECT_EQ(cache.calls, "scenery 1 5,6,7,8 clip 0,0,400,300 o255 i29;"
                           "sprite 2 380,290,40,40 clip 380,290,20,10 o255 i7;"
                           "scenery 3 10,10,20,20 clip 10,10,20,20 o127 i3;"
                           "scenery 4 0,0,400,300 clip 0,0,400,300 o255 i29 opaque;");
    EXPECT_EQ(top->getLayerId(), 2u);
    EXPECT_EQ(bottom->getLayerId(), 3u);
    EXPECT_EQ(card->getBackgroundLayer(), 4u);
    // A control turned from sprite to scenery drops its sprite before it is rendered anew.
    card->setRubberBand(false, {0, 0, 0, 0});
    top->setLayerMode(QKControl::kLayerStatic);
    // The ink has to go back to 3 as well: ink 7 alone would keep the control a sprite in static
    // mode.
    top->setInk(3);
    cache.calls.clear();
    card->renderLayers();
    // Dropping the sprite sets the id back to 0, so the cache gives the next free one, 5, after
    // the four of the first frame. Comparing just the start leaves the layers behind it out of the
    // check.
    EXPECT_EQ(cache.calls.substr(0, std::string("flushSprite 2;scenery 5").size()), "flushSprite 2;scenery 5");
}

TEST_F(Layers, AFlushedCacheRendersEveryLayerAnew) {
    TestControl *c = control("A", {10, 10, 20, 20});
    useCache();
    card->renderLayers();
    ASSERT_EQ(c->getLayerId(), 1u);
    cache.flushed = true;
    cache.calls.clear();
    card->renderLayers();
    // The first frame used id 1 for the control and 2 for the background, so a layer rendered anew
    // starts at 3. Had the old id been kept, the line would begin with "scenery 1".
    EXPECT_EQ(cache.calls.substr(0, 10), "scenery 3 ") << "the old id is dropped";
}

TEST_F(Layers, AddedAndRemovedSceneryShareTheLayerAbove) {
    TestControl *a = control("A", {10, 10, 20, 20});
    TestControl *b = control("B", {50, 10, 20, 20});
    useCache();
    card->renderLayers();
    // B was added last and lies in front, so it has id 1, A has 2 and the background 3.
    uint32_t b_id = b->getLayerId();
    clearDirty();
    TestControl *n = new TestControl(kQKObjectTypeButton, "button", "N");
    n->setId(stack->newId());
    n->setRect({30, 30, 5, 5});
    stack->appendControl(n);
    // Opened first, as an open card's addControl does: opening resets the layer, and the
    // hook that follows gives it the id above.
    n->open();
    card->addControl(n, b); // below B
    // The cache numbers layers from the front: N comes between B (b_id) and the layer
    // behind B (b_id + 1).
    EXPECT_EQ(cache.calls, "insertScenery " + std::to_string(b_id + 1) + " 30,30,5,5;");
    EXPECT_EQ(n->getLayerId(), b_id);
    EXPECT_EQ(dirty(), "30,30,5,5");
    // Removing a scenery layer gives the waiting controls below it the id above.
    a->setLayerId(0);
    cache.calls.clear();
    card->removeControl(n);
    EXPECT_EQ(cache.calls, "updateScenery " + std::to_string(b_id) + " 30,30,5,5;");
    EXPECT_EQ(n->getLayerId(), 0u);
    EXPECT_EQ(a->getLayerId(), b_id);
    // The card has merely let go of the control, so the test closes it, takes it out of the stack
    // and deletes it, in that order, before the stack is torn down.
    n->close();
    stack->removeControl(n);
    delete n;
}

TEST_F(Layers, AScrollingGroupMovesItsSpriteWhenScrolled) {
    QKGroup *g = group("G");
    control("A", {10, 10, 100, 100}, g);
    g->setFlag(true, kQKGroupFlagBoundingRect);
    // The group is smaller than its child, 50 by 50 against 100 by 100, which leaves room to
    // scroll.
    g->setRect({0, 0, 50, 50});
    g->setLayerMode(QKControl::kLayerScrolling);
    useCache();
    card->renderLayers();
    ASSERT_EQ(g->getEffectiveLayerMode(), QKControl::kLayerScrolling);
    clearDirty();
    ASSERT_TRUE(g->vScroll(5, true));
    // Scrolling down by 5 moves the content up, hence -5. No updateSprite follows: the content is
    // the same, just shifted.
    EXPECT_EQ(cache.calls, "scrollSprite " + std::to_string(g->getLayerId()) + " 0,-5;");
    EXPECT_EQ(dirty(), R::R(g->getRect())) << "the window shows the moved sprite";
}

TEST_F(Layers, TheCardsSizeAndMarqueeDirtyWhatChanged) {
    clearDirty();
    card->layerSizeChanged(420, 300);
    EXPECT_EQ(dirty(), "400,0,20,300") << "only the strip that appeared";
    useCache();
    card->setRubberBand(true, {1, 1, 5, 5});
    card->renderLayers();
    clearDirty();
    // The marquee is the frontmost layer and so has id 1. Its new rectangle encloses the old one,
    // which makes it the whole dirty area.
    card->layerMarqueeChanged({1, 1, 5, 5}, {1, 1, 8, 8});
    EXPECT_EQ(cache.calls, "reshapeScenery 1 1,1,5,5 1,1,8,8;");
    EXPECT_EQ(dirty(), "1,1,8,8");
}

TEST_F(Layers, AGrowingScrollingGroupRendersOnlyTheNewStrip) {
    QKGroup *g = group("G");
    TestControl *a = control("A", {10, 10, 20, 20}, g);
    g->setLayerMode(QKControl::kLayerScrolling);
    useCache();
    card->renderLayers();
    ASSERT_EQ(g->getEffectiveLayerMode(), QKControl::kLayerScrolling);
    QKRectangle old = g->getRect();
    clearDirty();
    // Setting the rectangle through the base class makes no layer calls, so what the log shows
    // comes from the group's computeBounds.
    a->QKObject::setRect({10, 10, 60, 20});
    g->computeBounds(false);
    QKRectangle now = g->getRect();
    ASSERT_EQ(now.width, old.width + 40);
    // The child grew from 20 to 60 wide, so the group's right edge moves by 40; the strip starts
    // at the old right edge and keeps the old height.
    QKRectangle strip = {int16_t(old.x + old.width), old.y, 40, old.height};
    QKRectangle content = g->getContentRect();
    EXPECT_EQ(cache.calls, "updateSprite " + std::to_string(g->getLayerId()) + " " +
                               R::R(QKRectangleOffset(strip, int16_t(-content.x), int16_t(-content.y))) + ";")
        << "what both rectangles show is already in the sprite";
    // Unlike the sprite, the window is dirtied over the whole new rectangle of the group.
    EXPECT_EQ(dirty(), R::R(now));
}

TEST_F(Layers, RedrawingAllStacksDirtiesEachOpenWindow) {
    clearDirty();
    QKRedrawAllStacks();
    // The area is the card's 400 by 300, not the view's 640 by 480.
    EXPECT_EQ(dirty(), "0,0,400,300");
    stack->close();
    clearDirty();
    QKRedrawAllStacks();
    EXPECT_EQ(dirty(), "0,0,0,0") << "a closed stack left the list";
    // The stack was open when the fixture handed it over, so it is opened again for the teardown.
    stack->open();
}

} // namespace
