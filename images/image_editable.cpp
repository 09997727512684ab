// The editable representation and the paint tools (see image_editable.h).
//
// An action runs from a press to its release (flag 0x20000); polygon and curve actions stay
// pending across releases until a double click, a click on the first vertex, a click with
// the other button or another tool ends them. Brush, eraser and spray stamps accumulate in
// one coverage mask for the whole stroke (the strongest stamp wins), so every step applies
// the mask once and a pixel is painted once at full strength however often it is stamped.
// Shapes being dragged restore the area of the last rubber band from the saved copy.
#include "images/image_editable.h"

#include "foundation/foundation.h"
#include "images/image.h"
#include "images/image_bitmap.h"
#include "objects/object_events.h"
#include "objects/pattern_list.h"
#include "objects/undo_list.h"
#include "runtime/display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "stacks/stack.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <cstring>

// Mouse events become changes made directly to the premultiplied pixels of m_bitmap, which are
// also what gets locked as frames for drawing. mouseDown leads to press, mouseMove to dragStep and
// mouseUp or doubleUp to endAction; these pick the drawing method by tool, and the rectangle it
// returns goes to redraw. Pointer positions are kept in card coordinates, while vertices, shapes
// and changed rectangles are in bitmap coordinates, m_position apart. The vertices, the last shape
// and the erase mode are shared by the images, so a pending shape elsewhere must be finished
// before a new press.
QKImage *QKpaintedimage = nullptr;
QKImage *QKselectionimage = nullptr;
// Set by a press of button 3 when no action is running, and read by each drawing step after that.
// It has to survive until the last drawing of the action is done, so the callers of endAction
// clear it afterwards, not before.
bool QKpainterase = false;
uint32_t QKpaintrememberedtool = 0;

