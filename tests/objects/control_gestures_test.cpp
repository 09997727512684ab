// The edit-tool gestures of controls: selection handles and what a press hits, resizing by
// a handle (ratio, square, centred, flipping past the opposite edge), creation, moves and
// the end messages; the drawing of handles, focus borders and arrows; the routing of the
// mouse to a group's embedded scrollbars and the scrollbar property.
#include "objects/object_test_support.h"

#include "controls/scrollbar.h"
#include "tests/support/call_log_context.h"
#include "objects/control.h"
#include "objects/engine_utilities.h"
#include "objects/object_colors.h"
#include "objects/object_events.h"
#include "objects/selection_list.h"
#include "objects/undo_list.h"
#include "script/script_state.h"
#include "stacks/card.h"
#include "stacks/group.h"

#include <string>
#include <vector>

namespace {

// Smallest concrete control the tests can create. It reports itself as a button, which fits the
// newButton message expected further down, draws nothing, and counts flips instead of mirroring
// anything, so a test can tell how often a resize crossed the opposite edge.
class Gadget : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
    QKControl *clone(bool attach, int16_t x, int16_t y) override { return new Gadget(*this); }
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override {}
    void flipHorizontal() override { flips_h++; }
    void flipVertical() override { flips_v++; }
    int flips_h = 0, flips_v = 0;
};

// The order is x, y, width, height, separated by commas, so {10, 20, 4, 4} becomes "10,20,4,4".
// The call log separates its numbers with spaces, so the two forms cannot be compared directly.
std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// The colour of the context's last foreground change.
std::string ForeOf(const QKCallLogContext &dc) {
    // Walking backwards finds the latest change first. The five characters of "fore " are cut off,
    // so "fore #123456" gives "#123456".
    for (auto c = dc.calls.rbegin(); c != dc.calls.rend(); ++c)
        if (c->rfind("fore ", 0) == 0)
            return c->substr(5);
    // Returned when the log holds no foreground change at all.
    return "none";
}

// Fixture for the gesture tests. Gestures read and write global state (tool, modifiers, button,
// grid, look, ratio, selection and undo lists), so SetUp installs fresh lists and TearDown puts
// the other globals back. A test that changes a global not listed in TearDown has to restore it
// itself.
class Gestures : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKselectionlist = new QKSelectionList;
        QKundolist = new QKUndoList;
        MakeChain();
        // The grid settings are saved before the grid is turned off. With it off, expected
        // rectangles follow the pointer to the pixel; tests of snapping turn it on themselves.
        saved_grid = QKgrid, saved_grid_size = QKgridsize;
        QKgrid = false;
    }
    void TearDown() override {
        QKtool = kQKToolBrowse;
        QKmodifierstate = QKbuttonstate = 0;
        QKcentered = false;
        QKgrid = saved_grid, QKgridsize = saved_grid_size;
        QKlookandfeel = 0;
        QKabortflag = false;
        QKresizeratio = 0;
        // The selection list goes before the base tear-down, the reverse of the order in SetUp.
        QKSelectionListDestroy();
        ObjectWorld::TearDown();
    }
    bool saved_grid = false;
    uint16_t saved_grid_size = 0;
    // A control "K" on the card at the rectangle, with a script of the handlers (none: no
    // script).
    Gadget *place(QKRectangle rect, const char *script = nullptr, std::vector<DoubleHandler> handlers = {}) {
        Gadget *g = new Gadget;
        g->assignNameFromCString("K");
        g->setParent(stack);
        g->setId(stack->newId());
        // The qualified call runs QKObject's own setRect without virtual dispatch, so the starting
        // rectangle does not pass through an override in a control class.
        g->QKObject::setRect(rect);
        stack->appendControl(g);
        card->addControl(g);
        if (script != nullptr) {
            SetScript(g, script);
            // The script text doubles as the key under which the handlers are registered, so
            // controls given the same text share one set of handlers.
            ScriptDouble::define(script, std::move(handlers));
        }
        return g;
    }
    // Handlers that record the gesture's messages and let every one pass on.
    static std::vector<DoubleHandler> recorders() {
        std::vector<DoubleHandler> out;
        // Each handler ends with the pass status, so a recorded mouseDown does not count as
        // handled and the gesture still starts. Compare the "taken" script below, whose plain
        // mouseDown handler stops it.
        for (const char *name : {"mouseDown", "mouseUp", "mouseRelease", "moveControl", "resizeControl", "newButton",
                                 "selectedObjectChanged", "mouseMove"})
            out.push_back(On(name, kQKExecutionStatusPass));
        return out;
    }
    // The calls of the log but "K.mouseMove".
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        // Pointer moves during a drag add mouseMove entries that say nothing about how the gesture
        // ended, so they are left out to keep the expected lists short. The order of the rest is
        // kept.
        for (const std::string &c : ScriptDouble::calls)
            if (c != "K.mouseMove")
                out.push_back(c);
        return out;
    }
};

