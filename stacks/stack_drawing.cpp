// Stack drawing (see stack.h): the transforms between card coordinates, the window and the
// device, how changed card areas enter the view's update region, the stack's draw, the
// window's paint path and the picture a visual effect starts from.
//
// Card coordinates are 16-bit; the scroll transform moves them up by vScroll into stack
// coordinates, the view's transform takes them to the window (view units), the scale
// factor to device pixels. Every redraw request only adds to the update region; the window
// update draws.
#include "stacks/stack.h"

#include "controls/player.h"
#include "graphics/drawing_context.h"
#include "graphics/graphics_context.h"
#include "graphics/inks.h"
#include "graphics/tile_cache.h"
#include "graphics/gfx/image.h"
#include "stacks/stack_surface.h"
#include "stacks/stack_window_provider.h"

#include <algorithm>
#include <cmath>

namespace {

// A transform with zero determinant, such as a scale of 0, has no inverse; the identity stands in,
// so callers get their point or rectangle back unmapped instead of dividing by zero.
QKGfxAffineTransform Inverse(const QKGfxAffineTransform &t) {
    if (t.a * t.d - t.b * t.c == 0.0f)
        return QKGfxAffineTransformMakeIdentity();
    return QKGfxAffineTransformInvert(t);
}

QKPoint MapPoint(const QKGfxAffineTransform &t, QKPoint point) {
    QKGfxPoint p = QKGfxPointApplyAffineTransform(QKGfxPoint{float(point.x), float(point.y)}, t);
    return QKPoint{QKStackFloatToCoordinate(p.x), QKStackFloatToCoordinate(p.y)};
}

// Takes 32-bit values so that callers can add scroll offsets before narrowing. Position and size
// are clamped separately: a negative size becomes 0, a width of 70000 becomes 65535.
QKRectangle Clamp16(int32_t x, int32_t y, int32_t width, int32_t height) {
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); };
    return QKRectangle{int16_t(clamp(x, -32768, 32767)), int16_t(clamp(y, -32768, 32767)),
                       uint16_t(clamp(width, 0, 65535)), uint16_t(clamp(height, 0, 65535))};
}

} // namespace

// The integer bounds of the mapped rectangle; a mirroring transform covers the pixels on
// the other side of its axis. Bounds beyond 16 bits are clamped to them.
QKRectangle QKStackTransformBounds(const QKGfxAffineTransform &t, QKRectangle rect) {
    QKGfxRectangle r = QKGfxRectangleApplyAffineTransform(
        QKGfxRectangle{float(rect.x), float(rect.y), float(rect.width), float(rect.height)}, t);
    // A mirrored axis arrives with a negative size. The origin must move before the sign flips: x
    // -10 with width -20 becomes x -30 with width 20.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    QKGfxIntegerRectangle b = QKGfxRectangleGetIntegerBounds(r);
    return Clamp16(b.x, b.y, b.width, b.height);
}

// ---------------------------------------------------------------------------------------
// Transforms and conversions.

QKGfxAffineTransform QKStack::getScrollTransform() const {
    return QKGfxAffineTransformMakeTranslation(0, float(-m_vscroll));
}

// The second argument of the concat applies first, so scrolling happens before the view's scaling.
// With m_vscroll 100 and a view scale of 2, card y 150 goes to 50, then to 100; the other order
// would give 200.
QKGfxAffineTransform QKStack::getViewTransform() const {
    return QKGfxAffineTransformConcat(m_view.transform, getScrollTransform());
}

QKGfxAffineTransform QKStack::getDeviceTransform() const {
    float scale = m_view.device_scale;
    return QKGfxAffineTransformConcat(QKGfxAffineTransformMakeScale(scale, scale), getViewTransform());
}

// Ends in screen coordinates through getViewToScreenTransform(), unlike getDeviceTransform(),
// which applies only the device scale to the view.
QKGfxAffineTransform QKStack::getStackToDeviceTransform() const {
    return QKGfxAffineTransformConcat(getViewToScreenTransform(), getViewTransform());
}

// The stack point here is in card coordinates, since the view transform includes the scroll.
QKPoint QKStack::stackToWindowPoint(QKPoint point) const {
    return MapPoint(getViewTransform(), point);
}

// Undoes the scroll as well: with an identity view transform and m_vscroll 100, window y 50 gives
// 150.
QKPoint QKStack::windowToStackPoint(QKPoint point) const {
    return MapPoint(Inverse(getViewTransform()), point);
}

QKPoint QKStack::stackToScreenPoint(QKPoint point) const {
    return MapPoint(getStackToDeviceTransform(), point);
}

