// The magnified view: a palette stack named "Magnify" whose magnifier control shows part of
// the image being painted, zoom pixels of the view to each pixel of the card, and hands the
// mouse back to the image. One view is open at a time; its area is kept in the image's own
// coordinates (relative to its top left), so that it moves with the image.
//
// On the image the view's area is outlined by a marching frame of eight one-pixel rings in
// two colours, the stripes moved by the dash phase that each "internal2" step advances.
#include "images/image.h"

#include "images/image_editable.h"

#include "foundation/foundation.h"
#include "graphics/drawing_context.h"
#include "graphics/gfx/context.h"
#include "graphics/graphics_context.h"
#include "objects/object_events.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "runtime/event_queue.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <algorithm>

// The image whose view is open, null when there is none. It pairs with the kQKImageStateMagnify
// bit: openMagnifiedView sets both, and closeMagnifiedView clears the pointer if it still names
// the closing image.
QKImage *QKmagnifiedimage = nullptr;
// Can be null while an image still has its magnify bit, so the code here tests it before use;
// drawMagnified takes a null as the sign to end the view.
QKControl *QKmagnifier = nullptr;
// The size counts image pixels, not view pixels: 32 wide at a zoom of 8 fills 256 pixels of the
// view.
QKRectangle QKmagnifiedarea = {0, 0, 0, 0};
// Read through Zoom(), which turns 0 into 1, because the value is used as a divisor.
uint16_t QKmagnifyzoom = 8;
// Where the pointer was at the last drag step that moved the frame, in the coordinates mouseMove
// receives. dragMagnifyFrame measures the next movement from here.
int16_t QKmagnifydragx = 0, QKmagnifydragy = 0;
// Runs from 0 to 7 and wraps. The stripe pattern repeats after 4 phases, so the wrap causes no
// jump.
uint8_t QKdashphase = 0;