namespace {

// The vertices of a pending polygon or curve, and the rectangle of the last shape.
QKPoint *s_points = nullptr;
// Counts the vertices in use, not the room in the array, which press allocates once at
// kQKPaintPointCapacity and which does not grow.
uint32_t s_point_count = 0;
// In bitmap coordinates. The next step unites it with the new shape to know how much of the saved
// copy to put back.
QKRectangle s_shape = {0, 0, 0, 0};

// Blend modes of the graphics layer used here.
constexpr uint32_t kBlendClear = 0;

// Computes a * b / 255, rounded, without a division, for factors from 0 to 255. Full strength
// stays exact: 255 * 255 + 128 is 65153, adding its high part 254 gives 65407, and the shift gives
// 255. A plain shift by 8 would give 254 and slowly darken opaque pixels.
uint32_t Mul255(uint32_t a, uint32_t b) {
    uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Rectangles and points hold 16-bit coordinates. A value out of range sticks at the limit, 40000
// becoming 32767, where a bare cast would wrap it to the other side.
int16_t Clamp16(int32_t v) {
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// A negative size becomes 0, which makes the rectangle empty, instead of wrapping to a huge
// unsigned one.
uint16_t Size16(int32_t v) {
    return uint16_t(std::clamp<int32_t>(v, 0, UINT16_MAX));
}

// The rectangle spanning two points, both included.
QKRectangle Spanning(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The + 1 counts both end pixels: (5, 9) and (2, 9) give x 2, y 9, width 4, height 1. Even two
    // equal points span one pixel, so the result is not empty.
    int32_t left = std::min(x1, x2), top = std::min(y1, y2);
    return {Clamp16(left), Clamp16(top), Size16(std::max(x1, x2) - left + 1), Size16(std::max(y1, y2) - top + 1)};
}

QKRectangle Grow(const QKRectangle &r, int32_t by) {
    // An empty rectangle means that nothing changed and must stay empty; growing it would invent a
    // small area around its origin. Otherwise both sides move: {10, 10, 4, 1} grown by 2 is {8, 8,
    // 8, 5}.
    if (QKRectangleIsEmpty(r))
        return r;
    return {Clamp16(r.x - by), Clamp16(r.y - by), Size16(int32_t(r.width) + 2 * by), Size16(int32_t(r.height) + 2 * by)};
}

QKRectangle Union(const QKRectangle &a, const QKRectangle &b) {
    // An empty operand is left out altogether, so that its meaningless origin cannot stretch the
    // result.
    if (QKRectangleIsEmpty(a))
        return b;
    if (QKRectangleIsEmpty(b))
        return a;
    return QKRectangleUnion(a, b);
}

QKRectangle BitmapRect(const QKImageBitmap *bitmap) {
    // The sides are capped because a rectangle holds 16-bit sizes. The origin is 0, 0, as this is
    // the bitmap's own space and not its place on the card.
    return {0, 0, Size16(int32_t(std::min<uint32_t>(bitmap->width, UINT16_MAX))),
            Size16(int32_t(std::min<uint32_t>(bitmap->height, UINT16_MAX)))};
}

bool ShiftDown() {
    return (QKmodifierstate & kQKModifierShift) != 0;
}

bool AltDown() {
    return (QKmodifierstate & 4) != 0;
}

void FreePoints() {
    // With the pointer null and the count 0, appendPoint refuses vertices and strokeAndFillPoints
    // draws nothing until a press allocates a new array.
    QKMemoryDeallocate(s_points);
    s_points = nullptr;
    s_point_count = 0;
}

} // namespace

void QKPaintFreePoints() {
    FreePoints();
}

namespace {

bool IsShapeTool(uint16_t tool) {
    return tool == kQKImageToolOval || tool == kQKImageToolRectangle || tool == kQKImageToolRegularPolygon ||
           tool == kQKImageToolRoundRect;
}

bool IsStampTool(uint16_t tool) {
    return tool == kQKImageToolBrush || tool == kQKImageToolEraser || tool == kQKImageToolSpray;
}

// The fill paint for the length of one fill: the brush pattern when one is in use (tiled
// from the picture's origin), else the brush colour, or nothing drawn but cleared in erase
// mode. The pattern's frame stays locked until the fill is done.
class FillPaint {
public:
    // Changes the blend mode and fill of the context without putting them back, so callers build
    // it between a context save and restore. Otherwise the clearing blend mode or the pattern
    // would leak into the drawing that follows.
    explicit FillPaint(QKGfxContextRef context) {
        if (QKpainterase) {
            QKGfxContextSetBlendMode(context, kBlendClear);
            QKGfxContextSetFillRGBAColor(context, 0, 0, 0, 0);
            // Returning here leaves m_image null, so in erase mode no pattern is locked and the
            // destructor has nothing to unlock.
            return;
        }
        // The plain colour is set first, so that it remains as the fill when there is no pattern
        // or its lock fails.
        QKGfxContextSetFillRGBAColor(context, QKbrushcolor.red / 65535.0f, QKbrushcolor.green / 65535.0f,
                                     QKbrushcolor.blue / 65535.0f, 1.0f);
        QKPatternTransform t;
        if (QKbrushpatternobject != nullptr &&
            QKPatternLock(QKbrushpatternobject, QKPatternTransform{1, 0, 0, 1, 0, 0}, m_image, t, m_locked))
            QKGfxContextSetFillPattern(context, m_image, QKGfxAffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty},
                                       QKPatternGetFilter(QKbrushpatternobject));
    }
    ~FillPaint() {
        // Runs at the end of the caller's block, after the fill has used the pattern's image. The
        // test keeps unlocks paired with locks that gave an image.
        if (m_image != nullptr)
            QKPatternUnlock(m_locked, m_image);
    }
    // A copy would unlock the same pattern frame a second time.
    FillPaint(const FillPaint &) = delete;
    FillPaint &operator=(const FillPaint &) = delete;

private:
    QKGfxImage *m_image = nullptr;
    bool m_locked = false;
};

void SetStroke(QKGfxContextRef context) {
    if (QKdashes != nullptr && QKdashcount != 0) {
        float lengths[256];
        // The lengths go through a fixed buffer on the stack, so dashes past the 256th are
        // ignored.
        uint32_t count = std::min<uint32_t>(QKdashcount, 256);
        for (uint32_t i = 0; i < count; i++)
            lengths[i] = float(QKdashes[i]);
        QKGfxContextSetStrokeDashes(context, 0, lengths, count);
    }
    if (QKroundends) {
        QKGfxContextSetStrokeCapStyle(context, kQKGfxCapStyleRound);
        QKGfxContextSetStrokeJoinStyle(context, kQKGfxJoinStyleRound);
    } else {
        QKGfxContextSetStrokeCapStyle(context, kQKGfxCapStyleSquare);
        QKGfxContextSetStrokeJoinStyle(context, kQKGfxJoinStyleBevel);
        QKGfxContextSetStrokeMiterLimit(context, 1);
    }
    // A line size of 0 still gives a one-pixel stroke here. Lines, polygons and curves therefore
    // stay visible at size 0, while drawShape and drawRegularPolygon test for 0 themselves and
    // leave the outline out.
    QKGfxContextSetStrokeWidth(context, QKlinesize == 0 ? 1.0f : float(QKlinesize));
    if (QKpainterase) {
        QKGfxContextSetBlendMode(context, kBlendClear);
        QKGfxContextSetStrokeRGBAColor(context, 0, 0, 0, 0);
        return;
    }
    // Holding Alt strokes with the brush colour. This is read at each step, so pressing or
    // releasing the key during a drag changes the colour of the next rubber band.
    const QKColor &c = AltDown() ? QKbrushcolor : QKpencolor;
    QKGfxContextSetStrokeRGBAColor(context, c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f, 1.0f);
}

// Pixel centres for odd stroke widths, so that a one-pixel line covers whole pixels.
float StrokeOffset() {
    // Uses the same rule for size 0 as SetStroke, and the two must agree. A one-pixel line at y 10
    // is centred on 10.5 and covers 10 to 11, one whole row; a two-pixel line centred on 10 covers
    // 9 to 11, two whole rows. The wrong offset would smear either across half-covered rows.
    uint32_t width = QKlinesize == 0 ? 1 : QKlinesize;
    return (width & 1) != 0 ? 0.5f : 0.0f;
}

// The mask applied to premultiplied pixels: the base (the pixels before the stroke) cleared
// through it, or the colour drawn through it (source over with the coverage), into the
// bitmap. Working from the base keeps every pixel at the strength of its coverage however
// many steps the stroke takes.
void ApplyMask(QKImageBitmap *bitmap, const QKImageBitmap *base, const QKGfxRaster &mask, const QKRectangle &rect,
               bool erase) {
    // The mask and the base must have the bitmap's size, since one pair of coordinates indexes all
    // three. The clipping below guards against a rectangle that hangs over the edge, not against
    // buffers of different sizes.
    QKRectangle r = QKRectangleIntersect(rect, BitmapRect(bitmap));
    if (QKRectangleIsEmpty(r))
        return;
    // Colours have 16 bits per channel and pixels 8, so the high byte is taken.
    uint32_t red = QKbrushcolor.red >> 8, green = QKbrushcolor.green >> 8, blue = QKbrushcolor.blue >> 8;
    // The flags before this step: the mask only grows, so against them alpha only rises
    // (painting) or only falls (erasing).
    bool was_transparent = bitmap->has_transparency, was_partial = bitmap->has_alpha;
    for (int32_t y = r.y; y < r.y + r.height; y++) {
        // The stride counts bytes, so the row is found through a byte pointer before it is read as
        // 32-bit pixels.
        uint32_t *row = reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
        const uint32_t *from =
            reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(base->pixels) + size_t(y) * base->stride);
        const uint8_t *m = static_cast<const uint8_t *>(mask.pixels) + size_t(y) * mask.stride;
        for (int32_t x = r.x; x < r.x + r.width; x++) {
            uint32_t cover = m[x];
            if (cover == 0)
                continue;
            // Full coverage does not depend on the base. floodFill relies on this: it passes the
            // bitmap as its own base, which works because its mask is marked with 255 and leaves
            // no partial coverage to blend.
            if (cover == 255) {
                row[x] = erase ? 0 : 0xFF000000u | red << 16 | green << 8 | blue;
                continue;
            }
            // Read from the base and not from the row being written. Erasing an opaque pixel at
            // coverage 128 leaves alpha 127 at each step; reading the row would leave 127, then
            // 63, and the soft rim of a brush would harden as the stroke lingers.
            uint32_t d = from[x];
            uint32_t keep = 255 - cover;
            uint32_t out = 0;
            // Goes through blue, green, red and alpha, one byte each. Alpha counts as a source of
            // 255, and scaling the colour by the coverage premultiplies it as well. For example
            // red 200 at coverage 128 over an opaque red of 100 gives 50 + 100 = 150.
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                uint32_t channel = Mul255((d >> shift) & 0xff, keep);
                if (!erase) {
                    uint32_t source = shift == 24 ? 255 : shift == 16 ? red : shift == 8 ? green : blue;
                    channel += Mul255(source, cover);
                }
                out |= std::min<uint32_t>(channel, 255) << shift;
            }
            row[x] = out;
        }
    }
    // A flag can turn off, which needs the whole bitmap looked at, only when painting over
    // transparency or erasing partial alpha; otherwise the rectangle tells what turned on.
    if ((!erase && !was_transparent) || (erase && !was_partial)) {
        // Both flags start from their earlier values and can only turn on here, so the scan stops
        // at the end of a row once both are set. has_transparency stands for some alpha below 255,
        // has_alpha for some alpha strictly between 0 and 255.
        bool transparent = was_transparent, partial = was_partial;
        for (int32_t y = r.y; y < r.y + r.height && !(transparent && partial); y++) {
            const uint32_t *row =
                reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) + size_t(y) * bitmap->stride);
            for (int32_t x = r.x; x < r.x + r.width; x++) {
                uint32_t alpha = row[x] >> 24;
                transparent |= alpha != 255;
                partial |= alpha != 0 && alpha != 255;
            }
        }
        bitmap->has_transparency = transparent;
        bitmap->has_alpha = partial;
        return;
    }
    QKImageBitmapCheckTransparency(bitmap);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The representation.

QKEditableImageRep::QKEditableImageRep(QKImage *image, QKImageBitmap *bitmap)
    : m_image(image), m_bitmap(bitmap), m_position(image->getRect()) {}

