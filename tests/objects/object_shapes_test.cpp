// Object shapes, intersection and snapshots over test controls whose shapes are known: masks
// with chosen alphas, rectangles drawn in chosen patches, and a stack area. Intersection at
// every threshold, across stacks and at a mask's own scale; snapshots against the control
// drawn directly offscreen (scales 1 and 2, a given size, a part), pixman's OVER for the
// blend level, and the opening, attaching and sizes a snapshot must handle.
#include "object_test_support.h"

#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/control.h"
#include "objects/object_shapes.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <pixman.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each 8-bit channel is multiplied by 257 to reach 16 bits, so 0x40 becomes 0x4040 and 0xFF
// becomes 0xFFFF exactly. The alpha byte travels only inside the whole pixel; it is not among the
// widened channels.
QKColor ColorOf(uint32_t pixel) {
    return QKColor{pixel, uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                   uint16_t((pixel & 0xFF) * 257), 7};
}

// A patch the control fills, in card coordinates, opaque.
struct Patch {
    QKRectangle rect;
    uint32_t pixel;
};

// What a draw saw of its context and of the control.
struct DrawSeen {
    // These values are copied while draw runs because a snapshot puts the open count and the
    // parent back before it returns; afterwards a test could no longer see what the control was
    // drawn with.
    uint32_t context_type;
    uint8_t ink;
    uint8_t opacity;
    uint32_t open_count;
    QKObject *parent;
};

// A control with a chosen shape: its rectangle (the base's answer), a mask of the test's
// bitmap, or a transformed area; it draws its patches. Locks and unlocks are counted.
class ShapeControl : public QKControl {
public:
    // The qualified call runs QKObject's own setRect and so skips any override between it and this
    // class.
    explicit ShapeControl(QKRectangle rect) { QKObject::setRect(rect); }
    ~ShapeControl() override { QKImageBitmapDestroy(mask); }
    uint32_t getType() const override { return kQKObjectTypeButton; }
    const char *getTypeString() const override { return "button"; }
    uint16_t getFocusBorderWidth() const override { return focus_border; }
    bool lockShape(QKObjectShape &r_shape) override {
        // The refusal comes before the count, so a refused lock owes no unlock and the check that
        // locks equals unlocks still holds.
        if (refuse_lock)
            return false;
        locks++;
        // The shape gets a pointer to the control's own bitmap, not a copy. The control keeps
        // ownership, and a later setMaskAlpha is seen by the next intersection.
        if (kind == kQKShapeMask) {
            r_shape.kind = kQKShapeMask;
            r_shape.bitmap = mask;
            r_shape.scale = mask_scale;
            r_shape.origin = mask_origin;
            return true;
        }
        if (kind == kQKShapeTransformedArea) {
            r_shape.kind = kQKShapeTransformedArea;
            r_shape.rect = area;
            r_shape.transform = area_transform;
            return true;
        }
        // The plain rectangle shape is left to the base class; it is counted above like the other
        // two kinds.
        return QKControl::lockShape(r_shape);
    }
    void unlockShape(QKObjectShape &x_shape) override { unlocks++; }
    void draw(QKDrawingContext &context, const QKRectangle &dirty) override {
        draws++;
        // The record is taken before any layer begins, so ink and opacity are those the caller set
        // on the context.
        seen.push_back(
            DrawSeen{context.getType(), context.getInk(), context.getOpacity(), getOpenCount(), getParent()});
        // As controls do, a layered control's pixels meet the context's opacity and ink as
        // one layer.
        if (layered)
            context.beginLayer(true);
        // Patches are painted in list order, so a later one covers an earlier one. The dirty
        // rectangle is not consulted: every patch is filled on each draw, and cutting to an area
        // is left to the context's clip.
        for (const Patch &p : patches) {
            context.setForeground(ColorOf(p.pixel));
            context.fillRect(p.rect, false);
        }
        if (layered)
            context.endLayer();
    }
    // A mask of the size, every pixel transparent.
    void makeMask(uint32_t width, uint32_t height, float scale, QKPoint origin) {
        // The previous mask goes first, so a test may call this again on the same control without
        // leaking.
        QKImageBitmapDestroy(mask);
        // ASSERT_TRUE returns from this helper only, not from the test. Since kind is set further
        // down, a failed creation leaves the control's shape kind as it was.
        ASSERT_TRUE(QKImageBitmapCreate(width, height, mask));
        QKImageBitmapClear(mask);
        kind = kQKShapeMask;
        mask_scale = scale;
        mask_origin = origin;
    }
    // Writes the alpha byte and zeroes the colour bits. makeMask must have run before, x and y
    // must lie inside the mask, and alpha must be 0 to 255, as nothing here checks them.
    void setMaskAlpha(uint32_t x, uint32_t y, uint32_t alpha) { mask->pixels[y * mask->width + x] = alpha << 24; }

    // Selects the branch in lockShape; any value other than mask or transformed area gets the
    // base's answer.
    uint32_t kind = kQKShapeRectangle;
    // Owned by the control: replaced in makeMask and destroyed with it. It stays null for controls
    // that never make a mask.
    QKImageBitmap *mask = nullptr;
    float mask_scale = 0;
    QKPoint mask_origin = {0, 0};
    QKRectangle area = {0, 0, 0, 0};
    QKGfxAffineTransform area_transform = {1, 0, 0, 1, 0, 0};
    std::vector<Patch> patches;
    uint16_t focus_border = 0;
    bool refuse_lock = false;
    bool layered = false;
    // After every intersection locks must equal unlocks, whatever the answer was; draws shows
    // whether an answer needed any rendering.
    int locks = 0, unlocks = 0, draws = 0;
    std::vector<DrawSeen> seen;
};