namespace {

// The view's width and height on its first open, in image pixels.
constexpr int32_t kMagnifyInitialSide = 32;
// The frame drawn around the area, and the band around it that a press drags it by.
constexpr int16_t kMagnifyFrameWidth = 8;

// Coordinates are computed in 32 bits and saturate here instead of wrapping: 40000 becomes 32767,
// not a negative position.
int16_t Clamp16(int32_t v) {
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}
// A negative size becomes 0 and one above 65535 becomes 65535, so an over-shrunk rectangle ends up
// empty, not huge.
uint16_t Size16(int64_t v) {
    return uint16_t(std::clamp<int64_t>(v, 0, UINT16_MAX));
}

uint16_t Zoom() {
    return QKmagnifyzoom != 0 ? QKmagnifyzoom : 1;
}

// Integer division rounding toward minus infinity.
int32_t FloorDiv(int32_t a, int32_t b) {
    // Plain division truncates toward zero, which would put -1 and 1 in the same cell. Here -1 / 8
    // gives -((1 + 7) / 8) = -1, and -8 / 8 also gives -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Returns null when there is no starting stack, the name can't be made or no such stack is found;
// openMagnifiedView then leaves everything as it was. The name is needed just for the lookup and
// is released before returning.
QKStack *FindMagnifyStack(QKStack *from) {
    if (from == nullptr)
        return nullptr;
    QKNameRef name = nullptr;
    if (!QKNameCreateWithNativeChars("Magnify", 7, name))
        return nullptr;
    QKStack *stack = from->findStackByNameOrFile(name);
    QKValueRelease(name);
    return stack;
}

// The part of the image that lies within its card, relative to the image.
QKRectangle VisiblePart(QKImage &image) {
    // With an image at x -50, 200 wide, on a card that starts at 0, the intersection starts at 0
    // and is 150 wide; taking off the image's x gives 50, so the first 50 columns are out of
    // reach. Without a current card the whole image counts as visible.
    const QKRectangle &rect = image.getRect();
    QKRectangle visible = rect;
    QKStack *stack = image.getStack();
    if (stack != nullptr && stack->getCurrentCard() != nullptr)
        visible = QKRectangleIntersect(rect, stack->getCurrentCard()->getRect());
    visible.x = Clamp16(int32_t(visible.x) - rect.x);
    visible.y = Clamp16(int32_t(visible.y) - rect.y);
    return visible;
}

// Moves the area, its size kept, inside the bounds (to their near edge when it is larger).
QKRectangle KeepInside(QKRectangle area, const QKRectangle &bounds) {
    // The far edge is applied first and the near edge last, so the near edge wins when both can't
    // hold. In bounds 0 to 100, an area 32 wide at x 90 moves to 68.
    int32_t x = std::min<int32_t>(area.x, int32_t(bounds.x) + bounds.width - area.width);
    int32_t y = std::min<int32_t>(area.y, int32_t(bounds.y) + bounds.height - area.height);
    area.x = Clamp16(std::max<int32_t>(x, bounds.x));
    area.y = Clamp16(std::max<int32_t>(y, bounds.y));
    return area;
}

// The magnified area on the card.
QKRectangle AreaOnCard(const QKImage &image) {
    const QKRectangle &rect = image.getRect();
    return {Clamp16(int32_t(rect.x) + QKmagnifiedarea.x), Clamp16(int32_t(rect.y) + QKmagnifiedarea.y),
            QKmagnifiedarea.width, QKmagnifiedarea.height};
}

// Grows by the same amount on all four sides, so the size gains twice that: (10, 10, 32, 32) grown
// by 8 is (2, 2, 48, 48).
QKRectangle Grown(const QKRectangle &r, int32_t by) {
    return {Clamp16(int32_t(r.x) - by), Clamp16(int32_t(r.y) - by), Size16(int64_t(r.width) + 2 * by),
            Size16(int64_t(r.height) + 2 * by)};
}

// The rectangle is in view coordinates, already zoomed; null redraws the whole control.
void RedrawMagnifier(const QKRectangle *rect) {
    if (QKmagnifier == nullptr)
        return;
    if (rect == nullptr)
        QKmagnifier->layerRedrawAll();
    else
        QKmagnifier->layerRedrawRect(*rect);
}

// The tools under which the view stays open: not the object tools nor help.
bool ToolKeepsMagnify(uint32_t tool) {
    switch (tool) {
    case kQKImageToolButton:
    case kQKImageToolField:
    case kQKImageToolGraphic:
    case kQKImageToolHelp:
    case kQKImageToolScrollbar:
    case kQKImageToolPlayer:
    case 23: // the widget tool
        return false;
    default:
        return true;
    }
}

// An image without a stack counts as under the browse tool, which ToolKeepsMagnify accepts, so
// magnifyStep doesn't close the view for lack of a stack.
uint32_t CurrentTool(QKImage &image) {
    QKStack *stack = image.getStack();
    return stack != nullptr ? stack->getTool(&image) : kQKImageToolBrowse;
}

} // namespace

// Decides whether a press in the view converts the image to its editable form, and whether double
// clicks on the image are offered to that form first.
bool QKImage::isPaintTool(uint16_t tool) {
    switch (tool) {
    case kQKImageToolBrush:
    case kQKImageToolBucket:
    case kQKImageToolCurve:
    case kQKImageToolEraser:
    case kQKImageToolPencil:
    case kQKImageToolPolygon:
    case kQKImageToolSelect:
    case kQKImageToolSpray:
        return true;
    default:
        return false;
    }
}

// The point is relative to the image and becomes the middle of the area as far as the edges allow.
// The call does nothing if the palette stack can't be found.
void QKImage::openMagnifiedView(int16_t x, int16_t y) {
    QKStack *palette = FindMagnifyStack(getStack());
    if (palette == nullptr)
        return;
    // The previous image loses its magnify bit, so its next magnifyStep returns without asking for
    // another. Its redraw removes the frame still showing on it.
    if (QKmagnifiedimage != nullptr && QKmagnifiedimage != this) {
        QKmagnifiedimage->setState(false, kQKImageStateMagnify);
        QKmagnifiedimage->layerRedrawAll();
    }
    QKmagnifiedimage = this;
    setState(true, kQKImageStateMagnify);

    const QKRectangle &rect = getRect();
    int64_t zoom = Zoom();
    // The palette may grow until it shows the whole image at this zoom, and no further.
    palette->maxWidth = Size16(zoom * rect.width);
    palette->maxHeight = Size16(zoom * rect.height);
    QKRectangle window = palette->getRect();
    // An image smaller than 32 pixels on a side gets a smaller window. For a 200 by 20 image at a
    // zoom of 8 the window is 256 by 160.
    window.width = Size16(zoom * std::min<int32_t>(rect.width, kMagnifyInitialSide));
    window.height = Size16(zoom * std::min<int32_t>(rect.height, kMagnifyInitialSide));
    palette->setRect(window);

    QKRectangle area;
    // Derived from the window after clamping, so that area and view agree. Continuing the 200 by
    // 20 image, the area is 32 by 20, and a press at (100, 10) places it at (84, 0).
    area.width = uint16_t(window.width / zoom);
    area.height = uint16_t(window.height / zoom);
    area.x = Clamp16(int32_t(x) - area.width / 2);
    area.y = Clamp16(int32_t(y) - area.height / 2);
    QKmagnifiedarea = KeepInside(area, VisiblePart(*this));
    layerRedrawAll();

    QKStack *own = getStack();
    palette->openInMode(own != nullptr ? own->getRect() : window, 4, nullptr, 0);
    // Asks for the first step of the marching frame; from then on magnifyStep asks for the next
    // one itself.
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_internal2, QKmovespeed);
}