TEST_F(Gestures, HandlesAreAThirdOfTheSmallerSideWhenThatIsLessThanEight) {
    // The size is a third of the smaller side, rounded down and held between 3 and 8. So 12 gives
    // 4 and 23 gives 7, while 6 would give 2 and 5 would give 1 but both are raised to 3, and 50
    // would give 16 but is capped at 8.
    struct {
        QKRectangle rect;
        uint16_t size;
    } cases[] = {{{0, 0, 60, 12}, 4}, {{0, 0, 60, 6}, 3}, {{0, 0, 5, 40}, 3},
                 {{0, 0, 24, 24}, 8}, {{0, 0, 100, 50}, 8}, {{0, 0, 23, 100}, 7}};
    for (auto &c : cases) {
        Gadget g;
        g.QKObject::setRect(c.rect);
        QKRectangle rects[8];
        g.getSelectionHandleRects(rects);
        for (const QKRectangle &r : rects) {
            EXPECT_EQ(r.width, c.size) << Show(c.rect);
            EXPECT_EQ(r.height, c.size) << Show(c.rect);
        }
    }
    // The grid of a 60 by 12 control at (10, 20): columns 10, 38, 66; rows 20, 24, 28.
    Gadget g;
    g.QKObject::setRect({10, 20, 60, 12});
    QKRectangle rects[8];
    g.getSelectionHandleRects(rects);
    // Handles are numbered row by row with the centre left out. The middle column is 10 + (60 - 4)
    // / 2 = 38 and the last 10 + 60 - 4 = 66; the rows follow in the same way from 20 and height
    // 12.
    const char *expected[8] = {"10,20,4,4", "38,20,4,4", "66,20,4,4", "10,24,4,4",
                               "66,24,4,4", "10,28,4,4", "38,28,4,4", "66,28,4,4"};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(Show(rects[i]), expected[i]) << i;
}

TEST_F(Gestures, AHandleGivesItsEdgesAndTheGrabOffsets) {
    Gadget g;
    g.QKObject::setRect({100, 100, 40, 40}); // 8-pixel handles
    // The bits name the edges a handle drags: 0x100 left, 0x200 right, 0x400 top, 0x800 bottom,
    // and a corner combines two. Left and top offsets are the pointer minus the edge (101 - 100 =
    // 1); right and bottom ones are the far edge minus the pointer (140 - 138 = 2). The far edge
    // itself is outside, so (140, 140) hits nothing.
    struct {
        int16_t x, y;
        uint16_t bits;
        int16_t grab_x, grab_y; // -1: not stored
    } cases[] = {
        {101, 102, 0x500, 1, 2},  {117, 100, 0x400, -1, 0}, {139, 101, 0x600, 1, 1},
        {100, 120, 0x100, 0, -1}, {139, 117, 0x200, 1, -1}, {102, 139, 0x900, 2, 1},
        {120, 135, 0x800, -1, 5}, {138, 139, 0xa00, 2, 1},  {120, 120, 0, -1, -1},
        {99, 100, 0, -1, -1},     {140, 140, 0, -1, -1},
    };
    for (auto &c : cases) {
        // Reset before each case so that an axis the hit test leaves alone still reads -1. A
        // middle handle stores an offset for its one edge, and a miss stores neither.
        QKgrabx = QKgraby = -1;
        g.setLastMouse(c.x, c.y);
        EXPECT_EQ(g.hitSelectionHandle(), c.bits) << c.x << "," << c.y;
        EXPECT_EQ(QKgrabx, c.grab_x) << c.x << "," << c.y;
        EXPECT_EQ(QKgraby, c.grab_y) << c.x << "," << c.y;
    }
    // The same point gave 0x500 in the first case, so the zero below comes from the lock and not
    // from the position.
    g.setLastMouse(101, 102);
    g.setFlag(true, kQKObjectFlagLockLocation);
    EXPECT_EQ(g.hitSelectionHandle(), 0) << "a locked location offers no handles";
    EXPECT_FALSE(g.canMove());
}

TEST_F(Gestures, OverlappingHandlesAreSearchedFromTheLast) {
    Gadget g;
    // A third of 6 is 2, raised to 3. The rows then start at 0, (6 - 3) / 2 = 1 and 6 - 3 = 3, so
    // neighbouring handles share pixels.
    g.QKObject::setRect({0, 0, 30, 6}); // 3-pixel handles in rows 0, 1 and 3
    g.setLastMouse(0, 2);               // in the top-left and the middle-left handle
    // The middle-left handle has index 3 and the top-left index 0, so the later one wins. On a
    // control this flat the bottom handles win over the middle ones in the same way.
    EXPECT_EQ(g.hitSelectionHandle(), 0x100);
    g.setLastMouse(0, 3); // middle-left and bottom-left
    EXPECT_EQ(g.hitSelectionHandle(), 0x900);
}