// Fixture with two ways to own a control. One made by add goes to its stack, while one made by
// loose is kept in a list and deleted in TearDown. Extra stacks are listed as well, so a test that
// stops early at an ASSERT still frees everything.
class ObjectShapes : public ObjectWorld {
protected:
    void SetUp() override {
        ObjectWorld::SetUp();
        MakeChain();
        // A snapshot of a control without a parent borrows the current card of the default stack,
        // so the global must be set before such a test runs.
        QKdefaultstack = stack;
    }
    void TearDown() override {
        // Loose controls go before the stacks because one of them may have a listed stack as its
        // parent, as in the closed stack test.
        for (ShapeControl *c : controls)
            delete c;
        for (QKStack *s : stacks) {
            // Stacks from secondStack are still open here and must be closed first; one that a
            // test left closed is deleted directly.
            if (s->getOpenCount() != 0)
                s->close();
            delete s;
        }
        // Cleared before the base tears down, so the global does not keep pointing at the
        // fixture's stack.
        QKdefaultstack = nullptr;
        ObjectWorld::TearDown();
    }
    // A control on the card of the stack (the chain's own when none is given), opened.
    ShapeControl *add(QKRectangle rect, QKStack *on = nullptr) {
        QKStack *s = on != nullptr ? on : stack;
        ShapeControl *c = new ShapeControl(rect);
        // The id is drawn from the stack that will own the control, and is set before the stack
        // and its card receive it.
        c->setId(s->newId());
        c->setParent(s);
        s->appendControl(c);
        s->getCurrentCard()->addControl(c); // an open card opens it
        // Opening only at a count of zero leaves the control with one open, whether or not the
        // card opened it. The test that an open control keeps its count relies on that 1.
        if (c->getOpenCount() == 0)
            c->open();
        return c;
    }
    // A detached control, closed, deleted by the test.
    ShapeControl *loose(QKRectangle rect) {
        ShapeControl *c = new ShapeControl(rect);
        controls.push_back(c);
        return c;
    }
    QKStack *secondStack(QKRectangle view) {
        QKStack *s = new QKStack;
        s->assignNameFromCString("T");
        QKCard *c = new QKCard;
        s->addCard(c);
        s->open();
        // The view rectangle places the stack on the device: with a view at (100, 0), the stack's
        // own x 5 is device x 105.
        s->setViewRect(view);
        stacks.push_back(s);
        return s;
    }
    // The detached controls (a stack owns the others).
    std::vector<ShapeControl *> controls;
    std::vector<QKStack *> stacks;
};

// ---------------------------------------------------------------------------------------
// The sampler and the helpers.

TEST(ObjectShapeHelpers, AlphaRowsPackMostSignificantBitFirst) {
    QKImageBitmap *bitmap = nullptr;
    ASSERT_TRUE(QKImageBitmapCreate(12, 2, bitmap));
    QKImageBitmapClear(bitmap);
    // The alphas sit on both sides of the thresholds tried below: 0 and 1, 127 and 128, and the
    // top value 255. Row 0 stays transparent, so reading the wrong row shows up.
    const uint32_t alphas[12] = {0, 1, 127, 128, 255, 0, 200, 0, 0, 0, 64, 255};
    // Colour bits are set in every pixel, even those with alpha 0, so a sampler that looked at the
    // whole pixel instead of its alpha would set the wrong bits.
    for (uint32_t x = 0; x < 12; x++)
        bitmap->pixels[12 + x] = (alphas[x] << 24) | 0x00123456;
    // Sample i reads the pixel at first_x + i * step, rounded down, and sets its bit when the
    // alpha is at least the threshold. At 128 the alphas 128, 255 and 200 in pixels 3, 4 and 6
    // give 0001 1010, or 0x1A. Samples outside the bitmap give 0.
    struct Case {
        uint32_t threshold;
        int32_t row;
        double first_x, step;
        uint32_t count;
        std::vector<uint8_t> bits;
    } cases[] = {
        {1, 1, 0, 1, 12, {0x7A, 0x30}},    // 0111 1010 | 0011
        {128, 1, 0, 1, 12, {0x1A, 0x10}},  // 0001 1010 | 0001
        {255, 1, 0, 1, 12, {0x08, 0x10}},
        {256, 1, 0, 1, 12, {0x00, 0x00}},
        {1, 0, 0, 1, 12, {0x00, 0x00}},    // a transparent row
        {1, 2, 0, 1, 12, {0x00, 0x00}},    // below the bitmap
        {1, -1, 0, 1, 12, {0x00, 0x00}},   // above it
        {1, 1, -2.5, 1, 5, {0x08}},        // x -2.5, -1.5, -0.5 outside, 0.5 and 1.5 pixels 0, 1
        {1, 1, 1, 2, 6, {0xC4}},           // pixels 1, 3, 5, 7, 9, 11: 1 1 0 0 0 1
        {1, 1, 0.9, 0.5, 3, {0x60}},       // x 0.9, 1.4, 1.9 round down to 0, 1, 1
        {1, 1, 11, 1, 3, {0x80}},          // pixel 11, then past the right edge
    };
    for (const Case &c : cases) {
        // The buffer starts as 0xEE to prove that whole bytes are written. Twelve samples take two
        // bytes, and the four unused low bits of the second must come out 0 rather than keep the
        // old pattern.
        std::vector<uint8_t> bits((c.count + 7) / 8, 0xEE);
        QKImageAlphaToMaskRow(c.threshold, bitmap, c.row, c.first_x, c.step, c.count, bits.data());
        EXPECT_EQ(bits, c.bits) << "threshold " << c.threshold << " row " << c.row << " x " << c.first_x << " step "
                                << c.step;
    }
    QKImageBitmapDestroy(bitmap);
}

