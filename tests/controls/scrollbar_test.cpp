// The scrollbar over a stack built in the test: the update in both range directions, the
// thumb rectangles against the Python model (scrollbar_thumb_model.py), the layout's
// thickness, the press and its parts (with Shift), the repeat on the display's pending
// messages under a test clock, the drag, the button-2 jump, keys, the first open, the
// widget kinds, and a group scrolled by its embedded bars.
#include "objects/object_test_support.h"
#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "controls/scrollbar.h"
#include "runtime/event_queue.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "text/fonts/font.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scrollbar_thumb_model.inc"

namespace {

// Time in seconds, moved by hand. The platform's clock is a plain function with no argument, so
// the value has to live at file scope.
double s_clock = 0;
double TestClock() {
    return s_clock;
}

// The fixture opens one 200 x 20 bar on a card and drives it through the entry points a window
// would call: mouseMove, mouseDown and mouseUp, then the display's pending messages for the
// repeat. What the bar sends is gathered in log. Look, button, modifier and tracked part are
// globals, so they're reset around each test.
class Scrollbars : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        // A copy of the platform in use with only the clock replaced. It's a member because the
        // display is given its address, which must stay good until TearDown clears it.
        platform = QKDisplayGetPlatform();
        platform.currentTime = TestClock;
        QKDisplaySetPlatform(&platform);
        s_clock = 100;
        MakeChain();
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        QKscrollbartrackedpart = 0;
        QKbuttonstate = 0;
        bar = add(QKRectangle{0, 0, 200, 20});
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        QKproportionalthumbs = true;
        QKmodifierstate = 0;
        QKbuttonstate = 0;
        QKscrollbartrackedpart = 0;
        // The objects are taken down while the test platform is still in place; clearing it comes
        // last.
        ObjectWorld::TearDown();
        QKDisplaySetPlatform(nullptr);
    }
    // A bar of the card, opened (first open: border 2), with no border shown so that the
    // geometry is the rectangle's.
    QKScrollbar *add(QKRectangle rect) {
        QKScrollbar *b = new QKScrollbar;
        b->assignNameFromCString("bar");
        b->setId(stack->newId());
        b->setParent(stack);
        stack->appendControl(b);
        card->addControl(b);
        b->open();
        b->setFlag(false, kQKObjectFlagShowBorder);
        // The size is given after the open because a first open changes a scrollbar 16 wide to 20.
        // The direction must then be settled before layout works out the thickness from it.
        b->setRect(rect);
        b->syncOrientation();
        b->layout();
        return b;
    }
    // Handlers on the bar that log "name value" and answer the status.
    void listen(std::vector<std::pair<std::string, uint32_t>> names) {
        std::vector<DoubleHandler> handlers;
        for (auto &[name, status] : names) {
            DoubleHandler h = Answers(kQKHandlerKindMessage, name, status);
            // Copies, because the handler runs long after the loop's references have gone.
            std::string n = name;
            uint32_t s = status;
            h.body = [this, n, s](QKExecutionContext &, QKParameter *) {
                // Only the first parameter is logged, so a mouseDown reads as mouseDown 1 and a
                // drag as its value.
                log.push_back(n + (ScriptDouble::last_parameters.empty() ? "" : " " + ScriptDouble::last_parameters[0]));
                return s;
            };
            handlers.push_back(h);
        }
        ScriptDouble::define("bar", handlers);
        SetScript(bar, "bar");
    }
    // mouseDown takes no place, only a button, so the move before it sets where the press lands.
    // The button mask is set first as well: button 1 is bit 0, button 2 gives 2 and button 3 gives
    // 4. The repeat looks at it to see whether the button is still held.
    void press(int16_t x, int16_t y, uint16_t button = 1) {
        bar->mouseMove(x, y);
        QKbuttonstate = uint16_t(1u << (button - 1));
        bar->mouseDown(button);
    }
    void releaseAt(int16_t x, int16_t y, uint16_t button = 1) {
        // Places the pointer without a move, so an armed thumb isn't dragged on the way to the
        // release.
        bar->setLastMouse(x, y);
        QKbuttonstate = 0;
        bar->mouseUp(button);
    }
    // Delivers the bar's pending messages due by now.
    void runDue() {
        // The time is read once. A repeat posted during delivery is due later than now, so one
        // call gives at most one step.
        double now = s_clock, next = 1e9;
        while (QKdisplay->handlePendingMessages(now, next, true)) {
        }
    }
    // Looks for a message of this bar by name; -1 stands for none pending.
    double pendingTime(const char *name) {
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
            const QKPendingMessage *m = QKdisplay->getMessage(i);
            if (m->object == bar && Text(m->name) == name)
                return m->time;
        }
        return -1;
    }
    void setRange(double start, double end) {
        QKExecutionContext ctx;
        // to_string writes six decimals, so 10 goes in as 10.000000, and that text is what the
        // start property gives back.
        QKStringRef s = Str(std::to_string(start).c_str()), e = Str(std::to_string(end).c_str());
        EXPECT_TRUE(bar->setStartValueProperty(ctx, s));
        EXPECT_TRUE(bar->setEndValueProperty(ctx, e));
        QKValueRelease(s);
        QKValueRelease(e);
    }

    QKDisplayPlatform platform;
    uint16_t saved_look = 2;
    QKScrollbar *bar = nullptr;
    std::vector<std::string> log;
};

