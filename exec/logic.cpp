// The "Logic" exec-module operations and the number type tests.
#include "exec/logic.h"

#include <cmath>

// The empty text, name, data and array; the null value is not empty here: it reads as 0.
static bool IsEmptyValue(QKValueRef value) {
    // Values of any other type, numbers and booleans among them, are never empty.
    switch (QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeString:
        return QKStringIsEmpty(static_cast<QKStringRef>(value));
    case kQKValueTypeCodeName:
        return QKNameIsEmpty(static_cast<QKNameRef>(value));
    case kQKValueTypeCodeData:
        return QKDataIsEmpty(static_cast<QKDataRef>(value));
    case kQKValueTypeCodeArray:
        return QKArrayIsEmpty(static_cast<QKArrayRef>(value));
    default:
        return false;
    }
}

// Only an array with elements counts; an empty one is handled with the other empty values.
static bool IsFilledArray(QKValueRef value) {
    return QKValueGetTypeCode(value) == kQKValueTypeCodeArray && !QKArrayIsEmpty(static_cast<QKArrayRef>(value));
}

bool QKLogicNumbersAreClose(double a, double b) {
    // The exact test also settles equal infinities, whose difference would be NaN and fail the
    // comparison below.
    if (a == b)
        return true;
    double difference = std::fabs(a - b), smaller = std::fmin(std::fabs(a), std::fabs(b));
    // The difference is relative to the smaller magnitude unless that is below the tolerance,
    // where it stays absolute, which also avoids dividing by zero. For 1000 and 1001 the
    // difference of 1 becomes 0.001 before it is compared.
    if (smaller >= kQKLogicTolerance)
        difference /= smaller;
    return difference < kQKLogicTolerance;
}

// The return value says whether the comparison could be made, and r_equal holds the answer. It
// starts false, so each early return of true means "compared, and different".
static bool ArraysAreEqual(QKExecutionContext &ctx, QKArrayRef a, QKArrayRef b, bool &r_equal) {
    r_equal = false;
    if (QKArrayGetCount(a) != QKArrayGetCount(b))
        return true;
    uint32_t position = 0;
    QKNameRef key;
    QKValueRef value, other;
    while (QKArrayIterate(a, position, key, value)) {
        // Keys are looked up in b under the handler's case setting. Only a is walked; the count
        // test above covers elements that b has in excess.
        if (!QKArrayFetchValue(b, ctx.caseSensitive, key, other))
            return true;
        bool equal = false;
        // Elements go through the full equality rules, so nested arrays recurse, and an element
        // that cannot be compared fails the whole comparison.
        if (!QKLogicValuesAreEqual(ctx, value, other, equal))
            return false;
        if (!equal)
            return true;
    }
    r_equal = true;
    return true;
}

// Texts with the handler's options; a value without a text form fails the comparison.
static bool CompareAsText(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, int32_t &r_order) {
    QKStringRef sa = nullptr, sb = nullptr;
    // If the first conversion fails the second is not attempted, which is why both start as null
    // and both are released at the end.
    bool ok = ctx.convertToString(a, sa) && ctx.convertToString(b, sb);
    if (ok)
        r_order = QKStringCompareTo(sa, sb, ctx.getStringOptions());
    else
        ctx.status = kQKExecutionStatusError;
    QKValueRelease(sa);
    QKValueRelease(sb);
    return ok;
}

bool QKLogicValuesAreEqual(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_equal) {
    // Identical references are equal without any conversion, even for values that have no text
    // form.
    if (a == b) {
        r_equal = true;
        return true;
    }
    bool array_a = IsFilledArray(a), array_b = IsFilledArray(b);
    // The order of the tests matters: filled arrays first, then numbers, then emptiness, then
    // data, and text last. A filled array equals only another filled array, so it is never
    // converted.
    if (array_a || array_b) {
        if (!(array_a && array_b)) {
            r_equal = false;
            return true;
        }
        return ArraysAreEqual(ctx, static_cast<QKArrayRef>(a), static_cast<QKArrayRef>(b), r_equal);
    }
    bool empty_a = IsEmptyValue(a), empty_b = IsEmptyValue(b);
    double na = 0, nb = 0;
    // Empty values are kept out of the numeric test, so empty text does not equal 0. Two numbers
    // are compared by value, so the texts "1" and "1.0" are equal.
    bool number_a = !empty_a && ctx.convertToReal(a, na), number_b = !empty_b && ctx.convertToReal(b, nb);
    if (number_a && number_b) {
        r_equal = QKLogicNumbersAreClose(na, nb);
        return true;
    }
    // The null value converts to 0 above, and is empty here: an empty variable is empty.
    empty_a = empty_a || QKValueGetTypeCode(a) == kQKValueTypeCodeNull;
    empty_b = empty_b || QKValueGetTypeCode(b) == kQKValueTypeCodeNull;
    // One empty side and one filled side differ, with no need for a text conversion that might
    // fail.
    if (empty_a != empty_b) {
        r_equal = false;
        return true;
    }
    // Two data values are compared byte for byte, unaffected by the handler's text options.
    if (QKValueGetTypeCode(a) == kQKValueTypeCodeData && QKValueGetTypeCode(b) == kQKValueTypeCodeData) {
        r_equal = QKDataIsEqualTo(static_cast<QKDataRef>(a), static_cast<QKDataRef>(b));
        return true;
    }
    int32_t order = 0;
    if (!CompareAsText(ctx, a, b, order))
        return false;
    r_equal = order == 0;
    return true;
}

