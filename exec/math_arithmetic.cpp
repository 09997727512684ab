// The arithmetic of the Math module on numbers and arrays.
#include "exec/math_arithmetic.h"

#include "exec/logic.h"
#include "exec/math.h"
#include "script/variable.h"
#include "script/varref.h"
#include "util/number_conversion.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

// Per kind: the error for a zero divisor (0: none is checked), the error for a fault,
// whether a result of positive infinity is a fault, and the error of the array-with-array
// form.
struct QKMathOperationInfo {
    QKMathOperation kind; // the row's own index, checked below
    uint16_t zero_error;
    uint16_t fault_error;
    bool infinity_faults;
    uint16_t array_error;
};

static constexpr QKMathOperationInfo s_operations[] = {
    {.kind = kQKMathOperationAdd, .zero_error = 0, .fault_error = 396, .infinity_faults = false, .array_error = 8},
    {.kind = kQKMathOperationSubtract, .zero_error = 0, .fault_error = 315, .infinity_faults = false, .array_error = 311},
    {.kind = kQKMathOperationMultiply, .zero_error = 0, .fault_error = 396, .infinity_faults = true, .array_error = 332},
    {.kind = kQKMathOperationDivide, .zero_error = 379, .fault_error = 378, .infinity_faults = false, .array_error = 374},
    {.kind = kQKMathOperationDiv, .zero_error = 159, .fault_error = 158, .infinity_faults = true, .array_error = 147},
    {.kind = kQKMathOperationMod, .zero_error = 322, .fault_error = 321, .infinity_faults = false, .array_error = 593},
    {.kind = kQKMathOperationWrap, .zero_error = 647, .fault_error = 646, .infinity_faults = false, .array_error = 642},
    {.kind = kQKMathOperationPower, .zero_error = 0, .fault_error = 402, .infinity_faults = true, .array_error = 0},
};

static constexpr bool RowsInOrder() {
    for (uint32_t i = 0; i < sizeof(s_operations) / sizeof(s_operations[0]); i++)
        if (s_operations[i].kind != i)
            return false;
    return true;
}
static_assert(RowsInOrder(), "the operation table is indexed by the operation");
static_assert(!s_operations[kQKMathOperationMod].infinity_faults && !s_operations[kQKMathOperationWrap].infinity_faults,
              "mod and wrap compute no quotient to check");

// The value whose fault is checked: for divide and div the quotient a / b. Mod and wrap
// check no fault of theirs (their rows say so, checked below): they divide nothing here.
static double Compute(QKMathOperation kind, double a, double b) {
    switch (kind) {
    case kQKMathOperationMod:
    case kQKMathOperationWrap:
        return 0;
    case kQKMathOperationAdd:
        return a + b;
    case kQKMathOperationSubtract:
        return a - b;
    case kQKMathOperationMultiply:
        return a * b;
    case kQKMathOperationPower:
        return std::pow(a, b);
    default:
        return a / b;
    }
}

// The remainder with the sign of the dividend, as fmod gives it. Integral operands that
// doubles hold exactly take the integer remainder, which is the same number and several
// times faster than fmod's bit-by-bit reduction of large operands.
// The integer remainder alone: false where it does not apply (an operand not integral or
// beyond 2^53, a zero divisor), which fmod then decides.
static inline bool IntegerRemainder(double a, double b, double &r_remainder) {
    constexpr double kExact = 9007199254740992.0; // 2^53
    if (!(std::fabs(a) < kExact && std::fabs(b) < kExact))
        return false;
    // Below 2^53 an operand is integral exactly when its truncation converts back to it.
    int64_t ia = int64_t(a), ib = int64_t(b);
    if (double(ia) != a || double(ib) != b || ib == 0)
        return false;
    int64_t r = ia % ib;
    r_remainder = r == 0 ? std::copysign(0.0, a) : double(r);
    return true;
}

static double Remainder(double a, double b) {
    double r;
    if (IntegerRemainder(a, b, r))
        return r;
    return std::fmod(a, b);
}

static double Finish(QKMathOperation kind, double a, double b, double computed) {
    switch (kind) {
    case kQKMathOperationDiv:
        return computed < 0 ? std::ceil(computed) : std::floor(computed);
    case kQKMathOperationMod:
        return Remainder(a, b);
    case kQKMathOperationWrap:
        return QKMathWrap(a, b);
    default:
        return computed;
    }
}

bool QKMathApplyNumberOperation(QKExecutionContext &ctx, QKMathOperation kind, double a, double b,
                                double &r_result) {
    const QKMathOperationInfo &info = s_operations[kind];
    if (info.zero_error != 0 && b == 0) {
        ctx.legacyThrow(info.zero_error);
        return false;
    }
    // Only pow may set the error number: the other kinds are plain floating-point
    // arithmetic, which never does, so they skip the protocol's two service calls.
    bool library = kind == kQKMathOperationPower;
    if (library)
        QKMathClearErrno();
    double computed = Compute(kind, a, b);
    if ((library && QKMathGetErrno() != 0) || (info.infinity_faults && computed == HUGE_VAL)) {
        ctx.legacyThrow(info.fault_error);
        if (library)
            QKMathClearErrno();
        return false;
    }
    r_result = Finish(kind, a, b, computed);
    return true;
}