TEST(ObjectShapeHelpers, FloatRectangles) {
    // The interior rounds the left and top edges up and the right and bottom edges down. For x 0.5
    // and width 3 the edges 0.5 and 3.5 become 1 and 3, so the width is 2. When one axis holds
    // nothing, both sizes are 0, as in the third case, where rows 3 to 6 alone would have fitted.
    // Edges clamp to -32768 and 32767, hence the width 65535.
    struct Case {
        QKGfxRectangle in;
        QKRectangle interior;
    } cases[] = {
        {{0.5f, 1.0f, 3.0f, 2.5f}, {1, 1, 2, 2}},
        {{-1.5f, -0.25f, 2.0f, 1.5f}, {-1, 0, 1, 1}},
        {{2.2f, 2.2f, 0.5f, 5.0f}, {3, 3, 0, 0}}, // nothing whole inside across x
        {{-70000.0f, 0, 140000.0f, 1}, {-32768, 0, 65535, 1}},
        // Not a number clamps to 0, as the graphics layer's conversions do.
        {{NAN, 3.0f, 4.0f, 2.0f}, {0, 3, 0, 0}},
        {{NAN, NAN, 5.0f, 5.0f}, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        QKRectangle r = QKFloatRectangleInterior(c.in);
        EXPECT_EQ(r.x, c.interior.x);
        EXPECT_EQ(r.y, c.interior.y);
        EXPECT_EQ(r.width, c.interior.width) << c.in.x << "," << c.in.y << " " << c.in.width;
        EXPECT_EQ(r.height, c.interior.height);
    }
    // Bounds round outward, so the top 7.5 goes down to 7. With x not a number the right edge is
    // not a number either; both clamp to 0 and the width is 0.
    QKRectangle nan_bounds = QKFloatRectangleBounds({NAN, 7.5f, 2.0f, 1.0f});
    EXPECT_EQ(nan_bounds.x, 0);
    EXPECT_EQ(nan_bounds.y, 7);
    EXPECT_EQ(nan_bounds.width, 0);
    QKGfxRectangle f = QKRectangleToFloat(QKRectangle{-3, 4, 10, 20});
    EXPECT_EQ(f.x, -3.0f);
    EXPECT_EQ(f.height, 20.0f);
    // The two factors are for x and y, and each scales the origin as well as the size: x -3 to -6
    // and width 10 to 20, y 4 to 2 and height 20 to 10.
    QKGfxRectangle s = QKFloatRectangleScale(f, 2.0f, 0.5f);
    EXPECT_EQ(s.x, -6.0f);
    EXPECT_EQ(s.width, 20.0f);
    EXPECT_EQ(s.y, 2.0f);
    EXPECT_EQ(s.height, 10.0f);
    // Rounding is toward positive infinity, not away from zero, which the negative value tells
    // apart.
    EXPECT_EQ(QKCeilFloat(2.01f), 3.0f);
    EXPECT_EQ(QKCeilFloat(-2.5f), -2.0f);
}

// ---------------------------------------------------------------------------------------
// Intersection.

TEST_F(ObjectShapes, BoundsAnswerFromTheRectanglesAlone) {
    // The object a covers 10 to 29 on both axes and b starts at 25, so they share a 5 x 5 corner.
    // The right edge is exclusive: a rectangle starting at 30 only touches.
    ShapeControl *a = add({10, 10, 20, 20});
    ShapeControl *b = add({25, 25, 20, 20});
    ShapeControl *edge = add({30, 10, 5, 5}); // touches a's right edge only
    EXPECT_TRUE(a->intersects(b, kQKIntersectBounds));
    EXPECT_FALSE(a->intersects(edge, kQKIntersectBounds));
    EXPECT_EQ(a->draws + b->draws, 0) << "bounds draw nothing";
    EXPECT_EQ(a->locks + b->locks, 0) << "nor lock a shape";
    // Nothing drawn: no pixel meets.
    EXPECT_FALSE(a->intersects(b, kQKIntersectPixels));
    EXPECT_EQ(a->locks, a->unlocks);
    EXPECT_EQ(b->locks, b->unlocks);
}

TEST_F(ObjectShapes, RenderedShapesMeetWhereBothDrew) {
    // Two overlapping rectangles that draw in their left halves only.
    ShapeControl *a = add({0, 0, 40, 20});
    ShapeControl *b = add({10, 0, 40, 20});
    // The rectangles share columns 10 to 39, but a draws only columns 0 to 19 and b only 10 to 19,
    // so the answer must come from drawn pixels.
    a->patches = {{{0, 0, 20, 20}, 0xFFFF0000}};
    b->patches = {{{10, 0, 10, 20}, 0xFF0000FF}};
    EXPECT_TRUE(a->intersects(b, kQKIntersectPixels));
    EXPECT_TRUE(a->intersects(b, kQKIntersectOpaquePixels));
    b->patches = {{{20, 0, 10, 20}, 0xFF0000FF}}; // from a's drawn edge on
    EXPECT_FALSE(a->intersects(b, kQKIntersectPixels));
    EXPECT_TRUE(a->intersects(b, kQKIntersectBounds));
    // Pixel (19, 19) is the last that a draws on both axes, so a shared area cut short by one row
    // or column would miss it.
    b->patches = {{{19, 19, 1, 1}, 0xFF0000FF}}; // one shared pixel, a's last
    EXPECT_TRUE(a->intersects(b, kQKIntersectPixels));
    EXPECT_TRUE(b->intersects(a, kQKIntersectPixels));
    EXPECT_GT(a->draws, 0);
    EXPECT_EQ(a->locks, a->unlocks);
    EXPECT_EQ(b->locks, b->unlocks);
}

TEST_F(ObjectShapes, ThresholdsOfAlphaOverMasks) {
    ShapeControl *a = add({0, 0, 8, 8});
    ShapeControl *b = add({0, 0, 8, 8});
    a->makeMask(8, 8, 1, {0, 0});
    b->makeMask(8, 8, 1, {0, 0});
    // Two pixels meet when both alphas reach the threshold, so the smaller one decides. Here 128
    // against 255 meets up to 128 and fails from 129 on.
    a->setMaskAlpha(3, 4, 128);
    b->setMaskAlpha(3, 4, 255);
    // Pixels transparent in one mask where the other is opaque never count.
    a->setMaskAlpha(5, 5, 255);
    b->setMaskAlpha(6, 5, 255);
    struct Case {
        uint32_t threshold;
        bool meet;
    } cases[] = {{1, true}, {127, true}, {128, true}, {129, false}, {255, false}, {256, false}, {300, false}};
    for (const Case &c : cases)
        EXPECT_EQ(a->intersects(b, c.threshold), c.meet) << c.threshold;
    a->setMaskAlpha(3, 4, 255);
    EXPECT_TRUE(a->intersects(b, kQKIntersectOpaquePixels));
    // An object compared with itself gets no shortcut to true; no 8-bit alpha can reach 300.
    EXPECT_FALSE(a->intersects(a, 300)) << "identical objects with a threshold above 255";
    EXPECT_FALSE(a->intersects(b, 256));
    EXPECT_EQ(a->draws + b->draws, 0) << "a mask is its own bitmap";
}

TEST_F(ObjectShapes, MasksAreSampledAtTheirScaleAndOrigin) {
    // 20 x 20 mask pixels at scale 2 cover the card's 10 x 10 at (30, 30); mask pixel (5, 7)
    // holds the centre of card pixel (32, 33).
    ShapeControl *m = add({30, 30, 10, 10});
    m->makeMask(20, 20, 2, {30, 30});
    // Card pixel (32, 33) has its centre at (32.5, 33.5). Less the origin 30 and times the scale 2
    // that is (5, 7), the one mask pixel set. The other three mask pixels under that card pixel
    // are not read.
    m->setMaskAlpha(5, 7, 255);
    ShapeControl *dot = add({25, 25, 20, 20});
    struct Case {
        QKRectangle patch;
        bool meet;
    } cases[] = {{{32, 33, 1, 1}, true}, {{31, 33, 1, 1}, false}, {{32, 34, 1, 1}, false}, {{33, 33, 1, 1}, false}};
    // The patch is tried on the pixel and on neighbours one step away, and from both sides, so an
    // error in rounding or in the order of the two objects shows.
    for (const Case &c : cases) {
        dot->patches = {{c.patch, 0xFF00FF00}};
        EXPECT_EQ(m->intersects(dot, kQKIntersectPixels), c.meet) << c.patch.x << "," << c.patch.y;
        EXPECT_EQ(dot->intersects(m, kQKIntersectPixels), c.meet) << c.patch.x << "," << c.patch.y;
    }
    // A mask whose bounds lie beside the other object meets nothing, whatever its rectangle.
    m->mask_origin = {60, 60};
    dot->patches = {{{25, 25, 20, 20}, 0xFF00FF00}};
    EXPECT_FALSE(m->intersects(dot, kQKIntersectPixels));
    EXPECT_TRUE(m->intersects(dot, kQKIntersectBounds));
}

TEST_F(ObjectShapes, ObjectsOfTwoStacksMeetWhereTheirStacksPlaceThem) {
    QKStack *other = secondStack({100, 0, 200, 200});
    ShapeControl *there = add({0, 0, 10, 10}, other); // at device x 100
    there->patches = {{{0, 0, 10, 10}, 0xFFFF0000}};
    ShapeControl *here = add({100, 0, 10, 10});
    here->patches = {{{105, 5, 1, 1}, 0xFF0000FF}};
    // With this stack's view at the device origin its coordinates equal device coordinates, so
    // here's pixel (105, 5) falls on the other stack's own (5, 5).
    stack->setViewRect({0, 0, 400, 300});
    EXPECT_TRUE(here->intersects(there, kQKIntersectBounds));
    EXPECT_TRUE(here->intersects(there, kQKIntersectPixels));
    // The patch now covers device x 100 to 104, one column short of 105, though the rectangles
    // still overlap.
    there->patches = {{{0, 0, 5, 10}, 0xFFFF0000}};
    EXPECT_FALSE(here->intersects(there, kQKIntersectPixels)) << "device x 105 is outside its patch";
    ShapeControl *beside = add({0, 0, 10, 10});
    beside->patches = {{{0, 0, 10, 10}, 0xFF0000FF}};
    EXPECT_FALSE(beside->intersects(there, kQKIntersectBounds)) << "same stack coordinates, other places";
}

TEST_F(ObjectShapes, AStackAreaMeetsAnyCoverageInsideIt) {
    // The area: (0, 0, 20, 10) moved to (40, 40).
    ShapeControl *area = add({40, 40, 20, 10});
    area->kind = kQKShapeTransformedArea;
    // Moved by the transform, the area covers x 40 to 59 and y 40 to 49, which makes (59, 49) its
    // last pixel.
    area->area = {0, 0, 20, 10};
    area->area_transform = QKGfxAffineTransformMakeTranslation(40, 40);
    ShapeControl *c = add({30, 30, 40, 40});
    c->patches = {{{30, 30, 5, 5}, 0xFFFF0000}}; // outside the area
    EXPECT_FALSE(area->intersects(c, kQKIntersectPixels));
    EXPECT_FALSE(c->intersects(area, kQKIntersectOpaquePixels));
    c->patches.push_back({{59, 49, 1, 1}, 0xFFFF0000}); // the area's last pixel
    EXPECT_TRUE(area->intersects(c, kQKIntersectPixels));
    EXPECT_TRUE(c->intersects(area, kQKIntersectOpaquePixels));
    // A mask at any alpha counts: the threshold is not asked.
    ShapeControl *m = add({40, 40, 4, 4});
    m->makeMask(4, 4, 1, {40, 40});
    EXPECT_FALSE(area->intersects(m, kQKIntersectOpaquePixels));
    // Alpha 1 is enough although opaque pixels are asked for, while the fully transparent mask
    // before it did not meet.
    m->setMaskAlpha(2, 2, 1);
    EXPECT_TRUE(area->intersects(m, kQKIntersectOpaquePixels));
    // Two areas meet where their bounds do, with nothing drawn.
    ShapeControl *second = add({50, 45, 30, 30});
    second->kind = kQKShapeTransformedArea;
    second->area = {0, 0, 30, 30};
    second->area_transform = QKGfxAffineTransformMakeTranslation(50, 45);
    EXPECT_TRUE(area->intersects(second, kQKIntersectOpaquePixels));
    // Only the transform moves: the area now starts at x 60, just past the first one's last column
    // 59. The control's rectangle still overlaps, so the answer must come from the transformed
    // bounds.
    second->area_transform = QKGfxAffineTransformMakeTranslation(60, 45);
    EXPECT_FALSE(area->intersects(second, kQKIntersectOpaquePixels)) << "bounds side by side";
    EXPECT_EQ(area->draws + second->draws, 0);
    for (ShapeControl *s : {area, c, m, second})
        EXPECT_EQ(s->locks, s->unlocks);
}

TEST_F(ObjectShapes, ARefusedLockOrAnUnmakeableBitmapMeetsNothing) {
    ShapeControl *a = add({0, 0, 20, 20});
    ShapeControl *b = add({0, 0, 20, 20});
    a->patches = b->patches = {{{0, 0, 20, 20}, 0xFFFFFFFF}};
    // Checks that the pair meets first, so the false below can only come from the refused lock.
    ASSERT_TRUE(a->intersects(b, kQKIntersectPixels));
    b->refuse_lock = true;
    EXPECT_FALSE(a->intersects(b, kQKIntersectPixels));
    EXPECT_EQ(a->locks, a->unlocks) << "the shape that was locked is unlocked";
    b->refuse_lock = false;
    // Two huge overlapping objects: their shape bitmaps' bytes would not fit 32 bits.
    ShapeControl *big = add({-30000, -30000, 60000, 60000});
    ShapeControl *other = add({-30000, -30000, 60000, 60000});
    EXPECT_TRUE(big->intersects(other, kQKIntersectBounds));
    EXPECT_FALSE(big->intersects(other, kQKIntersectPixels));
    QKObjectShape shape;
    shape.kind = kQKShapeRectangle;
    QKShapeBitmap pixels{};
    EXPECT_FALSE(QKObject::renderShapeBitmap(shape, big, pixels, QKRectangle{0, 0, 60000, 60000}));
    // After a failure there is no bitmap, so the caller has nothing to release.
    EXPECT_EQ(pixels.bitmap, nullptr);
}

TEST_F(ObjectShapes, AShapeBitmapIsTheObjectDrawnOverTheRectangle) {
    ShapeControl *c = loose({10, 10, 30, 30});
    c->patches = {{{12, 14, 3, 2}, 0xFF102030}};
    QKObjectShape shape;
    shape.kind = kQKShapeRectangle;
    QKShapeBitmap pixels{};
    ASSERT_TRUE(QKObject::renderShapeBitmap(shape, c, pixels, QKRectangle{11, 13, 5, 4}));
    ASSERT_NE(pixels.bitmap, nullptr);
    EXPECT_EQ(pixels.bitmap->width, 5u);
    EXPECT_EQ(pixels.bitmap->height, 4u);
    EXPECT_EQ(pixels.origin.x, 11);
    EXPECT_EQ(pixels.origin.y, 13);
    EXPECT_EQ(pixels.scale, 1.0f);
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 5; x++) {
            // Relative to the origin (11, 13), the patch at (12, 14) of 3 x 2 falls on columns 1
            // to 3 and rows 1 to 2; the remaining pixels must stay 0.
            bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(pixels.bitmap->pixels[y * 5 + x], inside ? 0xFF102030u : 0u) << x << "," << y;
        }
    ASSERT_EQ(c->seen.size(), 1u);
    EXPECT_EQ(c->seen[0].context_type, kQKDrawingContextGraphics);
    EXPECT_EQ(c->seen[0].open_count, 1u) << "drawn open";
    EXPECT_EQ(c->getOpenCount(), 0u) << "and closed again";
    // On success the caller holds the bitmap and must release it.
    QKShapeBitmapRelease(pixels);
}