std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

TEST_F(Scrollbars, ANewBarHasTheDefaults) {
    QKScrollbar fresh;
    EXPECT_EQ(fresh.getType(), 51u);
    EXPECT_STREQ(fresh.getTypeString(), "scrollbar");
    EXPECT_EQ(fresh.getFlags(), kQKObjectFlagsDefault | 0x2001u);
    EXPECT_EQ(Show(fresh.getRect()), "0,0,20,20");
    EXPECT_EQ(fresh.getThumbPosition(), 0);
    EXPECT_EQ(fresh.getThumbSize(), 8192);
    EXPECT_EQ(fresh.getLineIncrement(), 512);
    EXPECT_EQ(fresh.getPageIncrement(), 8192);
    EXPECT_EQ(fresh.getStartValue(), 0);
    EXPECT_EQ(fresh.getEndValue(), 65535);
    EXPECT_TRUE(fresh.isHorizontal());
    // Its proportional thumb on a long bar: an eighth of the track (161 pixels), at least 8.
    QKRectangle t = bar->getThumbRect(0);
    EXPECT_EQ(Show(t), "20,0,20,20");
    // 161 x 8192 / 65535 is 20.13, which rounds to 20.
    EXPECT_EQ(t.width, uint16_t(std::lround(161 * 8192.0 / 65535)));
}

TEST_F(Scrollbars, TheCopyKeepsTheRangeButNotTheOwnerOrTheEmbeddedBit) {
    setRange(10, 20);
    QKExecutionContext ctx;
    QKStringRef format = Str("0.00");
    bar->setNumberFormatProperty(ctx, format);
    QKValueRelease(format);
    bar->setEmbedded(true);
    // Any owner would do here, so the bar is linked to itself; the link and the embedded mark are
    // taken off again before teardown.
    bar->setOwnerLink(bar);
    QKScrollbar copy(*bar);
    EXPECT_EQ(copy.getStartValue(), 10);
    EXPECT_EQ(copy.getEndValue(), 20);
    QKStringRef text = nullptr;
    ASSERT_TRUE(copy.getStartValueProperty(ctx, text));
    EXPECT_EQ(Text(text), "10.000000");
    QKValueRelease(text);
    uint16_t w, mn, mx, sw, smn, smx;
    copy.getNumberFormat(w, mn, mx);
    bar->getNumberFormat(sw, smn, smx);
    EXPECT_EQ(mx, 2);
    EXPECT_EQ(w * 10000 + mn * 100 + mx, sw * 10000 + smn * 100 + smx);
    EXPECT_FALSE(copy.isEmbedded());
    EXPECT_EQ(copy.getOwnerLink(), nullptr);
    bar->setOwnerLink(nullptr);
    bar->setEmbedded(false);
}