TEST_F(Gestures, ResizingByAHandle) {
    // Each case drags one handle of a 40 by 20 control at (100, 100) to the point x, y. When both
    // sides are tied together, the smaller fit wins and the opposite corner stays put: top-left to
    // (60, 90) with Shift offers 80 by 40 or 60 by 30, and takes 60 by 30 ending at (140, 120).
    // With Alt, 50 by 60 becomes a 50 square.
    struct Case {
        const char *what;
        uint32_t edges;
        uint16_t modifiers;
        // Centred resizing mirrors the dragged edge about the centre. With the centre at x = 120,
        // a right edge at 150 gives a half width of 30, hence 90 to 150. Past the centre the width
        // stops at 8, so x becomes 120 - 4 = 116.
        bool centered;
        int16_t x, y;
        const char *rect;
        // An edge dragged past its opposite swaps to the other edge's bit, so the drag goes on
        // from there, and the control is flipped once. The result starts at the minimum size
        // beyond the fixed edge: left dragged to 150 gives 8 pixels from 140, right dragged to 90
        // gives 8 pixels ending at 100.
        uint32_t edges_after;
        int flips_h, flips_v;
    } cases[] = {
        {"right edge", 0x200, 0, false, 160, 0, "100,100,60,20", 0x200, 0, 0},
        {"bottom-right, Shift keeps 1:2", 0xa00, kQKModifierShift, false, 180, 180, "100,100,80,40", 0xa00, 0, 0},
        {"top-left, Shift keeps 1:2", 0x500, kQKModifierShift, false, 60, 90, "80,90,60,30", 0x500, 0, 0},
        {"bottom-right, Alt makes it square", 0xa00, kQKModifierAlt, false, 200, 130, "100,100,30,30", 0xa00, 0, 0},
        {"top-left, Alt squares at the dragged edges", 0x500, kQKModifierAlt, false, 90, 60, "90,70,50,50", 0x500, 0,
         0},
        {"Shift wins over Alt", 0xa00, kQKModifierShift | kQKModifierAlt, false, 200, 130, "100,100,60,30", 0xa00, 0,
         0},
        {"right edge, centred", 0x200, 0, true, 150, 0, "90,100,60,20", 0x200, 0, 0},
        {"top edge, centred", 0x400, 0, true, 0, 95, "100,95,40,30", 0x400, 0, 0},
        {"centred past the centre: the least width about it", 0x100, 0, true, 125, 0, "116,100,8,20", 0x100, 0, 0},
        {"at least the minimum size", 0x200, 0, false, 103, 0, "100,100,8,20", 0x200, 0, 0},
        {"left past the right edge", 0x100, 0, false, 150, 0, "140,100,8,20", 0x200, 1, 0},
        {"right past the left edge", 0x200, 0, false, 90, 0, "92,100,8,20", 0x100, 1, 0},
        {"bottom past the top edge", 0x800, 0, false, 0, 95, "100,92,40,8", 0x400, 0, 1},
        {"top past the bottom edge", 0x400, 0, false, 0, 130, "100,120,40,8", 0x800, 0, 1},
    };
    for (const Case &c : cases) {
        Gadget *g = place({100, 100, 40, 20});
        // In a real gesture the press stores this height-to-width ratio, here 20 / 40.
        // resizeByHandle is called without a press, so the ratio, the grab offsets and the edge
        // bits are set by hand.
        QKresizeratio = 0.5;
        QKgrabx = QKgraby = 0;
        QKmodifierstate = c.modifiers;
        QKcentered = c.centered;
        g->setState(true, c.edges);
        g->resizeByHandle(c.x, c.y);
        EXPECT_EQ(Show(g->getRect()), c.rect) << c.what;
        EXPECT_EQ(g->getState() & 0xf00, c.edges_after) << c.what;
        EXPECT_EQ(g->flips_h, c.flips_h) << c.what;
        EXPECT_EQ(g->flips_v, c.flips_v) << c.what;
        // The raw pointer is remembered, even where the edge was clamped or flipped and ended
        // somewhere else.
        EXPECT_EQ(g->getLastMouseX(), c.x) << c.what;
        EXPECT_EQ(g->getLastMouseY(), c.y) << c.what;
    }
}

TEST_F(Gestures, TheGrabOffsetKeepsTheEdgeFromJumpingAndTheGridSnapsIt) {
    Gadget *g = place({100, 100, 40, 20});
    g->setLastMouse(137, 110); // 3 inside the right edge
    // The hit test has to come before the resize, because it stores the grab offset of 140 - 137 =
    // 3 that resizeByHandle adds to the pointer: 147 + 3 = 150, so the width becomes 50.
    ASSERT_EQ(g->hitSelectionHandle(), 0x200);
    g->setState(true, 0x200);
    g->resizeByHandle(147, 110);
    EXPECT_EQ(Show(g->getRect()), "100,100,50,20");
    QKgrid = true;
    QKgridsize = 8;
    g->resizeByHandle(150, 110); // 153 snaps to 152
    EXPECT_EQ(Show(g->getRect()), "100,100,52,20");
}

