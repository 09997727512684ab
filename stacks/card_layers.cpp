// The card's layers: the bookkeeping when controls join or leave the card, and the frame
// the card hands the stack's tile cache. Scenery layers are numbered from the bottom; a
// control without an id yet shares the layer of the scenery above it until the next frame
// numbers it.
#include "stacks/card.h"

#include "graphics/drawing_context.h"
#include "objects/control.h"
#include "objects/object_colors.h"
#include "runtime/globals.h"
#include "stacks/object_ref.h"
#include "stacks/stack.h"
#include "graphics/tile_cache.h"

#include <cmath>

namespace {

// Ink for the two layers the card supplies itself, the marquee and the background. A control's
// layer carries the control's own ink.
constexpr uint32_t kInkBlendSrcOver = 29;

// The tile cache is given device rectangles while the stack's dirtyRect is given card rectangles,
// so each rectangle bound for the cache passes through here first.
QKRectangle DeviceRect(QKStack *stack, const QKRectangle &rect) {
    return QKStackTransformBounds(stack->getDeviceTransform(), rect);
}

QKGfxIntegerRectangle Wide(const QKRectangle &r) {
    return {r.x, r.y, r.width, r.height};
}

QKControl *EntryControl(QKObjectRef *entry) {
    return entry != nullptr ? entry->getObject() : nullptr;
}

// An id of 0 means the cache has not numbered the control yet, so it has no layer to lend to a
// neighbour. Null is accepted, so the result of EntryControl can be passed in unchecked.
bool IsScenery(QKControl *control) {
    return control != nullptr && control->getLayerId() != 0 && !control->isLayerSprite();
}

// Whether the background's fill reaches every pixel of its device rectangle at full alpha, so
// that the tile cache need not clear under it: a colour (colours carry no alpha), or the
// black put under a pattern the list does not hold, through a transform that keeps the
// card's edges on whole pixels (a scale to a fractional edge leaves it partly covered). A
// held pattern may have clear pixels.
bool BackgroundPaintsEveryPixel(QKCard *card, QKStack *stack, const QKRectangle &area) {
    QKGfxAffineTransform t = stack->getDeviceTransform();
    // A rotated or skewed card is refused outright, even a quarter turn that would land on whole
    // pixels. False only costs a clear under the background.
    if (t.b != 0 || t.c != 0)
        return false;
    // Mapped in floats because DeviceRect returns whole numbers and would hide the fraction tested
    // below. At a scale of 1.5, a width of 100 ends at 150 and passes, while 101 ends at 151.5 and
    // fails.
    QKGfxRectangle mapped = QKGfxRectangleApplyAffineTransform(
        QKGfxRectangle{float(area.x), float(area.y), float(area.width), float(area.height)}, t);
    for (float edge : {mapped.x, mapped.y, mapped.x + mapped.width, mapped.y + mapped.height})
        if (std::floor(edge) != edge)
            return false;
    // The card is asked before the stack, so a pattern held by the card settles the answer even
    // when the stack has a plain colour.
    for (QKObject *object : {static_cast<QKObject *>(card), static_cast<QKObject *>(stack)}) {
        QKColor color;
        QKPattern *pattern = nullptr;
        int16_t x = 0, y = 0;
        if (object->lookupColor(kQKColorSlotBack, false, false, color, pattern, x, y, nullptr, object))
            return true;
        if (pattern != nullptr)
            return false;
    }
    return true;
}

} // namespace

QKRectangle QKCard::visibleCardArea() const {
    return getRect();
}

// The entry must already be linked into the card's list, since its neighbours are read here. The
// area is dirtied before the cache is looked for, so a stack without a cache still repaints.
void QKCard::layerControlAdded(QKObjectRef *entry) {
    QKControl *control = EntryControl(entry);
    QKStack *stack = getStack();
    if (control == nullptr || stack == nullptr)
        return;
    stack->dirtyRect(control->getEffectiveRect(true));
    QKTileCache *cache = stack->getTileCache();
    if (cache == nullptr)
        return;
    control->layerReset();
    control->updateLayerMode(true);
    // The list is circular: a next entry equal to m_objects marks the topmost control, which has
    // no scenery above it to share a layer with.
    if (control->isLayerSprite() || entry->next() == m_objects)
        return;
    QKControl *above = EntryControl(entry->nextRef());
    if (!IsScenery(above))
        return;
    // The new layer comes between the one above (index n in the cache, front first) and the
    // one behind it (n + 1): the tiles holding both lack it.
    cache->insertScenery(above->getLayerId() + 1, Wide(DeviceRect(stack, control->getEffectiveRect(true))));
    // With 4 above, the cache is told of an insertion at 5 and the control takes 4 until
    // renderLayers writes back an id of its own.
    control->setLayerId(above->getLayerId());
}

