// Playing visual effects on a stack window over the recording window layer: a display whose
// waits return at once (or report an interruption when told) and move a clock the test
// owns, every painted frame read back from the window's pixels, solid-colour cards.
//
// Most cases play a wipe to the right over a 200-pixel-wide card at a rate that makes the
// duration 200 ms, so that the width of the new picture in a frame is its elapsed time.
#include "objects/object_test_support.h"
#include "stacks/objects/test_control.h"
#include "stacks/stack_window_recorder.h"
#include "tests/stacks/objects/one_monitor_display.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/blend_modes.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "platform/services/engine_record.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "script/visual_effect.h"
#include "stacks/card.h"
#include "stacks/stack.h"
#include "stacks/stack_surface.h"
#include "stacks/visual_effect_renderers.h"

#include <cmath>
#include <string>
#include <vector>

using stack_window_test::StackWindowRecorder;

namespace {

constexpr uint32_t kWidth = 200, kHeight = 150;
constexpr uint32_t kGreen = 0x00C000, kRed = 0xE00000;

class Fill : public TestControl {
public:
    explicit Fill(uint32_t rgb) : TestControl(kQKObjectTypeButton, "button", "fill") { setColour(rgb); }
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
    QKColor m_color;
};

// The clock the display's waits move: each wait advances it by what was asked plus a lag
// (the time a frame takes), and the display logs the waits.
double s_clock = 1000.0;
double TestClock() {
    return s_clock;
}

struct Wait {
    double duration;
    bool dispatch, any_event;
    bool messages_locked, screen_locked;
    int alpha; // the window's layered alpha when the wait began
};

class EffectDisplay : public stack_test::OneMonitorDisplay {
public:
    bool wait(double duration, bool dispatch, bool any_event) override {
        int alpha = stack != nullptr && stack->getWindow() != nullptr
                        ? stack_window_test::TheRecorder().window(stack->getWindow()).alpha
                        : -2;
        waits.push_back({duration, dispatch, any_event, QKlockmessages, QKScreenIsLocked(), alpha});
        s_clock += duration + lag;
        return int(waits.size()) - 1 == interrupt_at;
    }
    void sync(QKWindowRef) override { syncs++; }
    std::vector<Wait> waits;
    int interrupt_at = -1; // the wait (from 0) that reports an interruption
    double lag = 0;
    uint32_t syncs = 0;
    QKStack *stack = nullptr;
};

std::vector<std::vector<uint32_t>> *s_frames = nullptr;

class StackEffects : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        QKGfxBlendModesInitialize(); // the inverse image subtracts
        platform = QKDisplayGetPlatform();
        platform.currentTime = TestClock;
        QKDisplaySetPlatform(&platform);
        s_clock = 1000.0;
        saved_display = QKdisplay;
        QKdisplay = &display;
        saved_version = QKplatformengine.system_version;
        QKplatformengine.system_version = 0x600;
        saved_rate = QKeffectrate;
        saved_sync = QKsyncrate;
        QKsyncrate = 20;
        MakeChain();
        stack->destroyWindow();
        QKScreenLockReset();
        QKVisualEffectQueueClear();
        stack->QKObject::setRect({0, 0, uint16_t(kWidth), uint16_t(kHeight)});
        stack->configureView(false);
        card->setSize(uint16_t(kWidth), uint16_t(kHeight));
        fill = new Fill(kGreen);
        fill->setId(stack->newId());
        fill->setRect({0, 0, uint16_t(kWidth), uint16_t(kHeight)});
        stack->appendControl(fill);
        card->addControl(fill);
        fill->open();
        display.stack = stack;
        s_frames = &frames;
        recorder->paint = [](uintptr_t id) {
            QKStack *s = QKStackFindByWindowId(id);
            if (s == nullptr)
                return;
            s->paintWindow();
            std::vector<uint32_t> pixels = stack_window_test::TheRecorder().windows[id].pixels;
            for (uint32_t &p : pixels)
                p &= 0xFFFFFF;
            s_frames->push_back(pixels);
        };
    }
    void TearDown() override {
        QKVisualEffectQueueClear();
        stack->destroyWindow();
        s_frames = nullptr;
        QKScreenLockReset();
        QKlockmessages = false;
        QKeffectrate = saved_rate;
        QKsyncrate = saved_sync;
        QKplatformengine.system_version = saved_version;
        QKdisplay = saved_display;
        QKDisplaySetPlatform(nullptr);
        QKGfxBlendModesFinalize();
        ObjectWorld::TearDown();
    }

    static void Queue(uint32_t kind, uint32_t direction, uint32_t speed = 32, uint32_t image = kQKEffectImageCard) {
        QKVisualEffect *effect = nullptr;
        ASSERT_TRUE(QKMemoryNew(sizeof(QKVisualEffect), effect));
        *effect = QKVisualEffect{nullptr, nullptr, nullptr, nullptr, kind, direction, speed, image};
        QKVisualEffectQueueAppend(effect);
    }
    // A window showing the green card, its snapshot taken, the card turned red: what a card
    // change leaves for the player.
    void prepare() {
        ASSERT_TRUE(stack->realizeWindow());
        stack->snapshotForEffect(card->getRect());
        ASSERT_NE(stack->getEffectSnapshot(), nullptr);
        fill->setColour(kRed);
        // A normal speed at this rate lasts as many milliseconds as the card is wide.
        QKeffectrate = kWidth * 3;
    }
    bool play() {
        bool cancelled = false;
        stack->effectRect(card->getRect(), cancelled);
        return cancelled;
    }
    // The columns of the frame's top row that show the colour from the left edge on.
    static uint32_t Band(const std::vector<uint32_t> &frame, uint32_t rgb) {
        uint32_t n = 0;
        while (n < kWidth && n < frame.size() && frame[n] == rgb)
            n++;
        return n;
    }
    static std::vector<uint32_t> Solid(uint32_t rgb) { return std::vector<uint32_t>(kWidth * kHeight, rgb); }
    // The elapsed times of the wipe's frames after the first picture of each effect.
    std::vector<uint32_t> bands(size_t from_frame, uint32_t rgb) {
        std::vector<uint32_t> out;
        for (size_t i = from_frame; i < frames.size(); i++)
            out.push_back(Band(frames[i], rgb));
        return out;
    }

    StackWindowRecorder recorder;
    EffectDisplay display;
    QKDisplayPlatform platform = {};
    QKDisplay *saved_display = nullptr;
    uint16_t saved_version = 0;
    uint32_t saved_rate = 0, saved_sync = 0;
    Fill *fill = nullptr;
    std::vector<std::vector<uint32_t>> frames;
};

