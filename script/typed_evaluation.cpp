// Typed evaluation of expressions: evaluate a node, convert its record to the kind the
// caller wants, and on failure record the caller's error number once at the statement's
// position. The number names what was being evaluated, so the same expression failing in
// two places records two different numbers.

#include "script/execution_context.h"
#include "script/exec_eval.h"

#include "script/error_list.h"
#include "script/script_state.h"
#include "script/syntax_node.h"
#include "util/name_services.h"

// ---------------------------------------------------------------------------------------
// Attempts: evaluate and convert, recording nothing; true unless the status is a failure.

static bool QKExecAttemptAsKind(QKExecutionContext &context, QKExpression *expr, uint32_t kind, void *r_payload) {
    // A missing node counts as a failed evaluation, so a caller that needs the expression gets its
    // own error number and r_payload stays untouched. Callers for which absence is legal test for
    // null before they come here.
    if (expr == nullptr) {
        context.status = kQKExecutionStatusError;
        return false;
    }
    // The node reports through context.status, not through a return value, and nothing here resets
    // that status first. A failure status that is still set when the node returns makes the
    // attempt count as failed, which is why code that carries on after a failure puts the status
    // back to normal.
    expr->evalAsKind(context, kind, r_payload);
    return !QKExecutionStatusIsFailure(context.status);
}

// With the numeric-evaluation flag set for the node's evaluation only. When non_empty is
// set an empty value fails instead of converting to 0.
static bool QKExecAttemptNumeric(QKExecutionContext &context, QKExpression *expr, uint32_t kind, void *r_payload,
                                 bool non_empty) {
    if (expr == nullptr) {
        context.status = kQKExecutionStatusError;
        return false;
    }
    // The old flag is saved instead of assuming false, because evaluations nest: when an outer
    // numeric evaluation has already set it, it must still be set after this inner one ends.
    bool saved = context.numericEvaluation;
    context.numericEvaluation = true;
    QKExecValue value = kQKExecValueNone;
    expr->eval(context, value);
    // Restored before the status is looked at, so the failure returns below cannot leave the flag
    // set for unrelated expressions. The conversion at the end also runs under the caller's flag.
    context.numericEvaluation = saved;
    if (QKExecutionStatusIsFailure(context.status)) {
        // The record is cleared even after a failed evaluation, since the node may have stored
        // something in it before failing. It starts as kQKExecValueNone, so clearing is also valid
        // when nothing was stored.
        QKExecValueClear(value);
        return false;
    }
    // Two things count as empty: a record of kind none, and a value reference whose content is
    // empty. The kind test has to come before valueref is read, because a record holding a plain
    // number has no reference there. A double record holding 0 is therefore not empty and passes.
    if (non_empty && (value.kind == kQKExecValueKindNone ||
                      (QKExecValueIsValueKind(value.kind) && QKValueIsEmpty(value.valueref)))) {
        QKExecValueClear(value);
        context.status = kQKExecutionStatusError;
        return false;
    }
    // Unlike the two failure paths above, this one does not clear the record afterwards; it relies
    // on convertExecValue to dispose of it. The conversion's own return value decides the outcome
    // here, not context.status.
    return context.convertExecValue(value.kind, &value, kind, r_payload);
}

// Obtains the expression as a string and compares the text, so the outcome has three cases: "true"
// or "TRUE" gives true, other text such as "yes", "1" or an empty string gives false with success,
// and an expression that cannot become a string fails and leaves r_value unwritten.
static bool QKExecAttemptBool(QKExecutionContext &context, QKExpression *expr, bool &r_value) {
    QKStringRef text = nullptr;
    if (!QKExecAttemptAsKind(context, expr, kQKExecValueKindString, &text))
        return false;
    r_value = QKStringIsEqualToCString(text, "true", kQKStringOptionCaseless);
    // The string attempt hands over a reference, which is dropped once the comparison has been
    // made.
    QKValueRelease(text);
    return true;
}

