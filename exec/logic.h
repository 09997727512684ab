// The "Logic" exec-module operations behind the comparison and logical operators, and the
// Math module's type tests is a number and is an integer.
//
// Numbers are equal when identical or when their difference is below the tolerance,
// measured absolutely while the smaller magnitude is below it and relative to the smaller
// magnitude above it. A failed conversion sets the status to error and leaves the result
// unset.
#pragma once

#include "script/execution_context.h"

constexpr double kQKLogicTolerance = 2.220446049250313e-15;

// Both numbers within the tolerance of each other.
bool QKLogicNumbersAreClose(double a, double b);
// Arrays recursively, the null value as 0, the empty text not a number, data byte by
// byte, other texts with the handler's string options. False only when a conversion fails.
bool QKLogicValuesAreEqual(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_equal);
// -1, 0 or 1: as numbers when both are, else as texts.
bool QKLogicCompare(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, int32_t &r_order);

void QKLogicEvalAnd(QKExecutionContext &ctx, bool a, bool b, bool &r_result);
void QKLogicEvalOr(QKExecutionContext &ctx, bool a, bool b, bool &r_result);
void QKLogicEvalNot(QKExecutionContext &ctx, bool a, bool &r_result);

void QKLogicEvalIsEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result);
void QKLogicEvalIsNotEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result);
void QKLogicEvalIsLessThan(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result);
void QKLogicEvalIsLessThanOrEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result);
void QKLogicEvalIsGreaterThan(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result);
void QKLogicEvalIsGreaterThanOrEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result);

void QKLogicEvalIsABoolean(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKLogicEvalIsNotABoolean(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKMathEvalIsANumber(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKMathEvalIsNotANumber(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKMathEvalIsAnInteger(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
void QKMathEvalIsNotAnInteger(QKExecutionContext &ctx, QKValueRef value, bool &r_result);
