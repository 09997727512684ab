// The group's drawing into offscreen pixels through the graphics context: labelled frames
// (plain and grooved, every outline count, the label gap) and opaque backgrounds against
// the numpy model of group_frame_model.py; a frame without a label against the object's
// own border drawn alone; a group at blendLevel 50 against pixman's OVER of its colour;
// and children clipped to the group's view.
#include "objects/object_test_support.h"
#include "test_control.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

#include <pixman.h>

#include <algorithm>
#include <string>
#include <vector>

#include "group_frame_model.inc"

namespace {

// The size of all pixel buffers here. Pixel x,y is word y * W + x and a row takes W * 4 bytes, so
// the buffers can be compared word for word with the model's.
constexpr uint32_t W = kFrameModelWidth, H = kFrameModelHeight;

// Widens each 8-bit channel to 16 bits by multiplying by 257, which repeats the byte: 0x80 becomes
// 0x8080 and 0xFF becomes 0xFFFF, so full intensity stays full. The word itself is kept as the
// pixel value.
QKColor ColorOf(uint32_t pixel) {
    return QKColor{pixel, uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                   uint16_t((pixel & 0xFF) * 257), 7};
}

// A child that fills its rectangle with one colour.
class FilledControl : public TestControl {
public:
    FilledControl(uint32_t pixel) : TestControl(kQKObjectTypeButton, "button", "F"), m_pixel(pixel) {}
    // Ignores the dirty rectangle and fills all of its own, so any clipping seen in the pixels
    // comes from the group.
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override {
        context.setForeground(ColorOf(m_pixel));
        context.fillRect(getRect(), false);
    }

private:
    uint32_t m_pixel;
};

class GroupDrawing : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        QKdefaultstack = stack;
        g = new QKGroup;
        g->assignNameFromCString("Frame");
        g->setId(stack->newId());
        g->setParent(stack);
        stack->appendControl(g);
        card->addControl(g);
        // Keeps the rectangles the tests set. Without the flag, laying out the bounds would fit
        // the group to its children.
        g->setFlag(true, kQKControlFlagLockLocation);
        g->setColorSlot(kQKColorSlotBack, ColorOf(kFrameBack), nullptr);
        g->setColorSlot(kQKColorSlotBorder, ColorOf(kFrameBorder), nullptr);
        g->setColorSlot(kQKColorSlotTop, ColorOf(kFrameTop), nullptr);
        g->setColorSlot(kQKColorSlotBottom, ColorOf(kFrameBottom), nullptr);
        g->setColorSlot(kQKColorSlotFore, ColorOf(0xFF000000), nullptr);
    }
    // The group drawn into pixels that start as the given word.
    std::vector<uint32_t> draw(uint32_t start = 0) {
        std::vector<uint32_t> pixels(W * H, start);
        QKGfxContextRef gfx = nullptr;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns the pixels.
        EXPECT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, pixels.data(), true, gfx));
        {
            // The inner block ends dc's life before the gfx context it draws through is released.
            QKGraphicsContext dc(gfx);
            g->draw(dc, QKRectangle{0, 0, uint16_t(W), uint16_t(H)});
        }
        QKGfxContextRelease(gfx);
        return pixels;
    }
    QKGroup *g = nullptr;
};

// Compares row by row and describes the first pixel that differs; the answer is empty when all W *
// H agree. Comparing it with "" thus puts the coordinates and both words into the failure message.
// Both buffers must hold at least W * H words.
std::string Where(const std::vector<uint32_t> &actual, const uint32_t *expected) {
    for (uint32_t i = 0; i < W * H; i++)
        if (actual[i] != expected[i]) {
            // Even with ten-digit coordinates the text is 70 characters and the terminator, so it
            // is never cut.
            char text[96];
            std::snprintf(text, sizeof text, "first difference at %u,%u: %08X, expected %08X", i % W, i / W, actual[i],
                          expected[i]);
            // Converted to std::string on return, so the local array may go out of scope.
            return text;
        }
    return "";
}

TEST_F(GroupDrawing, LabelledFramesAndBackgroundsFollowTheModel) {
    for (const FrameModelCase &c : kFrameModelCases) {
        // One group serves all cases, so each sets its rectangle, border width and both optional
        // flags outright, on or off, and nothing carries over from the case before.
        g->setRect({c.x, c.y, c.width, c.height});
        g->setBorderWidth(uint8_t(c.border));
        g->setFlag(true, kQKObjectFlagShowBorder | kQKGroupFlagShowName);
        g->setFlag(c.three_d, kQKObjectFlagThreeD);
        g->setFlag(c.opaque, kQKObjectFlagOpaque);
        // A label font that measures nothing, so that the model needs no font.
        g->releaseFont();
        std::vector<uint32_t> pixels = draw();
        EXPECT_EQ(Where(pixels, c.pixels), "") << "border " << c.border << (c.three_d ? " threeD" : "")
                                               << (c.opaque ? " opaque" : "") << " at " << c.x << "," << c.y;
    }
}

