/*
 * Converts engine values to text and numbers, and records errors and "the result" for the
 * operations that run in a context. The context holds the status and source position, while the
 * error list and the result are static and shared by all contexts. Throwing turns the hint into
 * text, adds an entry and sets the status. New errors and accesses to the result go to the
 * installed records when there are any, else to the local array and slot.
 */
#include "util/execution_context.h"

#include <cstdio>
#include <cstring>

#include "util/number_conversion.h"

// The engine's default number format: at most six fraction digits, trailing zeros dropped.
static bool FormatReal(double value, QKStringRef &r_string) {
    // The largest double has 309 digits before the point; with the sign, the point, six decimals
    // and the terminator it still fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    char *dot = std::strchr(buffer, '.');
    if (dot != nullptr) {
        char *end = buffer + std::strlen(buffer);
        // Stops at the point, so zeros of the whole part stay: "2.500000" becomes "2.5", and
        // "100.000000" becomes "100." and then loses its point.
        while (end > dot + 1 && end[-1] == '0')
            *--end = '\0';
        if (end == dot + 1)
            *dot = '\0';
    }
    // A tiny negative value such as -0.0000001 prints as "-0.000000" and arrives here as "-0".
    if (std::strcmp(buffer, "-0") == 0)
        std::strcpy(buffer, "0");
    return QKStringCreateWithCString(buffer, r_string);
}

// Contexts made before the value library starts hold no delimiters.
static QKStringRef Retained(QKStringRef string) {
    return string != nullptr ? QKValueRetain(string) : nullptr;
}

QKExecutionContext::QKExecutionContext(QKObject *object_, QKHandlerList *handler_list, QKHandler *handler_)
    : object(object_), handlerList(handler_list), handler(handler_) {
    itemDelimiter = Retained(kQKCommaString);
    columnDelimiter = Retained(kQKTabString);
    lineDelimiter = Retained(kQKNewlineString);
    rowDelimiter = Retained(kQKNewlineString);
}

// Each copy retains the delimiters for itself, because both destructors will release them. A field
// added to the class must be added to this list too, or the copy gets its default value.
QKExecutionContext::QKExecutionContext(const QKExecutionContext &other)
    : object(other.object), handlerList(other.handlerList), handler(other.handler), status(other.status),
      numberFormatWidth(other.numberFormatWidth), numberFormatMaxFraction(other.numberFormatMaxFraction),
      numberFormatMinFraction(other.numberFormatMinFraction), centuryCutoff(other.centuryCutoff),
      line(other.line), column(other.column), useSystemDate(other.useSystemDate),
      caseSensitive(other.caseSensitive) {
    itemDelimiter = Retained(other.itemDelimiter);
    columnDelimiter = Retained(other.columnDelimiter);
    lineDelimiter = Retained(other.lineDelimiter);
    rowDelimiter = Retained(other.rowDelimiter);
}

QKExecutionContext::~QKExecutionContext() {
    QKValueRelease(itemDelimiter);
    QKValueRelease(columnDelimiter);
    QKValueRelease(lineDelimiter);
    QKValueRelease(rowDelimiter);
}

bool QKExecutionContext::formatReal(double value, QKStringRef &r_string) {
    return QKRealFormat(value, numberFormatWidth, numberFormatMaxFraction, numberFormatMinFraction, r_string);
}

bool QKExecutionContext::convertToString(QKValueRef value, QKStringRef &r_string) {
    switch (value == nullptr ? kQKValueTypeCodeNull : QKValueGetTypeCode(value)) {
    case kQKValueTypeCodeNull:
    case kQKValueTypeCodeArray:
        r_string = QKValueRetain(kQKEmptyString);
        return true;
    case kQKValueTypeCodeBoolean:
        r_string = QKValueRetain(value == kQKTrue ? kQKTrueString : kQKFalseString);
        return true;
    case kQKValueTypeCodeString:
        r_string = QKValueRetain(static_cast<QKStringRef>(value));
        return true;
    case kQKValueTypeCodeNumber: {
        QKNumberRef n = static_cast<QKNumberRef>(value);
        if (QKNumberIsInteger(n)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%d", int(QKNumberFetchAsInteger(n)));
            return QKStringCreateWithCString(buffer, r_string);
        }
        // This is the static function above, not the member formatReal, so the context's number
        // format has no effect on the text.
        return FormatReal(QKNumberFetchAsReal(n), r_string);
    }
    case kQKValueTypeCodeData: {
        QKDataRef d = static_cast<QKDataRef>(value);
        return QKStringCreateWithNativeChars(reinterpret_cast<const char *>(QKDataGetBytePtr(d)),
                                             QKDataGetByteCount(d), r_string);
    }
    default:
        return QKValueCopyDescription(value, r_string);
    }
}

