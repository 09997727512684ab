// The gradient edit tool: each handle's drag (the origin sliding the gradient or alone with
// Shift, the primary turning the secondary about the origin, the secondary alone), and the
// change bits an observed graphic gets when a gradient drag begins and ends.
#include "objects/object_test_support.h"

#include "controls/graphic.h"
#include "controls/graphic_edit_tool.h"
#include "graphics/gradient_fill.h"
#include "runtime/globals.h"

#include <string>
#include <utility>

namespace {

using Point = std::pair<int, int>;

class GradientTool : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        fresh();
        QKobjectschanged = false;
    }
    void fresh() {
        delete graphic;
        graphic = new QKGraphic;
        graphic->setRect({0, 0, 100, 100});
    }
    void TearDown() override {
        delete graphic;
        QKmodifierstate = 0;
        QKobjectschanged = false;
        ObjectWorld::TearDown();
    }
    // A linear fill gradient at its default points (50,50), (87,50), (50,87), and the tool.
    QKGraphicEditTool *fillTool() {
        QKExecutionContext ctx;
        QKNameRef key = Name("type");
        QKExecValue v = {};
        v.stringref = Str("linear");
        v.kind = kQKExecValueKindString;
        EXPECT_TRUE(graphic->setGradient(ctx, false, key, v));
        QKValueRelease(v.stringref);
        QKValueRelease(key);
        EXPECT_TRUE(graphic->setEditMode(ctx, kQKGraphicEditFillGradient));
        return graphic->getEditTool();
    }
    const QKGradientFill &fill() const { return *graphic->getFillGradient(); }
    static Point Of(const QKGradientPoint &p) { return {p.x, p.y}; }

    QKGraphic *graphic = nullptr;
};

TEST_F(GradientTool, EachHandleDragsAsItsRoleSays) {
    struct Case {
        const char *name;
        Point press, to;
        uint16_t modifiers;
        Point origin, primary, secondary;
    };
    const Case cases[] = {
        {"origin slides the gradient", {50, 50}, {60, 45}, 0, {60, 45}, {97, 45}, {60, 82}},
        {"origin alone with Shift", {50, 50}, {60, 45}, 1, {60, 45}, {87, 50}, {50, 87}},
        // A quarter turn: c = 0, k = 37 * 37, so the secondary goes to the origin - 37 in x.
        {"primary turns the secondary", {87, 50}, {50, 87}, 0, {50, 50}, {50, 87}, {13, 50}},
        // Half the length and turned back a little: c = 18 * 37, k = -5 * 37.
        {"primary scales the secondary", {87, 50}, {68, 45}, 0, {50, 50}, {68, 45}, {55, 68}},
        {"primary alone with Shift", {87, 50}, {50, 87}, 1, {50, 50}, {50, 87}, {50, 87}},
        {"secondary alone", {50, 87}, {30, 90}, 0, {50, 50}, {87, 50}, {30, 90}},
        // A press off the handle's centre keeps its offset.
        {"grab offset kept", {51, 89}, {31, 92}, 0, {50, 50}, {87, 50}, {30, 90}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        QKGraphicEditTool *tool = fillTool();
        ASSERT_NE(tool, nullptr);
        QKmodifierstate = c.modifiers;
        ASSERT_TRUE(tool->mouseDown(int16_t(c.press.first), int16_t(c.press.second)));
        EXPECT_TRUE(tool->mouseMove(int16_t(c.to.first), int16_t(c.to.second)));
        EXPECT_TRUE(tool->mouseUp());
        EXPECT_EQ(Of(fill().origin), c.origin);
        EXPECT_EQ(Of(fill().primary), c.primary);
        EXPECT_EQ(Of(fill().secondary), c.secondary);
        QKmodifierstate = 0;
    }
}

// Begun at the press on the gradient (a handle hit or not), ended at the release; nothing
// for a graphic nobody observes, or with no gradient to drag.
TEST_F(GradientTool, AnObservedGraphicIsMarkedWhenAGradientDragBeginsAndEnds) {
    struct Case {
        const char *name;
        bool observed, gradient;
        Point press;
        bool grabbed;
    };
    const Case cases[] = {
        {"observed, on a handle", true, true, {87, 50}, true},
        {"observed, beside the handles", true, true, {10, 10}, false},
        {"not observed", false, true, {87, 50}, true},
        {"observed, no gradient", true, false, {87, 50}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.observed)
            graphic->setBookkeepingA(true, kQKBookkeepingObserved);
        // editMode makes no gradient tool without a gradient, and removing the gradient
        // drops the tool; a tool whose gradient went another way sees none.
        QKGraphicGradientTool bare(graphic, nullptr, kQKGraphicEditFillGradient);
        QKGraphicEditTool *tool = c.gradient ? fillTool() : &bare;
        ASSERT_NE(tool, nullptr);
        QKobjectschanged = false;
        bool marks = c.observed && c.gradient;

        EXPECT_EQ(tool->mouseDown(int16_t(c.press.first), int16_t(c.press.second)), c.grabbed);
        EXPECT_EQ((graphic->getBookkeepingA() & kQKBookkeepingGradientEditBegun) != 0, marks);
        EXPECT_EQ((graphic->getBookkeepingA() & kQKBookkeepingGradientEditEnded) != 0, false);
        EXPECT_EQ(QKobjectschanged, marks);

        QKobjectschanged = false;
        EXPECT_EQ(tool->mouseUp(), c.grabbed);
        EXPECT_EQ((graphic->getBookkeepingA() & kQKBookkeepingGradientEditEnded) != 0, c.observed);
        EXPECT_EQ(QKobjectschanged, c.observed);
        EXPECT_EQ(graphic->getBookkeepingA() & kQKBookkeepingChanged, 0) << "the plain change bit is not these";
    }
}

} // namespace
