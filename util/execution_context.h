// The execution context: the state that an exec-module operation reports through (status,
// the source position of its errors, the handler's date settings) and its conversions of
// values, beside the engine's two process-wide records that the operations write: the
// execution error list and "the result".
//
// Minimal form: the script core's execution context is not built yet. This is the subset
// that the utilities and the platform layer call, under the names the real context will
// have: no object, handler list or handler, no number format (numbers convert as the
// default one gives them), the error list a plain array of entries rather than the script
// core's list (script/error_list.h), and "the result" a value slot rather than a variable.
// The execution-context issue replaces this unit with the real one in script/.
#pragma once

#include <cstdint>

#include "foundation/foundation.h"

// Execution statuses (the ones these operations set or read).
constexpr uint32_t kQKExecutionStatusError = 0;
constexpr uint32_t kQKExecutionStatusNormal = 1;

class QKExecutionContext {
public:
    // Adds the error (its hint, when given, as text) at the context's line and column to the
    // execution error list, and sets the status to error.
    void legacyThrow(uint32_t code, QKValueRef hint = nullptr);
    // The same with a number as the hint, written "%u".
    void legacyThrowWithNumber(uint32_t code, uint32_t number);

    // Any value as text: null and arrays empty, booleans "true"/"false", integers "%d",
    // other numbers with at most six fraction digits (trailing zeros and a bare point
    // dropped, "-0" written "0"), data as native bytes, other values their description.
    bool convertToString(QKValueRef value, QKStringRef &r_string);
    // A number, or text that reads as one; false for anything else (null, booleans, arrays).
    bool convertToReal(QKValueRef value, double &r_real);

    // "The result" becomes empty, a copy of the value, or a string of the characters
    // (false only when it can't be made).
    void setTheResultToEmpty();
    bool setTheResultToValue(QKValueRef value);
    bool assignTheResultCString(const char *text);

    uint32_t status = kQKExecutionStatusNormal;
    uint16_t centuryCutoff = 35; // two-digit years below it are 20xx
    uint16_t line = 0;           // of the statement being executed
    uint16_t column = 0;
    bool useSystemDate = false;
};

// The execution error list: every error since the last clear, oldest first. An entry that
// can't be stored (memory) is lost; the status of its context is set all the same.
struct QKExecutionError {
    uint32_t code;
    uint16_t line;
    uint16_t column;
    QKStringRef hint; // null when none; held by the list
};
void QKExecutionErrorsAdd(uint32_t code, uint16_t line, uint16_t column, QKStringRef hint);
uint32_t QKExecutionErrorsGetCount();
// Borrowed, alive until the list next changes; index below the count.
const QKExecutionError &QKExecutionErrorsGet(uint32_t index);
void QKExecutionErrorsClear();

// "The result": no value, or one value held by the engine.
void QKExecutionResultClear();
// Takes over the caller's reference (null empties the result).
void QKExecutionResultSetValueAndRelease(QKValueRef value);
// Borrowed; null when the result holds no value.
QKValueRef QKExecutionResultGet();