TEST_F(GroupDrawing, WithoutALabelTheFrameIsTheObjectsBorder) {
    QKRectangle rect = {5, 5, 40, 30};
    g->setRect(rect);
    g->setFlag(true, kQKObjectFlagShowBorder);
    struct Case {
        bool three_d;
        uint8_t width;
    } cases[] = {{false, 1}, {false, 3}, {true, 2}, {true, 4}};
    for (const Case &c : cases) {
        g->setFlag(c.three_d, kQKObjectFlagThreeD);
        g->setBorderWidth(c.width);
        std::vector<uint32_t> pixels = draw();
        // Starts at zero as draw() does by default, so pixels outside the frame agree as well.
        std::vector<uint32_t> peer(W * H, 0);
        QKGfxContextRef gfx = nullptr;
        ASSERT_TRUE(QKGfxContextCreateWithPixels(W, H, W * 4, peer.data(), true, gfx));
        {
            // The peer calls the border method itself, with the same rectangle and width. Equal
            // pixels mean that the group's own drawing added nothing to the border.
            QKGraphicsContext dc(gfx);
            if (c.three_d)
                g->draw3DBorder(dc, rect, 0, c.width);
            else
                g->drawBorder(dc, rect, c.width);
        }
        QKGfxContextRelease(gfx);
        EXPECT_EQ(Where(pixels, peer.data()), "") << "width " << int(c.width) << (c.three_d ? " raised" : "");
        // Two blank buffers would also be equal, so at least one pixel must have been touched.
        EXPECT_LT(std::count(pixels.begin(), pixels.end(), 0u), long(W * H)) << "the frame is drawn";
    }
    g->setFlag(false, kQKObjectFlagShowBorder);
    std::vector<uint32_t> none = draw();
    EXPECT_EQ(std::count(none.begin(), none.end(), 0u), long(W * H)) << "no border, no background: nothing";
}

TEST_F(GroupDrawing, HalfBlendedGroupIsItsColourOverWhatIsBelow) {
    QKRectangle rect = {8, 8, 20, 16};
    g->setRect(rect);
    g->setFlag(true, kQKObjectFlagOpaque);
    QKExecutionContext ctx;
    ASSERT_TRUE(g->setBlendLevelProperty(ctx, 50));
    ASSERT_EQ(g->getBlendLevel(), 50);
    const uint32_t below = 0xFFFFFFFFu;
    std::vector<uint32_t> pixels = draw(below);

    // pixman: the background colour at opacity 50 * 255 / 100 over white.
    std::vector<uint32_t> expected(W * H, below);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(W), int(H), expected.data(), int(W * 4));
    // pixman takes solid colours premultiplied by alpha. This one is opaque, so its components go
    // in unscaled and the mask alone carries the opacity.
    pixman_color_t colour = {uint16_t(((kFrameBack >> 16) & 0xFF) * 257), uint16_t(((kFrameBack >> 8) & 0xFF) * 257),
                             uint16_t((kFrameBack & 0xFF) * 257), 0xFFFF};
    pixman_image_t *src = pixman_image_create_solid_fill(&colour);
    // Integer division: 12750 / 100 gives 127, and 127 * 257 below is 0x7F7F as pixman's 16-bit
    // alpha.
    uint8_t opacity = uint8_t(50 * 255 / 100);
    pixman_color_t alpha = {0, 0, 0, uint16_t(opacity * 257)};
    pixman_image_t *mask = pixman_image_create_solid_fill(&alpha);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, rect.x, rect.y, rect.width, rect.height);
    // dst only wraps the vector's memory, so the blended pixels remain in expected after the
    // images are released.
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    EXPECT_EQ(Where(pixels, expected.data()), "");
    // Pixel 10,10 lies inside the rectangle, which spans 8 to 27 across and 8 to 23 down.
    EXPECT_NE(pixels[10 * W + 10], kFrameBack) << "not drawn at full opacity";
}

TEST_F(GroupDrawing, ChildrenAreDrawnOnlyInsideTheView) {
    g->setRect({10, 10, 20, 20});
    FilledControl *child = new FilledControl(0xFF00FF00u);
    child->setId(stack->newId());
    // Reaches past the view on all four sides: the child spans 0 to 63 by 0 to 47, the view 10 to
    // 29 both ways.
    child->QKObject::setRect({0, 0, 64, 48});
    g->appendChild(child);
    child->open();
    // Set again after the child was added, so that the view is this rectangle whatever adding it
    // did.
    g->setRect({10, 10, 20, 20});
    std::vector<uint32_t> pixels = draw();
    for (uint32_t y = 0; y < H; y++)
        for (uint32_t x = 0; x < W; x++) {
            bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            // ASSERT stops at the first wrong pixel; otherwise a shifted view would report one
            // failure for each pixel it got wrong.
            ASSERT_EQ(pixels[y * W + x], inside ? 0xFF00FF00u : 0u) << x << "," << y;
        }
}

} // namespace
