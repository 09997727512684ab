// Resolving the levels of an object chunk: each operation takes the object found so far
// (with its part: the card meant, 0 for none) and one level's choice, and answers the
// object that level names. A miss adds the operation's own execution error and leaves the
// context at error; the answer is then {null, 0}.
//
// Minimal form (interface): these are written over the stack, card and group lookups as
// they stand (issue 'Interface module ...' replaces them): menus, clips and stacks held as
// data are the least those lookups give.
#pragma once

#include "foundation/foundation.h"
#include "script/debugger.h"

#include <cstdint>

class QKExecutionContext;

// The errors a miss adds.
enum : uint16_t {
    kQKExecErrorObjectBackground = 62,
    kQKExecErrorObjectCard = 63,
    kQKExecErrorObjectControl = 69,
    kQKExecErrorObjectStack = 72,
    kQKExecErrorObjectGroupOfCard = 87,
    kQKExecErrorObjectNoCard = 88,
    kQKExecErrorObjectControlOfCard = 89,
    kQKExecErrorObjectNoStackData = 91,
    kQKExecErrorObjectNone = 92,
};

// Stacks: the stack of the current object (by id or name, also another main stack or a
// stack file), and a substack of a stack.
void QKInterfaceEvalStackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalStackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found);
void QKInterfaceEvalSubstackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                        QKObjectPart &r_found);
void QKInterfaceEvalSubstackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                          QKObjectPart &r_found);
void QKInterfaceEvalDefaultStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
// Stack file data as a stack.
void QKInterfaceEvalBinaryStackAsObject(QKExecutionContext &ctx, QKDataRef data, QKObjectPart &r_found);

// Clips of the current object's stack (type 42 audio, 43 video).
void QKInterfaceEvalClipOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                         uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalClipOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t id,
                                    QKObjectPart &r_found);
void QKInterfaceEvalClipOfStackByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                      QKNameRef name, QKObjectPart &r_found);

// Backgrounds of the current object's stack; the Optional forms answer the background as
// the scope of a card level that follows (the same object, as the card level tells).
void QKInterfaceEvalBackgroundOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                               QKObjectPart &r_found);
void QKInterfaceEvalBackgroundOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                          QKObjectPart &r_found);
void QKInterfaceEvalBackgroundOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                            QKObjectPart &r_found);
void QKInterfaceEvalOptionalStackWithBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current,
                                                         uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalOptionalStackWithBackgroundById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                                    QKObjectPart &r_found);
void QKInterfaceEvalOptionalStackWithBackgroundByName(QKExecutionContext &ctx, QKObjectPart current,
                                                      QKNameRef name, QKObjectPart &r_found);

// Cards of a stack, or of a background's stack among the cards that hold it; marked
// counts only the marked cards.
void QKInterfaceEvalCardOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                         uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalCardOfStackById(QKExecutionContext &ctx, QKObjectPart current, bool marked, uint32_t id,
                                    QKObjectPart &r_found);
void QKInterfaceEvalCardOfStackByName(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                      QKNameRef name, QKObjectPart &r_found);
void QKInterfaceEvalCardOfBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                              uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalCardOfBackgroundById(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                         uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalCardOfBackgroundByName(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                           QKNameRef name, QKObjectPart &r_found);
// A card or group stays; a stack gives its current card (88 when it has none).
void QKInterfaceEvalThisCardOfStack(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found);

// Groups of a card (scope 0, 44 or 45) or of a group; the CardOrStack form looks in the
// whole stack when the card has no such group.
void QKInterfaceEvalGroupOfCardByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                         uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalGroupOfCardById(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope, uint32_t id,
                                    QKObjectPart &r_found);
void QKInterfaceEvalGroupOfCardOrStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                           uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalGroupOfCardByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t scope,
                                      QKNameRef name, QKObjectPart &r_found);
void QKInterfaceEvalGroupOfGroupByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                          QKObjectPart &r_found);
void QKInterfaceEvalGroupOfGroupById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                     QKObjectPart &r_found);
void QKInterfaceEvalGroupOfGroupByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found);

// Controls of a type (48 any) of a card or of a group.
void QKInterfaceEvalObjectOfCardByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                          uint32_t scope, uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalObjectOfCardById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t scope,
                                     uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalObjectOfCardOrStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                            uint32_t scope, uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalObjectOfCardByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                       uint32_t scope, QKNameRef name, QKObjectPart &r_found);
void QKInterfaceEvalObjectOfGroupByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                           uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalObjectOfGroupById(QKExecutionContext &ctx, QKObjectPart current, uint32_t type, uint32_t id,
                                      QKObjectPart &r_found);
void QKInterfaceEvalObjectOfGroupByName(QKExecutionContext &ctx, QKObjectPart current, uint32_t type,
                                        QKNameRef name, QKObjectPart &r_found);
// The group the stack names as its menu bar.
void QKInterfaceEvalMenubarAsObject(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found);

// The current-object sources that need the interface's state: none of them is kept yet.
void QKInterfaceEvalSelectedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalTopStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalClickStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalMouseStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalClickFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalSelectedFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalSelectedImageAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalFoundFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalMouseControlAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalFocusedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