// Pass false when the palette should be left alone, as drawMagnified does when the magnifier is
// gone. The image's bits and the global pointer are cleared before the palette closes, so the
// image no longer counts as magnified by then.
void QKImage::closeMagnifiedView(bool close_stack) {
    setState(false, kQKImageStateMagnify | kQKImageStateMagnifyDrag);
    if (getOpenCount() != 0)
        layerRedrawAll();
    // Another image may have taken over the view meanwhile; its pointer must stay.
    if (QKmagnifiedimage == this)
        QKmagnifiedimage = nullptr;
    if (close_stack) {
        QKStack *palette = FindMagnifyStack(getStack());
        if (palette != nullptr && palette->getOpenCount() != 0)
            palette->close();
    }
}

// Ring n lies n pixels outside the area, so the frame never covers the magnified pixels
// themselves. The line attributes are put back afterwards, while the foreground is left black.
void QKImage::drawMagnifyFrame(QKDrawingContext &context) {
    QKRectangle base = Grown(AreaOnCard(*this), 1);
    uint16_t width, style, cap, join;
    context.getLineAttributes(width, style, cap, join);
    context.setLineAttributes(1, kQKLineSolid, cap, join);
    QKColor first = context.getBlack(), second = context.getWhite();
    for (int32_t n = kMagnifyFrameWidth; n >= 1; n--) {
        // Bit 1 changes every second ring, giving stripes two pixels wide. At phase 0, rings 1 and
        // 2 take the second colour, 3 and 4 the first. Raising the phase by one shifts the pattern
        // one ring inward.
        context.setForeground(((n + QKdashphase - 1) & 2) != 0 ? first : second);
        context.drawRect(Grown(base, n - 1), true);
    }
    context.setLineAttributes(width, style, cap, join);
    context.setForeground(context.getBlack());
}

// Works from the current QKmagnifiedarea, so a caller that moves the area has to call this both
// before and after the change.
void QKImage::redrawMagnifyFrame(int16_t margin) {
    layerRedrawRect(Grown(AreaOnCard(*this), margin));
}

// Each step asks for the next, so returning early is what stops the animation. This is also where
// a change to an object tool or to help is noticed and closes the view.
void QKImage::magnifyStep() {
    if (!getStateBits(kQKImageStateMagnify))
        return;
    if (!ToolKeepsMagnify(CurrentTool(*this))) {
        closeMagnifiedView(true);
        return;
    }
    QKdashphase = uint8_t((QKdashphase + 1) & 7);
    redrawMagnifyFrame(kMagnifyFrameWidth);
    if (QKdisplay != nullptr)
        QKdisplay->delayMessage(this, QKN_internal2, QKmovespeed);
}

