// The layers of controls: which tile-cache layer shows a control (scenery composited in
// order, or a sprite moved over it), and how a change turns into tile invalidations and
// dirty areas of the stack window. Inside groups the area is clipped by each group up to
// the card-level control; a scrolling group keeps its children in its own sprite, so the
// walk stops there.
#include "objects/control.h"

#include "controls/graphic.h"

#include "graphics/drawing_context.h"
#include "graphics/graphics_context.h"
#include "graphics/tile_cache.h"
#include "runtime/globals.h"
#include "stacks/group.h"
#include "stacks/stack.h"
#include "util/geometry.h"

namespace {

constexpr uint32_t kInkBlendSrcOver = 29;
constexpr uint32_t kGroupScrollbarFlags = kQKGroupFlagHScrollbar | kQKGroupFlagVScrollbar;

bool SameRect(const QKRectangle &a, const QKRectangle &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Null-tolerant, so callers can test a parent in one step: AsGroup(getParent()) is null both with
// no parent and with a parent that is not a group. The code below takes that as the sign of a
// card-level control, the one whose own layer id is used.
QKGroup *AsGroup(QKObject *object) {
    return object != nullptr && object->getType() == kQKObjectTypeGroup ? static_cast<QKGroup *>(object) : nullptr;
}

// A rectangle relative to an origin.
QKRectangle Relative(QKRectangle rect, const QKRectangle &origin) {
    return QKRectangleOffset(rect, int16_t(-origin.x), int16_t(-origin.y));
}

// Uses the full device transform, translation included, so the result is a place in the window.
// Scenery is addressed this way; sprite tiles go through SpriteDeviceRect instead.
QKRectangle DeviceRect(QKStack *stack, const QKRectangle &rect) {
    return QKStackTransformBounds(stack->getDeviceTransform(), rect);
}

QKGfxIntegerRectangle Wide(const QKRectangle &r) {
    return {r.x, r.y, r.width, r.height};
}

// The linear part only: sprite rectangles are relative to the sprite's own origin.
QKRectangle SpriteDeviceRect(QKStack *stack, const QKRectangle &rect) {
    QKGfxAffineTransform t = stack->getDeviceTransform();
    t.tx = t.ty = 0;
    return QKStackTransformBounds(t, rect);
}

// A drop shadow or an outer glow grows the area a control draws.
QKRectangle GrowByEffects(QKControl *control, const QKRectangle &rect) {
    return QKBitmapEffectsComputeBounds(control->getBitmapEffects(), rect);
}

// Broader than the test in ComputeOpaque: an effect of any kind counts here, even one that stays
// inside the control's bounds.
bool HasEffects(QKControl *control) {
    const QKBitmapEffects *effects = control->getBitmapEffects();
    return effects != nullptr && (effects->flags & kQKBitmapEffectsKindMask) != 0;
}

bool FocusBorderHidden(QKControl *control) {
    return (control->getExtraFlags() & kQKExtraFlagHideFocusBorder) != 0;
}

// Opaque: only groups and fields can be, and never with a drop shadow or outer glow.
bool ComputeOpaque(QKControl *control) {
    // The opaque flag is only a claim. Effects that reach outside the bounds cancel it, and so do
    // the borders, scrollbars, shadow and shown name tested below.
    if (!QKBitmapEffectsStayInside(control->getBitmapEffects()) || !control->getFlag(kQKObjectFlagOpaque))
        return false;
    switch (control->getType()) {
    case kQKObjectTypeGroup:
        return !control->getFlag(kQKObjectFlagShowBorder | kGroupScrollbarFlags | kQKGroupFlagShowName);
    case kQKObjectTypeField:
        return !control->getFlag(kQKObjectFlagShowBorder | kQKObjectFlagShadow | kGroupScrollbarFlags) &&
               FocusBorderHidden(control);
    default:
        return false;
    }
}

// Unadorned: nothing drawn around the content. Buttons and images answer false until
// their classes exist (their menu mode, icon and representation are theirs).
bool ComputeUnadorned(QKControl *control) {
    // A selected control counts as adorned, so selecting a scrolling group moves it to the dynamic
    // mode at the next updateLayerMode that sees the change flag.
    if (HasEffects(control) || control->getStateBits(kQKObjectStateSelected))
        return false;
    switch (control->getType()) {
    case kQKObjectTypeGroup: {
        // An opaque group passes only if this presence bit is set and neither unbounded scroll
        // flag is on. A group without the opaque flag skips this test and depends on the border,
        // scrollbar and name flags alone.
        bool own_back = (control->getPresenceBits() & (1u << 1)) != 0;
        if (control->getFlag(kQKObjectFlagOpaque) &&
            (!own_back || control->getFlag(kQKGroupFlagUnboundedHScroll | kQKGroupFlagUnboundedVScroll)))
            return false;
        return !control->getFlag(kQKObjectFlagShowBorder | kGroupScrollbarFlags | kQKGroupFlagShowName);
    }
    case kQKObjectTypeField:
        return !control->getFlag(kQKObjectFlagShowBorder | kQKObjectFlagShadow | kGroupScrollbarFlags) &&
               FocusBorderHidden(control);
    default:
        return false;
    }
}

// The tiles of a card-level control's layer under a card rectangle; false when it has no
// layer yet.
bool Invalidate(QKControl *top, QKTileCache *cache, QKStack *stack, const QKRectangle &rect) {
    // Id 0 means no layer has been allotted, so there are no tiles to mark. The false result lets
    // callers stop before they touch the window.
    uint32_t id = top->getLayerId();
    if (id == 0)
        return false;
    // The two kinds of layer use different coordinates. A sprite's area is first made relative to
    // its content origin: card x 120 with content at x 100 gives 20, or 40 on a display scaled by
    // 2. Scenery keeps its card position and takes the whole transform.
    if (top->isLayerSprite())
        cache->updateSprite(id, Wide(SpriteDeviceRect(stack, Relative(rect, top->layerContentRect()))));
    else
        cache->updateScenery(id, Wide(DeviceRect(stack, rect)));
    return true;
}

} // namespace

void QKControl::setLayerMode(uint32_t mode) {
    // Bits 0 to 2 hold the requested mode, bits 3 to 5 the effective mode that updateLayerMode
    // works out. Changing the request leaves the effective bits as they were until that
    // recalculation, which the flag below asks for.
    m_layer_mode = (m_layer_mode & ~7u) | (mode & 7);
    m_layer_flags |= 1;
}

// Forgets the layer id and everything derived from it but keeps the requested mode in the low
// bits, so updateLayerMode can derive the same choice again. The tile cache is not told here.
void QKControl::layerReset() {
    m_layer_mode &= ~(7u << 3);
    m_layer_attrs &= uint8_t(~kLayerAttrMask);
    m_layer_id = 0;
    m_layer_flags |= 1;
}

uint32_t QKControl::updateLayerMode(bool commit) {
    if (!isLayerChanged())
        return getEffectiveLayerMode();
    // Without a layer, the earlier effective mode and attributes describe nothing, so they are
    // dropped first. This happens even when commit is false.
    if (m_layer_id == 0) {
        m_layer_mode &= ~(7u << 3);
        m_layer_attrs &= uint8_t(~kLayerAttrMask);
    }
    bool opaque = ComputeOpaque(this);
    bool unadorned = ComputeUnadorned(this);
    bool group = getType() == kQKObjectTypeGroup;
    uint32_t mode;
    switch (getLayerMode()) {
    case kLayerStatic:
        // Scenery is kept for just these two inks; with any other ink the control becomes a
        // dynamic sprite.
        mode = getInk() == kQKInkSrcCopy || getInk() == kInkBlendSrcOver ? kLayerStatic : kLayerDynamic;
        break;
    case kLayerDynamic:
        mode = kLayerDynamic;
        break;
    case kLayerScrolling:
        // A group that is adorned, or a control that is not a group, cannot scroll its content
        // inside a sprite. It falls back to dynamic, which is still a sprite but is drawn as a
        // whole.
        mode = group && unadorned ? kLayerScrolling : kLayerDynamic;
        break;
    case kLayerContainer:
        // The fallback here is static, so a refused container stays scenery.
        mode = group && unadorned && !opaque ? kLayerContainer : kLayerStatic;
        break;
    default:
        // An unknown request returns the current effective mode without clearing the change flag,
        // so the next call works it out again.
        return getEffectiveLayerMode();
    }
    bool sprite = mode == kLayerDynamic || mode == kLayerScrolling;
    bool unadorned_sprite =
        sprite && unadorned && (getType() == kQKObjectTypeImage || getType() == kQKObjectTypeButton);
    // With commit false the caller learns the mode that would result, while the change flag stays
    // set. A commit stores mode and attributes together, so isLayerSprite and its relatives cannot
    // disagree with the mode; attribute bits outside kLayerAttrMask survive.
    if (commit) {
        m_layer_mode = (m_layer_mode & ~(7u << 3)) | (mode << 3);
        m_layer_flags &= uint8_t(~1u);
        uint8_t attrs = m_layer_attrs & uint8_t(~kLayerAttrMask);
        if (opaque)
            attrs |= kLayerAttrOpaque;
        if (unadorned_sprite)
            attrs |= kLayerAttrUnadornedSprite;
        if (unadorned)
            attrs |= kLayerAttrUnadorned;
        if (sprite)
            attrs |= kLayerAttrSprite;
        m_layer_attrs = attrs;
    }
    return mode;
}

bool QKControl::layerVisible() const {
    return isVisibleThroughGroups() || QKshowinvisibles;
}

// For a scrolling group this is the full content, including parts scrolled out of view, because
// the sprite holds them too. An opaque group adds its own rectangle, so content 50 high in a group
// 200 high still yields a sprite that covers the group.
QKRectangle QKControl::layerContentRect() {
    QKGroup *group = AsGroup(this);
    if (group == nullptr || !isLayerScrolling())
        return getEffectiveRect(true);
    QKRectangle content = group->getContentRect();
    return getFlag(kQKObjectFlagOpaque) ? QKRectangleUnion(content, getRect()) : content;
}

void QKControl::layerRedrawAll() {
    if (getOpenCount() == 0)
        return;
    bool visible = layerVisible();
    // Scenery that cannot be seen needs no work. A hidden sprite still has its tiles marked, so
    // they are not stale when it is shown again; passing visible as false keeps the window
    // untouched. The other entry points below use the same test.
    if (!visible && !isLayerSprite())
        return;
    if (isLayerScrolling())
        layerScrollingRedraw(layerContentRect(), visible);
    else
        layerDirtyRect(getEffectiveRect(true), visible);
}

void QKControl::layerRedrawRect(const QKRectangle &rect) {
    if (getOpenCount() == 0)
        return;
    bool visible = layerVisible();
    if (!visible && !isLayerSprite())
        return;
    // A scrolling group needs no growth for effects, since updateLayerMode grants that mode only
    // to groups without any.
    if (isLayerScrolling())
        layerScrollingRedraw(rect, visible);
    else
        layerDirtyRect(GrowByEffects(this, rect), visible);
}

void QKControl::layerRedrawBorder(uint16_t old_width) {
    if (getOpenCount() == 0)
        return;
    bool visible = layerVisible();
    if (!visible && !isLayerSprite())
        return;
    // The width has already changed, so the old area is rebuilt by growing the rectangle by the
    // old width. The change is forced because the border must be redrawn even when the outer
    // bounds come out equal.
    QKRectangle old = GrowByEffects(this, QKRectangleInset(getRect(), int16_t(-int16_t(old_width))));
    layerChanged(old, true, visible);
}

void QKControl::layerSetRect(const QKRectangle &rect, bool size_changed) {
    bool visible = layerVisible();
    if (getOpenCount() == 0 || (!visible && !isLayerSprite())) {
        setRect(rect);
        return;
    }
    // The old area and the size comparison must both be taken before setRect replaces the
    // rectangle. A move without a size change leaves force false, so a sprite's tiles are reused;
    // a scrolling group's own size does not matter here, as its tiles follow the content.
    QKRectangle old = getEffectiveRect(true);
    const QKRectangle &current = getRect();
    bool force = size_changed ||
                 (!isLayerScrolling() && (current.width != rect.width || current.height != rect.height));
    setRect(rect);
    layerChanged(old, force, visible);
}

void QKControl::layerChangeRect(const QKRectangle &old_rect, bool force) {
    if (getOpenCount() == 0)
        return;
    bool visible = layerVisible();
    if (!visible && !isLayerSprite())
        return;
    QKRectangle now = getRect();
    // The caller has already set the new rectangle. The old one is put back briefly so
    // getEffectiveRect can measure the old visible area, then the new one is restored. The
    // qualified QKObject::setRect avoids any override in a derived class, and now must be a copy,
    // or it would be overwritten.
    QKObject::setRect(old_rect);
    QKRectangle old_visible = getEffectiveRect(true);
    QKObject::setRect(now);
    if (!isLayerScrolling() && (now.width != old_rect.width || now.height != old_rect.height))
        force = true;
    layerChanged(old_visible, force, visible);
}

void QKControl::layerVisibleRectChanged(const QKRectangle &old_visible) {
    if (getOpenCount() == 0)
        return;
    bool visible = layerVisible();
    if (!visible && !isLayerSprite())
        return;
    layerChanged(old_visible, true, visible);
}

void QKControl::layerVisibilityChanged(const QKRectangle &old_rect) {
    if (getOpenCount() == 0)
        return;
    QKObject *parent = getParent();
    // Inside a hidden group, a change to this control alters nothing on screen.
    if (parent != nullptr && parent->getType() == kQKObjectTypeGroup && !parent->isVisibleThroughGroups() &&
        !QKshowinvisibles)
        return;
    // Hiding must clear the old area too, so this one does not stop for an invisible control.
    QKRectangle old = old_rect;
    // Call this after the visibility flag has changed. If the control is now visible, it covered
    // nothing before, so the old area is empty; if it is now hidden, old_rect stands and
    // layerChanged finds the new area empty. With QKshowinvisibles on, equal areas end the work
    // there.
    if (isVisibleThroughGroups() && !QKshowinvisibles)
        old = QKRectangle{0, 0, 0, 0};
    layerChanged(old, false, true);
}

void QKControl::layerContentScrolled() {
    if (getOpenCount() == 0)
        return;
    bool visible = layerVisible();
    if (!visible && !isLayerSprite())
        return;
    if (isLayerScrolling()) {
        // The sprite already holds the scrolled content, so its tiles stay valid and just the
        // window area is marked. In the other modes the content has to be drawn again.
        if (visible)
            dirtyStackRect(getEffectiveRect(true));
    } else {
        layerDirtyRect(getEffectiveRect(true), visible);
    }
}

void QKControl::layerScrollBy(int16_t dx, int16_t dy) {
    QKStack *stack = getStack();
    if (getOpenCount() == 0 || !isLayerScrolling() || m_layer_id == 0 || stack == nullptr ||
        stack->getTileCache() == nullptr)
        return;
    QKGfxAffineTransform t = stack->getDeviceTransform();
    // A distance takes only the linear part of the transform, not its translation. At scale 2, a
    // scroll of -10, 5 becomes -20, 10 device pixels; the casts drop any fraction.
    float x = t.a * float(dx) + t.c * float(dy), y = t.b * float(dx) + t.d * float(dy);
    stack->getTileCache()->scrollSprite(m_layer_id, int32_t(x), int32_t(y));
}

void QKControl::dirtyStackRect(const QKRectangle &rect) {
    QKStack *stack = getStack();
    if (getOpenCount() != 0 && stack != nullptr)
        stack->dirtyRect(rect);
}

void QKControl::layerChanged(const QKRectangle &old_visible, bool force, bool visible) {
    QKRectangle now = isVisibleThroughGroups() || QKshowinvisibles ? getEffectiveRect(true) : QKRectangle{0, 0, 0, 0};
    // Equal areas mean nothing moved or resized on screen. Work is then needed only if the caller
    // forces it because the look changed, and one rectangle covers both old and new.
    if (SameRect(old_visible, now)) {
        if (!force)
            return;
        if (isLayerScrolling())
            layerScrollingRedraw(layerContentRect(), visible);
        else
            layerDirtyRect(now, visible);
        return;
    }
    QKStack *stack = getStack();
    QKTileCache *cache = stack != nullptr ? stack->getTileCache() : nullptr;
    // Short path for a card-level control with a tile cache. The window is marked before the layer
    // id is tested, so a control without a layer yet still gets its old and new places repainted.
    if (cache != nullptr && AsGroup(getParent()) == nullptr) {
        if (visible) {
            stack->dirtyRect(old_visible);
            stack->dirtyRect(now);
        }
        if (m_layer_id == 0)
            return;
        // Moved scenery must be recomposited at both places. A moved sprite keeps its tiles unless
        // forced.
        if (!isLayerSprite())
            cache->reshapeScenery(m_layer_id, Wide(DeviceRect(stack, old_visible)), Wide(DeviceRect(stack, now)));
        else if (force) {
            // Taking the content relative to itself gives the whole sprite from its own origin:
            // 100 by 80 at 40, 60 becomes 100 by 80 at 0, 0.
            QKRectangle content = isLayerScrolling() ? layerContentRect() : now;
            cache->updateSprite(m_layer_id, Wide(SpriteDeviceRect(stack, Relative(content, content))));
        }
        return;
    }
    layerDirtyRects(old_visible, now, visible, stack);
}

// The rectangle stays in card coordinates through the whole walk, and this control's own effects
// must already be included. The walk leaves top at the card-level control, or at this control if
// it is in no group.
void QKControl::layerDirtyRect(QKRectangle rect, bool visible, QKStack *stack) {
    QKControl *top = this;
    for (QKGroup *group = AsGroup(getParent()); group != nullptr; group = AsGroup(group->getParent())) {
        // Tested before clipping: the sprite also holds content outside the group's visible area,
        // and clipping first would leave those tiles stale.
        if (group->isLayerScrolling()) {
            group->layerScrollingRedraw(rect, visible);
            return;
        }
        // Clip first, then grow: the group cuts its children at its edge but draws its own effects
        // beyond it. A change from x 90 to 130 in a group ending at 100 is cut to 90 to 100, then
        // widened by the group's shadow or glow.
        rect = GrowByEffects(group, QKRectangleIntersect(rect, group->getRect()));
        top = group;
    }
    if (stack == nullptr && (stack = getStack()) == nullptr)
        return;
    // Without a tile cache, the window area is marked directly. With one, a top control that has
    // no layer yet ends the work before the window is marked.
    if (QKTileCache *cache = stack->getTileCache())
        if (!Invalidate(top, cache, stack, rect))
            return;
    if (visible)
        stack->dirtyRect(rect);
}

// Two areas (old and new places) in one walk up the groups: the same invalidations in the
// same order as one layerDirtyRect after the other, with one transform for the stack.
void QKControl::layerDirtyRects(QKRectangle first, QKRectangle second, bool visible, QKStack *stack) {
    QKControl *top = this;
    for (QKGroup *group = AsGroup(getParent()); group != nullptr; group = AsGroup(group->getParent())) {
        if (group->isLayerScrolling()) {
            group->layerScrollingRedraw(first, visible);
            group->layerScrollingRedraw(second, visible);
            return;
        }
        const QKRectangle &clip = group->getRect();
        first = GrowByEffects(group, QKRectangleIntersect(first, clip));
        second = GrowByEffects(group, QKRectangleIntersect(second, clip));
        top = group;
    }
    if (stack == nullptr && (stack = getStack()) == nullptr)
        return;
    if (QKTileCache *cache = stack->getTileCache()) {
        // Both areas belong to the same top control, so if the first finds no layer, the second
        // would not either.
        if (!Invalidate(top, cache, stack, first))
            return;
        Invalidate(top, cache, stack, second);
    }
    if (visible)
        stack->dirtyRects(first, second);
}

void QKControl::layerScrollingRedraw(const QKRectangle &rect, bool visible) {
    if (QKRectangleIsEmpty(rect))
        return;
    QKStack *stack = getStack();
    if (stack == nullptr)
        return;
    QKTileCache *cache = stack->getTileCache();
    if (m_layer_id != 0 && cache != nullptr) {
        QKGroup *group = AsGroup(this);
        QKRectangle origin = group != nullptr ? group->getContentRect() : getRect();
        // Both rectangles go through the full transform, and the subtraction cancels the
        // translation. At scale 2 with translation 10, content at x 100 maps to 210 and a change
        // at x 120 to 250, giving 40 inside the sprite.
        QKRectangle device = DeviceRect(stack, rect), device_origin = DeviceRect(stack, origin);
        cache->updateSprite(m_layer_id, Wide(Relative(device, device_origin)));
    }
    // The tiles take the whole change, but the window is marked only where the group shows it, so
    // content scrolled out of view causes no window update.
    if (visible)
        stack->dirtyRect(QKRectangleIntersect(rect, getEffectiveRect(true)));
}

// ---------------------------------------------------------------------------------------
// Renderers: the device rectangle is taken back to card coordinates, the control draws.

bool QKControl::renderLayerThrough(QKStack *stack, bool sprite, QKGfxContextRef gfx,
                                   const QKGfxIntegerRectangle &bounds,
                                   bool (*into)(void *, QKDrawingContext &, const QKRectangle &), void *context) {
    if (stack == nullptr)
        return false;
    // Sprite tiles are addressed from the sprite's own origin, so the window translation must not
    // be applied to them.
    QKGfxAffineTransform t = stack->getDeviceTransform();
    if (sprite)
        t.tx = t.ty = 0;
    auto clamp = [](int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    int64_t x0 = clamp(bounds.x, -32768, 32767), y0 = clamp(bounds.y, -32768, 32767);
    // Sums are made in 64 bits so they cannot overflow, then limited to what int16_t positions and
    // uint16_t sizes can hold. With x -40000 and width 50000, x0 becomes -32768 and x1 is 10000,
    // so the width is 42768. A negative width gives 0.
    int64_t x1 = clamp(int64_t(bounds.x) + bounds.width, x0, x0 + 65535);
    int64_t y1 = clamp(int64_t(bounds.y) + bounds.height, y0, y0 + 65535);
    QKRectangle device = {int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0)};
    QKGfxContextSave(gfx);
    QKGfxContextConcatTransform(gfx, t);
    bool drawn;
    {
        // The inner scope ends the drawing context before the graphics state below it is restored.
        QKGraphicsContext dc(gfx);
        drawn = into(context, dc, device);
    }
    QKGfxContextRestore(gfx);
    return drawn;
}

bool QKControl::renderScenery(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    QKControl *control = static_cast<QKControl *>(context);
    return renderLayerThrough(control->getStack(), false, gfx, bounds, renderSceneryInto, context);
}

// Unlike renderScenery, this ignores whether anything was drawn and reports failure only when the
// control has no stack.
bool QKControl::renderSprite(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    QKControl *control = static_cast<QKControl *>(context);
    // A sprite with nothing to draw in these tiles leaves them transparent.
    renderLayerThrough(control->getStack(), true, gfx, bounds, renderSpriteInto, context);
    return control->getStack() != nullptr;
}

bool QKControl::renderSceneryInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect) {
    QKControl *control = static_cast<QKControl *>(context);
    QKStack *stack = control->getStack();
    if (stack == nullptr)
        return false;
    dc.save();
    control->paintInto(dc, QKStackDeviceToCardRect(stack, device_rect, false));
    dc.restore();
    return true;
}