QKEditableImageRep *QKEditableImageRep::create(QKImage *image, const QKImageBitmap *bitmap) {
    QKImageBitmap *copy = nullptr;
    // The representation works on its own copy and destroys it in the destructor; the caller's
    // bitmap is not painted on and stays the caller's.
    if (!QKImageBitmapCopy(bitmap, copy))
        return nullptr;
    QKEditableImageRep *rep = new QKEditableImageRep(image, copy);
    if (rep == nullptr)
        QKImageBitmapDestroy(copy);
    return rep;
}

QKEditableImageRep::~QKEditableImageRep() {
    // The global is cleared only while this is still the image's current representation. If the
    // image has moved on to another one, the global may refer to work on that one and must stay.
    if (QKpaintedimage == m_image && m_image->getRep() == this)
        QKpaintedimage = nullptr;
    if (QKselectionimage == m_image && m_image->getRep() == this)
        QKselectionimage = nullptr;
    QKImageBitmapDestroy(m_bitmap);
    QKImageBitmapDestroy(m_floating);
    QKImageBitmapDestroy(m_undo);
    QKImageBitmapDestroy(m_saved);
    QKBitmapDestroy8(m_mask);
    QKImageBitmapDestroy(m_locked_copy);
    QKGfxImageRelease(m_locked_image);
}

bool QKEditableImageRep::copyStraight(QKImageBitmap *&r_bitmap) const {
    if (!QKImageBitmapCopy(m_bitmap, r_bitmap))
        return false;
    // The stored pixels are premultiplied, while users of a locked bitmap get straight colour. The
    // conversion is done on the copy, which then belongs to the caller.
    QKImageBitmapUnpremultiply(r_bitmap);
    return true;
}

bool QKEditableImageRep::lockBitmapFrame(uint32_t index, float, QKImageFrame *&r_frame) {
    // There is a single frame, index 0, and one lock at a time: m_locked_copy doubles as the mark
    // that a lock is out. The frame shows the pixels as they were when locked, so later painting
    // does not reach it.
    if (index != 0 || m_locked_copy != nullptr)
        return false;
    QKImageFrame *frame = nullptr;
    if (!QKMemoryAllocate(sizeof(QKImageFrame), frame))
        return false;
    if (!copyStraight(m_locked_copy)) {
        QKMemoryDeallocate(frame);
        return false;
    }
    frame->bitmap = m_locked_copy;
    frame->duration = 0;
    frame->x_scale = frame->y_scale = 1.0f;
    // Keeps the representation alive while the caller holds the frame; the matching release is in
    // unlockBitmapFrame.
    retain();
    r_frame = frame;
    return true;
}

void QKEditableImageRep::unlockBitmapFrame(uint32_t index, QKImageFrame *frame) {
    // A frame that does not belong to the outstanding lock is ignored, so that the copy is not
    // freed, nor the reference given up, twice.
    if (index != 0 || frame == nullptr || frame->bitmap != m_locked_copy || m_locked_copy == nullptr)
        return;
    QKImageBitmapDestroy(m_locked_copy);
    m_locked_copy = nullptr;
    QKMemoryDeallocate(frame);
    // Comes last, as it may give up the last reference, after which the members can no longer be
    // touched.
    QKImageRep::release();
}

bool QKEditableImageRep::lockImageFrame(uint32_t index, float, QKImageFrame &r_frame) {
    if (index != 0)
        return false;
    // The pixels themselves, premultiplied; a fresh image each time, since the painting
    // between two locks changes them under any cached one.
    QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, m_bitmap->width, m_bitmap->height, m_bitmap->stride,
                          m_bitmap->pixels};
    QKGfxImageRef image = nullptr;
    // The image borrows the pixels of m_bitmap and is valid only as long as that buffer is. The
    // retain below keeps the buffer's owner alive until the unlock. Unlike the bitmap lock,
    // several of these can be out at once.
    if (!QKGfxImageCreateWithRasterNoCopy(raster, image))
        return false;
    r_frame.image = image;
    r_frame.duration = 0;
    r_frame.x_scale = r_frame.y_scale = 1.0f;
    retain();
    return true;
}

void QKEditableImageRep::unlockImageFrame(uint32_t index, QKImageFrame &frame) {
    if (index != 0 || frame.image == nullptr)
        return;
    QKGfxImageRelease(frame.image);
    // With the image null, a second unlock of the same frame returns early and the reference count
    // stays balanced.
    frame.image = nullptr;
    QKImageRep::release();
}

bool QKEditableImageRep::getGeometry(uint32_t &r_width, uint32_t &r_height) {
    r_width = m_bitmap->width;
    r_height = m_bitmap->height;
    return true;
}

uint16_t QKEditableImageRep::currentTool() const {
    // A stack can have a tool of its own, and QKtool serves an image without a stack. The answer
    // can change in the middle of an action, which is why drags and releases go by m_action_tool,
    // stored at the press.
    QKStack *stack = m_image->getStack();
    return uint16_t(stack != nullptr ? stack->getTool(m_image) : QKtool);
}

QKPoint QKEditableImageRep::snapped(QKPoint p) const {
    // A size of 0 has to leave here too, as the rounding below divides by it.
    if (!QKgrid || QKgridsize == 0)
        return p;
    auto snap = [](int32_t v) {
        int32_t size = QKgridsize;
        // Rounds to the nearest grid line, halves away from zero. With a size of 8, 11 goes to 8
        // and 12 to 16. Negative values are mirrored, -12 going to -16, because integer division
        // truncates towards zero and would otherwise round them unevenly. The point is in card
        // coordinates, so the grid is that of the card and does not move with the image.
        int32_t q = v >= 0 ? (v + size / 2) / size : -((-v + size / 2) / size);
        return Clamp16(q * size);
    };
    return {snap(p.x), snap(p.y)};
}

void QKEditableImageRep::redraw(const QKRectangle &rect) {
    // Takes bitmap coordinates. Tools return an empty rectangle when nothing was painted, and that
    // ends here without a redraw. The layer wants card coordinates, so the position is added for
    // it, while the magnified view takes the bitmap rectangle as it is.
    QKRectangle r = QKRectangleIntersect(rect, BitmapRect(m_bitmap));
    if (QKRectangleIsEmpty(r))
        return;
    QKRectangle card = {Clamp16(r.x + m_position.x), Clamp16(r.y + m_position.y), r.width, r.height};
    m_image->layerRedrawRect(card);
    if (m_image->getStateBits(kQKImageStateMagnify))
        m_image->redrawMagnified(r);
}

bool QKEditableImageRep::openContext(QKGfxContextRef &r_context) {
    r_context = nullptr;
    // The context draws straight into the bitmap's own pixels, so there is no step to copy the
    // result back.
    return QKGfxContextCreateWithPixels(m_bitmap->width, m_bitmap->height, m_bitmap->stride, m_bitmap->pixels, true,
                                        r_context);
}