QKPoint QKStack::deviceToStackPoint(QKPoint point) const {
    return MapPoint(Inverse(getStackToDeviceTransform()), point);
}

QKRectangle QKStack::stackToDeviceRect(QKRectangle rect) const {
    return QKStackTransformBounds(getStackToDeviceTransform(), rect);
}

QKRectangle QKStack::deviceToStackRect(QKRectangle rect) const {
    return QKStackTransformBounds(Inverse(getStackToDeviceTransform()), rect);
}

// The card is taller than the stack by the scroll amount, so that its lower edge still meets the
// stack's after moving up: height 300 with m_vscroll 100 gives 400. The sum is made in 32 bits and
// clamped afterwards.
QKRectangle QKStack::getCardRect() const {
    return Clamp16(0, 0, getRect().width, int32_t(getRect().height) + m_vscroll);
}

// The size depends on both the stack's rectangle and m_vscroll, so a change to either calls for
// another fit.
void QKStack::fitCurrentCard() {
    if (m_current_card == nullptr)
        return;
    QKRectangle r = getCardRect();
    m_current_card->setSize(r.width, r.height);
}

// The visible rectangle is kept in scrolled stack coordinates; adding m_vscroll brings it back to
// card coordinates, the reverse of the step in dirtyRect().
QKRectangle QKStack::getVisibleCardRect() const {
    const QKRectangle &v = m_view.visible_rect;
    return Clamp16(v.x, int32_t(v.y) + m_vscroll, v.width, v.height);
}

// The absolute values keep a mirrored axis, whose factor is negative, from losing to a smaller
// positive one: factors -2 and 1 give 2.
float QKStack::getMaxScale() const {
    QKGfxAffineTransform t = getDeviceTransform();
    return std::max(std::fabs(t.a), std::fabs(t.d));
}

// Only a resizable stack is capped, and only from above; the position stays as given.
QKRectangle QKStack::constrainSize(const QKRectangle &rect) const {
    if (!getFlag(kQKStackFlagResizable))
        return rect;
    QKRectangle r = rect;
    r.width = std::min(r.width, maxWidth);
    r.height = std::min(r.height, maxHeight);
    return r;
}

// ---------------------------------------------------------------------------------------
// Redraw requests.

// The hot path of every redraw: the clipping is done in 32 bits, once.
bool QKStack::dirtyRect(const QKRectangle &rect) {
    // False means only that the stack is not open. A hidden stack, a missing card or a rectangle
    // clipped away all return true with nothing added to the update region.
    if (getOpenCount() == 0)
        return false;
    if (!getFlag(kQKObjectFlagVisible) || m_current_card == nullptr)
        return true;
    const QKRectangle &v = m_view.visible_rect;
    // From here on the rectangle is in scrolled coordinates. With m_vscroll 100, a rectangle at y
    // 150 of height 40 spans 50 to 90; if the visible part starts at y 60, 30 rows remain.
    int32_t top = int32_t(rect.y) - m_vscroll;
    int32_t x0 = std::max<int32_t>(rect.x, v.x), y0 = std::max<int32_t>(top, v.y);
    int32_t x1 = std::min<int32_t>(int32_t(rect.x) + rect.width, int32_t(v.x) + v.width);
    int32_t y1 = std::min<int32_t>(top + rect.height, int32_t(v.y) + v.height);
    // A window shape narrows the area further to its own width and height, with its origin at 0,
    // 0. The 64-bit comparison keeps a large shape size from turning negative.
    if (hasMaskShape()) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = int32_t(std::min<int64_t>(x1, m_window_shape->width));
        y1 = int32_t(std::min<int64_t>(y1, m_window_shape->height));
    }
    // Edges that meet or cross leave nothing to draw; this also keeps the sizes passed on below
    // positive.
    if (x1 <= x0 || y1 <= y0)
        return true;
    dirtyViewRect(QKStackTransformBounds(m_view.transform, Clamp16(x0, y0, x1 - x0, y1 - y0)));
    return true;
}

void QKStack::dirtyRects(const QKRectangle &first, const QKRectangle &second) {
    dirtyRect(first);
    dirtyRect(second);
}

void QKStack::dirtyAll() {
    if (getOpenCount() == 0 || !getFlag(kQKObjectFlagVisible) || m_current_card == nullptr)
        return;
    // The cache is flushed and the layers are reset before the redraw request, so the next draw
    // cannot reuse old content.
    flushTileCache();
    // Every control the card shows draws its layer anew.
    if (QKObjectRef *first = m_current_card->getObjects()) {
        // The object references form a ring, so the loop ends on meeting the first one again; a
        // test at the top would stop before the first control. References that yield no control
        // are skipped.
        QKObjectRef *ref = first;
        do {
            if (QKControl *control = ref->getObject()) {
                control->setLayerId(0);
                control->setLayerChanged();
            }
            ref = ref->nextRef();
        } while (ref != first);
    }
    // dirtyRect() takes card coordinates and cuts the whole card down to its visible part.
    dirtyRect(m_current_card->getRect());
}

