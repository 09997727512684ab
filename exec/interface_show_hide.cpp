// Show and hide. With a visual effect the object's stack takes its picture first, the
// change is made under a screen lock, and the queued effects play over the object's
// rectangle; with the screen already locked the change is simply made.
#include "exec/interface_show_hide.h"

#include "objects/control.h"
#include "objects/object.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/screen_lock.h"
#include "script/execution_context.h"
#include "script/property_ids.h"
#include "script/syntax_node.h"
#include "script/visual_effect.h"
#include "stacks/card.h"
#include "stacks/dispatcher.h"
#include "stacks/stack.h"

namespace {

// Controls with their effects and focus border; cards and stacks their rectangle.
QKRectangle EffectRectangle(QKObject *object) {
    // A card or stack gives the rectangle of the stack's current card, even when object is another
    // card; its own serves only when there is no current card. Any other type is cast to a control
    // without a test, so callers must pass nothing else.
    uint32_t type = object->getType();
    if (type == kQKObjectTypeCard || type == kQKObjectTypeStack) {
        QKStack *stack = object->getStack();
        QKCard *card = stack != nullptr ? stack->getCurrentCard() : nullptr;
        return card != nullptr ? card->getRect() : object->getRect();
    }
    return static_cast<QKControl *>(object)->getVisibleRect();
}

void SetVisible(QKExecutionContext &ctx, QKObject *object, uint32_t part, bool visible) {
    object->setBooleanProperty(ctx, part, kQKPropertyVis, false, visible);
}

// Plays what the effect statement queued over the rectangle; whatever the player left is
// dropped. True unless the user aborted it.
bool PlayEffects(QKStack *stack, const QKRectangle &rect) {
    bool cancelled = false;
    if (stack != nullptr)
        stack->effectRect(rect, cancelled);
    // Clearing happens even when there was no stack to play on, so that effects queued for this
    // change don't turn up in a later one.
    QKVisualEffectQueueClear();
    return !cancelled;
}

void RedrawAllStacks() {
    QKStack *first = QKdispatcher != nullptr ? QKdispatcher->getStacks() : nullptr;
    if (first == nullptr)
        return;
    QKStack *stack = first;
    // The stacks form a ring, so the walk ends on coming back to the first; testing at the bottom
    // lets a lone stack be marked too.
    do {
        stack->dirtyAll();
        stack = static_cast<QKStack *>(stack->next());
    } while (stack != first);
}

uint32_t CountCards(QKStack *stack, bool marked_only) {
    QKCard *first = stack->getCards();
    if (first == nullptr)
        return 0;
    uint32_t count = 0;
    QKCard *card = first;
    // Cards are a ring as well: one lap, with each card counted once.
    do {
        if (!marked_only || card->getMark())
            count++;
        card = static_cast<QKCard *>(card->next());
    } while (card != first);
    return count;
}

void StepCards(QKStack *stack, uint32_t count) {
    // The cap comes before the narrowing: 40000 becomes 32767, where a bare cast would give
    // -25536.
    stack->stepCards(int16_t(count > INT16_MAX ? INT16_MAX : count));
}

} // namespace

void QKInterfaceExecHideObject(QKExecutionContext &ctx, QKObject *object, uint32_t part) {
    SetVisible(ctx, object, part, false);
}

void QKInterfaceExecHideObjectWithEffect(QKExecutionContext &ctx, QKObject *object, uint32_t part,
                                         QKStatement *effect) {
    // Under a lock the effect statement isn't even run, so nothing is queued.
    if (QKScreenIsLocked()) {
        QKInterfaceExecHideObject(ctx, object, part);
        return;
    }
    // Run before the object is touched: if the effect fails, the object keeps its visibility.
    effect->exec(ctx);
    if (ctx.status != kQKExecutionStatusNormal) {
        ctx.legacyThrow(kQKExecErrorHideEffect);
        return;
    }
    // Measured while the object is still unchanged; the snapshot and the playing must use the same
    // rectangle.
    QKRectangle rect = EffectRectangle(object);
    QKStack *stack = object->getStack();
    if (stack != nullptr)
        stack->snapshotForEffect(rect);
    QKScreenLock();
    SetVisible(ctx, object, part, false);
    // This is the plain unlock, because PlayEffects plays the queue itself, over rect alone.
    QKScreenUnlock();
    // An abort is reported only after the change, so the object is hidden all the same.
    if (!PlayEffects(stack, rect))
        ctx.legacyThrow(kQKExecErrorEffectAborted);
}