void QKEditableImageRep::closeContext(QKGfxContextRef context) {
    QKGfxContextRelease(context);
    // Drawing through a context does not touch the transparency flags, so they are worked out
    // again from the pixels. Every successful openContext needs this call, not a bare release.
    QKImageBitmapCheckTransparency(m_bitmap);
}

// ---------------------------------------------------------------------------------------
// The mouse.

bool QKEditableImageRep::mouseDown(uint16_t button) {
    if (button != 1 && button != 3)
        return false;
    m_current_x = m_image->getLastMouseX();
    m_current_y = m_image->getLastMouseY();
    // For these tools a further press can belong to the action already running: it adds a vertex
    // or ends the shape instead of starting anew.
    bool pending = hasFlag(kQKEditFlagAction) &&
                   (m_action_tool == kQKImageToolPolygon || m_action_tool == kQKImageToolCurve);
    if (!pending) {
        // Another image's pending shape ends first: its end clears the erase mode.
        if (QKpaintedimage != m_image && QKpaintedimage != nullptr && QKpaintedimage->isEditing())
            QKpaintedimage->finishPendingShape();
        // Must be set before press, which already draws the first stamp, fill or segment.
        if (button == 3 && !hasFlag(kQKEditFlagAction))
            QKpainterase = true;
        m_action_button = button;
        uint16_t tool = currentTool();
        // A polygon goes on between clicks with no button held, so the grab is kept across
        // releases until endAction gives it up.
        if (tool == kQKImageToolPolygon && QKdisplay != nullptr && m_image->getStack() != nullptr) {
            QKWindowRef window = m_image->getStack()->getOpenWindow();
            if (window != nullptr)
                QKdisplay->grabPointer(window);
        }
        press();
        return true;
    }
    // The comparison is made in bitmap coordinates and is exact; a click one pixel away from the
    // first vertex adds another vertex.
    bool on_first = s_point_count > 0 && s_points[0].x == imageX(m_current_x) && s_points[0].y == imageY(m_current_y);
    bool other_button = button != m_action_button;
    if (on_first || other_button) {
        // Repeating the first vertex closes the outline. strokeAndFillPoints closes the path
        // itself only for filled shapes, so an unfilled polygon would stay open here.
        if (on_first)
            appendPoint(s_points[0].x, s_points[0].y);
        endAction();
        QKpainterase = false;
        return true;
    }
    // The edge just placed becomes part of the saved copy. Later steps restore from it and so wipe
    // only the edge that still follows the pointer, not those already fixed.
    if (appendPoint(imageX(m_current_x), imageY(m_current_y))) {
        if (m_saved != nullptr)
            QKImageBitmapCopyRect(m_bitmap, m_saved, 0, 0, 0, 0, int32_t(m_bitmap->width), int32_t(m_bitmap->height));
        m_previous_x = m_current_x, m_previous_y = m_current_y;
    }
    return true;
}

bool QKEditableImageRep::mouseMove(int16_t x, int16_t y) {
    m_current_x = x, m_current_y = y;
    if (hasFlag(kQKEditFlagAction) || hasFlag(kQKEditFlagDragging)) {
        dragStep();
        return true;
    }
    if (hasFlag(kQKEditFlagSelection)) {
        if (currentTool() == kQKImageToolSelect)
            return true;
        // A selection does not outlive its tool: the first move after another tool was chosen
        // drops it. The move is then reported as unused.
        dropSelection();
    }
    return false;
}

bool QKEditableImageRep::mouseUp(uint16_t) {
    uint16_t tool = currentTool();
    if (tool == kQKImageToolBrowse || tool == kQKImageToolHelp || tool == kQKImageToolImage ||
        tool == kQKImageToolPointer)
        return false;
    // Returns before the erase mode is cleared, since a polygon started with button 3 must go on
    // erasing through its later clicks.
    if (hasFlag(kQKEditFlagAction) && m_action_tool == kQKImageToolPolygon)
        return true;
    // The points of a curve are gathered while dragging, so the release completes it.
    if (hasFlag(kQKEditFlagAction) && m_action_tool == kQKImageToolCurve) {
        endAction();
        QKpainterase = false;
        return true;
    }
    if (hasFlag(kQKEditFlagAction) || hasFlag(kQKEditFlagDragging))
        endAction();
    QKpainterase = false;
    return true;
}

bool QKEditableImageRep::doubleDown(uint16_t button) {
    // The double click must come from the button that began the polygon. The erase mode tells
    // which that was, because only button 3 sets it.
    return hasFlag(kQKEditFlagAction) && m_action_tool == kQKImageToolPolygon &&
           button == (QKpainterase ? 3 : 1);
}

bool QKEditableImageRep::doubleUp(uint16_t button) {
    if (!doubleDown(button))
        return false;
    endAction();
    QKpainterase = false;
    return true;
}

void QKEditableImageRep::finishAction() {
    // Ends an action without a mouse event, as when another image is about to be painted. The
    // erase mode is cleared after endAction, whose final drawing still reads it.
    if (hasFlag(kQKEditFlagAction) || hasFlag(kQKEditFlagDragging))
        endAction();
    QKpainterase = false;
}

void QKEditableImageRep::undo() {
    if (hasFlag(kQKEditFlagAction) || m_undo == nullptr)
        return;
    // Same size only: a rotation that resized the bitmap dropped its undo bitmap.
    if (m_undo->width != m_bitmap->width || m_undo->height != m_bitmap->height)
        return;
    // Swapping keeps the painted pixels as the next undo bitmap, so a second undo brings them
    // back.
    std::swap(m_bitmap, m_undo);
    redraw(BitmapRect(m_bitmap));
}

void QKEditableImageRep::freeUndo() {
    QKImageBitmapDestroy(m_undo);
    m_undo = nullptr;
}

bool QKEditableImageRep::appendPoint(int16_t x, int16_t y) {
    // The array exists only during a polygon or curve. When it is full the point is refused and
    // the shape carries on with the vertices it has; the callers then also skip the drawing or
    // saving that belongs to the point.
    if (s_points == nullptr || s_point_count >= kQKPaintPointCapacity - 1)
        return false;
    s_points[s_point_count++] = {x, y};
    return true;
}

void QKEditableImageRep::restoreSaved(const QKRectangle &rect) {
    if (m_saved != nullptr)
        QKImageBitmapCopyRect(m_saved, m_bitmap, rect.x, rect.y, rect.x, rect.y, rect.width, rect.height);
}

// ---------------------------------------------------------------------------------------
// Press, drag and release.

