// Drawing contexts: the state chain, validity, transforms and clips, the current path, and
// drawing into offscreen pixels compared word for word (cairo drawing the same shape as the
// oracle where the kit hands cairo the work).
#include "graphics/gfx/context.h"
#include "graphics/gfx/context_internal.h"

#include "foundation/value.h"
#include "graphics/gfx/blend_modes.h"
#include "graphics/gfx/gfx.h"
#include "platform/raster/canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Pixels of the test's own, a context drawing into them.
struct Target {
    uint32_t width, height;
    // The context draws straight into this storage at a pitch of w * 4 bytes, so the vector must
    // not be resized while the context lives.
    std::vector<uint32_t> words;
    QKGfxContextRef context = nullptr;
    // Members are initialised in declaration order, so words has its final size before
    // words.data() is handed over. EXPECT_TRUE does not stop the test, so a failed creation shows
    // up as a reported failure with context still null.
    Target(uint32_t w, uint32_t h, uint32_t fill = 0, bool has_alpha = true)
        : width(w), height(h), words(size_t(w) * h, fill) {
        EXPECT_TRUE(QKGfxContextCreateWithPixels(w, h, w * 4, words.data(), has_alpha, context));
    }
    // A destructor body runs before the members are destroyed, so the context is released while
    // the pixels it points at still exist.
    ~Target() { QKGfxContextRelease(context); }
    uint32_t at(uint32_t x, uint32_t y) const { return words[size_t(y) * width + x]; }
};

// Each test body runs between initialise and finalise. Targets are locals of the test body, so
// their contexts are gone before TearDown runs.
class GfxContext : public ::testing::Test {
protected:
    void SetUp() override { QKGfxInitialize(); }
    void TearDown() override { QKGfxFinalize(); }
};

TEST_F(GfxContext, BaseStateHoldsItsValuesInOrder) {
    Target t(4, 4);
    ASSERT_TRUE(QKGfxContextIsValid(t.context));
    EXPECT_EQ(t.context->references, 1u);
    EXPECT_EQ(t.context->path, nullptr);
    ASSERT_NE(t.context->layer, nullptr);
    EXPECT_EQ(t.context->layer->parent, nullptr);
    EXPECT_EQ(t.context->layer->nesting, 0u);
    // The reference stays good for the checks below because nothing in this test pushes or pops a
    // state.
    const QKGfxContextState &s = *t.context->state;
    EXPECT_EQ(s.opacity, 1);
    EXPECT_EQ(s.blend_mode, 2u);
    EXPECT_EQ(s.flatness, 0);
    EXPECT_EQ(s.antialias, 0);
    EXPECT_EQ(s.fill_color, 0xFF000000u);
    // The stored fill opacity starts at 0 while the overall opacity starts at 1. A fill from an
    // untouched state still paints solid black, as SetTransformInsideLayersMapsOntoTheTarget
    // expects 0xFF000000 without setting any opacity.
    EXPECT_EQ(s.fill_opacity, 0);
    EXPECT_EQ(s.fill_rule, 0u);
    EXPECT_EQ(s.fill_pattern, nullptr);
    EXPECT_EQ(s.fill_gradient, nullptr);
    EXPECT_EQ(s.fill_paint_style, 0u);
    EXPECT_EQ(s.stroke_color, 0xFF000000u);
    EXPECT_EQ(s.stroke_opacity, 0);
    EXPECT_EQ(s.stroke_width, 0);
    EXPECT_EQ(s.join_style, 0u);
    EXPECT_EQ(s.cap_style, 0u);
    EXPECT_EQ(s.miter_limit, 0);
    EXPECT_EQ(s.dashes, nullptr);
    EXPECT_EQ(s.stroke_pattern, nullptr);
    EXPECT_EQ(s.stroke_gradient, nullptr);
    EXPECT_EQ(s.stroke_paint_style, 0u);
    EXPECT_EQ(s.is_layer_mark, 0);
    EXPECT_EQ(s.parent, nullptr);
    // The state record's fields in the order of the drawing attributes.
    EXPECT_LT(offsetof(QKGfxContextState, opacity), offsetof(QKGfxContextState, blend_mode));
    // Together with the next line this pins the tail of the record: paint attributes first, then
    // the layer mark, then the parent link. Moving the mark or the link ahead of the stroke
    // attributes fails here.
    EXPECT_LT(offsetof(QKGfxContextState, stroke_paint_style), offsetof(QKGfxContextState, is_layer_mark));
    EXPECT_LT(offsetof(QKGfxContextState, is_layer_mark), offsetof(QKGfxContextState, parent));
}

