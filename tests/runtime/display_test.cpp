// The display base: what the engine sees without a user interface, the beep sound, the
// mouse and click helpers, run-loop actions, callbacks and the null printer; the monitor
// cache over a display double, the pixel scale over a provider double, and the screen
// rectangles.
#include "display_test_support.h"

#include "exec/interface_screens.h"
#include "runtime/null_printer.h"
#include "runtime/resolution.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DisplayBase : public testing::Test {
protected:
    // The platform table is in place before a test body builds its display, and is taken away
    // after the body's displays are destroyed.
    void SetUp() override { QKDisplaySetPlatform(&FakeDisplayPlatform::table()); }
    void TearDown() override { QKDisplaySetPlatform(nullptr); }
};

TEST_F(DisplayBase, WithoutUserInterface) {
    QKDisplay d;
    EXPECT_EQ(d.getWidth(), 1);
    EXPECT_EQ(d.getHeight(), 1);
    QKDisplayInfo *monitors = nullptr;
    uint32_t count = 7;
    EXPECT_FALSE(d.listDisplays(false, monitors, count));
    // Starting from 5 proves that the call writes zeros instead of leaving its outputs alone.
    int16_t x = 5, y = 5;
    d.queryMouse(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    QKStringRef sound = nullptr;
    ASSERT_TRUE(d.getBeepSound(sound));
    EXPECT_EQ(TestText(sound), "system");
    QKValueRelease(sound);

    QKRectangle r;
    EXPECT_TRUE(d.getWindowGeometry(nullptr, r));
    EXPECT_EQ(r.width, 32);
    EXPECT_EQ(d.getDepth(), 0);
    EXPECT_EQ(d.getMaxPoints(), 1);
    EXPECT_EQ(d.fixed57(), 32);
    EXPECT_TRUE(QKNameIsEmpty(d.getDisplayName()));
    EXPECT_FALSE(d.checkAbortKey());
    QKStringRef keys = nullptr;
    ASSERT_TRUE(d.getKeysDown(keys));
    EXPECT_EQ(TestText(keys), "");
    QKValueRelease(keys);
    QKPoint p = {-3, 9};
    EXPECT_EQ(d.logicalToScreenPoint(p).x, -3);
}

// The cases share one display and depend on their order: a refused word must leave the earlier
// setting. After "Internal", "loud" fails and the sound still reads "internal", in lower case
// whatever case was given.
TEST_F(DisplayBase, BeepSoundAcceptsTwoWordsCaselessly) {
    QKDisplay d;
    struct Case {
        const char *set;
        bool ok;
        const char *reads;
    } cases[] = {{"Internal", true, "internal"}, {"loud", false, "internal"}, {"SYSTEM", true, "system"},
                 {"", false, "system"}};
    for (const Case &c : cases) {
        QKStringRef s = nullptr, sound = nullptr;
        ASSERT_TRUE(QKStringCreateWithCString(c.set, s));
        EXPECT_EQ(d.setBeepSound(s), c.ok) << c.set;
        ASSERT_TRUE(d.getBeepSound(sound));
        EXPECT_EQ(TestText(sound), c.reads) << c.set;
        QKValueRelease(s);
        QKValueRelease(sound);
    }
}

TEST_F(DisplayBase, StandardAndEngineColours) {
    QKDisplay d;
    EXPECT_EQ(d.getWhite().pixel, 0x00FFFFFFu);
    EXPECT_EQ(d.getWhite().red, 0xFFFF);
    // Each 16-bit channel repeats the 8-bit one, so 0x80 in the pixel reads as 0x8080. White's
    // pixel has 00 in its top byte where gray has FF.
    EXPECT_EQ(d.getGray().pixel, 0xFF808080u);
    EXPECT_EQ(d.getGray().green, 0x8080);
    EXPECT_EQ(d.getLightGray().blue, 0xC0C0);
    EXPECT_EQ(QKpencolor.pixel, 0xFF000000u);
    EXPECT_EQ(QKbrushcolor.pixel, 0xFFFFFFFFu);
    EXPECT_EQ(QKimagefillcolor.pixel, 0x00FFFFFFu);
    EXPECT_EQ(QKhilitecolor.blue, 0x8080);
    EXPECT_EQ(QKaccentcolor.pixel, 0xFF000080u);
}

// One counter serves both mechanisms: two actions bring it to 2, the one left after the removal to
// 3, and the single remaining callback to 4.
TEST_F(DisplayBase, RunloopActionsAndCallbacks) {
    QKDisplay d;
    int calls = 0;
    auto count = [](void *p) { ++*static_cast<int *>(p); };
    QKRunloopAction *first = nullptr, *second = nullptr;
    EXPECT_FALSE(d.hasRunloopActions());
    ASSERT_TRUE(d.addRunloopAction(count, &calls, first));
    ASSERT_TRUE(d.addRunloopAction(count, &calls, second));
    d.runRunloopActions();
    EXPECT_EQ(calls, 2);
    d.removeRunloopAction(first);
    // It has the same function and argument as the live second action, so removal has to match by
    // address. Matching by contents would drop the second action and leave the count at 2.
    QKRunloopAction stranger = {count, &calls, nullptr};
    d.removeRunloopAction(&stranger); // never added: nothing
    d.removeRunloopAction(nullptr);
    d.runRunloopActions();
    EXPECT_EQ(calls, 3);
    d.removeRunloopAction(second);
    EXPECT_FALSE(d.hasRunloopActions());

    QKDisplayCallback a = {count, &calls, nullptr, true}, b = {count, &calls, nullptr, true};
    d.pushCallback(&a);
    d.pushCallback(&b);
    EXPECT_FALSE(a.ran);
    // The pop takes off b, the last one pushed, so a is the one that runs.
    d.popCallback();
    d.runCallbacks();
    EXPECT_TRUE(a.ran);
    EXPECT_FALSE(b.ran);
    EXPECT_EQ(calls, 4);
    // The callback records are locals, so a is popped before it goes out of scope.
    d.popCallback();
}

TEST_F(DisplayBase, MouseAndClickLocations) {
    QKDisplay d;
    QKStack *stack = reinterpret_cast<QKStack *>(&d); // any distinct pointer; never used
    d.setMouseLoc(stack, QKPoint{10, 20});
    d.setClickLoc(nullptr, QKPoint{3, 4});
    QKStack *s = nullptr;
    QKPoint p;
    d.getMouseLoc(s, p);
    EXPECT_EQ(s, stack);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    d.getClickLoc(s, p);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(p.y, 4);
    // Replaces the pretend stack pointer, which means nothing once d is gone.
    d.setMouseLoc(nullptr, QKPoint{0, 0});
}

TEST_F(DisplayBase, NullPrinterHasNoDevice) {
    QKDisplay d;
    // The caller owns the printer and deletes it. The device name is a separate allocation,
    // present even when the name is empty, and goes back through QKMemoryDeallocate.
    QKPrinter *printer = d.createPrinter();
    ASSERT_NE(printer, nullptr);
    char *name = printer->copyDeviceName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    QKMemoryDeallocate(name);
    EXPECT_FALSE(printer->selectDeviceByName(nullptr));
    QKPrintJobDevice *device = nullptr;
    EXPECT_EQ(printer->openDevice(nullptr, device), 3);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(printer->runPrinterDialog(false, nullptr), 2);
    delete printer;
    QKStringRef printers = nullptr;
    ASSERT_TRUE(d.listPrinters(printers));
    EXPECT_EQ(TestText(printers), "");
    QKValueRelease(printers);
}

// A display with the monitors a test gives it; it counts how often it is asked.
class MonitorDisplay : public QKDisplay {
public:
    bool canCacheDisplays() override { return can_cache; }
    bool listDisplays(bool effective, QKDisplayInfo *&r_displays, uint32_t &r_count) override {
        // Counted before the empty check, so a request that finds no monitors is counted too.
        lists++;
        last_effective = effective;
        if (monitors.empty())
            return false;
        // A new block is filled on each call and not kept here, so it belongs to the caller. The
        // cache tests can then change monitors without touching a list already handed out.
        void *block = nullptr;
        if (!QKMemoryNewArray(monitors.size(), sizeof(QKDisplayInfo), block))
            return false;
        r_displays = static_cast<QKDisplayInfo *>(block);
        for (size_t i = 0; i < monitors.size(); i++)
            r_displays[i] = monitors[i];
        r_count = uint32_t(monitors.size());
        return true;
    }
    std::vector<QKDisplayInfo> monitors;
    bool can_cache = true;
    int lists = 0;
    bool last_effective = false;
};

// A monitor 600 high gets a work area 560 high. The height must be at least 40, or the cast to
// uint16_t wraps round.
QKDisplayInfo Monitor(uint32_t index, int16_t x, int16_t y, uint16_t w, uint16_t h, float scale = 1.0f) {
    // The work area leaves a task bar of 40 at the bottom.
    return QKDisplayInfo{index, {x, y, w, h}, {x, y, w, uint16_t(h - 40)}, scale};
}

// The largest overlap wins, and the earlier monitor wins a tie. The rectangle at x 900, 200 wide,
// puts 100 columns on each of the first two monitors, so index 0 is found. At 901 the split is 99
// to 101 and index 1 is found. With no overlap the distance between centres decides: the one at
// 0,1900 has its centre at 10,1910, far nearer to 50,2070 than to 500,420.
TEST_F(DisplayBase, FindsTheMonitorOfARectangle) {
    MonitorDisplay d;
    d.monitors = {Monitor(0, 0, 0, 1000, 840), Monitor(1, 1000, 0, 1000, 840), Monitor(2, 0, 2000, 100, 140)};
    struct Case {
        QKRectangle rect;
        uint32_t index;
    } cases[] = {
        {{900, 100, 200, 100}, 0},   // half on each: the earlier one
        {{899, 100, 200, 100}, 0},
        {{901, 100, 200, 100}, 1},   // more on the second
        {{1500, 100, 10, 10}, 1},
        {{-500, 300, 100, 100}, 0},  // off every screen: the nearest centre
        {{2500, 300, 100, 100}, 1},
        {{0, 1900, 20, 20}, 2},      // below the first, nearest the small one
        {{10, 10, 0, 0}, 0},         // no area: the nearest centre
        {{-32768, -32768, 65535, 65535}, 0}, // covers all: the largest overlap
    };
    for (const Case &c : cases) {
        const QKDisplayInfo *found = d.findDisplayForRect(c.rect);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->index, c.index) << c.rect.x << "," << c.rect.y;
    }
    EXPECT_FALSE(d.last_effective); // the plain list
    // Without monitors: none.
    MonitorDisplay empty;
    EXPECT_EQ(empty.findDisplayForRect(QKRectangle{0, 0, 10, 10}), nullptr);
    // The base display cannot list monitors, so the search ends in null here as well.
    QKDisplay base;
    EXPECT_EQ(base.findDisplayForRect(QKRectangle{0, 0, 10, 10}), nullptr);
}