TEST_F(Scrollbars, ThumbRectanglesFollowTheModel) {
    uint16_t saved = QKlookandfeel;
    uint32_t failures = 0;
    for (const ThumbModelCase &c : kThumbModelCases) {
        QKlookandfeel = c.look;
        QKproportionalthumbs = c.proportional;
        // A fresh, unopened bar for each case, so no size or range carries over.
        QKScrollbar b;
        b.setFlag(c.scale, kQKScrollbarFlagScale);
        b.setFlag(c.border, kQKObjectFlagShowBorder);
        // The base class's setter is called by name: the scrollbar's own one also resizes the
        // rectangle, as SetBorderWidthGrowsAcrossTheShortSideAboutTheCentre shows.
        b.QKObject::setBorderWidth(2);
        b.setRect({c.x, c.y, c.width, c.height});
        b.syncOrientation();
        ASSERT_EQ(b.isHorizontal(), c.horizontal);
        QKExecutionContext ctx;
        QKStringRef s = Str(std::to_string(c.start).c_str());
        QKStringRef e = Str(std::to_string(c.end).c_str());
        b.setStartValueProperty(ctx, s);
        b.setEndValueProperty(ctx, e);
        QKValueRelease(s);
        QKValueRelease(e);
        b.setThumbSizeProperty(ctx, c.size);
        ASSERT_EQ(b.getStartValue(), c.start);
        ASSERT_EQ(b.getThumbSize(), std::fmin(c.size, std::fabs(c.end - c.start)));
        QKRectangle t = b.getThumbRect(c.value);
        std::string want = std::to_string(c.tx) + "," + std::to_string(c.ty) + "," + std::to_string(c.tw) + "," +
                           std::to_string(c.th);
        // Each mismatch is counted but only the first ten are printed; the count after the loop
        // still fails the test.
        if (Show(t) != want && failures++ < 10)
            ADD_FAILURE() << "look " << c.look << (c.scale ? " scale" : " bar") << (c.proportional ? " prop" : " fixed")
                          << (c.border ? " border" : "") << " rect " << c.x << "," << c.y << "," << c.width << ","
                          << c.height << " range " << c.start << ".." << c.end << " size " << c.size << " at "
                          << c.value << ": " << Show(t) << ", model " << want;
    }
    EXPECT_EQ(failures, 0u);
    QKlookandfeel = saved;
}

// ---------------------------------------------------------------------------------------
// The update.

TEST_F(Scrollbars, TheUpdateClampsInBothDirectionsAndCountsNoThumbForScalesAndProgress) {
    listen({{"scrollbarDrag", kQKExecutionStatusNormal}});
    // For a scrollbar the thumb takes room, so the position stops short of the end by the thumb
    // size: 0..100 with 20 stops at 80, and 100..0 with 10 stops at 10. Scales and progress bars
    // reach the end itself.
    struct Case {
        double start, end, size;
        uint32_t style; // 0 scrollbar, 1 scale, 2 progress
        double value, expected;
    } cases[] = {
        {0, 100, 20, 0, 150, 80}, {0, 100, 20, 0, -5, 0},    {0, 100, 20, 0, 33, 33},
        {100, 0, 10, 0, 500, 100}, {100, 0, 10, 0, 5, 10},  {100, 0, 10, 0, 50, 50},
        {0, 100, 20, 1, 150, 100}, {0, 100, 20, 2, 150, 100}, {100, 0, 10, 2, -1, 0},
        {0, 100, 500, 0, 60, 0},  // the thumb size cut to the range: the whole range is the thumb
    };
    QKExecutionContext ctx;
    for (const Case &c : cases) {
        bar->setStyleProperty(ctx, int32_t(c.style));
        setRange(c.start, c.end);
        bar->setRange(c.start == 0 ? 1 : 99, c.size, 1, c.end);
        setRange(c.start, c.end);
        log.clear();
        bar->update(c.value, QKN_scrollbarDrag);
        EXPECT_EQ(bar->getThumbPosition(), c.expected) << c.start << ".." << c.end << " style " << c.style << " to "
                                                      << c.value;
        if (c.size > std::fabs(c.end - c.start)) {
            EXPECT_EQ(bar->getThumbSize(), std::fabs(c.end - c.start)) << "the thumb size is cut to the range";
        }
    }
}

TEST_F(Scrollbars, MessagesCarryTheFormattedValueAndAnUnhandledOneIsFollowedByADrag) {
    QKExecutionContext ctx;
    setRange(0, 10);
    bar->setRange(0, 1, 0.5, 10);
    QKStringRef format = Str("0.00");
    bar->setNumberFormatProperty(ctx, format);
    QKValueRelease(format);
    listen({{"scrollbarLineInc", kQKExecutionStatusNormal}, {"scrollbarPageInc", kQKExecutionStatusPass},
            {"scrollbarDrag", kQKExecutionStatusNormal}});
    // A handled message goes out alone. One that is passed, or has no handler, is followed by a
    // scrollbarDrag with the same value, so three updates log four lines.
    bar->update(1.5, QKN_scrollbarLineInc);
    bar->update(2.25, QKN_scrollbarPageInc);
    bar->update(3, QKN_scrollbarLineDec); // no handler: not handled
    EXPECT_EQ(log, (std::vector<std::string>{"scrollbarLineInc 1.50", "scrollbarPageInc 2.25", "scrollbarDrag 2.25",
                                             "scrollbarDrag 3.00"}));
    log.clear();
    bar->update(3, QKN_scrollbarDrag);
    EXPECT_TRUE(log.empty()) << "an unchanged position sends nothing";
    // The bar may be open more than once, so the count is kept, run down to 0 and built up again
    // for teardown.
    uint32_t opened = bar->getOpenCount();
    while (bar->getOpenCount() != 0)
        bar->close();
    bar->update(4, QKN_scrollbarDrag);
    EXPECT_TRUE(log.empty()) << "a closed bar only stores the value";
    EXPECT_EQ(bar->getThumbPosition(), 4);
    while (bar->getOpenCount() < opened)
        bar->open();
}