// The caller's error at the context's position; the status becomes error.
static bool QKExecFail(QKExecutionContext &context, uint16_t error) {
    // Without an error list there is nowhere to record the number, but the status below still
    // becomes error, so the failure is not lost to the caller.
    if (QKexecutionerrors != nullptr)
        QKexecutionerrors->addCode(error, context.line, context.column);
    context.status = kQKExecutionStatusError;
    // The constant false lets callers write "attempt || fail": the right side runs when the
    // attempt failed, and the whole expression then yields false.
    return false;
}

// Shared path of the typed forms. r_payload is untyped, so the compiler cannot check it against
// kind: kQKExecValueKindInteger needs an int32_t, kQKExecValueKindString a QKStringRef, and so on.
// When adding a form, match the two by hand.
static bool QKExecEvalAs(QKExecutionContext &context, QKExpression *expr, uint16_t error, uint32_t kind,
                         void *r_payload) {
    return QKExecAttemptAsKind(context, expr, kind, r_payload) || QKExecFail(context, error);
}

// ---------------------------------------------------------------------------------------
// Basic forms.

bool QKExecutionContext::evalExprAsValue(QKExpression *expr, uint16_t error, QKValueRef &r_value) {
    // On success the caller holds a reference that it must release. After a false return r_value
    // should be treated as unset, since this layer gives it no fallback.
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindValue, &r_value);
}
bool QKExecutionContext::evalExprAsBooleanValue(QKExpression *expr, uint16_t error, QKValueRef &r_value) {
    // The boolean comes back as a value reference to be released; evalExprAsBoolean delivers a
    // plain bool instead.
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindBooleanValue, &r_value);
}
bool QKExecutionContext::evalExprAsString(QKExpression *expr, uint16_t error, QKStringRef &r_value) {
    // Code in need of a private, editable string uses evalExprAsStringInto, which copies this
    // result.
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindString, &r_value);
}
bool QKExecutionContext::evalExprAsName(QKExpression *expr, uint16_t error, QKNameRef &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindName, &r_value);
}
bool QKExecutionContext::evalExprAsData(QKExpression *expr, uint16_t error, QKDataRef &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindData, &r_value);
}
bool QKExecutionContext::evalExprAsArray(QKExpression *expr, uint16_t error, QKArrayRef &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindArray, &r_value);
}
bool QKExecutionContext::evalExprAsNumber(QKExpression *expr, uint16_t error, QKNumberRef &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindNumber, &r_value);
}
bool QKExecutionContext::evalExprAsBoolean(QKExpression *expr, uint16_t error, bool &r_value) {
    // Goes through the engine's conversion to kind bool. evalExprAsBool differs: it compares text
    // with "true" and so accepts any string as an answer.
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindBool, &r_value);
}
bool QKExecutionContext::evalExprAsChar(QKExpression *expr, uint16_t error, char &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindChar, &r_value);
}
bool QKExecutionContext::evalExprAsPoint(QKExpression *expr, uint16_t error, QKPoint &r_value) {
    // Points, colors and rectangles are written into the caller's own storage, so there is no
    // reference to release afterwards.
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindPoint, &r_value);
}
bool QKExecutionContext::evalExprAsColor(QKExpression *expr, uint16_t error, QKColor &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindColor, &r_value);
}
bool QKExecutionContext::evalExprAsRectangle(QKExpression *expr, uint16_t error, QKRectangle &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindRectangle, &r_value);
}
bool QKExecutionContext::evalExprAsUnsignedInteger(QKExpression *expr, uint16_t error, uint32_t &r_value) {
    // The integer and double forms from here on evaluate without touching the numeric-evaluation
    // flag. The evalNumeric... forms set it around the node, so the two families are not
    // interchangeable even though they produce the same types.
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindUnsignedInteger, &r_value);
}
bool QKExecutionContext::evalExprAsInteger(QKExpression *expr, uint16_t error, int32_t &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindInteger, &r_value);
}
bool QKExecutionContext::evalExprAsDouble(QKExpression *expr, uint16_t error, double &r_value) {
    return QKExecEvalAs(*this, expr, error, kQKExecValueKindDouble, &r_value);
}

