// The button's drawing through a context that logs its calls, against places worked out
// from the drawing rules by hand: the glyph box (13 x 13 at left + left margin - 2, top +
// (height - 13) / 2 + 1) in each look and through a theme, the label's origin by alignment
// and style, the mnemonic underline, the accelerator text by right margin, the default ring
// and the focus rectangle of each look, the label column, and widths that would wrap. A
// theme of the test's own records what it is asked to draw, so the theme path runs on host.
//
// The font is the test face: every character 6 wide but 'i' and 'l' (3), ascent 10,
// descent 3; "Save" is 24 wide, "Sa" 12, "Sav" 18.
#include "objects/object_test_support.h"
#include "support/call_log_context.h"
#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "controls/button.h"
#include "objects/object_property_types.h"
#include "objects/theme.h"
#include "stacks/card.h"
#include "text/fonts/font.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A theme that draws the kinds it is given, recording each call as "widget kind state x y w
// h" (attributes after when not 0), and answers the visual-styles theme's metrics.
class LogTheme : public QKTheme {
public:
    explicit LogTheme(std::set<uint32_t> kinds) : m_kinds(std::move(kinds)) {}
    bool load() override { return true; }
    int32_t getLookAndFeel() override { return 5; }
    bool isSupported(uint32_t kind) override { return m_kinds.count(kind) != 0; }
    int32_t getMetric(int32_t code) override {
        switch (code) {
        case 1: return 12;
        case 2: return 11;
        case 4: return 2;
        case 12: return 20;
        default: return 0;
        }
    }
    bool drawWidget(QKDrawingContext &, const QKWidgetInfo &w, const QKRectangle &r) override {
        if (!isSupported(w.kind))
            return false;
        std::string line = "widget " + std::to_string(w.kind) + " " + std::to_string(w.state) + " " +
                           std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                           std::to_string(r.height);
        if (w.attributes != 0)
            line += " a" + std::to_string(w.attributes);
        log.push_back(line);
        return true;
    }
    std::vector<std::string> log;

private:
    std::set<uint32_t> m_kinds;
};