// In view units, as dirtyRect() passes them on. This is one box around the whole region, so it can
// cover areas between separate changes that are not dirty themselves.
QKRectangle QKStack::getDirtyRect() const {
    QKGfxIntegerRectangle b = QKGfxRegionGetBounds(m_view.update_region);
    return Clamp16(b.x, b.y, b.width, b.height);
}

// ---------------------------------------------------------------------------------------
// Drawing.

void QKStack::draw(QKDrawingContext &context, const QKRectangle &dirty) {
    // Ink and opacity are set afresh so that values left in the context by earlier drawing do not
    // carry over.
    context.setInk(kQKInkSrcCopy);
    context.setOpacity(255);
    QKRectangle area = dirty;
    if (showsMenuScrollArrows())
        drawMenuScrollArrows(&context, area);
    if (m_current_card != nullptr)
        m_current_card->draw(context, area);
}

// The rectangle arrives in scrolled stack coordinates, while draw() wants card coordinates. The
// context takes the scroll and the rectangle its inverse: with m_vscroll 100, y 20 becomes 120.
void QKStack::renderCard(QKGfxContextRef context, const QKRectangle &rect) {
    QKGfxContextConcatTransform(context, getScrollTransform());
    QKRectangle card_rect = QKStackTransformBounds(Inverse(getScrollTransform()), rect);
    QKGraphicsContext wrapper(context);
    draw(wrapper, card_rect);
}

void QKStack::updateWindow(QKStackSurface &surface, QKGfxRegionRef region) {
    // The player is told before the region is checked, so an update with an empty region still
    // counts.
    QKPlayerStackUpdated(this);
    if (region == nullptr || QKGfxRegionIsEmpty(region))
        return;
    // A valid tile cache supplies the pixels itself, and the card is not drawn here; otherwise the
    // card is drawn straight into the surface.
    if (m_view.tile_cache != nullptr && m_view.tile_cache->isValid()) {
        QKStackSurfacePixels pixels(surface);
        m_view.tile_cache->composite(&pixels, region);
        return;
    }
    QKGfxIntegerRectangle bounds = QKGfxRegionGetBounds(region);
    QKGfxContextRef context = nullptr;
    QKGfxRaster raster = {};
    // A failed lock leaves nothing to unlock; past this point the unlock below must be reached.
    if (!surface.lockGraphics(bounds, context, raster))
        return;
    // The region is in device pixels and renderView() takes view units. At scale 2, bounds of 10,
    // 20, 300 by 200 become 5, 10, 150 by 100, and the context scales the drawing back up. A scale
    // of zero or less counts as 1, which avoids the division by zero.
    float scale = m_view.device_scale > 0 ? m_view.device_scale : 1.0f;
    QKRectangle view_rect = QKStackTransformBounds(QKGfxAffineTransformMakeScale(1.0f / scale, 1.0f / scale),
                                                   Clamp16(bounds.x, bounds.y, bounds.width, bounds.height));
    QKGfxContextScale(context, scale, scale);
    renderView(context, view_rect);
    surface.unlockGraphics(bounds, context, raster);
}

void QKStack::updateWindow() {
    applyPendingViewChanges();
}

// ---------------------------------------------------------------------------------------
// The effect snapshot.

void QKStack::releaseEffectSnapshot() {
    QKGfxImageRelease(m_view.effect_snapshot);
    // Cleared so that a later release or takeSnapshotFrom() does not meet the released image
    // again.
    m_view.effect_snapshot = nullptr;
}

namespace {

// Premultiplied pixels outside the mask fade with its coverage (device pixels from the
// area's origin).
void ApplyShapeMask(uint8_t *pixels, uint32_t stride, const QKRectangle &area, const QKStackWindowShape &shape) {
    for (int32_t row = 0; row < area.height; row++) {
        uint8_t *p = pixels + size_t(row) * stride;
        int32_t y = area.y + row;
        for (int32_t column = 0; column < area.width; column++, p += 4) {
            int32_t x = area.x + column;
            // Pixels beyond the mask's edges keep coverage 0 and become fully transparent.
            uint32_t coverage = 0;
            if (x >= 0 && y >= 0 && uint32_t(x) < shape.width && uint32_t(y) < shape.height)
                coverage = shape.mask[size_t(y) * shape.stride + uint32_t(x)];
            // All four bytes scale alike, which keeps the colour premultiplied by its alpha.
            // Adding 127 rounds to nearest: 200 at coverage 128 gives 100, and coverage 255 leaves
            // the byte unchanged.
            for (int k = 0; k < 4; k++)
                p[k] = uint8_t((p[k] * coverage + 127) / 255);
        }
    }
}

} // namespace

