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

class QKObject;
class QKHandlerList;
class QKHandler;

class QKExecutionContext {
public:
    // A context for a handler of the object: status normal, number format 8.6.0 (width,
    // most and least fraction digits), century cutoff 35, the item delimiter ",", the
    // column delimiter a tab, line and row delimiters a line feed (each retained).
    explicit QKExecutionContext(QKObject *object = nullptr, QKHandlerList *handler_list = nullptr,
                                QKHandler *handler = nullptr);
    QKExecutionContext(const QKExecutionContext &other);
    QKExecutionContext &operator=(const QKExecutionContext &) = delete;
    // Releases the four delimiters.
    ~QKExecutionContext();

    // A number (a time of the pending-message list, say) by the context's number format.
    bool formatReal(double value, QKStringRef &r_string);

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

    QKObject *object = nullptr;
    QKHandlerList *handlerList = nullptr;
    QKHandler *handler = nullptr;
    uint32_t status = kQKExecutionStatusNormal;
    uint16_t numberFormatWidth = 8;
    uint16_t numberFormatMaxFraction = 6;
    uint16_t numberFormatMinFraction = 0;
    uint16_t centuryCutoff = 35; // two-digit years below it are 20xx
    uint16_t line = 0;           // of the statement being executed
    uint16_t column = 0;
    bool useSystemDate = false;
    bool caseSensitive = false;
    QKStringRef itemDelimiter = nullptr;
    QKStringRef columnDelimiter = nullptr;
    QKStringRef lineDelimiter = nullptr;
    QKStringRef rowDelimiter = nullptr;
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

// The script core's records behind the list and the result: engine open installs the
// "QKresult" variable and the execution-error list here once it has made them, and close
// takes them away again. Without them (the utilities and the platform layer on their own)
// the list and the slot above stand in.
struct QKExecutionRecords {
    void (*result_set)(QKValueRef value); // retains; null empties the result
    QKValueRef (*result_get)();           // borrowed; null when it holds no value
    void (*add_error)(uint32_t code, uint16_t line, uint16_t column, QKStringRef hint);
};
// Null takes them away.
void QKExecutionSetRecords(const QKExecutionRecords *records);