TEST_F(Gestures, APressOnAHandleResizesWithItsUndoRatioAndEndMessage) {
    Gadget *g = place({100, 100, 40, 20}, "k", recorders());
    g->setBookkeepingA(true, kQKBookkeepingObserved);
    QKbuttonstate = 1;
    g->setLastMouse(139, 119); // bottom-right
    // Cleared first, so that finding it set below proves the press marked the objects as changed.
    QKobjectschanged = false;
    g->startEditGesture(true);
    // The mask covers the four edge bits and the move bit 0x80. The value 0xa00 therefore means a
    // resize by bottom and right, and no move.
    EXPECT_EQ(g->getState() & 0xf80, 0xa00u);
    EXPECT_TRUE(g->getStateBits(kQKObjectStateSelected));
    EXPECT_DOUBLE_EQ(QKresizeratio, 0.5);
    EXPECT_NE(g->getBookkeepingA() & 0x4, 0) << "resize begun";
    EXPECT_TRUE(QKobjectschanged);
    // The press was one pixel inside the corner, so the corner lands at (160, 130) and the size is
    // 60 by 30.
    g->mouseMove(159, 129);
    EXPECT_EQ(Show(g->getRect()), "100,100,60,30");
    // Drops the press and drag messages, leaving those sent by the end of the gesture.
    ScriptDouble::calls.clear();
    g->endEditGesture(true, false);
    EXPECT_EQ(messages(), (std::vector<std::string>{"K.resizeControl", "K.mouseUp"}));
    // This mask adds the pressed bit 0x4: after the end no edge, move or press may remain set.
    EXPECT_EQ(g->getState() & 0xf84, 0u);
    EXPECT_NE(g->getBookkeepingA() & 0x8, 0) << "resize ended";
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getObject(), g);
    EXPECT_EQ(QKundolist->getRecord()->kind, kQKUndoResize);
    EXPECT_EQ(Show(QKundolist->getRecord()->rect), "100,100,40,20") << "the rectangle before";
    EXPECT_TRUE(QKundolist->undo());
    EXPECT_EQ(Show(g->getRect()), "100,100,40,20");
}

TEST_F(Gestures, AMoveSendsMoveControlOnlyWhenItMoved) {
    Gadget *g = place({100, 100, 40, 20}, "k", recorders());
    QKbuttonstate = 1;
    // The handles here are 20 / 3 = 6 pixels wide and the centre has none, so the press starts a
    // move.
    g->setLastMouse(120, 110); // the centre: no handle
    g->startEditGesture(true);
    EXPECT_EQ(g->getState() & 0xf80, 0x80u);
    g->mouseMove(130, 115);
    EXPECT_EQ(Show(g->getRect()), "110,105,40,20");
    ScriptDouble::calls.clear();
    g->endEditGesture(true, true);
    // The second argument of endEditGesture selects the closing message: true gives mouseRelease
    // here, false gives mouseUp in the other tests. The gesture's own message comes before it.
    EXPECT_EQ(messages(), (std::vector<std::string>{"K.moveControl", "K.mouseRelease"}));
    ASSERT_EQ(QKundolist->count(), 1u);
    EXPECT_EQ(QKundolist->getRecord()->kind, kQKUndoMove);
    // A move is recorded as the distance travelled, (130 - 120, 115 - 110), where a resize records
    // the earlier rectangle.
    EXPECT_EQ(QKundolist->getRecord()->dx, 10);
    EXPECT_EQ(QKundolist->getRecord()->dy, 5);

    // Away and back again: no move.
    g->setLastMouse(130, 115);
    g->startEditGesture(true);
    g->mouseMove(160, 140);
    g->mouseMove(130, 115);
    EXPECT_EQ(Show(g->getRect()), "110,105,40,20");
    ScriptDouble::calls.clear();
    g->endEditGesture(true, false);
    // The drag went 30 and 25 pixels away and returned, so the net distance is zero. The position
    // at the end decides, not whether the pointer ever moved.
    EXPECT_EQ(messages(), (std::vector<std::string>{"K.mouseUp"}));
    EXPECT_EQ(g->getState() & 0xf84, 0u);
}

TEST_F(Gestures, TheDuplicateModifierAloneMakesTheDragDuplicate) {
    // The modifier must match exactly: Control for look 0, Alt for look 4, the Macintosh one. A
    // second modifier held with it turns duplication off.
    struct {
        uint16_t look, modifiers;
        bool duplicate;
    } cases[] = {
        {0, kQKModifierControl, true},
        {0, kQKModifierControl | kQKModifierShift, false},
        {0, kQKModifierAlt, false},
        {4, kQKModifierAlt, true},
        {4, kQKModifierControl, false},
        {4, kQKModifierAlt | kQKModifierControl, false},
    };
    Gadget *g = place({100, 100, 40, 20});
    QKbuttonstate = 1;
    for (auto &c : cases) {
        QKlookandfeel = c.look;
        QKmodifierstate = c.modifiers;
        // Each case must start with the control unselected; the Shift case would otherwise
        // deselect it instead of starting a drag.
        QKselectionlist->clearSilently();
        g->setLastMouse(120, 110);
        g->startEditGesture(true);
        EXPECT_EQ(QKselectionlist->getDuplicateOnDrag(), c.duplicate) << c.look << " " << c.modifiers;
        g->endEditGesture(false, false);
    }
}