// A restore with nothing saved invalidates; afterwards a fill answers false and no pixel
// changes, and nothing makes the context valid again.
TEST_F(GfxContext, RestoreBelowTheBaseInvalidates) {
    // Uses a context that owns its pixels, so the image copied from it is the way to look at them.
    QKGfxContextRef context = nullptr;
    ASSERT_TRUE(QKGfxContextCreate(8, 8, true, context));
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxContextCopyImage(context, image));
    std::vector<uint32_t> before(64);
    // 8 rows of 8 pixels at 4 bytes each make 256 bytes, read as one run without gaps between
    // rows. The same count is compared again at the end.
    std::memcpy(before.data(), image->bitmap.pixels(), 256);
    // A path made before the failure is not drawn after it.
    QKGfxContextAddRectangle(context, {0, 0, 8, 8});
    // The base state has no parent, so there is nothing to go back to. The state record itself
    // stays in place and can still be read below.
    QKGfxContextRestore(context);
    EXPECT_FALSE(QKGfxContextIsValid(context));
    QKGfxContextSetFillRGBAColor(context, 1, 0, 0, 1);
    // Setters on an invalid context change nothing: the red just given is ignored and the base
    // black remains.
    EXPECT_EQ(context->state->fill_color, 0xFF000000u);
    QKGfxContextAddRectangle(context, {0, 0, 4, 4});
    EXPECT_FALSE(QKGfxContextFill(context));
    EXPECT_FALSE(QKGfxContextFillAndStroke(context));
    EXPECT_FALSE(QKGfxContextStroke(context));
    QKGfxContextSave(context);
    // A save on an invalid context pushes no state, so the base state is still the current one.
    EXPECT_EQ(context->state->parent, nullptr);
    EXPECT_FALSE(QKGfxContextIsValid(context));
    EXPECT_EQ(0, std::memcmp(before.data(), image->bitmap.pixels(), 256));
    QKGfxImageRelease(image);
    QKGfxContextRelease(context);
    // A null context counts as invalid, so callers may ask without checking for null first.
    EXPECT_FALSE(QKGfxContextIsValid(nullptr));
}

// The three opacities share one rule: above 1 is stored as 1, below 0 as 0, and values in range
// unchanged. NaN compares false with everything, so it needs a defined result, which is 0. All
// stored values are exact in binary, so plain equality works.
TEST_F(GfxContext, OpacitiesAreClamped) {
    struct Case {
        float given, stored;
    } cases[] = {{2, 1}, {-1, 0}, {0.25f, 0.25f}, {1, 1}, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    Target t(1, 1);
    for (const Case &c : cases) {
        QKGfxContextSetOpacity(t.context, c.given);
        QKGfxContextSetFillOpacity(t.context, c.given);
        QKGfxContextSetStrokeOpacity(t.context, c.given);
        EXPECT_EQ(t.context->state->opacity, c.stored) << c.given;
        EXPECT_EQ(t.context->state->fill_opacity, c.stored) << c.given;
        EXPECT_EQ(t.context->state->stroke_opacity, c.stored) << c.given;
    }
}

TEST_F(GfxContext, RestoreBringsBackTheSavedState) {
    Target t(1, 1);
    // The setters that follow change the pushed copy; the base state keeps its values for the
    // restore to return to.
    QKGfxContextSave(t.context);
    QKGfxContextSetOpacity(t.context, 0.5f);
    QKGfxContextSetBlendMode(t.context, 30);
    QKGfxContextSetFillRGBAColor(t.context, 1, 0, 0, 1);
    QKGfxContextTranslate(t.context, 3, 4);
    // The matrix already moves by (3, 4), so this clip lands at (3, 4) to (3.5, 4.5), wholly
    // outside the single pixel. A full 1 by 1 clip after the restore therefore proves the clip was
    // brought back, not merely left alone.
    QKGfxContextClipToRect(t.context, {0, 0, 0.5f, 0.5f});
    EXPECT_EQ(t.context->state->opacity, 0.5f);
    QKGfxContextRestore(t.context);
    ASSERT_TRUE(QKGfxContextIsValid(t.context));
    EXPECT_EQ(t.context->state->opacity, 1);
    EXPECT_EQ(t.context->state->blend_mode, 2u);
    EXPECT_EQ(t.context->state->fill_color, 0xFF000000u);
    EXPECT_EQ(t.context->state->parent, nullptr);
    // The restore has to undo the matrix and the clip as well as the fields of the state record.
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(QKGfxContextGetDeviceTransform(t.context)));
    QKGfxRectangle clip = QKGfxContextGetDeviceClipBounds(t.context);
    EXPECT_EQ(clip.width, 1);
    EXPECT_EQ(clip.height, 1);
}