void QKImage::drawMagnified(QKDrawingContext &context, const QKRectangle &dirty) {
    if (QKmagnifier == nullptr) {
        closeMagnifiedView(false);
        return;
    }
    QKStack *stack = getStack();
    QKRectangle area = AreaOnCard(*this);
    uint32_t zoom = Zoom();
    uint64_t strip_width = uint64_t(area.width) * zoom;
    // The strip width and its vertical positions are passed on as 16-bit values, hence the limit.
    // At a zoom of 8 an area of 4095 pixels still draws (32760), while one of 4096 (32768) draws
    // nothing.
    if (stack == nullptr || area.width == 0 || area.height == 0 || strip_width > 32767 || zoom > 32767)
        return;

    // The card as it is composited under the area: everything on it shows in the view.
    QKImageBitmap *card = nullptr;
    if (!QKImageBitmapCreate(area.width, area.height, card))
        return;
    QKImageBitmapClear(card);
    QKGfxContextRef gfx = nullptr;
    if (!QKGfxContextCreateWithPixels(card->width, card->height, card->stride, card->pixels, true, gfx)) {
        QKImageBitmapDestroy(card);
        return;
    }
    // The stack draws in card coordinates, so the area's top left is shifted to the bitmap's first
    // pixel.
    QKGfxContextTranslate(gfx, -float(area.x), -float(area.y));
    QKGfxContextClipToRect(gfx, {float(area.x), float(area.y), float(area.width), float(area.height)});
    {
        // The inner block ends the wrapper's life before the context it was built on is released.
        QKGraphicsContext wrapper(gfx);
        stack->draw(wrapper, area);
    }
    QKGfxContextRelease(gfx);

    // Strips of zoom rows: each source row widened pixel by pixel, then repeated down.
    uint32_t *strip = nullptr;
    uint32_t strip_stride = uint32_t(strip_width) * 4;
    if (!QKMemoryAllocate(size_t(strip_stride) * zoom, strip)) {
        QKImageBitmapDestroy(card);
        return;
    }
    int32_t bottom = int32_t(dirty.y) + dirty.height;
    // The dirty top is rounded down to a whole source row, since a strip can't be started halfway.
    // At a zoom of 8, a dirty span from 20 to 30 starts at 16 and draws the strips at 16 and 24,
    // for rows 2 and 3.
    int32_t top = std::max(FloorDiv(dirty.y, int32_t(zoom)), 0) * int32_t(zoom);
    for (int32_t strip_top = top; strip_top < bottom; strip_top += int32_t(zoom)) {
        uint32_t row = uint32_t(strip_top) / zoom;
        if (row >= area.height || strip_top > INT16_MAX)
            break;
        // The stride is in bytes and the pixels are 32-bit, hence the division by 4.
        const uint32_t *in = card->pixels + size_t(row) * (card->stride / 4);
        uint32_t *out = strip;
        for (uint32_t i = 0; i < area.width; i++)
            out = std::fill_n(out, zoom, in[i]);
        for (uint32_t k = 1; k < zoom; k++)
            std::copy_n(strip, strip_width, strip + size_t(k) * strip_width);
        QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, uint32_t(strip_width), zoom, strip_stride, strip};
        QKGfxImageRef image = nullptr;
        // The image uses the strip's memory directly. It is released at the end of each turn,
        // before the next row overwrites the strip and before the strip is freed.
        if (!QKGfxImageCreateWithRasterNoCopy(raster, image))
            break;
        QKImageDescriptor descriptor = {};
        descriptor.image = image;
        context.drawImage(descriptor, 0, 0, uint16_t(strip_width), uint16_t(zoom), 0, int16_t(strip_top));
        QKGfxImageRelease(image);
    }
    QKMemoryDeallocate(strip);
    QKImageBitmapDestroy(card);
}