// ---------------------------------------------------------------------------------------
// The frame loop.

TEST_F(StackEffects, AWipeShowsTheOldPictureThenGrowsByTheClockToTheTarget) {
    prepare();
    Queue(kQKEffectWipe, kQKEffectRight);
    EXPECT_FALSE(play());
    ASSERT_EQ(frames.size(), 202u) << "the old picture, then elapsed 0 to 200 one by one";
    EXPECT_EQ(frames[0], Solid(kGreen));
    for (uint32_t e = 0; e <= kWidth; e++) {
        ASSERT_EQ(Band(frames[e + 1], kRed), e) << "frame " << e;
        ASSERT_EQ(frames[e + 1][kWidth - 1], e == kWidth ? kRed : kGreen) << "frame " << e;
    }
    EXPECT_EQ(frames.back(), Solid(kRed)) << "the last frame is the target";
    EXPECT_EQ(display.syncs, 201u) << "every frame is flushed";
    // The sync-rate wait first, then one wait a frame up to the next millisecond.
    ASSERT_EQ(display.waits.size(), 201u);
    EXPECT_DOUBLE_EQ(display.waits[0].duration, 0.02);
    for (const Wait &w : display.waits) {
        EXPECT_FALSE(w.dispatch);
        EXPECT_TRUE(w.any_event);
        EXPECT_TRUE(w.messages_locked);
        EXPECT_TRUE(w.screen_locked);
    }
    for (size_t i = 1; i < display.waits.size(); i++)
        EXPECT_NEAR(display.waits[i].duration, 0.001, 1e-9) << "wait " << i;
    EXPECT_FALSE(QKlockmessages) << "restored";
    EXPECT_FALSE(QKScreenIsLocked());
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    EXPECT_FALSE(stack->isPlayingEffect());
    EXPECT_EQ(stack->getUpdateRegion() != nullptr, true) << "the card is redrawn normally afterwards";
}