// ---------------------------------------------------------------------------------------
// Layout.

TEST_F(Scrollbars, TheLayoutGivesTheBarPartsThickness) {
    ASSERT_TRUE(QKFontCacheInit());
    auto provider = std::make_unique<QKGfxTestTextProvider>();
    auto fonts = std::make_unique<FakePlatformFonts>();
    fonts->add("Helvetica", QKGfxTestFace::proportional(14));
    QKStringRef face = Str("Helvetica");
    ASSERT_TRUE(bar->setFontAttributes(face, 14, 0));
    QKValueRelease(face);
    bar->recomputeFonts(card->getFont());
    ASSERT_NE(bar->getFont(), nullptr);
    QKStringRef zero = Str("0");
    ASSERT_EQ(bar->getTextBounds(zero).width, 6) << "the face's digit";
    QKValueRelease(zero);
    QKExecutionContext ctx;
    bar->setStyleProperty(ctx, 1);
    bar->setShowValueProperty(ctx, true);
    ASSERT_TRUE(bar->showsValue());
    // The quotient is cut to a whole number before it is subtracted: 300 / 40 gives 7, hence 10 -
    // 7 = 3, and 756 / 60 gives 12, hence 18 - 12 = 6. An empty end text counts as five digits.
    struct Case {
        uint16_t width, height;
        const char *end;
        uint16_t thickness;
    } cases[] = {
        // Five digits of 6 pixels: f = 30; c - f - (c - f) * f / c.
        {40, 100, "", 3},      // 10 - 300 / 40
        {60, 100, "", 15},     // 30 - 900 / 60
        {60, 100, "1000000", 6}, // seven digits: f = 42, 18 - 756 / 60
        {0, 100, "", 0},       // no width: no bar part (and no division)
    };
    for (const Case &c : cases) {
        QKStringRef end = Str(c.end);
        bar->setEndValueProperty(ctx, end);
        QKValueRelease(end);
        bar->setRect({0, 0, c.width, c.height});
        // A new rectangle can turn the bar round: 40 x 100 is upright, and the direction decides
        // which side the thickness comes from.
        bar->syncOrientation();
        bar->layout();
        EXPECT_EQ(bar->getBarThickness(), c.thickness) << c.width << " wide, end [" << c.end << "]";
    }
    // Horizontal: the height, less the text height under Motif.
    bar->setRect({0, 0, 200, 40});
    bar->syncOrientation();
    bar->layout();
    EXPECT_EQ(bar->getBarThickness(), 40);
    QKlookandfeel = 2;
    bar->layout();
    EXPECT_EQ(bar->getBarThickness(), 40 - bar->lookupEffectiveTextHeight());
    EXPECT_EQ(Show(bar->getBarRect()), "0," + std::to_string(bar->lookupEffectiveTextHeight()) + ",200," +
                                           std::to_string(40 - bar->lookupEffectiveTextHeight()));
    // The bar lets go of its font while the fonts still exist; they then go before the provider.
    bar->close();
    fonts.reset();
    provider.reset();
}

// ---------------------------------------------------------------------------------------
// Press, repeat, drag and release.

