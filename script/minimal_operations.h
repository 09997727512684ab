// Minimal form: exec-module operations that the function and operator templates call
// before their modules have them. Each is the least its template needs, with the answer
// the full operation gives:
//   QKStatisticsFunctionCollectNumbers  issue 'Function syntax classes ...'
// The issue named replaces it, and this file goes with it.
#pragma once

#include "script/execution_context.h"

#include <cstdint>

// Execution error of a value that is not a number among the statistics' arguments.
constexpr uint16_t kQKExecErrorStatisticsArgument = 220;

// The numbers of a statistics function's arguments into a new array (freed with
// QKMemoryDeleteArray): each argument as a number; a single argument gives the
// elements of its array, or else the comma-separated items of its text (an empty item is
// 0); no arguments give none. False after adding 220 when a value is no number.
class QKParameter;
bool QKStatisticsFunctionCollectNumbers(QKParameter *params, QKExecutionContext &ctx, double *&r_numbers,
                                        uint32_t &r_count);