// Saved states share their paint records by reference; a restore gives the extra reference
// back.
TEST_F(GfxContext, SaveSharesPaintRecords) {
    Target t(2, 2);
    uint32_t pixel = 0xFF00FF00;
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster({kQKGfxRasterFormatPremultiplied, 1, 1, 4, &pixel}, image));
    QKGfxContextSetFillPattern(t.context, image, QKGfxAffineTransformMakeIdentity(), 0);
    float lengths[] = {2, 1};
    QKGfxContextSetStrokeDashes(t.context, 0, lengths, 2);
    // These are plain pointers that take no reference. They stay usable because the base state
    // holds one reference to each record until the end of the test.
    QKGfxPatternRef pattern = t.context->state->fill_pattern;
    QKGfxDashesRef dashes = t.context->state->dashes;
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(dashes, nullptr);
    EXPECT_EQ(pattern->references, 1u);
    QKGfxContextSave(t.context);
    EXPECT_EQ(t.context->state->fill_pattern, pattern);
    // One reference belongs to the base state and one to the saved copy.
    EXPECT_EQ(pattern->references, 2u);
    EXPECT_EQ(dashes->references, 2u);
    // Setting a colour drops the pattern from the top state only, taking its count from 2 to 1.
    // The dashes are not part of the fill paint, so they stay shared until the restore.
    QKGfxContextSetFillRGBAColor(t.context, 0, 0, 1, 1);
    EXPECT_EQ(t.context->state->fill_pattern, nullptr);
    EXPECT_EQ(pattern->references, 1u);
    QKGfxContextRestore(t.context);
    EXPECT_EQ(t.context->state->fill_pattern, pattern);
    // Popping the top state gave back its share of the dashes, 2 to 1, leaving the base state as
    // sole holder.
    EXPECT_EQ(dashes->references, 1u);
    QKGfxImageRelease(image);
}

// Each paint setter leaves at most one of colour, pattern and gradient in force.
TEST_F(GfxContext, PaintSettersDropPatternAndGradient) {
    uint32_t pixel = 0xFF00FF00;
    QKGfxImageRef image = nullptr;
    ASSERT_TRUE(QKGfxImageCreateWithRaster({kQKGfxRasterFormatPremultiplied, 1, 1, 4, &pixel}, image));
    const float offsets[] = {0, 1};
    const QKGfxColor colors[] = {0xFF000000, 0xFFFFFFFF};
    QKGfxAffineTransform identity = QKGfxAffineTransformMakeIdentity();
    // Holds what to call and which paint record must exist afterwards. The function pointer
    // accepts only lambdas without captures, so the image comes in as an argument and the gradient
    // arrays are declared again inside the lambdas that need them.
    struct Case {
        const char *name;
        void (*set)(QKGfxContextRef, QKGfxImageRef);
        bool pattern, gradient;
    } cases[] = {
        {"colour", [](QKGfxContextRef c, QKGfxImageRef) { QKGfxContextSetFillRGBAColor(c, 1, 1, 1, 1); }, false,
         false},
        {"style", [](QKGfxContextRef c, QKGfxImageRef) { QKGfxContextSetFillPaintStyle(c, 1); }, false, false},
        {"pattern",
         [](QKGfxContextRef c, QKGfxImageRef i) {
             QKGfxContextSetFillPattern(c, i, QKGfxAffineTransformMakeIdentity(), 0);
         },
         true, false},
        {"invalid pattern",
         [](QKGfxContextRef c, QKGfxImageRef) {
             // A null image still clears the paint that was there, and unlike the failing path
             // operations it leaves the context valid.
             QKGfxContextSetFillPattern(c, nullptr, QKGfxAffineTransformMakeIdentity(), 0);
         },
         false, false},
        {"gradient",
         [](QKGfxContextRef c, QKGfxImageRef) {
             const float o[] = {0, 1};
             const QKGfxColor k[] = {0xFF000000, 0xFFFFFFFF};
             QKGfxContextSetFillGradient(c, 0, o, k, 2, false, false, 1, QKGfxAffineTransformMakeIdentity(), 0);
         },
         false, true},
        {"gradient without colours",
         [](QKGfxContextRef c, QKGfxImageRef) {
             const float o[] = {0, 1};
             // Offsets without colours make no gradient; the earlier paint is dropped all the same
             // and the context stays valid.
             QKGfxContextSetFillGradient(c, 0, o, nullptr, 2, false, false, 1, QKGfxAffineTransformMakeIdentity(),
                                         0);
         },
         false, false},
    };
    for (const Case &c : cases)
        for (int before = 0; before < 2; before++) {
            // Each setter runs once over a pattern and once over a gradient, on a fresh target, so
            // it must clear either kind whichever it sets itself. In failure messages "after 0"
            // means a pattern came before and "after 1" a gradient.
            Target t(1, 1);
            if (before == 0)
                QKGfxContextSetFillPattern(t.context, image, identity, 0);
            else
                QKGfxContextSetFillGradient(t.context, 0, offsets, colors, 2, false, false, 1, identity, 0);
            c.set(t.context, image);
            EXPECT_TRUE(QKGfxContextIsValid(t.context)) << c.name;
            EXPECT_EQ(t.context->state->fill_pattern != nullptr, c.pattern) << c.name << " after " << before;
            EXPECT_EQ(t.context->state->fill_gradient != nullptr, c.gradient) << c.name << " after " << before;
            // The stroke paint is a separate one.
            EXPECT_EQ(t.context->state->stroke_pattern, nullptr);
            EXPECT_EQ(t.context->state->stroke_gradient, nullptr);
        }
    QKGfxImageRelease(image);
}