TEST_F(Scrollbars, APressFindsThePartAndShiftMakesTheArrowsGoToTheEnds) {
    // 200 x 20, arrows 19 (thickness - 1); thumb at 0..8192 of 65535 is 20..40.
    listen({{"scrollbarLineDec", kQKExecutionStatusNormal}, {"scrollbarLineInc", kQKExecutionStatusNormal},
            {"scrollbarPageInc", kQKExecutionStatusNormal}, {"scrollbarPageDec", kQKExecutionStatusNormal},
            {"scrollbarBeginning", kQKExecutionStatusNormal}, {"scrollbarEnd", kQKExecutionStatusNormal},
            {"mouseDown", kQKExecutionStatusNormal}, {"mouseUp", kQKExecutionStatusNormal}});
    // A line step is 512: 1000 - 512 = 488 and 1000 + 512 = 1512. The far end is 65535 less the
    // thumb, 57343. A page step keeps one line in view, 8192 - 512 = 7680.
    struct Case {
        int16_t x;
        bool shift;
        double from;
        const char *message; // "" none: the thumb
        double value;
    } cases[] = {
        {5, false, 1000, "scrollbarLineDec", 488},    {195, false, 1000, "scrollbarLineInc", 1512},
        {5, true, 1000, "scrollbarBeginning", 0},     {195, true, 1000, "scrollbarEnd", 57343},
        {150, false, 0, "scrollbarPageInc", 7680},    // page 8192 - line 512
        {25, false, 0, "", 0},                        // on the thumb: armed, nothing sent
    };
    for (const Case &c : cases) {
        bar->setThumbPosition(c.from);
        QKmodifierstate = c.shift ? 1 : 0;
        log.clear();
        press(c.x, 10);
        std::vector<std::string> want = {"mouseDown 1"};
        if (*c.message != 0) {
            char value[32];
            std::snprintf(value, sizeof value, "%g", c.value);
            want.push_back(std::string(c.message) + " " + value);
        }
        EXPECT_EQ(log, want) << "at " << c.x << (c.shift ? " with shift" : "");
        EXPECT_EQ(bar->getThumbPosition(), c.value);
        // Armed means the thumb was taken hold of, so it is set exactly when no message went out.
        EXPECT_EQ(bar->getStateBits(kQKScrollbarStateArmed), *c.message == 0);
        releaseAt(c.x, 10);
        EXPECT_FALSE(bar->getStateBits(kQKScrollbarStateArmed | kQKScrollbarStatePressed));
        EXPECT_EQ(log.back(), "mouseUp 1");
        EXPECT_EQ(QKscrollbartrackedpart, 0);
        // An arrow press leaves a repeat pending; it's cancelled so that the next case starts with
        // none.
        QKdisplay->cancelMessages(bar, nullptr);
    }
}

TEST_F(Scrollbars, TheArrowRepeatsAfterTheDelayThenAtTheRateAndKeepsSendingAtTheEnd) {
    listen({{"scrollbarLineInc", kQKExecutionStatusNormal}});
    // Two line steps of 512 short of the last position: the press takes one, to 56831, and the
    // first repeat the other.
    bar->setThumbPosition(57343 - 1024);
    press(195, 10);
    EXPECT_EQ(log.size(), 1u) << "one step at once";
    EXPECT_DOUBLE_EQ(pendingTime("internal2"), s_clock + QKrepeatdelay / 1000.0);
    // One millisecond short of the delay, then exactly on it. QKrepeatdelay and QKrepeatrate are
    // in milliseconds, the clock in seconds.
    s_clock += QKrepeatdelay / 1000.0 - 0.001;
    runDue();
    EXPECT_EQ(log.size(), 1u) << "nothing before the delay";
    s_clock += 0.001;
    runDue();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_DOUBLE_EQ(pendingTime("internal2"), s_clock + QKrepeatrate / 1000.0);
    for (int i = 0; i < 3; i++) {
        s_clock += QKrepeatrate / 1000.0;
        runDue();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"scrollbarLineInc 56831", "scrollbarLineInc 57343",
                                             "scrollbarLineInc 57343", "scrollbarLineInc 57343",
                                             "scrollbarLineInc 57343"}))
        << "at the end of the range the line step keeps coming with the same value";
    // The button is up: the next step performs the release and stops.
    QKbuttonstate = 0;
    s_clock += QKrepeatrate / 1000.0;
    runDue();
    EXPECT_FALSE(bar->getStateBits(kQKScrollbarStatePressed));
    EXPECT_EQ(QKscrollbartrackedpart, 0);
    size_t steps = log.size();
    s_clock += 1;
    runDue();
    EXPECT_EQ(log.size(), steps) << "no step after the release";
}