// The operation of a kind where it raises no error; false where QKMathApplyNumberOperation
// would raise one. Inline with a constant kind in the program's loop.
static inline bool TryNumberOperation(QKMathOperation kind, double a, double b, double &r_result) {
    const QKMathOperationInfo &info = s_operations[kind];
    if (info.zero_error != 0 && b == 0)
        return false;
    double computed = Compute(kind, a, b);
    if (info.infinity_faults && computed == HUGE_VAL)
        return false;
    r_result = Finish(kind, a, b, computed);
    return true;
}

// The comparisons' order of two numbers (exec/logic.cpp): close numbers are equal.
static inline int32_t NumberOrder(double a, double b) {
    return QKLogicNumbersAreClose(a, b) ? 0 : a < b ? -1 : 1;
}

// A variable's plain number; false for anything else (a missing slot, text, an array).
static inline bool PlainNumber(const QKVariable *variable, double &r_number) {
    if (variable == nullptr)
        return false;
    const QKExecValue &value = variable->getExecValue();
    if (value.kind != kQKExecValueKindDouble)
        return false;
    r_number = value.double_value;
    return true;
}

// An operand's number, its kind known when the step is made; false for a variable that
// holds no plain number. An earlier answer is taken from the top of the stack.
template <uint8_t Kind>
static inline bool ReadOperand(const QKNumberOperand &operand, double *&x_top, double &r_number) {
    if constexpr (Kind == kQKNumberOperandConstant) {
        r_number = operand.number;
        return true;
    } else if constexpr (Kind == kQKNumberOperandStack) {
        r_number = *--x_top;
        return true;
    } else if constexpr (Kind == kQKNumberOperandVariable) {
        return PlainNumber(operand.variable, r_number);
    } else if constexpr (Kind == kQKNumberOperandLocal) {
        const QKContainer *local = operand.handler->getFrameLocal(operand.index);
        return local != nullptr && PlainNumber(local->variable, r_number);
    } else {
        static_assert(Kind == kQKNumberOperandParameter, "every operand kind is read");
        const QKContainer *slot = operand.handler->getFrameParam(operand.index);
        return slot != nullptr && slot->key_count == 0 && PlainNumber(slot->variable, r_number);
    }
}

// A step's operation on two numbers; false where its error would be raised (the tree's
// evaluation raises it then).
template <uint8_t Code>
static inline bool ApplyStep(double a, double b, double &r) {
    if constexpr (Code == kQKNumberStepAdd)
        return TryNumberOperation(kQKMathOperationAdd, a, b, r);
    else if constexpr (Code == kQKNumberStepSubtract)
        return TryNumberOperation(kQKMathOperationSubtract, a, b, r);
    else if constexpr (Code == kQKNumberStepMultiply)
        return TryNumberOperation(kQKMathOperationMultiply, a, b, r);
    else if constexpr (Code == kQKNumberStepDivide)
        return TryNumberOperation(kQKMathOperationDivide, a, b, r);
    else if constexpr (Code == kQKNumberStepDiv)
        return TryNumberOperation(kQKMathOperationDiv, a, b, r);
    else if constexpr (Code == kQKNumberStepMod)
        return TryNumberOperation(kQKMathOperationMod, a, b, r);
    else if constexpr (Code == kQKNumberStepWrap)
        return TryNumberOperation(kQKMathOperationWrap, a, b, r);
    else if constexpr (Code == kQKNumberStepLess)
        return r = NumberOrder(a, b) < 0 ? 1 : 0, true;
    else if constexpr (Code == kQKNumberStepLessOrEqual)
        return r = NumberOrder(a, b) <= 0 ? 1 : 0, true;
    else if constexpr (Code == kQKNumberStepGreater)
        return r = NumberOrder(a, b) > 0 ? 1 : 0, true;
    else if constexpr (Code == kQKNumberStepGreaterOrEqual)
        return r = NumberOrder(a, b) >= 0 ? 1 : 0, true;
    else if constexpr (Code == kQKNumberStepEqual)
        return r = QKLogicNumbersAreClose(a, b) ? 1 : 0, true;
    else if constexpr (Code == kQKNumberStepNotEqual)
        return r = QKLogicNumbersAreClose(a, b) ? 0 : 1, true;
    else
        return false; // no operation: the tree evaluates
}

