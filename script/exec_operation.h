// One call shape for the typed exec-module operations that the function and operator
// templates name in their instance tables. An operation record wraps a module's own
// function (say void QKMathEvalAcos(ctx, double, double &)) in a caller that takes the
// operand payloads and the answer payload as untyped storage, and it carries the kinds that
// the wrapped function's parameter types mean, so that a table can be checked at compile
// time against the functions it names: a record whose kinds do not match its function does
// not build.
//
// A record without a caller stands for an operation whose module is not built yet: the
// templates then fail cleanly (status error, no error number of their own, no answer).
#pragma once

#include "script/execution_context.h"

#include <cstdint>

// The name of an exec-module operation, "Module.Operation", and its parameter count
// including the answer.
struct QKExecMethodInfo {
    const char *name;
    uint8_t param_count;
};

typedef void (*QKExecOperationCall)(QKExecutionContext &ctx, void *const *operands, void *r_answer);

struct QKExecOperation {
    QKExecOperationCall call; // null: the module is not built
    uint8_t arity;            // operands, without the answer
    uint8_t operand_kinds[2];
    uint8_t answer_kind;
};

// The exec kind of a payload type.
template <typename T> struct QKExecKindOfType;
template <> struct QKExecKindOfType<QKValueRef> { static constexpr uint8_t kind = kQKExecValueKindValue; };
template <> struct QKExecKindOfType<QKStringRef> { static constexpr uint8_t kind = kQKExecValueKindString; };
template <> struct QKExecKindOfType<QKNameRef> { static constexpr uint8_t kind = kQKExecValueKindName; };
template <> struct QKExecKindOfType<QKDataRef> { static constexpr uint8_t kind = kQKExecValueKindData; };
template <> struct QKExecKindOfType<QKArrayRef> { static constexpr uint8_t kind = kQKExecValueKindArray; };
template <> struct QKExecKindOfType<uint32_t> { static constexpr uint8_t kind = kQKExecValueKindUnsignedInteger; };
template <> struct QKExecKindOfType<int32_t> { static constexpr uint8_t kind = kQKExecValueKindInteger; };
template <> struct QKExecKindOfType<bool> { static constexpr uint8_t kind = kQKExecValueKindBool; };
template <> struct QKExecKindOfType<double> { static constexpr uint8_t kind = kQKExecValueKindDouble; };
template <> struct QKExecKindOfType<QKPoint> { static constexpr uint8_t kind = kQKExecValueKindPoint; };
template <> struct QKExecKindOfType<QKColor> { static constexpr uint8_t kind = kQKExecValueKindColor; };
template <> struct QKExecKindOfType<QKRectangle> { static constexpr uint8_t kind = kQKExecValueKindRectangle; };

template <auto F> struct QKExecOperationOf;
template <typename R, void (*F)(QKExecutionContext &, R &)> struct QKExecOperationOf<F> {
    static void call(QKExecutionContext &ctx, void *const *, void *r_answer) { F(ctx, *static_cast<R *>(r_answer)); }
    static constexpr QKExecOperation record = {call, 0, {0, 0}, QKExecKindOfType<R>::kind};
};
template <typename A, typename R, void (*F)(QKExecutionContext &, A, R &)> struct QKExecOperationOf<F> {
    static void call(QKExecutionContext &ctx, void *const *operands, void *r_answer) {
        F(ctx, *static_cast<A *>(operands[0]), *static_cast<R *>(r_answer));
    }
    static constexpr QKExecOperation record = {call, 1, {QKExecKindOfType<A>::kind, 0}, QKExecKindOfType<R>::kind};
};
template <typename A, typename B, typename R, void (*F)(QKExecutionContext &, A, B, R &)>
struct QKExecOperationOf<F> {
    static void call(QKExecutionContext &ctx, void *const *operands, void *r_answer) {
        F(ctx, *static_cast<A *>(operands[0]), *static_cast<B *>(operands[1]), *static_cast<R *>(r_answer));
    }
    static constexpr QKExecOperation record = {
        call, 2, {QKExecKindOfType<A>::kind, QKExecKindOfType<B>::kind}, QKExecKindOfType<R>::kind};
};

// The record of a module function.
template <auto F> constexpr QKExecOperation QKExecOp = QKExecOperationOf<F>::record;
// An operation whose module is not built: no caller.
constexpr QKExecOperation kQKExecOpMissing = {nullptr, 0, {0, 0}, 0};

// Whether the operation's module is built (every operation has an answer kind), in a form
// that constant expressions can use.
constexpr bool QKExecOperationIsBuilt(const QKExecOperation &operation) {
    return operation.answer_kind != 0;
}

// Whether a table's kind fits a function's payload kind: the same, or the two 32-bit
// integer kinds, which share their payload.
constexpr bool QKExecKindsFit(uint8_t table, uint8_t function) {
    auto integral = [](uint8_t k) {
        return k == kQKExecValueKindUnsignedInteger || k == kQKExecValueKindInteger;
    };
    return table == function || (integral(table) && integral(function));
}

// Short names of the kinds, for the instance tables (using namespace QKTableKinds).
namespace QKTableKinds {
constexpr uint8_t kValue = kQKExecValueKindValue;
constexpr uint8_t kString = kQKExecValueKindString;
constexpr uint8_t kName = kQKExecValueKindName;
constexpr uint8_t kData = kQKExecValueKindData;
constexpr uint8_t kArray = kQKExecValueKindArray;
constexpr uint8_t kUnsigned = kQKExecValueKindUnsignedInteger;
constexpr uint8_t kInteger = kQKExecValueKindInteger;
constexpr uint8_t kBool = kQKExecValueKindBool;
constexpr uint8_t kDouble = kQKExecValueKindDouble;
constexpr uint8_t kPoint = kQKExecValueKindPoint;
constexpr uint8_t kColor = kQKExecValueKindColor;
constexpr uint8_t kRectangle = kQKExecValueKindRectangle;
} // namespace QKTableKinds

// Runs an operation record: false (status error, nothing recorded) when it has no caller.
inline bool QKExecOperationRun(QKExecutionContext &ctx, const QKExecOperation &operation, void *const *operands,
                               void *r_answer) {
    if (operation.call == nullptr) {
        ctx.status = kQKExecutionStatusError;
        return false;
    }
    operation.call(ctx, operands, r_answer);
    return true;
}