// The lists counter tells a cached answer from a fresh one. The plain and the effective form are
// not interchangeable, so asking for the other form reads again.
TEST_F(DisplayBase, TheMonitorListIsCachedPerForm) {
    MonitorDisplay d;
    d.monitors = {Monitor(0, 0, 0, 800, 600, 1.5f), Monitor(1, 800, 0, 800, 600, 2.0f)};
    const QKDisplayInfo *list = nullptr;
    EXPECT_EQ(d.getDisplays(list, false), 2u);
    EXPECT_EQ(list[1].viewport.x, 800);
    EXPECT_EQ(d.getDisplays(list, false), 2u);
    EXPECT_EQ(d.lists, 1);
    EXPECT_EQ(d.getDisplays(list, true), 2u); // the other form is read
    EXPECT_EQ(d.lists, 2);
    EXPECT_TRUE(d.last_effective);
    d.can_cache = false; // the base's answer: read every time
    // The same form was read just before, so it is can_cache alone that forces this third read.
    d.getDisplays(list, true);
    EXPECT_EQ(d.lists, 3);
    float scale = 0;
    EXPECT_TRUE(d.getMaxPixelScale(scale));
    EXPECT_EQ(scale, 2.0f);
    // With no monitors the list comes back null with a count of 0, and the largest scale falls
    // back to 1 while still reporting success.
    d.monitors.clear();
    EXPECT_EQ(d.getDisplays(list, false), 0u);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(d.getMaxPixelScale(scale));
    EXPECT_EQ(scale, 1.0f);
}