// A step whose operation may call a library function (fmod): the whole step, out of line.
template <uint8_t Code, uint8_t KindA, uint8_t KindB>
[[gnu::noinline]] static double *RunStepWithCalls(const QKNumberStep &step, double *x_top) {
    double a, b, r;
    if (!ReadOperand<KindB>(step.b, x_top, b) || !ReadOperand<KindA>(step.a, x_top, a) || !ApplyStep<Code>(a, b, r))
        return nullptr;
    *x_top = r;
    const QKNumberStep &next = (&step)[1];
    return next.run(next, x_top + 1);
}

template <uint8_t Code, uint8_t KindA, uint8_t KindB>
static double *RunStep(const QKNumberStep &step, double *x_top) {
    // The right operand first: when both are answers on the stack it is the later one.
    double a, b, r;
    double *top = x_top;
    if (!ReadOperand<KindB>(step.b, top, b) || !ReadOperand<KindA>(step.a, top, a))
        return nullptr;
    if constexpr (Code == kQKNumberStepMod) {
        // The integer remainder here; fmod, and the zero divisor's giving way, in the step
        // that makes calls, so that this one needs no frame of its own.
        if (!IntegerRemainder(a, b, r))
            return RunStepWithCalls<Code, KindA, KindB>(step, x_top);
    } else if (!ApplyStep<Code>(a, b, r)) {
        return nullptr;
    }
    x_top = top;
    *x_top = r;
    // The next step runs from here: its jump ends this step (the last step's next is the
    // program's end, which answers the stack's top).
    const QKNumberStep &next = (&step)[1];
    return next.run(next, x_top + 1);
}

// The step after the last: the run ends with the stack as it is.
static double *EndOfProgram(const QKNumberStep &, double *x_top) {
    return x_top;
}

// Every step's run, by operation and the two operands' kinds.
constexpr uint32_t kStepKinds = kQKNumberOperandKindCount;
template <size_t... Index>
static constexpr std::array<QKNumberStepRun, sizeof...(Index)> MakeStepRuns(std::index_sequence<Index...>) {
    return {{&RunStep<uint8_t(Index / (kStepKinds * kStepKinds)), uint8_t(Index / kStepKinds % kStepKinds),
                      uint8_t(Index % kStepKinds)>...}};
}
static constexpr auto s_step_runs =
    MakeStepRuns(std::make_index_sequence<kQKNumberStepCodeCount * kStepKinds * kStepKinds>());

void QKMathPrepareNumberEnd(QKNumberStep &x_step) {
    x_step.code = kQKNumberStepNone;
    x_step.a.kind = x_step.b.kind = kQKNumberOperandConstant;
    x_step.a.number = x_step.b.number = 0;
    x_step.run = &EndOfProgram;
}

// A variable operand keeps what its reading needs from the reference: the variable itself,
// or the handler and index of the local or parameter (the reference's own fields).
static void PrepareNumberOperand(QKNumberOperand &x_operand) {
    if (x_operand.kind == kQKNumberOperandVariable) {
        x_operand.variable = x_operand.varref->variable;
    } else if (x_operand.kind == kQKNumberOperandLocal || x_operand.kind == kQKNumberOperandParameter) {
        const QKVarref *varref = x_operand.varref;
        x_operand.index = varref->index;
        x_operand.handler = varref->handler;
    }
}

void QKMathPrepareNumberStep(QKNumberStep &x_step) {
    PrepareNumberOperand(x_step.a);
    PrepareNumberOperand(x_step.b);
    if (x_step.code >= kQKNumberStepCodeCount || x_step.a.kind >= kStepKinds || x_step.b.kind >= kStepKinds)
        x_step.run = s_step_runs[0]; // no operation: the tree evaluates
    else
        x_step.run = s_step_runs[(x_step.code * kStepKinds + x_step.a.kind) * kStepKinds + x_step.b.kind];
}

bool QKMathRunNumberProgram(QKExecutionContext &ctx, const QKNumberProgram &program, double &r_answer) {
    return QKNumberProgramRun(program, ctx.convertOctals, r_answer);
}

void QKMathExecAddNumberToNumber(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationAdd, a, b, r_result);
}

void QKMathExecSubtractNumberFromNumber(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationSubtract, a, b, r_result);
}

void QKMathExecMultiplyNumberByNumber(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationMultiply, a, b, r_result);
}

void QKMathExecDivideNumberByNumber(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationDivide, a, b, r_result);
}

void QKMathEvalDiv(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationDiv, a, b, r_result);
}

// The operation's steps for mod alone (the operator of every "mod" in a script): the zero
// divisor's error, then the remainder; mod checks no fault of its own.
void QKMathEvalMod(QKExecutionContext &ctx, double a, double b, double &r_result) {
    if (b == 0) {
        ctx.legacyThrow(s_operations[kQKMathOperationMod].zero_error);
        return;
    }
    r_result = Remainder(a, b);
}

