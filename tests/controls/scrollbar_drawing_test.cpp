// The scrollbar's own drawing into offscreen pixels through the graphics context, compared
// with values worked out from the drawing rules: the Windows 95 track's dither (grey where
// the column and row from the track's corner add up odd, the background elsewhere), the
// arrows against the control's arrow drawn alone, the thumb's fill, no thumb when it would
// fill the range, the progress segments (two thirds of the height, 2 apart, up to the share
// (position - start) / (end - start)), and the scale's ticks.
#include "objects/object_test_support.h"
#include "support/fake_platform_fonts.h"
#include "support/gfx_text_test_provider.h"

#include "controls/scrollbar.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "stacks/card.h"
#include "text/fonts/font.h"

#include <memory>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t W = 240, H = 60;

QKColor ColorOf(uint32_t pixel) {
    return QKColor{pixel & 0xFFFFFF, uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                   uint16_t((pixel & 0xFF) * 257), 7};
}

uint32_t Word(const QKColor &c) {
    return 0xFF000000u | uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

constexpr uint32_t kBack = 0xFF3060A0, kShadow = 0xFF204020, kHilite = 0xFFE01010;

class ScrollbarDrawing : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        saved_look = QKlookandfeel;
        QKlookandfeel = 5;
        bar = new QKScrollbar;
        bar->assignNameFromCString("bar");
        bar->setId(stack->newId());
        bar->setParent(stack);
        stack->appendControl(bar);
        card->addControl(bar);
        bar->open();
        bar->setFlag(false, kQKObjectFlagShowBorder);
        bar->setColorSlot(kQKColorSlotBack, ColorOf(kBack), nullptr);
        bar->setColorSlot(kQKColorSlotShadow, ColorOf(kShadow), nullptr);
        bar->setRect({0, 0, 200, 20});
    }
    void TearDown() override {
        QKlookandfeel = saved_look;
        ObjectWorld::TearDown();
    }
    std::vector<uint32_t> draw(void (*peer)(QKScrollbar *, QKDrawingContext &) = nullptr) {
        std::vector<uint32_t> pixels(W * H, 0);
        QKGfxContextRef gfx = nullptr;
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            QKGraphicsContext dc(gfx);
            gray = Word(dc.getGray());
            background = Word(dc.getBackgroundColor());
            black = Word(dc.getBlack());
            if (peer != nullptr)
                peer(bar, dc);
            else
                bar->draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }
    void range(const char *start, const char *end) {
        QKExecutionContext ctx;
        QKStringRef s = Str(start), e = Str(end);
        bar->setStartValueProperty(ctx, s);
        bar->setEndValueProperty(ctx, e);
        QKValueRelease(s);
        QKValueRelease(e);
    }
    uint32_t at(const std::vector<uint32_t> &p, int x, int y) { return p[size_t(y) * W + size_t(x)]; }

    QKScrollbar *bar = nullptr;
    uint16_t saved_look = 2;
    uint32_t gray = 0, background = 0, black = 0;
};