// ---------------------------------------------------------------------------------------
// Snapshots.

// The control drawn directly into a new premultiplied bitmap of w x h under the transform.
std::vector<uint32_t> DrawDirect(ShapeControl *c, uint32_t w, uint32_t h, float sx, float sy, QKRectangle area) {
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    QKGfxContextRef gfx = nullptr;
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, pixels.data(), true, gfx));
    // Scale is applied before translate, so a point first loses the area's origin and is then
    // scaled. With an origin of 18 and a scale of 2, x 23 lands on (23 - 18) * 2 = 10.
    QKGfxContextScale(gfx, sx, sy);
    QKGfxContextTranslate(gfx, -float(area.x), -float(area.y));
    {
        QKGraphicsContext dc(gfx);
        // The control fills all its patches whatever the dirty rectangle, so the clip is what
        // confines the drawing to the area. The inner block ends the drawing context before the
        // graphics context under it is released.
        dc.clipToRect(area);
        c->draw(dc, area);
    }
    QKGfxContextRelease(gfx);
    return pixels;
}

std::vector<uint32_t> Pixels(const QKImageBitmap *b) {
    // Copies width times height pixels in one run, since rows follow each other without padding.
    return std::vector<uint32_t>(b->pixels, b->pixels + size_t(b->width) * b->height);
}