// The one form in this group that names no target kind: the result is a whole record, and the
// caller has to look at its kind before using the payload.
bool QKExecutionContext::evalExprAsExecValue(QKExpression *expr, uint16_t error, QKExecValue &r_value) {
    return QKEvalExprAsExecValue(*this, expr, error, r_value);
}

// For callers that already hold a record when something goes wrong. It drops the record's
// contents, records the error and returns false, so a caller can leave with "return
// evalFailed(error, value)" without leaking. x_value must be a valid record on entry,
// kQKExecValueNone included.
bool QKExecutionContext::evalFailed(uint16_t error, QKExecValue &x_value) {
    QKExecValueClear(x_value);
    return QKExecFail(*this, error);
}

// ---------------------------------------------------------------------------------------
// Optional forms.

bool QKExecutionContext::evalOptionalExprAsString(QKExpression *expr, uint16_t error, QKStringRef &r_value) {
    // Absence is a success here: the result is null, no error is recorded and the status is left
    // alone. After a true return the caller must still test r_value for null before using it.
    if (expr == nullptr) {
        r_value = nullptr;
        return true;
    }
    return evalExprAsString(expr, error, r_value);
}
bool QKExecutionContext::evalOptionalExprAsData(QKExpression *expr, uint16_t error, QKDataRef &r_value) {
    // Null data means the expression was absent, which a caller can tell apart from data that was
    // evaluated and turned out empty.
    if (expr == nullptr) {
        r_value = nullptr;
        return true;
    }
    return evalExprAsData(expr, error, r_value);
}
bool QKExecutionContext::evalOptionalExprAsName(QKExpression *expr, uint16_t error, QKNameRef &r_value) {
    if (expr == nullptr) {
        r_value = nullptr;
        return true;
    }
    return evalExprAsName(expr, error, r_value);
}
bool QKExecutionContext::evalOptionalExprAsArray(QKExpression *expr, uint16_t error, QKArrayRef &r_value) {
    // An absent expression gives null, not the empty array, so the result cannot be handed on
    // unchecked to code that expects an array. evalExprAsArrayUnchecked is the form that falls
    // back to kQKEmptyArray.
    if (expr == nullptr) {
        r_value = nullptr;
        return true;
    }
    return evalExprAsArray(expr, error, r_value);
}

// A null expression gives a new reference to the default value (none when it is null).
template <typename T>
static bool QKExecOptionalReference(QKExecutionContext &context, QKExpression *expr, T *default_value,
                                    uint16_t error, uint32_t kind, T *&r_value) {
    if (expr == nullptr) {
        // The extra reference makes ownership the same on both paths: whether r_value came from
        // the default or from the node, the caller releases it once. Without the retain that
        // release would take away the reference held by the default's owner. A null default skips
        // the retain and gives null.
        r_value = default_value != nullptr ? QKValueRetain(default_value) : nullptr;
        return true;
    }
    return QKExecEvalAs(context, expr, error, kind, &r_value);
}

// A null expression gives a copy of the plain default.
template <typename T>
static bool QKExecOptionalPlain(QKExecutionContext &context, QKExpression *expr, T default_value, uint16_t error,
                                uint32_t kind, T &r_value) {
    // T is deduced from both default_value and r_value, so the two must have exactly the same
    // type; a uint32_t default with an int32_t result does not compile. The kind argument gets no
    // such check and must be matched by hand.
    if (expr == nullptr) {
        r_value = default_value;
        return true;
    }
    return QKExecEvalAs(context, expr, error, kind, &r_value);
}

// A null expression points the caller's pointer at the default; otherwise the node fills the
// storage the pointer designates.
template <typename T>
static bool QKExecOptionalThroughPointer(QKExecutionContext &context, QKExpression *expr, T *default_value,
                                         uint16_t error, uint32_t kind, T *&x_value) {
    // The pointer is redirected, not the default copied, so writing through x_value afterwards
    // would change the default itself. A null default gives a null pointer. Storage is not needed
    // on this path, so x_value may be null on entry when the expression is absent.
    if (expr == nullptr) {
        x_value = default_value;
        return true;
    }
    if (x_value == nullptr)
        return QKExecFail(context, error); // no storage to evaluate into
    // Passes x_value itself, not its address: the payload is the storage it points at. The pointer
    // stays as it was and the pointed-to object is what changes.
    return QKExecEvalAs(context, expr, error, kind, x_value);
}