TEST_F(ScrollbarDrawing, TheWindows95TrackIsTheClassicDitherAroundTheThumb) {
    std::vector<uint32_t> p = draw();
    ASSERT_NE(gray, background);
    QKRectangle thumb = bar->getThumbRect(bar->getThumbPosition());
    ASSERT_EQ(thumb.x, 20);
    ASSERT_EQ(thumb.width, 20);
    std::string faults;
    for (int y = 0; y < 20; y++)
        for (int x = thumb.x + thumb.width; x < 200 - 20; x++) {
            uint32_t want = ((x + y) & 1) != 0 ? gray : background;
            if (at(p, x, y) != want && faults.size() < 200)
                faults += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    EXPECT_EQ(faults, "") << "the track between the thumb and the increment arrow";
    // The thumb is filled with the back colour inside its raised 3-D border of 2.
    EXPECT_EQ(at(p, thumb.x + 10, 10), kBack);
    std::vector<uint32_t> peer = draw([](QKScrollbar *b, QKDrawingContext &dc) {
        QKRectangle t = b->getThumbRect(b->getThumbPosition());
        b->setDrawingColor(dc, kQKColorSlotBack, false, false);
        dc.fillRect(t, false);
        b->draw3DBorder(dc, t, 0, 2);
    });
    for (int y = 0; y < 20; y++)
        for (int x = thumb.x; x < thumb.x + thumb.width; x++)
            ASSERT_EQ(at(p, x, y), at(peer, x, y)) << x << "," << y;
}

TEST_F(ScrollbarDrawing, TheArrowsAreTheControlsArrowsInTheirSquares) {
    std::vector<uint32_t> p = draw();
    std::vector<uint32_t> peer = draw([](QKScrollbar *b, QKDrawingContext &dc) {
        b->drawArrow(dc, 0, 0, 20, 2, true, false);
        b->drawArrow(dc, 180, 0, 20, 3, true, false);
    });
    for (int y = 0; y < 20; y++)
        for (int x : {0, 5, 9, 10, 14, 19, 180, 185, 190, 199})
            ASSERT_EQ(at(p, x, y), at(peer, x, y)) << x << "," << y;
    // A vertical bar: up at the top, down at the bottom.
    bar->setRect({0, 0, 20, 60});
    p = draw();
    peer = draw([](QKScrollbar *b, QKDrawingContext &dc) {
        b->drawArrow(dc, 0, 0, 20, 0, true, false);
        b->drawArrow(dc, 0, 40, 20, 1, true, false);
    });
    for (int y : {0, 5, 10, 19, 40, 45, 50, 59})
        for (int x = 0; x < 20; x++)
            ASSERT_EQ(at(p, x, y), at(peer, x, y)) << x << "," << y;
}

TEST_F(ScrollbarDrawing, AThumbThatFillsTheRangeIsNotDrawn) {
    QKExecutionContext ctx;
    bar->setThumbSizeProperty(ctx, 65535);
    ASSERT_TRUE(bar->thumbFillsRange());
    std::vector<uint32_t> p = draw();
    for (int x = 20; x < 180; x++)
        ASSERT_NE(at(p, x, 10), kBack) << "no thumb at " << x;
    EXPECT_EQ(at(p, 100, 10), background) << "the dither goes on where the thumb would be";
    EXPECT_EQ(at(p, 101, 10), gray);
}

TEST_F(ScrollbarDrawing, ProgressSegmentsFillTheShareOfTheRange) {
    QKExecutionContext ctx;
    bar->setStyleProperty(ctx, 2);
    bar->setRect({0, 0, 200, 20});
    range("50", "150");
    struct Case {
        double position;
        int filled; // of the body's 198 columns
    } cases[] = {{50, 0}, {100, 99}, {150, 198}, {125, 148}};
    for (const Case &c : cases) {
        bar->setThumbPosition(c.position);
        std::vector<uint32_t> p = draw();
        // The body is the rectangle inset by 1: x 1..198, y 1..18; segments 12 wide.
        std::string faults;
        for (int x = 1; x < 199; x++) {
            int col = x - 1;
            bool lit = col < c.filled && col % 14 < 12;
            uint32_t want = lit ? Word(QKhilitecolor) : kShadow;
            for (int y : {1, 9, 18})
                if (at(p, x, y) != want && faults.size() < 200)
                    faults += std::to_string(x) + "," + std::to_string(y) + " ";
        }
        EXPECT_EQ(faults, "") << "at " << c.position;
    }
    // An empty range fills nothing, and a position outside the range is held to it.
    range("5", "5");
    bar->setThumbPosition(5);
    std::vector<uint32_t> empty = draw();
    EXPECT_EQ(at(empty, 5, 9), kShadow);
    // Its own hilite colour, when it has one.
    range("0", "10");
    bar->setThumbPosition(10);
    bar->setColorSlot(kQKColorSlotHilite, ColorOf(kHilite), nullptr);
    std::vector<uint32_t> own = draw();
    EXPECT_EQ(at(own, 5, 9), kHilite);
    EXPECT_EQ(at(own, 197, 9), kHilite) << "the last segment is cut at the end of the bar";
}

TEST_F(ScrollbarDrawing, AScaleHasTicksBetweenItsFirstAndLastThumbCentres) {
    QKExecutionContext ctx;
    bar->setStyleProperty(ctx, 1);
    bar->setRect({0, 0, 200, 40});
    range("0", "100");
    bar->setPageIncrementProperty(ctx, 20);
    bar->setLineIncrementProperty(ctx, 10);
    auto columns = [&](int y) {
        std::vector<uint32_t> p = draw();
        std::set<int> out;
        for (int x = 0; x < int(W); x++)
            if (at(p, x, y) == black)
                out.insert(x);
        return out;
    };
    QKRectangle first = bar->getThumbRect(0), last = bar->getThumbRect(100);
    int c0 = first.x + first.width / 2, c1 = last.x + last.width / 2;
    int top = first.y + first.height + 2;
    std::set<int> want = {c0, c1};
    for (int i = 1; i <= 10; i++)
        want.insert(c0 + (c1 - c0) * i / 11);
    EXPECT_EQ(columns(top), want) << "ten ticks and the two end ticks";
    EXPECT_EQ(columns(top + 3), (std::set<int>{c0, c1})) << "only the end ticks are 4 long";
    EXPECT_TRUE(columns(top + 4).empty());
    // Equal increments give no interior ticks (and no division by zero).
    bar->setPageIncrementProperty(ctx, 10);
    EXPECT_EQ(columns(top), (std::set<int>{c0, c1}));
    // So does a count that would not fit 16 bits.
    range("0", "1000000");
    bar->setPageIncrementProperty(ctx, 10.5);
    EXPECT_EQ(columns(top).size(), 2u);
}

// The value text of a scale with showValue, in a test face (box glyphs of 6 pixels, ascent
// 10, descent 3, ink 8 rows): centred on the thumb, held inside the control, its baseline at
// the bottom less the descent. What the text adds to the picture (the drawing with the face
// against the same drawing in a font that draws nothing) lies in that box.
TEST_F(ScrollbarDrawing, TheValueTextSitsCentredOnTheThumbAboveTheBottom) {
    ASSERT_TRUE(QKFontCacheInit());
    auto provider = std::make_unique<QKGfxTestTextProvider>();
    auto fonts = std::make_unique<FakePlatformFonts>();
    fonts->add("Helvetica", QKGfxTestFace::proportional(14));
    QKExecutionContext ctx;
    bar->setStyleProperty(ctx, 1);
    bar->setShowValueProperty(ctx, true);
    bar->setRect({0, 0, 200, 40});
    range("0", "100");
    auto draw_in = [&](const char *face) {
        QKStringRef name = Str(face);
        EXPECT_TRUE(bar->setFontAttributes(name, 14, 0));
        QKValueRelease(name);
        bar->recomputeFonts(card->getFont());
        return draw();
    };
    struct Case {
        double value;
        int width;  // "40", "0", "100": 6 a digit
        int text_x; // the text's left: thumb centre - width / 2, held to 0..200 - width
    } cases[] = {{40, 12, -1}, {0, 6, -1}, {100, 18, 182}}; // 100: centre 194, held
    for (const Case &c : cases) {
        bar->setThumbPosition(c.value);
        QKRectangle t = bar->getThumbRect(c.value);
        int x = c.text_x >= 0 ? c.text_x : t.x + t.width / 2 - c.width / 2;
        int baseline = 40 - 3;
        std::vector<uint32_t> with = draw_in("Helvetica"), without = draw_in("Nothing");
        int changed = 0;
        std::string outside;
        for (int py = 0; py < int(H); py++)
            for (int px = 0; px < int(W); px++)
                if (at(with, px, py) != at(without, px, py)) {
                    changed++;
                    bool inside = px >= x && px < x + c.width && py >= baseline - 8 && py < baseline;
                    if (!inside && outside.size() < 120)
                        outside += std::to_string(px) + "," + std::to_string(py) + " ";
                }
        EXPECT_GT(changed, 4 * c.width) << "the digits' ink at " << c.value;
        EXPECT_EQ(outside, "") << "at " << c.value << ", box from " << x;
    }
    fonts.reset();
    provider.reset();
}

} // namespace