TEST_F(Gestures, APressStartsNoGestureWhenHandledOrWithoutAButton) {
    // This handler does not pass the message on, so the press counts as handled: neither a
    // selection nor a gesture follows.
    Gadget *g = place({100, 100, 40, 20}, "taken", {On("mouseDown")});
    QKbuttonstate = 1;
    g->setLastMouse(120, 110);
    g->startEditGesture(true);
    EXPECT_EQ(g->getState() & 0xf80, 0u);
    EXPECT_FALSE(g->getStateBits(kQKObjectStateSelected)) << "the handler took the press";

    // A handler that ended in an abort (which a quit keeps set) does not stop the gesture;
    // the flag is cleared.
    DoubleHandler aborting = On("mouseDown");
    aborting.body = [](QKExecutionContext &, QKParameter *) {
        QKabortflag = true;
        return uint32_t(kQKExecutionStatusNormal);
    };
    ScriptDouble::define("aborting", {aborting});
    SetScript(g, "aborting");
    // The control's script has just been replaced, so it is parsed again before the next press.
    g->parseScript(false, true);
    QKquitflag = 1;
    g->startEditGesture(true);
    // TearDown does not reset the quit flag, so it is cleared here, right after the press that
    // needs it.
    QKquitflag = 0;
    EXPECT_FALSE(QKabortflag);
    EXPECT_EQ(g->getState() & 0xf80, 0x80u);
    g->endEditGesture(false, false);

    Gadget *h = place({200, 100, 40, 20});
    QKbuttonstate = 0;
    // This point lies on the bottom-right handle and would start a resize if a button were held.
    h->setLastMouse(239, 119);
    h->startEditGesture(true);
    EXPECT_TRUE(h->getStateBits(kQKObjectStateSelected)) << "selected all the same";
    EXPECT_EQ(h->getState() & 0xf84, 0u) << "no button held";
}

TEST_F(Gestures, ShiftOnASelectedControlAwayFromItsHandlesDeselectsIt) {
    Gadget *g = place({100, 100, 40, 20}, "k", recorders());
    QKbuttonstate = 1;
    g->setLastMouse(120, 110);
    g->startEditGesture(true);
    // The full press and release leaves the control selected, which is the starting state the
    // Shift press needs.
    g->endEditGesture(false, false);
    ASSERT_TRUE(g->getStateBits(kQKObjectStateSelected));
    QKmodifierstate = kQKModifierShift;
    ScriptDouble::calls.clear();
    g->startEditGesture(true);
    EXPECT_FALSE(g->getStateBits(kQKObjectStateSelected));
    // The press is still offered to the script first; the deselection and its message follow
    // because the handler passed it on.
    EXPECT_EQ(messages(), (std::vector<std::string>{"K.mouseDown", "K.selectedObjectChanged"}));
    // Shift on a handle of a selected control keeps it selected and resizes.
    g->endEditGesture(false, false);
    QKmodifierstate = 0;
    // A press without Shift selects the control again before the handle case.
    g->startEditGesture(true);
    g->endEditGesture(false, false);
    QKmodifierstate = kQKModifierShift;
    g->setLastMouse(139, 119);
    g->startEditGesture(true);
    EXPECT_TRUE(g->getStateBits(kQKObjectStateSelected));
    EXPECT_EQ(g->getState() & 0xf00, 0xa00u);
}

TEST_F(Gestures, ACreationReleasedAtOnceLeavesAnEightByEightControlAtTheSnappedPoint) {
    QKgrid = true;
    QKgridsize = 10;
    QKbuttonstate = 1;
    Gadget *g = place({0, 0, 128, 32}, "k", recorders());
    // Both coordinates round to the nearest multiple of 10: 53 down to 50 and 47 up to 50. The 128
    // by 32 size given to place is discarded.
    g->startCreate(53, 47);
    EXPECT_EQ(Show(g->getRect()), "50,50,8,8");
    // Of the bits 0xa24, 0xa00 are the bottom and right edges, 0x20 marks the creation and 0x4 the
    // press.
    EXPECT_EQ(g->getState() & 0xfa4, 0xa24u) << "created, pressed, by the bottom-right handle";
    ScriptDouble::calls.clear();
    g->endEditGesture(true, false);
    EXPECT_EQ(Show(g->getRect()), "50,50,8,8");
    // A creation ends with the new message in place of resizeControl, although it is carried out
    // as a resize.
    EXPECT_EQ(messages(), (std::vector<std::string>{"K.newButton", "K.mouseUp"}));
}

TEST_F(Gestures, ACreationDragGrowsFromTheBottomRight) {
    QKbuttonstate = 1;
    Gadget *g = place({0, 0, 128, 32});
    g->startCreate(40, 30);
    g->mouseMove(90, 60);
    // The pointer's own pixel is included: 90 + 1 - 40 = 51 and 60 + 1 - 30 = 31.
    EXPECT_EQ(Show(g->getRect()), "40,30,51,31") << "the pointer one inside the bottom-right corner";
}

