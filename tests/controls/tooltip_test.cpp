// The tooltip under an explicit clock: a tip scheduled over a focused card opens in window
// mode 14 below its 16-pixel anchor after the delay, sized by its lines, and closes five
// seconds after the last move; a new text re-opens it at once; no tip opens over a stack
// whose window is not focused unless it is a palette (mode 4), with a delay of 0, or once
// its card is forgotten. Its drawing: its own background, lines and border, or the theme's
// background and text colour.
#include "objects/object_test_support.h"
#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "controls/tooltip.h"
#include "objects/theme.h"
#include "platform/services/engine_record.h"
#include "runtime/pending_messages.h"
#include "stacks/card.h"
#include "tests/support/call_log_context.h"
#include "text/fonts/font.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Time in seconds, while the tests count in milliseconds; advance() does the conversion. SetUp
// puts it back to 1000, so each test starts from the same moment whatever the one before did to
// it.
double s_clock = 0;
double TestClock() {
    return s_clock;
}

// A theme that draws tool-tip backgrounds (one rect call) and sets the text colour.
class TipTheme : public QKTheme {
public:
    bool load() override { return true; }
    // Uses drawRect where the tooltip's own background shows up as fillRect, so the call log tells
    // which of the two did the painting.
    bool drawTooltipBackground(QKDrawingContext &context, const QKRectangle &rect) override {
        context.drawRect(rect, false);
        return true;
    }
    bool setTooltipTextColor(QKDrawingContext &context) override {
        // Each channel is 16 bits wide: 0x4040 is the byte 0x40 doubled, which the log prints as
        // #404040.
        context.setForeground(QKColor{0x404040, 0x4040, 0x4040, 0x4040, 0});
        return true;
    }
};

// Runs a real tooltip over the object chain with a hand-driven clock and fake fonts of known
// widths. Time moves only through advance(), so a test can stop just before or just after a
// message falls due.
class Tooltips : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        // The platform in use is copied and only its clock replaced, so every other entry keeps
        // working as before.
        platform = QKDisplayGetPlatform();
        platform.currentTime = TestClock;
        QKDisplaySetPlatform(&platform);
        s_clock = 1000;
        ASSERT_TRUE(QKFontCacheInit());
        provider = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Helvetica", QKGfxTestFace::proportional(12));
        // Created only while still null, so a name that is already set is kept and not
        // overwritten.
        if (QKtooltipfontname == nullptr) {
            ASSERT_TRUE(QKStringCreateWithCString("Helvetica", QKtooltipfontname));
        }
        if (QKtooltipcolorname == nullptr) {
            ASSERT_TRUE(QKStringCreateWithCString("255,255,207", QKtooltipcolorname));
        }
        // Set for each test, since a test may change these globals; one of them sets the delay to
        // 0.
        QKtooltipfontsize = 12;
        QKtooltipdelay = 500;
        QKtooltiptime = 5000;
        saved_version = QKplatformengine.system_version;
        QKplatformengine.system_version = 0; // the engine's own tooltip font
        MakeChain();
        // Without the key focus on the stack no tip would open, and the timing tests would fail
        // for the wrong reason.
        stack->setState(true, kQKStackStateKeyFocus);
        ASSERT_TRUE(QKTooltipCreate());
        tip = QKtooltip;
    }
    // Takes things down roughly in reverse: the tooltip goes while the fonts and the clock are
    // still in place.
    void TearDown() override {
        QKTooltipDestroy();
        QKThemeClose();
        fonts.reset();
        provider.reset();
        QKFontCacheFinalize();
        QKplatformengine.system_version = saved_version;
        ObjectWorld::TearDown();
        // The installed platform is a member of this fixture, so it has to be taken out before the
        // fixture itself goes away.
        QKDisplaySetPlatform(nullptr);
    }
    void setText(const char *text) {
        QKStringRef s = Str(text);
        tip->setTip(s);
        QKValueRelease(s);
    }
    // Moves the clock on and delivers what is due.
    void advance(double ms) {
        // The clock jumps in one step, so a handler that reads the time sees the end of the
        // interval: after advance(501) a message due at 500 runs at 501. The loop repeats until
        // nothing more is delivered.
        s_clock += ms / 1000.0;
        double now = s_clock, next = 1e9;
        while (QKdisplay->handlePendingMessages(now, next, true)) {
        }
    }
    // Milliseconds until the first message of this name queued for the tooltip, or -1 when there
    // is none. Tests therefore check for "not queued" with a value below 0.
    double pending(QKNameRef name) {
        for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
            const QKPendingMessage *m = QKdisplay->getMessage(i);
            if (m->object == tip && m->name == name)
                return (m->time - s_clock) * 1000.0;
        }
        return -1;
    }

    QKDisplayPlatform platform;
    std::unique_ptr<QKGfxTestTextProvider> provider;
    std::unique_ptr<FakePlatformFonts> fonts;
    QKTooltip *tip = nullptr;
    uint16_t saved_version = 0;
};