void QKEditableImageRep::press() {
    uint16_t tool = currentTool();
    m_action_tool = tool;
    QKpaintedimage = m_image;
    m_previous_x = m_current_x, m_previous_y = m_current_y;
    // One image at a time holds a selection, so pressing with the select tool elsewhere drops the
    // earlier one first.
    if (tool == kQKImageToolSelect && QKselectionimage != nullptr && QKselectionimage != m_image)
        QKselectionimage->dropSelection();
    m_flags |= kQKEditFlagChanged;
    // The copy has to be taken before the switch below, which already paints. The undo list is
    // emptied and gets one record naming the image, while the pixels wait in m_undo, so only the
    // latest paint action can be undone. Scripted drags leave both alone.
    if (!QKscripteddrag) {
        if (QKundolist != nullptr) {
            QKundolist->freeAll();
            QKUndoRecord record = {};
            record.kind = kQKUndoKindPaint;
            QKundolist->add(m_image, record);
        }
        QKImageBitmap *undo = nullptr;
        if (QKImageBitmapCopy(m_bitmap, undo)) {
            QKImageBitmapDestroy(m_undo);
            m_undo = undo;
        }
    }
    QKRectangle changed = {0, 0, 0, 0};
    switch (tool) {
    case kQKImageToolBrush:
    case kQKImageToolEraser:
    case kQKImageToolSpray:
        QKBitmapDestroy8(m_mask);
        QKImageBitmapDestroy(m_saved);
        m_saved = nullptr;
        // If either buffer cannot be made, the method returns before the action flag is set, so
        // the moves and the release that follow do not look for a stroke.
        if (!QKBitmapCreate8(m_bitmap->width, m_bitmap->height, m_mask))
            return;
        // The stroke paints from the pixels it began on.
        if (!QKImageBitmapCopy(m_bitmap, m_saved)) {
            QKBitmapDestroy8(m_mask);
            return;
        }
        m_flags |= kQKEditFlagAction;
        changed = stamp(tool, false);
        break;
    case kQKImageToolBucket:
        // The fill is complete at the press. No action flag is set, so later moves do nothing and
        // the release just clears the erase mode.
        changed = floodFill();
        break;
    case kQKImageToolLine:
    case kQKImageToolPolygon:
        shapeStart();
        changed = drawLineShape();
        break;
    case kQKImageToolOval:
    case kQKImageToolRectangle:
    case kQKImageToolRegularPolygon:
    case kQKImageToolRoundRect:
        shapeStart();
        changed = drawShape(tool);
        break;
    case kQKImageToolPencil:
        m_flags |= kQKEditFlagAction;
        changed = pencilSegment();
        break;
    case kQKImageToolSelect:
        selectionPress();
        break;
    default:
        break;
    }
    if (tool == kQKImageToolCurve || tool == kQKImageToolPolygon) {
        // Comes after the switch on purpose: shapeStart has by then moved a polygon's start to the
        // grid, so its first vertex is the snapped point, while a curve begins at the pointer
        // itself. Without memory for the points the action still runs, but no vertices are kept.
        FreePoints();
        if (QKMemoryAllocate(sizeof(QKPoint) * kQKPaintPointCapacity, s_points)) {
            s_points[0] = {imageX(m_current_x), imageY(m_current_y)};
            s_point_count = 1;
        }
        m_flags |= kQKEditFlagAction;
    }
    redraw(changed);
}

void QKEditableImageRep::shapeStart() {
    QKPoint p = snapped(QKPoint{m_current_x, m_current_y});
    m_current_x = m_previous_x = p.x;
    m_current_y = m_previous_y = p.y;
    // Starts as one pixel at the press, so the first step does not also restore the area of the
    // previous shape, which may lie elsewhere.
    s_shape = {imageX(p.x), imageY(p.y), 1, 1};
    m_flags |= kQKEditFlagAction;
    if (!QKscripteddrag) {
        QKImageBitmapDestroy(m_saved);
        m_saved = nullptr;
        QKImageBitmapCopy(m_bitmap, m_saved);
    }
}

void QKEditableImageRep::dragStep() {
    QKRectangle changed = {0, 0, 0, 0};
    // Selections have no rubber band or mask and take their own path through selectionDrag.
    if (hasFlag(kQKEditFlagDragging) || (m_action_tool == kQKImageToolSelect && hasFlag(kQKEditFlagAction))) {
        redraw(selectionDrag());
        return;
    }
    switch (m_action_tool) {
    case kQKImageToolBrush:
    case kQKImageToolEraser:
        // Stamps along the whole way from the last position, so a quick movement leaves no gaps.
        // The spray below stamps just at the point reached. Both then advance the previous
        // position; lines and shapes leave it at the press, as it is their fixed corner or centre.
        changed = stamp(m_action_tool, true);
        m_previous_x = m_current_x, m_previous_y = m_current_y;
        break;
    case kQKImageToolSpray:
        changed = stamp(m_action_tool, false);
        m_previous_x = m_current_x, m_previous_y = m_current_y;
        break;
    case kQKImageToolCurve:
        // The segment is drawn only if its point was stored, so what is seen during the drag
        // matches the vertices that endAction draws again as one path.
        if (s_points != nullptr && appendPoint(imageX(m_current_x), imageY(m_current_y))) {
            QKGfxContextRef context = nullptr;
            if (openContext(context)) {
                SetStroke(context);
                float o = StrokeOffset();
                QKGfxContextBeginPath(context);
                QKGfxContextMoveTo(context, {imageX(m_previous_x) + o, imageY(m_previous_y) + o});
                QKGfxContextLineTo(context, {imageX(m_current_x) + o, imageY(m_current_y) + o});
                QKGfxContextStroke(context);
                closeContext(context);
            }
            // Half the line width plus one covers the stroke on both sides of the segment: with a
            // line size of 5 the rectangle grows by 3.
            changed = Grow(Spanning(imageX(m_previous_x), imageY(m_previous_y), imageX(m_current_x),
                                    imageY(m_current_y)),
                           QKlinesize / 2 + 1);
            m_previous_x = m_current_x, m_previous_y = m_current_y;
        }
        break;
    case kQKImageToolPencil:
        changed = pencilSegment();
        m_previous_x = m_current_x, m_previous_y = m_current_y;
        break;
    case kQKImageToolLine:
    case kQKImageToolPolygon:
        changed = drawLineShape();
        break;
    case kQKImageToolOval:
    case kQKImageToolRectangle:
    case kQKImageToolRegularPolygon:
    case kQKImageToolRoundRect:
        changed = drawShape(m_action_tool);
        break;
    default:
        break;
    }
    redraw(changed);
}

void QKEditableImageRep::endAction() {
    bool was_action = hasFlag(kQKEditFlagAction);
    // The flag is cleared at once but its old value is kept, as the rest depends on whether an
    // action was running. The tool is the one of the press, so an action ends properly even if
    // another tool has been chosen since.
    m_flags &= ~kQKEditFlagAction;
    uint16_t tool = m_action_tool;
    if (hasFlag(kQKEditFlagDragging) || tool == kQKImageToolSelect) {
        selectionRelease();
        return;
    }
    if (!was_action)
        return;
    QKRectangle changed = {0, 0, 0, 0};
    if (IsStampTool(tool)) {
        // The stroke is already in the bitmap, so only its working buffers are given up and
        // nothing needs redrawing.
        QKBitmapDestroy8(m_mask);
        QKImageBitmapDestroy(m_saved);
        m_saved = nullptr;
    } else if (tool == kQKImageToolLine) {
        if (!QKpainterase)
            changed = drawLineShape();
    } else if (IsShapeTool(tool)) {
        changed = drawShape(tool);
    } else if (tool == kQKImageToolPolygon || tool == kQKImageToolCurve) {
        if (tool == kQKImageToolPolygon) {
            // The rubber band's last edge goes: the outline is drawn from the vertices.
            if (m_saved != nullptr)
                QKImageBitmapCopyRect(m_saved, m_bitmap, 0, 0, 0, 0, int32_t(m_bitmap->width),
                                      int32_t(m_bitmap->height));
            QKImageBitmapDestroy(m_saved);
            m_saved = nullptr;
            if (QKdisplay != nullptr)
                QKdisplay->ungrabPointer();
        }
        strokeAndFillPoints();
        FreePoints();
        // The vertices may lie anywhere and the rubber band's last edge was taken away, so the
        // whole bitmap is redrawn.
        changed = BitmapRect(m_bitmap);
    }
    // Only after the final drawing above, which still restores from the saved copy.
    if (tool == kQKImageToolLine || IsShapeTool(tool)) {
        QKImageBitmapDestroy(m_saved);
        m_saved = nullptr;
    }
    redraw(changed);
}

