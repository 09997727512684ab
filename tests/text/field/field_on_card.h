// A new stack of one card (id 1001, current) holding the field (id 1002) as its control: the
// world that the field's card-level operations and chunk locations need. The caller deletes
// the stack after taking the field back out of it.
#pragma once

#include "stacks/card.h"
#include "stacks/stack.h"
#include "text/field/field.h"

inline void PutFieldOnNewCard(QKField *field, QKStack *&r_stack, QKCard *&r_card) {
    r_stack = new QKStack;
    r_card = new QKCard;
    r_card->setId(1001);
    r_stack->addCard(r_card);
    r_stack->setCurrentCard(r_card);
    field->setId(1002);
    r_stack->appendControl(field);
    r_card->addControl(field);
    field->setParent(r_card);
}

// Closes the field, takes it back out of the card and the stack, and deletes the stack; the
// field is the caller's again.
inline void TakeFieldOffCard(QKField *field, QKStack *stack, QKCard *card) {
    while (field->getOpenCount() != 0)
        field->close();
    card->removeControl(field);
    stack->removeControl(field);
    field->setParent(nullptr);
    delete stack;
}