TEST_F(DisplayBase, RefreshReportsAChangeOnlyWhenThereIsOne) {
    MonitorDisplay d;
    d.monitors = {Monitor(0, 0, 0, 800, 600)};
    bool changed = false;
    d.refreshDisplays(changed);
    EXPECT_TRUE(changed); // nothing was cached
    d.refreshDisplays(changed);
    EXPECT_FALSE(changed);
    // The number of monitors stays the same, so the change is found only if the contents are
    // compared as well as the count.
    d.monitors[0].scale = 1.25f;
    d.refreshDisplays(changed);
    EXPECT_TRUE(changed);
    d.monitors.push_back(Monitor(1, 800, 0, 800, 600));
    d.refreshDisplays(changed);
    EXPECT_TRUE(changed);
    const QKDisplayInfo *list = nullptr;
    // Remembered so that the next request can be shown to come from the list the refresh stored,
    // without another read.
    int lists = d.lists;
    EXPECT_EQ(d.getDisplays(list, false), 2u); // the refreshed list is the cache
    EXPECT_EQ(d.lists, lists);
    d.refreshDisplays(changed);
    EXPECT_FALSE(changed);
}

// A platform that lets pixel scaling change: the system's scale 2, its own 1.5.
bool s_system_scaling;
bool SystemScaling() { return s_system_scaling; }
bool CanChange() { return true; }
float SystemScale() { return 2.0f; }
float PlatformScale() { return 1.5f; }
// The two scales differ so that a value taken from the wrong function shows up in the
// expectations.
const QKResolutionProvider kChangeable = {SystemScaling, CanChange, SystemScale, PlatformScale};

