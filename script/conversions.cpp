// Conversions of values and exec values, by the context's number format and octal rule.
//
// Text and numbers meet in two directions. A number turned into text leaves its value
// cached in the new string, and text read as a number (octal reading off) caches the
// number it gave, so that text used over and over in arithmetic is scanned once.

#include "script/execution_context.h"

#include "foundation/number.h"
#include "script/syntax_node.h"
#include "util/name_services.h"
#include "util/number_conversion.h"

#include <cstring>

namespace {

// A number read without making a value: an integer stays an integer.
struct QKExecNumber {
    bool is_integer;
    int32_t integer;
    double real;
};

// The value library's reading of a number as an integer: reals round half away from zero.
int32_t QKExecNumberAsInteger(const QKExecNumber &n) {
    if (n.is_integer)
        return n.integer;
    double v = n.real < 0.0 ? n.real - 0.5 : n.real + 0.5;
    return int32_t(QKExecValueTruncateToUnsigned(v));
}

// As an unsigned integer: negatives give 0, reals round half up.
uint32_t QKExecNumberAsUnsigned(const QKExecNumber &n) {
    if (n.is_integer)
        return n.integer < 0 ? 0 : uint32_t(n.integer);
    if (!(n.real >= 0.0))
        return 0;
    return QKExecValueTruncateToUnsigned(n.real + 0.5);
}

double QKExecNumberAsReal(const QKExecNumber &n) {
    return n.is_integer ? double(n.integer) : n.real;
}

uint32_t QKExecTypeOf(QKValueRef value) {
    return value == nullptr ? kQKValueTypeCodeNull : QKValueGetTypeCode(value);
}

// The string of a name or string value (borrowed), else null.
QKStringRef QKExecTextOf(QKValueRef value) {
    switch (QKExecTypeOf(value)) {
    case kQKValueTypeCodeName:
        return QKNameGetString(static_cast<QKNameRef>(value));
    case kQKValueTypeCodeString:
        return static_cast<QKStringRef>(value);
    default:
        return nullptr;
    }
}

bool QKExecDataAsString(QKDataRef data, QKStringRef &r_string) {
    return QKStringCreateWithNativeChars(reinterpret_cast<const char *>(QKDataGetBytePtr(data)),
                                         QKDataGetByteCount(data), r_string);
}

// The text of a name, a string, or data read as native text: borrowed, except that the
// string made for data is handed out in r_made too (to be released); false for any other
// value.
bool QKExecBorrowText(QKValueRef value, QKStringRef &r_text, QKStringRef &r_made) {
    r_made = nullptr;
    r_text = QKExecTextOf(value);
    if (r_text != nullptr)
        return true;
    if (QKExecTypeOf(value) != kQKValueTypeCodeData || !QKExecDataAsString(static_cast<QKDataRef>(value), r_made))
        return false;
    r_text = r_made;
    return true;
}

bool QKExecTextIs(QKStringRef text, const char *word) {
    return QKStringIsEqualToCString(text, word, kQKStringOptionCaseless);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Text.

// Numbers are formatted into a buffer kept for the thread, so that the text of a number
// costs one allocation (its string's) and not three.
struct QKExecFormatScratch {
    QKFormatBuffer buffer;
    ~QKExecFormatScratch() { QKMemoryDeallocate(buffer.chars); }
};
static thread_local QKExecFormatScratch s_format_scratch;

bool QKExecutionContext::formatReal(double value, QKStringRef &r_string) {
    QKFormatBuffer &buffer = s_format_scratch.buffer;
    uint32_t length = QKRealFormatIntoBuffer(buffer, value, numberFormatWidth, numberFormatMaxFraction,
                                             numberFormatMinFraction);
    return length != 0 && QKStringCreateWithNativeChars(buffer.chars, length, r_string);
}

bool QKExecutionContext::formatInteger(int32_t value, QKStringRef &r_string) {
    return QKExecFormatInteger(value, r_string);
}

bool QKExecutionContext::formatUnsignedInteger(uint32_t value, QKStringRef &r_string) {
    if (value <= uint32_t(INT32_MAX))
        return QKExecFormatInteger(int32_t(value), r_string);
    return QKStringFormat(r_string, "%u", unsigned(value));
}

bool QKExecutionContext::formatColor(const QKColor &color, QKStringRef &r_string) {
    return QKExecFormatColorChannels(color, r_string);
}

bool QKExecutionContext::convertToString(QKValueRef value, QKStringRef &r_string) {
    switch (QKExecTypeOf(value)) {
    case kQKValueTypeCodeNull:
    case kQKValueTypeCodeArray:
        r_string = QKValueRetain(kQKEmptyString);
        return true;
    case kQKValueTypeCodeBoolean:
        r_string = QKValueRetain(value == kQKTrue ? kQKTrueString : kQKFalseString);
        return true;
    case kQKValueTypeCodeNumber: {
        QKNumberRef number = static_cast<QKNumberRef>(value);
        QKStringRef text;
        bool made = QKNumberIsInteger(number) ? QKExecFormatInteger(QKNumberFetchAsInteger(number), text)
                                              : formatReal(QKNumberFetchAsReal(number), text);
        if (!made)
            return false;
        QKStringSetNumericValue(text, QKNumberFetchAsReal(number));
        r_string = text;
        return true;
    }
    case kQKValueTypeCodeName:
        r_string = QKValueRetain(QKNameGetString(static_cast<QKNameRef>(value)));
        return true;
    case kQKValueTypeCodeString:
        return QKStringCopy(static_cast<QKStringRef>(value), r_string);
    case kQKValueTypeCodeData:
        return QKExecDataAsString(static_cast<QKDataRef>(value), r_string);
    case kQKValueTypeCodeList:
        return QKTextListCopyAsString(static_cast<QKTextListRef>(value), r_string);
    default:
        return false;
    }
}

bool QKExecutionContext::convertToStringValue(QKValueRef value, QKValueRef &r_string) {
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    r_string = text;
    return true;
}

bool QKExecutionContext::convertToStringCopy(QKValueRef value, QKStringRef &r_string) {
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    return QKStringMutableCopyAndRelease(text, r_string);
}

bool QKExecutionContext::convertToData(QKValueRef value, QKDataRef &r_data) {
    if (QKExecTypeOf(value) == kQKValueTypeCodeData) {
        r_data = QKValueRetain(static_cast<QKDataRef>(value));
        return true;
    }
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    bool made = QKDataCreateWithNativeString(text, r_data);
    QKValueRelease(text);
    return made;
}

// The decimal digits of an integer, written backwards from the end; answers the start.
static char *QKExecWriteIntegerDigits(int64_t integer, char *end) {
    uint64_t magnitude = integer < 0 ? 0u - uint64_t(integer) : uint64_t(integer);
    char *p = QKWriteDecimalDigits(magnitude, end);
    if (integer < 0)
        *--p = '-';
    return p;
}

// Appends count chars when they fit the key buffer.
static bool QKExecAppendKeyChars(const char *chars, uint32_t count, char *x_buffer, uint32_t &x_length) {
    if (count > kQKKeyTextLimit - x_length)
        return false;
    memcpy(x_buffer + x_length, chars, count);
    x_length += count;
    return true;
}

// The text formatReal gives the real.
static bool QKExecAppendRealText(QKExecutionContext &context, double real, char *x_buffer, uint32_t &x_length) {
    if (context.writesRealAsInteger(real))
        return QKAppendKeyInteger(int32_t(real), x_buffer, x_length);
    QKFormatBuffer &buffer = s_format_scratch.buffer;
    uint32_t count = QKRealFormatIntoBuffer(buffer, real, context.numberFormatWidth, context.numberFormatMaxFraction,
                                            context.numberFormatMinFraction);
    return count != 0 && QKExecAppendKeyChars(buffer.chars, count, x_buffer, x_length);
}

// Appends the text convertToString gives the value, when it is native characters that fit.
static bool QKExecAppendKeyText(QKExecutionContext &context, QKValueRef value, char *x_buffer, uint32_t &x_length) {
    QKStringRef text = nullptr;
    switch (QKExecTypeOf(value)) {
    case kQKValueTypeCodeNull:
    case kQKValueTypeCodeArray:
        return true;
    case kQKValueTypeCodeBoolean:
        text = value == kQKTrue ? kQKTrueString : kQKFalseString;
        break;
    case kQKValueTypeCodeNumber: {
        QKNumberRef number = static_cast<QKNumberRef>(value);
        if (!QKNumberIsInteger(number))
            return QKExecAppendRealText(context, QKNumberFetchAsReal(number), x_buffer, x_length);
        return QKAppendKeyInteger(QKNumberFetchAsInteger(number), x_buffer, x_length);
    }
    case kQKValueTypeCodeName:
    case kQKValueTypeCodeString:
        text = QKExecTextOf(value);
        break;
    default:
        return false;
    }
    text = QKStringFollow(text);
    return (text->flags & kQKStringFlagUnicode) == 0 && QKExecAppendKeyChars(text->native, text->length, x_buffer, x_length);
}

// A number's key: a whole number whose text is its integer digits (an integer, or a real
// under a numberFormat that writes it so) is found from those digits with no string made
// first (a string is made only for a new name). The text is the one convertToString
// gives, and the number it reads as is the number itself, as the number convertToString
// caches on the string would be. Any other number takes the way through the string.
bool QKExecutionContext::convertToName(QKValueRef value, QKNameRef &r_name) {
    uint32_t type = QKExecTypeOf(value);
    if (type == kQKValueTypeCodeName) {
        r_name = QKValueRetain(static_cast<QKNameRef>(value));
        return true;
    }
    if (type == kQKValueTypeCodeNumber) {
        QKNumberRef number = static_cast<QKNumberRef>(value);
        bool whole = QKNumberIsInteger(number);
        int64_t integer = 0;
        if (whole) {
            integer = QKNumberFetchAsInteger(number);
        } else {
            double real = QKNumberFetchAsReal(number);
            whole = writesRealAsInteger(real);
            integer = whole ? int64_t(real) : 0;
        }
        if (whole) {
            char digits[12];
            char *end = digits + sizeof digits;
            char *start = QKExecWriteIntegerDigits(integer, end);
            return QKNameCreateWithNativeChars(start, uint32_t(end - start), r_name);
        }
    }
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    return QKNameCreateAndRelease(text, r_name);
}

bool QKExecutionContext::appendKeyTextOtherwise(const QKExecValue &piece, char *x_buffer, uint32_t &x_length) {
    if (piece.kind == kQKExecValueKindDouble)
        return QKExecAppendRealText(*this, piece.double_value, x_buffer, x_length);
    if (QKExecValueIsValueKind(piece.kind) || piece.kind == kQKExecValueKindNone)
        return QKExecAppendKeyText(*this, piece.valueref, x_buffer, x_length);
    return false;
}

uint32_t QKExecutionContext::nameOfKeyText(const char *chars, uint32_t length, QKNameRef &r_name) {
    return QKNameCreateWithNativeChars(chars, length, r_name) ? kQKKeyName : kQKKeyNameFailed;
}

uint32_t QKExecutionContext::nameOfJoinedTexts(QKValueRef first, const QKExecValue &second, QKNameRef &r_name) {
    char buffer[kQKKeyTextLimit];
    uint32_t length = 0;
    if (!QKExecAppendKeyText(*this, first, buffer, length) || !appendKeyText(second, buffer, length))
        return kQKKeyNotFormed;
    return nameOfKeyText(buffer, length, r_name);
}

bool QKExecutionContext::convertToChar(QKValueRef value, char &r_char) {
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    // The empty text has no first character: like a longer text, it is no char.
    bool one = QKStringGetLength(text) == 1;
    if (one)
        r_char = QKStringGetNativeCharAtIndex(text, 0);
    QKValueRelease(text);
    return one;
}

// ---------------------------------------------------------------------------------------
// Numbers.

// The number of a value, by the context's octal rule: null is 0; text (of a name, a string
// or data read as native text) is 0 when empty, else its cached number or the number it
// scans as, cached when octal reading is off. Booleans, arrays and other values have none.
static bool QKExecReadNumber(QKExecutionContext &context, QKValueRef value, QKExecNumber &r_number) {
    r_number = QKExecNumber{.is_integer = false, .integer = 0, .real = 0.0};
    uint32_t type = QKExecTypeOf(value);
    if (type == kQKValueTypeCodeNull) {
        r_number.is_integer = true;
        return true;
    }
    if (type == kQKValueTypeCodeNumber) {
        QKNumberRef number = static_cast<QKNumberRef>(value);
        r_number.is_integer = QKNumberIsInteger(number);
        if (r_number.is_integer)
            r_number.integer = QKNumberFetchAsInteger(number);
        else
            r_number.real = QKNumberFetchAsReal(number);
        return true;
    }

    QKStringRef text, made;
    if (!QKExecBorrowText(value, text, made))
        return false;
    bool ok = true;
    if (QKStringGetLength(text) == 0) {
        r_number.real = 0.0;
    } else if (!QKStringGetNumericValue(text, r_number.real)) {
        ok = QKStringToReal(text, r_number.real, context.convertOctals);
        // A number read with octal reading on would be wrong for a handler without it.
        if (ok && !context.convertOctals && made == nullptr)
            QKStringSetNumericValue(text, r_number.real);
    }
    QKValueRelease(made);
    return ok;
}

bool QKExecutionContext::convertToNumber(QKValueRef value, QKNumberRef &r_number) {
    if (QKExecTypeOf(value) == kQKValueTypeCodeNumber) {
        r_number = QKValueRetain(static_cast<QKNumberRef>(value));
        return true;
    }
    QKExecNumber number;
    if (!QKExecReadNumber(*this, value, number))
        return false;
    return number.is_integer ? QKNumberCreateWithInteger(number.integer, r_number)
                             : QKNumberCreateWithReal(number.real, r_number);
}

bool QKExecutionContext::convertToReal(QKValueRef value, double &r_real) {
    QKExecNumber number;
    if (!QKExecReadNumber(*this, value, number))
        return false;
    r_real = QKExecNumberAsReal(number);
    return true;
}

bool QKExecutionContext::convertToInteger(QKValueRef value, int32_t &r_integer) {
    QKExecNumber number;
    if (!QKExecReadNumber(*this, value, number))
        return false;
    r_integer = QKExecNumberAsInteger(number);
    return true;
}

bool QKExecutionContext::convertToUnsignedInteger(QKValueRef value, uint32_t &r_integer) {
    QKExecNumber number;
    if (!QKExecReadNumber(*this, value, number))
        return false;
    r_integer = QKExecNumberAsUnsigned(number);
    return true;
}

// ---------------------------------------------------------------------------------------
// Booleans and arrays.

bool QKExecutionContext::convertToBooleanValue(QKValueRef value, QKValueRef &r_boolean) {
    if (QKExecTypeOf(value) == kQKValueTypeCodeBoolean) {
        r_boolean = QKValueRetain(value);
        return true;
    }
    QKStringRef text, made;
    if (!QKExecBorrowText(value, text, made))
        return false;
    QKValueRef answer = QKExecTextIs(text, "true") ? kQKTrue : QKExecTextIs(text, "false") ? kQKFalse : nullptr;
    QKValueRelease(made);
    if (answer == nullptr)
        return false;
    r_boolean = QKValueRetain(answer);
    return true;
}

bool QKExecutionContext::convertToBoolean(QKValueRef value, bool &r_boolean) {
    if (value == kQKTrue) {
        r_boolean = true;
        return true;
    }
    QKValueRef answer;
    if (!convertToBooleanValue(value, answer))
        return false;
    r_boolean = answer == kQKTrue;
    QKValueRelease(answer);
    return true;
}

bool QKExecutionContext::convertToArray(QKValueRef value, bool strict, QKArrayRef &r_array) {
    if (QKExecTypeOf(value) == kQKValueTypeCodeArray) {
        r_array = QKValueRetain(static_cast<QKArrayRef>(value));
        return true;
    }
    if (!QKValueIsEmpty(value)) {
        if (strict)
            return false;
        QKStringRef text;
        if (!convertToString(value, text))
            return false;
        QKValueRelease(text);
    }
    r_array = QKValueRetain(kQKEmptyArray);
    return true;
}

// ---------------------------------------------------------------------------------------
// Geometry and colours, from the string form.

bool QKExecutionContext::convertToColor(QKValueRef value, QKColor &r_color) {
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    bool ok = QKExecLookupColor(text, r_color);
    QKValueRelease(text);
    return ok;
}

bool QKExecutionContext::convertToPoint(QKValueRef value, QKPoint &r_point) {
    QKStringRef text;
    if (!convertToString(value, text))
        return false;
    bool ok = QKStringToPoint(text, r_point.x, r_point.y);
    QKValueRelease(text);
    return ok;
}

// The four numbers left, top, right, bottom of the string form.
static bool QKExecReadRectangle(QKExecutionContext &context, QKValueRef value, int16_t (&r_edges)[4]) {
    QKStringRef text;
    if (!context.convertToString(value, text))
        return false;
    bool ok = QKStringToRectangle(text, r_edges[0], r_edges[1], r_edges[2], r_edges[3]);
    QKValueRelease(text);
    return ok;
}

bool QKExecutionContext::convertToRectangle(QKValueRef value, QKRectangle &r_rectangle) {
    int16_t e[4];
    if (!QKExecReadRectangle(*this, value, e))
        return false;
    r_rectangle.x = e[0];
    r_rectangle.y = e[1];
    r_rectangle.width = e[2] > e[0] ? uint16_t(e[2] - e[0]) : 1;
    r_rectangle.height = e[3] > e[1] ? uint16_t(e[3] - e[1]) : 1;
    return true;
}

bool QKExecutionContext::tryConvertToRectangle(QKValueRef value, bool &r_converted, QKRectangle &r_rectangle) {
    int16_t e[4];
    r_converted = QKExecReadRectangle(*this, value, e);
    if (r_converted) {
        // A rectangle turned inside out keeps its negative size in the 16-bit fields.
        r_rectangle.x = e[0];
        r_rectangle.y = e[1];
        r_rectangle.width = uint16_t(int32_t(e[2]) - int32_t(e[0]));
        r_rectangle.height = uint16_t(int32_t(e[3]) - int32_t(e[1]));
    }
    return true;
}

bool QKExecutionContext::tryConvertToUnsignedInteger(QKValueRef value, bool &r_converted, uint32_t &r_integer) {
    r_converted = convertToUnsignedInteger(value, r_integer);
    return true;
}

bool QKExecutionContext::tryConvertToReal(QKValueRef value, bool &r_converted, double &r_real) {
    r_converted = convertToReal(value, r_real);
    return true;
}

bool QKExecutionContext::tryConvertToColor(QKValueRef value, bool &r_converted, QKColor &r_color) {
    r_converted = convertToColor(value, r_color);
    return true;
}

bool QKExecutionContext::tryConvertToPoint(QKValueRef value, bool &r_converted, QKPoint &r_point) {
    r_converted = convertToPoint(value, r_point);
    return true;
}

// ---------------------------------------------------------------------------------------
// Exec values.

bool QKExecutionContext::convertValueToExecKind(QKValueRef value, uint32_t kind, void *r_payload) {
    bool ok;
    switch (kind) {
    case kQKExecValueKindValue:
        *static_cast<QKValueRef *>(r_payload) = value;
        return true;
    case kQKExecValueKindBooleanValue:
        ok = convertToBooleanValue(value, *static_cast<QKValueRef *>(r_payload));
        break;
    case kQKExecValueKindString:
        ok = convertToString(value, *static_cast<QKStringRef *>(r_payload));
        break;
    case kQKExecValueKindName:
        ok = convertToName(value, *static_cast<QKNameRef *>(r_payload));
        break;
    case kQKExecValueKindData:
        ok = convertToData(value, *static_cast<QKDataRef *>(r_payload));
        break;
    case kQKExecValueKindArray:
        ok = convertToArray(value, false, *static_cast<QKArrayRef *>(r_payload));
        break;
    case kQKExecValueKindNumber:
        ok = convertToNumber(value, *static_cast<QKNumberRef *>(r_payload));
        break;
    case kQKExecValueKindUnsignedInteger:
        ok = convertToUnsignedInteger(value, *static_cast<uint32_t *>(r_payload));
        break;
    case kQKExecValueKindInteger:
        ok = convertToInteger(value, *static_cast<int32_t *>(r_payload));
        break;
    case kQKExecValueKindBool:
        ok = convertToBoolean(value, *static_cast<bool *>(r_payload));
        break;
    case kQKExecValueKindDouble:
        ok = convertToReal(value, *static_cast<double *>(r_payload));
        break;
    case kQKExecValueKindChar:
        ok = convertToChar(value, *static_cast<char *>(r_payload));
        break;
    case kQKExecValueKindPoint:
        ok = convertToPoint(value, *static_cast<QKPoint *>(r_payload));
        break;
    case kQKExecValueKindColor:
        ok = convertToColor(value, *static_cast<QKColor *>(r_payload));
        break;
    case kQKExecValueKindRectangle:
        ok = convertToRectangle(value, *static_cast<QKRectangle *>(r_payload));
        break;
    default:
        // Kinds 0 and 12 are never asked for.
        ok = false;
        break;
    }
    QKValueRelease(value);
    if (!ok)
        status = kQKExecutionStatusError;
    return ok;
}

// Text read as a number for a numeric kind. The cached number and a fresh scan give the
// same answer: integers round as the value library rounds, a float is the nearest one.
static bool QKExecTextToNumeric(QKExecutionContext &context, QKStringRef text, uint32_t kind, void *r_payload) {
    QKExecNumber number;
    if (!QKExecReadNumber(context, text, number)) {
        context.status = kQKExecutionStatusError;
        return false;
    }
    switch (kind) {
    case kQKExecValueKindUnsignedInteger:
        *static_cast<uint32_t *>(r_payload) = QKExecNumberAsUnsigned(number);
        return true;
    case kQKExecValueKindInteger:
        *static_cast<int32_t *>(r_payload) = QKExecNumberAsInteger(number);
        return true;
    case kQKExecValueKindDouble:
        *static_cast<double *>(r_payload) = QKExecNumberAsReal(number);
        return true;
    default: {
        double real = QKExecNumberAsReal(number);
        return QKExecValueConvertNumeric(context, kQKExecValueKindDouble, &real, kind, r_payload);
    }
    }
}

bool QKExecutionContext::convertExecValueByRule(uint32_t from_kind, void *from_payload, uint32_t to_kind,
                                                void *r_payload) {
    if (from_kind == to_kind) {
        // The payload moves: a reference without a new one.
        if (from_kind == kQKExecValueKindNone)
            *static_cast<QKValueRef *>(r_payload) = *static_cast<QKValueRef *>(from_payload);
        else
            QKExecValueCopyNumeric(r_payload, from_kind, from_payload);
        return true;
    }
    if (QKExecValueIsNumericKind(to_kind)) {
        if (QKExecValueIsNumericKind(from_kind))
            return QKExecValueConvertNumeric(*this, from_kind, from_payload, to_kind, r_payload);
        if (from_kind == kQKExecValueKindString || from_kind == kQKExecValueKindName) {
            QKValueRef source = *static_cast<QKValueRef *>(from_payload);
            QKStringRef text = from_kind == kQKExecValueKindString ? static_cast<QKStringRef>(source)
                                                                   : QKNameGetString(static_cast<QKNameRef>(source));
            bool ok = QKExecTextToNumeric(*this, text, to_kind, r_payload);
            QKValueRelease(source);
            return ok;
        }
    }
    // A failed value sets the status itself; the status is not read here, since a caller's
    // earlier failure would make a good conversion look failed.
    QKValueRef value;
    if (!QKExecValueToValue(*this, from_kind, from_payload, value))
        return false;
    return convertValueToExecKind(value, to_kind, r_payload);
}

bool QKExecutionContext::convertExecValueToNumberOrArray(QKExecValue &x_record) {
    double real = 0.0;
    switch (x_record.kind) {
    case kQKExecValueKindNone:
        QKExecValueClear(x_record);
        QKExecValueSetDouble(x_record, 0.0);
        return true;
    case kQKExecValueKindArray:
    case kQKExecValueKindDouble:
        return true;
    case kQKExecValueKindUnsignedInteger:
    case kQKExecValueKindInteger:
    case kQKExecValueKindFloat:
        QKExecValueConvertNumeric(*this, x_record.kind, &x_record, kQKExecValueKindDouble, &real);
        QKExecValueSetDouble(x_record, real);
        return true;
    default:
        break;
    }
    if (QKExecValueIsValueKind(x_record.kind)) {
        QKValueRef value = x_record.valueref;
        QKArrayRef array;
        if (convertToReal(value, real)) {
            QKExecValueClear(x_record);
            QKExecValueSetDouble(x_record, real);
            return true;
        }
        if (convertToArray(value, true, array)) {
            QKExecValueClear(x_record);
            x_record.arrayref = array;
            x_record.kind = kQKExecValueKindArray;
            return true;
        }
    }
    // A bool, a char, a point, a colour or a rectangle is neither.
    QKExecValueClear(x_record);
    status = kQKExecutionStatusError;
    return false;
}
