// Visual effects on a real window: Wine's X11 driver on Xvfb (run by the "xvfb" test, which
// sets QK_XVFB; skipped elsewhere). The screen is locked for an effect, the card changes,
// and the unlock plays a wipe through the window's paint; what the screen shows right after
// it (before any normal redraw of the card) is the effect's last frame.
#include <windows.h>

#include "display_test_support.h"

#include "exec/interface_effects.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/blend_modes.h"
#include "platform/windows/display/stack_window_win32.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "script/visual_effect.h"
#include "stacks/card.h"
#include "stacks/objects/test_control.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/visual_effect_renderers.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGreen = 0x00C000, kRed = 0xE00000;

// A control that fills its rectangle with one colour.
class Fill : public TestControl {
public:
    Fill() : TestControl(kQKObjectTypeButton, "button", "fill") {}
    void setColour(uint32_t rgb) {
        m_color = {0, uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                   uint16_t((rgb & 0xFF) * 0x101), 0};
        QKDisplay::pixelFromColor(m_color);
    }
    void draw(QKDrawingContext &dc, const QKRectangle &) override {
        dc.setForeground(m_color);
        dc.fillRect(getRect(), false);
    }

private:
    QKColor m_color = {};
};

class XvfbEffects : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QK_XVFB") == nullptr)
            GTEST_SKIP() << "needs the X11 driver on Xvfb";
        display = OpenTestDisplay();
        ASSERT_NE(display, nullptr);
        QKGfxBlendModesInitialize();
        saved_noui = QKnoui;
        QKnoui = false;
        saved_rate = QKeffectrate;
        QKScreenLockReset();
        QKVisualEffectQueueClear();
        stack = new QKStack;
        stack->assignNameFromCString("Effects");
        stack->setOpenMode(1);
        stack->QKObject::setRect(QKRectangle{120, 100, 200, 120});
        QKCard *card = new QKCard;
        card->setId(stack->newId());
        card->setSize(200, 120);
        stack->addCard(card);
        fill = new Fill;
        fill->setColour(kGreen);
        fill->setId(stack->newId());
        fill->setRect({0, 0, 200, 120});
        stack->appendControl(fill);
        card->addControl(fill);
        stack->open();
        ASSERT_NE(stack->getWindow(), nullptr);
        QKdefaultstack = stack;
    }
    void TearDown() override {
        if (display == nullptr)
            return;
        QKVisualEffectQueueClear();
        QKScreenLockReset();
        QKdefaultstack = nullptr;
        delete stack;
        QKeffectrate = saved_rate;
        QKnoui = saved_noui;
        QKGfxBlendModesFinalize();
        CloseTestDisplay(display);
    }
    HWND handle() const { return stack->getWindow() != nullptr ? stack->getWindow()->handle : nullptr; }
    void show() {
        display->openWindow(stack->getWindow(), true);
        display->raiseWindow(stack->getWindow());
        UpdateWindow(handle());
    }
    // The card as it draws offscreen, 0xRRGGBB a pixel.
    std::vector<uint32_t> offscreen() { return StackPixelsOffscreen(stack, 200, 120); }
    // The window's client pixels through its device context, 0xRRGGBB.
    std::vector<uint32_t> window() { return WindowClientPixels(handle(), 200, 120); }
    // Polls the window without delivering any message (a message could run the card's
    // normal redraw): up to 200 polls 20 ms apart.
    bool windowShows(const std::vector<uint32_t> &want) {
        for (int turn = 0; turn < 200; turn++) {
            if (window() == want)
                return true;
            Sleep(20);
        }
        return window() == want;
    }
    // The window showing the green card; the screen locked for an effect; the card red.
    void lockAndChange() {
        show();
        ASSERT_TRUE(windowShows(std::vector<uint32_t>(200 * 120, kGreen)));
        QKExecutionContext ctx;
        QKInterfaceExecLockScreenForEffect(ctx, nullptr);
        ASSERT_NE(stack->getEffectSnapshot(), nullptr);
        fill->setColour(kRed);
        stack->dirtyAll();
    }
    static void Queue(uint32_t image) {
        QKVisualEffect *effect = nullptr;
        ASSERT_TRUE(QKMemoryNew(sizeof(QKVisualEffect), effect));
        *effect = QKVisualEffect{nullptr, nullptr, nullptr, nullptr, kQKEffectWipe, kQKEffectRight, 34, image};
        QKVisualEffectQueueAppend(effect);
    }

    QKWindowsDisplay *display = nullptr;
    QKStack *stack = nullptr;
    Fill *fill = nullptr;
    bool saved_noui = false;
    uint32_t saved_rate = 0;
};

std::string Describe(const std::vector<uint32_t> &pixels) {
    char text[64];
    std::snprintf(text, sizeof text, "%06x at 0,0, %06x at 199,119", unsigned(pixels.front()), unsigned(pixels.back()));
    return text;
}

TEST_F(XvfbEffects, AnUnlockWithAWipeEndsOnTheTargetCard) {
    QKeffectrate = 250; // very fast: 50 ms
    lockAndChange();
    Queue(kQKEffectImageCard);
    QKExecutionContext ctx;
    QKInterfaceExecUnlockScreen(ctx);
    EXPECT_FALSE(QKScreenIsLocked());
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    std::vector<uint32_t> target = offscreen();
    ASSERT_EQ(target, std::vector<uint32_t>(200 * 120, kRed));
    EXPECT_TRUE(windowShows(target)) << Describe(window());
}

// A target that is not the card shows that the frames, not the card's own redraw, reached
// the window: the card is red, the effect ends on black.
TEST_F(XvfbEffects, TheFramesReachTheWindowBeforeTheCardIsRedrawn) {
    QKeffectrate = 250;
    lockAndChange();
    Queue(kQKEffectImageBlack);
    QKExecutionContext ctx;
    QKInterfaceExecUnlockScreen(ctx);
    EXPECT_TRUE(windowShows(std::vector<uint32_t>(200 * 120, 0))) << Describe(window());
}

} // namespace