TEST_F(Scrollbars, APageStepStopsOnceTheThumbHasPassedThePointer) {
    listen({{"scrollbarPageInc", kQKExecutionStatusNormal}});
    // Thumb at 0 is 20..40; a page moves 7680 units, about 19 pixels.
    press(70, 10);
    EXPECT_EQ(QKscrollbartrackedpart, kQKScrollbarPartPageInc) << "thumb at " << Show(bar->getThumbRect(bar->getThumbPosition()));
    // Each turn jumps a full second, enough for the next repeat to fall due. Two of the six
    // deliver a step and the other four show that it has stopped.
    for (int i = 0; i < 6; i++) {
        s_clock += 1;
        runDue();
    }
    // The thumb starts at 20 + 161 * v / 65535: 38, 57, then 76, past the pointer.
    EXPECT_EQ(log, (std::vector<std::string>{"scrollbarPageInc 7680", "scrollbarPageInc 15360",
                                             "scrollbarPageInc 23040"}));
    // At 15360 the thumb covers 57..77 and so already lies under the pointer at 70, yet one more
    // page is sent; only a thumb starting beyond 70 stops the repeat.
    EXPECT_EQ(bar->getThumbRect(bar->getThumbPosition()).x, 76);
    EXPECT_EQ(QKscrollbartrackedpart, 0) << "the repeat stopped";
    size_t steps = log.size();
    s_clock += 1;
    runDue();
    EXPECT_EQ(log.size(), steps);
    releaseAt(70, 10);
}

TEST_F(Scrollbars, TheThumbFollowsThePointersMoveAndStaysInTheTrack) {
    listen({{"scrollbarDrag", kQKExecutionStatusNormal}});
    setRange(0, 1000);
    bar->setRange(0, 100, 10, 1000); // track 161 px, thumb 16 px at 20
    press(25, 10);
    ASSERT_TRUE(bar->getStateBits(kQKScrollbarStateArmed));
    // travel = right edge at 900 (20 + 144 + 16) - 20 - 16 = 144; the centre moves 36 pixels.
    bar->mouseMove(61, 10);
    // The pointer went from 25 to 61, and 36 of 144 pixels is a quarter of the travel, so the
    // value is 225.
    EXPECT_DOUBLE_EQ(bar->getThumbPosition(), 900.0 * 36 / 144);
    // Both moves go past the bar's ends; the highest position is 1000 less the size 100.
    bar->mouseMove(400, 10);
    EXPECT_DOUBLE_EQ(bar->getThumbPosition(), 900) << "held at the end of the travel";
    bar->mouseMove(-300, 10);
    EXPECT_DOUBLE_EQ(bar->getThumbPosition(), 0);
    EXPECT_EQ(log.back(), "scrollbarDrag 0");
    releaseAt(-300, 10);
    EXPECT_EQ(log.size(), 3u);
    bar->mouseMove(100, 10);
    EXPECT_DOUBLE_EQ(bar->getThumbPosition(), 0) << "moves after the release drag nothing";
}

TEST_F(Scrollbars, ButtonTwoJumpsTheThumbsCentreToThePointer) {
    listen({{"scrollbarDrag", kQKExecutionStatusNormal}});
    setRange(0, 1000);
    bar->setRange(0, 100, 10, 1000);
    // Proportional: offset the arrow (19), base start - size / 2.
    press(119, 10, 2);
    // 119 - 19 = 100 pixels into the 162 between the two offsets (200 - 2 x 19) is 617.28 of the
    // range; half the thumb, 50, is taken off to put its centre there, leaving 567.28.
    EXPECT_DOUBLE_EQ(bar->getThumbPosition(), -50 + 1000.0 * 100 / 162);
    EXPECT_TRUE(bar->getStateBits(kQKScrollbarStateArmed));
    releaseAt(119, 10, 2);
    EXPECT_FALSE(bar->getStateBits(kQKScrollbarStateArmed));
    // A bar no longer than twice the offset has nowhere to map the pointer: the start.
    bar->setRect({0, 0, 38, 20});
    // 38 is exactly 2 x 19, which leaves a length of 0 to divide by. From 500 the fall back to the
    // start shows.
    bar->setThumbPosition(500);
    press(30, 10, 2);
    EXPECT_DOUBLE_EQ(bar->getThumbPosition(), 0);
    releaseAt(30, 10, 2);
}

TEST_F(Scrollbars, KeysStepAndEndWithAMouseUp) {
    listen({{"mouseUp", kQKExecutionStatusNormal}, {"scrollbarDrag", kQKExecutionStatusNormal}});
    // Steps from 1000. The line keys give 488 and 1512. 1000 + 8192 = 9192 is a full page, where a
    // press in the track moves only 7680.
    struct Case {
        uint32_t key;
        double expected;
    } cases[] = {{0xff51, 488}, {0xff52, 488}, {0xff53, 1512}, {0xff54, 1512},
                 {0xff55, 0},   {0xff56, 9192}, {0xff50, 0},   {0xff57, 57343}};
    for (const Case &c : cases) {
        bar->setThumbPosition(1000);
        log.clear();
        EXPECT_TRUE(bar->keyDown(kQKEmptyString, c.key));
        EXPECT_EQ(bar->getThumbPosition(), c.expected) << std::hex << c.key;
        // A key ends the way a click does, with a mouseUp as its last message.
        EXPECT_EQ(log.back(), "mouseUp 1");
    }
    EXPECT_FALSE(bar->keyDown(kQKEmptyString, 'a'));
}