class ButtonDrawing : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        ASSERT_TRUE(QKFontCacheInit());
        provider = std::make_unique<QKGfxTestTextProvider>();
        fonts = std::make_unique<FakePlatformFonts>();
        fonts->add("Helvetica", QKGfxTestFace::proportional(12));
        MakeChain();
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        b = new QKButton;
        b->assignNameFromCString("B");
        b->setId(stack->newId());
        b->setParent(stack);
        stack->appendControl(b);
        card->addControl(b);
        QKStringRef face = Str("Helvetica");
        EXPECT_TRUE(b->setFontAttributes(face, 12, 0));
        QKValueRelease(face);
        b->open();
        b->recomputeFonts(card->getFont());
        ASSERT_NE(b->getFont(), nullptr);
        b->setRect({10, 20, 100, 30});
        b->setMargins(true, 4, 4, 4, 4);
        b->setBorderWidth(2);
    }
    void TearDown() override {
        QKThemeInstall(nullptr);
        QKlookandfeel = saved_look;
        fonts.reset();
        provider.reset();
        ObjectWorld::TearDown();
    }
    void set(void (*apply)(QKButton *, QKExecutionContext &)) {
        QKExecutionContext ctx;
        apply(b, ctx);
    }
    void label(const char *text) {
        QKExecutionContext ctx;
        QKStringRef s = Str(text);
        b->setLabelProperty(ctx, s);
        QKValueRelease(s);
    }
    void style(int32_t value) {
        QKExecutionContext ctx;
        b->setStyleProperty(ctx, value);
    }
    std::vector<std::string> draw() {
        QKCallLogContext dc;
        b->draw(dc, b->getRect());
        return dc.calls;
    }
    // The calls that begin with the prefix.
    static std::vector<std::string> starting(const std::vector<std::string> &calls, const std::string &prefix) {
        std::vector<std::string> out;
        for (const std::string &c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    static bool has(const std::vector<std::string> &calls, const std::string &call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    static std::string join(const std::vector<std::string> &calls) {
        std::string out;
        for (const std::string &c : calls)
            out += c + "\n";
        return out;
    }

    std::unique_ptr<QKGfxTestTextProvider> provider;
    std::unique_ptr<FakePlatformFonts> fonts;
    QKButton *b = nullptr;
    uint16_t saved_look = 2;
};

// ---------------------------------------------------------------------------------------
// The label.

// A centred push button: x = centre - width / 2 with the centre at left + left margin +
// (width - margins) / 2 = 60, the one-line baseline at centre y + ascent - ascent / 2 +
// descent - 2 with the centre at 20 + 4 + 11 = 35.
TEST_F(ButtonDrawing, ACentredLabelStandsAboutTheCentrePoint) {
    label("Save");
    EXPECT_EQ(starting(draw(), "text"), std::vector<std::string>{"text 48 41 font"});
    // Right: right edge - border - right margin - width + 2; left: left + border + margin - 2.
    b->setFlag(false, kQKButtonFlagTextAlign);
    b->setFlag(true, kQKButtonFlagAlignRight);
    EXPECT_EQ(starting(draw(), "text"), std::vector<std::string>{"text 82 41 font"});
    b->setFlag(false, kQKButtonFlagTextAlign);
    EXPECT_EQ(starting(draw(), "text"), std::vector<std::string>{"text 14 41 font"});
}

// Check boxes and radio buttons put their first line 13 + left margin further right; the
// Windows 95 look moves it 1 left and the baseline 1 down.
TEST_F(ButtonDrawing, ACheckBoxLabelStartsPastItsGlyph) {
    label("Save");
    struct Case {
        uint16_t look;
        int32_t style;
        const char *text;
    } cases[] = {
        {5, 3, "text 30 42 font"},
        {5, 4, "text 30 42 font"},
        {2, 3, "text 31 41 font"},
        {4, 4, "text 31 41 font"},
    };
    for (const Case &c : cases) {
        QKlookandfeel = c.look;
        style(c.style);
        EXPECT_EQ(starting(draw(), "text"), std::vector<std::string>{c.text}) << c.look << " " << c.style;
    }
}

// Two lines: the total is two line heights (the text height, 16 for size 12), the first
// baseline at 35 + 10 - 16 + 3 - 2, the second one line height lower.
TEST_F(ButtonDrawing, LinesOfALabelStepByTheLineHeight) {
    ASSERT_EQ(b->lookupEffectiveTextHeight(), 16);
    label("ab\nlong");
    std::vector<std::string> texts = starting(draw(), "text");
    // "ab" 12 wide at 60 - 6; "long" 3 + 6 + 6 + 6 = 21 at 60 - 10.
    EXPECT_EQ(texts, (std::vector<std::string>{"text 54 30 font", "text 50 46 font"}));
}

// Menu modes move the label: option menus 24 further left when right-aligned and 12 when
// centred (Motif; the Windows 95 and Macintosh looks centre in the label area), combo boxes
// 12 when centred, cascade items the height, 30, (right) or half of it (centre). Before the
// mode's shift "Save" (24 wide) starts at 110 - 2 - 4 - 24 + 2 = 82 right-aligned and at
// 60 - 12 = 48 centred.
TEST_F(ButtonDrawing, MenuModesMoveTheLabel) {
    label("Save");
    style(5);
    QKlookandfeel = 2;
    struct Case {
        int32_t mode;
        uint32_t align;
        const char *text;
    } cases[] = {
        {9, kQKButtonFlagAlignRight, "text 58 41 font"},
        {9, kQKButtonFlagAlignCenter, "text 36 41 font"},
        // A combo box's entry field shows the label: the field's text run, at the field's
        // text origin (the button inset by its border of 2, left margin 8, less 2).
        {11, kQKButtonFlagAlignCenter, "textRun 18 31 0 4 font"},
        {10, kQKButtonFlagAlignRight, "text 52 41 font"},
        {10, kQKButtonFlagAlignCenter, "text 33 41 font"},
        {7, kQKButtonFlagAlignCenter, "text 48 41 font"},
    };
    for (const Case &c : cases) {
        QKExecutionContext ctx;
        b->setMenuModeProperty(ctx, c.mode);
        b->setFlag(false, kQKButtonFlagTextAlign);
        b->setFlag(true, c.align);
        EXPECT_EQ(starting(draw(), "text"), std::vector<std::string>{c.text}) << c.mode << " " << c.align;
    }
}

TEST_F(ButtonDrawing, AMnemonicUnderlinesItsCharacterTwoPixelsBelowTheBaseline) {
    label("Save");
    QKExecutionContext ctx;
    b->setMnemonicProperty(ctx, 3);
    std::vector<std::string> calls = draw();
    // "Sa" is 12 wide: the "v" spans 60 to 66 at baseline 41 + 2.
    EXPECT_TRUE(has(calls, "fillRect 60 43 6 1 #000000")) << join(calls);
    // The Macintosh look underlines nothing.
    QKlookandfeel = 4;
    calls = draw();
    EXPECT_TRUE(starting(calls, "fillRect 60 43").empty()) << join(calls);
    // A mnemonic past the label's end underlines nothing either.
    QKlookandfeel = 5;
    b->setMnemonicProperty(ctx, 9);
    calls = draw();
    EXPECT_EQ(starting(calls, "fillRect 6").size(), 0u) << join(calls);
}

// The accelerator text stands on the label's baseline: ending at right edge - right margin
// when the margin is the default 4, else starting there.
TEST_F(ButtonDrawing, TheAcceleratorTextEndsOrStartsAtTheRightMargin) {
    label("Save");
    QKExecutionContext ctx;
    QKStringRef accel = Str("Ctrl+S"); // 6 + 6 + 6 + 3 + 6 + 6 = 33
    b->setAcceleratorTextProperty(ctx, accel);
    QKValueRelease(accel);
    EXPECT_EQ(starting(draw(), "text"), (std::vector<std::string>{"text 48 41 font", "text 73 41 font"}));
    b->setMargins(true, 4, 4, 10, 4);
    // The centre moves with the margins: 10 + 4 + (100 - 14) / 2 = 57.
    EXPECT_EQ(starting(draw(), "text"), (std::vector<std::string>{"text 45 41 font", "text 100 41 font"}));
}

// With a label width the name stands in the column at left + left margin on the first
// baseline, and the body (fill, border, label) starts that many pixels right.
TEST_F(ButtonDrawing, ALabelWidthGivesTheNameAColumnBesideTheBody) {
    label("Go");
    QKExecutionContext ctx;
    b->setLabelWidthProperty(ctx, 60);
    std::vector<std::string> calls = draw();
    // Body 70..110: centre 70 + 4 + 16 = 90, "Go" 12 wide at 84; the name "B" at 14.
    EXPECT_EQ(starting(calls, "text"), (std::vector<std::string>{"text 84 41 font", "text 14 41 font"}));
    EXPECT_TRUE(has(calls, "fillRect 70 20 40 30 #ffffff")) << join(calls);
}

// ---------------------------------------------------------------------------------------
// Widths that would wrap in 16 bits stop at 0.

TEST_F(ButtonDrawing, ShrinkingPastTheWidthLeavesNothingRatherThanWrapping) {
    label("Save");
    QKExecutionContext ctx;
    b->setLabelWidthProperty(ctx, 200);
    std::vector<std::string> calls = draw();
    EXPECT_TRUE(has(calls, "fillRect 210 20 0 30 #ffffff")) << join(calls);
    // An option menu narrower than its height: the Windows 95 label area (4 in, less the
    // height + 4) is empty and a centred label centres on its left edge, not 32 K away.
    b->setLabelWidthProperty(ctx, 0);
    style(5);
    b->setMenuModeProperty(ctx, 9);
    b->setRect({10, 20, 20, 30});
    std::vector<std::string> texts = starting(draw(), "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "text 2 41 font");
}

// ---------------------------------------------------------------------------------------
// The glyphs.

TEST_F(ButtonDrawing, TheGlyphBoxIsThirteenSquareLeftOfTheLabel) {
    label("Save");
    style(3);
    QKThemeInstall(new LogTheme({kQKWidgetCheckBox, kQKWidgetRadioButton}));
    LogTheme *theme = static_cast<LogTheme *>(QKThemeGet());
    draw();
    // x = 10 + 4 - 2, y = 20 + (30 - 13) / 2 + 1.
    EXPECT_EQ(theme->log, std::vector<std::string>{"widget 2 0 12 29 13 13"});
    theme->log.clear();
    style(4);
    set([](QKButton *button, QKExecutionContext &ctx) {
        QKInterfaceTriState on = {1, 1};
        button->setHiliteProperty(ctx, 0, &on);
    });
    draw();
    EXPECT_EQ(theme->log, std::vector<std::string>{"widget 5 4 12 29 13 13"}) << "radio, hilited";
    // autoArm takes the own look even with a theme.
    theme->log.clear();
    b->setFlag(true, kQKButtonFlagAutoArm);
    draw();
    EXPECT_TRUE(theme->log.empty());
}

// Without a theme each look fills the glyph's inside: Windows 95 the face inside the sunken
// border of 2 (white), Motif the box moved 2 right and 1 up (its back colour inside a border
// of 2), the Macintosh look the whole box white in a 1-pixel frame.
TEST_F(ButtonDrawing, EachLookFillsTheGlyphInItsBox) {
    label("Save");
    style(3);
    struct Case {
        uint16_t look;
        const char *fill;
    } cases[] = {
        {5, "fillRect 14 31 9 9 #ffffff"},
        {2, "fillRect 16 30 9 9 #c0c0c0"},
        {4, "fillRect 12 29 13 13 #ffffff"},
    };
    for (const Case &c : cases) {
        QKlookandfeel = c.look;
        std::vector<std::string> calls = draw();
        EXPECT_TRUE(has(calls, c.fill)) << c.look << "\n" << join(calls);
    }
    // showHilite hides the glyph until the button is hilited.
    b->setFlag(true, kQKButtonFlagShowHilite);
    QKlookandfeel = 5;
    EXPECT_FALSE(has(draw(), "fillRect 14 31 9 9 #ffffff"));
}

TEST_F(ButtonDrawing, AHilitedWindowsCheckBoxDrawsItsCheckMark) {
    label("Save");
    style(3);
    set([](QKButton *button, QKExecutionContext &ctx) {
        QKInterfaceTriState on = {1, 1};
        button->setHiliteProperty(ctx, 0, &on);
    });
    std::vector<std::string> polygons = starting(draw(), "polygon #000000 15,34");
    // The six points inside the face at (14, 29 + 2).
    EXPECT_EQ(polygons, std::vector<std::string>{"polygon #000000 15,34 17,36 21,32 21,35 17,39 15,37"})
        << join(draw());
}

// ---------------------------------------------------------------------------------------
// Rings and focus.

TEST_F(ButtonDrawing, TheDefaultRingStandsOutsideTheBodyByLook) {
    label("OK");
    b->setState(true, kQKButtonStateDefaultLook);
    QKlookandfeel = 5;
    EXPECT_TRUE(has(draw(), "rect 9 19 102 32 #000000 w1 solid")) << join(draw());
    QKlookandfeel = 4;
    EXPECT_TRUE(has(draw(), "roundRect 7 17 106 36 r8 inside")) << join(draw());
    QKlookandfeel = 2;
    // 4 pixels out, half the border width.
    EXPECT_TRUE(has(draw(), "rect 6 16 108 38 #000000 w1 solid")) << join(draw());
    // A theme draws its own default look: no ring.
    QKlookandfeel = 5;
    QKThemeInstall(new LogTheme({kQKWidgetPushButton}));
    std::vector<std::string> calls = draw();
    EXPECT_FALSE(has(calls, "rect 9 19 102 32 #000000 w1 solid")) << join(calls);
}

TEST_F(ButtonDrawing, TheFocusRectangleIsDottedInvertedAndWindowsOnly) {
    label("Save");
    b->setState(true, kQKButtonStateFocused);
    std::vector<std::string> calls = draw();
    // A push button: the body inset by 3, dotted, in the inverting ink.
    EXPECT_TRUE(has(calls, "rect 13 23 94 24 #000000 w1 dashed")) << join(calls);
    EXPECT_TRUE(has(calls, "ink 9"));
    // A one-line check box: around the label, 1 out, ascent + descent high.
    style(3);
    calls = draw();
    EXPECT_TRUE(has(calls, "rect 29 31 26 15 #000000 w1 dashed")) << join(calls);
    // autoArm or another look: none.
    b->setFlag(true, kQKButtonFlagAutoArm);
    EXPECT_TRUE(starting(draw(), "rect 29 31").empty());
    b->setFlag(false, kQKButtonFlagAutoArm);
    QKlookandfeel = 2;
    EXPECT_TRUE(starting(draw(), "rect 29 31").empty());
}

// ---------------------------------------------------------------------------------------
// The theme path.

TEST_F(ButtonDrawing, AThemedPushButtonHandsTheThemeItsBodyAndState) {
    label("Save");
    QKThemeInstall(new LogTheme({kQKWidgetPushButton}));
    LogTheme *theme = static_cast<LogTheme *>(QKThemeGet());
    std::vector<std::string> calls = draw();
    EXPECT_EQ(theme->log, std::vector<std::string>{"widget 3 0 10 20 100 30"});
    // No own fill or border under it; the label still drawn.
    EXPECT_TRUE(starting(calls, "fillRect").empty()) << join(calls);
    EXPECT_EQ(starting(calls, "text"), std::vector<std::string>{"text 48 41 font"});
    // Hilited: pressed and hilited; default: 8; disabled: 1 alone.
    theme->log.clear();
    b->setState(true, kQKButtonStateHilited | kQKButtonStateDefaultLook);
    draw();
    EXPECT_EQ(theme->log, std::vector<std::string>{"widget 3 14 10 20 100 30"});
    theme->log.clear();
    b->setFlag(true, kQKObjectFlagDisabled);
    draw();
    EXPECT_EQ(theme->log, std::vector<std::string>{"widget 3 1 10 20 100 30"});
}

// The Windows theme has no bevel button (kind 4) and no pulldown frame (13): a rectangle
// button and a pulldown draw their own look. Its own back colour takes the own look too.
TEST_F(ButtonDrawing, KindsTheThemeDoesNotDrawTakeTheOwnLook) {
    label("Save");
    QKThemeInstall(new LogTheme({kQKWidgetPushButton, kQKWidgetCheckBox, kQKWidgetRadioButton}));
    LogTheme *theme = static_cast<LogTheme *>(QKThemeGet());
    style(7);
    std::vector<std::string> calls = draw();
    EXPECT_TRUE(theme->log.empty());
    EXPECT_TRUE(has(calls, "fillRect 10 20 100 30 #ffffff")) << join(calls);
    EXPECT_FALSE(starting(calls, "polygon").empty()) << "the raised border";
    style(5);
    QKExecutionContext ctx;
    b->setMenuModeProperty(ctx, 7);
    calls = draw();
    EXPECT_TRUE(theme->log.empty());
    EXPECT_FALSE(starting(calls, "polygon").empty()) << "the pulldown's own 3-D frame";
    style(0);
    b->setColorSlot(kQKColorSlotBack, QKCallLogContext::Color(0x1000, 0x2000, 0x3000), nullptr);
    calls = draw();
    EXPECT_TRUE(theme->log.empty());
    EXPECT_TRUE(has(calls, "fillRect 10 20 100 30 #102030")) << join(calls);
}

TEST_F(ButtonDrawing, TabsThroughTheThemeStandOnTheMetricsAndTheFrontTabLast) {
    QKThemeInstall(new LogTheme({kQKWidgetTabPane, kQKWidgetTabItem}));
    LogTheme *theme = static_cast<LogTheme *>(QKThemeGet());
    style(5);
    QKExecutionContext ctx;
    b->setMenuModeProperty(ctx, 1);
    QKStringRef text = Str("One\n(Ten\nAbc");
    b->setTextProperty(ctx, text);
    QKValueRelease(text);
    b->setMenuHistoryProperty(ctx, 1);
    b->setRect({10, 20, 200, 100});
    draw();
    // The row is ascent + 10 = 20 high; the pane below it from y 39. Tabs from 10 + 2, each
    // its label (18) + 12 + 11 wide; the "(" of a disabled tab is not measured.
    EXPECT_EQ(theme->log, (std::vector<std::string>{"widget 14 0 10 39 200 81", "widget 15 1 53 20 41 20 a8192",
                                                    "widget 15 0 94 20 41 20 a16384",
                                                    "widget 15 4 12 20 41 20 a32768"}));
}

// ---------------------------------------------------------------------------------------
// State, size and shape.

TEST_F(ButtonDrawing, TheWidgetStateFollowsTheButton) {
    struct Case {
        int32_t style;
        uint32_t state_bits, flags;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0, 0},
        {0, kQKButtonStateHilited, 0, 6},          // a hilited push button is pressed
        {3, kQKButtonStateHilited, 0, 4},
        {0, kQKButtonStateFocused, 0, 0x20},
        {0, kQKButtonStateDefaultLook, 0, 8},
        {3, kQKButtonStateDefaultLook, 0, 0},       // only push buttons show the default
        {0, kQKButtonStateHilited, kQKObjectFlagDisabled, 1},
    };
    for (const Case &c : cases) {
        style(c.style);
        b->setState(false, ~0u & ~kQKControlStateKeptOnOpen);
        b->setState(true, c.state_bits);
        b->setFlag(false, kQKObjectFlagDisabled);
        b->setFlag(true, c.flags);
        EXPECT_EQ(b->getMouseState(), c.expected) << c.style << " " << c.state_bits;
    }
}

// formattedWidth: 0 closed; an open check box with an empty label and left margin m, m + 13.
TEST_F(ButtonDrawing, TheFormattedWidthOfACheckBox) {
    b->assignNameFromCString("");
    style(3);
    for (int16_t m : {0, 4, 9}) {
        b->setMargins(true, m, 4, 4, 4);
        EXPECT_EQ(b->formattedWidth(), m + 13) << m;
    }
    label("Save");
    b->setMargins(true, 4, 4, 4, 4);
    EXPECT_EQ(b->formattedWidth(), 24 + 8 + 4 + 13);
    EXPECT_EQ(b->formattedHeight(), 10 + 3 + 8);
    style(0);
    EXPECT_EQ(b->formattedWidth(), 24 + 8);
    while (b->getOpenCount() != 0)
        b->close();
    EXPECT_EQ(b->formattedWidth(), 0);
    EXPECT_EQ(b->formattedHeight(), 0);
}

TEST_F(ButtonDrawing, ABareIconNeedsNoHoverRedrawAndCoversNothingWithoutAnImage) {
    QKObjectShape shape;
    ASSERT_TRUE(b->lockShape(shape));
    EXPECT_EQ(shape.kind, kQKShapeRectangle);
    EXPECT_TRUE(b->needsHoverRedraw());
    b->setFlag(false, kQKButtonFlagShowName | kQKObjectFlagOpaque | kQKObjectFlagShowBorder | kQKObjectFlagShadow);
    b->setFlag(true, kQKButtonFlagShowIcon);
    EXPECT_FALSE(b->needsHoverRedraw());
    ASSERT_TRUE(b->lockShape(shape));
    EXPECT_EQ(shape.kind, kQKShapeEmpty);
    // A hover icon makes entering show.
    b->setIconId(kQKButtonIconHover, 1005);
    EXPECT_TRUE(b->needsHoverRedraw());
}

} // namespace