TEST_F(Gestures, TheNewMessageNamesTheType) {
    // The second handler is there to show that a button does not get a newBackground message; its
    // entry must stay out of the log.
    Gadget *g = place({0, 0, 10, 10}, "k", {On("newButton"), On("newbackground")});
    ScriptDouble::calls.clear();
    g->sendNewMessage();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"K.newButton"}));
    QKGroup *group = new QKGroup;
    group->assignNameFromCString("G");
    group->setParent(stack);
    group->setId(stack->newId());
    stack->appendControl(group);
    card->addControl(group);
    SetScript(group, "g");
    // Neither handler passes, yet both messages are logged: handling newGroup does not suppress
    // the newBackground that follows.
    ScriptDouble::define("g", {On("newGroup"), On("newBackground")});
    ScriptDouble::calls.clear();
    group->sendNewMessage();
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"G.newGroup", "G.newBackground"}));
}

TEST_F(Gestures, ADoubleReleaseWithAnEditToolEndsTheGesture) {
    Gadget *g = place({100, 100, 40, 20}, "k", recorders());
    // mouseDoubleUp ends the gesture when an edit tool is chosen; TearDown returns to the browse
    // tool.
    QKtool = kQKToolPointer;
    QKbuttonstate = 1;
    g->setLastMouse(139, 119);
    g->startEditGesture(true);
    ScriptDouble::calls.clear();
    g->mouseDoubleUp(1);
    // No mouseUp is sent on this path although the script would record one. The resize message is
    // sent even though the pointer did not move after the press, unlike moveControl.
    EXPECT_EQ(messages(), (std::vector<std::string>{"K.resizeControl"}));
    EXPECT_EQ(g->getState() & 0xf84, 0u);
}

// ---------------------------------------------------------------------------------------
// Drawing.

TEST_F(Gestures, SelectionHandlesAreFilledInTheHandleColour) {
    QKColor saved = QKselectionhandlecolor;
    // The components are 16 bits wide and the log shows their high bytes, hence #123456.
    QKselectionhandlecolor = QKCallLogContext::Color(0x1200, 0x3400, 0x5600);
    Gadget g;
    g.QKObject::setRect({10, 20, 60, 12});
    for (bool locked : {false, true}) {
        g.setFlag(locked, kQKObjectFlagLockLocation);
        QKCallLogContext dc;
        // Ink and opacity start at unusual values so that the reset by the drawing code shows in
        // the log. Clearing the calls then removes these set-up entries.
        dc.setInk(kQKInkSrcXor);
        dc.setOpacity(40);
        dc.calls.clear();
        g.drawSelectionHandles(dc);
        std::string fill = locked ? " fill2" : "";
        // The order matters: opacity and ink first, then fill style 2 if the location is locked,
        // then the colour and the eight rectangles. The locked case ends by returning to fill 0,
        // so later drawing does not inherit the style.
        std::vector<std::string> expected = {"opacity 255", "ink 3"};
        if (locked)
            expected.push_back("fill 2 none 0 0");
        expected.push_back("fore #123456");
        for (const char *r : {"10 20 4 4", "38 20 4 4", "66 20 4 4", "10 24 4 4", "66 24 4 4", "10 28 4 4",
                              "38 28 4 4", "66 28 4 4"})
            expected.push_back(std::string("fillRect ") + r + " #123456" + fill);
        if (locked)
            expected.push_back("fill 0 none 0 0");
        EXPECT_EQ(dc.calls, expected) << (locked ? "locked" : "free");
    }
    QKselectionhandlecolor = saved;
    // While the drag command plays a scripted drag, nothing is drawn.
    QKscripteddrag = true;
    QKCallLogContext dc;
    dc.calls.clear();
    g.drawSelectionHandles(dc);
    EXPECT_TRUE(dc.calls.empty());
    QKscripteddrag = false;
}

TEST_F(Gestures, TheFocusBorderFramesTheRectangleByLook) {
    Gadget *g = place({10, 10, 20, 10});
    // Look 2 puts a 2-pixel frame wholly outside the rectangle: 10 - 2 = 8, and 20 + 4 = 24 wide.
    // Look 4 starts one pixel outside, so its frame overlaps the rectangle by one pixel: 9, and 20
    // + 2 = 22 wide. The side bars fit between top and bottom, so no pixel is filled twice.
    struct {
        uint16_t look;
        bool hidden;
        std::vector<std::string> rects;
    } cases[] = {
        {2, false, {"8 8 24 2", "8 10 2 10", "30 10 2 10", "8 20 24 2"}},
        {4, false, {"9 9 22 2", "9 11 2 8", "29 11 2 8", "9 19 22 2"}},
        {5, false, {}},
        {2, true, {}},
    };
    for (auto &c : cases) {
        QKlookandfeel = c.look;
        g->changeExtraFlags(c.hidden, kQKExtraFlagHideFocusBorder);
        QKCallLogContext dc, reference;
        g->drawFocusBorder(dc, {10, 10, 20, 10});
        // The expected colour comes from the same setDrawingColor call on a separate context, so
        // the test does not depend on the palette of each look.
        g->setDrawingColor(reference, kQKColorSlotFocus, false, false);
        std::vector<std::string> expected;
        for (const std::string &r : c.rects)
            expected.push_back("fillRect " + r + " " + ForeOf(reference));
        EXPECT_EQ(dc.drawing(), expected) << c.look << " " << c.hidden;
    }
}