bool QKLogicCompare(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, int32_t &r_order) {
    double na = 0, nb = 0;
    // Unlike equality, empties are not filtered out before numbers are tried. Numbers within
    // tolerance count as order 0, which keeps "<=" and ">=" in step with "=" for them.
    if (ctx.convertToReal(a, na) && ctx.convertToReal(b, nb)) {
        r_order = QKLogicNumbersAreClose(na, nb) ? 0 : na < nb ? -1 : 1;
        return true;
    }
    if (!CompareAsText(ctx, a, b, r_order))
        return false;
    // Reduced to -1, 0 or 1 because Order uses order + 1 as a bit position.
    r_order = r_order < 0 ? -1 : r_order > 0 ? 1 : 0;
    return true;
}

void QKLogicEvalAnd(QKExecutionContext &, bool a, bool b, bool &r_result) {
    r_result = a && b;
}

void QKLogicEvalOr(QKExecutionContext &, bool a, bool b, bool &r_result) {
    r_result = a || b;
}

void QKLogicEvalNot(QKExecutionContext &, bool a, bool &r_result) {
    r_result = !a;
}

void QKLogicEvalIsEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result) {
    // When the comparison fails the result may be left unwritten; the failure is carried by the
    // context's status.
    QKLogicValuesAreEqual(ctx, a, b, r_result);
}

void QKLogicEvalIsNotEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result) {
    bool equal;
    // The answer is inverted only after a successful comparison, since equal may be unset
    // otherwise.
    if (QKLogicValuesAreEqual(ctx, a, b, equal))
        r_result = !equal;
}

// The order tests: bit 0 less, bit 1 equal, bit 2 greater accept.
static void Order(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, unsigned accept, bool &r_result) {
    int32_t order;
    // Orders -1, 0 and 1 select bits 0, 1 and 2. For "<=" the mask is 3, so an order of 0 tests
    // bit 1 and gives true, while an order of 1 tests bit 2 and gives false.
    if (QKLogicCompare(ctx, a, b, order))
        r_result = ((accept >> (order + 1)) & 1) != 0;
}

void QKLogicEvalIsLessThan(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result) {
    Order(ctx, a, b, 1, r_result);
}

void QKLogicEvalIsLessThanOrEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result) {
    Order(ctx, a, b, 3, r_result);
}

void QKLogicEvalIsGreaterThan(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result) {
    Order(ctx, a, b, 4, r_result);
}

void QKLogicEvalIsGreaterThanOrEqualTo(QKExecutionContext &ctx, QKValueRef a, QKValueRef b, bool &r_result) {
    Order(ctx, a, b, 6, r_result);
}

void QKLogicEvalIsABoolean(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    QKValueRef boolean = nullptr;
    // A value is a boolean if it converts to one; the converted value itself is not needed and is
    // released.
    r_result = ctx.convertToBooleanValue(value, boolean);
    QKValueRelease(boolean);
}

void QKLogicEvalIsNotABoolean(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    QKLogicEvalIsABoolean(ctx, value, r_result);
    r_result = !r_result;
}

void QKMathEvalIsANumber(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    double number;
    // Empty values are rejected before the conversion. The null value is not among them and goes
    // on to be converted.
    r_result = !IsEmptyValue(value) && ctx.convertToReal(value, number);
}

void QKMathEvalIsNotANumber(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    QKMathEvalIsANumber(ctx, value, r_result);
    r_result = !r_result;
}

void QKMathEvalIsAnInteger(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    QKNumberRef number = nullptr;
    r_result = false;
    if (IsEmptyValue(value) || !ctx.convertToNumber(value, number))
        return;
    // A number stored as a real still counts when it has no fraction: 3.0 equals its floor, while
    // 3.5 has floor 3 and does not.
    r_result = QKNumberIsInteger(number) || std::floor(QKNumberFetchAsReal(number)) == QKNumberFetchAsReal(number);
    QKValueRelease(number);
}

void QKMathEvalIsNotAnInteger(QKExecutionContext &ctx, QKValueRef value, bool &r_result) {
    QKMathEvalIsAnInteger(ctx, value, r_result);
    // The plain negation, so empty values and text that is not a number also answer true.
    r_result = !r_result;
}