TEST_F(StackEffects, SlowFramesSkipAheadButElapsedAlwaysGrows) {
    prepare();
    display.lag = 0.0375;
    Queue(kQKEffectWipe, kQKEffectRight);
    EXPECT_FALSE(play());
    std::vector<uint32_t> e = bands(1, kRed);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.front(), 0u);
    EXPECT_EQ(e.back(), kWidth);
    for (size_t i = 1; i < e.size(); i++)
        EXPECT_GT(e[i], e[i - 1]) << "frame " << i;
    // Each frame after the first catches up with the clock: the lag rounded up.
    for (size_t i = 2; i + 1 < e.size(); i++)
        EXPECT_EQ(e[i], uint32_t(std::ceil((e[i - 1] / 1000.0 + display.lag) * 1000.0 - 1e-6))) << "frame " << i;
    EXPECT_LE(e.size(), 8u);
    for (const Wait &w : display.waits)
        EXPECT_GE(w.duration, 0.0) << "a late frame waits nothing";
}

// A frame whose clock stands still still moves one millisecond on.
TEST_F(StackEffects, AClockThatStandsStillStillEndsTheEffect) {
    prepare();
    platform.currentTime = [] { return 5.0; };
    Queue(kQKEffectWipe, kQKEffectRight);
    EXPECT_FALSE(play());
    std::vector<uint32_t> e = bands(1, kRed);
    ASSERT_EQ(e.size(), kWidth + 1);
    for (uint32_t i = 0; i <= kWidth; i++)
        EXPECT_EQ(e[i], i);
}

TEST_F(StackEffects, QueuedEffectsChainFromEachOthersEnd) {
    prepare();
    Queue(kQKEffectWipe, kQKEffectRight, 32, kQKEffectImageBlack);
    Queue(kQKEffectWipe, kQKEffectRight, 32, kQKEffectImageCard);
    EXPECT_FALSE(play());
    ASSERT_EQ(frames.size(), 2 * 202u);
    EXPECT_EQ(frames[0], Solid(kGreen));
    EXPECT_EQ(frames[201], Solid(0)) << "the first ends on black";
    EXPECT_EQ(frames[202], Solid(0)) << "the second starts from black";
    EXPECT_EQ(Band(frames[303], kRed), 100u);
    EXPECT_EQ(frames[303][kWidth - 1], 0u) << "the rest is still black";
    EXPECT_EQ(frames.back(), Solid(kRed));
    // The last target is the snapshot now.
    QKGfxImage *snapshot = stack->getEffectSnapshot();
    ASSERT_NE(snapshot, nullptr);
    uint32_t pixel = 0;
    ASSERT_TRUE(QKGfxImageGetPixel(snapshot, 10, 10, pixel));
    EXPECT_EQ(pixel & 0xFFFFFF, kRed);
}

// ---------------------------------------------------------------------------------------
// Interruptions.