void QKEditableImageRep::strokeAndFillPoints() {
    if (s_points == nullptr || s_point_count == 0)
        return;
    QKGfxContextRef context = nullptr;
    if (!openContext(context))
        return;
    float o = StrokeOffset();
    auto path = [&]() {
        QKGfxContextBeginPath(context);
        QKGfxContextMoveTo(context, {s_points[0].x + o, s_points[0].y + o});
        for (uint32_t i = 1; i < s_point_count; i++)
            QKGfxContextLineTo(context, {s_points[i].x + o, s_points[i].y + o});
    };
    // Two points enclose no area. The fill comes before the stroke so that the outline lies on
    // top, and the save and restore keep the fill's settings away from SetStroke.
    if (QKfilled && s_point_count > 2) {
        QKGfxContextSave(context);
        FillPaint fill(context);
        path();
        QKGfxContextCloseSubpath(context);
        QKGfxContextFill(context);
        QKGfxContextRestore(context);
    }
    SetStroke(context);
    path();
    // An unfilled shape stays open, so a freehand curve does not gain a straight edge back to its
    // start.
    if (QKfilled && s_point_count > 2)
        QKGfxContextCloseSubpath(context);
    QKGfxContextStroke(context);
    closeContext(context);
}

// ---------------------------------------------------------------------------------------
// Shapes.

QKRectangle QKEditableImageRep::constrainShape(bool angle_snap) {
    // Works out the shape in card coordinates, puts back the pixels under the old and the new one,
    // and leaves the adjusted end points in the members for the caller to draw from. Nothing may
    // be drawn before this call, as the restore would wipe it.
    QKPoint end = snapped(QKPoint{m_current_x, m_current_y});
    int32_t sx = m_previous_x, sy = m_previous_y;
    int32_t ex = end.x, ey = end.y;
    if (ShiftDown()) {
        int32_t dx = ex - sx, dy = ey - sy;
        if (angle_snap) {
            double step = 360.0 / std::max<uint16_t>(QKslices, 1);
            double angle = std::atan2(double(dy), double(dx)) * 180.0 / std::numbers::pi;
            // Rounds the angle to the nearest step and keeps the length. With 8 slices a step is
            // 45 degrees: a drag of 10 across and 3 down is at about 16.7 degrees, goes to 0, and
            // with its length of 10.4 truncated ends 10 pixels across and none down.
            double snapped_angle = std::floor((angle + step / 2) / step) * step * std::numbers::pi / 180.0;
            double distance = std::sqrt(double(dx) * dx + double(dy) * dy);
            ex = sx + int32_t(std::trunc(std::cos(snapped_angle) * distance));
            ey = sy + int32_t(std::trunc(std::sin(snapped_angle) * distance));
        } else {
            // Makes a square from the shorter side and keeps the direction of the drag: -30 across
            // and 12 down becomes -12 and 12.
            int32_t side = std::min(std::abs(dx), std::abs(dy));
            ex = sx + (dx < 0 ? -side : side);
            ey = sy + (dy < 0 ? -side : side);
        }
    }
    // The start is reflected through the press: a press at 100 and an end at 130 move it to 70, so
    // the shape spans 70 to 130. This follows the Shift adjustment, so the mirrored half is
    // constrained as well.
    if (QKcentered)
        sx = 2 * sx - ex, sy = 2 * sy - ey;
    QKRectangle shape = Spanning(sx - m_position.x, sy - m_position.y, ex - m_position.x, ey - m_position.y);
    // Both shapes are needed: the old one must be wiped and the new one drawn on clean pixels.
    // s_shape is replaced only after this, or the old area would be lost and its rubber band left
    // behind.
    QKRectangle changed = Union(shape, s_shape);
    changed = Grow(changed, (QKlinesize >> 1) + 1);
    changed.width = Size16(changed.width + 1), changed.height = Size16(changed.height + 1);
    restoreSaved(changed);
    s_shape = shape;
    m_current_x = Clamp16(ex), m_current_y = Clamp16(ey);
    m_previous_x = Clamp16(sx), m_previous_y = Clamp16(sy);
    return changed;
}

QKRectangle QKEditableImageRep::drawLineShape() {
    int16_t keep_x = m_previous_x, keep_y = m_previous_y;
    // Later edges of a polygon start at the last vertex and not at the press. Vertices are in
    // bitmap coordinates, so the position is added to match the members.
    if (m_action_tool == kQKImageToolPolygon && s_point_count > 0) {
        m_previous_x = Clamp16(s_points[s_point_count - 1].x + m_position.x);
        m_previous_y = Clamp16(s_points[s_point_count - 1].y + m_position.y);
    }
    // Only the line tool snaps to the slices under Shift. A polygon edge gets the square rule
    // instead, which makes it a 45-degree diagonal.
    QKRectangle changed = constrainShape(m_action_tool == kQKImageToolLine);
    QKGfxContextRef context = nullptr;
    if (openContext(context)) {
        SetStroke(context);
        float o = StrokeOffset();
        QKGfxContextBeginPath(context);
        QKGfxContextMoveTo(context, {imageX(m_previous_x) + o, imageY(m_previous_y) + o});
        QKGfxContextLineTo(context, {imageX(m_current_x) + o, imageY(m_current_y) + o});
        QKGfxContextStroke(context);
        closeContext(context);
    }
    // The start point stays the press's: centring mirrors it anew at every step.
    m_previous_x = keep_x, m_previous_y = keep_y;
    return changed;
}