// Components are clamped to 0..1 with NaN taken as 0, scaled by 255 and truncated, then packed as
// alpha, red, green, blue from the top byte down. For example 0.5 gives 127.5 and is stored as
// 0x7F, not 0x80. The colour is not premultiplied: blue 1 at alpha 0.5 keeps 0xFF in its low byte.
TEST_F(GfxContext, ColourComponentsAreClampedThenPacked) {
    struct Case {
        float r, g, b, a;
        QKGfxColor packed;
    } cases[] = {
        {1, 0, 0, 1, 0xFFFF0000},
        {2, -1, 0.5f, 1, 0xFFFF007F},
        {0, 0, 1, 0.5f, 0x7F0000FF},
        {std::numeric_limits<float>::quiet_NaN(), 1, 1, 3, 0xFF00FFFF},
    };
    Target t(1, 1);
    for (const Case &c : cases) {
        QKGfxContextSetFillRGBAColor(t.context, c.r, c.g, c.b, c.a);
        QKGfxContextSetStrokeRGBAColor(t.context, c.r, c.g, c.b, c.a);
        EXPECT_EQ(t.context->state->fill_color, c.packed);
        EXPECT_EQ(t.context->state->stroke_color, c.packed);
    }
}

TEST_F(GfxContext, DashesAreReplacedOrDropped) {
    Target t(1, 1);
    float lengths[] = {3, 1};
    // The arguments are phase, lengths and count, so this is a dash of 3 and a gap of 1 starting 1
    // unit in.
    QKGfxContextSetStrokeDashes(t.context, 1, lengths, 2);
    ASSERT_NE(t.context->state->dashes, nullptr);
    EXPECT_EQ(t.context->state->dashes->phase, 1);
    // Null with a count of 0 is the normal way to go back to a solid line, so it clears the record
    // and keeps the context valid.
    QKGfxContextSetStrokeDashes(t.context, 0, nullptr, 0);
    EXPECT_EQ(t.context->state->dashes, nullptr);
    EXPECT_TRUE(QKGfxContextIsValid(t.context));
    // Null with a count of 2 promises lengths that do not exist, which is an error and invalidates
    // the context.
    QKGfxContextSetStrokeDashes(t.context, 0, nullptr, 2);
    EXPECT_FALSE(QKGfxContextIsValid(t.context));
}

// The operations that the Part lists as failing each leave the context invalid.
TEST_F(GfxContext, FailingPathOperationsInvalidate) {
    // Thicken and simplify run here with no current path, flatten with a rectangle already added.
    struct Case {
        const char *name;
        void (*run)(QKGfxContextRef);
    } cases[] = {
        {"begin twice",
         [](QKGfxContextRef c) {
             QKGfxContextBeginPath(c);
             QKGfxContextBeginPath(c);
         }},
        {"begin after a step",
         [](QKGfxContextRef c) {
             // A step starts a path by itself when there is none, so the begin that follows finds
             // one already open and fails.
             QKGfxContextMoveTo(c, {1, 1});
             QKGfxContextBeginPath(c);
         }},
        {"thicken", QKGfxContextThickenPath},
        {"flatten",
         [](QKGfxContextRef c) {
             QKGfxContextAddRectangle(c, {0, 0, 1, 1});
             QKGfxContextFlattenPath(c);
         }},
        {"simplify", QKGfxContextSimplifyPath},
    };
    for (const Case &c : cases) {
        // Nothing makes an invalid context valid again, so each case needs its own target.
        Target t(2, 2);
        c.run(t.context);
        EXPECT_FALSE(QKGfxContextIsValid(t.context)) << c.name;
    }
    // The counterpart to "begin twice": a single begin succeeds and creates the path, so the
    // failure above comes from the second call.
    Target t(2, 2);
    QKGfxContextBeginPath(t.context);
    EXPECT_TRUE(QKGfxContextIsValid(t.context));
    EXPECT_NE(t.context->path, nullptr);
}

