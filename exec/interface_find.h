// The Interface module's find, sort and mark operations: the text searches and sorts of the
// find and sort commands, and the card marks of mark and unmark. The card walks themselves
// are the stack's (stacks/stack_find.cpp); these operations choose the stack, call the
// walk and report its failure.
#pragma once

#include "script/execution_context.h"

#include <cstdint>

class QKChunk;
class QKObject;
class QKStack;

// Execution errors.
enum : uint16_t {
    kQKExecErrorSortFailed = 551,
};

// ---- Find and sort.
// Empty text clears the found box and puts "not found" into the result; else the default
// stack finds (the result "not found" or empty).
void QKInterfaceExecFind(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field);
// The stack (null: the default stack) sorts its cards by the key; failure is 551.
void QKInterfaceExecSortCardsOfStack(QKExecutionContext &ctx, QKStack *stack, uint32_t direction, uint32_t format,
                                     QKExpression *key, bool marked);
void QKInterfaceExecSortField(QKExecutionContext &ctx, QKObject *field, uint32_t part, uint32_t chunk_type,
                              uint32_t direction, uint32_t format, QKExpression *key);
// The text (replaced by the sorted text, one reference in and out) by items (chunk type 62)
// or lines (the others); a line delimiter that ends the text stays at its end. 551 when the
// delimiter is empty or the sort fails.
void QKInterfaceExecSortContainer(QKExecutionContext &ctx, QKStringRef &x_text, uint32_t chunk_type,
                                  uint32_t direction, uint32_t format, QKExpression *key);

// ---- Marks (exec/interface_mark.cpp).
void QKInterfaceExecMarkCard(QKExecutionContext &ctx, QKObject *card, uint32_t part);
void QKInterfaceExecUnmarkCard(QKExecutionContext &ctx, QKObject *card, uint32_t part);
// The condition is evaluated for each card of the default stack.
void QKInterfaceExecMarkCardsConditional(QKExecutionContext &ctx, QKExpression *condition);
void QKInterfaceExecUnmarkCardsConditional(QKExecutionContext &ctx, QKExpression *condition);
void QKInterfaceExecMarkAllCards(QKExecutionContext &ctx);
void QKInterfaceExecUnmarkAllCards(QKExecutionContext &ctx);
void QKInterfaceExecMarkFind(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field);
void QKInterfaceExecUnmarkFind(QKExecutionContext &ctx, uint32_t mode, QKStringRef text, QKChunk *field);