// The portable table refuses both setters, so scaling stays off at 1. With the changeable table
// the refresh takes the system's scale of 2, and a scale set by hand holds only while scaling is
// on.
TEST_F(DisplayBase, PixelScale) {
    QKResolutionRefresh(nullptr); // the portable table
    EXPECT_FALSE(QKResolutionGetUsePixelScaling());
    EXPECT_EQ(QKResolutionGetPixelScale(), 1.0f);
    QKResolutionSetUsePixelScaling(true); // cannot change
    QKResolutionSetPixelScale(3.0f);
    EXPECT_FALSE(QKResolutionGetUsePixelScaling());
    EXPECT_EQ(QKResolutionGetPixelScale(), 1.0f);
    EXPECT_FALSE(QKResolutionCanChangePixelScaling());
    EXPECT_EQ(QKResolutionGetUIScale(), 1.0f);

    s_system_scaling = true;
    QKResolutionRefresh(&kChangeable);
    EXPECT_TRUE(QKusepixelscaling);
    EXPECT_EQ(QKpixelscale, 2.0f);
    QKResolutionSetPixelScale(3.0f);
    EXPECT_EQ(QKResolutionGetPixelScale(), 3.0f);
    // The pixel scale was just set to 3, yet the UI scale stays at 2.
    EXPECT_EQ(QKResolutionGetUIScale(), 2.0f);
    QKResolutionSetUsePixelScaling(false);
    EXPECT_EQ(QKResolutionGetPixelScale(), 1.0f);
    QKResolutionSetPixelScale(3.0f); // off: stays 1
    EXPECT_EQ(QKResolutionGetPixelScale(), 1.0f);
    // Switching back on starts from the system's 2, not from the 3 set earlier.
    QKResolutionSetUsePixelScaling(true);
    EXPECT_EQ(QKResolutionGetPixelScale(), 2.0f);
    // The resolution state is global, so the portable table is put back for the tests that follow.
    s_system_scaling = false;
    QKResolutionRefresh(nullptr);
    EXPECT_EQ(QKResolutionGetPixelScale(), 1.0f);
}