bool QKControl::renderSpriteInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect) {
    QKControl *control = static_cast<QKControl *>(context);
    QKStack *stack = control->getStack();
    if (stack == nullptr)
        return false;
    dc.save();
    QKRectangle origin = control->layerContentRect();
    QKRectangle dirty = QKStackDeviceToCardRect(stack, device_rect, true);
    // The tile area arrives relative to the sprite, so adding the origin turns it into card
    // coordinates: at scale 2, device x 40 is 20 in the sprite and 120 on the card for an origin
    // at 100. The intersection drops tile area beyond the content.
    dirty = QKRectangleIntersect(QKRectangleOffset(dirty, origin.x, origin.y), origin);
    bool drawn = false;
    if (!QKRectangleIsEmpty(dirty)) {
        // The layer's pixels start at its origin.
        dc.setOrigin(origin.x, origin.y);
        dc.clipToRect(dirty);
        // Drawing into the tiles starts from copy ink and full opacity rather than the control's
        // own ink, which may be the very reason it became a sprite.
        dc.setInk(kQKInkSrcCopy);
        dc.setOpacity(255);
        if (control->getType() == kQKObjectTypeGraphic)
            static_cast<QKGraphic *>(control)->drawGraphic(dc, dirty, false, true);
        else
            control->draw(dc, dirty);
        drawn = true;
    }
    dc.restore();
    return drawn;
}
