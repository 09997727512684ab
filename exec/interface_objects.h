// Object references of the Interface module: resolving the levels of an object chunk,
// turning texts and stack data into objects, the text of objects used as containers and
// putting text into fields and objects.
//
// Each resolution operation takes the object found so far (with its part: the id of the
// card a control is addressed through, 0 for none) and one level's choice, and answers the
// object that level names. A miss adds the operation's own execution error and leaves the
// context at error; the answer is then {null, 0}. The chunk node (syntax/chunk_objects.cpp)
// calls one operation a level; the errors its own operands raise while they evaluate are
// its own (62, 63, 69, 72).
#pragma once

#include "foundation/foundation.h"
#include "script/debugger.h"
#include "script/exec_value.h"
#include "script/text_chunks.h"

#include <cstdint>

class QKExecutionContext;
class QKStack;

// The errors the operations add.
enum : uint16_t {
    // Raised by the chunk node when a level's operand does not evaluate.
    kQKExecErrorObjectBackground = 62,
    kQKExecErrorObjectCard = 63,
    kQKExecErrorObjectControl = 69, // also: a text that is no object reference
    kQKExecErrorObjectStack = 72,
    // Misses.
    kQKExecErrorObjectPutField = 85,          // a field's text range could not be replaced
    kQKExecErrorObjectGroupOfCard = 87,       // no such group or background
    kQKExecErrorObjectNoCard = 88,            // no such card
    kQKExecErrorObjectControlOfCard = 89,     // no such control or clip
    kQKExecErrorObjectNoStackData = 91,       // no such stack (stack data included)
    kQKExecErrorObjectNone = 92,              // no such special object
    kQKExecErrorObjectNoText = 94,            // the object holds no text
};

// ---------------------------------------------------------------------------------------
// Stacks.

// The stack of the current object by name (its family, every main stack's family, then
// stack files) or by alternative id (the family, then every main stack).
void QKInterfaceEvalStackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalStackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                       QKObjectPart &r_found);
// A stack of the current object's own family (by name or number; by alternative id).
void QKInterfaceEvalSubstackOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                        QKObjectPart &r_found);
void QKInterfaceEvalSubstackOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                          QKObjectPart &r_found);
void QKInterfaceEvalDefaultStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
// The home stack; the stack named "help" as the default stack finds it (92 when none).
void QKInterfaceEvalHomeStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalHelpStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
// The stack that stack data (a string or data value) holds, read by the dispatcher's file
// reader; 91 when the value is not stack data or does not load.
void QKInterfaceEvalBinaryStackAsObject(QKExecutionContext &ctx, QKValueRef value, QKObjectPart &r_found);

// Whether a value looks like stack data: longer than 8 characters, beginning with "SFLN"
// or holding "# Quenlark " (the text header) somewhere.
bool QKInterfaceValueIsStackData(QKExecutionContext &ctx, QKValueRef value);
// The stack loaded from stack data; r_is_data tells whether the value looked like stack
// data at all (a value that does and still loads nothing is bad stack data). No error is
// added; the dispatcher's reader may leave a text in "the result".
void QKInterfaceStackFromData(QKExecutionContext &ctx, QKValueRef value, QKStack *&r_stack, bool &r_is_data);

// The stack to use for an object: a stack itself, else the object's stack (part 0).
void QKInterfaceStackRefFromObject(QKExecutionContext &ctx, QKObjectPart object, QKObjectPart &r_stack);
// A group gives its stack with the stack's background filter set to the group; a card its
// stack (part 0); anything else stays as it is.
void QKInterfaceStackRefWithBackgroundFilter(QKExecutionContext &ctx, QKObjectPart object, QKObjectPart &r_found);

// The object a text names as an object reference, parsed and resolved with every error
// suppressed; false when it names none.
bool QKInterfaceObjectFromString(QKExecutionContext &ctx, QKStringRef text, QKObjectPart &r_found);

// ---------------------------------------------------------------------------------------
// Clips of the current object's stack.

void QKInterfaceEvalAudioClipOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                              QKObjectPart &r_found);
void QKInterfaceEvalAudioClipOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                         QKObjectPart &r_found);
void QKInterfaceEvalAudioClipOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                           QKObjectPart &r_found);
void QKInterfaceEvalVideoClipOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                              QKObjectPart &r_found);
void QKInterfaceEvalVideoClipOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                         QKObjectPart &r_found);
void QKInterfaceEvalVideoClipOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                           QKObjectPart &r_found);

// ---------------------------------------------------------------------------------------
// Backgrounds and cards.

void QKInterfaceEvalBackgroundOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                               QKObjectPart &r_found);
void QKInterfaceEvalBackgroundOfStackById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                          QKObjectPart &r_found);
void QKInterfaceEvalBackgroundOfStackByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                            QKObjectPart &r_found);
// The stack with its background filter set to the background found; the stack unfiltered
// when there is none. No error.
void QKInterfaceEvalStackWithBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current, uint32_t ordinal,
                                                 QKObjectPart &r_found);
void QKInterfaceEvalStackWithBackgroundById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                            QKObjectPart &r_found);
void QKInterfaceEvalStackWithBackgroundByName(QKExecutionContext &ctx, QKObjectPart current, QKNameRef name,
                                              QKObjectPart &r_found);
// The same, but none when there is no such background (or no stack), so that the card
// level that follows misses (88) instead of searching every card. No error.
void QKInterfaceEvalOptionalStackWithBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current,
                                                         uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalOptionalStackWithBackgroundById(QKExecutionContext &ctx, QKObjectPart current, uint32_t id,
                                                    QKObjectPart &r_found);