TEST_F(StackEffects, AnInterruptedFirstWaitDropsThatEffectAndTheRest) {
    prepare();
    QKGfxImage *before = stack->getEffectSnapshot();
    Queue(kQKEffectWipe, kQKEffectRight);
    Queue(kQKEffectDissolve, 0);
    display.interrupt_at = 0;
    EXPECT_TRUE(play());
    ASSERT_EQ(frames.size(), 1u) << "only the old picture was drawn";
    EXPECT_EQ(frames[0], Solid(kGreen));
    EXPECT_EQ(display.waits.size(), 1u);
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    // The stack keeps the picture the window still shows.
    EXPECT_EQ(stack->getEffectSnapshot(), before);
    EXPECT_FALSE(QKlockmessages);
    EXPECT_FALSE(QKScreenIsLocked());
}

TEST_F(StackEffects, AnInterruptionDuringTheAnimationShowsTheEndAndLaterEffectsJumpThere) {
    prepare();
    Queue(kQKEffectWipe, kQKEffectRight, 32, kQKEffectImageBlack);
    Queue(kQKEffectWipe, kQKEffectRight, 32, kQKEffectImageCard);
    display.interrupt_at = 3; // the wait after the third frame
    EXPECT_TRUE(play());
    // First effect: the old picture, elapsed 0, 1 and 2, then the end at once. Second: its
    // old picture (black), its first frame, then its end.
    ASSERT_EQ(frames.size(), 5u + 3u);
    EXPECT_EQ(bands(1, 0), (std::vector<uint32_t>{0, 1, 2, kWidth, kWidth, kWidth, 0}));
    EXPECT_EQ(frames[4], Solid(0));
    EXPECT_EQ(frames[7], Solid(kRed));
    EXPECT_EQ(display.waits.size(), 5u) << "first: sync and 3 frames; second: its sync wait only";
}

// ---------------------------------------------------------------------------------------
// Targets, kinds and speeds.

TEST_F(StackEffects, TheTargetIsTheCardOrAColour) {
    const struct {
        uint32_t image;
        uint32_t rgb;
    } cases[] = {
        {kQKEffectImageCard, kRed},     {kQKEffectImageBlack, 0x000000}, {kQKEffectImageWhite, 0xFFFFFF},
        {kQKEffectImageGray, 0x7F7F7F}, {kQKEffectImageInverse, 0x1FFFFF}, // grey is 0.5, 127 in bytes
        {0, kRed}, // any other value draws the card
    };
    prepare();
    for (const auto &c : cases) {
        frames.clear();
        stack->snapshotForEffect(card->getRect());
        Queue(kQKEffectWipe, kQKEffectLeft, 34, c.image);
        play();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), Solid(c.rgb)) << "image " << c.image;
    }
}

// A name that is no effect word plays as long as any effect but draws nothing: the window
// keeps the old picture until the card is redrawn.
TEST_F(StackEffects, ANameThatIsNoEffectDrawsNothing) {
    prepare();
    Queue(0, 0);
    EXPECT_FALSE(play());
    ASSERT_EQ(frames.size(), 202u);
    for (const std::vector<uint32_t> &frame : frames)
        ASSERT_EQ(frame, Solid(kGreen));
}

TEST_F(StackEffects, APlainEffectRedrawsTheOldPictureAndWaitsTheSyncRate) {
    prepare();
    Queue(kQKEffectPlain, 0);
    EXPECT_FALSE(play());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Solid(kGreen));
    ASSERT_EQ(display.waits.size(), 1u);
    EXPECT_DOUBLE_EQ(display.waits[0].duration, 0.02);
    EXPECT_EQ(display.syncs, 0u);
    EXPECT_EQ(stack->getEffectSnapshot(), nullptr) << "a plain effect leaves no picture";
}