TEST_F(Gestures, ArrowsPointTheirWay) {
    Gadget *g = place({0, 0, 50, 50});
    QKlookandfeel = 1;
    QKCallLogContext fore, shadow;
    g->setDrawingColor(fore, kQKColorSlotFore, false, false);
    g->setDrawingColor(shadow, kQKColorSlotShadow, false, false);
    std::string f = ForeOf(fore), s = ForeOf(shadow);
    // Directions are 0 up, 1 down, 2 left and 3 right. In the 8-pixel square at (10, 10) the
    // triangle keeps a margin of 2, so it spans 12 to 16. A sunken up arrow reaches 17 at its
    // base, and a disabled arrow takes the shadow colour.
    struct {
        uint32_t direction;
        bool sunken, disabled;
        std::string polygon;
    } cases[] = {
        {0, false, false, "polygon " + f + " 14,12 16,16 12,16"},
        {1, false, false, "polygon " + f + " 12,12 16,12 14,16"},
        {2, false, false, "polygon " + f + " 16,12 16,16 12,14"},
        {3, false, false, "polygon " + f + " 12,12 16,14 12,16"},
        {0, true, false, "polygon " + f + " 14,12 17,17 12,17"},
        {1, false, true, "polygon " + s + " 12,12 16,12 14,16"},
    };
    for (auto &c : cases) {
        g->setFlag(c.disabled, kQKObjectFlagDisabled);
        QKCallLogContext dc;
        g->drawArrow(dc, 10, 10, 8, c.direction, false, c.sunken);
        EXPECT_EQ(dc.drawing(), std::vector<std::string>{c.polygon}) << c.direction << c.sunken << c.disabled;
    }
    g->setFlag(false, kQKObjectFlagDisabled);
    // With a background the square is filled and framed first.
    QKCallLogContext back, dc;
    g->setDrawingColor(back, kQKColorSlotBack, false, false);
    g->drawArrow(dc, 10, 10, 8, 0, true, false);
    std::vector<std::string> drawn = dc.drawing();
    // Framing calls may lie between the fill and the triangle, so the first and last entries are
    // checked and the middle is left open.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn.front(), "fillRect 10 10 8 8 " + ForeOf(back));
    EXPECT_EQ(drawn.back(), "polygon " + f + " 14,12 16,16 12,16");
    // Motif draws the edges twice, lit and shaded; the Macintosh look takes a larger square.
    QKlookandfeel = 2;
    QKCallLogContext motif;
    g->drawArrow(motif, 10, 10, 8, 0, false, false);
    ASSERT_EQ(motif.drawing().size(), 2u);
    EXPECT_EQ(motif.drawing()[0].substr(0, 5), "lines");
    EXPECT_NE(motif.drawing()[0].find(" 12,16 14,12"), std::string::npos) << motif.drawing()[0];
    QKlookandfeel = 4;
    QKCallLogContext mac;
    g->drawArrow(mac, 10, 10, 8, 0, false, false);
    EXPECT_EQ(mac.drawing(), std::vector<std::string>{"polygon " + f + " 15,12 18,18 12,18"});
}

// ---------------------------------------------------------------------------------------
// Embedded scrollbars.

class Scrollbars : public Gestures {
protected:
    void SetUp() override {
        Gestures::SetUp();
        group = new QKGroup;
        group->assignNameFromCString("G");
        group->setParent(stack);
        group->setId(stack->newId());
        group->setFlag(true, kQKControlFlagLockLocation);
        stack->appendControl(group);
        card->addControl(group);
        group->QKObject::setRect({0, 0, 100, 100});
        group->setScrollbarWidth(16);
        SetScript(group, "g");
        ScriptDouble::define("g", {On("mouseMove"), On("scrollbarDrag")});
        SetScript(card, "c");
        ScriptDouble::define("c", {On("mouseMove")});
    }
    QKGroup *group = nullptr;
};

TEST_F(Scrollbars, TheScrollbarPropertyMakesAndDropsTheBar) {
    // Set before the bar exists, so that the check below shows a new bar taking over the flag.
    group->setFlag(true, kQKObjectFlagDisabled);
    QKScrollbar *h = nullptr, *v = nullptr;
    uint16_t extent = 0;
    bool changed = false;
    // The pointers, the extent and the changed flag are references the call can write. Here 560
    // stands for the horizontal bar, so h is filled in and v stays null.
    group->setScrollbarProperty(560, true, extent, h, v, changed);
    EXPECT_TRUE(changed);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(v, nullptr);
    EXPECT_TRUE(group->getFlag(kQKGroupFlagHScrollbar));
    EXPECT_EQ(h->getParent(), group);
    EXPECT_TRUE(h->isEmbedded());
    EXPECT_FALSE(h->getFlag(kQKObjectFlagTraversalOn));
    EXPECT_TRUE(h->getFlag(kQKObjectFlagDisabled)) << "the control's disabled flag";
    EXPECT_TRUE(h->getStateBits(kQKObjectStateNoMessages));
    EXPECT_NE(h->getOpenCount(), 0u) << "opened with its open control";
    QKScrollbar *made = h;
    group->setScrollbarProperty(560, true, extent, h, v, changed);
    // The flag was still true from the first call, so false here shows that it is written even
    // when nothing is done.
    EXPECT_FALSE(changed);
    EXPECT_EQ(h, made) << "the same value changes nothing";
    // A property number that is not a scrollbar's leaves the flags alone and reports no change.
    group->setScrollbarProperty(7, true, extent, h, v, changed);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(group->getFlag(kQKGroupFlagVScrollbar));
    group->setScrollbarProperty(560, false, extent, h, v, changed);
    EXPECT_TRUE(changed);
    // The caller's pointer is cleared together with the flag; the saved pointer is not used after
    // this.
    EXPECT_EQ(h, nullptr);
    EXPECT_FALSE(group->getFlag(kQKGroupFlagHScrollbar));
}