// With a null default and an absent expression the result is null with a true return, so callers
// passing a null default must test for it.
bool QKExecutionContext::evalOptionalExprAsValueWithDefault(QKExpression *expr, QKValueRef default_value,
                                                            uint16_t error, QKValueRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindValue, r_value);
}
// The default is handed back as it is, without conversion to a boolean, so the caller must pass
// one that already holds the sort of value it expects to read.
bool QKExecutionContext::evalOptionalExprAsBooleanValueWithDefault(QKExpression *expr, QKValueRef default_value,
                                                                   uint16_t error, QKValueRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindBooleanValue, r_value);
}
// Given a null default this behaves exactly like evalOptionalExprAsString.
bool QKExecutionContext::evalOptionalExprAsStringWithDefault(QKExpression *expr, QKStringRef default_value,
                                                             uint16_t error, QKStringRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindString, r_value);
}
bool QKExecutionContext::evalOptionalExprAsNameWithDefault(QKExpression *expr, QKNameRef default_value,
                                                           uint16_t error, QKNameRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindName, r_value);
}
bool QKExecutionContext::evalOptionalExprAsDataWithDefault(QKExpression *expr, QKDataRef default_value,
                                                           uint16_t error, QKDataRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindData, r_value);
}
bool QKExecutionContext::evalOptionalExprAsArrayWithDefault(QKExpression *expr, QKArrayRef default_value,
                                                            uint16_t error, QKArrayRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindArray, r_value);
}
bool QKExecutionContext::evalOptionalExprAsNumberWithDefault(QKExpression *expr, QKNumberRef default_value,
                                                             uint16_t error, QKNumberRef &r_value) {
    return QKExecOptionalReference(*this, expr, default_value, error, kQKExecValueKindNumber, r_value);
}
// The plain forms return a bare copy, so a caller cannot tell a default from an evaluated result:
// with a default of true, an absent expression and one that evaluates to true look the same.
bool QKExecutionContext::evalOptionalExprAsBooleanWithDefault(QKExpression *expr, bool default_value, uint16_t error,
                                                              bool &r_value) {
    return QKExecOptionalPlain(*this, expr, default_value, error, kQKExecValueKindBool, r_value);
}
bool QKExecutionContext::evalOptionalExprAsCharWithDefault(QKExpression *expr, char default_value, uint16_t error,
                                                           char &r_value) {
    return QKExecOptionalPlain(*this, expr, default_value, error, kQKExecValueKindChar, r_value);
}
// For example, an absent expression with a default of 1 sets r_value to 1 and returns true. If the
// expression is present but does not convert, the default is not used: the error is recorded and
// the result is false.
bool QKExecutionContext::evalOptionalExprAsUnsignedIntegerWithDefault(QKExpression *expr, uint32_t default_value,
                                                                      uint16_t error, uint32_t &r_value) {
    return QKExecOptionalPlain(*this, expr, default_value, error, kQKExecValueKindUnsignedInteger, r_value);
}
bool QKExecutionContext::evalOptionalExprAsIntegerWithDefault(QKExpression *expr, int32_t default_value,
                                                              uint16_t error, int32_t &r_value) {
    return QKExecOptionalPlain(*this, expr, default_value, error, kQKExecValueKindInteger, r_value);
}
bool QKExecutionContext::evalOptionalExprAsDoubleWithDefault(QKExpression *expr, double default_value,
                                                             uint16_t error, double &r_value) {
    return QKExecOptionalPlain(*this, expr, default_value, error, kQKExecValueKindDouble, r_value);
}
// The caller first points x_value at storage of its own. Afterwards x_value still points there if
// the expression was evaluated, or equals default_value if it was absent, so results must be read
// through the pointer and not from the local storage.
bool QKExecutionContext::evalOptionalExprAsPointWithDefault(QKExpression *expr, QKPoint *default_value,
                                                            uint16_t error, QKPoint *&x_value) {
    return QKExecOptionalThroughPointer(*this, expr, default_value, error, kQKExecValueKindPoint, x_value);
}
bool QKExecutionContext::evalOptionalExprAsColorWithDefault(QKExpression *expr, QKColor *default_value,
                                                            uint16_t error, QKColor *&x_value) {
    return QKExecOptionalThroughPointer(*this, expr, default_value, error, kQKExecValueKindColor, x_value);
}
bool QKExecutionContext::evalOptionalExprAsRectangleWithDefault(QKExpression *expr, QKRectangle *default_value,
                                                                uint16_t error, QKRectangle *&x_value) {
    return QKExecOptionalThroughPointer(*this, expr, default_value, error, kQKExecValueKindRectangle, x_value);
}

