// Exec value records: clearing, copying, the value of a record and a record of a value, and
// the conversions between the plain numeric kinds.

#include "script/exec_value.h"

#include "foundation/number.h"
#include "script/execution_context.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Moves values between tagged exec records, library values and plain payloads, and turns integers,
// points, rectangles and colours into text. QKExecValueFromValue picks a record's kind from a
// value's type code, and QKExecValueToValue goes the other way through QKExecValueMakeValue, which
// calls the text functions for points, colours and rectangles. QKExecValueConvertNumeric stays
// among the four numeric kinds, handing equal kinds to QKExecValueCopyNumeric and testing doubles
// in small helpers before it casts them. Payloads are untyped storage, so the kind passed along
// must match what the pointer really holds. References move without being counted, except where a
// shared constant is handed out.
void QKExecValueCopyNumeric(void *r_destination, uint32_t kind, const void *source) {
    switch (kind) {
    case kQKExecValueKindNone:
        // The null value is a constant; storing it without a reference would leave a
        // record that owns nothing but looks as if it did, so kind 0 stores nothing.
        *static_cast<QKValueRef *>(r_destination) = nullptr;
        break;
    case kQKExecValueKindBool:
        *static_cast<bool *>(r_destination) = *static_cast<const bool *>(source);
        break;
    case kQKExecValueKindChar:
        *static_cast<char *>(r_destination) = *static_cast<const char *>(source);
        break;
    case kQKExecValueKindDouble:
        *static_cast<double *>(r_destination) = *static_cast<const double *>(source);
        break;
    case kQKExecValueKindFloat:
        *static_cast<float *>(r_destination) = *static_cast<const float *>(source);
        break;
    case kQKExecValueKindColor:
        *static_cast<QKColor *>(r_destination) = *static_cast<const QKColor *>(source);
        break;
    case kQKExecValueKindRectangle:
        *static_cast<QKRectangle *>(r_destination) = *static_cast<const QKRectangle *>(source);
        break;
    case kQKExecValueKindPoint:
        *static_cast<QKPoint *>(r_destination) = *static_cast<const QKPoint *>(source);
        break;
    case kQKExecValueKindUnsignedInteger:
    case kQKExecValueKindInteger:
        *static_cast<uint32_t *>(r_destination) = *static_cast<const uint32_t *>(source);
        break;
    // Value references are copied as bare pointers, so source and destination then share one
    // reference and only one of them may release it.
    default:
        *static_cast<QKValueRef *>(r_destination) = *static_cast<const QKValueRef *>(source);
        break;
    }
}