TEST_F(GfxContext, PathStepsBuildTheCurrentPath) {
    Target t(4, 4);
    QKGfxPathRef copy = nullptr;
    // With no path yet the copy is refused, but this is only an answer: the context is still valid
    // further down.
    EXPECT_FALSE(QKGfxContextCopyPath(t.context, copy));
    QKGfxContextMoveTo(t.context, {1, 2});
    QKGfxContextLineTo(t.context, {3, 2});
    QKGfxContextQuadraticTo(t.context, {4, 3}, {3, 4});
    QKGfxContextCubicTo(t.context, {2, 4}, {1, 4}, {1, 3});
    // The arc leaves no verb behind: in the expected list the cubic is followed directly by the
    // close. It does not invalidate the context either.
    QKGfxContextArcTo(t.context, {5, 5}, 0, false, true, {9, 9});
    QKGfxContextCloseSubpath(t.context);
    QKGfxContextAddDot(t.context, {3, 4});
    ASSERT_TRUE(QKGfxContextIsValid(t.context));
    ASSERT_TRUE(QKGfxContextCopyPath(t.context, copy));
    // The copy handed out is a finished path that its holder cannot extend.
    EXPECT_FALSE(QKGfxPathIsMutable(copy));
    const QKRasterPath &p = copy->path;
    const QKRasterPathVerb verbs[] = {kQKRasterPathMove, kQKRasterPathLine,  kQKRasterPathQuad,
                                      kQKRasterPathCubic, kQKRasterPathClose, kQKRasterPathMove,
                                      kQKRasterPathLine, kQKRasterPathLine,  kQKRasterPathLine,
                                      kQKRasterPathClose};
    // This must be an ASSERT, because the loop below indexes verbs by the path's own count and
    // would run past the array if the counts differed.
    ASSERT_EQ(p.verbCount(), std::size(verbs));
    for (uint32_t i = 0; i < p.verbCount(); i++)
        EXPECT_EQ(p.verbs()[i], verbs[i]) << i;
    // The dot: a 0.25 square whose top-left corner is the point.
    const QKRasterPoint *dot = p.points() + 7;
    EXPECT_EQ(dot[0].x, 3);
    EXPECT_EQ(dot[0].y, 4);
    // The box starts inside out, so the first corner replaces all four sides. Taking the extremes
    // of the corners keeps the check independent of the direction in which the square is drawn.
    QKRasterRect all = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 4; i++) {
        all.left = std::min(all.left, dot[i].x);
        all.top = std::min(all.top, dot[i].y);
        all.right = std::max(all.right, dot[i].x);
        all.bottom = std::max(all.bottom, dot[i].y);
    }
    EXPECT_EQ(all.right - all.left, 0.25f);
    EXPECT_EQ(all.bottom - all.top, 0.25f);
    QKGfxPathRelease(copy);
}

// A new transform applies to coordinates before the ones already in force. With translate (10, 20)
// then scale (2, 3), the point (1, 1) is first scaled to (2, 3) and then moved to (12, 23).
TEST_F(GfxContext, TransformsConcatenateFirstOntoDrawnCoordinates) {
    Target t(4, 4);
    QKGfxContextTranslate(t.context, 10, 20);
    QKGfxContextScale(t.context, 2, 3);
    QKGfxAffineTransform m = QKGfxContextGetDeviceTransform(t.context);
    QKGfxPoint p = QKGfxPointApplyAffineTransform({1, 1}, m);
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 23);
    // The angle is in degrees. The point (1, 0) turns to (0, 1), scales to (0, 3) and moves to
    // (10, 23). The comparison allows a small error because the sine and cosine of 90 degrees are
    // not exact in floating point.
    QKGfxContextRotate(t.context, 90);
    p = QKGfxPointApplyAffineTransform({1, 0}, QKGfxContextGetDeviceTransform(t.context));
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 23, 1e-5);
    QKGfxContextConcatTransform(t.context, {1, 0, 0, 1, 5, 0});
    // Setting replaces the whole matrix: the origin lands on (7, 8) with no trace of the earlier
    // translate, scale, rotation or concatenation.
    QKGfxContextSetTransform(t.context, {1, 0, 0, 1, 7, 8});
    p = QKGfxPointApplyAffineTransform({0, 0}, QKGfxContextGetDeviceTransform(t.context));
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    QKGfxContextResetTransform(t.context);
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(QKGfxContextGetDeviceTransform(t.context)));
}

