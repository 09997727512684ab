// The stack window's redraw bookkeeping (see stack.h) and the updates of all open stacks.
#include "stacks/stack_redraw.h"

#include "objects/object_list.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack.h"

void QKStack::dirtyRect(const QKRectangle &rect) {
    if (getOpenCount() == 0 || !getFlag(kQKObjectFlagVisible) || getCurrentCard() == nullptr ||
        QKRectangleIsEmpty(rect))
        return;
    m_dirty_rect = QKRectangleUnion(m_dirty_rect, QKStackTransformBounds(getDeviceTransform(), rect));
    QKRedrawRequest();
}

void QKStack::dirtyRects(const QKRectangle &first, const QKRectangle &second) {
    if (getOpenCount() == 0 || !getFlag(kQKObjectFlagVisible) || getCurrentCard() == nullptr)
        return;
    bool first_empty = QKRectangleIsEmpty(first), second_empty = QKRectangleIsEmpty(second);
    if (first_empty && second_empty)
        return;
    QKGfxAffineTransform t = getDeviceTransform();
    if (!first_empty)
        m_dirty_rect = QKRectangleUnion(m_dirty_rect, QKStackTransformBounds(t, first));
    if (!second_empty)
        m_dirty_rect = QKRectangleUnion(m_dirty_rect, QKStackTransformBounds(t, second));
    QKRedrawRequest();
}

void QKStack::dirtyAll() {
    QKCard *card = getCurrentCard();
    if (card != nullptr)
        dirtyRect(card->getRect());
}

void QKStack::dirtyWindow() {
    dirtyAll();
}

void QKStack::updateWindow() {
    if (QKRectangleIsEmpty(m_dirty_rect))
        return;
    m_dirty_rect = QKRectangle{0, 0, 0, 0};
    m_window_updates++;
}

// The view transform; without a scroll it is the view's own, with nothing to concatenate.
QKGfxAffineTransform QKStack::getDeviceTransform() const {
    return m_vscroll == 0 ? m_view.transform : getViewTransform();
}

void QKRedrawAllStacks() {
    if (QKstacks == nullptr)
        return;
    for (QKStack *stack = QKstacks->getFront(); stack != nullptr; stack = QKstacks->getNext(stack))
        stack->dirtyWindow();
}

void QKUpdateStackWindows() {
    if (!QKRedrawCanApply())
        return;
    if (QKstacks != nullptr)
        for (QKStack *stack = QKstacks->getFront(); stack != nullptr; stack = QKstacks->getNext(stack))
            stack->updateWindow();
    QKRedrawClearPending();
}

// Through the inverse of the device transform (its linear part for a sprite).
QKRectangle QKStackDeviceToCardRect(QKStack *stack, const QKRectangle &device_rect, bool sprite) {
    QKGfxAffineTransform t = stack->getDeviceTransform();
    if (sprite)
        t.tx = t.ty = 0;
    float det = t.a * t.d - t.b * t.c;
    if (det == 0)
        return QKRectangle{0, 0, 0, 0};
    QKGfxAffineTransform inv = {t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
                            (t.b * t.tx - t.a * t.ty) / det};
    return QKStackTransformBounds(inv, device_rect);
}

