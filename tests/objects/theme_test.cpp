// The theme base and the engine-wide theme: what a theme that supplies only load answers,
// which theme the engine holds after open, replace and close, the "lookandfeel" and
// "proportionalthumbs" properties over it, and what controls draw under themes of the kinds
// the engine asks about.
#include "objects/object_test_support.h"

#include "exec/global_property_accessors.h"
#include "objects/control.h"
#include "objects/object_colors.h"
#include "objects/theme.h"
#include "tests/support/call_log_context.h"

#include <string>
#include <vector>

namespace {

// A theme whose load answers as told; it counts its loads, unloads and deletions.
struct Counts {
    // The counts run over all the fakes of one test, so made minus deleted is how many are still
    // alive; SetUp clears them.
    int made = 0, loads = 0, unloads = 0, deleted = 0;
};
// The factory is a plain function without arguments, so the tests steer the fakes, and read what
// became of them, through these globals.
Counts s_counts;
bool s_loads = true;
// The fake reads these at each call and keeps no copy, so a new value also changes the answers of
// a theme that is already held.
int32_t s_kind = kQKThemeKindWindows, s_look = 5;
bool s_draws_focus = false;

class FakeTheme : public QKTheme {
public:
    FakeTheme() { s_counts.made++; }
    ~FakeTheme() override { s_counts.deleted++; }
    bool load() override {
        s_counts.loads++;
        return s_loads;
    }
    bool unload() override {
        s_counts.unloads++;
        return true;
    }
    int32_t getKind() override { return s_kind; }
    int32_t getLookAndFeel() override { return s_look; }
    // The answer tells the control whether the frame is done. A true answer goes with exactly one
    // drawRect in the log, which the focus test counts.
    bool drawFocusBorder(QKDrawingContext &context, const QKRectangle &rect, const QKRectangle &) override {
        if (s_draws_focus)
            context.drawRect(rect, false);
        return s_draws_focus;
    }
};
// Each theme comes from new because the engine deletes it, after a failed load as well as on
// replacement and close.
QKTheme *MakeFake() { return new FakeTheme; }

std::string Show(const QKRectangle &r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Only load: every other operation has the base answer.
class LoadOnly : public QKTheme {
public:
    bool load() override { return true; }
};

// The least a control needs to exist: it reports itself as a button and draws nothing of its own.
class Gadget : public QKControl {
public:
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
    QKControl *clone(bool, int16_t, int16_t) override { return new Gadget(*this); }
    void draw(QKDrawingContext &, const QKRectangle &) override {}
};

class Themes : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        s_counts = {};
        s_loads = true;
        s_kind = kQKThemeKindWindows;
        s_look = 5;
        s_draws_focus = false;
        // Look and thumbs are engine-wide, so the values found here are kept and put back in
        // TearDown; otherwise one test's theme would colour the next.
        saved_look = QKlookandfeel;
        saved_thumbs = QKproportionalthumbs;
        // The start look differs from the fake's 5, so that a test can tell an adopted look from
        // one left alone.
        QKlookandfeel = 2;
    }
    void TearDown() override {
        // Closing comes first so that no fake stays held when the next test clears the counts; a
        // later deletion would be counted there.
        QKThemeClose();
        // The test of opening without a factory depends on none being left behind by an earlier
        // test.
        QKThemeSetFactory(nullptr);
        QKlookandfeel = saved_look;
        QKproportionalthumbs = saved_thumbs;
        ObjectWorld::TearDown();
    }
    uint16_t saved_look = 0;
    bool saved_thumbs = false;
};

TEST_F(Themes, AThemeOfOnlyLoadSupportsNothing) {
    LoadOnly theme;
    QKCallLogContext dc;
    QKWidgetInfo widget;
    widget.kind = kQKWidgetCheckBox;
    // Seven is neither zero nor rect.x, so clearing the out rectangle or copying rect into it
    // would both show in out.x.
    QKRectangle rect = {1, 2, 30, 40}, out = {7, 7, 7, 7};
    QKThemeMenuItem item;
    QKStringRef color = nullptr;
    EXPECT_FALSE(theme.unload());
    EXPECT_EQ(theme.getKind(), 0);
    EXPECT_EQ(theme.getLookAndFeel(), 0);
    EXPECT_EQ(theme.getMetric(1), 0);
    EXPECT_FALSE(theme.isSupported(kQKWidgetCheckBox));
    EXPECT_EQ(theme.getWidgetProperty(widget, 1), 0);
    theme.getWidgetRect(widget, kQKWidgetMetricTrueSize, rect, out);
    EXPECT_EQ(out.x, 7) << "the out rectangle is left alone";
    EXPECT_FALSE(theme.drawWidget(dc, widget, rect));
    EXPECT_EQ(theme.hitTest(widget, 5, 5, rect), 0u);
    EXPECT_FALSE(theme.hasFeature(0));
    EXPECT_FALSE(theme.tracksHover());
    theme.getWidgetColor(widget, 0, color);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(theme.getElementSize(), 0u);
    EXPECT_FALSE(theme.shapeTooltipWindow(nullptr, rect));
    EXPECT_FALSE(theme.drawTooltipBackground(dc, rect));
    EXPECT_FALSE(theme.setTooltipTextColor(dc));
    EXPECT_EQ(theme.getMenuStyle(), 0);
    EXPECT_FALSE(theme.drawMenuBackground(dc, rect, rect, true));
    EXPECT_FALSE(theme.drawMenuBarBackground(dc, rect, rect, true));
    EXPECT_FALSE(theme.drawMenuBarItem(dc, rect, item));
    EXPECT_FALSE(theme.drawMenuItem(dc, rect, item));
    EXPECT_FALSE(theme.drawFocusBorder(dc, rect, rect));
    EXPECT_FALSE(theme.drawMetalBackground(dc, rect, rect, 0));
    EXPECT_EQ(dc.drawing(), std::vector<std::string>{}) << "the base draws nothing";
    // The base's part rectangle is empty but not all zero: it keeps the origin 1,2 of the
    // rectangle passed in.
    EXPECT_EQ(Show(theme.partRect(widget, rect, kQKWidgetPartThumb)), "1,2,0,0");
}

