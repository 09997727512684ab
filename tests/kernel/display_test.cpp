// The display base: what the engine sees without a user interface, the beep sound, the
// mouse and click helpers, run-loop actions, callbacks and the null printer.
#include "display_test_support.h"

#include "runtime/null_printer.h"

#include <gtest/gtest.h>

namespace {

// Installs the fake platform table before each test and takes it away afterwards, so no test
// leaves it behind for the next. Each test makes its own QKDisplay as a local, which is destroyed
// before TearDown runs and so never outlives the table.
class DisplayBase : public testing::Test {
protected:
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
    // Starting from 5 shows that queryMouse really writes zeros and does not just leave its
    // arguments alone.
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
    // No keys down is an empty string, not a failure, and the caller still has to release it.
    QKStringRef keys = nullptr;
    ASSERT_TRUE(d.getKeysDown(keys));
    EXPECT_EQ(TestText(keys), "");
    QKValueRelease(keys);
    QKPoint p = {-3, 9};
    EXPECT_EQ(d.logicalToScreenPoint(p).x, -3);
}

// One display serves all the rows, so their order matters. A refused word must leave the earlier
// setting alone: "loud" still reads "internal", and the empty text still reads "system". Accepted
// words read back in lower case.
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

// The top byte of the pixel word is not the same throughout: white and the image fill colour have
// 0 there, the others checked have 0xFF. Channels repeat their byte, so 0x80 is 0x8080.
TEST_F(DisplayBase, StandardAndEngineColours) {
    QKDisplay d;
    EXPECT_EQ(d.getWhite().pixel, 0x00FFFFFFu);
    EXPECT_EQ(d.getWhite().red, 0xFFFF);
    EXPECT_EQ(d.getGray().pixel, 0xFF808080u);
    EXPECT_EQ(d.getGray().green, 0x8080);
    EXPECT_EQ(d.getLightGray().blue, 0xC0C0);
    EXPECT_EQ(QKpencolor.pixel, 0xFF000000u);
    EXPECT_EQ(QKbrushcolor.pixel, 0xFFFFFFFFu);
    EXPECT_EQ(QKimagefillcolor.pixel, 0x00FFFFFFu);
    EXPECT_EQ(QKhilitecolor.blue, 0x8080);
    EXPECT_EQ(QKaccentcolor.pixel, 0xFF000080u);
}

TEST_F(DisplayBase, RunloopActionsAndCallbacks) {
    QKDisplay d;
    int calls = 0;
    auto count = [](void *p) { ++*static_cast<int *>(p); };
    QKRunloopAction *first = nullptr, *second = nullptr;
    EXPECT_FALSE(d.hasRunloopActions());
    ASSERT_TRUE(d.addRunloopAction(count, &calls, first));
    ASSERT_TRUE(d.addRunloopAction(count, &calls, second));
    // Both actions have the same function and data but count as two entries, so one run makes two
    // calls.
    d.runRunloopActions();
    EXPECT_EQ(calls, 2);
    d.removeRunloopAction(first);
    // Carries the same function and data as the second action, which is still listed. The count of
    // 3 after the next run shows that removal goes by address, not by content.
    QKRunloopAction stranger = {count, &calls, nullptr};
    d.removeRunloopAction(&stranger); // never added: nothing
    d.removeRunloopAction(nullptr);
    d.runRunloopActions();
    EXPECT_EQ(calls, 3);
    d.removeRunloopAction(second);
    EXPECT_FALSE(d.hasRunloopActions());

    // These records belong to the caller, and runCallbacks sets ran in the caller's own copy.
    QKDisplayCallback a = {count, &calls, nullptr, true}, b = {count, &calls, nullptr, true};
    d.pushCallback(&a);
    d.pushCallback(&b);
    EXPECT_FALSE(a.ran);
    // Takes off b, the last one pushed, so the run reaches only a and the count goes from 3 to 4.
    d.popCallback();
    d.runCallbacks();
    EXPECT_TRUE(a.ran);
    EXPECT_FALSE(b.ran);
    EXPECT_EQ(calls, 4);
    // Pops a while it still exists; as a local declared after the display, it is destroyed first.
    d.popCallback();
}

TEST_F(DisplayBase, MouseAndClickLocations) {
    QKDisplay d;
    QKStack *stack = reinterpret_cast<QKStack *>(&d); // any distinct pointer; never used
    d.setMouseLoc(stack, QKPoint{10, 20});
    d.setClickLoc(nullptr, QKPoint{3, 4});
    QKStack *s = nullptr;
    QKPoint p;
    // Read after the click location was set, which shows that the two are stored apart.
    d.getMouseLoc(s, p);
    EXPECT_EQ(s, stack);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    d.getClickLoc(s, p);
    // The pointer held the stack from the previous read, so null here was written by getClickLoc.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(p.y, 4);
    // Takes the made-up stack pointer out of the mouse location before the display goes away.
    d.setMouseLoc(nullptr, QKPoint{0, 0});
}

TEST_F(DisplayBase, NullPrinterHasNoDevice) {
    QKDisplay d;
    QKPrinter *printer = d.createPrinter();
    ASSERT_NE(printer, nullptr);
    // Having no device gives an empty string, not null, and the copy is the caller's to
    // deallocate. The printer is the caller's too and is deleted below.
    char *name = printer->copyDeviceName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "");
    QKMemoryDeallocate(name);
    EXPECT_FALSE(printer->selectDeviceByName(nullptr));
    QKPrintJobDevice *device = nullptr;
    EXPECT_EQ(printer->openDevice(nullptr, device), 3);
    // A failed open must leave no device behind for the caller to close.
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(printer->runPrinterDialog(false, nullptr), 2);
    delete printer;
    QKStringRef printers = nullptr;
    ASSERT_TRUE(d.listPrinters(printers));
    EXPECT_EQ(TestText(printers), "");
    QKValueRelease(printers);
}

} // namespace