// The window fades from its opacity to the stack's over the effect's frames.
TEST_F(StackEffects, TheWindowOpacityStepsTowardsTheStacksOverTheFrames) {
    prepare();
    QKExecutionContext ctx;
    ASSERT_TRUE(stack->setBlendLevelProperty(ctx, 60)); // opacity 40
    ASSERT_EQ(stack->appliedBlendLevel, 100);
    Queue(kQKEffectPlain, 0);
    EXPECT_FALSE(play());
    // The waits after the sync wait each follow a frame: elapsed 0, 1, ... 199.
    ASSERT_EQ(display.waits.size(), kWidth + 1);
    for (uint32_t e = 0; e < kWidth; e++) {
        int want = int(std::lround(((40.0 - 100.0) * 255.0 * e / kWidth + 100.0 * 255.0) / 100.0));
        ASSERT_EQ(display.waits[e + 1].alpha, want == 255 ? -1 : want) << "elapsed " << e;
    }
    EXPECT_EQ(recorder->window(stack->getWindow()).alpha, 102) << "40 % at the end";
    EXPECT_EQ(stack->appliedBlendLevel, 40);
}

TEST(VisualEffectDuration, TheRateSpreadsOverTheSpeed) {
    const struct {
        uint32_t kind, speed, rate, duration;
    } cases[] = {
        {kQKEffectWipe, 30, 2000, 2000},   {kQKEffectWipe, 31, 2000, 1000},      {kQKEffectWipe, 32, 2000, 666},
        {kQKEffectWipe, 33, 2000, 500},    {kQKEffectWipe, 34, 2000, 400},       {kQKEffectDissolve, 32, 2000, 1332},
        {kQKEffectDissolve, 30, 2000, 4000},
        // "very" alone, and speeds outside the words, count as the nearer end.
        {kQKEffectWipe, 29, 2000, 2000},   {kQKEffectWipe, 0, 2000, 2000},       {kQKEffectWipe, 99, 2000, 400},
        // Never less than a millisecond; long rates do not wrap.
        {kQKEffectWipe, 34, 0, 1},         {kQKEffectWipe, 34, 3, 1},            {kQKEffectDissolve, 34, 0, 2},
        {kQKEffectDissolve, 30, 4000000000u, UINT32_MAX},
    };
    for (const auto &c : cases) {
        QKVisualEffect effect = {nullptr, nullptr, nullptr, nullptr, c.kind, 0, c.speed, kQKEffectImageCard};
        EXPECT_EQ(QKVisualEffectDuration(effect, c.rate), c.duration)
            << "kind " << c.kind << " speed " << c.speed << " rate " << c.rate;
    }
}

// ---------------------------------------------------------------------------------------
// What plays nothing.