void QKMathEvalWrap(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationWrap, a, b, r_result);
}

void QKMathEvalPower(QKExecutionContext &ctx, double a, double b, double &r_result) {
    QKMathApplyNumberOperation(ctx, kQKMathOperationPower, a, b, r_result);
}

// ---------------------------------------------------------------------------------------
// Arrays.

static bool StoreReal(QKArrayRef array, bool case_sensitive, QKNameRef key, double value) {
    QKNumberRef number = nullptr;
    if (!QKNumberCreateWithReal(value, number))
        return false;
    bool ok = QKArrayStoreValue(array, case_sensitive, key, number);
    QKValueRelease(number);
    return ok;
}

void QKMathArrayWithNumber(QKExecutionContext &ctx, QKMathOperation kind, QKArrayRef target, double number,
                           QKArrayRef &r_result) {
    r_result = nullptr;
    QKArrayRef result = nullptr;
    if (QKArrayIsEmpty(target)) {
        r_result = QKValueRetain(kQKEmptyArray);
        return;
    }
    if (!QKArrayCreateMutable(result)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value;
    while (QKArrayIterate(target, position, key, value)) {
        double element, out = 0;
        if (!ctx.convertToReal(value, element)) {
            ctx.status = kQKExecutionStatusError;
            QKValueRelease(result);
            return;
        }
        if (!QKMathApplyNumberOperation(ctx, kind, element, number, out)) {
            QKValueRelease(result);
            return;
        }
        if (!StoreReal(result, ctx.caseSensitive, key, out)) {
            ctx.status = kQKExecutionStatusError;
            QKValueRelease(result);
            return;
        }
    }
    r_result = result;
}

// One element of the source applied to the result: false once an error is raised.
static bool ApplyElement(QKExecutionContext &ctx, QKMathOperation kind, QKArrayRef result, QKNameRef key,
                         QKValueRef source_value) {
    uint16_t error = s_operations[kind].array_error;
    QKValueRef target_value = nullptr;
    double a, b, out = 0;
    if (!QKArrayFetchValue(result, ctx.caseSensitive, key, target_value) || !ctx.convertToReal(target_value, a) ||
        !ctx.convertToReal(source_value, b)) {
        ctx.legacyThrow(error);
        return false;
    }
    if (!QKMathApplyNumberOperation(ctx, kind, a, b, out))
        return false;
    if (!StoreReal(result, ctx.caseSensitive, key, out)) {
        ctx.legacyThrow(error);
        return false;
    }
    return true;
}

void QKMathArrayWithArray(QKExecutionContext &ctx, QKMathOperation kind, QKArrayRef target, QKArrayRef source,
                          QKArrayRef &r_result) {
    r_result = nullptr;
    if (QKArrayIsEmpty(target)) {
        r_result = QKValueRetain(kQKEmptyArray);
        return;
    }
    QKArrayRef result = nullptr;
    if (!QKArrayMutableCopy(target, result)) {
        ctx.status = kQKExecutionStatusError;
        return;
    }
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value;
    while (QKArrayIterate(source, position, key, value)) {
        if (!ApplyElement(ctx, kind, result, key, value)) {
            QKValueRelease(result);
            return;
        }
    }
    r_result = result;
}

void QKMathExecAddNumberToArray(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationAdd, target, number, r_result);
}
void QKMathExecAddArrayToArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationAdd, target, source, r_result);
}
void QKMathExecSubtractNumberFromArray(QKExecutionContext &ctx, QKArrayRef target, double number,
                                       QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationSubtract, target, number, r_result);
}
void QKMathExecSubtractArrayFromArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                      QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationSubtract, target, source, r_result);
}
void QKMathExecMultiplyArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number,
                                     QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationMultiply, target, number, r_result);
}
void QKMathExecMultiplyArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                    QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationMultiply, target, source, r_result);
}
void QKMathExecDivideArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number,
                                   QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationDivide, target, number, r_result);
}
void QKMathExecDivideArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                  QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationDivide, target, source, r_result);
}
void QKMathEvalDivArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationDiv, target, number, r_result);
}
void QKMathEvalDivArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationDiv, target, source, r_result);
}
void QKMathEvalModArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationMod, target, number, r_result);
}
void QKMathEvalModArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source, QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationMod, target, source, r_result);
}
void QKMathEvalWrapArrayByNumber(QKExecutionContext &ctx, QKArrayRef target, double number, QKArrayRef &r_result) {
    QKMathArrayWithNumber(ctx, kQKMathOperationWrap, target, number, r_result);
}
void QKMathEvalWrapArrayByArray(QKExecutionContext &ctx, QKArrayRef target, QKArrayRef source,
                                QKArrayRef &r_result) {
    QKMathArrayWithArray(ctx, kQKMathOperationWrap, target, source, r_result);
}
