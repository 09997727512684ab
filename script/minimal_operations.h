// Minimal form: exec-module operations that the function and operator templates call
// before their modules have them. Each is the least its template needs, with the answer
// the full operation gives:
//   Engine.Param, Params, ParamCount, Result, Me
//                                  issue 'Script execution and message commands, ...'
//   QKStatisticsFunctionCollectNumbers  issue 'Function syntax classes ...'
// "me" answers the object's name: the text of fields and buttons comes with their
// objects. The issues named replace these, and this file goes with them.
#pragma once

#include "script/execution_context.h"

#include <cstdint>

// The running handler's parameter (0 its name); empty past the passed ones and outside a
// handler.
void QKMinimalEngineEvalParam(QKExecutionContext &ctx, int32_t index, QKValueRef &r_value);
// The handler's name, then "(" for a function handler or one space, then each passed
// parameter quoted, separated by commas, then ")" for a function handler.
void QKMinimalEngineEvalParams(QKExecutionContext &ctx, QKStringRef &r_text);
void QKMinimalEngineEvalParamCount(QKExecutionContext &ctx, int32_t &r_count);
// A copy of "the result".
void QKMinimalEngineEvalResult(QKExecutionContext &ctx, QKValueRef &r_value);
void QKMinimalEngineEvalMe(QKExecutionContext &ctx, QKStringRef &r_text);

// Execution error of a value that is not a number among the statistics' arguments.
constexpr uint16_t kQKExecErrorStatisticsArgument = 220;

// The numbers of a statistics function's arguments into a new array (freed with
// QKMemoryDeleteArray): each argument as a number; a single argument gives the
// elements of its array, or else the comma-separated items of its text (an empty item is
// 0); no arguments give none. False after adding 220 when a value is no number.
class QKParameter;
bool QKStatisticsFunctionCollectNumbers(QKParameter *params, QKExecutionContext &ctx, double *&r_numbers,
                                        uint32_t &r_count);