// A failure does not stop the caller: the error has been recorded by the inner call, then the
// status is reset and the pointer becomes null. There is no return value, so null is the sole sign
// of failure, and it can equally mean an absent expression with a null default.
void QKExecutionContext::evalOptionalExprAsColorWithDefaultClearing(QKExpression *expr, QKColor *default_value,
                                                                    uint16_t error, QKColor *&x_value) {
    if (evalOptionalExprAsColorWithDefault(expr, default_value, error, x_value))
        return;
    // Undoes the status but not the entry in the error list. evalExprAsArrayUnchecked differs in
    // this, as it never adds an entry.
    status = kQKExecutionStatusNormal;
    x_value = nullptr;
}

// ---------------------------------------------------------------------------------------
// Numeric and non-empty forms.

bool QKExecutionContext::evalNumericExprAsKind(QKExpression *expr, uint16_t error, uint32_t kind, void *r_payload) {
    // The false argument lets an empty value through to the conversion, where it becomes 0.
    // r_payload must fit kind, as in the other untyped helpers.
    return QKExecAttemptNumeric(*this, expr, kind, r_payload, false) || QKExecFail(*this, error);
}
bool QKExecutionContext::evalNumericExprAsUnsignedInteger(QKExpression *expr, uint16_t error, uint32_t &r_value) {
    return evalNumericExprAsKind(expr, error, kQKExecValueKindUnsignedInteger, &r_value);
}
bool QKExecutionContext::evalNumericExprAsInteger(QKExpression *expr, uint16_t error, int32_t &r_value) {
    return evalNumericExprAsKind(expr, error, kQKExecValueKindInteger, &r_value);
}
// Uses the same attempt as evalExprAsDoubleDebuggable, but a failure here is recorded at once and
// never offered to the debugger.
bool QKExecutionContext::evalNumericExprAsDouble(QKExpression *expr, uint16_t error, double &r_value) {
    return evalNumericExprAsKind(expr, error, kQKExecValueKindDouble, &r_value);
}

// An expression that evaluates to empty is reported under the caller's error instead of passing as
// 0. Use it where 0 is a meaningful input and a blank must not be mistaken for it.
bool QKExecutionContext::evalNonEmptyNumericExpr(QKExpression *expr, uint16_t error, uint32_t kind,
                                                 void *r_payload) {
    return QKExecAttemptNumeric(*this, expr, kind, r_payload, true) || QKExecFail(*this, error);
}
// The name does not say so, but this is a numeric form too: the node runs with the
// numeric-evaluation flag set. For an empty value it records the error, whereas
// evalNumericExprAsUnsignedInteger succeeds with 0.
bool QKExecutionContext::evalNonEmptyExprAsUnsignedInteger(QKExpression *expr, uint16_t error, uint32_t &r_value) {
    return evalNonEmptyNumericExpr(expr, error, kQKExecValueKindUnsignedInteger, &r_value);
}
bool QKExecutionContext::evalNonEmptyExprAsInteger(QKExpression *expr, uint16_t error, int32_t &r_value) {
    return evalNonEmptyNumericExpr(expr, error, kQKExecValueKindInteger, &r_value);
}

// ---------------------------------------------------------------------------------------
// Other forms.

