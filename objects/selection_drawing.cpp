// The selection feedback of a window through its tile cache (see object.h). The handles of
// the current card's selected controls are one sprite laid over the union of their
// rectangles; while the cache renders, the controls' own drawing leaves the handles out, so
// the scenery tiles never hold them and a select or deselect drops none of them. The sprite
// is rendered anew when what it shows changes (a control selected, moved, resized, locked,
// another card): the signature of the handles tells.
#include "objects/object.h"

#include "graphics/drawing_context.h"
#include "graphics/tile_cache.h"
#include "objects/control.h"
#include "objects/selection_list.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"

namespace {

constexpr uint32_t kInkBlendSrcOver = 29;
// What a select or deselect changes besides the selected bit: the gesture bits it clears.
constexpr uint32_t kSelectionStateBits =
    kQKObjectStateSelected | kQKControlStateCreating | kQKControlStateMoving | kQKControlStateResizing;

QKObject *s_redraw_object = nullptr;
uint32_t s_redraw_state = 0;

// A control whose handles the card shows: selected, open on the stack's current card.
QKControl *ShownSelected(QKObject *object, QKStack *stack) {
    if (object == nullptr || object->getType() <= kQKObjectTypeCard || object->getOpenCount() == 0 ||
        object->getStack() != stack)
        return nullptr;
    QKControl *control = static_cast<QKControl *>(object);
    return control->isVisibleThroughGroups() || QKshowinvisibles ? control : nullptr;
}

template <typename F> void EachShownSelected(QKStack *stack, F &&visit) {
    QKSelectionNode *head = QKselectionlist != nullptr ? QKselectionlist->getHead() : nullptr;
    QKSelectionNode *node = head;
    if (node == nullptr)
        return;
    do {
        if (QKControl *control = ShownSelected(node->getObject(), stack))
            visit(control);
        node = static_cast<QKSelectionNode *>(node->next());
    } while (node != head);
}

// The sprite's rectangle in card coordinates: the selected controls' union on the card.
QKRectangle SelectionArea(QKStack *stack, QKCard *card) {
    QKRectangle bounds = {0, 0, 0, 0};
    bool any = false;
    EachShownSelected(stack, [&](QKControl *control) {
        bounds = any ? QKRectangleUnion(bounds, control->getRect()) : control->getRect();
        any = true;
    });
    return QKRectangleIntersect(bounds, card->getRect());
}

uint64_t Mix(uint64_t hash, uint64_t value) {
    hash ^= value;
    return hash * 0x100000001B3ull;
}

bool DrawHandlesInto(void *context, QKDrawingContext &dc, const QKRectangle &device_rect) {
    QKStack *stack = static_cast<QKStack *>(context);
    QKCard *card = stack->getCurrentCard();
    if (card == nullptr)
        return true;
    // The layer's pixels start at its origin.
    QKRectangle origin = SelectionArea(stack, card);
    QKRectangle dirty = QKStackDeviceToCardRect(stack, device_rect, true);
    dirty = QKRectangleOffset(dirty, origin.x, origin.y);
    dc.save();
    dc.setOrigin(origin.x, origin.y);
    dc.clipToRect(dirty);
    bool aside = QKselectionhandlesinsprite;
    QKselectionhandlesinsprite = false;
    EachShownSelected(stack, [&](QKControl *control) { control->drawSelectionHandles(dc); });
    QKselectionhandlesinsprite = aside;
    dc.restore();
    return true;
}

bool RenderHandles(void *context, QKGfxContextRef gfx, const QKGfxIntegerRectangle &bounds) {
    QKStack *stack = static_cast<QKStack *>(context);
    // A sprite with no handle in these tiles leaves them transparent.
    QKControl::renderLayerThrough(stack, true, gfx, bounds, DrawHandlesInto, context);
    return true;
}

} // namespace

bool QKselectionhandlesinsprite = false;

QKSelectionRedrawScope::QKSelectionRedrawScope(QKObject *object)
    : m_saved_object(s_redraw_object), m_saved_state(s_redraw_state) {
    s_redraw_object = object;
    s_redraw_state = object != nullptr ? object->getState() : 0;
}

QKSelectionRedrawScope::~QKSelectionRedrawScope() {
    s_redraw_object = m_saved_object;
    s_redraw_state = m_saved_state;
}

bool QKSelectionRedrawScope::selectionOnly(QKObject *object) {
    if (object == nullptr || object != s_redraw_object)
        return false;
    bool only = ((object->getState() ^ s_redraw_state) & ~kSelectionStateBits) == 0;
    s_redraw_state = object->getState();
    return only;
}

void QKObject::drawSelection(QKCard *card, QKTileCache &cache, QKSelectionSprite &x_state) {
    QKStack *stack = card != nullptr ? card->getStack() : nullptr;
    if (stack == nullptr)
        return;
    if (cache.isFlushed())
        x_state.layer = 0;
    bool any = false;
    uint64_t signature = Mix(0xCBF29CE484222325ull, uintptr_t(card));
    signature = Mix(signature, QKhandlesize | uint64_t(QKscripteddrag) << 16);
    signature = Mix(signature, uint64_t(QKselectionhandlecolor.red) << 32 | uint64_t(QKselectionhandlecolor.green) << 16 |
                                   QKselectionhandlecolor.blue);
    EachShownSelected(stack, [&](QKControl *control) {
        const QKRectangle &r = control->getRect();
        any = true;
        signature = Mix(signature, uint64_t(uint16_t(r.x)) | uint64_t(uint16_t(r.y)) << 16 | uint64_t(r.width) << 32 |
                                       uint64_t(r.height) << 48);
        signature = Mix(signature, control->getFlag(kQKObjectFlagLockLocation) ? 1 : 2);
    });
    // The sprite's pixels are relative to its rectangle, which follows the selection: any
    // change renders it again (it is small beside the card, and scenery stays).
    if (x_state.layer != 0 && (!any || signature != x_state.signature)) {
        cache.flushSprite(x_state.layer);
        x_state.layer = 0;
    }
    x_state.signature = signature;
    if (any) {
        QKRectangle area = SelectionArea(stack, card);
        QKRectangle device = QKStackTransformBounds(stack->getDeviceTransform(), area);
        QKGfxIntegerRectangle rect = {device.x, device.y, device.width, device.height};
        QKTileCacheLayer layer = {x_state.layer, rect, false, rect, 255, kInkBlendSrcOver, RenderHandles, stack};
        if (!QKRectangleIsEmpty(area))
            cache.renderSprite(layer);
        x_state.layer = layer.id;
    }
    card->setSelectionLayer(x_state.layer);
}