TEST_F(DisplayBase, ScreenPixelScalesAndRectangles) {
    MonitorDisplay d;
    // The functions below find their display through this global. It points at a local, so it is
    // cleared at the end of the body.
    QKdisplay = &d;
    double *scales = nullptr;
    // A start value of 9 shows that the count is written even when there are no monitors. That
    // case is a success with a null array.
    uint32_t count = 9;
    ASSERT_TRUE(QKResolutionGetScreenPixelScales(true, scales, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(scales, nullptr);
    QKExecutionContext ctx;
    QKRectangle rect = {1, 1, 1, 1};
    QKInterfaceGetScreenRect(ctx, false, false, rect);
    EXPECT_EQ(rect.width, 0);
    QKStringRef list = nullptr;
    QKInterfaceGetScreenRects(ctx, true, false, list);
    EXPECT_EQ(TestText(list), "");
    QKValueRelease(list);

    d.monitors = {Monitor(0, 0, 0, 800, 600, 1.5f), Monitor(1, -800, 10, 800, 600, 2.0f)};
    ASSERT_TRUE(QKResolutionGetScreenPixelScales(true, scales, count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(scales[0], 1.5);
    EXPECT_EQ(scales[1], 2.0);
    QKMemoryDeleteArray(scales);
    // With false a single scale is returned, that of the first monitor. Either way the caller
    // deletes the array.
    ASSERT_TRUE(QKResolutionGetScreenPixelScales(false, scales, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(scales[0], 1.5);
    QKMemoryDeleteArray(scales);

    QKInterfaceGetScreenRect(ctx, true, false, rect);
    EXPECT_EQ(rect.height, 560); // the work area
    QKInterfaceGetScreenRects(ctx, false, false, list);
    // Each line is left, top, right, bottom and not a size: the second monitor starts at -800,10
    // and measures 800 by 600, so it ends at 0,610. Its work area, 40 shorter, ends at 570.
    EXPECT_EQ(TestText(list), "0,0,800,600\n-800,10,0,610");
    QKValueRelease(list);
    QKInterfaceGetScreenRects(ctx, true, false, list);
    EXPECT_EQ(TestText(list), "0,0,800,560\n-800,10,0,570");
    QKValueRelease(list);
    EXPECT_EQ(ctx.status, kQKExecutionStatusNormal);
    QKdisplay = nullptr;
}

TEST_F(DisplayBase, NumberArrayGrowsByOne) {
    QKNumberArray array = {nullptr, 0};
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(QKNumberArrayAppend(array, i * 0.5));
    ASSERT_EQ(array.count, 5u);
    EXPECT_EQ(array.values[4], 2.0);
    // Makes the next allocation fail. The append must then leave the old array and its count of 5
    // as they were, so the caller can still read and free it.
    QKMemoryArmFailure(1, false);
    EXPECT_FALSE(QKNumberArrayAppend(array, 9.0));
    QKMemoryArmFailure(0, false);
    EXPECT_EQ(array.count, 5u);
    EXPECT_EQ(array.values[0], 0.0);
    QKMemoryDeleteArray(array.values);
}

} // namespace
