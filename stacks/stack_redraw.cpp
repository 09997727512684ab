// The updates of all open stacks (each stack's own redraw bookkeeping is stack_drawing.cpp's).
#include "stacks/stack_redraw.h"

#include "objects/object_list.h"
#include "runtime/screen_lock.h"
#include "stacks/card.h"
#include "stacks/stack.h"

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
            stack->applyPendingChanges();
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