TEST_F(ObjectShapes, SnapshotsEqualTheControlDrawnDirectly) {
    ShapeControl *c = add({20, 10, 30, 16});
    c->focus_border = 2;
    c->patches = {{{20, 10, 30, 16}, 0xFFC03020}, {{23, 11, 2, 2}, 0xFF2040E0}, {{48, 24, 2, 2}, 0xFF00FF00}};
    const QKRectangle area = {18, 8, 34, 20}; // grown by the focus border
    // A given size replaces the area's size before the scale is applied. In the last case 34 x 10
    // at 1.5 gives 51 x 15 pixels, so from the 34 x 20 area the factors are 1.5 across and 0.75
    // down.
    struct Case {
        float scale;
        bool sized;
        QKPoint size;
        uint32_t width, height;
        float sx, sy;
    } cases[] = {
        {1, false, {0, 0}, 34, 20, 1, 1},
        {2, false, {0, 0}, 68, 40, 2, 2},
        {1, true, {17, 40}, 17, 40, 0.5f, 2},
        {1.5f, true, {34, 10}, 51, 15, 1.5f, 0.75f},
    };
    for (const Case &k : cases) {
        QKImageBitmap *shot = c->snapshot(nullptr, k.sized ? &k.size : nullptr, k.scale, false);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->width, k.width);
        EXPECT_EQ(shot->height, k.height);
        if (shot->width == k.width && shot->height == k.height) {
            EXPECT_EQ(Pixels(shot), DrawDirect(c, k.width, k.height, k.sx, k.sy, area)) << "scale " << k.scale;
        }
        QKImageBitmapDestroy(shot);
    }
    // Spot checks at scale 2: the focus border ring is empty, the blue patch's four pixels
    // become sixteen.
    QKImageBitmap *shot = c->snapshot(nullptr, nullptr, 2, false);
    ASSERT_NE(shot, nullptr);
    auto at = [&](uint32_t x, uint32_t y) { return shot->pixels[y * shot->width + x]; };
    EXPECT_EQ(at(0, 0), 0u);
    // The border of 2 becomes 4 pixels at scale 2, so column 3 is the last empty one and (4, 4)
    // the first the control paints.
    EXPECT_EQ(at(3, 20), 0u);
    EXPECT_EQ(at(4, 4), 0xFFC03020u);
    EXPECT_EQ(at(2 * (23 - 18), 2 * (11 - 8)), 0xFF2040E0u);
    // Two card pixels become four, so offset 3 is the last blue pixel and offset 4 is back to the
    // patch beneath.
    EXPECT_EQ(at(2 * (23 - 18) + 3, 2 * (11 - 8) + 3), 0xFF2040E0u);
    EXPECT_EQ(at(2 * (23 - 18) + 4, 2 * (11 - 8)), 0xFFC03020u);
    EXPECT_EQ(at(2 * (49 - 18) + 1, 2 * (25 - 8) + 1), 0xFF00FF00u);
    QKImageBitmapDestroy(shot);
}