// The caller's reference moves into the record whatever the type code is, so the caller must not
// release it afterwards.
void QKExecValueFromValue(QKExecValue &r_record, QKValueRef value) {
    r_record.valueref = value;
    // A null pointer gives kind 0 with no reference, which QKExecValueClear recognises and does
    // not release.
    if (value == nullptr) {
        r_record.kind = kQKExecValueKindNone;
        return;
    }
    switch (QKValueGetTypeCode(value)) {
    // The null value also becomes kind 0, but here the record keeps the pointer and its reference,
    // so clearing the record still releases it.
    case kQKValueTypeCodeNull:
        r_record.kind = kQKExecValueKindNone;
        break;
    case kQKValueTypeCodeBoolean:
        r_record.kind = kQKExecValueKindBooleanValue;
        break;
    case kQKValueTypeCodeNumber:
        r_record.kind = kQKExecValueKindNumber;
        break;
    case kQKValueTypeCodeName:
        r_record.kind = kQKExecValueKindName;
        break;
    case kQKValueTypeCodeString:
        r_record.kind = kQKExecValueKindString;
        break;
    case kQKValueTypeCodeData:
        r_record.kind = kQKExecValueKindData;
        break;
    case kQKValueTypeCodeArray:
        r_record.kind = kQKExecValueKindArray;
        break;
    default:
        r_record.kind = kQKExecValueKindValue;
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Text forms.

static bool QKExecStringWithText(const char *text, int length, QKStringRef &r_string) {
    // The length comes straight from snprintf, which returns a negative number on failure; that
    // and an empty text make no string. It also returns the full length even when the text was
    // cut, so a caller's buffer must fit its longest text.
    return length > 0 && QKStringCreateWithNativeChars(text, uint32_t(length), r_string);
}

bool QKExecFormatPoint(QKPoint point, QKStringRef &r_string) {
    char text[16];
    return QKExecStringWithText(text, std::snprintf(text, sizeof text, "%d,%d", int(point.x), int(point.y)),
                                r_string);
}

bool QKExecFormatRectangle(QKRectangle rect, QKStringRef &r_string) {
    // Four ints of up to 11 characters, three commas and the terminator take exactly 48 bytes.
    char text[48];
    // Script text gives edges, not sizes: x 10, y 20, width 100, height 50 becomes "10,20,110,70".
    int left = rect.x, top = rect.y;
    int length = std::snprintf(text, sizeof text, "%d,%d,%d,%d", left, top, left + int(rect.width),
                               top + int(rect.height));
    return QKExecStringWithText(text, length, r_string);
}

bool QKExecFormatColorChannels(const QKColor &color, QKStringRef &r_string) {
    char text[16];
    // Only the high byte of a channel is shown, so 65535 gives 255 and 255 gives 0.
    int length = std::snprintf(text, sizeof text, "%u,%u,%u", unsigned(color.red >> 8), unsigned(color.green >> 8),
                               unsigned(color.blue >> 8));
    return QKExecStringWithText(text, length, r_string);
}

bool QKExecFormatInteger(int32_t value, QKStringRef &r_string) {
    // Digits are written from the end of the buffer; the magnitude is taken unsigned so
    // that the most negative integer has one.
    char text[12];
    // Subtracting in unsigned arithmetic wraps instead of overflowing: -5 gives 5, and -2147483648
    // gives 2147483648, which a signed negation could not hold.
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    char *p = QKWriteDecimalDigits(magnitude, text + sizeof text);
    if (value < 0)
        *--p = '-';
    // The text has no terminator; its length is the distance from the first character to the
    // buffer's end. For -42 that is 3, and the longest case, -2147483648, uses 11 of the 12 bytes.
    return QKStringCreateWithNativeChars(p, uint32_t(text + sizeof text - p), r_string);
}

// ---------------------------------------------------------------------------------------
// Values of records.

static bool QKExecValueMakeValue(uint32_t kind, void *payload, QKValueRef &r_value) {
    // The first switch makes nulls, numbers and booleans and returns at once; the remaining kinds
    // fall through to the second, which makes text or hands over a value. On failure r_value is
    // not written.
    switch (kind) {
    case kQKExecValueKindNone: {
        QKValueRef held = *static_cast<QKValueRef *>(payload);
        // A held null value passes on its own reference, while an empty record has none to give,
        // so the constant is retained for the caller.
        r_value = held != nullptr ? held : QKValueRetain(kQKNull);
        return true;
    }
    case kQKExecValueKindUnsignedInteger: {
        QKNumberRef number;
        if (!QKNumberCreateWithUnsignedInteger(*static_cast<uint32_t *>(payload), number))
            return false;
        r_value = number;
        return true;
    }
    case kQKExecValueKindInteger: {
        QKNumberRef number;
        if (!QKNumberCreateWithInteger(*static_cast<int32_t *>(payload), number))
            return false;
        r_value = number;
        return true;
    }
    case kQKExecValueKindBool:
        // The two booleans are shared constants, so the caller gets a new reference that it can
        // release like a newly made number.
        r_value = QKValueRetain(*static_cast<bool *>(payload) ? kQKTrue : kQKFalse);
        return true;
    case kQKExecValueKindDouble:
    case kQKExecValueKindFloat: {
        // A float widens to a double without loss, so both kinds share one path.
        double real = kind == kQKExecValueKindDouble ? *static_cast<double *>(payload)
                                                     : double(*static_cast<float *>(payload));
        QKNumberRef number;
        if (!QKNumberCreateWithReal(real, number))
            return false;
        r_value = number;
        return true;
    }
    default:
        break;
    }

    QKStringRef text = nullptr;
    bool made = false;
    switch (kind) {
    case kQKExecValueKindChar:
        // The payload is a single char without a terminator, hence the explicit length 1.
        made = QKStringCreateWithNativeChars(static_cast<char *>(payload), 1, text);
        break;
    case kQKExecValueKindPoint:
        made = QKExecFormatPoint(*static_cast<QKPoint *>(payload), text);
        break;
    case kQKExecValueKindColor:
        made = QKExecFormatColorChannels(*static_cast<QKColor *>(payload), text);
        break;
    case kQKExecValueKindRectangle:
        made = QKExecFormatRectangle(*static_cast<QKRectangle *>(payload), text);
        break;
    default:
        // Kinds 1 to 7 hand over the payload's reference without retaining it, so the payload's
        // owner must forget it after success. A kind above 16 fails here.
        if (!QKExecValueIsValueKind(kind))
            return false;
        r_value = *static_cast<QKValueRef *>(payload);
        return true;
    }
    if (!made)
        return false;
    r_value = text;
    return true;
}

// Adds error reporting to QKExecValueMakeValue: only the status changes, no error number is
// recorded, and a successful call leaves an earlier status as it was.
bool QKExecValueToValue(QKExecutionContext &context, uint32_t kind, void *payload, QKValueRef &r_value) {
    if (QKExecValueMakeValue(kind, payload, r_value))
        return true;
    context.status = kQKExecutionStatusError;
    return false;
}

// ---------------------------------------------------------------------------------------
// Plain numeric conversion. The C++ casts of out-of-range doubles are undefined, so every
// double is range-tested before it is cast.

uint32_t QKExecValueTruncateToUnsigned(double v) {
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0))
        return 0;
    // The signed step keeps negative values defined: -1.5 truncates to -1 and gives 4294967295,
    // while 4294967298.7 gives 2.
    return uint32_t(uint64_t(int64_t(v)));
}