// Takes a rectangle in card coordinates and redraws the matching part of the view, or nothing
// where it misses the area.
void QKImage::redrawMagnified(const QKRectangle &rect) {
    if (QKmagnifier == nullptr)
        return;
    const QKRectangle &own = getRect();
    int32_t x = int32_t(rect.x) - own.x - QKmagnifiedarea.x, y = int32_t(rect.y) - own.y - QKmagnifiedarea.y;
    // The far edges are worked out before x and y are raised to 0, so what is cut off on the left
    // isn't added on the right. With x -4 and width 20, right is 16; x then becomes 0 and 16
    // columns are redrawn, not 20.
    int32_t right = std::min<int32_t>(x + rect.width, QKmagnifiedarea.width);
    int32_t bottom = std::min<int32_t>(y + rect.height, QKmagnifiedarea.height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (right <= x || bottom <= y)
        return;
    int64_t zoom = Zoom();
    QKRectangle view = {Clamp16(int32_t(std::min<int64_t>(x * zoom, INT16_MAX))),
                        Clamp16(int32_t(std::min<int64_t>(y * zoom, INT16_MAX))), Size16((right - x) * zoom),
                        Size16((bottom - y) * zoom)};
    RedrawMagnifier(&view);
}

// ---------------------------------------------------------------------------------------
// The mouse in the view: view coordinates become image points through the zoom.

bool QKImage::magnifyMouseMove(int16_t x, int16_t y) {
    const QKRectangle &rect = getRect();
    int32_t zoom = Zoom();
    // With the image at (100, 50), the area at (84, 0) and a zoom of 8, view point (20, 9) is cell
    // (2, 1), which is card point (186, 51). Rounding down keeps points left of or above the view
    // out of cell 0.
    setLastMouse(Clamp16(FloorDiv(x, zoom) + rect.x + QKmagnifiedarea.x),
                 Clamp16(FloorDiv(y, zoom) + rect.y + QKmagnifiedarea.y));
    if (QKEditableImageRep *rep = getEditableRep())
        rep->mouseMove(getLastMouseX(), getLastMouseY());
    return true;
}

// Uses the point stored by magnifyMouseMove, as no coordinates come with the press. The dropper
// and control key cases return before the pressed bit is set, so they don't block the next press.
bool QKImage::magnifyMouseDown(uint16_t button) {
    if (getStateBits(kQKImageStatePressed))
        return true;
    uint32_t tool = CurrentTool(*this);
    const QKRectangle &rect = getRect();
    if (tool == kQKImageToolDropper) {
        QKStack *palette = QKmagnifier != nullptr ? QKmagnifier->getStack() : nullptr;
        uint32_t window_id = 0;
        if (palette != nullptr) {
            QKExecutionContext scratch;
            palette->getWindowIdProperty(scratch, window_id);
        }
        int32_t zoom = Zoom();
        // Goes back from the card point to the view, landing on the top left of the magnified
        // cell: card x 186 in the example above gives 8 * 2 = 16.
        int32_t vx = zoom * (int32_t(getLastMouseX()) - rect.x - QKmagnifiedarea.x);
        int32_t vy = zoom * (int32_t(getLastMouseY()) - rect.y - QKmagnifiedarea.y);
        if (QKdisplay != nullptr)
            QKdisplay->pickColorAt(window_id, Clamp16(vx), Clamp16(vy), nullptr);
        QKStack *stack = getStack();
        if (stack != nullptr && stack->getCurrentCard() != nullptr)
            stack->getCurrentCard()->message(QKN_colorChanged, nullptr, false, true, false);
        return true;
    }
    if ((QKmodifierstate & kQKModifierControl) != 0) {
        closeMagnifiedView(true);
        return false;
    }
    setState(true, kQKImageStatePressed);
    if (isPaintTool(uint16_t(tool)) && convertToEditable())
        return getEditableRep()->mouseDown(button);
    if ((button == 1 || button == 3) && tool == kQKImageToolPolygon && QKmagnifier != nullptr && QKdisplay != nullptr) {
        QKStack *palette = QKmagnifier->getStack();
        QKWindowRef window = palette != nullptr ? palette->getOpenWindow() : nullptr;
        if (window != nullptr)
            QKdisplay->grabPointer(window);
    }
    return button != 2;
}

// The bit is cleared first, whatever the tool, because magnifyMouseDown ignores presses while it
// is set.
bool QKImage::magnifyMouseUp(uint16_t button) {
    setState(false, kQKImageStatePressed);
    if (QKEditableImageRep *rep = getEditableRep())
        rep->mouseUp(button);
    return true;
}

bool QKImage::magnifyDoubleDown(uint16_t button) {
    QKEditableImageRep *rep = getEditableRep();
    return rep != nullptr && rep->doubleDown(button);
}

bool QKImage::magnifyDoubleUp(uint16_t button) {
    QKEditableImageRep *rep = getEditableRep();
    return rep != nullptr && rep->doubleUp(button);
}

// ---------------------------------------------------------------------------------------
// Dragging the magnified frame on the image.

bool QKImage::magnifyFrameHit(int16_t x, int16_t y) const {
    if (!getStateBits(kQKImageStateMagnify))
        return false;
    QKRectangle area = AreaOnCard(*this);
    return !QKRectangleContainsPoint(area, x, y) && QKRectangleContainsPoint(Grown(area, kMagnifyFrameWidth), x, y);
}

void QKImage::startMagnifyDrag(int16_t x, int16_t y) {
    QKmagnifydragx = x;
    QKmagnifydragy = y;
    // The frame's area snapped outward to multiples of 8, so that no stripe is left behind.
    QKRectangle frame = Grown(AreaOnCard(*this), kMagnifyFrameWidth);
    // Negating before and after FloorDiv rounds up instead of down. A frame from 178 to 226
    // becomes 176 to 232.
    int32_t left = FloorDiv(frame.x, 8) * 8, top = FloorDiv(frame.y, 8) * 8;
    int32_t right = -FloorDiv(-(int32_t(frame.x) + frame.width), 8) * 8;
    int32_t bottom = -FloorDiv(-(int32_t(frame.y) + frame.height), 8) * 8;
    layerRedrawRect({Clamp16(left), Clamp16(top), Size16(right - left), Size16(bottom - top)});
    setState(true, kQKImageStateMagnify | kQKImageStateMagnifyDrag);
    RedrawMagnifier(nullptr);
}

void QKImage::dragMagnifyFrame(int16_t x, int16_t y) {
    QKRectangle moved = QKmagnifiedarea;
    moved.x = Clamp16(int32_t(moved.x) + x - QKmagnifydragx);
    moved.y = Clamp16(int32_t(moved.y) + y - QKmagnifydragy);
    // Compared after the limits are applied, so pushing against an edge costs no redraw and leaves
    // the drag point alone.
    moved = KeepInside(moved, VisiblePart(*this));
    if (moved.x == QKmagnifiedarea.x && moved.y == QKmagnifiedarea.y)
        return;
    redrawMagnifyFrame(kMagnifyFrameWidth);
    // The pointer keeps its place on the frame even where the frame stopped at an edge.
    QKmagnifydragx = Clamp16(int32_t(QKmagnifydragx) + moved.x - QKmagnifiedarea.x);
    // Needs the old area, so it comes before the assignment below. If the area can go from 60 only
    // to 68 while the pointer goes from 100 to 120, the drag point becomes 108, and the frame
    // moves back once the pointer is left of 108.
    QKmagnifydragy = Clamp16(int32_t(QKmagnifydragy) + moved.y - QKmagnifiedarea.y);
    QKmagnifiedarea = moved;
    redrawMagnifyFrame(kMagnifyFrameWidth);
    RedrawMagnifier(nullptr);
}

// The magnify bit stays set, so the view remains open after the drag.
void QKImage::endMagnifyDrag() {
    setState(false, kQKImageStateMagnifyDrag);
}