TEST_F(ObjectShapes, ASnapshotOfAPartIsThatPartOnly) {
    ShapeControl *c = add({20, 10, 30, 16});
    c->patches = {{{20, 10, 30, 16}, 0xFFC03020}, {{30, 15, 4, 4}, 0xFF2040E0}};
    const QKRectangle part = {28, 14, 100, 5}; // cut to the control: (28, 14, 22, 5)
    QKImageBitmap *shot = c->snapshot(&part, nullptr, 1, false);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 22u);
    EXPECT_EQ(shot->height, 5u);
    EXPECT_EQ(Pixels(shot), DrawDirect(c, 22, 5, 1, 1, QKRectangle{28, 14, 22, 5}));
    // Card pixel (30, 15) is the blue patch's corner; less the part's origin (28, 14) it is column
    // 2 of row 1.
    EXPECT_EQ(shot->pixels[1 * 22 + 2], 0xFF2040E0u);
    QKImageBitmapDestroy(shot);
    const QKRectangle outside = {100, 100, 10, 10};
    EXPECT_EQ(c->snapshot(&outside, nullptr, 1, false), nullptr);
}

TEST_F(ObjectShapes, SnapshotsDrawWithTheSnapshotContextInkAndBlendLevel) {
    ShapeControl *c = add({0, 0, 10, 10});
    c->patches = {{{0, 0, 10, 10}, 0xFF4080C0}};
    // With a layer, the opacity and ink apply once to the finished content, which is what the
    // single composite below works out.
    c->layered = true;
    QKExecutionContext ctx;
    ASSERT_TRUE(c->setBlendLevelProperty(ctx, 50));
    QKImageBitmap *shot = c->snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(c->seen.size(), 1u);
    EXPECT_EQ(c->seen[0].context_type, kQKDrawingContextSnapshot);
    EXPECT_EQ(c->seen[0].ink, kQKInkBlendSrcOver);
    // The level is a percentage and the division drops the remainder: 50 * 255 / 100 is 127, not
    // 128.
    EXPECT_EQ(c->seen[0].opacity, uint8_t(50 * 255 / 100));
    // pixman: the colour at that opacity over transparent pixels.
    std::vector<uint32_t> expected(100, 0);
    // The image draws straight into the vector's memory, with a stride of 10 pixels times 4 bytes,
    // so the vector must outlive it and already holds the result after the composite.
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, 10, 10, expected.data(), 40);
    pixman_color_t colour = {0x4040, 0x8080, 0xC0C0, 0xFFFF};
    pixman_image_t *src = pixman_image_create_solid_fill(&colour);
    // The mask's alpha is the same 127 widened to 16 bits, 127 * 257 = 0x7F7F, so both sides blend
    // at one opacity.
    pixman_color_t alpha = {0, 0, 0, uint16_t((50 * 255 / 100) * 257)};
    pixman_image_t *mask = pixman_image_create_solid_fill(&alpha);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, 10, 10);
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    EXPECT_EQ(Pixels(shot), expected);
    QKImageBitmapDestroy(shot);
}