TEST_F(Themes, TheEngineHoldsOnlyAThemeThatLoads) {
    EXPECT_FALSE(QKThemeOpen()) << "no factory: no theme";
    EXPECT_EQ(QKThemeGet(), nullptr);

    QKThemeSetFactory(MakeFake);
    s_loads = false;
    EXPECT_FALSE(QKThemeOpen());
    EXPECT_EQ(QKThemeGet(), nullptr);
    EXPECT_EQ(s_counts.made, 1);
    EXPECT_EQ(s_counts.deleted, 1) << "a theme that does not load is deleted";
    EXPECT_EQ(QKlookandfeel, 2) << "and the look stays";

    s_loads = true;
    ASSERT_TRUE(QKThemeOpen());
    QKTheme *first = QKThemeGet();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QKlookandfeel, 5) << "the theme's own look is adopted";

    // The second theme gets another look, so that the global shows which of the two was adopted
    // last.
    s_look = 4;
    ASSERT_TRUE(QKThemeOpen());
    // The first theme has been deleted by now, so its pointer is only compared and must not be
    // followed.
    EXPECT_NE(QKThemeGet(), first);
    EXPECT_EQ(s_counts.unloads, 1) << "the old theme is unloaded once";
    // Two deletions so far: the fake that did not load and the first one held.
    EXPECT_EQ(s_counts.deleted, 2) << "and freed";
    EXPECT_EQ(QKlookandfeel, 4);

    // A failed replacement keeps the theme held.
    QKTheme *held = QKThemeGet();
    // The new theme has to load before the old one is given up, or a failed open would leave the
    // engine with none.
    s_loads = false;
    EXPECT_FALSE(QKThemeOpen());
    EXPECT_EQ(QKThemeGet(), held);

    QKThemeClose();
    EXPECT_EQ(QKThemeGet(), nullptr);
    // Only the two themes that loaded are unloaded, one at its replacement and one at the close.
    // The two that failed to load are deleted without an unload.
    EXPECT_EQ(s_counts.unloads, 2);
    // All four fakes made are gone: the failed first, the replaced one, the failed replacement and
    // the one just closed.
    EXPECT_EQ(s_counts.deleted, 4);
    QKThemeClose();
    EXPECT_EQ(s_counts.deleted, 4) << "closing twice frees nothing twice";
}

TEST_F(Themes, TheAppearanceManagerAsksForTheNativeTheme) {
    QKExecutionContext ctx;
    int32_t look = 0;
    // Without a platform theme the look stays as stored.
    QKInterfaceSetLookAndFeel(ctx, 1);
    // With no factory the request for 1 cannot be met, and the 2 from SetUp is read back.
    QKInterfaceGetLookAndFeel(ctx, look);
    EXPECT_EQ(look, 2);

    QKThemeSetFactory(MakeFake);
    QKInterfaceSetLookAndFeel(ctx, 1);
    QKInterfaceGetLookAndFeel(ctx, look);
    // The getter and the global differ on purpose: while the native theme is held the property
    // reads 1, although the stored look is the theme's 5.
    EXPECT_EQ(look, 1) << "a theme is there: the Appearance Manager";
    EXPECT_EQ(QKlookandfeel, 5) << "stored: the theme's own look";
    QKInterfaceSetLookAndFeel(ctx, 1);
    EXPECT_EQ(s_counts.made, 1) << "a native theme that is there stays";

    QKInterfaceSetLookAndFeel(ctx, 2);
    QKInterfaceGetLookAndFeel(ctx, look);
    EXPECT_EQ(look, 2);
    EXPECT_EQ(QKThemeGet(), nullptr) << "another look removes the theme";
    EXPECT_EQ(s_counts.deleted, 1);

    // The look is 2 and no theme is held here, so this request does try to make one; the failed
    // load must leave the 2 in place.
    s_loads = false;
    QKInterfaceSetLookAndFeel(ctx, 1);
    QKInterfaceGetLookAndFeel(ctx, look);
    EXPECT_EQ(look, 2) << "a theme that does not load changes nothing";
}