// The caller passes the neighbours on either side of the gap. Both cache calls use the control's
// id, so layerReset has to come after them.
void QKCard::layerControlRemoved(QKControl *control, QKObjectRef *below, QKObjectRef *above) {
    QKStack *stack = getStack();
    if (control == nullptr || stack == nullptr)
        return;
    stack->dirtyRect(control->getEffectiveRect(true));
    QKTileCache *cache = stack->getTileCache();
    if (cache == nullptr || control->getLayerId() == 0)
        return;
    if (control->isLayerSprite()) {
        cache->flushSprite(control->getLayerId());
        control->layerReset();
        return;
    }
    cache->updateScenery(control->getLayerId(), Wide(DeviceRect(stack, control->getEffectiveRect(true))));
    control->layerReset();
    QKControl *top = EntryControl(above);
    if (!IsScenery(top) || below == nullptr)
        return;
    // The controls below that wait for an id share the layer of the one above.
    QKObjectRef *entry = below;
    // Walks down from the gap, handing out the upper id until it meets a control that already has
    // one. With 0, 0 and then 3 below a control numbered 7, the two zeros become 7 and the walk
    // stops at 3.
    while (true) {
        QKControl *c = entry->getObject();
        if (c == nullptr || c->getLayerId() != 0)
            break;
        c->setLayerId(top->getLayerId());
        // Tested after the assignment so that the bottom control is included. Stepping back from
        // it would wrap round to the top of the list.
        if (entry == m_objects)
            break;
        entry = entry->prevRef();
    }
}

void QKCard::layerSizeChanged(uint16_t width, uint16_t height) {
    // Copied before setSize, because the strips below are measured from the former size.
    QKRectangle old = getRect();
    setSize(width, height);
    QKStack *stack = getStack();
    if (stack == nullptr)
        return;
    // A border follows the card's edge, so the whole card is repainted, not just the part that was
    // added.
    if (getFlag(kQKCardFlagShowBorder)) {
        stack->dirtyRect(getRect());
        return;
    }
    // Growing from 400 by 300 to 500 by 350 dirties a strip 100 wide at x 400 and one 50 high at y
    // 300. A side that shrinks adds no strip.
    if (width > old.width)
        stack->dirtyRect(QKRectangle{int16_t(old.width), 0, uint16_t(width - old.width), height});
    if (height > old.height)
        stack->dirtyRect(QKRectangle{0, int16_t(old.height), width, uint16_t(height - old.height)});
}

void QKCard::layerMarqueeChanged(const QKRectangle &old_rect, const QKRectangle &new_rect) {
    QKStack *stack = getStack();
    if (stack == nullptr)
        return;
    QKTileCache *cache = stack->getTileCache();
    // The id is 0 until a frame has handed the marquee to the cache, so before that there is no
    // layer to reshape and dirtying is enough.
    if (cache != nullptr && m_rubber_band_layer != 0)
        cache->reshapeScenery(m_rubber_band_layer, Wide(DeviceRect(stack, old_rect)),
                              Wide(DeviceRect(stack, new_rect)));
    stack->dirtyRect(old_rect);
    stack->dirtyRect(new_rect);
}