TEST_F(ObjectShapes, AClosedOrDetachedControlIsOpenedAndAttachedForTheSnapshotOnly) {
    ShapeControl *c = loose({0, 0, 6, 6});
    c->patches = {{{0, 0, 6, 6}, 0xFF000000}};
    QKImageBitmap *shot = c->snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->pixels[0], 0xFF000000u);
    QKImageBitmapDestroy(shot);
    ASSERT_EQ(c->seen.size(), 1u);
    EXPECT_EQ(c->seen[0].open_count, 1u);
    // The parent is seen only from inside draw; once the snapshot returns the control is detached
    // again, as checked next.
    EXPECT_EQ(c->seen[0].parent, stack->getCurrentCard()) << "the default stack's current card";
    EXPECT_EQ(c->getOpenCount(), 0u);
    EXPECT_EQ(c->getParent(), nullptr);

    // A control of a closed stack: the stack is opened as an object and closed again.
    QKStack *closed = new QKStack;
    closed->assignNameFromCString("Closed");
    closed->addCard(new QKCard);
    stacks.push_back(closed);
    ShapeControl *inside = loose({0, 0, 4, 4});
    // Only the parent is set: the control is not added to the stack, so the fixture's list still
    // owns and deletes it.
    inside->setParent(closed);
    ASSERT_EQ(closed->getOpenCount(), 0u);
    shot = inside->snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(shot, nullptr);
    QKImageBitmapDestroy(shot);
    EXPECT_EQ(closed->getOpenCount(), 0u);
    EXPECT_EQ(inside->getOpenCount(), 0u);
    EXPECT_EQ(inside->getParent(), closed);

    // An open control keeps its count.
    ShapeControl *open = add({0, 0, 4, 4});
    shot = open->snapshot(nullptr, nullptr, 1, false);
    QKImageBitmapDestroy(shot);
    // The count during the draw is 1, not 2: a control already open is not opened a second time.
    EXPECT_EQ(open->seen.back().open_count, 1u);
    EXPECT_EQ(open->getOpenCount(), 1u);
}