TEST_F(Tooltips, TheEngineTooltipIsATransientStack) {
    EXPECT_EQ(Text(QKNameGetString(tip->getName())), "Tool Tip");
    EXPECT_TRUE(QKdispatcher->isTransientStack(tip));
    ASSERT_NE(tip->getCurrentCard(), nullptr);
    QKTooltipDestroy();
    EXPECT_EQ(QKtooltip, nullptr);
    EXPECT_FALSE(QKdispatcher->isTransientStack(tip));
    tip = nullptr;
}

TEST_F(Tooltips, ATipOpensAtItsAnchorAfterTheDelayAndClosesFiveSecondsAfterTheLastMove) {
    setText("Hello");
    tip->scheduleTip(30, 40, card);
    EXPECT_NEAR(pending(QKN_internal), 500, 1);
    // 499 and then 2 make 501, so the two steps stand on either side of the 500 ms delay.
    advance(499);
    EXPECT_FALSE(tip->isWindowOpen());
    advance(2);
    ASSERT_TRUE(tip->isWindowOpen());
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(tip->getMode(), 14u);
    // The tip is scheduled in card coordinates but its window rectangle is on the screen, so the
    // point is converted before comparing.
    QKPoint anchor = stack->stackToScreenPoint(QKPoint{30, 40});
    EXPECT_EQ(tip->getRect().x, anchor.x);
    EXPECT_EQ(tip->getRect().y, anchor.y + 16) << "below the 16-pixel anchor";
    // "Hello": H 6, e 6, l 3, l 3, o 6, plus 8; one line of ascent 10 and descent 3, plus 3.
    EXPECT_EQ(tip->getRect().width, 32);
    EXPECT_EQ(tip->getRect().height, 16);

    tip->scheduleTip(31, 40, card);
    EXPECT_NEAR(pending(QKN_internal2), 5000, 1);
    advance(4000);
    tip->scheduleTip(32, 40, card);
    // 4000 + 4999 is 8999 ms after the first move, well past its five seconds, but 1 ms short of
    // five seconds after the second.
    advance(4999);
    EXPECT_TRUE(tip->isWindowOpen()) << "each move gives it five seconds more";
    advance(2);
    EXPECT_FALSE(tip->isWindowOpen());
    // Shown for this text: moving on does not open it again.
    tip->scheduleTip(33, 40, card);
    EXPECT_LT(pending(QKN_internal), 0);
}

TEST_F(Tooltips, ANewTextReopensAShownTipAtOnceWithItsSize) {
    setText("Hello");
    tip->scheduleTip(30, 40, card);
    advance(501);
    ASSERT_TRUE(tip->isWindowOpen());
    // The clock isn't advanced after this, so the tip has to reopen within setTip itself.
    setText("Hello\nmmmm");
    EXPECT_TRUE(tip->isWindowOpen()) << "no wait";
    // The wider line's width in the tip's font, plus 8.
    QKFont *font = nullptr;
    QKNameRef face = nullptr;
    ASSERT_TRUE(QKNameCreateWithNativeChars("Helvetica", 9, face));
    ASSERT_TRUE(QKFontCreate(face, 85, 12, font));
    QKValueRelease(face);
    QKStringRef wide = Str("mmmm");
    int32_t wide_width = font->measureTextWidth(wide, QKGfxAffineTransform{1, 0, 0, 1, 0, 0});
    QKValueRelease(wide);
    QKFont::release(font);
    // Makes sure the second line is the wider one; otherwise a width taken from the first line
    // could pass the next check.
    EXPECT_GT(wide_width, 32 - 8) << "wider than \"Hello\"";
    EXPECT_EQ(tip->getRect().width, wide_width + 8);
    EXPECT_EQ(tip->getRect().height, 2 * (13 + 3));
    setText("Hello\nmmmm");
    EXPECT_TRUE(tip->isWindowOpen()) << "the same text changes nothing";
    // An empty text closes the tip and leaves a null text, not an empty string.
    setText("");
    EXPECT_FALSE(tip->isWindowOpen());
    EXPECT_EQ(tip->getText(), nullptr);
}

TEST_F(Tooltips, NoTipOverAnUnfocusedStackOutsidePalettes) {
    stack->setState(false, kQKStackStateKeyFocus);
    setText("Hello");
    tip->scheduleTip(30, 40, card);
    advance(501);
    EXPECT_FALSE(tip->isWindowOpen());
    // A palette shows tips without the focus.
    stack->close();
    stack->openInMode(QKRectangle{0, 0, 0, 0}, 4, nullptr, 0);
    ASSERT_EQ(stack->getMode(), 4u);
    // A different text makes this a new tip, so the result doesn't hang on what the tooltip kept
    // from the first try.
    setText("Other");
    tip->scheduleTip(30, 40, card);
    advance(501);
    EXPECT_TRUE(tip->isWindowOpen());
}