void QKInterfaceEvalOptionalStackWithBackgroundByName(QKExecutionContext &ctx, QKObjectPart current,
                                                      QKNameRef name, QKObjectPart &r_found);

// Cards of the current object's stack; marked counts only the marked cards; ordinal 9 is
// the recent-card list's previous card. The part is the card's id. The name "window"
// (exactly) is the stack's current card.
void QKInterfaceEvalCardOfStackByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                         uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalCardOfStackById(QKExecutionContext &ctx, QKObjectPart current, bool marked, uint32_t id,
                                    QKObjectPart &r_found);
void QKInterfaceEvalCardOfStackByName(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                      QKNameRef name, QKObjectPart &r_found);
// The same among the cards of the background a StackWithBackground step set as the
// stack's filter, which is cleared afterwards; a null stack is 88.
void QKInterfaceEvalCardOfBackgroundByOrdinal(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                              uint32_t ordinal, QKObjectPart &r_found);
void QKInterfaceEvalCardOfBackgroundById(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                         uint32_t id, QKObjectPart &r_found);
void QKInterfaceEvalCardOfBackgroundByName(QKExecutionContext &ctx, QKObjectPart current, bool marked,
                                           QKNameRef name, QKObjectPart &r_found);
// A card or group stays with its part; a stack gives its current card (88 when it has none).
void QKInterfaceEvalThisCardOfStack(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found);

// ---------------------------------------------------------------------------------------
// Groups and controls.

// Groups of a card (scope 0, 44 or 45) or of a group; the CardOrStack form looks in the
// whole stack (part 0) when the card has no such group.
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

// Controls of a type (48 any) of a card or of a group (a group type misses with 87).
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
// The current menu bar group, else the current object's stack's "menubar" group, else the
// default menu bar (87 when none).
void QKInterfaceEvalMenubarAsObject(QKExecutionContext &ctx, QKObjectPart current, QKObjectPart &r_found);

// ---------------------------------------------------------------------------------------
// The engine's current objects (92 when there is none).

// The selection list's first object.
void QKInterfaceEvalSelectedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalTopStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalClickStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalMouseStackAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalClickFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalSelectedFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalSelectedImageAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
void QKInterfaceEvalFoundFieldAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
// The control under the mouse on the mouse stack's current card (none is no error); 92
// without a mouse stack.
void QKInterfaceEvalMouseControlAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);
// The default stack's current card's focused control, else that card.
void QKInterfaceEvalFocusedObjectAsObject(QKExecutionContext &ctx, QKObjectPart &r_found);

// ---------------------------------------------------------------------------------------
// Container text.

// The text of a container object as a whole range {text, 0, length}: the "text" property
// of an audio clip, video clip, image, button or field. Any other object: the empty text
// and error 94.
void QKInterfaceFetchContainerText(QKExecutionContext &ctx, QKObjectPart object, QKTextChunkRange &r_text);
// The function codes (the factor table's) of the chunk functions whose text lies in a field.
constexpr int32_t kQKInterfaceFunctionClickCharChunk = 27;
constexpr int32_t kQKInterfaceFunctionClickChunk = 28;
constexpr int32_t kQKInterfaceFunctionClickLine = 31;
constexpr int32_t kQKInterfaceFunctionClickText = 34;
constexpr int32_t kQKInterfaceFunctionFoundChunk = 79;
constexpr int32_t kQKInterfaceFunctionFoundLine = 81;
constexpr int32_t kQKInterfaceFunctionFoundText = 83;
constexpr int32_t kQKInterfaceFunctionMouseCharChunk = 134;
constexpr int32_t kQKInterfaceFunctionMouseChunk = 135;
constexpr int32_t kQKInterfaceFunctionMouseLine = 140;
constexpr int32_t kQKInterfaceFunctionMouseText = 143;
constexpr int32_t kQKInterfaceFunctionSelectedChunk = 193;
constexpr int32_t kQKInterfaceFunctionSelectedLine = 196;
constexpr int32_t kQKInterfaceFunctionSelectedText = 198;
// The text and the range that a chunk function (its function code) names inside a
// field; the whole text for other functions, 0..0 when the field gives no range, the empty
// text for objects other than fields.
void QKInterfaceMarkFunctionText(QKExecutionContext &ctx, QKObjectPart field, int32_t function,
                                 QKTextChunkRange &r_text);

// What a put goes into: the object and part, the whole text the chunk was marked in (none
// when the chunk names the whole object) with the marked range, and how many delimiters
// marking added at the end of that text to reach the chunk.
struct QKInterfaceTextMark {
    QKObject *object;
    uint32_t part;
    QKValueRef text; // borrowed
    uint32_t start;
    uint32_t end;
    int32_t added;
};

// Put modes: 7 into (replace the range), 1 after (insert at its end), others before.
void QKInterfacePutIntoField(QKExecutionContext &ctx, QKStringRef text, uint32_t mode, const QKInterfaceTextMark &mark);
void QKInterfacePutDataIntoField(QKExecutionContext &ctx, QKDataRef data, uint32_t mode,
                                 const QKInterfaceTextMark &mark);
// The same over the "text" property of an audio clip, video clip, button or image.
void QKInterfacePutIntoObject(QKExecutionContext &ctx, QKStringRef text, uint32_t mode,
                              const QKInterfaceTextMark &mark);
// Into the whole object the value is written as it is; otherwise as a string. Consumes the
// record.
void QKInterfacePutExecValueIntoObject(QKExecutionContext &ctx, QKExecValue &x_value, uint32_t mode,
                                       const QKInterfaceTextMark &mark);
