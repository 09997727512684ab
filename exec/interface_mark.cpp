// The Interface module's mark and unmark operations (see interface_find.h). The walks over
// the cards are the default stack's.
#include "exec/interface_find.h"

#include "objects/object.h"
#include "runtime/globals.h"
#include "stacks/card.h"
#include "stacks/stack.h"

namespace {

// An object that is null or not a card is skipped silently, with no error set in the context. The
// type test has to come before the cast, because static_cast checks nothing at run time.
void SetMark(QKExecutionContext &ctx, QKObject *card, bool mark) {
    if (card != nullptr && card->getType() == kQKObjectTypeCard)
        static_cast<QKCard *>(card)->setMarkProperty(ctx, mark);
}

} // namespace

// The unnamed last argument is ignored; the mark depends on the object alone.
void QKInterfaceExecMarkCard(QKExecutionContext &ctx, QKObject *card, uint32_t) {
    SetMark(ctx, card, true);
}

void QKInterfaceExecUnmarkCard(QKExecutionContext &ctx, QKObject *card, uint32_t) {
    SetMark(ctx, card, false);
}

// Without a default stack this does nothing and reports no error.
void QKInterfaceExecMarkCardsConditional(QKExecutionContext &ctx, QKExpression *condition) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->markCardsWhere(ctx, condition, true);
}

void QKInterfaceExecUnmarkCardsConditional(QKExecutionContext &ctx, QKExpression *condition) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->markCardsWhere(ctx, condition, false);
}

// A null condition selects every card, so a null condition given to the conditional form has the
// same effect as this call.
void QKInterfaceExecMarkAllCards(QKExecutionContext &ctx) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->markCardsWhere(ctx, nullptr, true);
}

void QKInterfaceExecUnmarkAllCards(QKExecutionContext &ctx) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->markCardsWhere(ctx, nullptr, false);
}

// Mode, text and field go to the stack unchecked; the final flag alone separates marking from
// unmarking.
void QKInterfaceExecMarkFind(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->markCardsFinding(ctx, mode, text, field, true);
}

void QKInterfaceExecUnmarkFind(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field) {
    if (QKdefaultstack != nullptr)
        QKdefaultstack->markCardsFinding(ctx, mode, text, field, false);
}
