// The arithmetic of the Math module behind the operators and the arithmetic commands: the
// eight number operations, and add, subtract, multiply, divide, div, mod and wrap of an
// array with a number (applied to every element) or with another array (element by
// element). A fault is the run time's error number being set after the operation (or, where
// a kind says so, a result of positive infinity); division by zero is checked first.
#pragma once

#include "script/execution_context.h"
#include "script/number_program.h"

#include <cstdint>

enum QKMathOperation : uint32_t {
    kQKMathOperationAdd,
    kQKMathOperationSubtract,
    kQKMathOperationMultiply,
    kQKMathOperationDivide,
    kQKMathOperationDiv,
    kQKMathOperationMod,
    kQKMathOperationWrap,
    kQKMathOperationPower,
};

// One number operation of a kind: false (the error raised) on a fault.
bool QKMathApplyNumberOperation(QKExecutionContext &ctx, QKMathOperation kind, double a, double b,
                                double &r_result);

// Chooses a made step's run for its operation and operands' kinds (a step of no known
// operation or kind gets one that always gives way to the tree).
void QKMathPrepareNumberStep(QKNumberStep &x_step);
// Makes the step after a program's last one, which every made program has: the steps run
// one after another up to it.
void QKMathPrepareNumberEnd(QKNumberStep &x_step);

// Runs a flat number program (script/number_program.h): true with its answer; false where
// the tree must take its generic evaluation instead: a variable that holds no plain number,
// an operation that would raise its error (a zero divisor, an overflow), a literal read as
// text while octal reading is on. A run reads and changes nothing, so the generic evaluation
// after a false gives every result, error and conversion it gives without the program.
bool QKMathRunNumberProgram(QKExecutionContext &ctx, const QKNumberProgram &program, double &r_answer);

void QKMathExecAddNumberToNumber(QKExecutionContext &ctx, double a, double b, double &r_result);
// a - b: a is the value subtracted from.
void QKMathExecSubtractNumberFromNumber(QKExecutionContext &ctx, double a, double b, double &r_result);
void QKMathExecMultiplyNumberByNumber(QKExecutionContext &ctx, double a, double b, double &r_result);
void QKMathExecDivideNumberByNumber(QKExecutionContext &ctx, double a, double b, double &r_result);
void QKMathEvalDiv(QKExecutionContext &ctx, double a, double b, double &r_result);
void QKMathEvalMod(QKExecutionContext &ctx, double a, double b, double &r_result);
void QKMathEvalWrap(QKExecutionContext &ctx, double a, double b, double &r_result);
void QKMathEvalPower(QKExecutionContext &ctx, double a, double b, double &r_result);

// The array forms: on the first failing element the walk stops and r_result is null.
void QKMathArrayWithNumber(QKExecutionContext &ctx, QKMathOperation kind, QKArrayRef target, double number,
                           QKArrayRef &r_result);
void QKMathArrayWithArray(QKExecutionContext &ctx, QKMathOperation kind, QKArrayRef target, QKArrayRef source,
                          QKArrayRef &r_result);

void QKMathExecAddNumberToArray(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result);
void QKMathExecAddArrayToArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, QKArrayRef &r_result);
void QKMathExecSubtractNumberFromArray(QKExecutionContext &ctx, QKArrayRef target, double number,
                                       QKArrayRef &r_result);
void QKMathExecSubtractArrayFromArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                      QKArrayRef &r_result);
void QKMathExecMultiplyArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number,
                                     QKArrayRef &r_result);
void QKMathExecMultiplyArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                    QKArrayRef &r_result);
void QKMathExecDivideArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number,
                                   QKArrayRef &r_result);
void QKMathExecDivideArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                  QKArrayRef &r_result);
void QKMathEvalDivArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result);
void QKMathEvalDivArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, QKArrayRef &r_result);
void QKMathEvalModArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result);
void QKMathEvalModArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, QKArrayRef &r_result);
void QKMathEvalWrapArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result);
void QKMathEvalWrapArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                QKArrayRef &r_result);