TEST_F(ObjectShapes, SnapshotsOfStacksEmptyAreasAndOversizedBitmapsAreNone) {
    EXPECT_EQ(stack->snapshot(nullptr, nullptr, 1, false), nullptr);
    ShapeControl *c = add({0, 0, 10, 10});
    ShapeControl *empty = add({5, 5, 0, 10});
    EXPECT_EQ(empty->snapshot(nullptr, nullptr, 1, false), nullptr);
    // A given size with one side 0 leaves no pixels to make, even though the control itself has an
    // area.
    const QKPoint no_size = {0, 10};
    EXPECT_EQ(c->snapshot(nullptr, &no_size, 1, false), nullptr);
    // The scale must be finite and above zero, and 1e30 shows that a finite scale can still ask
    // for an impossible size.
    for (float scale : {0.0f, -1.0f, NAN, INFINITY, 1e30f})
        EXPECT_EQ(c->snapshot(nullptr, nullptr, scale, false), nullptr) << scale;
    // 60000 x 60000 x 4 bytes do not fit 32 bits; 120000 pixels a side is past any canvas.
    ShapeControl *big = add({-30000, -30000, 60000, 60000});
    EXPECT_EQ(big->snapshot(nullptr, nullptr, 1, false), nullptr);
    const QKPoint large = {30000, 30000};
    EXPECT_EQ(c->snapshot(nullptr, &large, 4, false), nullptr);
    EXPECT_EQ(big->draws + c->draws, 0) << "nothing is drawn when there is no bitmap";
}

TEST_F(ObjectShapes, RunningOutOfMemoryLeavesEveryObjectAsItWas) {
    ShapeControl *a = add({0, 0, 40, 20});
    ShapeControl *b = add({10, 0, 40, 20});
    a->patches = {{{0, 0, 20, 20}, 0xFFFF0000}};
    b->patches = {{{19, 19, 1, 1}, 0xFF0000FF}};
    // Both operations run once without a failure to prove they work and to give the reference
    // picture.
    ASSERT_TRUE(a->intersects(b, kQKIntersectPixels));
    ShapeControl *c = loose({5, 5, 10, 10});
    c->patches = {{{5, 5, 10, 10}, 0xFF00FF00}};
    QKImageBitmap *full = c->snapshot(nullptr, nullptr, 2, false);
    ASSERT_NE(full, nullptr);
    bool fired = true;
    // Each round makes the next allocation in line fail, so every point of failure is visited. The
    // loop ends at the first round in which the armed failure is never reached, and 200 caps it.
    for (uint32_t n = 1; fired && n < 200; n++) {
        // One countdown spans both calls: low values of n fail inside the intersection, higher
        // ones inside the snapshot.
        QKMemoryArmFailure(n, false);
        bool meet = a->intersects(b, kQKIntersectPixels);
        QKImageBitmap *shot = c->snapshot(nullptr, nullptr, 2, false);
        // Read before the next line disarms the failure, and disarmed before the checks so that
        // their own allocations cannot fail.
        fired = QKMemoryFailureFired();
        QKMemoryArmFailure(0, false);
        EXPECT_EQ(a->locks, a->unlocks) << n;
        EXPECT_EQ(b->locks, b->unlocks) << n;
        EXPECT_EQ(c->getOpenCount(), 0u) << n;
        EXPECT_EQ(c->getParent(), nullptr) << n;
        // A picture may still come back when the failure struck elsewhere; it must then be
        // complete, never partly drawn.
        if (shot != nullptr) {
            EXPECT_EQ(Pixels(shot), Pixels(full)) << n;
        }
        if (!fired) {
            EXPECT_TRUE(meet);
            EXPECT_NE(shot, nullptr);
        }
        QKImageBitmapDestroy(shot);
    }
    // Tells a loop that ran out of allocations to fail from one that stopped at the cap.
    EXPECT_FALSE(fired) << "a bounded number of allocations";
    QKImageBitmapDestroy(full);
}

TEST_F(ObjectShapes, ACardSnapshotIsTheCardDrawn) {
    // The qualified call sets the rectangle through QKObject's version and not through an
    // override; fitCurrentCard then brings the card to the new size.
    stack->QKObject::setRect({0, 0, 12, 8});
    stack->fitCurrentCard();
    ASSERT_TRUE(card->setColorSlot(kQKColorSlotBack, ColorOf(0xFF336699), nullptr));
    ShapeControl *c = add({2, 2, 3, 3});
    c->patches = {{{2, 2, 3, 3}, 0xFFFFFF00}};
    QKImageBitmap *shot = card->snapshot(nullptr, nullptr, 1, false);
    ASSERT_NE(shot, nullptr);
    // The expected size is read from the card after fitting, and the direct drawing below uses the
    // same rectangle for its size and offset.
    QKRectangle r = card->getRect();
    EXPECT_EQ(shot->width, r.width);
    EXPECT_EQ(shot->height, r.height);
    std::vector<uint32_t> direct(size_t(r.width) * r.height, 0);
    QKGfxContextRef gfx = nullptr;
    ASSERT_TRUE(QKGfxContextCreateWithPixels(r.width, r.height, r.width * 4u, direct.data(), true, gfx));
    QKGfxContextTranslate(gfx, -float(r.x), -float(r.y));
    {
        QKGraphicsContext dc(gfx);
        card->draw(dc, r);
    }
    QKGfxContextRelease(gfx);
    EXPECT_EQ(Pixels(shot), direct);
    // Pixel (3, 3) lies within the control's 2 to 4 on both axes, so its colour shows that the
    // card's picture includes its controls and not just the background.
    EXPECT_EQ(shot->pixels[3 * r.width + 3], 0xFFFFFF00u) << "the control on the card";
    QKImageBitmapDestroy(shot);
}

} // namespace