bool QKExecutionContext::evalExprAsBool(QKExpression *expr, uint16_t error, bool &r_value) {
    // The error is recorded when the expression yields no string at all. Text other than "true" is
    // a valid false and records nothing.
    return QKExecAttemptBool(*this, expr, r_value) || QKExecFail(*this, error);
}

// Returns true on every path, so the result says nothing about whether the expression worked. A
// missing node, a failed evaluation and a failed conversion all end in the empty array, and no
// error number is needed because none is recorded.
bool QKExecutionContext::evalExprAsArrayUnchecked(QKExpression *expr, QKArrayRef &r_value) {
    if (QKExecAttemptAsKind(*this, expr, kQKExecValueKindArray, &r_value))
        return true;
    // The failed attempt left the status at a failure; unless it is reset, later code would treat
    // the statement as failed.
    status = kQKExecutionStatusNormal;
    // Retained because the caller releases its array in the same way whichever path supplied it,
    // and the shared empty array must keep its own reference.
    r_value = QKValueRetain(kQKEmptyArray);
    return true;
}

// Replaces a string the caller already owns with a mutable copy of the result, so later edits do
// not reach the string the expression produced. x_string is an input as well as an output: it must
// hold a valid reference on entry.
bool QKExecutionContext::evalExprAsStringInto(QKExpression *expr, uint16_t error, QKStringRef &x_string) {
    QKStringRef text, copy;
    if (!evalExprAsString(expr, error, text))
        return false;
    bool copied = QKStringMutableCopy(text, copy);
    // The evaluated text is released before the copy's outcome is tested, so success and failure
    // both give it up exactly once.
    QKValueRelease(text);
    if (!copied) {
        status = kQKExecutionStatusError;
        return false;
    }
    // The old string goes last, after evaluation and copying have both succeeded. An expression
    // that reads this same string therefore still sees the old text, and a failure on the way
    // leaves x_string unchanged.
    QKValueRelease(x_string);
    x_string = copy;
    return true;
}

// ---------------------------------------------------------------------------------------
// Debuggable forms. A failure is offered to the debugger unless it is off, a try runs or the
// engine evaluates script text for itself; the debugger may ask for another attempt. Only
// when no attempt succeeds is the caller's error recorded, once.

enum : uint32_t { kQKDebuggableValue, kQKDebuggableDouble, kQKDebuggableBool };

// The form decides what r_payload points at: a QKValueRef, a double or a bool. p_line and p_column
// go to the debugger, while a recorded error uses the context's own line and column, so the two
// positions may differ.
bool QKExecutionContext::evalDebuggable(QKExpression *expr, uint16_t p_line, uint16_t p_column, uint16_t error,
                                        uint32_t form, void *r_payload) {
    // The node is evaluated afresh on each pass, so any side effects of the expression are
    // repeated. There is no limit on retries. For example, fail, retry, succeed returns true with
    // nothing recorded; fail, retry, fail, decline consults the debugger twice and records one
    // error.
    for (;;) {
        bool done;
        switch (form) {
        case kQKDebuggableValue:
            done = QKExecAttemptAsKind(*this, expr, kQKExecValueKindValue, r_payload);
            break;
        case kQKDebuggableDouble:
            // An empty value counts as 0 here, so it does not bring up the debugger.
            done = QKExecAttemptNumeric(*this, expr, kQKExecValueKindDouble, r_payload, false);
            break;
        // The remaining case is kQKDebuggableBool, but any new form added to the enumeration would
        // also land here and have its payload written as a bool. Give a new form its own case.
        default:
            done = QKExecAttemptBool(*this, expr, *static_cast<bool *>(r_payload));
            break;
        }
        if (done)
            return true;
        // Any one of the three conditions ends the loop at once, and the failure is then recorded
        // just as in the forms without a debugger. They are tested after every failed attempt, so
        // a change made while the debugger had control takes effect on the next pass.
        if (!QKDebuggerIsActive() || QKtrydepth != 0 || QKevaluatingtext)
            break;
        bool retry = QKDebuggerError(*this, p_line, p_column, error);
        // Needed before another attempt, which is judged by this same status. If no retry was
        // asked for, the reset does no harm because QKExecFail sets the error status again.
        status = kQKExecutionStatusNormal;
        if (!retry)
            break;
    }
    return QKExecFail(*this, error);
}

