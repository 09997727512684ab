// The stack window over the recording provider: the style table, realising (class, frame,
// close item, region, opacity), translucency that re-creates a visible window, rectangles
// and size limits, painting through the kept buffer (read back from the window's pixels),
// compositors, mask-shaped (layered) windows, finding a window's stack, and the surfaces.
#include "objects/object_test_support.h"
#include "stacks/stack_window_recorder.h"
#include "test_control.h"

#include "graphics/drawing_context.h"
#include "platform/services/engine_record.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"

#include <cstring>
#include <vector>

using stack_window_test::FakeWindow;
using stack_window_test::Recorder;
using stack_window_test::StackWindowRecorder;

namespace {

// ---------------------------------------------------------------------------------------
// The style function.

constexpr uint32_t kDecorated = kQKStackFlagDecorations;
constexpr uint32_t kResizable = kQKStackFlagResizable;

// One row pairs the inputs of QKStackComputeWindowStyle with the two words it must return. The
// field order is the table's own and differs from that of QKStackStyleInputs, where flags2 comes
// third.
struct StyleCase {
    const char *what;
    uint32_t mode;
    uint32_t flags;
    uint16_t decorations;
    // A percentage: 100 leaves the window opaque, while the rows at 50 and 99 gain the layered bit
    // 0x80000 in the extended style.
    uint8_t opacity;
    // True for a stack shaped by a mask. It replaces the framed style: the row with decorations
    // 0x21F comes out as plain 0x80000000, with no caption or border bits left.
    bool mask;
    uint32_t flags2;
    uint32_t style;
    uint32_t ex;
};

// Neighbouring rows tend to differ in one input, so a failure points at one rule. Making a plain
// mode 1 window resizable turns 0x00CA0000 into 0x00CF0000, a gain of 0x00050000, whereas plain
// modes 3 and 4 gain just 0x00040000.
const StyleCase kStyleCases[] = {
    {"mode 1 plain, fixed size", 1, 0, 0, 100, false, 0, 0x00CA0000, 0},
    {"mode 1 plain, resizable", 1, kResizable, 0, 100, false, 0, 0x00CF0000, 0},
    {"mode 2 with every box, resizable", 2, kDecorated | kResizable, 0x0F, 100, false, 0, 0x00CF0000, 0},
    {"mode 1 title only, fixed size", 1, kDecorated, 0x01, 100, false, 0, 0x00C00000, 0},
    {"decorations without title, menu or boxes", 1, kDecorated | kResizable, 0x10, 100, false, 0, 0x80000000, 0x80},
    {"system decoration alone, resizable", 1, kDecorated | kResizable, 0x100, 100, false, 0, 0x80040000, 0x88},
    {"force task bar", 1, kDecorated, 0x401, 100, false, 0, 0x00C00000, 0x40000},
    {"title and system, resizable", 1, kDecorated | kResizable, 0x101, 100, false, 0, 0x00C40000, 0x8},
    {"mode 3 plain, fixed size", 3, 0, 0, 100, false, 0, 0x80CA0800, 0x80},
    {"mode 3 plain, resizable", 3, kResizable, 0, 100, false, 0, 0x80CE0800, 0x80},
    {"palette plain", 4, 0, 0, 100, false, 0, 0x00CA0000, 0x80},
    {"palette plain, resizable", 4, kResizable, 0, 100, false, 0, 0x00CE0000, 0x80},
    {"palette with a menu and no title", 4, kDecorated | kResizable, 0x02, 100, false, 0, 0x000C0000, 0},
    {"mode 13 titled", 13, kDecorated, 0x01, 100, false, 0, 0x00C00000, 0x80},
    {"modal plain", 5, 0, 0, 100, false, 0, 0x80C00880, 0x81},
    {"modeless with a menu, resizable", 6, kDecorated | kResizable, 0x02, 100, false, 0, 0x00040880, 0x1},
    {"mode 7", 7, kDecorated | kResizable, 0x0F, 100, false, 0, 0x80000000, 0x88},
    {"mode 12", 12, 0, 0, 100, false, 0, 0x80000000, 0x88},
    {"mask shape over a framed window", 1, kDecorated | kResizable, 0x21F, 100, true, 0, 0x80000000, 0x80000},
    {"mask shape over a modal one", 5, 0, 0, 100, true, 0, 0x80000880, 0x80080},
    {"mask shape wins over opacity", 1, 0, 0, 40, true, 0, 0x80000000, 0x80000},
    {"opacity 50", 1, 0, 0, 50, false, 0, 0x00CA0000, 0x80000},
    {"opacity 99", 4, 0, 0, 99, false, 0, 0x00CA0000, 0x80080},
    {"mouse events pass through", 1, 0, 0, 100, false, kQKStackFlag2IgnoreMouseEvents, 0x00CA0000, 0x80020},
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it; the row's text is
// printed to tell them apart.
TEST(StackWindowStyle, EveryModeRow) {
    for (const StyleCase &c : kStyleCases) {
        // Filled by position, so the order here has to follow QKStackStyleInputs. Several members
        // are integers, and swapping two of them could compile and quietly test the wrong thing.
        QKStackStyleInputs in = {c.mode, c.flags, c.flags2, c.decorations, c.opacity, c.mask};
        uint32_t style = 0, ex = 0;
        QKStackComputeWindowStyle(in, style, ex);
        EXPECT_EQ(style, c.style) << c.what;
        EXPECT_EQ(ex, c.ex) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// A stack with a window.

// A control that fills its rectangle with one colour.
class FilledControl : public TestControl {
public:
    // Components are 16 bits wide, so full red is 0xFFFF here but reads back as 0xFF in a window
    // pixel.
    FilledControl(uint16_t red, uint16_t green, uint16_t blue) : TestControl(kQKObjectTypeButton, "button", "fill") {
        m_color = {0, red, green, blue, 0};
        // Runs after the components are stored, because it works on the finished colour; draw
        // later hands that same colour to the context.
        QKDisplay::pixelFromColor(m_color);
    }
    // Ignores dirty and fills the whole rectangle. Tests of partial painting therefore measure the
    // clipping and copying done around the control, not any restraint of its own.
    void draw(QKDrawingContext &dc, const QKRectangle &dirty) override {
        dc.setForeground(m_color);
        dc.fillRect(getRect(), false);
    }

private:
    QKColor m_color;
};

// One monitor: 1024 x 768 with a task bar of 28 at the bottom.
class OneMonitorDisplay : public QKDisplay {
public:
    // The array is allocated for the caller and no pointer to it is kept here. On a failed
    // allocation the count is left untouched.
    bool listDisplays(bool, QKDisplayInfo *&r_displays, uint32_t &r_count) override {
        if (!QKMemoryNewArray(1, sizeof(QKDisplayInfo), r_displays))
            return false;
        // The second rectangle is the work area: 768 less the 28 of the task bar gives 740, the
        // height that the size limit tests expect. The scale of 1.0 keeps stack and window
        // coordinates equal.
        r_displays[0] = QKDisplayInfo{0, {0, 0, 1024, 768}, {0, 0, 1024, 740}, 1.0f};
        r_count = 1;
        return true;
    }
    QKWindowRef opened = nullptr;
    // Shows nothing; it notes the window so that a test can see that showWindow went through the
    // display.
    void openWindow(QKWindowRef window, bool) override { opened = window; }
};

// Fixture for a stack with one card, whose windows are records kept by the recorder. It swaps the
// global display, system version and bounding rectangle for known values and puts the old ones
// back afterwards. Tests act on the stack and then read the fake window or the list of recorded
// calls.
class StackWindow : public ObjectWorld {
protected:
    // Each global is saved before it is changed, and the display and version are in place before
    // MakeChain, because opening the stack there already makes a window.
    void SetUp() override {
        ObjectWorld::SetUp();
        saved_display = QKdisplay;
        QKdisplay = &display;
        saved_version = QKplatformengine.system_version;
        // High enough for translucency, which the opacity tests depend on; one of them lowers it
        // to see the refusal.
        QKplatformengine.system_version = 0x600;
        saved_bounds = QKwindowboundingrect;
        MakeChain();
        stack->destroyWindow(); // the open made one for the stack's first rectangle
        // Forgets what the first window caused, so that tests can compare the call list exactly
        // from an empty start.
        recorder->calls.clear();
        stack->setOpenMode(1);
        // The qualified name calls the base version directly, even if QKStack overrides setRect.
        // That is why the view has to be configured by hand on the next line.
        stack->QKObject::setRect(QKRectangle{100, 80, 200, 120});
        stack->configureView(false); // the view follows the new rectangle
        // Matches the card to the stack's 200 x 120, so that a full repaint has card under every
        // pixel of the client area.
        card->setSize(200, 120);
    }
    // Windows go first, while the fake display and version are still installed, and the base
    // teardown comes last because the stack is still used here.
    void TearDown() override {
        stack->destroyWindow();
        for (QKStack *other : extra)
            other->destroyWindow();
        QKwindowboundingrect = saved_bounds;
        QKplatformengine.system_version = saved_version;
        QKdisplay = saved_display;
        ObjectWorld::TearDown();
    }
    // Looks the record up by the stack's current window on every call. Setting opacity can replace
    // the window, so a reference taken earlier may belong to the old one.
    FakeWindow &window() { return recorder->window(stack->getWindow()); }
    // Puts a red control on the card: the stack gets it first, then the card refers to it, and it
    // is opened by hand because the stack was opened before the control existed.
    FilledControl *fill(QKRectangle rect) {
        FilledControl *c = new FilledControl(0xFFFF, 0, 0);
        c->setId(stack->newId());
        c->setRect(rect);
        stack->appendControl(c);
        card->addControl(c);
        c->open();
        return c;
    }
    // Serves as the recorder's paint callback, which passes a window id and not a stack. It is
    // static so that it converts to a plain function pointer, and an id without a stack is
    // ignored.
    static void PaintStack(uintptr_t id) {
        if (QKStack *s = QKStackFindByWindowId(id))
            s->paintWindow();
    }
    // The caller owns the region and must destroy it. A failed creation is reported as a test
    // failure but does not stop the test.
    QKGfxRegionRef region(QKGfxIntegerRectangle rect) {
        QKGfxRegionRef r = nullptr;
        EXPECT_TRUE(QKGfxRegionCreate(r));
        QKGfxRegionAddRect(r, rect);
        return r;
    }
    // What the card looks like, drawn offscreen.
    std::vector<uint32_t> offscreen(uint32_t width, uint32_t height) {
        // Starts from zero so that a pixel the stack fails to draw differs from a painted one. The
        // stride given to the surface is in bytes, four for each pixel, with no padding.
        std::vector<uint32_t> pixels(size_t(width) * height, 0);
        QKStackMemorySurface surface(pixels.data(), width, height, width * 4, false);
        QKGfxRegionRef all = region({0, 0, int32_t(width), int32_t(height)});
        // The surface has to be locked around the rendering; the pixels are read after the unlock.
        EXPECT_TRUE(surface.lock());
        EXPECT_TRUE(stack->renderToSurface(surface, all));
        surface.unlock();
        QKGfxRegionDestroy(all);
        return pixels;
    }

    // Reached through its arrow operator. As a member it outlives TearDown, so the windows
    // destroyed there can still be recorded.
    StackWindowRecorder recorder;
    OneMonitorDisplay display;
    QKDisplay *saved_display = nullptr;
    uint16_t saved_version = 0;
    QKRectangle saved_bounds = {0, 0, 0, 0};
    // Stacks made by a test that may still have a window at the end. TearDown destroys their
    // windows but does not delete the stacks.
    std::vector<QKStack *> extra;
};

// ---------------------------------------------------------------------------------------
// Realising.

TEST_F(StackWindow, RealisesInTheModesClassWithTheFrameAroundTheStack) {
    // ASSERT, because the lines below look up the window's record, which exists only if this
    // succeeded.
    ASSERT_TRUE(stack->realizeWindow());
    FakeWindow &w = window();
    EXPECT_EQ(w.class_name, "QKWinClassW");
    EXPECT_TRUE(w.wide);
    EXPECT_EQ(w.title, "S") << "the stack's name";
    EXPECT_EQ(w.style, 0x00CF0000u | kQKWindowStyleClipChildrenSiblings);
    EXPECT_EQ(w.user_data, 1u) << "the mode";
    EXPECT_FALSE(w.close_disabled) << "the default decorations have the close box";
    // The recorder's frame: 23 of caption and 3 of border on each side.
    EXPECT_EQ(w.frame.x, 97);
    // The stack's top of 80 less 23 of caption and 3 of border is 54. The height is 120 + 23 + 3 +
    // 3 = 149, and the width 200 + 3 + 3 = 206.
    EXPECT_EQ(w.frame.y, 54);
    EXPECT_EQ(w.frame.width, 206);
    EXPECT_EQ(w.frame.height, 149);
    QKRectangle back = {0, 0, 0, 0};
    // The reverse step: the frame is taken off again, so the window reports the stack's own
    // rectangle and not the outer one.
    stack->getWindowRect(back);
    EXPECT_EQ(back.x, 100);
    EXPECT_EQ(back.y, 80);
    EXPECT_EQ(back.width, 200);
    EXPECT_EQ(back.height, 120);
    QKRectangle effective = stack->getEffectiveRect(true);
    EXPECT_EQ(effective.x, 100) << "the content of the window before the view is computed";
    EXPECT_EQ(effective.width, 200);
    EXPECT_TRUE(stack->realizeWindow()) << "a second realise keeps the window";
    EXPECT_EQ(recorder->windows.size(), 1u);
}

TEST_F(StackWindow, ClassFollowsModeThemeAndTheAnsiSetting) {
    // Theme 6 matters to modes 7 and 14, which get the menu class under it, while modes 8 and 9
    // stay with the popup class. The ANSI setting changes the class of mode 1 but leaves the menu
    // class as it was.
    struct Case {
        uint32_t mode;
        uint32_t theme;
        uint16_t decorations;
        bool ansi;
        const char *class_name;
        bool wide;
    } cases[] = {
        {1, 0, 0x21F, false, "QKWinClassW", true},   {6, 6, 0x21F, false, "QKWinClassW", true},
        {1, 0, 0x21F, true, "QKWinClass", false},    {7, 0, 0x21F, false, "QKPopupWinClass", false},
        {7, 6, 0x21F, false, "QKMenuWinClass", false}, {14, 6, 0x21F, false, "QKMenuWinClass", false},
        {9, 6, 0x21F, false, "QKPopupWinClass", false}, {8, 6, 0x29F, false, "QKPopupWinClass", false},
        {7, 6, 0x21F, true, "QKMenuWinClass", false},
    };
    for (const Case &c : cases) {
        recorder->theme = c.theme;
        recorder->ansi = c.ansi;
        stack->setOpenMode(int32_t(c.mode));
        stack->decorations = c.decorations;
        ASSERT_TRUE(stack->realizeWindow());
        EXPECT_EQ(window().class_name, c.class_name) << "mode " << c.mode;
        EXPECT_EQ(window().wide, c.wide) << "mode " << c.mode;
        // Needed before the next row: a second realise keeps an existing window, so the new mode
        // would otherwise be checked against the old class.
        stack->destroyWindow();
    }
}

TEST_F(StackWindow, CloseIsGreyedOnlyForDecorationsWithoutAClose) {
    // 0x0F contains neither 0x10 nor 0x20, the two bits that stand for a close box; 0x2F below
    // adds 0x20.
    stack->decorations = 0x0F;
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_TRUE(window().close_disabled);
    stack->destroyWindow();
    stack->decorations = 0x2F; // the other close bit
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_FALSE(window().close_disabled);
    stack->destroyWindow();
    // Without this flag the stack counts as having no decorations of its own, so a value of 0 in
    // decorations does not grey the close item.
    stack->setFlag(false, kQKStackFlagDecorations);
    stack->decorations = 0;
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_FALSE(window().close_disabled) << "no decorations set: the style's own system menu";
}

TEST_F(StackWindow, TheSystemPlacesAWindowUntilTheStackMoved) {
    // With this flag the system picks the position, until the stack's rectangle is marked as
    // changed. The frame then goes to 97 again, which is 100 less the border of 3.
    stack->setFlag(true, kQKStackFlagWindowManagerPlace);
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_EQ(window().frame.x, 40) << "the recorder's default position";
    stack->destroyWindow();
    stack->setState(true, kQKStackStateRectChanged);
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_EQ(window().frame.x, 97);
}

TEST_F(StackWindow, AWindowThatCannotBeMadeLeavesNone) {
    recorder->fail_create = true;
    EXPECT_FALSE(stack->realizeWindow());
    EXPECT_FALSE(stack->hasWindowHandle());
    // These calls must cope with a stack that has no window and must not try to make one, which
    // the count of one recorded call confirms.
    stack->paintWindow();
    stack->setWindowOpacity(100);
    stack->enableWindow(false);
    // Filled with other values first, so that a width of 200 proves the call wrote the rectangle.
    QKRectangle rect = {1, 2, 3, 4};
    stack->getWindowRect(rect);
    EXPECT_EQ(rect.width, 200) << "the stack rectangle without a window";
    EXPECT_EQ(recorder->calls.size(), 1u) << "only the attempt";
}

TEST_F(StackWindow, NoWindowWhileTheEngineCloses) {
    QKquitflag = 1;
    EXPECT_FALSE(stack->realizeWindow());
    // The flag is global and TearDown does not reset it. The check above is an EXPECT so that this
    // line is reached even when it fails.
    QKquitflag = 0;
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(StackWindow, ARegionShapeGoesToTheWindowAtTheClientsOffset) {
    QKStackWindowShape *shape = nullptr;
    // Allocated through the engine's memory calls because the stack takes the shape over; the test
    // frees neither the shape nor its handle.
    ASSERT_TRUE(QKMemoryNew(sizeof(QKStackWindowShape), shape));
    *shape = QKStackWindowShape{200, 120, kQKWindowShapeRegion, 0, nullptr, nullptr, nullptr};
    // Any non-null block will do as the handle, since the recorder only has to pass it along and
    // is not asked to read a real region.
    ASSERT_TRUE(QKMemoryAllocate(16, shape->handle));
    stack->setWindowShape(shape);
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_TRUE(window().has_region);
    // The region is relative to the client area, but a window takes it relative to its outer
    // corner. It is therefore shifted by 3 of border across and 3 + 23 of border and caption down.
    EXPECT_EQ(window().region_dx, 3);
    EXPECT_EQ(window().region_dy, 26);
    EXPECT_EQ(stack->getWindowShape()->handle, nullptr) << "the window owns the region now";
    stack->destroyWindow();
    EXPECT_EQ(stack->getWindowShape(), nullptr);
    // Once the window has the region, the shape's handle is null, so destroying the stack's window
    // must not free it a second time.
    EXPECT_FALSE(recorder->called("freeShapeHandle"));
}

TEST_F(StackWindow, OpacityOfTheStackSetsTheLayeredAlpha) {
    stack->appliedBlendLevel = 50;
    ASSERT_TRUE(stack->realizeWindow());
    // The level is a percentage and the alpha runs to 255: 50 * 255 / 100 is 127.5, cut to 127.
    EXPECT_EQ(window().alpha, 127);
    EXPECT_NE(window().ex_style & kQKWindowExLayered, 0u);
    stack->destroyWindow();
    stack->appliedBlendLevel = 100;
    ASSERT_TRUE(stack->realizeWindow());
    // The recorder's -1 stands for an alpha that was never set, as distinct from an alpha of 255.
    EXPECT_EQ(window().alpha, -1);
    EXPECT_EQ(window().ex_style & kQKWindowExLayered, 0u);
}

struct HookLog {
    std::vector<std::string> events;
};

// Adds " window" when the stack still has its handle. This shows that the destruction event, 2, is
// sent before the handle is cleared, so a hook can still use the window.
void LogHook(QKStack *stack, uint32_t event, void *data) {
    static_cast<HookLog *>(data)->events.push_back(std::to_string(event) + (stack->hasWindowHandle() ? " window" : ""));
}

// Removes itself while the stack is going through its hooks, the case in which a careless walk
// would skip the next hook or touch a removed entry.
void OnceHook(QKStack *stack, uint32_t event, void *data) {
    LogHook(stack, event, data);
    stack->removeWindowHook(OnceHook, data);
}

TEST_F(StackWindow, HooksHearOfTheWindowsMakingAndDestruction) {
    HookLog log, once;
    ASSERT_TRUE(stack->addWindowHook(OnceHook, &once));
    ASSERT_TRUE(stack->addWindowHook(LogHook, &log));
    // A hook is identified by its function together with its data, so the same pair again succeeds
    // without adding a second entry. Otherwise the log would hold every event twice.
    ASSERT_TRUE(stack->addWindowHook(LogHook, &log)) << "attached once";
    stack->destroyWindow();
    EXPECT_TRUE(log.events.empty()) << "no window was made";
    ASSERT_TRUE(stack->realizeWindow());
    stack->destroyWindow();
    EXPECT_EQ(log.events, (std::vector<std::string>{"1 window", "2 window"}));
    EXPECT_EQ(once.events, (std::vector<std::string>{"1 window"})) << "removed itself; the next hook still ran";
    stack->removeWindowHook(LogHook, &log);
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_EQ(log.events.size(), 2u);
}

// ---------------------------------------------------------------------------------------
// Opacity.

TEST_F(StackWindow, AVisibleWindowMadeTranslucentIsMadeAnewInItsPlace) {
    ASSERT_TRUE(stack->realizeWindow());
    QKWindowRef old = stack->getWindow();
    // The id is copied as a number because the old window is gone by the time it is compared.
    uintptr_t old_id = stack_window_test::Id(old);
    // Being visible is what selects the path that makes a new window; a hidden one keeps its
    // handle and just changes style.
    window().visible = true;
    recorder->calls.clear();
    stack->setWindowOpacity(127);
    ASSERT_NE(stack_window_test::Id(stack->getWindow()), old_id);
    FakeWindow &now = window();
    EXPECT_EQ(now.behind, old_id) << "put where the old one was";
    EXPECT_TRUE(now.visible);
    EXPECT_NE(now.ex_style & kQKWindowExLayered, 0u);
    EXPECT_EQ(now.alpha, 127);
    EXPECT_EQ(now.user_data, 1u);
    EXPECT_EQ(recorder->windows.count(old_id), 0u) << "the old window is destroyed";
    // The order matters: the new window takes its place behind the old one and is drawn before the
    // old one is destroyed, since the old window is the marker for the position.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"create QKWinClassW", "placeBehind", "redrawAll", "destroy"}));
    EXPECT_EQ(QKStackFindByWindowId(stack_window_test::Id(stack->getWindow())), stack);
    EXPECT_EQ(QKStackFindByWindowId(old_id), nullptr);
}

TEST_F(StackWindow, AHiddenWindowOnlyChangesItsExtendedStyle) {
    ASSERT_TRUE(stack->realizeWindow());
    QKWindowRef same = stack->getWindow();
    stack->setWindowOpacity(127);
    EXPECT_EQ(stack->getWindow(), same);
    EXPECT_NE(window().ex_style & kQKWindowExLayered, 0u);
    EXPECT_EQ(window().alpha, 127);
    // Reset by hand so that the next call can be seen not to write an alpha. Without this the 127
    // from before would still be there.
    window().alpha = -1;
    stack->setWindowOpacity(255);
    EXPECT_EQ(window().ex_style & kQKWindowExLayered, 0u);
    EXPECT_EQ(window().alpha, -1) << "opaque: no alpha is set";
}

TEST_F(StackWindow, OpacityNeedsALaterSystemThanVersion4) {
    ASSERT_TRUE(stack->realizeWindow());
    // The largest value below 0x500. The request must then be dropped without changing the style.
    QKplatformengine.system_version = 0x4FF;
    stack->setWindowOpacity(127);
    EXPECT_EQ(window().ex_style & kQKWindowExLayered, 0u);
}

// ---------------------------------------------------------------------------------------
// Rectangles and limits.

TEST_F(StackWindow, ARectangleMovesTheWindowOnlyWhenItDiffers) {
    ASSERT_TRUE(stack->realizeWindow());
    // Equal to the rectangle the window already has, so no move is sent, yet the current rectangle
    // is still returned.
    QKRectangle before = stack->applyRectToWindow(QKRectangle{100, 80, 200, 120});
    EXPECT_FALSE(recorder->called("move"));
    EXPECT_EQ(before.x, 100);
    before = stack->applyRectToWindow(QKRectangle{10, 20, 300, 200});
    EXPECT_TRUE(recorder->called("move"));
    EXPECT_EQ(before.x, 100) << "the rectangle it had";
    // The mark must not outlast the call, or a later move by the user could be taken for one by
    // the engine.
    EXPECT_FALSE(stack->getStateBits(kQKStackStateMovedByEngine));
    QKRectangle now = {0, 0, 0, 0};
    stack->getWindowRect(now);
    EXPECT_EQ(now.x, 10);
    EXPECT_EQ(now.y, 20);
    EXPECT_EQ(now.width, 300);
    EXPECT_EQ(now.height, 200);
}

TEST_F(StackWindow, SyncTakesTheRectangleTheUserGaveTheWindow) {
    stack->open();
    ASSERT_TRUE(stack->realizeWindow());
    stack->setState(true, kQKStackStateReopen);
    // An outer frame. Taking off 3 on the left and 26 on top gives 303 and 226; taking 6 from the
    // width and 29 from the height gives 400 x 200.
    window().frame = QKGfxIntegerRectangle{300, 200, 406, 229};
    stack->syncRectFromWindow();
    EXPECT_EQ(stack->getRect().x, 303);
    EXPECT_EQ(stack->getRect().y, 226);
    EXPECT_EQ(stack->getRect().width, 400);
    EXPECT_EQ(stack->getRect().height, 200);
    EXPECT_FALSE(stack->getStateBits(kQKStackStateReopen));
    stack->close();
}

// The limits are kept for the content but reported for the outer window, so 6 is added across and
// 29 down. A smallest content of 32 gives 38 x 61, and the maxWidth of 500 gives 506.
TEST_F(StackWindow, SizeLimitsAddTheFrameAndStopAt7FFF) {
    stack->maxWidth = 500;
    QKStackMinMaxInfo info = {};
    QKwindowboundingrect = QKRectangle{2000, 0, 100, 100}; // outside the work area: not used
    stack->getMinMaxInfo(info);
    EXPECT_EQ(info.min_track_x, 6 + 32);
    EXPECT_EQ(info.min_track_y, 29 + 32);
    EXPECT_EQ(info.max_track_x, 506);
    EXPECT_EQ(info.max_track_y, 0x7FFF) << "65535 plus the frame is cut";
    // The smaller of two bounds wins: the width limit of 506 is below the 1024 of the work area,
    // while the unlimited height falls back to the work area.
    EXPECT_EQ(info.max_size_x, 506);
    EXPECT_EQ(info.max_size_y, 740) << "the work area";
    EXPECT_EQ(info.max_position_x, 0);
    EXPECT_EQ(info.max_position_y, 0);
}

TEST_F(StackWindow, TheWindowBoundingRectangleCutsTheMaximisedArea) {
    QKStackMinMaxInfo info = {};
    QKwindowboundingrect = QKRectangle{0, 0, 800, 600};
    stack->getMinMaxInfo(info);
    // Cut to 800 x 600, then half the frame width (3) added on each side.
    EXPECT_EQ(info.max_size_x, 806);
    EXPECT_EQ(info.max_size_y, 606);
    // The border of 3 is pushed past the edge on each side, so position -3 with size 806 covers 0
    // to 800 with content. The same 3 is used vertically, and the caption does not enter into it.
    EXPECT_EQ(info.max_position_x, -3);
    EXPECT_EQ(info.max_position_y, -3);
    stack->setOpenMode(7);
    // A fresh zeroed structure, so the 0 expected below shows that the maximised fields were not
    // written.
    QKStackMinMaxInfo other = {};
    stack->getMinMaxInfo(other);
    EXPECT_EQ(other.max_size_x, 0) << "only modes 1-4 get a maximised size";
    EXPECT_EQ(other.max_track_x, 0x7FFF);
}

// ---------------------------------------------------------------------------------------
// Painting.

TEST_F(StackWindow, PaintShowsTheCardAsDrawnOffscreen) {
    fill(QKRectangle{20, 10, 50, 30});
    ASSERT_TRUE(stack->realizeWindow());
    // The recorder calls this when a redraw reaches the window; without it nothing would be
    // painted.
    recorder->paint = PaintStack;
    QKGfxRegionRef all = region({0, 0, 200, 120});
    stack->redrawWindowRegion(all);
    QKGfxRegionDestroy(all);
    std::vector<uint32_t> expected = offscreen(200, 120);
    ASSERT_EQ(window().pixels.size(), expected.size());
    EXPECT_EQ(window().pixels, expected);
    // Index row * width + column: row 15, column 30 lies inside the control, which covers columns
    // 20 to 69 and rows 10 to 39. The mask drops the alpha byte.
    EXPECT_EQ(window().pixels[size_t(15) * 200 + 30] & 0xFFFFFF, 0xFF0000u) << "the control";
    EXPECT_NE(window().pixels[size_t(100) * 200 + 150] & 0xFFFFFF, 0xFF0000u) << "the card";
    EXPECT_TRUE(recorder->called("endPaint"));
}

TEST_F(StackWindow, PaintCopiesOnlyTheUpdateRegionAndKeepsItsBuffer) {
    fill(QKRectangle{0, 0, 200, 120});
    ASSERT_TRUE(stack->realizeWindow());
    recorder->paint = PaintStack;
    // Two rectangles far apart, whose common bounds run from 10,10 to 160,100. The point 15,95 is
    // inside those bounds but in neither rectangle, which tells a copy of the region from a copy
    // of its bounds.
    QKGfxRegionRef two = region({10, 10, 20, 20});
    QKGfxRegionAddRect(two, {150, 90, 10, 10});
    stack->redrawWindowRegion(two);
    QKGfxRegionDestroy(two);
    const std::vector<uint32_t> &px = window().pixels;
    ASSERT_EQ(px.size(), size_t(200 * 120));
    EXPECT_EQ(px[size_t(15) * 200 + 15] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[size_t(95) * 200 + 155] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[size_t(50) * 200 + 100], 0u) << "between the rectangles: not copied";
    EXPECT_EQ(px[size_t(95) * 200 + 15], 0u) << "inside the bounds, outside the region";
    EXPECT_EQ(recorder->buffers_made, 1u);
    EXPECT_TRUE(recorder->called("createBuffer 200x120")) << "the client area, not the bounds";
    QKGfxRegionRef again = region({0, 0, 5, 5});
    stack->redrawWindowRegion(again);
    EXPECT_EQ(recorder->buffers_made, 1u) << "kept between paints";
    // A client area of 300 no longer fits the kept buffer of 200, so the next paint must make
    // another one.
    window().frame.width += 100; // the client grows
    // The recorded pixels were laid out for rows of 200 and would be misread at the new width.
    window().pixels.clear();
    stack->redrawWindowRegion(again);
    QKGfxRegionDestroy(again);
    EXPECT_EQ(recorder->buffers_made, 2u);
    EXPECT_TRUE(recorder->called("createBuffer 300x120"));
}

// Fills what it is given through locked pixels (the raster's stride, not its width).
bool FillGreen(void *data, QKStackSurface &surface, QKGfxRegion *region) {
    // A compositor callback: data must point to a rectangle, which receives the area that was
    // actually locked. It locks the bounds of the region in one piece and returns false if that
    // fails, in which case there is nothing to unlock.
    QKGfxRaster raster = {};
    QKGfxIntegerRectangle area;
    if (!surface.lockPixels(QKGfxRegionGetBounds(region), raster, area))
        return false;
    *static_cast<QKGfxIntegerRectangle *>(data) = area;
    for (uint32_t y = 0; y < raster.height; y++) {
        // The stride is in bytes, so the row is found through a byte pointer before the cast to
        // pixels. Stepping by width would slant the picture when the raster is part of a wider
        // buffer.
        uint32_t *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(raster.pixels) + size_t(y) * raster.stride);
        for (uint32_t x = 0; x < raster.width; x++)
            row[x] = 0xFF00FF00u;
    }
    surface.unlockPixels(area, raster);
    return true;
}

TEST_F(StackWindow, ACompositorDrawsOneRedrawInPlaceOfTheStack) {
    ASSERT_TRUE(stack->realizeWindow());
    recorder->paint = PaintStack;
    QKGfxIntegerRectangle seen = {0, 0, 0, 0};
    QKGfxRegionRef r = region({30, 40, 50, 60});
    // The compositor and its data apply to this call alone, so seen need not live beyond the
    // redraw.
    stack->redrawWindowRegionWith(r, FillGreen, &seen);
    EXPECT_EQ(seen.x, 30);
    EXPECT_EQ(seen.width, 50);
    // Row 50, column 40 is inside the region, which covers columns 30 to 79; column 100 on the
    // same row is not and keeps its zero.
    EXPECT_EQ(window().pixels[size_t(50) * 200 + 40], 0xFF00FF00u);
    EXPECT_EQ(window().pixels[size_t(50) * 200 + 100], 0u);
    stack->redrawWindowRegion(r);
    QKGfxRegionDestroy(r);
    EXPECT_NE(window().pixels[size_t(50) * 200 + 40], 0xFF00FF00u) << "the next redraw draws the stack";
}

TEST_F(StackWindow, ABufferThatCannotBeMadePaintsNothing) {
    ASSERT_TRUE(stack->realizeWindow());
    recorder->paint = PaintStack;
    recorder->fail_buffer = true;
    QKGfxRegionRef r = region({0, 0, 10, 10});
    stack->redrawWindowRegion(r);
    QKGfxRegionDestroy(r);
    EXPECT_TRUE(window().pixels.empty()) << "nothing copied";
    // A paint that was begun must also be ended when the buffer fails, or the window would be left
    // in the middle of it.
    EXPECT_TRUE(recorder->called("endPaint"));
}

TEST_F(StackWindow, AScaledWindowRedrawsTheScaledRegion) {
    ASSERT_TRUE(stack->realizeWindow());
    stack->getView().device_scale = 2.0f;
    QKGfxIntegerRectangle seen = {0, 0, 0, 0};
    recorder->paint = PaintStack;
    // The outer size for a client area doubled to 400 x 240: 400 + 6 and 240 + 29.
    window().frame.width = 406;
    window().frame.height = 269;
    QKGfxRegionRef r = region({5, 6, 10, 10});
    // The region is given in stack coordinates and the compositor sees device pixels, so 5, 6, 10,
    // 10 arrives as 10, 12, 20, 20.
    stack->redrawWindowRegionWith(r, FillGreen, &seen);
    QKGfxRegionDestroy(r);
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.y, 12);
    EXPECT_EQ(seen.width, 20);
    EXPECT_EQ(seen.height, 20);
}

// ---------------------------------------------------------------------------------------
// Mask shapes.

QKStackWindowShape *MaskShape(uint32_t width, uint32_t height, uint8_t value) {
    // The mask holds one byte for each pixel, with rows width bytes apart. The caller hands the
    // result to setWindowShape, after which the stack is responsible for freeing it.
    QKStackWindowShape *shape = nullptr;
    if (!QKMemoryNew(sizeof(QKStackWindowShape), shape))
        return nullptr;
    *shape = QKStackWindowShape{width, height, 0, width, nullptr, nullptr, nullptr};
    void *mask = nullptr;
    QKMemoryAllocate(size_t(width) * height, mask);
    std::memset(mask, value, size_t(width) * height);
    shape->mask = static_cast<uint8_t *>(mask);
    return shape;
}

TEST_F(StackWindow, AMaskShapedWindowIsLayeredAndUpdatedFromItsBitmap) {
    fill(QKRectangle{0, 0, 200, 120});
    QKStackWindowShape *shape = MaskShape(200, 120, 128);
    shape->mask[0] = 0;
    shape->mask[1] = 255;
    shape->mask[3] = 64; // partial bytes side by side
    shape->mask[4] = 255;
    stack->setWindowShape(shape);
    ASSERT_TRUE(stack->realizeWindow());
    EXPECT_EQ(window().style, kQKWindowStylePopup | kQKWindowStyleClipChildrenSiblings);
    EXPECT_EQ(window().ex_style, kQKWindowExLayered);
    // The part beyond column 200 has to be cut off, since writing it would run over into the
    // following rows of the bitmap.
    QKGfxRegionRef r = region({0, 0, 300, 10}); // wider than the shape
    stack->redrawWindowRegion(r);
    QKGfxRegionDestroy(r);
    EXPECT_TRUE(recorder->called("createLayeredBitmap"));
    // The bitmap is drawn and handed to the window at once, with no wait for a paint request, so
    // the recorder's paint callback is not set here.
    EXPECT_FALSE(recorder->called("invalidate"));
    // Points into the shape's own bitmap, which is kept between redraws; the test reads through it
    // again after the second one. It is null until the first redraw makes the bitmap.
    const uint32_t *px = static_cast<const uint32_t *>(stack->getWindowShape()->pixels);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[0], 0u);
    EXPECT_EQ(px[1], 0xFFFF0000u);
    // Red of 0xFF scaled by 128 of 255 gives 0x80, and the alpha takes the mask's value. In the
    // same way the mask byte 64 gives 0x40400000, and 0 clears the pixel completely.
    EXPECT_EQ(px[2], 0x80800000u) << "premultiplied by the mask";
    EXPECT_EQ(px[3], 0x40400000u);
    EXPECT_EQ(px[4], 0xFFFF0000u);
    EXPECT_EQ(px[5], 0x80800000u);
    EXPECT_EQ(px[size_t(20) * 200 + 5], 0u) << "outside the redrawn area";
    EXPECT_EQ(window().layered_updates, 1u);
    EXPECT_EQ(window().layered_x, 100);
    EXPECT_EQ(window().layered_y, 80);
    EXPECT_EQ(window().layered_alpha, 255);
    // Drawn again, a pixel is masked once, from its fresh colour.
    QKGfxRegionRef again = region({0, 0, 4, 4});
    stack->redrawWindowRegion(again);
    QKGfxRegionDestroy(again);
    // Masking the stored result a second time would give 128 * 128 / 255, about 0x40, in place of
    // 0x80.
    EXPECT_EQ(px[2], 0x80800000u);
    // Opacity changes of a mask-shaped window go to the layered update.
    stack->appliedBlendLevel = 50;
    stack->setWindowOpacity(127);
    // Two redraws and this opacity change make three updates; the bitmap is handed over again with
    // the new alpha.
    EXPECT_EQ(window().layered_updates, 3u);
    EXPECT_EQ(window().layered_alpha, 127);
    stack->destroyWindow();
    EXPECT_TRUE(recorder->called("freeShapeHandle"));
}

// ---------------------------------------------------------------------------------------
// Finding a window's stack, and the default stack's window.

TEST_F(StackWindow, AWindowsStackIsFoundByTheRecordsWindowId) {
    QKStack *sub = new QKStack;
    sub->assignNameFromCString("sub");
    stack->addSubstack(sub);
    // Registered before its window is made, so TearDown destroys that window even if an ASSERT
    // ends the test early.
    extra.push_back(sub);
    ASSERT_TRUE(sub->realizeWindow());
    ASSERT_TRUE(stack->realizeWindow());
    // A record built by the test, not the one the stack holds, so a match can come from the id
    // alone and not from comparing pointers.
    QKWindowRecord apart = {0, stack_window_test::Id(sub->getWindow())};
    EXPECT_EQ(stack->findStackForWindow(&apart), sub);
    EXPECT_EQ(sub->findStackForWindow(&apart), sub);
    apart.id = stack_window_test::Id(stack->getWindow());
    EXPECT_EQ(stack->findStackForWindow(&apart), stack);
    apart.id = 0x9999;
    EXPECT_EQ(stack->findStackForWindow(&apart), nullptr);
    EXPECT_EQ(stack->findStackForWindow(nullptr), nullptr);
    EXPECT_EQ(QKStackFindByWindowId(stack_window_test::Id(sub->getWindow())), sub);
    // Taken before the destruction, as the stack has no window to ask afterwards.
    uintptr_t gone = stack_window_test::Id(sub->getWindow());
    sub->destroyWindow();
    EXPECT_EQ(QKStackFindByWindowId(gone), nullptr);
}

TEST_F(StackWindow, TheDispatcherRoutesARecordMadeApartToTheWindowsStack) {
    ASSERT_TRUE(stack->realizeWindow());
    // The stack must be open to begin with, or the count of 0 at the end would prove nothing.
    ASSERT_NE(stack->getOpenCount(), 0u);
    QKWindowRecord apart = {0, stack_window_test::Id(stack->getWindow())};
    EXPECT_EQ(QKdispatcher->findStackByWindow(stack->getWindow()), stack);
    QKWindowRecord other = {0, 0x9999};
    QKdispatcher->closeWindowRequest(&other);
    EXPECT_NE(stack->getOpenCount(), 0u) << "no stack has that window";
    QKdispatcher->closeWindowRequest(&apart);
    EXPECT_EQ(stack->getOpenCount(), 0u) << "the unhandled close request closed the stack";
}

TEST_F(StackWindow, TheExtraWordNamesTheDefaultStacksWindowOnce) {
    QKStack *other = new QKStack;
    other->assignNameFromCString("other");
    stack->addSubstack(other);
    extra.push_back(other);
    ASSERT_TRUE(stack->realizeWindow());
    ASSERT_TRUE(other->realizeWindow());
    // Both globals are put back at the end of the test, as the fixture does not save them.
    QKStack *saved_default = QKdefaultstack, *saved_top = QKtopstack;
    QKdefaultstack = stack;
    QKtopstack = other;
    // A stack other than the default one stores the default stack's window id. The default stack
    // cannot usefully name itself, so it stores the top stack's.
    other->storeDefaultStackWindow();
    EXPECT_EQ(recorder->window(other->getWindow()).extra, stack_window_test::Id(stack->getWindow()));
    stack->storeDefaultStackWindow();
    EXPECT_EQ(window().extra, stack_window_test::Id(other->getWindow())) << "the default stack names the top stack";
    QKtopstack = stack;
    // Any value but zero counts as stored already, so the later call must leave it alone.
    window().extra = 7;
    stack->storeDefaultStackWindow();
    EXPECT_EQ(window().extra, 7u) << "a stored word stays";
    QKdefaultstack = saved_default;
    QKtopstack = saved_top;
}

TEST_F(StackWindow, SmallOperationsReachTheWindow) {
    ASSERT_TRUE(stack->realizeWindow());
    stack->enableWindow(false);
    EXPECT_FALSE(window().enabled);
    stack->showWindow(true);
    EXPECT_EQ(display.opened, stack->getWindow());
    // Unrelated bits are set first to show that the refresh writes the computed style in full and
    // does not merge it with the old one.
    window().ex_style = 0xFFFF;
    stack->refreshExtendedStyle();
    EXPECT_EQ(window().ex_style, 0u);
    stack->setFlags2(true, kQKStackFlag2IgnoreMouseEvents);
    stack->refreshExtendedStyle();
    // The layered bit 0x80000 together with 0x20, the same pair as in the table's row for mouse
    // events.
    EXPECT_EQ(window().ex_style, 0x80020u);
}

// ---------------------------------------------------------------------------------------
// The surfaces.

TEST(StackSurface, MemorySurfaceClipsLocksToItsPixelsWithTheCallersStride) {
    // Rows of 12 pixels hold a surface of 10, so a stride worked out from the width would give 40
    // where the caller's 48 is right.
    std::vector<uint32_t> pixels(size_t(12) * 8, 0);
    QKStackMemorySurface surface(pixels.data(), 10, 8, 12 * 4, true);
    ASSERT_TRUE(surface.lock());
    QKGfxRaster raster = {};
    QKGfxIntegerRectangle area;
    // Asks for 10 x 10 at 8,6 on a surface of 10 x 8; just 2 columns and 2 rows remain.
    ASSERT_TRUE(surface.lockPixels({8, 6, 10, 10}, raster, area));
    EXPECT_EQ(area.x, 8);
    EXPECT_EQ(area.y, 6);
    EXPECT_EQ(area.width, 2);
    EXPECT_EQ(area.height, 2);
    EXPECT_EQ(raster.stride, 48u);
    EXPECT_EQ(raster.format, 1u);
    EXPECT_EQ(raster.pixels, &pixels[size_t(6) * 12 + 8]);
    surface.unlockPixels(area, raster);
    EXPECT_FALSE(surface.lockPixels({10, 0, 5, 5}, raster, area)) << "outside";
    // The rectangle ends at column 0, which is not part of it, so it touches the surface without
    // overlapping it.
    EXPECT_FALSE(surface.lockPixels({-5, 0, 5, 5}, raster, area));
    // The two refused locks must leave no trace here: the drawn region still has the bounds of the
    // one that succeeded.
    QKGfxIntegerRectangle drawn = QKGfxRegionGetBounds(surface.getDrawnRegion());
    EXPECT_EQ(drawn.x, 8);
    EXPECT_EQ(drawn.width, 2);
    // Starts non-null so that the check below shows the failed call cleared it.
    void *target = &raster;
    EXPECT_FALSE(surface.lockTarget(0, target));
    EXPECT_EQ(target, nullptr);
}

TEST(StackSurface, GraphicsLockDrawsInWindowCoordinatesInsideTheArea) {
    std::vector<uint32_t> pixels(size_t(20) * 20, 0);
    QKStackMemorySurface surface(pixels.data(), 20, 20, 20 * 4, true);
    ASSERT_TRUE(surface.lock());
    QKGfxContextRef gc = nullptr;
    QKGfxRaster raster = {};
    // The context keeps the surface's coordinates although it covers just part of it, so callers
    // need not shift what they draw. The area takes in pixels 5 to 14, and the checks sit on both
    // sides of its corners.
    ASSERT_TRUE(surface.lockGraphics({5, 5, 10, 10}, gc, raster));
    QKGfxContextSetFillRGBAColor(gc, 0, 0, 1, 1);
    QKGfxContextAddRectangle(gc, QKGfxRectangle{0, 0, 20, 20}); // past the area on every side
    QKGfxContextFill(gc);
    surface.unlockGraphics({5, 5, 10, 10}, gc, raster);
    EXPECT_EQ(pixels[size_t(5) * 20 + 5], 0xFF0000FFu);
    EXPECT_EQ(pixels[size_t(14) * 20 + 14], 0xFF0000FFu);
    EXPECT_EQ(pixels[size_t(4) * 20 + 5], 0u);
    EXPECT_EQ(pixels[size_t(15) * 20 + 15], 0u);
}

TEST(StackSurface, CompositeDrawsTheImageWithItsOpacity) {
    std::vector<uint32_t> source(size_t(4) * 4, 0xFFFFFFFFu);
    QKGfxRaster raster = {1, 4, 4, 16, source.data()};
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster(raster, image));
    std::vector<uint32_t> pixels(size_t(8) * 8, 0xFF000000u);
    QKStackMemorySurface surface(pixels.data(), 8, 8, 32, true);
    ASSERT_TRUE(surface.lock());
    EXPECT_TRUE(surface.composite({2, 2, 4, 4}, image, {0, 0, 4, 4}, 128, 2));
    QKGfxImageRelease(image);
    uint32_t inside = pixels[size_t(3) * 8 + 3];
    // White at 128 of 255 over black gives about 128; the tolerance of 1 allows for rounding in
    // the blend.
    EXPECT_NEAR(int(inside & 0xFF), 128, 1) << std::hex << inside;
    EXPECT_EQ(pixels[size_t(1) * 8 + 1], 0xFF000000u);
    EXPECT_FALSE(surface.composite({2, 2, 4, 4}, nullptr, {0, 0, 4, 4}, 255, 2));
}

TEST(StackSurface, WithoutAProviderNothingIsMade) {
    // The provider is global, so this also clears whatever an earlier test had installed. The test
    // uses no fixture and makes its own bare stack.
    QKStackSetWindowProvider(nullptr);
    EXPECT_FALSE(QKStackHasWindowProvider());
    QKStack stack;
    EXPECT_FALSE(stack.realizeWindow());
    EXPECT_FALSE(stack.hasWindowHandle());
}

} // namespace