TEST_F(StackEffects, WithoutAWindowOrASnapshotTheQueueIsDropped) {
    Queue(kQKEffectWipe, kQKEffectRight);
    EXPECT_FALSE(play()) << "no window";
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    ASSERT_TRUE(stack->realizeWindow());
    Queue(kQKEffectWipe, kQKEffectRight);
    EXPECT_FALSE(play()) << "no snapshot";
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(display.waits.empty());
    // A rectangle outside the card has no area to play in.
    stack->snapshotForEffect(card->getRect());
    Queue(kQKEffectWipe, kQKEffectRight);
    bool cancelled = true;
    stack->effectRect({300, 300, 10, 10}, cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(QKvisualeffectqueue, nullptr);
    EXPECT_TRUE(frames.empty());
}

TEST_F(StackEffects, OnlyTheRectangleIsDrawn) {
    prepare();
    Queue(kQKEffectWipe, kQKEffectRight, 32, kQKEffectImageWhite);
    bool cancelled = false;
    stack->effectRect({50, 20, 100, 60}, cancelled);
    ASSERT_FALSE(frames.empty());
    // The recorder's window starts black; only the rectangle turned white.
    const std::vector<uint32_t> &last = frames.back();
    ASSERT_EQ(last.size(), size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            bool inside = x >= 50 && y >= 20 && x < 150 && y < 80;
            ASSERT_EQ(last[y * kWidth + x], inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    // The old picture went over the rectangle alone.
    const std::vector<uint32_t> &first = frames.front();
    for (uint32_t x = 0; x < kWidth; x++) {
        ASSERT_EQ(first[19 * kWidth + x], 0u) << x;
        ASSERT_EQ(first[20 * kWidth + x], x >= 50 && x < 150 ? kGreen : 0u) << x;
    }
}

// At the screen's scale and under the vertical scroll the area is the rectangle's window
// pixels, and the last frame there is what the window's own paint draws.
TEST_F(StackEffects, TheLastFrameIsTheWindowsOwnDrawingAtAnyScaleAndScroll) {
    const struct {
        float scale;
        int32_t scroll;
        QKRectangle rect; // card coordinates
    } cases[] = {
        {1.0f, 0, {0, 0, 200, 150}},  {2.0f, 0, {0, 0, 200, 150}},  {1.0f, 10, {0, 0, 200, 160}},
        {2.0f, 10, {30, 25, 90, 50}}, {1.5f, 0, {11, 7, 101, 53}},
    };
    prepare();
    Fill *square = new Fill(0x2040F0);
    square->setId(stack->newId());
    square->setRect({20, 30, 50, 40});
    stack->appendControl(square);
    card->addControl(square);
    square->open();
    card->setSize(uint16_t(kWidth), uint16_t(kHeight + 10));
    for (const auto &c : cases) {
        stack->setScaleFactor(c.scale);
        stack->setScroll(c.scroll);
        uint32_t w = uint32_t(kWidth * c.scale), h = uint32_t(kHeight * c.scale);
        // The window's client area in device pixels.
        stack_window_test::FakeWindow &window = recorder->window(stack->getWindow());
        window.frame = stack_window_test::Adjust({window.frame.x, window.frame.y, int32_t(w), int32_t(h)},
                                                 window.style, window.ex_style);
        window.pixels.clear();
        fill->setColour(kGreen);
        stack->snapshotForEffect(c.rect);
        fill->setColour(kRed);
        frames.clear();
        Queue(kQKEffectWipe, kQKEffectDown);
        bool cancelled = false;
        stack->effectRect(c.rect, cancelled);
        ASSERT_FALSE(frames.empty());
        // The window's own paint of everything, and where the rectangle lies in it.
        std::vector<uint32_t> direct(size_t(w) * h, 0);
        QKStackMemorySurface surface(direct.data(), w, h, w * 4, false);
        QKGfxRegionRef all = nullptr;
        ASSERT_TRUE(QKGfxRegionCreate(all));
        QKGfxRegionAddRect(all, {0, 0, int32_t(w), int32_t(h)});
        ASSERT_TRUE(surface.lock());
        stack->updateWindow(surface, all);
        surface.unlock();
        QKGfxRegionDestroy(all);
        QKRectangle pixels = QKStackTransformBounds(stack->getDeviceTransform(), c.rect);
        pixels = QKRectangleIntersect(pixels, {0, 0, uint16_t(w), uint16_t(h)});
        const std::vector<uint32_t> &last = frames.back();
        ASSERT_EQ(last.size(), direct.size());
        uint32_t differ = 0, outside = 0;
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++) {
                bool inside = int32_t(x) >= pixels.x && int32_t(y) >= pixels.y &&
                              x < uint32_t(pixels.x + pixels.width) && y < uint32_t(pixels.y + pixels.height);
                uint32_t got = last[y * w + x];
                if (inside && got != (direct[y * w + x] & 0xFFFFFF))
                    differ++;
                if (!inside && got != 0)
                    outside++;
            }
        EXPECT_EQ(differ, 0u) << "scale " << c.scale << " scroll " << c.scroll;
        EXPECT_EQ(outside, 0u) << "scale " << c.scale << " scroll " << c.scroll;
    }
    stack->setScroll(0);
}

} // namespace