void QKStack::snapshotForEffect(const QKRectangle &rect) {
    // The old picture goes first, so every early return below leaves no snapshot rather than a
    // stale one.
    releaseEffectSnapshot();
    if (getOpenCount() == 0 || m_window == nullptr || !getFlag(kQKObjectFlagVisible) || m_current_card == nullptr)
        return;
    QKRectangle card = m_current_card->getRect();
    // In card coordinates, the part above m_vscroll is scrolled out of sight and left out: a card
    // 700 high with m_vscroll 100 gives y 100, height 600, which is then cut to the requested
    // rectangle.
    QKRectangle area = QKRectangleIntersect(
        Clamp16(card.x, m_vscroll, card.width, int32_t(card.height) - m_vscroll), rect);
    if (m_view.tile_cache != nullptr) {
        if (isEffectivelyFullscreen() && m_view.window_change_pending)
            renderTileCacheFrame();
        QKGfxImage *image = nullptr;
        if (snapshotTileCache(area, image)) {
            m_view.effect_snapshot = image;
            return;
        }
        // A compositor without snapshots (the software one) leaves the picture to the
        // direct path below, so that the effect still has its start.
    }
    float scale = m_view.device_scale;
    QKRectangle view_pixels = {0, 0, QKStackFloatToSize(m_view.view_rect.width * scale),
                               QKStackFloatToSize(m_view.view_rect.height * scale)};
    // Cutting to the view's pixels bounds the buffer allocated below.
    QKRectangle device = QKRectangleIntersect(QKStackTransformBounds(getDeviceTransform(), area), view_pixels);
    if (device.width == 0 || device.height == 0)
        return;
    // Four bytes per pixel: an area of 300 by 200 has a stride of 1200 and takes 240000 bytes. The
    // product is made in size_t, as large areas can exceed 32 bits.
    uint32_t stride = uint32_t(device.width) * 4;
    void *pixels = nullptr;
    if (!QKMemoryAllocate(size_t(stride) * device.height, pixels))
        return;
    // Zero is transparent in premultiplied pixels, so whatever the card does not paint stays
    // see-through.
    std::fill_n(static_cast<uint8_t *>(pixels), size_t(stride) * device.height, uint8_t(0));
    QKGfxContextRef context = nullptr;
    if (QKGfxContextCreateWithPixels(device.width, device.height, stride, pixels, true, context)) {
        // Set before the device transform so that it applies last: card coordinates become device
        // pixels, then shift to the buffer's origin. With device.x 40, a point at device x 50
        // lands in column 10.
        QKGfxContextTranslate(context, float(-device.x), float(-device.y));
        QKGfxContextConcatTransform(context, getDeviceTransform());
        {
            // The inner scope ends the wrapper before the pixels are masked and the context it
            // draws through is released.
            QKGraphicsContext wrapper(context);
            draw(wrapper, area);
        }
        // The mask works on finished pixels, so it must follow the drawing.
        if (hasMaskShape() && m_window_shape->mask != nullptr && m_window_shape->width != 0 &&
            m_window_shape->height != 0)
            ApplyShapeMask(static_cast<uint8_t *>(pixels), stride, device, *m_window_shape);
        QKGfxContextRelease(context);
        QKGfxRaster raster = {kQKGfxRasterFormatPremultiplied, device.width, device.height, stride, pixels};
        QKGfxImage *image = nullptr;
        if (QKGfxImageCreateWithRaster(raster, image))
            m_view.effect_snapshot = image;
    }
    // Reached whether or not the context or the image could be made; on failure the snapshot
    // simply stays null.
    QKMemoryDeallocate(pixels);
}

void QKStack::takeSnapshotFrom(QKStack *other) {
    // Taking from itself would release the very picture to be kept.
    if (other == nullptr || other == this)
        return;
    releaseEffectSnapshot();
    // Ownership moves: the other stack's pointer is cleared so that only this one releases the
    // image. If the other had none, this stack ends with none too.
    m_view.effect_snapshot = other->m_view.effect_snapshot;
    other->m_view.effect_snapshot = nullptr;
}
