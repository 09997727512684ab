// The Engine module's execution control: running text, sending, calling, dispatching and
// scheduling messages, waiting, quitting, the front and back scripts, the stacks in use,
// the error and message locks, and the moves of values between expressions and variables
// that "get", "set", "put", "return" and "delete" make. Each operation takes the running
// context first and reports a failure as a numbered execution error at the context's line
// and column (the status becomes error), unless its comment says otherwise.
#pragma once

#include "foundation/foundation.h"
#include "script/exec_value.h"
#include "script/text_chunks.h"

#include <cstdint>

class QKExecutionContext;
class QKExpression;
class QKObject;
class QKParameter;
class QKStack;
class QKVarref;
class QKSettableExpression;

// Execution errors of the module.
enum : uint16_t {
    kQKExecErrorDispatchInterrupted = 240,
    kQKExecErrorInsertScript = 265,
    kQKExecErrorPutOutput = 467,
    kQKExecErrorSendFailed = 529,
    kQKExecErrorSetFailed = 535,
    kQKExecErrorNoSuchStack = 568,
    kQKExecErrorSendNotCommand = 573,
    kQKExecErrorWaitInterrupted = 624,
    kQKExecErrorWaitCondition = 625,
    kQKExecErrorDispatchFailed = 675,
    kQKExecErrorNoCaller = 778,
    kQKExecErrorSchedule = 807,
    kQKExecErrorUsingScript = 845,
    kQKExecErrorUrlResultVariable = 511,
};

// Time units: the function keyword numbers that time clauses pass; 0 is the wait form
// without a duration of its own.
enum : uint32_t {
    kQKTimeUnitNone = 0,
    kQKTimeUnitMilliseconds = 129,
    kQKTimeUnitSeconds = 191,
    kQKTimeUnitTicks = 236,
};

// Put prepositions (the factor table's which codes).
enum : uint32_t {
    kQKPutAfter = 1,
    kQKPutBefore = 4,
    kQKPutInto = 7,
};

// Handler kinds of dispatch.
enum : uint8_t {
    kQKDispatchCommand = 1,
    kQKDispatchFunction = 2,
};

// A text chunk of a variable: the reference and the marked range of the whole value (text
// holds the whole value after any delimiters the chunk needed were added; added counts
// them).
struct QKVariableChunk {
    QKVarref *varref;
    QKTextChunkRange range;
};

// A duration in seconds from a count and a unit code.
double QKEngineSecondsFromUnit(double duration, uint32_t unit);

// The message text "name param,param,...": the name up to the first of tab, line feed,
// vertical tab, form feed, carriage return or space; one character skipped; the rest cut at
// commas outside double quotes. Each parameter is evaluated as an expression in the
// context with errors suppressed, keeping its text when it does not evaluate; the status
// is normal afterwards. False only when memory runs out (nothing is handed out then).
bool QKEngineParseMessageText(QKExecutionContext &ctx, QKStringRef text, QKNameRef &r_name,
                              QKParameter *&r_parameters);

// Running text.
void QKEngineExecDo(QKExecutionContext &ctx, QKStringRef script, uint16_t line, uint16_t column);
void QKEngineExecDoInCaller(QKExecutionContext &ctx, QKStringRef script, uint16_t line, uint16_t column);

// Messages. A null target is the context's object.
void QKEngineExecSend(QKExecutionContext &ctx, QKStringRef message, QKObject *target);
void QKEngineExecCall(QKExecutionContext &ctx, QKStringRef message, QKObject *target);
void QKEngineExecSendInTime(QKExecutionContext &ctx, QKStringRef message, QKObject *target, uint32_t part,
                            double delay, uint32_t unit);
// The parameters stay the caller's.
void QKEngineExecDispatch(QKExecutionContext &ctx, uint8_t kind, QKNameRef message, QKObject *target,
                          QKParameter *parameters);
void QKEngineExecCancelMessage(QKExecutionContext &ctx, uint32_t id);

// The front and back scripts; entries are only marked removed here.
void QKEngineExecInsertScriptOfObjectInto(QKExecutionContext &ctx, QKObject *object, bool front);
void QKEngineExecRemoveAllScriptsFrom(QKExecutionContext &ctx, bool front);
void QKEngineExecRemoveScriptOfObjectFrom(QKExecutionContext &ctx, QKObject *object, bool front);

// The stacks in use.
void QKEngineExecStartUsingStack(QKExecutionContext &ctx, QKStack *stack);
void QKEngineExecStartUsingStackByName(QKExecutionContext &ctx, QKValueRef name);
void QKEngineExecStopUsingStack(QKExecutionContext &ctx, QKStack *stack);
void QKEngineExecStopUsingStackByName(QKExecutionContext &ctx, QKValueRef name);

// The locks: no nesting, one unlock undoes any number of locks.
extern QKObject *QKlockerrorsobject;
void QKEngineExecLockErrors(QKExecutionContext &ctx);
void QKEngineExecUnlockErrors(QKExecutionContext &ctx);
void QKEngineExecLockMessages(QKExecutionContext &ctx);
void QKEngineExecUnlockMessages(QKExecutionContext &ctx);

// Waits on the display's wait.
void QKEngineExecWaitFor(QKExecutionContext &ctx, double duration, uint32_t unit, bool with_messages);
void QKEngineExecWaitUntil(QKExecutionContext &ctx, QKExpression *condition, bool with_messages);
void QKEngineExecWaitWhile(QKExecutionContext &ctx, QKExpression *condition, bool with_messages);

void QKEngineExecQuit(QKExecutionContext &ctx, int32_t exit_code);

// Moving values. Get consumes the record.
void QKEngineExecGet(QKExecutionContext &ctx, QKExecValue &x_value);
void QKEngineExecSet(QKExecutionContext &ctx, QKSettableExpression *node, QKValueRef value);
void QKEngineExecPutOutput(QKExecutionContext &ctx, QKStringRef text);
// The data's bytes as UTF-16 code units of the host's order.
void QKEngineExecPutOutputData(QKExecutionContext &ctx, QKDataRef data);
// A null chunk puts into, before or after the whole variable.
void QKEngineExecPutIntoVariable(QKExecutionContext &ctx, QKValueRef value, uint32_t preposition, QKVarref *varref,
                                 const QKVariableChunk *chunk);
// Consumes the record; without a chunk it is stored as it is, keeping its kind.
void QKEngineExecPutExecValueIntoVariable(QKExecutionContext &ctx, QKExecValue &x_value, uint32_t preposition,
                                          QKVarref *varref, const QKVariableChunk *chunk);
void QKEngineExecReturnValue(QKExecutionContext &ctx, QKValueRef value);
void QKEngineExecDeleteVariable(QKExecutionContext &ctx, QKVarref *varref);
void QKEngineExecDeleteVariableChunks(QKExecutionContext &ctx, const QKVariableChunk *chunks, uint32_t count);

// "the result" and the URL result of a "return ... with": the variable form evaluates the
// variable (511 when it cannot), takes its content as the URL result and deletes it.
void QKNetworkExecReturnValueAndUrlResult(QKExecutionContext &ctx, QKValueRef value, QKValueRef url_result);
void QKNetworkExecReturnValueAndUrlResultFromVar(QKExecutionContext &ctx, QKValueRef value, QKVarref *varref);

// The debug context stack: a push happens only while the depth is below the limit and
// answers whether it happened; pop only what was pushed.
bool QKEngineDebugContextPush(QKExecutionContext &ctx);
void QKEngineDebugContextPop(bool pushed);