bool QKExecutionContext::convertToReal(QKValueRef value, double &r_real) {
    if (value == nullptr)
        return false;
    uint32_t type = QKValueGetTypeCode(value);
    if (type == kQKValueTypeCodeNumber) {
        r_real = QKNumberFetchAsReal(static_cast<QKNumberRef>(value));
        return true;
    }
    QKStringRef text;
    // Booleans and arrays are refused before any text is made, so this return leaves nothing to
    // release. Data goes through its text, so the bytes "12" read as 12.
    if (type == kQKValueTypeCodeBoolean || type == kQKValueTypeCodeArray || !convertToString(value, text))
        return false;
    QKNumberRef number;
    bool ok = !QKStringIsEmpty(text) && QKNumberParse(text, number);
    QKValueRelease(text);
    if (!ok)
        return false;
    r_real = QKNumberFetchAsReal(number);
    QKValueRelease(number);
    return true;
}

void QKExecutionContext::legacyThrow(uint32_t code, QKValueRef hint) {
    QKStringRef text = nullptr;
    // A hint that can't be converted is dropped, but the error is still recorded.
    if (hint != nullptr && !convertToString(hint, text))
        text = nullptr;
    QKExecutionErrorsAdd(code, line, column, text);
    if (text != nullptr)
        QKValueRelease(text);
    status = kQKExecutionStatusError;
}

void QKExecutionContext::legacyThrowWithNumber(uint32_t code, uint32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", number);
    QKStringRef text = nullptr;
    if (!QKStringCreateWithCString(digits, text))
        text = nullptr;
    QKExecutionErrorsAdd(code, line, column, text);
    if (text != nullptr)
        QKValueRelease(text);
    status = kQKExecutionStatusError;
}

void QKExecutionContext::setTheResultToEmpty() {
    QKExecutionResultClear();
}

bool QKExecutionContext::setTheResultToValue(QKValueRef value) {
    // The setter uses up one reference, so this one is added for it and the caller keeps its own.
    if (value != nullptr)
        QKValueRetain(value);
    QKExecutionResultSetValueAndRelease(value);
    return true;
}

bool QKExecutionContext::assignTheResultCString(const char *text) {
    QKStringRef s;
    if (!QKStringCreateWithCString(text, s))
        return false;
    QKExecutionResultSetValueAndRelease(s);
    return true;
}

// ---------------------------------------------------------------------------------------
// The execution error list: an array that grows by half its size.

static const QKExecutionRecords *s_records = nullptr;

void QKExecutionSetRecords(const QKExecutionRecords *records) {
    // Only the pointer is kept, so the records must outlive their installation. Nothing stored
    // locally is moved to them.
    s_records = records;
}

static QKExecutionError *s_errors = nullptr;
static uint32_t s_error_count = 0;
static uint32_t s_error_capacity = 0;

void QKExecutionErrorsAdd(uint32_t code, uint16_t line, uint16_t column, QKStringRef hint) {
    if (s_records != nullptr) {
        s_records->add_error(code, line, column, hint);
        return;
    }
    if (s_error_count == s_error_capacity) {
        // Capacities run 8, 12, 18, 27 and so on. If the sum wraps round, the result isn't larger
        // than the old capacity and the test below gives up.
        uint32_t capacity = s_error_capacity < 8 ? 8 : s_error_capacity + s_error_capacity / 2;
        void *grown = s_errors;
        if (capacity <= s_error_capacity || !QKMemoryReallocate(grown, size_t(capacity) * sizeof(QKExecutionError), grown))
            return;
        s_errors = static_cast<QKExecutionError *>(grown);
        s_error_capacity = capacity;
    }
    // Retained only once there is room, so the early return above leaks no reference.
    if (hint != nullptr)
        QKValueRetain(hint);
    s_errors[s_error_count++] = QKExecutionError{.code = code, .line = line, .column = column, .hint = hint};
}

uint32_t QKExecutionErrorsGetCount() {
    return s_error_count;
}

const QKExecutionError &QKExecutionErrorsGet(uint32_t index) {
    return s_errors[index];
}

void QKExecutionErrorsClear() {
    for (uint32_t i = 0; i < s_error_count; i++) {
        if (s_errors[i].hint != nullptr)
            QKValueRelease(s_errors[i].hint);
    }
    QKMemoryDeallocate(s_errors);
    s_errors = nullptr;
    s_error_count = 0;
    s_error_capacity = 0;
}

// ---------------------------------------------------------------------------------------
// "The result".

static QKValueRef s_result = nullptr;

void QKExecutionResultClear() {
    QKExecutionResultSetValueAndRelease(nullptr);
}

void QKExecutionResultSetValueAndRelease(QKValueRef value) {
    if (s_records != nullptr) {
        // result_set retains the value for itself, so the reference handed over by the caller is
        // released afterwards.
        s_records->result_set(value);
        QKValueRelease(value);
        return;
    }
    // The slot is changed before the old value is released, so it never points to a value already
    // let go.
    QKValueRef old = s_result;
    s_result = value;
    QKValueRelease(old);
}

QKValueRef QKExecutionResultGet() {
    if (s_records != nullptr)
        return s_records->result_get();
    return s_result;
}