// Compares exactly, without tolerance, which suits the whole-number bounds expected below.
bool SameRect(QKGfxRectangle a, QKGfxRectangle b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(GfxContext, ClipBoundsInDeviceAndUserSpace) {
    struct Case {
        const char *name;
        void (*run)(QKGfxContextRef);
        // device is the clip in target pixels; user is the same area taken back through the
        // inverse of the current matrix. Under a scale of 2 the 40 by 20 target is therefore 20 by
        // 10 in user space.
        QKGfxRectangle device, user;
    } cases[] = {
        {"whole", [](QKGfxContextRef) {}, {0, 0, 40, 20}, {0, 0, 40, 20}},
        {"scale 2", [](QKGfxContextRef c) { QKGfxContextScale(c, 2, 2); }, {0, 0, 40, 20}, {0, 0, 20, 10}},
        {"translated clip",
         [](QKGfxContextRef c) {
             QKGfxContextTranslate(c, 5, 5);
             QKGfxContextClipToRect(c, {0, 0, 10, 10});
         },
         {5, 5, 10, 10},
         {0, 0, 10, 10}},
        {"fractional clip rounded out",
         [](QKGfxContextRef c) { QKGfxContextClipToRect(c, {1.5f, 2.25f, 3, 3}); },
         {1, 2, 4, 4},
         {1, 2, 4, 4}},
        {"replace after intersect",
         [](QKGfxContextRef c) {
             // The two rectangles do not overlap, so intersecting them would leave nothing.
             // Getting the second one whole shows that the set call discards the earlier clip.
             QKGfxContextClipToRect(c, {0, 0, 4, 4});
             QKGfxContextSetClipToRect(c, {10, 2, 20, 8});
         },
         {10, 2, 20, 8},
         {10, 2, 20, 8}},
        {"singular matrix", [](QKGfxContextRef c) { QKGfxContextScale(c, 0, 1); }, {0, 0, 40, 20}, {0, 0, 0, 0}},
        {"intersections",
         [](QKGfxContextRef c) {
             // The target first cuts this to 30 by 20. The second rectangle spans 20 to 50 across
             // and 5 to 35 down, so what is left runs from 20 to 30 and from 5 to 20, that is 10
             // by 15.
             QKGfxContextClipToRect(c, {0, 0, 30, 30});
             QKGfxContextClipToRect(c, {20, 5, 30, 30});
         },
         {20, 5, 10, 15},
         {20, 5, 10, 15}},
    };
    for (const Case &c : cases) {
        Target t(40, 20);
        c.run(t.context);
        EXPECT_TRUE(SameRect(QKGfxContextGetDeviceClipBounds(t.context), c.device)) << c.name;
        EXPECT_TRUE(SameRect(QKGfxContextGetClipBounds(t.context), c.user)) << c.name;
    }
}

TEST_F(GfxContext, RegionClips) {
    QKGfxRegionRef region = nullptr;
    ASSERT_TRUE(QKGfxRegionCreate(region));
    // One region serves every case, so clipping must leave it unchanged or later rows would fail.
    ASSERT_TRUE(QKGfxRegionSetRect(region, {2, 3, 4, 5}));
    struct Case {
        const char *name;
        void (*run)(QKGfxContextRef, QKGfxRegionRef);
        QKGfxRectangle device;
    } cases[] = {
        {"user space, identity", [](QKGfxContextRef c, QKGfxRegionRef r) { QKGfxContextClipToRegion(c, r); },
         {2, 3, 4, 5}},
        {"user space, translated",
         [](QKGfxContextRef c, QKGfxRegionRef r) {
             QKGfxContextTranslate(c, 10, 1);
             QKGfxContextClipToRegion(c, r);
         },
         {12, 4, 4, 5}},
        {"user space, scaled",
         [](QKGfxContextRef c, QKGfxRegionRef r) {
             // A region clipped in user space goes through the matrix, so position and size both
             // double: (2, 3, 4, 5) becomes (4, 6, 8, 10).
             QKGfxContextScale(c, 2, 2);
             QKGfxContextClipToRegion(c, r);
         },
         {4, 6, 8, 10}},
        {"device, ignoring the matrix",
         [](QKGfxContextRef c, QKGfxRegionRef r) {
             QKGfxContextTranslate(c, 10, 1);
             QKGfxContextClipToDeviceRegion(c, r);
         },
         {2, 3, 4, 5}},
        {"device replace after intersect",
         [](QKGfxContextRef c, QKGfxRegionRef r) {
             // The region starts at (2, 3), outside this one-pixel clip, so its full size below
             // can only come from replacing the clip.
             QKGfxContextClipToRect(c, {0, 0, 1, 1});
             QKGfxContextSetClipToDeviceRegion(c, r);
         },
         {2, 3, 4, 5}},
        {"null region",
         [](QKGfxContextRef c, QKGfxRegionRef) {
             // A null region is ignored by all three calls: the clip stays the whole target, and
             // the context stays valid.
             QKGfxContextClipToRegion(c, nullptr);
             QKGfxContextClipToDeviceRegion(c, nullptr);
             QKGfxContextSetClipToDeviceRegion(c, nullptr);
         },
         {0, 0, 40, 20}},
    };
    for (const Case &c : cases) {
        Target t(40, 20);
        c.run(t.context, region);
        EXPECT_TRUE(QKGfxContextIsValid(t.context)) << c.name;
        EXPECT_TRUE(SameRect(QKGfxContextGetDeviceClipBounds(t.context), c.device)) << c.name;
    }
    QKGfxRegionDestroy(region);
}

TEST_F(GfxContext, ClipToPathDiscardsThePath) {
    Target t(40, 20);
    QKGfxContextAddRectangle(t.context, {3, 4, 5, 6});
    QKGfxContextClipToPath(t.context);
    // Clipping uses up the current path, so the rectangle cannot leak into a later fill or stroke.
    EXPECT_EQ(t.context->path, nullptr);
    EXPECT_TRUE(QKGfxContextIsValid(t.context));
    EXPECT_TRUE(SameRect(QKGfxContextGetDeviceClipBounds(t.context), {3, 4, 5, 6}));
}

// A layer's pushed state is never popped by a restore: the restore then only restores the
// layer canvas's matrix and clip.
TEST_F(GfxContext, RestoreStopsAtALayerMark) {
    Target t(10, 10);
    QKGfxContextState *marked = t.context->state;
    QKRasterCanvas *layer_canvas = nullptr;
    ASSERT_TRUE(QKRasterCanvas::createLayer(*QKGfxContextGetCanvas(t.context), {0, 0, 10, 10}, true, layer_canvas));
    // Gives the layer canvas a saved matrix and clip of its own, which the restore below returns
    // to.
    ASSERT_TRUE(layer_canvas->save());
    QKGfxContextLayer *layer = nullptr;
    ASSERT_TRUE(QKGfxContextLayerCreate(layer_canvas, 0, 0, layer));
    // The layer record holds its own reference to the canvas, so the creator's can be dropped
    // here; the canvas is still compared and drawn through afterwards.
    QKRasterRelease(layer_canvas);
    // The mark goes on the state to come back to, not on the one pushed for the layer. It must be
    // set before the push, which then starts the new state with the mark cleared.
    marked->is_layer_mark = 1;
    ASSERT_TRUE(QKGfxContextPushState(t.context));
    QKGfxContextPushLayer(t.context, layer);
    QKGfxContextState *pushed = t.context->state;
    EXPECT_EQ(pushed->is_layer_mark, 0);
    EXPECT_EQ(pushed->parent, marked);
    EXPECT_EQ(QKGfxContextGetCanvas(t.context), layer_canvas);
    QKGfxContextTranslate(t.context, 4, 0);
    // The parent carries the mark, so no state is popped. Only the translation made on the layer
    // canvas is undone, and the context stays valid where a restore at the base would invalidate
    // it.
    QKGfxContextRestore(t.context);
    EXPECT_TRUE(QKGfxContextIsValid(t.context));
    EXPECT_EQ(t.context->state, pushed);
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(QKGfxContextGetDeviceTransform(t.context)));
    // The layer code's way out.
    EXPECT_EQ(QKGfxContextPopLayer(t.context), layer);
    // The base layer cannot be popped; null tells the caller that it has been reached.
    EXPECT_EQ(QKGfxContextPopLayer(t.context), nullptr);
    // Unlike a restore, this pops past the mark. The second call finds no parent and leaves the
    // base state in place.
    QKGfxContextPopState(t.context);
    EXPECT_EQ(t.context->state, marked);
    QKGfxContextPopState(t.context);
    EXPECT_EQ(t.context->state, marked);
    // Popping a layer hands it to the caller, who must destroy it.
    QKGfxContextLayerDestroy(layer);
}