TEST_F(Scrollbars, AProgressBarSendsItsMouseMessagesButNeverMoves) {
    listen({{"mouseDown", kQKExecutionStatusNormal}, {"mouseUp", kQKExecutionStatusNormal}});
    QKExecutionContext ctx;
    bar->setStyleProperty(ctx, 2);
    bar->setThumbPosition(100);
    press(195, 10);
    press(195, 10); // a second press while pressed is ignored
    releaseAt(195, 10);
    EXPECT_EQ(log, (std::vector<std::string>{"mouseDown 1", "mouseUp 1"}));
    EXPECT_EQ(bar->getThumbPosition(), 100);
    EXPECT_EQ(QKdisplay->getMessageCount(), 0u);
}

TEST_F(Scrollbars, ADoubleClickWithTheBrowseToolIsAPressAndARelease) {
    listen({{"scrollbarLineInc", kQKExecutionStatusNormal}, {"mouseUp", kQKExecutionStatusNormal},
            {"mouseDoubleDown", kQKExecutionStatusNormal}});
    bar->setThumbPosition(1000);
    bar->mouseMove(195, 10);
    QKbuttonstate = 1;
    EXPECT_TRUE(bar->mouseDoubleDown(1));
    QKbuttonstate = 0;
    EXPECT_TRUE(bar->mouseDoubleUp(1));
    // Button 1 turns into a normal press: mouseDoubleDown has a handler and still isn't in the
    // log.
    EXPECT_EQ(log, (std::vector<std::string>{"scrollbarLineInc 1512", "mouseUp 1"}));
    log.clear();
    bar->mouseDoubleDown(3);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("mouseDoubleDown 3", 0), 0u) << "other buttons: the control's";
    EXPECT_EQ(bar->getThumbPosition(), 1512);
}

TEST_F(Scrollbars, AReleaseOutsideIsAMouseRelease) {
    // mouseDown isn't listened for, so the log holds only how each press ended: 300 is past the
    // 200 wide bar.
    listen({{"mouseUp", kQKExecutionStatusNormal}, {"mouseRelease", kQKExecutionStatusNormal}});
    press(25, 10);
    releaseAt(300, 10);
    press(25, 10, 3);
    releaseAt(25, 10, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"mouseRelease 1", "mouseUp 3"}));
}

// ---------------------------------------------------------------------------------------
// Open, geometry helpers and widget kinds.

TEST_F(Scrollbars, TheFirstOpenGivesAScrollbarStyleItsBorderAndMakes16Into20) {
    QKScrollbar *b = new QKScrollbar;
    b->setRect({0, 0, 16, 100});
    // Set through the base class so that the rectangle stays 16 wide; the bar's own setter would
    // resize it.
    b->QKObject::setBorderWidth(1);
    b->setParent(card);
    b->open();
    EXPECT_EQ(b->getBorderWidth(), 2);
    EXPECT_EQ(Show(b->getRect()), "0,0,20,100");
    // Closing brings the open count back to 0, so the open below is a first open again, now as a
    // scale.
    b->close();
    QKExecutionContext ctx;
    b->setStyleProperty(ctx, 1);
    b->setRect({0, 0, 16, 100});
    b->QKObject::setBorderWidth(1);
    b->open();
    EXPECT_EQ(b->getBorderWidth(), 1) << "a scale keeps its border and size";
    EXPECT_EQ(Show(b->getRect()), "0,0,16,100");
    b->close();
    // Its parent was set but it was never put on the card's list, so the test frees it.
    delete b;
}

TEST_F(Scrollbars, SetBorderWidthGrowsAcrossTheShortSideAboutTheCentre) {
    bar->setRect({10, 10, 200, 20});
    bar->QKObject::setBorderWidth(2);
    // Each pixel of border counts on both sides of the short side: 2 to 4 makes the height 20 + 4
    // = 24 and moves y from 10 to 8. From 4 to 1 the width falls by 6 to 14 and x goes to 13.
    bar->setBorderWidth(4);
    EXPECT_EQ(Show(bar->getRect()), "10,8,200,24");
    bar->setRect({10, 10, 20, 200});
    bar->setBorderWidth(1);
    EXPECT_EQ(Show(bar->getRect()), "13,10,14,200");
}