void QKInterfaceExecShowObject(QKExecutionContext &ctx, QKObject *object, uint32_t part, const QKPoint *point) {
    // A failed move returns with its status kept and the visibility unchanged; a failure of the
    // visibility setter is wiped by the reset below.
    if (point != nullptr && !object->setPointProperty(ctx, part, kQKPropertyLoc, false, *point))
        return;
    SetVisible(ctx, object, part, true);
    ctx.status = kQKExecutionStatusNormal;
}

void QKInterfaceExecShowObjectWithEffect(QKExecutionContext &ctx, QKObject *object, uint32_t part,
                                         const QKPoint *point, QKStatement *effect) {
    if (QKScreenIsLocked()) {
        QKInterfaceExecShowObject(ctx, object, part, point);
        return;
    }
    // The move comes before EffectRectangle, so that the effect plays where the object will
    // appear.
    if (point != nullptr && !object->setPointProperty(ctx, part, kQKPropertyLoc, false, *point))
        return;
    effect->exec(ctx);
    if (ctx.status != kQKExecutionStatusNormal) {
        ctx.legacyThrow(kQKExecErrorShowEffect);
        return;
    }
    QKRectangle rect = EffectRectangle(object);
    QKStack *stack = object->getStack();
    if (stack != nullptr)
        stack->snapshotForEffect(rect);
    QKScreenLock();
    // A setter that fails does not stop the script.
    QKExecutionContext separate(ctx);
    // The setter works on a copy of the context, so a status it sets there doesn't reach ctx,
    // which stays normal from the check above.
    separate.status = kQKExecutionStatusNormal;
    SetVisible(separate, object, part, true);
    QKScreenUnlock();
    if (!PlayEffects(stack, rect))
        ctx.legacyThrow(kQKExecErrorEffectAborted);
}

void QKInterfaceExecHideGroups(QKExecutionContext &) {
    // What changes is the global link-underline flag, not any group's visibility, so every stack
    // is redrawn.
    QKunderlinelinks = false;
    RedrawAllStacks();
}

void QKInterfaceExecShowGroups(QKExecutionContext &) {
    QKunderlinelinks = true;
    RedrawAllStacks();
}

void QKInterfaceExecShowAllCards(QKExecutionContext &) {
    if (QKdefaultstack != nullptr)
        StepCards(QKdefaultstack, CountCards(QKdefaultstack, false));
}

void QKInterfaceExecShowMarkedCards(QKExecutionContext &) {
    QKStack *stack = QKdefaultstack;
    if (stack == nullptr)
        return;
    // The filter is on only for the stepping and its count, and comes off again afterwards.
    // CountCards tests the marks itself, so the number of steps equals the number of marked cards.
    stack->setMarkedFilter();
    StepCards(stack, CountCards(stack, true));
    stack->clearMarkedFilter();
}

void QKInterfaceExecShowCards(QKExecutionContext &, uint32_t count) {
    if (QKdefaultstack != nullptr)
        StepCards(QKdefaultstack, count);
}

// The display keeps no menu bar of its own to hide or show here: menus are the windows'.
void QKInterfaceExecHideMenuBar(QKExecutionContext &) {}
void QKInterfaceExecShowMenuBar(QKExecutionContext &) {}

void QKInterfaceExecHideTaskBar(QKExecutionContext &) {
    if (QKdisplay != nullptr)
        QKdisplay->hideTaskBar();
}

void QKInterfaceExecShowTaskBar(QKExecutionContext &) {
    if (QKdisplay != nullptr)
        QKdisplay->showTaskBar();
}