QKRectangle QKEditableImageRep::drawRegularPolygon() {
    // The press is the centre and the pointer gives the first vertex, so constrainShape and its
    // mirroring are not used.
    int32_t sx = imageX(m_previous_x), sy = imageY(m_previous_y);
    int32_t dx = imageX(m_current_x) - sx, dy = imageY(m_current_y) - sy;
    double radius = std::sqrt(double(dx) * dx + double(dy) * dy);
    double angle = std::atan2(double(dy), double(dx));
    if (ShiftDown()) {
        double step = 2 * std::numbers::pi / std::max<uint16_t>(QKslices, 1);
        angle = std::floor((angle + step / 2) / step) * step;
    }
    // The upper limit is the size of the array below and has to change with it; fewer than 3 sides
    // would enclose nothing.
    uint32_t sides = std::clamp<uint32_t>(QKpolysides, 3, 64);
    QKGfxPoint points[64];
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (uint32_t k = 0; k < sides; k++) {
        int32_t x, y;
        // Without Shift the first vertex takes the pointer's position directly, as going through
        // sine and cosine and truncating could put it a pixel off. With Shift the angle has been
        // snapped, so this vertex has to be computed too.
        if (k == 0 && !ShiftDown()) {
            x = sx + dx, y = sy + dy;
        } else {
            // Spreads the vertices evenly round the circle: 4 sides, radius 10 and angle 0 give
            // offsets (10, 0), (0, 10), (-10, 0) and (0, -10).
            double a = angle + 2 * std::numbers::pi * k / sides;
            x = sx + int32_t(std::trunc(std::cos(a) * radius));
            y = sy + int32_t(std::trunc(std::sin(a) * radius));
        }
        points[k] = {float(x) + StrokeOffset(), float(y) + StrokeOffset()};
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    }
    QKRectangle shape = Spanning(left, top, right, bottom);
    QKRectangle changed = Grow(Union(shape, s_shape), (QKlinesize >> 1) + 1);
    changed.width = Size16(changed.width + 1), changed.height = Size16(changed.height + 1);
    restoreSaved(changed);
    s_shape = shape;
    QKGfxContextRef context = nullptr;
    if (openContext(context)) {
        if (QKfilled) {
            QKGfxContextSave(context);
            FillPaint fill(context);
            QKGfxContextBeginPath(context);
            QKGfxContextAddPolygon(context, points, sides);
            QKGfxContextFill(context);
            QKGfxContextRestore(context);
        }
        if (QKlinesize != 0) {
            SetStroke(context);
            QKGfxContextBeginPath(context);
            QKGfxContextAddPolygon(context, points, sides);
            QKGfxContextStroke(context);
        }
        closeContext(context);
    }
    return changed;
}

QKRectangle QKEditableImageRep::drawShape(uint16_t tool) {
    if (tool == kQKImageToolRegularPolygon)
        return drawRegularPolygon();
    // Centring moves the start point inside constrainShape. It is put back so that the next step
    // mirrors around the press and not around an already mirrored corner.
    int16_t keep_x = m_previous_x, keep_y = m_previous_y;
    QKRectangle changed = constrainShape(false);
    m_previous_x = keep_x, m_previous_y = keep_y;
    QKGfxContextRef context = nullptr;
    if (!openContext(context))
        return changed;
    // Inside the rectangle's pixels: the outline runs through the centres of its edge pixels.
    float o = StrokeOffset();
    // constrainShape has just set s_shape. A shape at x 5 with width 10 and a one-pixel line runs
    // from 5.5 to 14.5, so its outline fills pixels 5 to 14 and stays within the shape.
    QKGfxRectangle r = {float(s_shape.x) + o, float(s_shape.y) + o, float(s_shape.width) - 2 * o,
                        float(s_shape.height) - 2 * o};
    auto path = [&]() {
        QKGfxContextBeginPath(context);
        if (tool == kQKImageToolRectangle) {
            QKGfxContextAddRectangle(context, r);
        } else if (tool == kQKImageToolRoundRect) {
            QKGfxContextAddRoundedRectangle(context, r, QKroundradius, QKroundradius);
        } else {
            QKGfxPoint centre = {r.x + r.width / 2, r.y + r.height / 2};
            QKGfxSize size = {r.width, r.height};
            // A nonzero multiple of 360 is drawn as an ellipse, since a sector would add lines to
            // the centre. Otherwise the angles are subtracted from 360, which reverses their
            // direction: start 30 and arc 90 become the sector from 240 to 330.
            if (QKarcangle != 0 && QKarcangle % 360 == 0)
                QKGfxContextAddEllipse(context, centre, size);
            else
                QKGfxContextAddSector(context, centre, size, 0, float(360 - int32_t(QKstartangle) - int32_t(QKarcangle)),
                                      float(360 - int32_t(QKstartangle)));
        }
    };
    if (QKfilled) {
        QKGfxContextSave(context);
        FillPaint fill(context);
        path();
        QKGfxContextFill(context);
        QKGfxContextRestore(context);
    }
    if (QKlinesize != 0) {
        SetStroke(context);
        path();
        QKGfxContextStroke(context);
    }
    closeContext(context);
    return changed;
}

QKRectangle QKEditableImageRep::pencilSegment() {
    int32_t x1 = imageX(m_previous_x), y1 = imageY(m_previous_y), x2 = imageX(m_current_x), y2 = imageY(m_current_y);
    QKGfxContextRef context = nullptr;
    if (openContext(context)) {
        // The pencil does not go through SetStroke, so the line size, the dashes and Alt have no
        // effect on it: its line is one pixel wide, through pixel centres.
        if (QKpainterase) {
            QKGfxContextSetBlendMode(context, kBlendClear);
            QKGfxContextSetStrokeRGBAColor(context, 0, 0, 0, 0);
        } else {
            QKGfxContextSetStrokeRGBAColor(context, QKpencolor.red / 65535.0f, QKpencolor.green / 65535.0f,
                                           QKpencolor.blue / 65535.0f, 1.0f);
        }
        QKGfxContextSetStrokeWidth(context, 1);
        QKGfxContextSetStrokeCapStyle(context, kQKGfxCapStyleSquare);
        QKGfxContextBeginPath(context);
        QKGfxContextMoveTo(context, {x1 + 0.5f, y1 + 0.5f});
        QKGfxContextLineTo(context, {x2 + 0.5f, y2 + 0.5f});
        QKGfxContextStroke(context);
        closeContext(context);
    }
    return Spanning(x1, y1, x2, y2);
}

// ---------------------------------------------------------------------------------------
// Stamps and the flood fill.