TEST_F(Scrollbars, TheWidgetKindFollowsStyleAndShape) {
    // For the plain style both sides count: 16 x 100 gives 24, but 16 x 40 is too short and 9 x
    // 200 too thin, so they give 19. A width of 0 has to be answered as well.
    struct Case {
        uint32_t style;
        uint16_t width, height;
        uint32_t kind;
    } cases[] = {{2, 200, 20, 44}, {1, 200, 20, 49}, {0, 16, 40, 19}, {0, 16, 100, 24}, {0, 100, 9, 19},
                 {0, 100, 16, 24}, {0, 0, 50, 19},   {0, 9, 200, 19}};
    QKExecutionContext ctx;
    for (const Case &c : cases) {
        bar->setStyleProperty(ctx, int32_t(c.style));
        bar->setRect({0, 0, c.width, c.height});
        EXPECT_EQ(bar->getWidgetKind(), c.kind) << c.style << " " << c.width << "x" << c.height;
    }
}

TEST_F(Scrollbars, TheWidgetInformationSharesTheRangeRecord) {
    setRange(5, 50);
    // Position 7, size 9, line increment 1, end 50; the page increment takes the size's value.
    bar->setRange(7, 9, 1, 50);
    setRange(5, 50);
    bar->setThumbPosition(12);
    QKWidgetInfo info;
    bar->getThemeWidget(info);
    EXPECT_EQ(info.kind, 24u);
    ASSERT_NE(info.range, nullptr);
    // In order: start, position, end, then the size and the page increment, both 9, and the line
    // increment.
    EXPECT_EQ(std::vector<double>(info.range, info.range + 6), (std::vector<double>{5, 12, 50, 9, 9, 1}));
    EXPECT_EQ(info.attributes, 0u);
    // The thumb: 20 + 161 * 7 / 45 = 45, 32 long.
    ASSERT_EQ(Show(bar->getThumbRect(12)), "45,0,32,20");
    // 50 lies on the thumb, which covers 45..77, so the press arms it.
    press(50, 10);
    bar->getThemeWidget(info);
    EXPECT_EQ(info.part, 6u) << "armed: the thumb part";
    EXPECT_NE(info.state & kQKWidgetStateInside, 0u);
    releaseAt(50, 10);
    bar->setFlag(true, kQKObjectFlagDisabled);
    bar->getThemeWidget(info);
    EXPECT_NE(info.state & kQKWidgetStateDisabled, 0u);
}

// ---------------------------------------------------------------------------------------
// Embedded bars.

TEST_F(Scrollbars, AGroupsBarsScrollItsChildren) {
    QKGroup *g = new QKGroup;
    g->assignNameFromCString("G");
    g->setId(stack->newId());
    g->setParent(stack);
    g->setFlag(true, kQKControlFlagLockLocation);
    g->setRect({0, 0, 100, 80});
    stack->appendControl(g);
    card->addControl(g);
    QKGroup *child = new QKGroup;
    child->setFlag(true, kQKControlFlagLockLocation);
    child->setRect({0, 0, 300, 300});
    g->appendChild(child);
    g->open();
    g->setScrollbars(false, true);
    QKScrollbar *v = g->getVScrollbar();
    ASSERT_NE(v, nullptr);
    QKRectangle r = v->getRect();
    ASSERT_GT(r.height, 40) << Show(r) << " group " << Show(g->getRect()) << " width " << g->getScrollbarWidth();
    // A press on the increment arrow scrolls by a line at once, and on with the repeat.
    QKbuttonstate = 1;
    // Three pixels above the bottom edge is inside the lower arrow. The events go to the group,
    // which has to find the bar under the pointer and pass them on.
    g->mouseMove(int16_t(r.x + r.width / 2), int16_t(r.y + r.height - 3));
    g->mouseDown(1);
    int16_t first = child->getRect().y;
    // The view starts at 4 into the content (its margin); a line is 8.
    EXPECT_EQ(first, -8) << "scrolled up by the line";
    EXPECT_EQ(g->getVScroll(), 12);
    s_clock += 1;
    runDue();
    EXPECT_LT(child->getRect().y, first) << "the repeat scrolls on";
    QKbuttonstate = 0;
    g->mouseUp(1);
    EXPECT_FALSE(v->getStateBits(kQKScrollbarStatePressed));
    // The release has to reach the bar through the group too; a second later the child must still
    // be where it was.
    int16_t settled = child->getRect().y;
    s_clock += 1;
    runDue();
    EXPECT_EQ(child->getRect().y, settled);
    g->close();
}

} // namespace