// Hands layers over from front to back: the marquee, the controls from the end of the list to its
// head, then the background. The cache leaves each layer's id in the struct, and it is stored for
// the next frame.
void QKCard::renderLayers() {
    QKStack *stack = getStack();
    QKTileCache *cache = stack != nullptr ? stack->getTileCache() : nullptr;
    if (cache == nullptr)
        return;
    // Read once before any layer is handed over, so that every control in the frame is treated
    // alike.
    bool flushed = cache->isFlushed();
    QKRectangle area = visibleCardArea();
    QKRectangle device_area = DeviceRect(stack, area);
    if ((getState() & kQKCardStateRubberBand) == kQKCardStateRubberBand) {
        QKTileCacheLayer layer = {m_rubber_band_layer, Wide(DeviceRect(stack, m_rubber_band)), false,
                                  Wide(device_area), 255, kInkBlendSrcOver, renderMarquee, this};
        cache->renderScenery(layer);
        m_rubber_band_layer = layer.id;
    } else {
        m_rubber_band_layer = 0;
    }
    if (m_objects != nullptr) {
        QKObjectRef *entry = m_objects;
        do {
            // Stepping back before use makes the last entry the first one visited and the head the
            // last. The continue below still reaches the loop condition, so an empty entry at the
            // head ends the loop too.
            entry = entry->prevRef();
            QKControl *control = entry->getObject();
            if (control == nullptr)
                continue;
            if (flushed)
                control->layerReset();
            // Must be read before updateLayerMode, which may change the answer. The two branches
            // below compare old and new modes.
            bool was_sprite = control->isLayerSprite();
            control->updateLayerMode(true);
            bool shown = control->isVisibleThroughGroups() || QKshowinvisibles;
            QKTileCacheLayer layer = {};
            layer.id = control->getLayerId();
            // Scales 0 to 100 onto 0 to 255, rounding down, so 50 gives 127. The level must not
            // exceed 100 or the result no longer fits the byte.
            layer.opacity = uint8_t(uint32_t(control->getBlendLevel()) * 255 / 100);
            layer.ink = control->getInk();
            layer.context = control;
            layer.opaque = (control->getLayerAttributes() & QKControl::kLayerAttrOpaque) != 0;
            // A hidden control is still handed over, with its rectangles left as initialised, so
            // its id is kept up like the others.
            if (shown) {
                layer.rect = Wide(DeviceRect(stack, control->layerContentRect()));
                layer.clip = Wide(DeviceRect(stack, QKRectangleIntersect(control->getEffectiveRect(true), area)));
            }
            if (control->isLayerSprite()) {
                // The id still names a scenery layer, so that layer's area is updated and the id
                // cleared before the control goes in as a sprite. The other branch does the
                // reverse.
                if (!was_sprite && layer.id != 0) {
                    cache->updateScenery(layer.id, layer.rect);
                    layer.id = 0;
                }
                layer.renderer = QKControl::renderSprite;
                cache->renderSprite(layer);
            } else {
                if (was_sprite && layer.id != 0) {
                    cache->flushSprite(layer.id);
                    layer.id = 0;
                }
                // Scenery is cut to its visible part here, whereas a sprite keeps its full content
                // rectangle and passes the clip separately.
                layer.rect = QKGfxIntegerRectangleIntersect(layer.rect, layer.clip);
                layer.renderer = QKControl::renderScenery;
                cache->renderScenery(layer);
            }
            control->setLayerId(layer.id);
        } while (entry != m_objects);
    }
    QKTileCacheLayer background = {m_background_layer, Wide(device_area), true, Wide(device_area), 255,
                                   kInkBlendSrcOver, renderBackground, this};
    background.paints_every_pixel = BackgroundPaintsEveryPixel(this, stack, area);
    cache->renderScenery(background);
    m_background_layer = background.id;
}

bool QKCard::renderMarquee(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    QKCard *card = static_cast<QKCard *>(context);
    return QKControl::renderLayerThrough(card->getStack(), false, gfx, bounds, renderMarqueeInto, context);
}

// The cache hands back the context stored in the layer, which must be the card itself because it
// is cast straight back from void.
bool QKCard::renderBackground(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    QKCard *card = static_cast<QKCard *>(context);
    return QKControl::renderLayerThrough(card->getStack(), false, gfx, bounds, renderBackgroundInto, context);
}

bool QKCard::renderMarqueeInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect) {
    QKCard *card = static_cast<QKCard *>(context);
    dc.save();
    dc.setInk(kQKInkSrcCopy);
    dc.setOpacity(255);
    dc.setLineAttributes(0, kQKLineOnOffDash, 0, 0);
    dc.setForeground(dc.getBlack());
    dc.setBackground(dc.getWhite());
    dc.setDashes(0, QKdashes, QKdashcount);
    dc.drawRect(card->m_rubber_band, true);
    dc.restore();
    return true;
}

bool QKCard::renderBackgroundInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect) {
    QKCard *card = static_cast<QKCard *>(context);
    QKStack *stack = card->getStack();
    // Without a stack the device rectangle cannot be turned into card coordinates, so failure is
    // reported before any drawing state is saved.
    if (stack == nullptr)
        return false;
    dc.save();
    QKRectangle area = card->visibleCardArea();
    // Limits the drawing to the part of the card that the requested device area covers.
    QKRectangle dirty = QKRectangleIntersect(QKStackDeviceToCardRect(stack, device_rect, false), area);
    dc.clipToRect(area);
    dc.setInk(kQKInkSrcCopy);
    dc.setOpacity(255);
    card->drawBackground(dc, dirty);
    dc.restore();
    return true;
}
