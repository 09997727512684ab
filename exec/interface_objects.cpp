// Object resolution over the stack, card and group lookups. Every operation answers
// {object, part}: the part is the id of the card a control or group was found on (0 for
// stacks, cards and backgrounds found through the stack). A miss adds the operation's
// error; the chunk node stops at the first one.

#include "exec/interface_objects.h"

#include "stacks/dispatcher.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/group.h"
#include "stacks/stack.h"

static void Found(QKObject *object, uint32_t part, QKExecutionContext &ctx, uint16_t error, QKObjectPart &r_found) {
    if (object == nullptr) {
        r_found = {nullptr, 0};
        ctx.legacyThrow(error);
        return;
    }
    r_found = {object, part};
}

static QKStack *StackOf(QKObjectPart current) {
    return current.object != nullptr ? current.object->getStack() : QKdefaultstack;
}

static QKCard *CardOf(QKObjectPart current) {
    return current.object != nullptr && current.object->getType() == kQKObjectTypeCard
               ? static_cast<QKCard *>(current.object)
               : nullptr;
}

static QKGroup *GroupOf(QKObjectPart current) {
    return current.object != nullptr && current.object->getType() == kQKObjectTypeGroup
               ? static_cast<QKGroup *>(current.object)
               : nullptr;
}

// ---------------------------------------------------------------------------------------
// Stacks.

struct StackIdSearch {
    uint32_t id;
    QKStack *found;
};

static QKStack *SubstackWhere(QKStack *stack, bool (*matches)(QKStack *, const void *), const void *key) {
    QKStack *head = stack != nullptr ? stack->getSubstacks() : nullptr;
    QKStack *sub = head;
    if (sub == nullptr)
        return nullptr;
    do {
        if (matches(sub, key))
            return sub;
        sub = static_cast<QKStack *>(sub->next());
    } while (sub != head);
    return nullptr;
}

static bool StackHasId(QKStack *stack, const void *key) {
    uint32_t id = *static_cast<const uint32_t *>(key);
    return stack->getId() == id || (id <= UINT16_MAX && stack->getAltId() == id);
}

static bool StackHasName(QKStack *stack, const void *key) {
    return stack->matchesName(kQKObjectTypeStack, static_cast<QKNameRef>(const_cast<void *>(key))) != nullptr;
}

static bool FindStackWithId(QKStack *stack, void *argument) {
    StackIdSearch *search = static_cast<StackIdSearch *>(argument);
    search->found = StackHasId(stack, &search->id) ? stack : SubstackWhere(stack, StackHasId, &search->id);
    return search->found == nullptr;
}

void QKInterfaceEvalStackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id, QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKStack *found = nullptr;
    if (stack != nullptr) {
        QKStack *main = stack->getMainStack();
        found = StackHasId(main, &id) ? main : SubstackWhere(main, StackHasId, &id);
    }
    if (found == nullptr && QKdispatcher != nullptr) {
        StackIdSearch search = {id, nullptr};
        QKdispatcher->forEachStack(FindStackWithId, &search);
        found = search.found;
    }
    Found(found, 0, ctx, kQKExecErrorObjectStack, r_found);
}

void QKInterfaceEvalStackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKStack *found = stack != nullptr ? stack->findStackByName(name) : nullptr;
    // Another main stack, a substack of one, or a stack file of that name.
    if (found == nullptr && QKdispatcher != nullptr)
        found = QKdispatcher->findStackByName(QKNameGetString(name));
    Found(found, 0, ctx, kQKExecErrorObjectStack, r_found);
}

void QKInterfaceEvalSubstackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                        QKObjectPart &r_found) {
    Found(SubstackWhere(StackOf(current), StackHasId, &id), 0, ctx, kQKExecErrorObjectStack, r_found);
}

void QKInterfaceEvalSubstackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                          QKObjectPart &r_found) {
    Found(SubstackWhere(StackOf(current), StackHasName, name), 0, ctx, kQKExecErrorObjectStack, r_found);
}

void QKInterfaceEvalDefaultStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(QKdefaultstack, 0, ctx, kQKExecErrorObjectNone, r_found);
}