TEST_F(Themes, ProportionalThumbsStayUnderAThemeOfKindSeven) {
    QKExecutionContext ctx;
    QKproportionalthumbs = true;
    QKThemeSetFactory(MakeFake);
    // Under this kind a request to switch proportional thumbs off is ignored, without an error
    // being checked for.
    s_kind = kQKThemeKindInsetFocus;
    ASSERT_TRUE(QKThemeOpen());
    QKInterfaceSetProportionalThumbs(ctx, false);
    EXPECT_TRUE(QKproportionalthumbs);
    // The held theme answers with the new kind at once, so the same request now works without
    // opening a theme again.
    s_kind = kQKThemeKindWindows;
    QKInterfaceSetProportionalThumbs(ctx, false);
    EXPECT_FALSE(QKproportionalthumbs);
}

// Focus borders: a theme that draws them replaces the frame; a theme of kind 7 insets it as
// the Macintosh look does; under the Windows theme's own look nothing is drawn.
TEST_F(Themes, FocusBordersFollowTheTheme) {
    MakeChain();
    Gadget *g = new Gadget;
    g->setParent(stack);
    g->setId(stack->newId());
    // The qualified call runs QKObject's own setRect, whatever a derived class overrides.
    g->QKObject::setRect({10, 10, 20, 10});
    stack->appendControl(g);
    card->addControl(g);
    QKThemeSetFactory(MakeFake);
    struct {
        int32_t kind;
        bool draws;
        uint16_t look;
        // The fills expected around 10,10,20,10 as x, y, width and height, in the order top, left,
        // right, bottom. The plain frame lies wholly outside: its top starts at 8,8 and is 20 + 2
        // + 2 = 24 wide. The inset one starts at 9,9 and is 22 wide, so each two-pixel side has
        // one pixel outside the rectangle and one inside. A theme's own frame is a drawRect and
        // leaves this list empty.
        std::vector<std::string> rects;
    } cases[] = {
        {kQKThemeKindWindows, true, 2, {}},
        {kQKThemeKindInsetFocus, false, 2, {"9 9 22 2", "9 11 2 8", "29 11 2 8", "9 19 22 2"}},
        {kQKThemeKindWindows, false, 2, {"8 8 24 2", "8 10 2 10", "30 10 2 10", "8 20 24 2"}},
        {kQKThemeKindWindows, false, 5, {}},
    };
    for (auto &c : cases) {
        s_kind = c.kind;
        s_draws_focus = c.draws;
        ASSERT_TRUE(QKThemeOpen());
        // The look is set after the open, because opening stores the fake's 5 and would overwrite
        // the case's value.
        QKlookandfeel = c.look;
        QKCallLogContext dc, reference;
        g->drawFocusBorder(dc, {10, 10, 20, 10});
        g->setDrawingColor(reference, kQKColorSlotFocus, false, false);
        std::vector<std::string> fills;
        // Cuts the nine characters of the call's name and its last word, which leaves the four
        // numbers, such as 8 8 24 2.
        for (const std::string &call : dc.drawing())
            if (call.rfind("fillRect ", 0) == 0)
                fills.push_back(call.substr(9, call.rfind(' ') - 9));
        EXPECT_EQ(fills, c.rects) << c.kind << " " << c.draws << " " << c.look;
        if (c.draws) {
            EXPECT_EQ(dc.drawing().size(), 1u) << "only the theme's frame";
        }
    }
}

// A theme of kind 4 takes the Macintosh look's arrows: two pixels larger.
TEST_F(Themes, ArrowsGrowUnderAThemeOfKindFour) {
    MakeChain();
    Gadget *g = new Gadget;
    g->setParent(stack);
    g->setId(stack->newId());
    stack->appendControl(g);
    card->addControl(g);
    QKThemeSetFactory(MakeFake);
    s_kind = kQKThemeKindMacintoshLook;
    ASSERT_TRUE(QKThemeOpen());
    // Opening has just stored the fake's 5, so the Macintosh look has to be set afterwards.
    QKlookandfeel = 1;
    QKCallLogContext themed, larger;
    g->drawArrow(themed, 10, 10, 8, 0, false, false);
    // The second arrow is drawn with no theme held and asks for 10 outright, which the themed
    // arrow of 8 must equal after growing by two.
    QKThemeClose();
    g->drawArrow(larger, 10, 10, 10, 0, false, false);
    EXPECT_EQ(themed.drawing(), larger.drawing());
    // Two empty logs would also be equal, so the comparison needs this check to mean anything.
    EXPECT_FALSE(themed.drawing().empty());
}

} // namespace
