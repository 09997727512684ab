// The "Arrays" exec-module operations: keys, split and combine, union and intersect, and
// the array tests. Keys are names, looked up case-sensitively when the handler says so.
// Allocation and text-conversion failures set the status to error without a code.
#pragma once

#include "script/execution_context.h"

constexpr uint16_t kQKArraysErrorEmptyDelimiter = 23;
constexpr uint16_t kQKArraysErrorMatrixMultiply = 305;
constexpr uint16_t kQKArraysErrorTranspose = 601;
constexpr uint16_t kQKArraysErrorVersion = 632;

// The keys one per line, in storage order.
void QKArraysEvalKeys(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_keys);
// A null key delimiter splits into the keys 1, 2, ...; an empty delimiter raises 23. On
// failure r_array is null.
void QKArraysExecSplit(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, QKStringRef key_delimiter,
                       QKArrayRef &r_array);
// Each piece becomes a key whose value is true.
void QKArraysExecSplitAsSet(QKExecutionContext &ctx, QKStringRef text, QKStringRef delimiter, QKArrayRef &r_array);
// Rows at the row delimiter, cells at the column delimiter; column n (key n) holds the
// n-th cell of every row, one per line of the row delimiter. 23 for an empty delimiter.
void QKArraysExecSplitByColumn(QKExecutionContext &ctx, QKStringRef text, QKArrayRef &r_array);
// Elements sorted by key text in code-point order; with a key delimiter each is written as
// key, key delimiter, value.
void QKArraysExecCombine(QKExecutionContext &ctx, QKArrayRef array, QKStringRef delimiter, QKStringRef key_delimiter,
                         QKStringRef &r_text);
void QKArraysExecCombineByRow(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text);
// The inverse of split by column: the keys must be consecutive positive integers, else
// the result is the empty text.
void QKArraysExecCombineByColumn(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text);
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

// A null version, or one from 7.0, writes the byte 6 and a stream value; older versions
// the byte 5 and the typed stack-file form. 632 for a version outside the accepted set.
void QKArraysEvalArrayEncode(QKExecutionContext &ctx, QKArrayRef array, QKStringRef version, QKDataRef &r_data);
// The inverse of the encoding; the single byte 2 is the empty array. Undecodable data
// sets the status to error without a code, r_array null.
void QKArraysEvalArrayDecode(QKExecutionContext &ctx, QKDataRef data, QKArrayRef &r_array);

// Keys as lists of comma-separated integers: one "min,max" line per dimension, or the
// empty text when the keys are not such lists of one length.
void QKArraysEvalExtents(QKExecutionContext &ctx, QKArrayRef array, QKStringRef &r_text);
// Cells keyed "row,column"; the array must be a full two-dimensional matrix (601).
void QKArraysEvalTransposeMatrix(QKExecutionContext &ctx, QKArrayRef array, QKArrayRef &r_result);
// The matrix product; the shapes must fit and both must share their row and column bases
// (305). Two empty arrays give the empty array.
void QKArraysEvalMatrixMultiply(QKExecutionContext &ctx, QKArrayRef left, QKArrayRef right, QKArrayRef &r_result);