// Minimal form (interface): stack file data is not read into a stack in memory yet (issue
// 'Interface module ...'); no data holds a stack.
void QKInterfaceEvalBinaryStackAsObject(QKExecutionContext &ctx, QKDataRef, QKObjectPart &r_found) {
    Found(nullptr, 0, ctx, kQKExecErrorObjectNoStackData, r_found);
}

// ---------------------------------------------------------------------------------------
// Clips.

void QKInterfaceEvalClipOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                         uint32_t ordinal, QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr ? stack->getClip(ordinal, nullptr, type) : nullptr, 0, ctx, kQKExecErrorObjectControl,
          r_found);
}

void QKInterfaceEvalClipOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t id,
                                    QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr ? stack->findClipById(type, id) : nullptr, 0, ctx, kQKExecErrorObjectControl, r_found);
}

void QKInterfaceEvalClipOfStackByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, QKNameRef name,
                                      QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKObject *clip = nullptr;
    if (stack != nullptr)
        stack->findClipByNameOrNumber(type, name, clip);
    Found(clip, 0, ctx, kQKExecErrorObjectControl, r_found);
}

// ---------------------------------------------------------------------------------------
// Backgrounds.

void QKInterfaceEvalBackgroundOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                               QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr ? stack->getBackgroundChild(ordinal, nullptr, kQKObjectTypeGroup) : nullptr, 0, ctx,
          kQKExecErrorObjectBackground, r_found);
}

void QKInterfaceEvalBackgroundOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                          QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr ? stack->findBackgroundById(id) : nullptr, 0, ctx, kQKExecErrorObjectBackground, r_found);
}

void QKInterfaceEvalBackgroundOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                            QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    Found(stack != nullptr ? stack->findBackgroundByName(QKNameGetString(name)) : nullptr, 0, ctx,
          kQKExecErrorObjectBackground, r_found);
}

// The background is the object the card level then searches under.
void QKInterfaceEvalOptionalStackWithBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current,
                                                         uint32_t ordinal, QKObjectPart &r_found) {
    QKInterfaceEvalBackgroundOfStackByOrdinal(ctx, current, ordinal, r_found);
}

void QKInterfaceEvalOptionalStackWithBackgroundById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                                    QKObjectPart &r_found) {
    QKInterfaceEvalBackgroundOfStackById(ctx, current, id, r_found);
}

void QKInterfaceEvalOptionalStackWithBackgroundByName(QKExecutionContext &ctx, QKObjectPart current,
                                                      QKNameRef name, QKObjectPart &r_found) {
    QKInterfaceEvalBackgroundOfStackByName(ctx, current, name, r_found);
}

// ---------------------------------------------------------------------------------------
// Cards: the stack's lookups with its filters set for the one search and put back after.

enum CardChoice { kCardByOrdinal, kCardById, kCardByName };

static QKCard *FindCard(QKStack *stack, QKObject *background, bool marked, CardChoice choice, uint32_t number,
                        QKNameRef name) {
    if (stack == nullptr)
        return nullptr;
    bool was_marked = stack->getStateBits(kQKStackStateMarkedFilter);
    uint32_t old_background = stack->backgroundFilter;
    if (marked)
        stack->setMarkedFilter();
    if (background != nullptr)
        stack->setBackgroundFilter(background);
    QKCard *card = choice == kCardByOrdinal ? stack->getChild(number, nullptr, kQKObjectTypeCard)
                   : choice == kCardById    ? stack->findCardById(number)
                                            : stack->getChild(kQKChunkPartByExpression, QKNameGetString(name),
                                                              kQKObjectTypeCard);
    stack->setState(was_marked, kQKStackStateMarkedFilter);
    stack->backgroundFilter = old_background;
    return card;
}

static void CardLevel(QKExecutionContext &ctx, QKObjectPart current, bool of_background, bool marked, CardChoice choice,
                   uint32_t number, QKNameRef name, QKObjectPart &r_found) {
    QKObject *background = of_background ? GroupOf(current) : nullptr;
    Found(FindCard(StackOf(current), background, marked, choice, number, name), 0, ctx, kQKExecErrorObjectCard,
          r_found);
}

void QKInterfaceEvalCardOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                         uint32_t ordinal, QKObjectPart &r_found) {
    CardLevel(ctx, current, false, marked, kCardByOrdinal, ordinal, nullptr, r_found);
}