TEST_F(Scrollbars, APressOnABarIsItsUntilTheRelease) {
    group->setScrollbars(true, false);
    QKScrollbar *h = group->getHScrollbar();
    ASSERT_NE(h, nullptr);
    // A horizontal bar lies along the bottom: 100 - 16 = 84. Presses at y = 90 hit it and those at
    // y = 50 do not.
    ASSERT_EQ(Show(h->getRect()), "0,84,100,16");
    group->setLastMouse(50, 50);
    EXPECT_FALSE(group->scrollbarMouseDown(h, nullptr, 1)) << "not over the bar";
    EXPECT_EQ(group->getState() & 0xc000, 0u);

    group->setLastMouse(50, 90);
    EXPECT_TRUE(group->scrollbarMouseDown(h, nullptr, 1));
    // The mask 0xc000 holds the bits saying which bar owns the mouse; 0x4000 is the horizontal
    // one. They stay set from the press to the release and route the moves in between.
    EXPECT_EQ(group->getState() & 0xc000, 0x4000u);
    ScriptDouble::calls.clear();
    EXPECT_TRUE(group->scrollbarMouseMove(h, nullptr, 60, 91));
    // While the bar holds the mouse, the group itself gets mouseMove. Merely hovering over the bar
    // sends it to the card, as a later test shows.
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"G.mouseMove"}));
    EXPECT_EQ(group->getLastMouseX(), 60);
    EXPECT_EQ(group->getLastMouseY(), 91);
    EXPECT_TRUE(group->scrollbarMouseUp(h, nullptr, 1));
    EXPECT_EQ(group->getState() & 0xc000, 0u);
    EXPECT_FALSE(group->scrollbarMouseUp(h, nullptr, 1)) << "no bar holds the mouse";

    // The earlier move left the last position at (60, 91), still inside the bar's rows 84 to 99,
    // so no new setLastMouse is needed.
    EXPECT_TRUE(group->scrollbarDoubleDown(h, nullptr, 1)) << "the last position is still over the bar";
    EXPECT_EQ(group->getState() & 0xc000, 0x4000u);
    EXPECT_TRUE(group->scrollbarDoubleUp(h, nullptr, 1));
    EXPECT_EQ(group->getState() & 0xc000, 0u);

    // A bar whose flag is clear is not shown.
    group->setFlag(false, kQKGroupFlagHScrollbar);
    EXPECT_FALSE(group->scrollbarMouseDown(h, nullptr, 1));
}

TEST_F(Scrollbars, APressReadsTheBarsPosition) {
    // A child 300 wide in a group 100 wide leaves room to scroll to 40.
    Gadget *wide = new Gadget;
    wide->QKObject::setRect({0, 0, 300, 50});
    group->appendChild(wide);
    group->setScrollbars(true, false);
    QKScrollbar *h = group->getHScrollbar();
    // The thumb is moved on the bar itself. The press then carries that position over to the
    // group's own scroll.
    h->setThumbPosition(40);
    group->setLastMouse(50, 90);
    ASSERT_TRUE(group->scrollbarMouseDown(h, nullptr, 1));
    EXPECT_EQ(group->getHScroll(), 40);
}

TEST_F(Scrollbars, TheMouseOverABarGoesToTheCardForAGroup) {
    group->setScrollbars(true, false);
    QKScrollbar *h = group->getHScrollbar();
    ScriptDouble::calls.clear();
    // No press came first, so this is hovering and not a drag.
    EXPECT_TRUE(group->scrollbarMouseMove(h, nullptr, 50, 90));
    EXPECT_EQ(ScriptDouble::calls, (std::vector<std::string>{"C.mouseMove"}));
    ScriptDouble::calls.clear();
    EXPECT_FALSE(group->scrollbarMouseMove(h, nullptr, 50, 50)) << "away from the bars";
    group->setState(true, kQKObjectStateSelected);
    EXPECT_FALSE(group->scrollbarMouseMove(h, nullptr, 50, 90)) << "a selected control is edited, not scrolled";
    // The log was emptied before the two refused moves, so neither of them sent a message.
    EXPECT_TRUE(ScriptDouble::calls.empty());
}

} // namespace