// Toward zero, clamped to the 32-bit range; NaN gives 0.
static int32_t QKExecDoubleToInteger(double v) {
    if (v != v)
        return 0;
    // Both limits are exact as doubles, so whatever passes the two tests fits the cast: 3e9 clamps
    // to 2147483647, and -7.9 goes on to give -7.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// Rounded to the nearest float; magnitudes that round beyond the largest float become
// infinities, as IEEE arithmetic gives them.
static float QKExecDoubleToFloat(double v) {
    // A value exactly at this limit lies halfway and rounds away from the largest float, hence >=
    // in the test. NaN fails both tests and stays NaN through the cast.
    const double limit = 3.4028235677973366e38; // largest float plus half its last step
    if (v >= limit)
        return HUGE_VALF;
    if (v <= -limit)
        return -HUGE_VALF;
    return float(v);
}

// The source is read into locals before the result is written, so both payload pointers may name
// the same storage.
bool QKExecValueConvertNumeric(QKExecutionContext &context, uint32_t from_kind, const void *from_payload,
                               uint32_t to_kind, void *r_payload) {
    if (!QKExecValueIsNumericKind(from_kind) || !QKExecValueIsNumericKind(to_kind)) {
        context.status = kQKExecutionStatusError;
        return false;
    }
    // Equal kinds are copied bit for bit here, so the code below sees only real conversions.
    if (from_kind == to_kind) {
        QKExecValueCopyNumeric(r_payload, to_kind, from_payload);
        return true;
    }

    // Unsigned and integer sources keep their 32 bits between each other.
    bool integral = from_kind == kQKExecValueKindUnsignedInteger || from_kind == kQKExecValueKindInteger;
    // Integer -1 becomes unsigned 4294967295 through these bits, without going through a double.
    uint32_t bits = integral ? *static_cast<const uint32_t *>(from_payload) : 0;
    double real;
    if (from_kind == kQKExecValueKindUnsignedInteger)
        real = double(bits);
    else if (from_kind == kQKExecValueKindInteger)
        real = double(int32_t(bits));
    else if (from_kind == kQKExecValueKindDouble)
        real = *static_cast<const double *>(from_payload);
    else
        real = double(*static_cast<const float *>(from_payload));
    // The kind test at the top leaves float as the only kind that can reach the default.
    switch (to_kind) {
    case kQKExecValueKindUnsignedInteger:
        *static_cast<uint32_t *>(r_payload) = integral ? bits : QKExecValueTruncateToUnsigned(real);
        break;
    case kQKExecValueKindInteger:
        *static_cast<int32_t *>(r_payload) = integral ? int32_t(bits) : QKExecDoubleToInteger(real);
        break;
    case kQKExecValueKindDouble:
        *static_cast<double *>(r_payload) = real;
        break;
    default:
        *static_cast<float *>(r_payload) = QKExecDoubleToFloat(real);
        break;
    }
    return true;
}