void QKInterfaceEvalCardOfStackById(QKExecutionContext &ctx, QKObjectPart current, bool marked, uint32_t id,
                                    QKObjectPart &r_found) {
    CardLevel(ctx, current, false, marked, kCardById, id, nullptr, r_found);
}

void QKInterfaceEvalCardOfStackByName(QKExecutionContext &ctx, QKObjectPart current, bool marked, QKNameRef name,
                                      QKObjectPart &r_found) {
    CardLevel(ctx, current, false, marked, kCardByName, 0, name, r_found);
}

void QKInterfaceEvalCardOfBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                              uint32_t ordinal, QKObjectPart &r_found) {
    CardLevel(ctx, current, true, marked, kCardByOrdinal, ordinal, nullptr, r_found);
}

void QKInterfaceEvalCardOfBackgroundById(QKExecutionContext &ctx, QKObjectPart current, bool marked, uint32_t id,
                                         QKObjectPart &r_found) {
    CardLevel(ctx, current, true, marked, kCardById, id, nullptr, r_found);
}

void QKInterfaceEvalCardOfBackgroundByName(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                           QKNameRef name, QKObjectPart &r_found) {
    CardLevel(ctx, current, true, marked, kCardByName, 0, name, r_found);
}

void QKInterfaceEvalThisCardOfStack(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found) {
    if (CardOf(current) != nullptr || GroupOf(current) != nullptr) {
        r_found = current;
        return;
    }
    QKStack *stack = StackOf(current);
    QKCard *card = stack != nullptr ? stack->getChild(kQKChunkPartThis, nullptr, kQKObjectTypeCard) : nullptr;
    Found(card, 0, ctx, kQKExecErrorObjectNoCard, r_found);
}

// ---------------------------------------------------------------------------------------
// Groups and controls. A card's controls answer with the card's id as their part.

static void OnCard(QKExecutionContext &ctx, QKCard *card, QKObject *control, uint16_t error, QKObjectPart &r_found) {
    Found(control, card != nullptr ? card->getId() : 0, ctx, error, r_found);
}

static uint16_t MissError(uint32_t type) {
    return type == kQKObjectTypeGroup ? kQKExecErrorObjectGroupOfCard : kQKExecErrorObjectControlOfCard;
}

static QKObject *ByIdInStack(QKCard *card, uint32_t type, uint32_t id) {
    QKStack *stack = card != nullptr ? card->getStack() : nullptr;
    return stack != nullptr ? stack->getControlById(type, id, true) : nullptr;
}

void QKInterfaceEvalObjectOfCardByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                          uint32_t scope, uint32_t ordinal, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    OnCard(ctx, card, card != nullptr ? card->getControlByOrdinal(ordinal, type, scope) : nullptr, MissError(type), r_found);
}

void QKInterfaceEvalObjectOfCardById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t scope,
                                     uint32_t id, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    OnCard(ctx, card, card != nullptr ? card->findControlById(id, type, scope) : nullptr, MissError(type), r_found);
}

void QKInterfaceEvalObjectOfCardOrStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                            uint32_t scope, uint32_t id, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    QKObject *found = card != nullptr ? card->findControlById(id, type, scope) : nullptr;
    if (found == nullptr)
        found = ByIdInStack(card, type, id);
    OnCard(ctx, card, found, MissError(type), r_found);
}

void QKInterfaceEvalObjectOfCardByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t scope,
                                       QKNameRef name, QKObjectPart &r_found) {
    QKCard *card = CardOf(current);
    OnCard(ctx, card, card != nullptr ? card->getControlByName(name, type, scope) : nullptr, MissError(type), r_found);
}

void QKInterfaceEvalObjectOfGroupByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                           uint32_t ordinal, QKObjectPart &r_found) {
    QKGroup *group = GroupOf(current);
    Found(group != nullptr ? group->findChildByOrdinal(ordinal, type) : nullptr, current.part, ctx,
          MissError(type), r_found);
}

void QKInterfaceEvalObjectOfGroupById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t id,
                                      QKObjectPart &r_found) {
    QKGroup *group = GroupOf(current);
    Found(group != nullptr ? group->findChildById(id, type) : nullptr, current.part, ctx,
          MissError(type), r_found);
}

void QKInterfaceEvalObjectOfGroupByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                        QKNameRef name, QKObjectPart &r_found) {
    QKGroup *group = GroupOf(current);
    Found(group != nullptr ? group->findChildByName(name, type) : nullptr, current.part, ctx,
          MissError(type), r_found);
}

void QKInterfaceEvalGroupOfCardByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                         uint32_t ordinal, QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardByOrdinal(ctx, current, kQKObjectTypeGroup, scope, ordinal, r_found);
}

void QKInterfaceEvalGroupOfCardById(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope, uint32_t id,
                                    QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardById(ctx, current, kQKObjectTypeGroup, scope, id, r_found);
}

void QKInterfaceEvalGroupOfCardOrStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                           uint32_t id, QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardOrStackById(ctx, current, kQKObjectTypeGroup, scope, id, r_found);
}

void QKInterfaceEvalGroupOfCardByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                      QKNameRef name, QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfCardByName(ctx, current, kQKObjectTypeGroup, scope, name, r_found);
}

void QKInterfaceEvalGroupOfGroupByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                          QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfGroupByOrdinal(ctx, current, kQKObjectTypeGroup, ordinal, r_found);
}

void QKInterfaceEvalGroupOfGroupById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                     QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfGroupById(ctx, current, kQKObjectTypeGroup, id, r_found);
}

void QKInterfaceEvalGroupOfGroupByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found) {
    QKInterfaceEvalObjectOfGroupByName(ctx, current, kQKObjectTypeGroup, name, r_found);
}

void QKInterfaceEvalMenubarAsObject(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found) {
    QKStack *stack = StackOf(current);
    QKNameRef menubar = stack != nullptr ? stack->getMenubar() : nullptr;
    QKObject *group = menubar != nullptr && !QKNameIsEmpty(menubar)
                          ? stack->findBackgroundByName(QKNameGetString(menubar))
                          : nullptr;
    Found(group, 0, ctx, kQKExecErrorObjectNone, r_found);
}

// ---------------------------------------------------------------------------------------
// Current objects.

static void StackRole(QKExecutionContext &ctx, QKStack *stack, QKObjectPart &r_found) {
    Found(stack, 0, ctx, kQKExecErrorObjectNone, r_found);
}

void QKInterfaceEvalTopStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    StackRole(ctx, QKtopstack, r_found);
}

void QKInterfaceEvalClickStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    StackRole(ctx, QKclickstack, r_found);
}

void QKInterfaceEvalMouseStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    StackRole(ctx, QKmousestack, r_found);
}

void QKInterfaceEvalMouseControlAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    QKControl *control = QKCard::getMouseControlOfMouseStack();
    QKCard *card = QKmousestack != nullptr ? QKmousestack->getCurrentCard() : nullptr;
    OnCard(ctx, card, control, kQKExecErrorObjectNone, r_found);
}

// The focused control, else the current card of the default stack.
void QKInterfaceEvalFocusedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    QKCard *card = QKdefaultstack != nullptr ? QKdefaultstack->getCurrentCard() : nullptr;
    QKObject *focused = card != nullptr ? card->getFocusedControl() : nullptr;
    if (focused == nullptr) {
        Found(card, 0, ctx, kQKExecErrorObjectNone, r_found);
        return;
    }
    OnCard(ctx, card, focused, kQKExecErrorObjectNone, r_found);
}

// Minimal form (interface, fields, images): there is no selection, and no fields or images
// yet (issues 'Interface module ...', 'Fields and text ...', 'Images ...'): these sources
// never name an object.
void QKInterfaceEvalSelectedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(nullptr, 0, ctx, kQKExecErrorObjectNone, r_found);
}

void QKInterfaceEvalClickFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(nullptr, 0, ctx, kQKExecErrorObjectNone, r_found);
}

void QKInterfaceEvalSelectedFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(nullptr, 0, ctx, kQKExecErrorObjectNone, r_found);
}

void QKInterfaceEvalSelectedImageAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(nullptr, 0, ctx, kQKExecErrorObjectNone, r_found);
}

void QKInterfaceEvalFoundFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found) {
    Found(nullptr, 0, ctx, kQKExecErrorObjectNone, r_found);
}