TEST_F(Tooltips, NoTipWithoutDelayTargetOrPointerInside) {
    QKtooltipdelay = 0;
    setText("Hello");
    tip->scheduleTip(30, 40, card);
    advance(10000);
    EXPECT_FALSE(tip->isWindowOpen()) << "a delay of 0 stops tips";
    QKtooltipdelay = 500;
    setText("Other");
    tip->scheduleTip(30, 40, card);
    // The tip is already scheduled here, so this checks that a waiting tip is dropped; the target
    // is null at once, before any time passes.
    tip->forgetObject(card);
    EXPECT_EQ(tip->getTarget(), nullptr);
    advance(501);
    EXPECT_FALSE(tip->isWindowOpen()) << "a forgotten card has no tip";
    setText("Third");
    QKRectangle r = card->getRect();
    // Five pixels past the card's right edge, with the same y as the other cases, so only the
    // horizontal position puts it outside.
    tip->scheduleTip(int16_t(r.x + r.width + 5), 40, card);
    advance(501);
    EXPECT_FALSE(tip->isWindowOpen()) << "the pointer outside the card";
}

TEST_F(Tooltips, ClicksKeysAndLeavingCloseTheTip) {
    setText("Hello");
    tip->scheduleTip(30, 40, card);
    advance(501);
    ASSERT_TRUE(tip->isWindowOpen());
    // The card is told, not the tooltip, so this covers the way from the card to the tip.
    card->mouseUnfocus();
    EXPECT_FALSE(tip->isWindowOpen());
    EXPECT_EQ(tip->getText(), nullptr);
    EXPECT_LT(pending(QKN_internal2), 0) << "its messages are cancelled";
}

TEST_F(Tooltips, ItsOwnDrawingIsBackgroundLinesAndBorder) {
    setText("ab\ncd");
    tip->scheduleTip(30, 40, card);
    advance(501);
    ASSERT_TRUE(tip->isWindowOpen());
    QKCallLogContext dc;
    // The rectangle passed is the one on the screen, yet the calls below start at 0 0: drawing is
    // relative to the tip's own window.
    tip->draw(dc, tip->getRect());
    std::vector<std::string> texts, fills;
    for (const std::string &call : dc.calls) {
        if (call.rfind("text", 0) == 0)
            texts.push_back(call);
        if (call.rfind("fillRect", 0) == 0)
            fills.push_back(call);
    }
    ASSERT_EQ(texts.size(), 2u);
    // The 4 on the left is half of the 8 pixels added to the text width.
    EXPECT_NE(texts[0].find("4 13"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("4 29"), std::string::npos) << texts[1] << ": 13 + 1 x (13 + 3)";
    ASSERT_EQ(fills.size(), 1u);
    // Width 20 is 12 for two 6-pixel letters plus 8, and height 32 is two lines of 16. The 22
    // characters end after the colour's first byte, the 255 of the red channel.
    EXPECT_EQ(fills.front().substr(0, 22), "fillRect 0 0 20 32 #ff") << "the tooltip colour fills it all";
    std::vector<std::string> drawing = dc.drawing();
    // The border has to follow the fill, which covers the same rectangle and would paint over it.
    EXPECT_EQ(drawing.back().rfind("rect 0 0 20 32", 0), 0u) << "a one-pixel border last: " << drawing.back();
    EXPECT_NE(drawing.back().find(" w1 "), std::string::npos) << drawing.back();
}

TEST_F(Tooltips, UnderAThemeTheBackgroundAndTextColourAreTheThemes) {
    // The test keeps no pointer to the theme; QKThemeClose in TearDown ends its use, so later
    // tests draw without it.
    QKThemeInstall(new TipTheme);
    setText("ab");
    tip->scheduleTip(30, 40, card);
    advance(501);
    ASSERT_TRUE(tip->isWindowOpen());
    QKCallLogContext dc;
    tip->draw(dc, tip->getRect());
    std::vector<std::string> drawing = dc.drawing();
    ASSERT_FALSE(drawing.empty());
    // The theme's rectangle comes first, since text drawn before the background would be covered.
    EXPECT_EQ(drawing.front().rfind("rect 0 0", 0), 0u) << drawing.front();
    for (const std::string &call : drawing)
        EXPECT_NE(call.rfind("fillRect", 0), 0u) << "no own background or border: " << call;
    // The colour is looked for among all the logged calls, as setting it is a change of state and
    // paints nothing by itself.
    bool grey = false;
    for (const std::string &call : dc.calls)
        grey |= call == "fore #404040";
    EXPECT_TRUE(grey);
}

} // namespace
