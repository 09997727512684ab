// Menus placed and fitted against the real work area: Wine's X11 driver on Xvfb at a fixed
// screen size (the placement reads the monitors the display lists, and the windows land
// where the system puts them).
#include "display_test_support.h"

#include "platform/windows/display/stack_window_win32.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_window_provider.h"

#include <cstdlib>

namespace {

// Opens one menu stack near the edges of the monitor's work area and checks where its window
// really lands. SetUp reads the work area and builds the menu with a single card; each test then
// sizes the menu, opens it against a rectangle, compares the client rectangle from shown() with
// the expected edges, and closes it.
class XvfbWindowModes : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        saved_noui = QKnoui;
        QKnoui = false;
        QKDisplayInfo *records = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(display->listDisplays(false, records, count));
        // With exactly one display, records[0] is the monitor that every expected position is
        // computed from.
        ASSERT_EQ(count, 1u);
        work = records[0].workarea;
        QKMemoryDeleteArray(records);
        menu = new QKStack;
        menu->assignNameFromCString("Menu");
        menu->setFlag(true, kQKObjectFlagVisible);
        QKCard *card = new QKCard;
        card->setId(menu->newId());
        menu->addCard(card);
    }
    void TearDown() override {
        // TearDown runs even after a skip in SetUp, when nothing has been created or saved yet.
        if (display == nullptr)
            return;
        delete menu;
        QKnoui = saved_noui;
        CloseTestDisplay(display);
    }
    // Where the system has the menu's window: the client rectangle on the screen.
    RECT shown() const {
        HWND h = menu->getWindow() != nullptr ? menu->getWindow()->handle : nullptr;
        EXPECT_TRUE(h != nullptr && IsWindowVisible(h));
        RECT r = {0, 0, 0, 0};
        // GetClientRect puts the corner at 0,0, so the client origin's screen position is added to
        // make the result comparable with the work area.
        GetClientRect(h, &r);
        POINT origin = {0, 0};
        ClientToScreen(h, &origin);
        OffsetRect(&r, origin.x, origin.y);
        return r;
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *menu = nullptr;
    QKRectangle work = {0, 0, 0, 0};
    bool saved_noui = false;
};

TEST_F(XvfbWindowModes, APulldownThatDoesNotFitBelowItsButtonOpensAboveIt) {
    menu->QKObject::setRect(QKRectangle{0, 0, 100, 200});
    int bottom = work.y + work.height;
    struct Case {
        int button_y;
        bool above;
    } cases[] = {{bottom - 60, true}, {work.y + 100, false}};
    // Near the bottom, the button ends at bottom - 40 and a menu 200 high would reach bottom +
    // 160, so its top is expected at bottom - 260. The other button leaves room, giving a top of
    // work.y + 120.
    for (const Case &c : cases) {
        QKRectangle button = {300, int16_t(c.button_y), 80, 20};
        ASSERT_TRUE(menu->openInMode(button, 7, nullptr, 0));
        RECT r = shown();
        EXPECT_EQ(r.left, 300);
        EXPECT_EQ(r.top, c.above ? c.button_y - 200 : c.button_y + 20) << "button at " << c.button_y;
        EXPECT_EQ(r.bottom - r.top, 200);
        menu->close();
    }
}

TEST_F(XvfbWindowModes, APopupTallerThanTheWorkAreaIsShortenedToItLessTheMargins) {
    QKRectangle exact = {200, 0, 120, uint16_t(work.height + 100)};
    menu->QKObject::setRect(exact);
    ASSERT_TRUE(menu->openInMode(exact, 8, nullptr, 1));
    RECT r = shown();
    EXPECT_EQ(r.top, work.y + 8);
    // A margin of 8 is kept at top and bottom: a work area 768 high would leave 752.
    EXPECT_EQ(r.bottom - r.top, work.height - 16);
    EXPECT_EQ(r.left, 200);
    menu->close();
}

TEST_F(XvfbWindowModes, AMenuPastTheRightEdgeMovesBackInside) {
    menu->QKObject::setRect(QKRectangle{0, 0, 150, 100});
    int right = work.x + work.width;
    ASSERT_TRUE(menu->openInMode(QKRectangle{int16_t(right - 40), int16_t(work.y + 50), 80, 20}, 7, nullptr, 0));
    RECT r = shown();
    // Left at the button's x, the menu would end at right + 110; only its horizontal position
    // changes.
    EXPECT_EQ(r.right, right - 8);
    EXPECT_EQ(r.top, work.y + 70);
    menu->close();
}

} // namespace
