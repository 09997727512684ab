// The "Arrays" exec-module operations: keys, split and combine, union and intersect, and
// the array tests. Keys are names, looked up case-sensitively when the handler says so.
// Allocation and text-conversion failures set the status to error without a code.
#pragma once

#include "script/execution_context.h"

constexpr uint16_t kQKArraysErrorEmptyDelimiter = 23;

// The keys one per line, in storage order.
void QKArraysEvalKeys(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_keys);
// A null key delimiter splits into the keys 1, 2, ...; an empty delimiter raises 23. On
// failure r_array is null.
void QKArraysExecSplit(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, QKStringRef key_delimiter,
                       QKArrayRef &r_array);
// Each piece becomes a key whose value is true.
void QKArraysExecSplitAsSet(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, QKArrayRef &r_array);
// Elements sorted by key text in code-point order; with a key delimiter each is written as
// key, key delimiter, value.
void QKArraysExecCombine(QKExecutionContext &ctx, QKArrayRef array, QKStringRef delimiter, QKStringRef key_delimiter,
                         QKStringRef &r_text);
void QKArraysExecCombineByRow(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text);
// The keys in storage order.
void QKArraysExecCombineAsSet(QKExecutionContext &ctx, QKArrayRef array, QKStringRef delimiter, QKStringRef &r_text);

void QKArraysExecUnion(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, QKValueRef &r_result);
void QKArraysExecUnionRecursive(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, QKValueRef &r_result);
void QKArraysExecIntersect(QKExecutionContext &ctx, QKValueRef target, QKValueRef source, QKValueRef &r_result);
void QKArraysExecIntersectRecursive(QKExecutionContext &ctx, QKValueRef target, QKValueRef source,
                                    QKValueRef &r_result);

// An array with at least one element.
void QKArraysEvalIsAnArray(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKArraysEvalIsNotAnArray(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKArraysEvalIsAmongTheKeysOf(QKExecutionContext &ctx, QKNameRef key, QKArrayRef array, bool &r_result);
void QKArraysEvalIsNotAmongTheKeysOf(QKExecutionContext &ctx, QKNameRef key, QKArrayRef array, bool &r_result);
