// Exec values: the tagged records that expressions evaluate into and exec-module operations
// take and give. A record holds either one reference to a value of the value library (the
// value kinds 1-7, and kind 0 when it holds the null value) or one plain machine value
// (numbers, a bool, a character, a point, a colour, a rectangle), so that plain operands
// pass between operations without making a value.
//
// Ownership: a record owns the reference of a value kind; whoever clears or overwrites it
// releases that reference. A plain copy of a record moves the ownership, QKExecValueCopy
// duplicates it. A "payload" is the storage of one kind's value: the start of a record, or
// the caller's own variable of that kind's type (a double for kind 11, a QKStringRef for
// kind 3 ...).
#pragma once

#include "foundation/foundation.h"
#include "util/color.h"
#include "util/geometry.h"

#include <cstddef>
#include <cstdint>

class QKExecutionContext;

enum QKExecValueKind : uint32_t {
    kQKExecValueKindNone = 0,
    kQKExecValueKindValue = 1,
    kQKExecValueKindBooleanValue = 2,
    kQKExecValueKindString = 3,
    kQKExecValueKindName = 4,
    kQKExecValueKindData = 5,
    kQKExecValueKindArray = 6,
    kQKExecValueKindNumber = 7,
    kQKExecValueKindUnsignedInteger = 8,
    kQKExecValueKindInteger = 9,
    kQKExecValueKindBool = 10,
    kQKExecValueKindDouble = 11,
    kQKExecValueKindFloat = 12,
    kQKExecValueKindChar = 13,
    kQKExecValueKindPoint = 14,
    kQKExecValueKindColor = 15,
    kQKExecValueKindRectangle = 16,
};
constexpr uint32_t kQKExecValueKindCount = 17;

struct QKExecValue {
    union {
        QKValueRef valueref; // kinds 0 (null or nothing) and 1, and the boolean value (2)
        QKStringRef stringref;
        QKNameRef nameref;
        QKDataRef dataref;
        QKArrayRef arrayref;
        QKNumberRef numberref;
        uint32_t uint_value;
        int32_t int_value;
        bool bool_value;
        double double_value;
        float float_value;
        char char_value;
        QKPoint point_value;
        QKColor color_value;
        QKRectangle rect_value;
    };
    QKExecValueKind kind;
};

// The payload comes first, so that a record's address is its payload's address.
static_assert(offsetof(QKExecValue, valueref) == 0, "payload first");
static_assert(offsetof(QKExecValue, kind) >= sizeof(QKColor) && offsetof(QKExecValue, kind) % alignof(double) == 0,
              "the payload holds the colour record and is aligned for a double");

// An empty record (kind none, no reference).
constexpr QKExecValue kQKExecValueNone = {{nullptr}, kQKExecValueKindNone};

inline bool QKExecValueIsValueKind(uint32_t kind) {
    return kind >= kQKExecValueKindValue && kind <= kQKExecValueKindNumber;
}
inline bool QKExecValueIsNumericKind(uint32_t kind) {
    return kind == kQKExecValueKindUnsignedInteger || kind == kQKExecValueKindInteger ||
           kind == kQKExecValueKindDouble || kind == kQKExecValueKindFloat;
}
inline bool QKExecValueIsEmptyRecord(const QKExecValue &record) {
    return record.kind == kQKExecValueKindNone;
}

// Releases the reference of kinds 0-7 and leaves the record empty (kind none). Inline, as
// the copy below: every operand, argument and store makes one or the other.
inline void QKExecValueClear(QKExecValue &x_record) {
    if (x_record.kind <= kQKExecValueKindNumber && x_record.valueref != nullptr)
        QKValueRelease(x_record.valueref);
    x_record = kQKExecValueNone;
}
// The destination (overwritten, not released) gets a new reference to the same value for
// the value kinds and a null-holding kind 0, a copy of the payload for the others.
inline void QKExecValueCopy(const QKExecValue &source, QKExecValue &r_destination) {
    r_destination = source;
    if (source.kind <= kQKExecValueKindNumber && source.valueref != nullptr)
        QKValueRetain(source.valueref);
}
// Copies the plain payload of the kind: the byte of a bool or char, the double, the float,
// the whole colour or rectangle, else one 32-bit word (unsigned, integer, point, or a value
// reference without a new reference). Kind 0 stores the null value, without a reference.
void QKExecValueCopyNumeric(void *r_destination, uint32_t kind, const void *source);
// Stores the value, taking over the caller's reference; the kind follows the value's type:
// null 0, boolean 2, number 7, name 4, string 3, data 5, array 6, any other 1.
void QKExecValueFromValue(QKExecValue &r_record, QKValueRef value);
// A value from a payload of the kind. Value kinds hand their own reference over; kind 0
// gives the null value; plain kinds make a number, a boolean, a one-character string or the
// text of a point ("%d,%d"), colour ("%u,%u,%u" of the channels' high bytes) or rectangle
// ("%d,%d,%d,%d" of left, top, right, bottom). When the value can't be made the context's
// status becomes error and nothing is handed out.
bool QKExecValueToValue(QKExecutionContext &context, uint32_t kind, void *payload, QKValueRef &r_value);
// Between the numeric kinds (8, 9, 11, 12): unsigned and integer share their 32 bits;
// doubles truncate toward zero (to 64 bits, low 32 kept, for unsigned; clamped to the
// 32-bit range for integer; NaN gives 0) or round to float. Any other pair sets the
// context's status to error.
bool QKExecValueConvertNumeric(QKExecutionContext &context, uint32_t from_kind, const void *from_payload,
                               uint32_t to_kind, void *r_payload);

// Toward zero into 64 bits, low 32 kept; NaN and values outside the 64-bit range give the
// processor's indefinite integer, whose low 32 bits are 0 (the value library's rule too).
uint32_t QKExecValueTruncateToUnsigned(double v);

// Small setters for records that are empty or hold a plain kind.
inline void QKExecValueSetDouble(QKExecValue &r_record, double value) {
    r_record.double_value = value;
    r_record.kind = kQKExecValueKindDouble;
}
inline void QKExecValueSetBool(QKExecValue &r_record, bool value) {
    r_record.bool_value = value;
    r_record.kind = kQKExecValueKindBool;
}
// Takes a new reference to the value, as kind 1.
inline void QKExecValueSetValue(QKExecValue &r_record, QKValueRef value) {
    r_record.valueref = QKValueRetain(value);
    r_record.kind = kQKExecValueKindValue;
}

// Text of the plain geometry and colour kinds.
bool QKExecFormatPoint(QKPoint point, QKStringRef &r_string);
bool QKExecFormatRectangle(QKRectangle rect, QKStringRef &r_string);
bool QKExecFormatColorChannels(const QKColor &color, QKStringRef &r_string);
bool QKExecFormatInteger(int32_t value, QKStringRef &r_string);