// A whole transform maps user space onto the target's pixels even while drawing goes into
// a (nested) layer's buffer.
TEST_F(GfxContext, SetTransformInsideLayersMapsOntoTheTarget) {
    Target t(20, 20);
    // The bounds of each layer are given in the coordinates of the canvas it is made from, so
    // nested offsets add up: 4 + 2 across and 2 + 3 down.
    struct Layer {
        QKRasterIRect bounds;
        QKGfxContextLayer *record = nullptr;
    } layers[] = {{{4, 2, 16, 14}}, {{2, 3, 8, 9}}};
    for (Layer &l : layers) {
        QKRasterCanvas *canvas = nullptr;
        ASSERT_TRUE(QKRasterCanvas::createLayer(*QKGfxContextGetCanvas(t.context), l.bounds, true, canvas));
        ASSERT_TRUE(QKGfxContextLayerCreate(canvas, l.bounds.left, l.bounds.top, l.record));
        QKRasterRelease(canvas);
        QKGfxContextPushLayer(t.context, l.record);
    }
    // The inner buffer starts at (6, 5) of the target.
    QKGfxContextSetTransform(t.context, QKGfxAffineTransformMakeTranslation(1, 1));
    QKGfxAffineTransform m = QKGfxContextGetDeviceTransform(t.context);
    // The user origin maps to (1, 1) of the target, which is 1 - 6 = -5 and 1 - 5 = -4 in the
    // inner buffer.
    EXPECT_EQ(m.tx, -5);
    EXPECT_EQ(m.ty, -4);
    QKGfxContextResetTransform(t.context);
    // After the reset, user space equals target pixels, so (7, 6) falls on (1, 1) of the inner
    // buffer. The loop below expects exactly that pixel to be black and the rest untouched.
    QKGfxContextAddRectangle(t.context, {7, 6, 1, 1});
    ASSERT_TRUE(QKGfxContextFill(t.context));
    const QKRasterBitmap &inner = QKGfxContextGetCanvas(t.context)->bitmap();
    for (uint32_t y = 0; y < inner.height(); y++)
        for (uint32_t x = 0; x < inner.width(); x++)
            EXPECT_EQ(inner.getPixel32(x, y), x == 1 && y == 1 ? 0xFF000000u : 0u) << x << ", " << y;
    // Null from the pop ends the loop once only the base layer is left.
    while (QKGfxContextLayer *layer = QKGfxContextPopLayer(t.context))
        QKGfxContextLayerDestroy(layer);
    // With no layer offset left to subtract, a reset gives a true identity again.
    QKGfxContextResetTransform(t.context);
    EXPECT_TRUE(QKGfxAffineTransformIsIdentity(QKGfxContextGetDeviceTransform(t.context)));
}