// Differs from evalExprAsValue in the chance to retry; on success the caller likewise ends up with
// a reference to release.
bool QKExecutionContext::evalExprAsValueDebuggable(QKExpression *expr, uint16_t p_line, uint16_t p_column,
                                                   uint16_t error, QKValueRef &r_value) {
    return evalDebuggable(expr, p_line, p_column, error, kQKDebuggableValue, &r_value);
}
bool QKExecutionContext::evalExprAsDoubleDebuggable(QKExpression *expr, uint16_t p_line, uint16_t p_column,
                                                    uint16_t error, double &r_value) {
    return evalDebuggable(expr, p_line, p_column, error, kQKDebuggableDouble, &r_value);
}
// Follows the text rule of evalExprAsBool, so a string such as "maybe" gives false without
// consulting the debugger.
bool QKExecutionContext::evalExprAsBoolDebuggable(QKExpression *expr, uint16_t p_line, uint16_t p_column,
                                                  uint16_t error, bool &r_value) {
    return evalDebuggable(expr, p_line, p_column, error, kQKDebuggableBool, &r_value);
}

// ---------------------------------------------------------------------------------------
// The free twins.

bool QKExecEvalExprAsValue(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKValueRef &r_value) {
    // The free functions add no logic of their own: error recording, status and ownership are
    // those of the method called. A change in behavior belongs in the method, so that both ways of
    // calling stay in step.
    return ctx.evalExprAsValue(expr, error, r_value);
}
bool QKExecEvalExprAsBooleanValue(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKValueRef &r_value) {
    return ctx.evalExprAsBooleanValue(expr, error, r_value);
}
bool QKExecEvalExprAsString(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKStringRef &r_value) {
    return ctx.evalExprAsString(expr, error, r_value);
}
bool QKExecEvalExprAsName(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKNameRef &r_value) {
    return ctx.evalExprAsName(expr, error, r_value);
}
bool QKExecEvalExprAsData(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKDataRef &r_value) {
    return ctx.evalExprAsData(expr, error, r_value);
}
bool QKExecEvalExprAsArray(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKArrayRef &r_value) {
    return ctx.evalExprAsArray(expr, error, r_value);
}
bool QKExecEvalExprAsNumber(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKNumberRef &r_value) {
    return ctx.evalExprAsNumber(expr, error, r_value);
}
bool QKExecEvalExprAsBoolean(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, bool &r_value) {
    // The twin of the converting form, not of evalExprAsBool with its comparison against "true".
    return ctx.evalExprAsBoolean(expr, error, r_value);
}
bool QKExecEvalExprAsChar(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, char &r_value) {
    return ctx.evalExprAsChar(expr, error, r_value);
}
bool QKExecEvalExprAsPoint(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKPoint &r_value) {
    return ctx.evalExprAsPoint(expr, error, r_value);
}
bool QKExecEvalExprAsColor(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKColor &r_value) {
    return ctx.evalExprAsColor(expr, error, r_value);
}
bool QKExecEvalExprAsRectangle(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKRectangle &r_value) {
    return ctx.evalExprAsRectangle(expr, error, r_value);
}
bool QKExecEvalExprAsUnsignedInteger(QKExecutionContext &ctx, QKExpression *expr, uint16_t error,
                                     uint32_t &r_value) {
    return ctx.evalExprAsUnsignedInteger(expr, error, r_value);
}
bool QKExecEvalExprAsInteger(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, int32_t &r_value) {
    return ctx.evalExprAsInteger(expr, error, r_value);
}
bool QKExecEvalExprAsDouble(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, double &r_value) {
    return ctx.evalExprAsDouble(expr, error, r_value);
}
bool QKExecEvalOptionalExprAsValueWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKValueRef default_value,
                                              uint16_t error, QKValueRef &r_value) {
    // The reference rule carries over: the caller releases r_value even when it came from
    // default_value, and keeps its own reference to the default.
    return ctx.evalOptionalExprAsValueWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsBooleanValueWithDefault(QKExecutionContext &ctx, QKExpression *expr,
                                                     QKValueRef default_value, uint16_t error, QKValueRef &r_value) {
    return ctx.evalOptionalExprAsBooleanValueWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsStringWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKStringRef default_value,
                                               uint16_t error, QKStringRef &r_value) {
    return ctx.evalOptionalExprAsStringWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsNameWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKNameRef default_value,
                                             uint16_t error, QKNameRef &r_value) {
    return ctx.evalOptionalExprAsNameWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsDataWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKDataRef default_value,
                                             uint16_t error, QKDataRef &r_value) {
    return ctx.evalOptionalExprAsDataWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsArrayWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKArrayRef default_value,
                                              uint16_t error, QKArrayRef &r_value) {
    return ctx.evalOptionalExprAsArrayWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsNumberWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKNumberRef default_value,
                                               uint16_t error, QKNumberRef &r_value) {
    return ctx.evalOptionalExprAsNumberWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsBooleanWithDefault(QKExecutionContext &ctx, QKExpression *expr, bool default_value,
                                                uint16_t error, bool &r_value) {
    return ctx.evalOptionalExprAsBooleanWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsCharWithDefault(QKExecutionContext &ctx, QKExpression *expr, char default_value,
                                             uint16_t error, char &r_value) {
    return ctx.evalOptionalExprAsCharWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsPointWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKPoint *default_value,
                                              uint16_t error, QKPoint *&x_value) {
    // x_value must point at storage before the call if the expression may be present, and may
    // point at the default's storage after it.
    return ctx.evalOptionalExprAsPointWithDefault(expr, default_value, error, x_value);
}
bool QKExecEvalOptionalExprAsColorWithDefault(QKExecutionContext &ctx, QKExpression *expr, QKColor *default_value,
                                              uint16_t error, QKColor *&x_value) {
    // Forwards to the form that reports failure through its result, not to the clearing one that
    // resets the status.
    return ctx.evalOptionalExprAsColorWithDefault(expr, default_value, error, x_value);
}
bool QKExecEvalOptionalExprAsRectangleWithDefault(QKExecutionContext &ctx, QKExpression *expr,
                                                  QKRectangle *default_value, uint16_t error, QKRectangle *&x_value) {
    return ctx.evalOptionalExprAsRectangleWithDefault(expr, default_value, error, x_value);
}
bool QKExecEvalOptionalExprAsUnsignedIntegerWithDefault(QKExecutionContext &ctx, QKExpression *expr,
                                                        uint32_t default_value, uint16_t error, uint32_t &r_value) {
    return ctx.evalOptionalExprAsUnsignedIntegerWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsIntegerWithDefault(QKExecutionContext &ctx, QKExpression *expr, int32_t default_value,
                                                uint16_t error, int32_t &r_value) {
    return ctx.evalOptionalExprAsIntegerWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsDoubleWithDefault(QKExecutionContext &ctx, QKExpression *expr, double default_value,
                                               uint16_t error, double &r_value) {
    return ctx.evalOptionalExprAsDoubleWithDefault(expr, default_value, error, r_value);
}
bool QKExecEvalOptionalExprAsString(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKStringRef &r_value) {
    // A true return with a null string means the expression was absent, so test both the result
    // and the string.
    return ctx.evalOptionalExprAsString(expr, error, r_value);
}
bool QKExecEvalOptionalExprAsData(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKDataRef &r_value) {
    return ctx.evalOptionalExprAsData(expr, error, r_value);
}
bool QKExecEvalOptionalExprAsName(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKNameRef &r_value) {
    return ctx.evalOptionalExprAsName(expr, error, r_value);
}
bool QKExecEvalOptionalExprAsArray(QKExecutionContext &ctx, QKExpression *expr, uint16_t error, QKArrayRef &r_value) {
    return ctx.evalOptionalExprAsArray(expr, error, r_value);
}