QKRectangle QKEditableImageRep::stamp(uint16_t tool, bool line) {
    const QKPaintToolImage &shape =
        tool == kQKImageToolEraser ? QKeraserimage : tool == kQKImageToolSpray ? QKsprayimage : QKbrushimage;
    // The mask and the base are the bitmap's size; a bitmap resized under the stroke (a
    // rotation) takes no more stamps from it.
    if (shape.image == nullptr || m_mask.pixels == nullptr || m_saved == nullptr || m_mask.width != m_bitmap->width ||
        m_mask.height != m_bitmap->height || m_saved->width != m_bitmap->width || m_saved->height != m_bitmap->height)
        return {0, 0, 0, 0};
    QKGfxRaster tool_raster;
    if (!QKGfxImageGetRaster(shape.image, tool_raster))
        return {0, 0, 0, 0};
    int32_t tw = int32_t(tool_raster.width), th = int32_t(tool_raster.height);
    auto put = [&](int32_t px, int32_t py) {
        // Places the tool image so that its hot spot falls by the pointer. Parts beyond the bitmap
        // are skipped pixel by pixel, so a stamp may hang over any edge.
        int32_t ox = px + 1 - shape.hot_x, oy = py + 1 - shape.hot_y;
        for (int32_t y = 0; y < th; y++) {
            int32_t my = oy + y;
            if (my < 0 || my >= int32_t(m_mask.height))
                continue;
            uint8_t *mrow = static_cast<uint8_t *>(m_mask.pixels) + size_t(my) * m_mask.stride;
            const uint8_t *trow = static_cast<const uint8_t *>(tool_raster.pixels) + size_t(y) * tool_raster.stride;
            for (int32_t x = 0; x < tw; x++) {
                int32_t mx = ox + x;
                if (mx < 0 || mx >= int32_t(m_mask.width))
                    continue;
                // The coverage comes from wherever the format keeps it: the byte itself in an
                // alpha raster, full strength in an opaque one, else the top byte of the 32-bit
                // pixel.
                uint32_t alpha = tool_raster.format == kQKGfxRasterFormatAlpha ? trow[x]
                                 : tool_raster.format == kQKGfxRasterFormatOpaque
                                     ? 255
                                     : reinterpret_cast<const uint32_t *>(trow)[x] >> 24;
                mrow[mx] = uint8_t(std::max<uint32_t>(mrow[mx], alpha));
            }
        }
    };
    int32_t x1 = imageX(m_previous_x), y1 = imageY(m_previous_y), x2 = imageX(m_current_x), y2 = imageY(m_current_y);
    // Inverted limits, so that the first stamp sets all four. They bound the stamp positions; the
    // size of the tool image is added below.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    auto visit = [&](int32_t x, int32_t y) {
        put(x, y);
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
    };
    if (!line) {
        visit(x2, y2);
    } else {
        QKPaintStampWalk(x1, y1, x2, y2, visit);
    }
    // Covers the first to the last stamp with one spare pixel at the left and top. A single stamp
    // at 20 with hot spot 4 and width 8 fills 17 to 24, and the rectangle covers 16 to 24.
    QKRectangle changed = {Clamp16(left - shape.hot_x), Clamp16(top - shape.hot_y), Size16(right - left + 1 + tw),
                           Size16(bottom - top + 1 + th)};
    changed = QKRectangleIntersect(changed, BitmapRect(m_bitmap));
    ApplyMask(m_bitmap, m_saved, m_mask, changed, tool == kQKImageToolEraser || QKpainterase);
    return changed;
}

QKRectangle QKEditableImageRep::floodFill() {
    int32_t x = imageX(m_current_x), y = imageY(m_current_y);
    // QKPaintFloodFillMask reads the start pixel without checking it, so a press outside the
    // bitmap has to stop here.
    if (x < 0 || y < 0 || uint32_t(x) >= m_bitmap->width || uint32_t(y) >= m_bitmap->height)
        return {0, 0, 0, 0};
    QKBitmapDestroy8(m_mask);
    if (!QKBitmapCreate8(m_bitmap->width, m_bitmap->height, m_mask))
        return {0, 0, 0, 0};
    bool filled = QKPaintFloodFillMask(m_bitmap, uint32_t(x), uint32_t(y), m_mask);
    // A fill that ran out of memory has marked just part of its area, so its mask is thrown away
    // and the picture stays as it was.
    if (filled)
        ApplyMask(m_bitmap, m_bitmap, m_mask, BitmapRect(m_bitmap), QKpainterase);
    QKBitmapDestroy8(m_mask);
    return filled ? BitmapRect(m_bitmap) : QKRectangle{0, 0, 0, 0};
}

namespace {

struct Span {
    // Both ends belong to the run, so a single pixel has left equal to right.
    int32_t row, left, right, direction;
};

// The pending spans: a growable stack. Growth failing is the only thing that stops a fill
// early, and then the fill answers false so that nothing is painted.
struct SpanList {
    Span *spans = nullptr;
    uint32_t count = 0, capacity = 0;
    bool failed = false;
    ~SpanList() { QKMemoryDeallocate(spans); }
    bool push(const Span &span) {
        if (count == capacity) {
            // Doubling is done in 64 bits, so the limit below sees the true size and not one that
            // has wrapped.
            uint64_t grown = capacity == 0 ? kQKFloodFillInitialSpans : uint64_t(capacity) * 2;
            Span *bigger = nullptr;
            if (grown > UINT32_MAX / sizeof(Span) || !QKMemoryAllocate(size_t(grown * sizeof(Span)), bigger)) {
                failed = true;
                return false;
            }
            if (count != 0)
                std::memcpy(bigger, spans, count * sizeof(Span));
            // The old array is freed only once its spans are in the new one. If growing fails, it
            // is still in place for the destructor to free.
            QKMemoryDeallocate(spans);
            spans = bigger;
            capacity = uint32_t(grown);
        }
        spans[count++] = span;
        return true;
    }
};

} // namespace

// The start must lie inside the bitmap, and the mask must have the bitmap's size and begin as
// zeros, because a nonzero byte counts as already visited.
bool QKPaintFloodFillMask(const QKImageBitmap *bitmap, uint32_t x, uint32_t y, QKGfxRaster &x_mask) {
    const int32_t width = int32_t(bitmap->width), height = int32_t(bitmap->height);
    auto pixel = [&](int32_t px, int32_t py) {
        return reinterpret_cast<const uint32_t *>(reinterpret_cast<const uint8_t *>(bitmap->pixels) +
                                                  size_t(py) * bitmap->stride)[px];
    };
    auto mask = [&](int32_t px, int32_t py) -> uint8_t & {
        return static_cast<uint8_t *>(x_mask.pixels)[size_t(py) * x_mask.stride + size_t(px)];
    };
    // The comparison is on the whole 32-bit pixel, alpha included, with no tolerance: a colour
    // that differs by one step is a border.
    const uint32_t seed = pixel(int32_t(x), int32_t(y));
    auto open = [&](int32_t px, int32_t py) { return pixel(px, py) == seed && mask(px, py) == 0; };
    SpanList list;
    // Marks the run through (px, py) and queues the rows on both sides of it; a run is marked
    // when found, so it is never queued twice.
    auto take = [&](int32_t px, int32_t py) {
        int32_t left = px, right = px;
        while (left > 0 && open(left - 1, py))
            left--;
        while (right + 1 < width && open(right + 1, py))
            right++;
        std::memset(&mask(left, py), 255, size_t(right - left + 1));
        list.push({py, left, right, 0});
    };
    take(int32_t(x), int32_t(y));
    while (list.count > 0 && !list.failed) {
        // Taken out as a copy, because take may push over this slot or move the array while the
        // run is still in use.
        Span span = list.spans[--list.count];
        for (int32_t direction = -1; direction <= 1 && !list.failed; direction += 2) {
            int32_t row = span.row + direction;
            if (row < 0 || row >= height)
                continue;
            // Looks just at the pixels straight above or below the run, so the fill does not slip
            // through diagonal gaps. One run can meet several: for 2 to 9 next to open runs 0 to 4
            // and 7 to 12, pixel 2 takes the first whole, 3 and 4 are then marked and skipped, and
            // 7 takes the second.
            for (int32_t px = span.left; px <= span.right && !list.failed; px++)
                if (open(px, row))
                    take(px, row);
        }
    }
    return !list.failed;
}