TEST_F(GfxContext, RetainAndRelease) {
    QKGfxContextRef context = nullptr;
    ASSERT_TRUE(QKGfxContextCreate(2, 2, false, context));
    QKGfxContextSave(context);
    QKGfxContextAddRectangle(context, {0, 0, 1, 1});
    EXPECT_EQ(QKGfxContextRetain(context), context);
    EXPECT_EQ(context->references, 2u);
    QKGfxContextRelease(context);
    EXPECT_EQ(context->references, 1u);
    // The last release frees the two states, the layer and the path (the leak checker
    // sees the rest).
    QKGfxContextRelease(context);
    QKGfxContextRelease(nullptr);
    EXPECT_EQ(QKGfxContextRetain(nullptr), nullptr);
}

TEST_F(GfxContext, CreationRoutes) {
    uint32_t words[4] = {0xFF112233, 0x80402010, 0, 0xFFFFFFFF};
    struct Case {
        // True when the context draws directly into the caller's words; the unpremultiplied format
        // gets pixels of its own instead.
        uint32_t format;
        bool shares;
    } cases[] = {
        {kQKGfxRasterFormatOpaque, true},
        {kQKGfxRasterFormatPremultiplied, true},
        {kQKGfxRasterFormatUnpremultiplied, false},
    };
    for (const Case &c : cases) {
        QKGfxContextRef context = nullptr;
        ASSERT_TRUE(QKGfxContextCreateWithRaster({c.format, 2, 2, 8, words}, context)) << c.format;
        QKGfxImageRef image = nullptr;
        ASSERT_TRUE(QKGfxContextCopyImage(context, image));
        EXPECT_EQ(image->bitmap.pixels() == words, c.shares) << c.format;
        // Opacity follows the declared format, not the data: the same words, some with alpha below
        // 0xFF, count as opaque in the first case.
        EXPECT_EQ(QKGfxImageIsOpaque(image), c.format == kQKGfxRasterFormatOpaque);
        QKGfxImageRelease(image);
        QKGfxContextRelease(context);
    }
    uint8_t bytes[4] = {};
    QKGfxContextRef context = nullptr;
    // The pitch of 2 fits two one-byte pixels, so it is the alpha format itself that is refused.
    EXPECT_FALSE(QKGfxContextCreateWithRaster({kQKGfxRasterFormatAlpha, 2, 2, 2, bytes}, context));
    // Two pixels of 4 bytes need a pitch of at least 8, so 4 is too short.
    EXPECT_FALSE(QKGfxContextCreateWithRaster({kQKGfxRasterFormatPremultiplied, 2, 2, 4, words}, context));
    EXPECT_FALSE(QKGfxContextCreateWithPixels(2, 2, 8, nullptr, true, context));
    // The byte count of this size, about 2 to the power 66, does not fit in 64 bits and must be
    // refused rather than wrapped to something small.
    EXPECT_FALSE(QKGfxContextCreate(0xFFFFFFFF, 0xFFFFFFFF, true, context));
    // This needs only 40000 * 2 * 4 = 320000 bytes, so the width is refused for its own sake and
    // not for lack of memory.
    EXPECT_FALSE(QKGfxContextCreate(40000, 2, true, context));
    EXPECT_EQ(context, nullptr);
}

// Every allocation of a creation failing in turn: nothing handed out, nothing leaked.
TEST_F(GfxContext, AllocationFailures) {
    bool created = false;
    // Each round fails a later allocation. The first round that succeeds has gone past the last
    // one, so no failure may have fired; the bound of 64 keeps the loop finite if creation never
    // succeeds.
    for (uint32_t n = 1; !created && n < 64; n++) {
        QKGfxContextRef context = nullptr;
        QKMemoryArmFailure(n, false);
        created = QKGfxContextCreate(4, 4, true, context);
        bool fired = QKMemoryFailureFired();
        // Disarmed before anything else runs, so that releases, checks and the next round are not
        // hit by a pending failure.
        QKMemoryArmFailure(0, false);
        if (created) {
            EXPECT_FALSE(fired) << n;
            QKGfxContextRelease(context);
        } else {
            EXPECT_EQ(context, nullptr);
        }
    }
    EXPECT_TRUE(created);
    // A save whose state copy cannot be made.
    Target t(2, 2);
    // Armed only after the target exists, so the failure hits the save and not the creation.
    QKMemoryArmFailure(1, true);
    QKGfxContextSave(t.context);
    QKMemoryArmFailure(0, false);
    EXPECT_FALSE(QKGfxContextIsValid(t.context));
    // The failed save leaves the chain as it was, with the base state still current.
    EXPECT_EQ(t.context->state->parent, nullptr);
}

} // namespace
